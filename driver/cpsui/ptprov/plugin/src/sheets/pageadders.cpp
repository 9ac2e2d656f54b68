/*
 * Builds one property page at a time and hands it to the common UI, and answers the other sheet
 * reasons for that page. At INIT, AddSheetPage takes the page's table row, finds its dialog
 * template, procedure and title, and passes the finished page to the sheet's callback. A missing
 * template or title does not stop the page: an empty template built in memory or no title override
 * takes its place. The libraries must already be open in the document record, which also receives
 * the sheet handle and callback for document pages.
 */
#include "pageadders.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "pluginmodule.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "winbase.h"
#include "winuser.h"

namespace {

// SheetPageOf finds rows by their page value, so their order does not matter to the lookup.
constexpr SheetPageRow kPages[] = {
    {SheetPage::MyTab, "Prc_DocMyTabProc", IDD_PAGE_MY_TAB, "Property_MT1", "Prop_MyTab1"},
    {SheetPage::Basic, "Prc_DocPaper1Proc", IDD_PAGE_BASIC, "Property_1", "Prop_Basic"},
    {SheetPage::Layout, "Prc_DocPaper2Proc", IDD_PAGE_LAYOUT, "Property_2", "Prop_Layout"},
    {SheetPage::Finishing, "Prc_DocFinishingProc_T2", IDD_PAGE_FINISHING, "Property_12", "Prop_Finisher"},
    {SheetPage::Cover, "Prc_DocCoverPageProc_T3", IDD_PAGE_COVER, "Property_3", "Prop_CoverPage"},
    {SheetPage::Stamp, "Prc_DocWOProc", IDD_PAGE_STAMP, "Property_4", "Prop_WatermarksForms"},
    {SheetPage::Quality, "Prc_DocQualityMonoProc", IDD_PAGE_QUALITY, "Property_6", "Prop_Quality"},
    {SheetPage::Other, "Prc_DocOtherProc", IDD_PAGE_OTHER, "Property_Other", "Prop_Other"},
    {SheetPage::DeviceOption, "Prc_PrnDeviceOptionProc", IDD_PAGE_DEVICE_OPTION, "Property_10", "Prop_Configure"},
    {SheetPage::Settings, "Prc_PrnSettingsProc", IDD_PAGE_SETTINGS, "Property_11", "Prop_Settings"},
};

// SetDispStringSingle of QXVUIPRC: (module whose folder holds the data file, section, key,
// buffer, reserved).
typedef LONG(WINAPI* SetDispStringSingleFn)(HMODULE, LPCSTR, LPCSTR, LPWSTR, LPVOID);

bool IsPrinterPage(SheetPage page) { return page == SheetPage::DeviceOption || page == SheetPage::Settings; }

// The English names of the pages, the captions of the empty page shown for a template the
// template library does not hold.
const char16_t* PageName(SheetPage page) {
  // Indexed by the enum's value, so the order must match SheetPage: Stamp is 5 and gives
  // "Stamp/Composition". A page added to the enum needs a name at the same position.
  static const char16_t* const kNames[] = {u"My Tab",  u"Basic",  u"Layout",  u"Finishing",     u"Cover",
                                           u"Stamp/Composition", u"Quality", u"Other", u"Device Option", u"Settings"};
  return kNames[static_cast<int>(page)];
}

// An empty child page of the pages' size with the page's name as its caption, kept for the
// process (the sheet reads it while it lives).
const DLGTEMPLATE* EmptyPageTemplate(SheetPage page) {
  // The lock guards the map while a template is built. Map nodes do not move when others are added
  // and a filled vector is not changed again, so a returned pointer stays valid after the lock is
  // released.
  static std::mutex lock;
  static std::map<int, std::vector<WORD>> made;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<WORD>& t = made[static_cast<int>(page)];
  if (t.empty()) {
    DLGTEMPLATE head{};
    head.style = WS_CHILD | WS_CAPTION | DS_CONTROL;
    head.cx = 276;
    head.cy = 218;
    // DLGTEMPLATE is 18 bytes, so the header takes 9 words. The menu, class and caption words must
    // follow it directly in this order, and the zero item count in the header means that no
    // controls come after them.
    t.resize(sizeof head / sizeof(WORD));
    std::memcpy(t.data(), &head, sizeof head);
    t.push_back(0);  // no menu
    t.push_back(0);  // the standard class
    for (const char16_t* c = PageName(page); *c; ++c) t.push_back(*c);
    t.push_back(0);
  }
  return reinterpret_cast<const DLGTEMPLATE*>(t.data());
}

}  // namespace

