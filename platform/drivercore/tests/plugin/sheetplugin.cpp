// A test plug-in of the driver core with property pages: its DEVMODE block is one number; the
// document sheet inserts an "Extra" page first, adds a "Copies" page and starts on it; OK on the
// Copies page writes the public copies and the number (ten times the copies). The printer sheet
// adds the Copies page alone. Each entry-point call notes its reason in QXV_TEST_SHEET_LOG.
#include <cstdlib>
#include <cstring>
#include <string>

#include "compstui.h"
#include "comunknown.h"
#include "prcomoem.h"
#include "winbase.h"
#include "wstr.h"

namespace {

// Private part of the DEVMODE that this plug-in owns. DevMode writes it, checking magic to tell a
// block of its own from other bytes, and CopiesProc rewrites number on apply. The test reads it
// through a struct of its own with the same two fields, so the layouts must change together.
struct Block {
  DWORD magic;
  DWORD number;
};
constexpr DWORD kMagic = 0x50545354;

// Filled by the first successful class lookup in DllGetClassObject; the page templates 300 and 301
// are loaded from this module.
HMODULE g_module = nullptr;
// Borrowed: the reference belongs to the TestUI that published it, which clears this pointer in
// its destructor. While it is null, selections are still changed but nobody is told.
IPrintOemDriverUI* g_driverUI = nullptr;  // the core's helper, from PublishDriverInterface
// Set by each CommonUIProp call and cleared when a sheet is destroyed, so CoreItem finds nothing
// outside that span.
POEMCUIPPARAM g_common = nullptr;         // the core's common-UI record while a sheet runs

// The log lives in the environment because the plug-in and the test share one process. The old
// value is copied into a string before setenv, which may invalidate the pointer getenv returned.
// Entries are joined by single spaces and the tests compare them literally, so a new note changes
// expected strings.
void Note(const char* what) {
  const char* old = getenv("QXV_TEST_SHEET_LOG");
  std::string log = old ? old : "";
  log += (log.empty() ? "" : " ") + std::string(what);
  setenv("QXV_TEST_SHEET_LOG", log.c_str(), 1);
}

// Returns a pointer into the core's own array, so a caller's write to Sel or Flags lands on the
// core's item. Null means that no record is held or that no item has this identifier.
POPTITEM CoreItem(BYTE pub) {
  for (DWORD i = 0; g_common && i < g_common->cDrvOptItems; ++i)
    if (g_common->pDrvOptItems[i].DMPubID == pub) return &g_common->pDrvOptItems[i];
  return nullptr;
}

// A name may be a small resource number carried in the pointer itself. Such a value must not be
// read as text, so if either side is one, only the pointer values are compared: 9016 matches 9016
// and never a string.
bool SameName(LPCWSTR a, LPCWSTR b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return std::u16string(a) == b;
}

// The choices "Tag" makes on the core's items: each by its choice's name, or for copies the
// number (the page's) with collation on.
struct CoreChoice {
  BYTE pub;
  LPCWSTR name;
};
// Eight rows here and the copies item handled apart make the nine updates the test expects as
// "told 9".
const CoreChoice kTagChoices[] = {
    {DMPUB_ORIENTATION, u"Landscape"},         {DMPUB_FORMNAME, u"A5"},
    {DMPUB_DEFSOURCE, u"Manual Feed"},         {DMPUB_PRINTQUALITY, u"1200 x 2400 dots per inch"},
    {DMPUB_DUPLEX, MAKEINTRESOURCEW(9016)},    {DMPUB_MEDIATYPE, u"Glossy"},
    {DMPUB_NUP, u"4 Pages per Sheet"},         {DMPUB_TTOPTION, u"Substitute with Device Font"},
};

// Selects, then tells the core, as a plug-in's pages do.
void ChooseCoreItems(POEMUIPSPARAM param, UINT copies) {
  // Counts the updates the core accepted, not the items found.
  int told = 0;
  for (const CoreChoice& c : kTagChoices) {
    POPTITEM item = CoreItem(c.pub);
    if (!item) continue;
    // The previous selection has to be kept before the loop overwrites it, since the core is
    // handed both the changed item and the old value.
    LONG_PTR old = item->Sel;
    // Sel is an index into the item's choices. If no name matches, it stays as it was and the core
    // is told all the same.
    for (WORD i = 0; i < item->pOptType->Count; ++i)
      if (SameName(item->pOptType->pOptParam[i].pData, c.name)) item->Sel = i;
    if (g_driverUI && SUCCEEDED(g_driverUI->DrvUpdateUISetting(param->poemuiobj, item, (DWORD)old, OEMCUIP_DOCPROP_UPDATE)))
      ++told;
  }
  // Here Sel holds the number of copies itself rather than an index, and collation is a flag on
  // the same item.
  if (POPTITEM item = CoreItem(DMPUB_COPIES_COLLATE)) {
    item->Sel = copies;
    item->Flags |= OPTIF_ECB_CHECKED;
    if (g_driverUI && SUCCEEDED(g_driverUI->DrvUpdateUISetting(param->poemuiobj, item, 0, OEMCUIP_DOCPROP_UPDATE)))
      ++told;
  }
  // An item that is not the core's is refused.
  OPTITEM foreign{};
  // The item stands on this stack, outside the core's array; a refusal with E_INVALIDARG is what
  // gets noted.
  if (g_driverUI && g_driverUI->DrvUpdateUISetting(param->poemuiobj, &foreign, 0, OEMCUIP_DOCPROP_UPDATE) == E_INVALIDARG)
    Note("foreign-refused");
  Note(("told " + std::to_string(told)).c_str());
}

// The Copies page: lParam of WM_INITDIALOG is the core's copy of the page, after which the
// plug-in's parameter record follows. Each page's own parameter is that record too, the sheet's
// data as a driver's pages get it.
struct CopiesPage {
  // Must stay the first member: the same address is passed to the core as a PROPSHEETPAGEW and
  // read back as a CopiesPage.
  PROPSHEETPAGEW psp;
  POEMUIPSPARAM param;
};

INT_PTR CALLBACK CopiesProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* page = reinterpret_cast<CopiesPage*>(lp);
    // Kept in the window because later messages do not carry the page record.
    SetWindowLongPtrW(h, DWLP_USER, (LONG_PTR)page->param);
    if (page->param->pPublicDM) SetDlgItemInt(h, 310, page->param->pPublicDM->dmCopies, FALSE);
    Note("page");
    return TRUE;
  }
  // Still null for messages that arrive before WM_INITDIALOG, hence the test of param below.
  auto* param = reinterpret_cast<POEMUIPSPARAM>(GetWindowLongPtrW(h, DWLP_USER));
  if (m == WM_NOTIFY && param && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    Note("apply");
    // Without permission neither the public copies nor the block is touched. Otherwise 4 typed in
    // control 310 gives dmCopies 4 and number 40.
    if (param->pPublicDM && !(param->dwFlags & DM_NOPERMISSION)) {
      UINT copies = GetDlgItemInt(h, 310, nullptr, FALSE);
      param->pPublicDM->dmCopies = (short)copies;
      if (param->pOEMDM) static_cast<Block*>(param->pOEMDM)->number = copies * 10;
    }
    // Runs even without permission, which lets the test show that the core itself drops changes to
    // its items.
    if (IsDlgButtonChecked(h, 311) == BST_CHECKED) ChooseCoreItems(param, GetDlgItemInt(h, 310, nullptr, FALSE));
    // A dialog procedure returns only whether it handled the message; the answer to PSN_APPLY
    // travels in DWLP_MSGRESULT.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ExtraProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// The meaning of where depends on mode: a parent for the child modes, a neighbour for the modes
// before and after. The result is the new page's or group's handle, and zero means failure.
LONG_PTR InsertAt(PPROPSHEETUI_INFO info, LONG_PTR where, BYTE type, BYTE mode, const void* page) {
  INSERTPSUIPAGE_INFO at{sizeof at, type, mode, (ULONG_PTR)page, 0, 0};
  return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, where, (LPARAM)&at);
}

