// The core's helper object: its own features are the public DEVMODE fields it manages
// (orientation, duplex, collation, output colour), read and set by name; XML objects are made
// through the COM layer.
#include <cstring>

#include "comref.h"
#include "coreitems.h"
#include "qxvdrivercore.h"

namespace {

// The value is a short so that it can be copied byte for byte into the 16-bit DEVMODEW member.
struct CoreOption {
  const char* name;
  short value;
};
// One row ties a feature name to its dmFields bit and its member's offset, so a single pair of get
// and set routines serves every feature. The option names are held twice because EnumOptions must
// hand out a bare array of strings; both arrays need the same order and at least count entries.
struct CoreFeature {
  const char* name;
  DWORD field;
  size_t offset;  // of the 16-bit DEVMODEW member
  const char* const* optionNames;
  const CoreOption* options;
  DWORD count;
};

// The first entry of each option table doubles as the answer for a value the table does not hold,
// so reordering a table changes what GetOption reports.
const CoreOption kOrientation[] = {{"PORTRAIT", DMORIENT_PORTRAIT}, {"LANDSCAPE_CC90", DMORIENT_LANDSCAPE}};
const CoreOption kDuplex[] = {{"NONE", DMDUP_SIMPLEX}, {"VERTICAL", DMDUP_VERTICAL}, {"HORIZONTAL", DMDUP_HORIZONTAL}};
const CoreOption kCollate[] = {{"OFF", DMCOLLATE_FALSE}, {"ON", DMCOLLATE_TRUE}};
const CoreOption kColor[] = {{"Mono", DMCOLOR_MONOCHROME}, {"Color", DMCOLOR_COLOR}};
const char* const kOrientationNames[] = {"PORTRAIT", "LANDSCAPE_CC90"};
const char* const kDuplexNames[] = {"NONE", "VERTICAL", "HORIZONTAL"};
const char* const kCollateNames[] = {"OFF", "ON"};
const char* const kColorNames[] = {"Mono", "Color"};

const CoreFeature kFeatures[] = {
    {"Orientation", DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), kOrientationNames, kOrientation, 2},
    {"Duplex", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), kDuplexNames, kDuplex, 3},
    {"Collate", DM_COLLATE, offsetof(DEVMODEW, dmCollate), kCollateNames, kCollate, 2},
    {"ColorMode", DM_COLOR, offsetof(DEVMODEW, dmColor), kColorNames, kColor, 2},
};
// Must list the same names as kFeatures, as EnumFeatures returns this array with a fixed count of
// 4 while lookups go through kFeatures.
const char* const kFeatureNames[] = {"Orientation", "Duplex", "Collate", "ColorMode"};

// The match is exact and case-sensitive: "Duplex" is found, "duplex" is not. A null name gives
// null, so callers need no check of their own.
const CoreFeature* FindFeature(PCSTR name) {
  if (!name) return nullptr;
  for (const CoreFeature& f : kFeatures) {
    if (strcmp(f.name, name) == 0) return &f;
  }
  return nullptr;
}

short FieldOf(const DEVMODEW* dm, const CoreFeature& f) {
  short v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + f.offset, 2);
  return v;
}