const SheetPageRow& SheetPageOf(SheetPage page) {
  for (const SheetPageRow& row : kPages)
    if (row.page == page) return row;
  // A page without a row gets the My Tab row, so the reference is valid for whatever value is
  // passed.
  return kPages[0];
}

int LoadPageTitle(const char* section, const char* key, WCHAR (&title)[kPageTitleChars]) {
  title[0] = 0;
  HMODULE ui = LoadUiLibrary();
  if (!ui) return 0;
  auto text = reinterpret_cast<SetDispStringSingleFn>(GetProcAddress(ui, "SetDispStringSingle"));
  int found = 0;
  if (text) {
    WCHAR buffer[50] = {};
    text(reinterpret_cast<HMODULE>(Plugin().instance), section, key, buffer, reinterpret_cast<LPVOID>(4));
    // The last element is forced to zero, so the copy below ends even when the text fills the
    // buffer. A 49-character text is then cut to 47 characters and the terminator.
    buffer[49] = 0;
    size_t n = 0;
    while (n < kPageTitleChars - 1 && buffer[n]) ++n;
    std::memcpy(title, buffer, n * sizeof(WCHAR));
    title[n] = 0;
    found = 1;
  }
  FreeLibrary(ui);
  return found;
}

HRESULT AddSheetPage(SheetPage page, PROPSHEETUI_INFO* info, LPARAM lParam, SheetDataDocument* doc,
                     SheetDataPrinter* printer) {
  if (!info || info->Version != 0x0100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // Without its record the page is left out and the call still returns S_OK. A device sheet
      // whose printer record could not be allocated therefore opens without these pages.
      if (!doc || (IsPrinterPage(page) && !printer)) break;
      const SheetPageRow& row = SheetPageOf(page);
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.dwFlags = PSP_HASHELP;
      psp.hInstance = doc->hTemplateLibrary;
      psp.pszTemplate = MAKEINTRESOURCEW(row.templateId);
      // The template is looked up beforehand because a page with a missing one could not be
      // created. With PSP_DLGINDIRECT the in-memory template is used; pResource shares its storage
      // with pszTemplate and replaces the resource id.
      if (!doc->hTemplateLibrary || !FindResourceW(doc->hTemplateLibrary, psp.pszTemplate, RT_DIALOG)) {
        psp.dwFlags |= PSP_DLGINDIRECT;
        psp.pResource = EmptyPageTemplate(page);
      }
      psp.pfnDlgProc = doc->hPageLibrary ? reinterpret_cast<DLGPROC>(GetProcAddress(doc->hPageLibrary, row.procedure))
                                         : nullptr;
      if (page == SheetPage::MyTab && doc->hTemplateLibrary) {
        psp.hIcon = LoadIconW(doc->hTemplateLibrary, MAKEINTRESOURCEW(kMyTabIconId));
        if (psp.hIcon) psp.dwFlags |= PSP_USEHICON;
      }
      // Declared outside the test below because psp.pszTitle still points to it when the page is
      // created.
      WCHAR title[kPageTitleChars];
      if (LoadPageTitle(row.section, row.key, title) && title[0]) {
        psp.dwFlags |= PSP_USETITLE;
        psp.pszTitle = title;
      }
      // Printer pages leave the document record's sheet fields alone; RunDevicePropertySheets
      // fills them itself.
      if (IsPrinterPage(page)) {
        psp.lParam = reinterpret_cast<LPARAM>(printer);
      } else {
        doc->bBuilt = kSheetDataBuilt;
        doc->bKind = kSheetKindDocument;
        doc->hComPropSheet = info->hComPropSheet;
        doc->pfnComPropSheet = reinterpret_cast<SheetComPropSheetFn>(info->pfnComPropSheet);
        doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(info->lParamInit);
        psp.lParam = reinterpret_cast<LPARAM>(doc);
      }
      HPROPSHEETPAGE made = CreatePropertySheetPageW(&psp);
      if (!made) return E_FAIL;
      LONG_PTR added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, 0, (LPARAM)made);
      // Until the sheet accepts the page it belongs to this function, so a refused page is
      // destroyed here. An accepted one is the sheet's to destroy.
      if (!added) {
        DestroyPropertySheetPage(made);
        return E_FAIL;
      }
      doc->hLastPage = reinterpret_cast<HANDLE>(added);
      info->Result = (ULONG_PTR)added;
      break;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam))
        header->pTitle = const_cast<LPWSTR>(kSheetHeaderTitle);
      info->Result = 1;
      break;
    }
    case PROPSHEETUI_REASON_DESTROY:
      info->Result = 1;
      break;
    // Passes on the result reported from below, or 0 when no SETRESULT_INFO is given.
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = lParam ? (ULONG_PTR)reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result : 0;
      break;
    default:
      info->Result = 0;
  }
  return S_OK;
}