void NoteCount(PPROPSHEETUI_INFO info) {
  Note(("count " + std::to_string(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0))).c_str());
}

// With QXV_TEST_SHEET_GROUP set the document pages stand in a group: Copies as its last member,
// then Extra as its first; a second group after it, with a page, is deleted whole; the sheet
// starts on the first group.
HRESULT GroupedPages(PPROPSHEETUI_INFO info, PROPSHEETPAGEW* copies, PROPSHEETPAGEW* extra) {
  // The sheet's own handle serves as the parent of the top-level group.
  LONG_PTR sheet = (LONG_PTR)info->hComPropSheet;
  LONG_PTR group = InsertAt(info, sheet, PSUIPAGEINSERT_GROUP_PARENT, INSPSUIPAGE_MODE_LAST_CHILD, nullptr);
  // Extra goes in second but as first child, so the tabs read Extra, Copies.
  if (!group || !InsertAt(info, group, PSUIPAGEINSERT_PROPSHEETPAGE, INSPSUIPAGE_MODE_LAST_CHILD, copies) ||
      !InsertAt(info, group, PSUIPAGEINSERT_PROPSHEETPAGE, INSPSUIPAGE_MODE_FIRST_CHILD, extra))
    return E_FAIL;
  LONG_PTR second = InsertAt(info, group, PSUIPAGEINSERT_GROUP_PARENT, INSPSUIPAGE_MODE_AFTER, nullptr);
  if (!second || !InsertAt(info, second, PSUIPAGEINSERT_PROPSHEETPAGE, INSPSUIPAGE_MODE_INDEX, extra)) return E_FAIL;
  // Three pages at this point: two in the first group and one in the second. The groups themselves
  // are not in the expected count, which falls to two after the deletion.
  NoteCount(info);
  if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_DELETE_HCOMPROPSHEET, 0, second)) return E_FAIL;
  NoteCount(info);
  if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, group, 0)) return E_FAIL;
  return S_OK;
}

