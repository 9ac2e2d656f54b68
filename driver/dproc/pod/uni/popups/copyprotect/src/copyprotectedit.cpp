// "Dlg_CopyProtectEdit" (template 2124), the copy-protect dialog of models whose "CopyProtect"
// is "Enable": a tab control over two pages created as child dialogs and centred in its display
// area. A page asked to be left may refuse (the print-item rule); Cancel puts back the block as
// it stood once the pages had opened.
#include <cstring>

#include "commctrl.h"
#include "copyprotectpages.h"
#include "cppages.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "droplisttips.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "infoicons.h"
#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "stampnames.h"
#include "winuser.h"

using namespace cppages;

namespace {

constexpr int kPageCount = 2;
constexpr LPCSTR kCompositeRowKey = "CPE_CompositeMethod";

// One tab of the frame. The index in g_pages is also the tab position, and OpenFrame patches entry
// 1 by number, so the composite page has to stay second.
struct FramePage {
  int templateId;
  DLGPROC procedure;
  HWND window;
};
// The table is shared by the whole process and holds live window handles, so it serves one open
// frame at a time; CloseFrame empties the handles again.
FramePage g_pages[kPageCount] = {{IDD_COPY_PROTECT_PRINT_ITEM, CopyProtectPrintItemPageProc, nullptr},
                                 {IDD_COPY_PROTECT_COMPOSITE, CopyProtectCompositePageProc, nullptr}};

// The display-string row of the second page: with the second dialog type it names template 192
// while the dialog is open.
DispStringRow* CompositeRow() {
  // The table ends at a row with neither a first id nor a key. The search goes by key because
  // ids[0] of this row changes while the dialog is open.
  for (DispStringRow* row = g_Disp_Dlg_CopyProtectEdit; row->ids[0] || row->key[0]; ++row)
    if (lstrcmpiA(row->key, kCompositeRowKey) == 0) return row;
  return nullptr;
}

void CaptionOf(int templateId, WCHAR (&caption)[DISP_TEXT_CHARS]) {
  // Emptied first, so a template without a row gives a blank tab instead of uninitialized
  // characters.
  caption[0] = 0;
  for (const DispStringRow* row = g_Disp_Dlg_CopyProtectEdit; row->ids[0] || row->key[0]; ++row)
    if (row->ids[0] == templateId) {
      lstrcpynW(caption, row->text, DISP_TEXT_CHARS);
      return;
    }
}

// Reads the page from the selected tab item. During TCN_SELCHANGING that is still the page being
// left, during TCN_SELCHANGE already the new one, so OnNotify can use it for both.
HWND CurrentPage(HWND dialog) {
  HWND tab = GetDlgItem(dialog, IDC_CPE_TAB);
  const LRESULT at = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
  if (at < 0) return nullptr;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item))) return nullptr;
  HWND page = reinterpret_cast<HWND>(item.lParam);
  return IsWindow(page) ? page : nullptr;
}

// Asks the page whether it may be left; TRUE when it refuses.
bool PageRefusesToLeave(HWND page) {
  if (!page) return false;
  SendMessageW(page, kCopyProtectPageMayLeave, 0, 0);
  // The page is itself a dialog, so its verdict is read from its message-result slot, not from the
  // return value of SendMessageW.
  return GetWindowLongPtrW(page, DWLP_MSGRESULT) != 0;
}

