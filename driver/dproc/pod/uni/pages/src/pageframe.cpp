// The page frame: the hook chain of each page kind, the message switch and the protocols.
#include "pageframe.h"

#include <cstring>
#include <iterator>

#include "autoapply.h"
#include "commonpagehook.h"
#include "coreoptitems.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "easysetgroup.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "modules.h"
#include "mytabservices.h"
#include "previewpane.h"
#include "pagestart.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "sheetpaperlist.h"
#include "summaryicons.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr UINT kReinstallComboTips = WM_USER + 101;

// Readers have to stop at count, because the unused slots of a shorter chain carry no end mark.
struct ChainRow {
  PageKind kind;
  PageHook hooks[8];
  int count;
};

using H = PageHook;
// The order binds: on the Basic and Other pages and My Tab the common page hook runs before the
// paper lists are built, on the other document pages after.
constexpr ChainRow kChains[] = {
    {PageKind::BasicOther,
     {H::AutoApply, H::TabToolTips, H::EasySetGroup, H::CommonPage, H::PaperLists, H::DeviceLibrary, H::Preprocess,
      H::AuthPrompt},
     8},
    {PageKind::Document,
     {H::AutoApply, H::TabToolTips, H::EasySetGroup, H::PaperLists, H::CommonPage, H::DeviceLibrary, H::Preprocess,
      H::AuthPrompt},
     8},
    {PageKind::Cover,
     {H::AutoApply, H::TabToolTips, H::EasySetGroup, H::PaperLists, H::CommonPage, H::DeviceLibrary, H::Preprocess},
     7},
    {PageKind::Initialize,
     {H::AutoApply, H::TabToolTips, H::EasySetGroup, H::PaperLists, H::CommonPage, H::DeviceLibrary, H::AuthPrompt},
     7},
    {PageKind::Version, {H::TabToolTips, H::DeviceLibrary, H::AuthPrompt}, 3},
    {PageKind::DeviceOption, {H::AutoApply, H::DeviceLibrary, H::Preprocess}, 3},
    {PageKind::Settings, {H::AutoApply, H::DeviceLibrary}, 2},
};

// SetEasySetGroupHook can replace this; with null, RunHook passes over the step.
EasySetGroupHook g_easySetHook = EasySetGroupProc;

// The last parameter tells whether the library took the message; the return value counts only in
// that case.
typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// Runs one hook; answers TRUE when the device library claimed the message (its answer in
// *result).
BOOL RunHook(PageHook hook, const PageDescriptor& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
             INT_PTR* result) {
  // InitialisePage stores the context only after the chain has run, so for WM_INITDIALOG it has to
  // come from lParam.
  const PageContext* context =
      message == WM_INITDIALOG ? reinterpret_cast<const PageContext*>(lParam) : GetPagePropSheetPage(window);
  switch (hook) {
    case PageHook::AutoApply: PageHookAutoApply(window, message, wParam, context); break;
    case PageHook::TabToolTips: InstallPropertyTabToolTips(window, message, wParam, lParam); break;
    case PageHook::EasySetGroup:
      if (g_easySetHook) g_easySetHook(window, message, wParam, lParam);
      break;
    case PageHook::CommonPage: CommonPageHook(page.pageId, window, message, wParam, lParam); break;
    case PageHook::PaperLists: ManageSheetPaperLists(window, message, wParam, lParam); break;
    case PageHook::DeviceLibrary: {
      auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc);
      // A device library without this entry point is passed over and the chain goes on.
      if (!proc) break;
      BOOL handled = FALSE;
      LRESULT answer = proc(page.pageId, window, message, wParam, lParam, &handled);
      // Only a message marked as handled ends the chain. Otherwise the answer is dropped and the
      // later hooks and the page still get their turn.
      if (handled) {
        *result = static_cast<INT_PTR>(answer);
        return TRUE;
      }
      break;
    }
    case PageHook::Preprocess: PreprocessDialogMessage(window, message, wParam, lParam); break;
    case PageHook::AuthPrompt: HandlePageAuthPrompt(window, message, wParam, context); break;
  }
  return FALSE;
}

