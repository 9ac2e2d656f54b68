/*
 * Turns print ticket settings into table indexes and text, and tests whether a named printer
 * profile can be used. Options go through one reader driven by a table of keyword and names, while
 * the profile name is fetched by XPath, as it is free text with no fixed set of values. The
 * functions share no state; results come back through out parameters, beside an HRESULT that tells
 * an absent setting from an unknown one.
 */
#include "colorsettings.h"

#include "colorconverter.h"
#include "windows.h"
#include "xdexception.h"
#include "xpathbuilder.h"

namespace {
const WCHAR* const kTargets[] = {u"Pictures", u"Graphics", u"Proof", u"Match"};
const WCHAR* const kMatchingTypes[] = {u"Auto", u"Doc",    u"Photo",  u"Presen", u"DTP",
                                       u"Web",  u"CAD",    u"ICM",    u"Custom", u"Disable"};
const WCHAR* const kMethods[] = {u"Host", u"Printer", u"PrinterCalib"};
// Intent codes by ICM target index.
const int kIntentByTarget[] = {2, 3, 1, 0};
}  // namespace

// The count must match the array's length: it bounds the search and is also the fallback index.
const ColorOptionTable kIcmTargetTable = {u"JobZVdmPrintQualityICMTarget", kTargets, 4};
const ColorOptionTable kColorMatchingTypeTable = {u"JobZVdmPrintQualityColormatchingType", kMatchingTypes, 10};
const ColorOptionTable kIcmMethodTable = {u"JobZVdmPrintQualityICMMethod", kMethods, 3};

HRESULT ReadColorOption(CPrintTicketAccessor& ticket, const ColorOptionTable& table, int* index) {
  if (!index) return E_POINTER;
  Bstr option;
  HRESULT hr = ticket.GetPrivateOptionName(table.keyword, option.Out());
  *index = table.count;
  // The fallback index is already stored here, so the caller has a defined value whichever error
  // follows.
  if (FAILED(hr)) return hr;
  const std::u16string name(option.Get() ? option.Get() : u"", option.Length());
  for (int i = 0; i < table.count; ++i)
    if (name == table.options[i]) {
      *index = i;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT ReadIcmProfileName(CPrintTicketAccessor& ticket, std::u16string* name) {
  if (!name) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    CXPathBuilder builder(ticket.FrameworkPrefix().c_str());
    HRESULT hr = builder.AppendParameterInit(ticket.DevmodePrefix().c_str(), kIcmProfileNameParameter);
    Bstr path, text;
    if (SUCCEEDED(hr)) hr = builder.GetPath(path.Out());
    if (SUCCEEDED(hr)) hr = ticket.GetNodeValue(path.Get(), text.Out());
    // S_FALSE passes both SUCCEEDED and FAILED as a success, so without this test an absent node
    // would read as an empty name.
    if (hr == S_FALSE) return kTicketNotFound;
    if (FAILED(hr)) return hr;
    name->assign(text.Get() ? text.Get() : u"", text.Length());
    return S_OK;
  });
}

void IntentCodeForTarget(int target, int* intentCode) {
  if (target >= 0 && target < int(sizeof kIntentByTarget / sizeof kIntentByTarget[0])) *intentCode = kIntentByTarget[target];
}

HRESULT CheckPrinterProfile(const std::u16string& name) {
  const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND);
  if (name.empty() || name.find_first_of(u"/\\:") != std::u16string::npos || name.find(u"..") != std::u16string::npos)
    return notFound;
  // Control characters include a null inside the name, at which c_str() would end the path and a
  // different file would be opened.
  for (char16_t c : name)
    if (c < 0x20) return notFound;
  std::u16string folder;
  if (FAILED(GetSystemColorFolder(folder))) return notFound;
  const std::u16string path = folder + u"\\" + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return notFound;
  BYTE header[128] = {};
  DWORD read = 0;
  DWORD sizeHigh = 0;
  const DWORD size = GetFileSize(file, &sizeHigh);
  const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  // ReadFile succeeds on a file shorter than the header, so the count read is checked too.
  if (!ok || read != sizeof header || sizeHigh != 0 || size == INVALID_FILE_SIZE) return notFound;
  // The size is stored big-endian: bytes 00 00 0C 48 give 0x0C48, or 3144.
  const DWORD declared = DWORD(header[0]) << 24 | DWORD(header[1]) << 16 | DWORD(header[2]) << 8 | header[3];
  if (declared != size || header[36] != 'a' || header[37] != 'c' || header[38] != 's' || header[39] != 'p') return notFound;
  return S_OK;
}