// Both bases derive from IUnknown separately, so the object holds two IUnknown parts and a cast
// straight to IUnknown would be ambiguous.
class CoreHelper : public IPrintOemDriverUI, public IPrintCoreHelper {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is always answered through the IPrintCoreHelper base, because COM callers compare
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintCoreHelper)) {
      *ppv = static_cast<IPrintCoreHelper*>(this);
    } else if (IsEqualIID(riid, IID_IPrintOemDriverUI)) {
      *ppv = static_cast<IPrintOemDriverUI*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  QXV_REFCOUNTED(refs_)

  // IPrintOemDriverUI: the core's own settings by feature name (pci is the DEVMODE here).
  STDMETHODIMP DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                   PDWORD returned) override {
    const CoreFeature* f = FindFeature(feature);
    if (!f || !needed) return E_INVALIDARG;
    const char* option = nullptr;
    // pci is a DEVMODE, or the object of a sheet, which stands for the sheet's DEVMODE.
    const CoreOptItems* sheet = CoreOptItems::FromObject(pci);
    const DEVMODEW* dm = sheet ? sheet->DevMode() : static_cast<const DEVMODEW*>(pci);
    // GetOption is told the size of a full public DEVMODEW, so whatever pci leads to must be at
    // least that large.
    if (!dm || FAILED(GetOption(dm, sizeof(DEVMODEW), feature, &option))) return E_FAIL;
    *needed = (DWORD)strlen(option) + 2;  // the option and the empty name that ends the list
    if (returned) *returned = 1;
    // The needed size is already stored at this point, so a caller can ask with a null output, get
    // E_OUTOFMEMORY and come back with a large enough buffer. For "NONE" that is 4 + 2 = 6 bytes.
    if (!output || size < *needed) return E_OUTOFMEMORY;
    // Clearing first supplies both closing zeros, since the copy below leaves out the terminator.
    std::memset(output, 0, *needed);
    std::memcpy(output, option, strlen(option));
    return S_OK;
  }
  STDMETHODIMP DrvUpgradeRegistrySetting(HANDLE, PCSTR feature, PCSTR) override {
    return FindFeature(feature) ? S_OK : E_INVALIDARG;
  }
  // A changed core item of the sheet the object stands for, written into its DEVMODE at OK.
  STDMETHODIMP DrvUpdateUISetting(PVOID pci, PVOID item, DWORD, DWORD mode) override {
    CoreOptItems* items = CoreOptItems::FromObject(pci);
    // An object that is not recognised as a sheet's is refused here, whereas DrvGetDriverSetting
    // would read it as a DEVMODE.
    if (!items || !item || (mode != OEMCUIP_DOCPROP_UPDATE && mode != OEMCUIP_PRNPROP_UPDATE)) return E_INVALIDARG;
    return items->Update(item) ? S_OK : E_INVALIDARG;
  }

  // IPrintCoreHelper.
  STDMETHODIMP GetOption(const DEVMODEW* dm, DWORD cbSize, PCSTR feature, PCSTR* option) override {
    if (!dm || !option || cbSize < sizeof(DEVMODEW)) return E_INVALIDARG;
    const CoreFeature* f = FindFeature(feature);
    if (!f) return E_INVALIDARG;
    short v = FieldOf(dm, *f);
    // The value alone decides; dmFields is not consulted. A value outside the table still succeeds
    // with the first option, so a dmDuplex of 0 reads as "NONE".
    for (DWORD i = 0; i < f->count; ++i) {
      if (f->options[i].value == v) {
        *option = f->options[i].name;
        return S_OK;
      }
    }
    *option = f->options[0].name;
    return S_OK;
  }
  STDMETHODIMP SetOptions(PDEVMODEW dm, DWORD cbSize, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                          PDWORD written, PDWORD result) override {
    if (!dm || cbSize < sizeof(DEVMODEW) || (count && !pairs)) return E_INVALIDARG;
    DWORD done = 0;
    // Pairs are applied one by one in order, so a later pair for the same feature wins and both
    // are counted. A bad name ends the call with the earlier pairs already in the DEVMODE and the
    // two output counts untouched.
    for (DWORD i = 0; i < count; ++i) {
      const CoreFeature* f = FindFeature(pairs[i].pszFeature);
      if (!f || !pairs[i].pszOption) return E_INVALIDARG;
      bool set = false;
      for (DWORD o = 0; o < f->count; ++o) {
        if (strcmp(f->options[o].name, pairs[i].pszOption) != 0) continue;
        std::memcpy(reinterpret_cast<BYTE*>(dm) + f->offset, &f->options[o].value, 2);
        // The bit marks the member as valid to readers of the DEVMODE. "Duplex" with "HORIZONTAL"
        // stores DMDUP_HORIZONTAL in dmDuplex and sets DM_DUPLEX.
        dm->dmFields |= f->field;
        set = true;
      }
      if (!set) return E_INVALIDARG;
      ++done;
    }
    if (written) *written = done;
    if (result) *result = 0;
    return S_OK;
  }
  STDMETHODIMP EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR feature, PCSTR** list, DWORD* count) override {
    if (!FindFeature(feature) || !list || !count) return E_INVALIDARG;
    *list = nullptr;
    *count = 0;
    // A known feature has no constrained options to list, which is told by this code together with
    // a null list and a zero count; WhyConstrained answers alike.
    return E_ELEMENT_NOT_FOUND;
  }
  STDMETHODIMP WhyConstrained(const DEVMODEW*, DWORD, PCSTR feature, PCSTR, const PRINT_FEATURE_OPTION** pairs,
                              DWORD* count) override {
    if (!FindFeature(feature) || !pairs || !count) return E_INVALIDARG;
    *pairs = nullptr;
    *count = 0;
    return E_ELEMENT_NOT_FOUND;
  }
  // The list points into static tables here, as it does in EnumOptions. The caller must neither
  // free nor write to it, despite the const_cast.
  STDMETHODIMP EnumFeatures(PCSTR** list, DWORD* count) override {
    if (!list || !count) return E_POINTER;
    *list = const_cast<PCSTR*>(kFeatureNames);
    *count = 4;
    return S_OK;
  }
  STDMETHODIMP EnumOptions(PCSTR feature, PCSTR** list, DWORD* count) override {
    const CoreFeature* f = FindFeature(feature);
    if (!f || !list || !count) return E_INVALIDARG;
    *list = const_cast<PCSTR*>(f->optionNames);
    *count = f->count;
    return S_OK;
  }
  STDMETHODIMP GetFontSubstitution(PCWSTR font, PCWSTR* deviceFont) override {
    if (!font || !deviceFont) return E_INVALIDARG;
    *deviceFont = nullptr;
    // S_FALSE passes a SUCCEEDED test, so callers have to look at the null device font or the
    // exact code.
    return S_FALSE;  // every TrueType font is sent as it is
  }
  STDMETHODIMP SetFontSubstitution(PCWSTR font, PCWSTR) override { return font ? E_NOTIMPL : E_INVALIDARG; }
  STDMETHODIMP CreateInstanceOfMSXMLObject(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                           LPVOID* ppv) override {
    return CoCreateInstance(clsid, outer, context, riid, ppv);
  }

 private:
  // Private, so code outside the class can neither delete the object nor place it on the stack;
  // its lifetime goes through the reference count.
  virtual ~CoreHelper() = default;
  RefCount refs_;
};

}  // namespace

// Goes through the same base as QueryInterface does for IUnknown, so the pointer returned is the
// object's COM identity.
IUnknown* QxvCreateCoreHelper() { return static_cast<IPrintCoreHelper*>(new CoreHelper()); }