void DrawHintIcon(const DRAWITEMSTRUCT* item) {
  // Without a hint the icon's control is moved out of the way at no size: nothing to draw (the
  // icon centred on an empty rectangle would land on the page's corner).
  if (item->rcItem.right <= item->rcItem.left || item->rcItem.bottom <= item->rcItem.top) return;
  HINSTANCE images = GetImgResInst();
  HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(410)) : nullptr;
  HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(411)) : nullptr;
  if (image && mask) {
    BITMAP info{};
    GetObjectW(image, sizeof info, &info);
    // Centres the image: in a rectangle 40 wide starting at 10, a 16 wide image begins at 10 + 24
    // / 2 = 22.
    const int x = item->rcItem.left + ((item->rcItem.right - item->rcItem.left) - info.bmWidth) / 2;
    const int y = item->rcItem.top + ((item->rcItem.bottom - item->rcItem.top) - info.bmHeight) / 2;
    HDC source = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(source, mask);
    // Two passes draw the icon with see-through parts: SRCAND blackens the screen where the mask
    // is black and keeps it where the mask is white, then SRCINVERT adds the image. The image has
    // to be black outside the icon, or the background there would be altered.
    BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCAND);
    SelectObject(source, image);
    BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCINVERT);
    // The first bitmap goes back in before DeleteDC, so that neither image nor mask is still
    // selected when it is deleted below.
    SelectObject(source, old);
    DeleteDC(source);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

void InitialisePage(const PageDescriptor& page, HWND window, PageContext* context) {
  // Stored before anything else, because RunPageProcedure fetches the context from here for later
  // messages and drops commands, notifications and drawing while it is null.
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (page.kind != PageKind::Version) ReplaceDlgDispStringCmnItem(window, g_Disp_Property_0, nullptr, nullptr);
  if (page.texts) ReplaceDlgDispString(window, page.texts);
  // A page with its own initialise takes over all the steps below, including the tooltip, the
  // hints and the locking.
  if (page.initialise) {
    page.initialise(window, context);
    return;
  }
  if (page.myTabCode) CollectMyTabGroupRects(window, context, page.myTabCode);
  if (!IsPageHostedOnMyTab(context)) {
    if (page.tooltip) *page.tooltip = CreateToolWnd(window);
    StoreInfoIconRects(window, GetInfoIconTable());
  }
  DispHintControl(window, context, page.pageId);
  LockPageControls(window, context, page.locked);
}

void ActivatePage(const PageDescriptor& page, HWND window, PageContext* context) {
  HWND sheet = GetParent(window);
  // Posted, not sent, so the focus moves to the tab control only after the current notification
  // has been dealt with.
  PostMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(PropSheet_GetTabControl(sheet)), TRUE);
  if (page.kind == PageKind::Version) return;
  // The order matters: the constraints settle the values before page.activate shows them, and
  // locking comes last so that a control enabled on the way is disabled again when settings may
  // not be changed.
  RunActivationPass(page, window, context, page.adjusters);
  if (page.activate) page.activate(window, context);
  if (page.enable) page.enable(window, context);
  LockPageControls(window, context, page.locked);
}

// TRUE means that the page refuses to be left; a message result of 1 tells the property sheet so.
// A page without a validate function can always be left.
BOOL ValidatePage(const PageDescriptor& page, HWND window, PageContext* context) {
  if (!page.validate) return FALSE;
  SheetUiState* ui = GetSheetUiState(context);
  // The flag is up only around the check and its result, and comes down on both outcomes.
  if (ui) ui->bPageValidating = 1;
  const BOOL refused = page.validate(window, context);
  if (refused) SetPageDlgResult(window, context, DWLP_MSGRESULT, 1);
  if (ui) ui->bPageValidating = 0;
  RestoreSheetComboSubclasses(context, window);
  return refused;
}

INT_PTR Notify(const PageDescriptor& page, HWND window, PageContext* context, const NMHDR* header) {
  switch (header->code) {
    case PSN_SETACTIVE: ActivatePage(page, window, context); return 0;
    case PSN_KILLACTIVE: return page.kind == PageKind::Version ? 0 : ValidatePage(page, window, context);
    case PSN_APPLY:
      if (page.kind == PageKind::Version) return 0;
      if (page.apply)
        page.apply(window, context);
      else
        InvokeOemUICallback(context, 6);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
      return 0;
    case PSN_HELP:
      // A helpTrace that answers non-zero has dealt with the request, and the driver help stays
      // closed.
      if (!page.helpTrace || !page.helpTrace(window, context)) ShowDriverHelp(window, HELP_CONTEXT, page.helpContext);
      return 0;
    default:
      if (page.otherNotify) page.otherNotify(window, context, header);
      return 0;
  }
}

