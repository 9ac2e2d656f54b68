/*
 * Looks up the WCS functions of mscms.dll at run time, so the library also loads on systems that
 * lack them. The single table fills its slots in the constructor, keeps the pointers encoded, and
 * decodes one for each call. Before Vista the slots stay null and callers use the plain function
 * instead.
 */
#include "wcsfunctiontable.h"

#include "winversion.h"

// The order has to match the Slot values: name i fills slot i, and Decoded indexes by Slot.
const char* const WcsFunctionTable::kNames[kSlotCount] = {
    "WcsAssociateColorProfileWithDevice", "WcsDisassociateColorProfileFromDevice", "WcsEnumColorProfilesSize",
    "WcsGetDefaultColorProfileSize",      "WcsGetDefaultColorProfile",             "WcsSetDefaultColorProfile",
    "WcsSetDefaultRenderingIntent",       "WcsGetUsePerUserProfiles",              "WcsSetUsePerUserProfiles",
    "WcsTranslateColors",                 "WcsCheckColors",                        "WcsOpenColorProfileA",
    "WcsOpenColorProfileW",               "WcsCreateIccProfile",
};

bool IsPreVistaSystem() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // A failed version query counts as pre-Vista, which leads to the older function.
  return !GetVersionExW(&v) || v.dwMajorVersion <= 5;
}

WcsFunctionTable::WcsFunctionTable() {
  // Null is encoded too, since Decoded decodes whatever a slot holds and a raw null would not come
  // back as null.
  for (void*& s : slots_) s = EncodePointer(nullptr);
  if (IsPreVistaSystem()) return;
  module_ = LoadLibraryW(u"mscms.dll");
  if (!module_) return;
  for (int i = 0; i < kSlotCount; ++i)
    slots_[i] = EncodePointer(reinterpret_cast<void*>(GetProcAddress(module_, kNames[i])));
}

WcsFunctionTable::~WcsFunctionTable() {
  if (module_) FreeLibrary(module_);
}

const WcsFunctionTable& WcsFunctionTable::Instance() {
  static const WcsFunctionTable table;
  return table;
}

void* WcsFunctionTable::Decoded(Slot s) const { return DecodePointer(slots_[s]); }

HPROFILE WcsFunctionTable::OpenColorProfileW(PPROFILE profile, DWORD access, DWORD share, DWORD creation,
                                             DWORD flags) const {
  typedef HPROFILE (*OpenFn)(PPROFILE, PPROFILE, PPROFILE, DWORD, DWORD, DWORD, DWORD);
  auto open = reinterpret_cast<OpenFn>(Decoded(kOpenColorProfileW));
  if (!open) return nullptr;
  return open(profile, nullptr, nullptr, access, share, creation, flags);
}

namespace {
// Built when the library is loaded, like the rest of the library's static state.
[[maybe_unused]] const WcsFunctionTable& g_table = WcsFunctionTable::Instance();
}  // namespace