// The tab control's display area in the dialog's client coordinates.
RECT DisplayArea(HWND dialog, HWND tab) {
  RECT area{};
  GetWindowRect(tab, &area);
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  // The rectangle was in screen coordinates until here, but child windows are positioned in the
  // client coordinates of their parent. The two points are its corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// Centred across the display area, its top one tab-item height below the area's top.
void PlacePage(HWND page, HWND tab, const RECT& area) {
  RECT size{}, item{};
  GetWindowRect(page, &size);
  // Needs tab 0 to exist, which is why OpenFrame inserts the item before placing its page;
  // otherwise the rectangle stays zero and the page loses its downward offset.
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  const int width = size.right - size.left;
  // With an area from 10 to 410 and a page 300 wide: 10 + (400 - 300) / 2 = 60.
  const int left = area.left + ((area.right - area.left) - width) / 2;
  const int top = area.top + (item.bottom - item.top);
  SetWindowPos(page, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DestroyPages() {
  for (FramePage& p : g_pages) {
    // WM_DESTROY reaches the frame before its children are destroyed, so the pages normally still
    // exist; IsWindow covers one that is already gone.
    if (p.window && IsWindow(p.window)) DestroyWindow(p.window);
    p.window = nullptr;
  }
}

void OpenFrame(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  RefreshDeviceStampNamesAtOpening(dialog, context);
  const bool second = CopyProtectDialogType() == 2;
  g_pages[1].templateId = second ? IDD_COPY_PROTECT_COMPOSITE_2 : IDD_COPY_PROTECT_COMPOSITE;
  // Must come before CaptionOf runs, which matches ids[0] against the page's template id; without
  // the change the second tab would have no caption.
  if (second)
    if (DispStringRow* row = CompositeRow()) row->ids[0] = IDD_COPY_PROTECT_COMPOSITE_2;
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_CopyProtectEdit);
  StoreInfoIconRects(dialog, GetInfoIconTable());

  HWND tab = GetDlgItem(dialog, IDC_CPE_TAB);
  const RECT area = DisplayArea(dialog, tab);
  for (int i = 0; i < kPageCount; ++i) {
    FramePage& p = g_pages[i];
    p.window = CreateDialogParamW(DialogTemplateModule(), MAKEINTRESOURCEW(p.templateId), dialog, p.procedure,
                                  reinterpret_cast<LPARAM>(context));
    // Pages created before the failure are not destroyed here: ending the dialog brings
    // WM_DESTROY, and CloseFrame removes them.
    if (!p.window) {
      EndDialog(dialog, IDCANCEL);
      return;
    }
    WCHAR caption[DISP_TEXT_CHARS];
    CaptionOf(p.templateId, caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = caption;
    // The item carries the window handle itself; CurrentPage depends on this.
    item.lParam = reinterpret_cast<LPARAM>(p.window);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    PlacePage(p.window, tab, area);
    ShowWindow(p.window, SW_HIDE);
  }
  // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so the first page has to be activated
  // and shown by hand.
  SendMessageW(tab, TCM_SETCURSEL, 0, 0);
  SendMessageW(g_pages[0].window, kCopyProtectPageActivate, 0, 0);
  ShowWindow(g_pages[0].window, SW_SHOW);
  // Posted, not sent, so that the focus moves to the tab control only after the opening has
  // finished.
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tab), TRUE);
  // The undo copy is taken once the pages have made their opening adjustments.
  DocDMode* doc = GetDocDMode(context);
  if (DocDMode* backup = GetDialogBackupDMode(context))
    if (doc) std::memcpy(backup, doc, sizeof(DocDMode));
  if (ReadOnly(context)) EnableDlgItemIfShown(dialog, IDC_DEFAULT, FALSE);
}

void CloseFrame() {
  // The string table outlives the dialog. If the second template id stayed in it, a later opening
  // with the first dialog type would find no caption for its page. For the first type this writes
  // the value already there.
  if (DispStringRow* row = CompositeRow()) row->ids[0] = IDD_COPY_PROTECT_COMPOSITE;
  DestroyPages();
}

void Cancel(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* backup = GetDialogBackupDMode(context);
  // Restores the whole block, not just the copy-protect fields, so everything the pages changed
  // since the backup is undone.
  if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

BOOL OnNotify(HWND dialog, const NMHDR* header) {
  if (!header || header->idFrom != static_cast<UINT_PTR>(IDC_CPE_TAB)) return FALSE;
  if (header->code == TCN_SELCHANGING) {
    HWND page = CurrentPage(dialog);
    const bool refused = PageRefusesToLeave(page);
    // A page that refuses stays visible, because its tab stays selected as well.
    if (!refused && page) ShowWindow(page, SW_HIDE);
    // A nonzero answer to TCN_SELCHANGING makes the tab control keep its current tab.
    Answer(dialog, refused ? 1 : 0);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    if (HWND page = CurrentPage(dialog)) {
      // Activated while still hidden, so the page can update its controls before it is seen.
      SendMessageW(page, kCopyProtectPageActivate, 0, 0);
      ShowWindow(page, SW_SHOW);
    }
    return TRUE;
  }
  return FALSE;
}

// The buttons of the pages that reach the frame go on to the current page.
constexpr int kPageButtons[] = {IDC_DEFAULT, IDC_CPE_DateTimeEdit, IDC_CPE_DistributionNumber_PARTNER2,
                                IDC_CPE_CP_DensitySetting, IDC_CPE_SS_DensitySetting};

BOOL OnCommand(HWND dialog, PageContext* context, int id, int code) {
  // Tested before the BN_CLICKED check, so any notification code of these buttons is passed on,
  // not only clicks.
  for (int button : kPageButtons)
    if (button == id) {
      HWND page = CurrentPage(dialog);
      // The current page may lack the button; the command is then dropped but still counts as
      // handled. The page gets the handle of its own control, as if that had sent the message.
      if (page && DlgItemExists(page, id))
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
      return TRUE;
    }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK:
      // Only the current page needs asking, since the other one was asked when its tab was left.
      // The frame copies nothing on OK.
      if (!PageRefusesToLeave(CurrentPage(dialog))) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: Cancel(dialog, context); return TRUE;
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, 4700); return TRUE;
    default: return FALSE;
  }
}

// Holds only the closing pair of zeros: the frame has no help topics of its own for single
// controls.
const DWORD kFrameHelp[] = {0, 0};
const std::initializer_list<int> kContextMenuHelp = {IDOK, IDCANCEL, IDHELP};

}  // namespace

INT_PTR CALLBACK CopyProtectEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_COPY_PROTECT_EDIT, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    OpenFrame(dialog, reinterpret_cast<PageContext*>(lParam));
    // FALSE keeps the dialog manager from setting the focus, which the message posted by OpenFrame
    // does instead.
    return FALSE;
  }
  // Handled ahead of the context check, so the pages and the string table are cleaned up even when
  // no context was stored.
  if (message == WM_DESTROY) {
    CloseFrame();
    return FALSE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the context, and they are left to the
  // default handling.
  PageContext* context = ContextOf(dialog);
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: return OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: return OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: return lParam ? DrawInfoIconItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : FALSE;
    case WM_HELP: return TRUE;
    case WM_CONTEXTMENU: return ContextMenuHelp(dialog, wParam, lParam, kContextMenuHelp, kFrameHelp);
    default: return FALSE;
  }
}

namespace {
// The constructor of the global object registers the procedures during static initialization,
// before any dialog can be opened by name. The two page procedures are registered here too,
// although g_pages refers to them directly.
struct RegisterCopyProtectEdit {
  RegisterCopyProtectEdit() {
    RegisterDialogProcedure("CopyProtectEditDlgProc", CopyProtectEditDlgProc);
    RegisterDialogProcedure("CopyProtectPrintItemPageProc", CopyProtectPrintItemPageProc);
    RegisterDialogProcedure("CopyProtectCompositePageProc", CopyProtectCompositePageProc);
  }
} g_registerCopyProtectEdit;
}  // namespace