// The page's own drawing goes first. If it declines, the item is matched by control id against the
// preview pane, the hint icon and the settings summary, and what is left goes to the info icons.
BOOL DrawItem(const PageDescriptor& page, HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (page.drawItem && page.drawItem(window, context, item)) return TRUE;
  // An id of 0 is ruled out first, or it would match a page for which GetViewControlForPage
  // answers 0.
  if (item->CtlID && static_cast<int>(item->CtlID) == GetViewControlForPage(page.pageId)) {
    // Document pages draw the snapshot while one of their pop-ups runs; printer pages never.
    const bool printerPage = page.kind == PageKind::DeviceOption || page.kind == PageKind::Settings;
    const DWORD source = !printerPage && IsPopupActive(context) ? kPreviewFromSnapshot : 0;
    PaintPreviewPane(page.pageId, window, item->hDC, &item->rcItem, context, source);
    return TRUE;
  }
  if (item->CtlID == IDC_HINT_IMAGE) {
    DrawHintIcon(item);
    return TRUE;
  }
  if (item->CtlID == IDC_SETTINGS_SUMMARY) {
    DrawSettingSummaryIcons(item->hDC, item->rcItem, window, page.tooltip ? *page.tooltip : nullptr);
    return TRUE;
  }
  return DrawInfoIconItem(window, item);
}

}  // namespace

// A kind without a row gives null and a count of 0, so RunPageHookChain runs nothing and the
// message goes straight to the page.
const PageHook* PageHookChain(PageKind kind, int* count) {
  for (const ChainRow& row : kChains)
    if (row.kind == kind) {
      if (count) *count = row.count;
      return row.hooks;
    }
  if (count) *count = 0;
  return nullptr;
}

void SetEasySetGroupHook(EasySetGroupHook hook) { g_easySetHook = hook; }

// Can only disable, so it has to run after any code that enables controls. The list ends at its
// first 0, and a null list locks nothing.
void LockPageControls(HWND window, const PageContext* context, const int* locked) {
  if (!locked || CanChangeDocSettings(context)) return;
  for (; *locked; ++locked) EnableDlgItemIfShown(window, *locked, FALSE);
}

// While a My Tab page is open, RevalidatePage takes over the whole pass. Otherwise the constraints
// come first, so that the hints and adjusters work on values already settled.
void RunActivationPass(const PageDescriptor& page, HWND window, PageContext* context, DWORD adjusters) {
  if (IsMyTabPageOpen(window)) {
    RevalidatePage(window, context, page.pageId, TRUE, page.secondPass, adjusters);
    return;
  }
  DoConstraints(0, window, page.tooltip ? *page.tooltip : nullptr, 0, -1, 0);
  DispHintControl(window, context, page.pageId);
  RunPageAdjusters(window, context, adjusters);
}

// Only a plain tick is stored as 1; the greyed third state of a check box is stored as 0.
void StoreCheckToField(HWND window, LONG control, void* field, size_t bytes) {
  const LONG value = IsDlgButtonChecked(window, control) == BST_CHECKED ? 1 : 0;
  if (bytes == 4)
    std::memcpy(field, &value, 4);
  else
    *static_cast<BYTE*>(field) = static_cast<BYTE>(value);
}

// Any value but 0 shows as ticked. A field holding 2 therefore appears ticked, and storing the box
// again turns it into 1.
void ShowFieldAsCheck(HWND window, LONG control, const void* field, size_t bytes) {
  LONG value = 0;
  if (bytes == 4)
    std::memcpy(&value, field, 4);
  else
    value = *static_cast<const BYTE*>(field);
  CheckDlgButton(window, control, value ? BST_CHECKED : BST_UNCHECKED);
}

// Takes one change by the user from control to field: keep the old bytes, store, run the
// constraints, undo if refused, then update hints, notifications and enabled states. The field is
// read again after the constraints, so change.field must stay valid throughout the call.
LONG RunChangeProtocol(const PageDescriptor& page, HWND window, PageContext* context, LONG control,
                       const FieldChange& change) {
  BYTE kept[64];
  // Fields have to fit into 64 bytes, as no more than that is kept, compared and put back.
  const size_t bytes = change.bytes < sizeof kept ? change.bytes : sizeof kept;
  std::memcpy(kept, change.field, bytes);
  change.store(window, context, control);
  const LONG answer = DoConstraints(0, window, page.tooltip ? *page.tooltip : nullptr, control, -1, 0);
  // Either answer undoes the change: the kept bytes return to the field and the control is shown
  // from them again.
  if (answer == 100 || answer == 101) {
    std::memcpy(change.field, kept, bytes);
    if (change.show) change.show(window, context, control);
  }
  DispHintControl(window, context, change.hintId);
  // Compared only after the constraints and a possible undo. A check box that goes from 0 to 1 and
  // is put back to 0 therefore raises no notification and leaves the easy set unmarked.
  if (std::memcmp(kept, change.field, bytes) != 0) {
    NotifyPageChanged(window, context);
    if (change.markEasySet) MarkEasySetChanged(window, GetDocDMode(context));
  }
  if (page.enable) page.enable(window, context);
  if (change.redrawPreview) InvalidatePreviewPane(IsPageHostedOnMyTab(context) ? GetAncestor(window, GA_ROOT) : window);
  return answer;
}