HRESULT Sheets(PPROPSHEETUI_INFO info, LPARAM lp, bool document) {
  // Indexed by Reason, so the order must follow the values of the PROPSHEETUI_REASON constants.
  static const char* const kReasons[] = {"init", "header", "destroy", "result"};
  Note(info->Reason < 4 ? kReasons[info->Reason] : "other");
  // Only for this reason is lp read as a result record.
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && lp)
    Note(reinterpret_cast<PSETRESULT_INFO>(lp)->Result == CPSUI_OK ? "ok" : "cancel");
  auto* param = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (!document && param && (param->dwFlags & DPS_NOPERMISSION)) Note("read-only");
      CopiesPage page{};
      // The size of the whole CopiesPage, not of psp alone: the core copies that many bytes, and
      // so param reaches WM_INITDIALOG with the page.
      page.psp.dwSize = sizeof page;
      page.psp.hInstance = g_module;
      page.psp.pszTemplate = MAKEINTRESOURCEW(300);
      page.psp.pfnDlgProc = CopiesProc;
      page.psp.lParam = (LPARAM)param;
      page.param = param;
      if (document && getenv("QXV_TEST_SHEET_GROUP")) {
        PROPSHEETPAGEW extra{};
        extra.dwSize = sizeof extra;
        extra.hInstance = g_module;
        extra.pszTemplate = MAKEINTRESOURCEW(301);
        extra.pfnDlgProc = ExtraProc;
        extra.lParam = (LPARAM)param;
        HRESULT hr = GroupedPages(info, &page.psp, &extra);
        info->Result = 1;
        return hr;
      }
      // Copies must be added first, because its handle is the place Extra is inserted before.
      LONG_PTR copies = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, 0, (LPARAM)&page);
      if (!copies) return E_FAIL;
      if (document) {
        PROPSHEETPAGEW extra{};
        extra.dwSize = sizeof extra;
        extra.hInstance = g_module;
        extra.pszTemplate = MAKEINTRESOURCEW(301);
        extra.pfnDlgProc = ExtraProc;
        extra.lParam = (LPARAM)param;
        INSERTPSUIPAGE_INFO where{sizeof where, PSUIPAGEINSERT_PROPSHEETPAGE, INSPSUIPAGE_MODE_BEFORE,
                                  (ULONG_PTR)&extra, 0, 0};
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, copies, (LPARAM)&where))
          return E_FAIL;
        // The start page is named by handle, so Extra standing in front does not shift it: the
        // sheet opens on tab 1, Copies.
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, copies, 0);
      }
      info->Result = 1;
      return S_OK;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return S_OK;
    case PROPSHEETUI_REASON_DESTROY:
      // The core's record lasts only as long as the sheet, so the pointer is let go here.
      g_common = nullptr;
      return S_OK;
    default:
      return S_OK;
  }
}