// The launcher has to be modal, because the pop-up flag is cleared as soon as it returns. Only
// IDOK counts as a change; any other result leaves the page and the easy set unmarked.
INT_PTR RunPagePopup(HWND window, PageContext* context, INT_PTR (*launcher)(HWND owner, LPARAM param)) {
  SetPopupActive(context, 1);
  const INT_PTR result = launcher(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    NotifyPageChanged(window, context);
    MarkEasySetChanged(window, GetDocDMode(context));
  }
  return result;
}

void ShowControlHelp(HWND control, UINT command, const HelpContextRow* help) {
  ShowDriverHelp(control, command, reinterpret_cast<ULONG_PTR>(help));
}

// Ends at the first hook that claims the message, which in RunHook only the device library can do;
// the hooks behind it then do not see that message. The result may be null if the caller does not
// need it.
BOOL RunPageHookChain(const PageDescriptor& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      INT_PTR* result) {
  int count = 0;
  const PageHook* chain = PageHookChain(page.kind, &count);
  for (int i = 0; i < count; ++i) {
    INT_PTR claimed = 0;
    if (RunHook(chain[i], page, window, message, wParam, lParam, &claimed)) {
      if (result) *result = claimed;
      return TRUE;
    }
  }
  return FALSE;
}

// The chain runs first for every message, WM_INITDIALOG included, so a message claimed there never
// reaches the page's own handling.
INT_PTR RunPageProcedure(const PageDescriptor& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR claimed = 0;
  if (RunPageHookChain(page, window, message, wParam, lParam, &claimed)) return claimed;
  if (message == WM_INITDIALOG) {
    InitialisePage(page, window, reinterpret_cast<PageContext*>(lParam));
    // FALSE keeps the dialog manager from setting the initial focus.
    return FALSE;
  }
  // Null until InitialisePage has run. Windows can send WM_MEASUREITEM for an owner-drawn combo
  // before WM_INITDIALOG, which is why that case works without the context.
  PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_COMMAND:
      if (!context) return 0;
      // The tip belongs to the open list, so it is taken down on closing, whether or not the page
      // handles the command.
      if (HIWORD(wParam) == CBN_CLOSEUP) DestroySheetDropListToolTip(context);
      return page.command && page.command(window, context, wParam, lParam) ? 1 : 0;
    case WM_NOTIFY:
      if (!context || !lParam) return 0;
      return Notify(page, window, context, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM:
      if (!context || !lParam) return 0;
      return DrawItem(page, window, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != ODT_COMBOBOX || !page.measureItem) return FALSE;
      const int height = page.measureItem(window, static_cast<int>(item->CtlID));
      if (!height) return FALSE;
      item->itemHeight = static_cast<UINT>(height);
      return TRUE;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info && page.help) ShowControlHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, page.help);
      return 0;
    }
    case WM_CONTEXTMENU: {
      HWND control = FindViewButtonAtPoint(window, reinterpret_cast<HWND>(wParam), lParam);
      // The My Tab menu is tried first; if it answers zero, the click falls through to the help
      // menu.
      if (page.myTabCode && IsMyTabPageOpen(window) && ShowMyTabMenuForPage(window, page.myTabCode, control, lParam))
        return 0;
      if (page.help) ShowControlHelp(control, HELP_CONTEXTMENU, page.help);
      return 0;
    }
    case WM_PAINT:
      // A page's own paint function has priority over the logo. With neither, 0 leaves the
      // painting to the default dialog handling.
      if (page.paint) return page.paint(window);
      if (!page.logoKind) return 0;
      return PaintLogoImage(window, page.logoKind);
    case WM_DESTROY:
      // Counterpart of the CollectMyTabGroupRects call made during initialisation, and so it needs
      // the same code.
      if (page.myTabCode && context) FreeMyTabGroupRects(window, context, page.myTabCode);
      return 0;
    case kReinstallComboTips:
      // Sent by the easy-set dialogs after they ran: the page's drop-list combos get their item
      // tips again; a page without such combos has nothing to do.
      if (context) InstallPageComboTips(window, context);
      return 0;
    default:
      return 0;
  }
}