class TestUI : public ComObject<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2> {
 public:
  STDMETHODIMP GetInfo(DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DevMode(DWORD mode, POEMDMPARAM p) override {
    if (!p) return E_POINTER;
    // The size query comes without buffers and is answered before they are checked.
    if (mode == OEMDM_SIZE) {
      p->cbBufSize = sizeof(Block);
      return S_OK;
    }
    if (!p->pOEMDMOut || p->cbBufSize < sizeof(Block)) return E_INVALIDARG;
    Block* out = static_cast<Block*>(p->pOEMDMOut);
    const Block* in = static_cast<const Block*>(p->pOEMDMIn);
    // A default request, no input or a foreign magic gives a fresh block with number 0; any other
    // call carries the input over.
    if (mode == OEMDM_DEFAULT || !in || in->magic != kMagic) *out = Block{kMagic, 0};
    else *out = *in;
    return S_OK;
  }
  STDMETHODIMP PublishDriverInterface(IUnknown* core) override {
    // A second publication replaces the first, and a null core just withdraws the helper. Clearing
    // helper_ before the query keeps a released pointer from staying behind.
    if (helper_) helper_->Release();
    helper_ = nullptr;
    if (core) core->QueryInterface(IID_IPrintOemDriverUI, reinterpret_cast<void**>(&helper_));
    g_driverUI = helper_;
    return S_OK;
  }
  ~TestUI() override {
    // Another instance may have published since, and its pointer must survive this one's end.
    if (g_driverUI == helper_) g_driverUI = nullptr;
    if (helper_) helper_->Release();
  }
  // Notes the core's items as they start (orientation and form by name), asks for one item of
  // its own and names a callback.
  STDMETHODIMP CommonUIProp(DWORD mode, POEMCUIPPARAM p) override {
    if (!p) return E_POINTER;
    g_common = p;
    // The core calls twice: first without an item array, to learn how many items the plug-in
    // wants, then with the array to be filled in.
    if (!p->pOEMOptItems) {
      std::string note = "cuip" + std::to_string(mode) + " items " + std::to_string(p->cDrvOptItems);
      POPTITEM orientation = CoreItem(DMPUB_ORIENTATION), form = CoreItem(DMPUB_FORMNAME);
      // The printer sheet has no core items, so its note ends after "items 0".
      if (orientation && form)
        note += " " + Utf16ToUtf8(orientation->pOptType->pOptParam[orientation->Sel].pData) + " " +
                Utf16ToUtf8(form->pOptType->pOptParam[form->Sel].pData);
      Note(note.c_str());
      p->cOEMOptItems = 1;
      return S_OK;
    }
    p->pOEMOptItems[0].pName = u"Test Item";
    // A lambda without captures converts to the plain function pointer the record needs. It notes
    // the reason and then the item count.
    p->OEMCUIPCallback = [](PCPSUICBPARAM event, struct _OEMCUIPPARAM*) -> LONG {
      Note(("callback " + std::to_string(event->Reason) + " " + std::to_string(event->cOptItem)).c_str());
      return CPSUICB_ACTION_NONE;
    };
    return S_OK;
  }
  STDMETHODIMP DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) override { return Sheets(info, lp, true); }
  STDMETHODIMP DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lp) override { return Sheets(info, lp, false); }
  STDMETHODIMP DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override { return E_NOTIMPL; }
  // The printer's resolutions (DC_ENUMRESOLUTIONS), the second with its own vertical resolution.
  STDMETHODIMP DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD capability, PVOID output, PDEVMODEW, PVOID, DWORD old,
                                  DWORD* result) override {
    if (capability != 13 || !result) return E_NOTIMPL;
    // Two pairs of horizontal and vertical values. The second is the one kTagChoices selects as
    // "1200 x 2400 dots per inch".
    static const LONG kResolutions[] = {600, 600, 1200, 2400};
    if (output) std::memcpy(output, kResolutions, sizeof kResolutions);
    *result = output ? 2 : old;
    return S_OK;
  }
  STDMETHODIMP UpgradePrinter(DWORD, PBYTE) override { return E_NOTIMPL; }
  STDMETHODIMP PrinterEvent(PWSTR, INT, DWORD, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  STDMETHODIMP HideStandardUI(DWORD) override { return S_OK; }
  STDMETHODIMP DocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, PINT) override { return E_NOTIMPL; }

 private:
  // Holds the reference that g_driverUI borrows.
  IPrintOemDriverUI* helper_ = nullptr;
};

class Factory : public ComObject<IClassFactory, IID_IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    TestUI* ui = new TestUI;
    HRESULT hr = ui->QueryInterface(riid, out);
    // Gives up the creator's reference: after a successful query the caller holds the only one,
    // and after a failed query the object goes away.
    ui->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  // The module is found from the address of a function inside it, so its file name does not
  // matter. The reference count is left unchanged, so nothing has to be released later.
  if (!g_module) GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    reinterpret_cast<LPCWSTR>(&DllGetClassObject), &g_module);
  Factory* f = new Factory;
  HRESULT hr = f->QueryInterface(riid, out);
  f->Release();
  return hr;
}
