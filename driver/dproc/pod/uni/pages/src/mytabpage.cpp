// The My Tab page: its hook chain and switch, the child dialog that holds the copies of the
// arranged groups (laid out and forwarded by the hosting), the scrolling of that child dialog,
// its rebuild, and the waiting dialog shown while it is rebuilt.
#include "mytabpage.h"

#include <algorithm>
#include <cstring>

#include "bindingrules.h"
#include "commonpagehook.h"
#include "coreoptitems.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "droplisttips.h"
#include "easysetgroup.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "mytabhosting.h"
#include "mytabservices.h"
#include "mytabstorage.h"
#include "ownerdraw.h"
#include "pageframe.h"
#include "previewpane.h"
#include "prsht.h"
#include "sheetpaperlist.h"
#include "summaryicons.h"
#include "userregistry.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// The page procedure handles its own buttons and scroll bar and passes notifications to a child
// dialog, whose procedure forwards them to the hosted pages behind the copied groups. MyTabContext
// is the state they share: the child's handle, the scroll numbers, the tag and the bits of nFlags.
// A rebuild keeps the child window and sends it WM_DESTROY, WM_INITDIALOG and PSN_SETACTIVE, in
// that order, while the rebuild bit keeps the context from being freed. Later code relies on the
// context pointer that both windows store in DWLP_USER at initialisation.
constexpr LONG kPageId = 100;
constexpr LONG kHintPage = 800;
constexpr int kChildTemplate = 802;
constexpr int kWaitingTemplate = 840;
constexpr int kSetting = 811, kScroll = 836, kPlace = 1878, kDefault = 1032;
constexpr int kGuideFrame = 812, kGuideHelp = 813, kGuideHide = 814, kGuidePicture = 815, kGuideText = 816;
constexpr int kProgress = 842;
constexpr int kEntryPaper = 3010, kDefaultMediaType = 3150;
constexpr int kIconSettingOld = 920, kIconSetting = 927;
constexpr DWORD kMyTabHelp = 200;
constexpr int kGuideHint = 20;
constexpr int kVisibleHeight = 256;  // dialog units of content shown without scrolling
constexpr int kLine = 20;
constexpr UINT kReinstallComboTips = WM_USER + 101;
// The context menu raises bit 1 under its own constant, so the value of kFlagRebuild cannot change
// alone. All three bits live in nFlags beside kMyTabRefreshing and must not overlap it.
constexpr int kFlagRebuild = 1, kFlagChildMenu = 8, kFlagSetActive = 0x10;

constexpr HelpContextRow kHelp[] = {
    {1199, static_cast<DWORD>(-1)}, {1235, static_cast<DWORD>(-1)}, {1123, static_cast<DWORD>(-1)}, {1131, 9570},
    {1132, 9570}, {1133, 9580}, {1134, 9590}, {1069, static_cast<DWORD>(-1)}, {811, 201}, {1074, static_cast<DWORD>(-1)},
    {1032, 9510}, {1130, 11000}, {3150, 9800}, {1201, 9520}, {3010, 9810}, {0, 0}};
constexpr DWORD kChildHelp[] = {1135, static_cast<DWORD>(-1), 812, static_cast<DWORD>(-1), 815, 202, 816, 202,
                                813, 202, 814, 203, 0, 0};
// Disabled when the document settings may not be changed.
constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, kSetting, kDefault, 0};

// The frame's hook chain of the document pages that run the common hook first.
const PageDescriptor kMyTabPage = {PageKind::BasicOther, kPageId, 0, kMyTabHelp, 1, g_Disp_Property_MT1, kHelp,
                                   kLocked, nullptr, 0, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

HWND g_tooltip = nullptr;
// Set only around a rebuild started from the child's context menu; at other times it is null and
// RunWaitingAnimation returns at once.
HWND g_waiting = nullptr;

MyTabContext* Tab(const PageContext* context) { return GetMyTabContext(nullptr, context); }
PageContext* ContextOf(HWND window) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)); }
// Gives null also when the stored handle no longer names a window, so callers need just one test.
HWND ChildOf(const PageContext* context) {
  MyTabContext* tab = Tab(context);
  return tab && IsWindow(tab->hChild) ? tab->hChild : nullptr;
}

// MapDialogRect scales by the dialog's font, eight vertical units to a character height: 256 units
// are 32 character heights, whatever that is in pixels.
int VerticalPixels(HWND dialog, int units) {
  RECT r{0, 0, 0, units};
  MapDialogRect(dialog, &r);
  return r.bottom;
}

void ShowItem(HWND dialog, int id, bool show) {
  if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void ApplyLocks(HWND page, const PageContext* context) {
  LockPageControls(page, context, kLocked);
  // Users who may not arrange do not see the button at all, while the locks above work from the
  // kLocked list.
  ShowItem(page, kSetting, CanArrangeMyTab(context) != FALSE);
}

// The scroll bar of the content after an initialisation of the child dialog.
void SetUpScrolling(HWND child, PageContext* context) {
  MyTabContext* tab = Tab(context);
  HWND page = GetParent(child);
  HWND bar = GetDlgItem(page, kScroll);
  if (!tab) return;
  tab->nScrollPos = 0;
  const int height = MyTabContentHeight(context);
  if (height <= kVisibleHeight) {
    // With range and page both 0 the upper limit in ScrollMyTab is 0 as well, so each scroll
    // request ends at position 0.
    tab->nScrollRange = tab->nPageSize = tab->nScrollStep = 0;
    if (bar) ShowWindow(bar, SW_HIDE);
    return;
  }
  tab->nPageSize = VerticalPixels(child, kVisibleHeight);
  tab->nScrollRange = VerticalPixels(child, height + 2);
  // A page step is four fifths of the visible height, which keeps a fifth of the old view in
  // sight, but no more than the whole way to the end. A page of 400 and a range of 900 give
  // min(500, 320) = 320.
  tab->nScrollStep = std::min(tab->nScrollRange - tab->nPageSize, tab->nPageSize - tab->nPageSize / 5);
  if (!bar) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = tab->nScrollRange;
  info.nPage = static_cast<UINT>(tab->nPageSize);
  info.nPos = 0;
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  ShowWindow(bar, SW_SHOW);
}

void RunWaitingAnimation(const PageContext* context) {
  HWND bar = g_waiting ? GetDlgItem(g_waiting, kProgress) : nullptr;
  if (!bar) return;
  if (IsVistaOrLater()) {
    // The bar's range ends at 100 on these systems, so each round sends the final position again;
    // the loop's purpose is the time its sleeps take.
    for (int i = 0; i < 100; ++i) {
      SendMessageW(bar, PBM_SETPOS, 100, 0);
      Sleep(1);
    }
    return;
  }
  // The inner max keeps a count of 0 from dividing, the outer one keeps the step from becoming 0
  // and the loop from running forever. 40 copies give a step of 25 and 41 positions, 0 to 1000.
  const int step = std::max(1, 1000 / std::max(1, MyTabCopyCount(context)));
  for (int at = 0; at <= 1000; at += step) {
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(at), 0);
    Sleep(1);
  }
}

// Runs at creation and again at each rebuild of the same window, so it must be able to set up
// controls that were already set up once.
void ChildInit(HWND child, PageContext* context) {
  SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(child, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(child, g_Disp_Property_MT1);
  MyTabContext* tab = EnsureMyTabArrangement(context);
  if (!tab) return;
  // Stored here already, since CreateDialogParamW has not yet returned when the hosted pages are
  // initialised below and may look for the child.
  tab->hChild = child;
  LoadMyTabArrangement(context);
  std::memcpy(tab->tag, kMyTabTag, sizeof tab->tag);
  const bool guide = IsMyTabGuideShown(context) != FALSE;
  for (int id : {kGuideHelp, kGuideHide, kGuidePicture, kGuideText}) ShowItem(child, id, guide);
  // The frame control stays hidden in both cases: PaintGuide only takes its rectangle and draws
  // the border itself.
  ShowItem(child, kGuideFrame, false);
  if (guide) {
    WCHAR text[512] = {};
    GetHintText(kGuideHint, text, 512);
    if (text[0]) SetDlgItemTextW(child, kGuideText, text);
  }
  PrepareMyTabControls(child, context, guide);
  // The refreshing bit covers the whole forwarding. If a caller had already set it, it stays set
  // afterwards, so that only the outermost user clears it.
  const int32_t outer = tab->nFlags & kMyTabRefreshing;
  tab->nFlags |= kMyTabRefreshing;
  ForwardToHostedPages(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(context));
  if (!outer) tab->nFlags &= ~kMyTabRefreshing;
  RunWaitingAnimation(context);
  SetUpScrolling(child, context);
}

void ChildDestroy(HWND child, PageContext* context) {
  // The hosted pages get the message before the content they worked on is freed.
  ForwardToHostedPages(child, WM_DESTROY, 0, 0);
  FreeMyTabContent(child, context);
  MyTabContext* tab = Tab(context);
  if (!tab) return;
  tab->bManagementKnown = 0;
  // In a rebuild WM_DESTROY is only a message to a window that lives on, and the WM_INITDIALOG
  // after it needs the context and its lists. On a real destruction both lists go first, then the
  // sheet's pointer is cleared before the context itself is freed, so that no lookup through the
  // sheet finds the old block.
  if (!(tab->nFlags & kFlagRebuild)) {
    if (tab->pAvailableList) LocalFree(tab->pAvailableList);
    if (tab->pArrangement) LocalFree(tab->pArrangement);
    if (SheetUiState* ui = GetSheetUiState(context)) ui->pMyTab = nullptr;
    LocalFree(tab);
  }
  InvalidateRect(child, nullptr, TRUE);
}

void PaintGuide(HWND child) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(child, &paint);
  HWND frame = GetDlgItem(child, kGuideFrame);
  HWND help = GetDlgItem(child, kGuideHelp);
  // The help button's visibility stands for the whole guide, as ChildInit shows or hides its parts
  // together.
  if (frame && help && IsWindowVisible(help)) {
    RECT r{};
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
    if (r.right > r.left && r.bottom > r.top) {
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      HPEN outer = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
      HPEN inner = CreatePen(PS_SOLID, 1, RGB(132, 132, 255));
      HGDIOBJ oldPen = SelectObject(dc, outer);
      RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
      SelectObject(dc, inner);
      RoundRect(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, 5, 5);
      // The old pen goes back into the context before the two pens are deleted, because a GDI pen
      // must not be deleted while it is selected.
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(outer);
      DeleteObject(inner);
    }
  }
  EndPaint(child, &paint);
}

// The copy under a point of the child dialog (screen coordinates), else the child itself.
HWND CopyAtPoint(HWND child, LPARAM point) {
  // The halves are taken as signed, since screen coordinates are negative on a monitor left of or
  // above the primary one.
  POINT at{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
  ScreenToClient(child, &at);
  for (HWND c = GetWindow(child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
    if (PtInRect(&r, at)) return c;
  }
  return child;
}

void ChildContextMenu(HWND child, PageContext* context, HWND clicked, LPARAM point) {
  MyTabContext* tab = Tab(context);
  if (!tab) return;
  // Tells the page that the child has dealt with this click. If the page gets WM_CONTEXTMENU too,
  // it clears the bit and shows no help of its own.
  tab->nFlags |= kFlagChildMenu;
  // Windows passes the mouse input of a disabled control to its parent, so the child can be
  // reported as clicked although a copy lies under the pointer.
  if (clicked == child) clicked = CopyAtPoint(child, point);
  const int id = clicked ? GetDlgCtrlID(clicked) : 0;
  if (!CanArrangeMyTab(context)) {
    if (const DWORD* help = MyTabChildHelp(context)) ShowDriverHelp(clicked, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(help));
    return;
  }
  if (TrackMyTabContextMenu(child, clicked, point)) {
    // The bit is up only if the choice changed the arrangement. The waiting dialog has to exist
    // before the rebuild, because ChildInit drives its progress bar, and it is gone again before
    // this returns.
    if (tab->nFlags & kFlagRebuild) {
      HWND page = GetParent(child);
      g_waiting = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(kWaitingTemplate), page,
                                     Prc_DocMyTabWaitingProc, 0);
      RebuildMyTab(page, context, TRUE, FALSE);
      if (g_waiting) DestroyWindow(g_waiting);
      g_waiting = nullptr;
    }
    return;
  }
  if (id == kGuideHelp || id == kGuideHide) return;
  const DWORD* help = MyTabChildHelp(context);
  ShowDriverHelp(clicked, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(help ? help : kChildHelp));
}

// A radio button reports BN_CLICKED also when it is being unchecked: only the checked one counts.
bool IsUncheckedRadioClick(HWND control, WORD code) {
  if (code != BN_CLICKED || !control) return false;
  // The low four bits hold the button type: 4 is BS_RADIOBUTTON and 9, the bits 1 and 8 together,
  // is BS_AUTORADIOBUTTON.
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & 0x0F;
  const bool radio = (style & 4) || ((style & 1) && (style & 8));
  return radio && SendMessageW(control, BM_GETCHECK, 0, 0) != BST_CHECKED;
}

INT_PTR ChildNotify(HWND child, PageContext* context, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return 0;
  const UINT code = header->code;
  MyTabContext* tab = Tab(context);
  if (code == static_cast<UINT>(PSN_SETACTIVE)) {
    // Remembers whether the refreshing bit was already set, as ChildInit does, so that a nested
    // activation does not clear it for its caller.
    const int32_t outer = tab ? tab->nFlags & kMyTabRefreshing : 0;
    if (tab) tab->nFlags |= kMyTabRefreshing;
    RevalidatePage(child, context, 0, FALSE, TRUE, 0xFF);
    if (tab) tab->nFlags |= kFlagSetActive;
    const INT_PTR result = ForwardToHostedPages(child, WM_NOTIFY, wParam, lParam);
    if (tab) tab->nFlags &= ~kFlagSetActive;
    // Runs after the hosted pages have handled their activation, and still under the refreshing
    // bit; kFlagSetActive covers the forwarding alone.
    RunHostedEnablingPasses(child, context);
    if (tab && !outer) tab->nFlags &= ~kMyTabRefreshing;
    return result;
  }
  // Other codes are answered with 0 and do not reach the hosted pages. PageNotify reads that 0 on
  // NM_CUSTOMDRAW as leave to draw the setting button.
  if (code == static_cast<UINT>(UDN_DELTAPOS) || code == static_cast<UINT>(PSN_HELP) ||
      code == static_cast<UINT>(PSN_APPLY) || code == static_cast<UINT>(PSN_KILLACTIVE))
    return ForwardToHostedPages(child, WM_NOTIFY, wParam, lParam);
  return 0;
}

void ActivationSteps(HWND page, PageContext* context) {
  RevalidatePage(page, context, kHintPage, TRUE, FALSE, 0xFF);
  MyTabContext* tab = Tab(context);
  if (tab) std::memcpy(tab->tag, kMyTabTag, sizeof tab->tag);
  // The context menu on another page changes the arrangement and raises the bit without
  // rebuilding; the change becomes visible here, when My Tab is next activated.
  if (tab && (tab->nFlags & kFlagRebuild)) RebuildMyTab(page, context, TRUE, FALSE);
  HWND sheet = GetParent(page);
  // Posted, not sent, so the focus moves to the tab control only after the current message has
  // been handled. TRUE says that wParam is a window handle.
  PostMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(PropSheet_GetTabControl(sheet)), TRUE);
  UpdatePrinterInfoButton(page, context);
  ApplyLocks(page, context);
}

void ApplyPage(HWND page, PageContext* context) {
  InvokeOemUICallback(context, 6);
  SheetUiState* ui = GetSheetUiState(context);
  WriteUserExcelJobCtrl(GetSheetPrinterHandle(context), ui ? static_cast<DWORD>(ui->nExcelJobCtrl) : 0, u"TERVANE");
  HWND child = ChildOf(context);
  HWND hide = child ? GetDlgItem(child, kGuideHide) : nullptr;
  // The guide flag is stored on Apply alone, and only if its check box can be used; clicking the
  // box merely marks the page as changed.
  if (hide && IsWindowEnabled(hide)) {
    const int32_t hidden = SendMessageW(hide, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    WriteMyTabGuideFlag(context, &hidden, sizeof hidden);
  }
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
}

// The page's own step comes first, then the child gets the same notification. Custom drawing and
// leaving the page are settled last, since both depend on what the child answered.
INT_PTR PageNotify(HWND page, PageContext* context, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return 0;
  switch (header->code) {
    case PSN_HELP: ShowDriverHelp(page, HELP_CONTEXT, kMyTabHelp); break;
    case PSN_APPLY: ApplyPage(page, context); break;
    case PSN_SETACTIVE: ActivationSteps(page, context); break;
    default: break;
  }
  INT_PTR result = 0;
  // A hosted page refuses to be left through the page's message result: nothing older counts.
  if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  if (HWND child = ChildOf(context)) result = SendMessageW(child, WM_NOTIFY, wParam, lParam);
  if (header->code == static_cast<UINT>(NM_CUSTOMDRAW) && header->idFrom == static_cast<UINT_PTR>(kSetting) && !result) {
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
    // The button is painted whole in the first stage; the other stages get 0.
    if (draw->dwDrawStage != CDDS_PREPAINT) return 0;
    DrawMyTabIconButton(header->hwndFrom, draw->hdc, draw->rc, (draw->uItemState & CDIS_SELECTED) != 0,
                      (draw->uItemState & CDIS_FOCUS) != 0, kIconSetting);
    // The sender of a notification reads its answer from DWLP_MSGRESULT, not from the dialog
    // procedure's return value. CDRF_SKIPDEFAULT stops the button from painting over the icon and
    // caption.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
    return TRUE;
  }
  if (header->code == static_cast<UINT>(PSN_KILLACTIVE)) {
    // A hosted page that refuses to be left keeps My Tab as the hosting page.
    MyTabContext* tab = Tab(context);
    // A result of 0 means that no hosted page refused: the tag is cleared until ActivationSteps
    // sets it again.
    if (tab && !GetWindowLongPtrW(page, DWLP_MSGRESULT)) std::memset(tab->tag, 0, sizeof tab->tag);
    return TRUE;
  }
  return result;
}

void PageScroll(HWND page, PageContext* context, WPARAM wParam) {
  MyTabContext* tab = Tab(context);
  HWND child = ChildOf(context);
  if (!tab || !child) return;
  // Only the wish is computed here, and it may lie outside the range: SB_BOTTOM asks for the full
  // range and ScrollMyTab cuts it to range minus page.
  int position = tab->nScrollPos;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: position -= kLine; break;
    case SB_LINEDOWN: position += kLine; break;
    case SB_PAGEUP: position -= tab->nScrollStep; break;
    case SB_PAGEDOWN: position += tab->nScrollStep; break;
    case SB_THUMBTRACK: position = static_cast<SHORT>(HIWORD(wParam)); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = tab->nScrollRange; break;
    default: return;
  }
  ScrollMyTab(child, context, position);
  (void)page;
}

BOOL PageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  if (static_cast<int>(item->CtlID) == GetViewControlForPage(kPageId)) {
    // While EntryNameSelect or DefaultMediaType has its dialog open, the popup state is set and
    // the preview is painted with the snapshot flag.
    PaintPreviewPane(kPageId, page, item->hDC, &item->rcItem, context, IsPopupActive(context) ? kPreviewFromSnapshot : 0);
    return TRUE;
  }
  if (item->CtlID == IDC_SETTINGS_SUMMARY) {
    DrawSettingSummaryIcons(item->hDC, item->rcItem, page, g_tooltip);
    return TRUE;
  }
  // Serves the button while it is owner-drawn; once PageInit has made it a plain push button,
  // PageNotify draws it with the other icon.
  if (static_cast<int>(item->CtlID) == kSetting) {
    DrawMyTabIconButton(item->hwndItem, item->hDC, item->rcItem, (item->itemState & ODS_SELECTED) != 0,
                      (item->itemState & ODS_FOCUS) != 0, kIconSettingOld);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void StoreMyTabEntryPapers(HWND child, const PageContext* context) {
  using StoreFn = int (*)(HWND, const PageContext*);
  // A combo is in the child only if its group is arranged on My Tab, so each one is looked up
  // first and missing ones are skipped.
  static constexpr struct {
    int combo;
    StoreFn store;
  } kCombos[] = {{kEntryPaperComboInTray, StoreInTrayEntryPaper},
                 {kEntryPaperComboPbCover, StorePbCoverEntryPaper},
                 {kEntryPaperComboFrontCover, StoreFrontCoverEntryPaper},
                 {kEntryPaperComboBackCover, StoreBackCoverEntryPaper}};
  if (!child) return;
  for (const auto& c : kCombos)
    if (GetDlgItem(child, c.combo)) c.store(child, context);
}

namespace {

// The page's entry-paper button: the entry-name select dialog (or the paper profile update
// where the model chooses paper by profiles), then the copies show what it changed.
void EntryNameSelect(HWND page, PageContext* context) {
  const FeatureRecord* record = DialogRecord();
  SetPopupActive(context, 1);
  // Without a feature record the paper profile dialog is taken.
  const bool byEntryNames = record && record->EntryPaperType == 1;
  // The select dialog starts from what the copied combos show.
  if (byEntryNames) StoreMyTabEntryPapers(ChildOf(context), context);
  const INT_PTR result = byEntryNames ? RunEntryNameSelectDialog(page, reinterpret_cast<LPARAM>(context))
                                      : RunUpdatePaperProfileDialog(page, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  // Cancelling the entry-name dialog ends here. The profile dialog goes on to the rebuild whatever
  // it returns.
  if (byEntryNames && result == IDCANCEL) return;
  RebuildMyTab(page, context, TRUE, FALSE);
  ActivationSteps(page, context);
}

void DefaultMediaType(HWND page, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  if (ui && doc) ui->nDefaultMediaTypeTab = doc->nDefaultSource == TRAY_AUTO ? 1 : 0;
  SetPopupActive(context, 1);
  const INT_PTR result = RunDefaultMediaTypeDialog(page, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    // PSM_CHANGED lets the property sheet enable Apply. This and the rebuild are for OK alone,
    // while the activation steps below also follow a cancel.
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    MarkEasySetChanged(page, GetDocDMode(context));
    RebuildMyTab(page, context, TRUE, FALSE);
  }
  ActivationSteps(page, context);
}

void PageInit(HWND page, PageContext* context) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // The returned block is not used here, but it belongs to the caller and is given back at once.
  if (BYTE* shared = PrepareMyTabManagement(context, FALSE)) FreeMyTabValue(shared);
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Property_MT1);
  // The low four style bits are the button type. Replacing them with BS_PUSHBUTTON ends owner
  // drawing, so the icon is then drawn on NM_CUSTOMDRAW in PageNotify and not on WM_DRAWITEM.
  if (GetOSVersionClass() > 1)
    if (HWND button = GetDlgItem(page, kSetting)) {
      const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
      SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0x0F)) | BS_PUSHBUTTON);
    }
  g_tooltip = CreateToolWnd(page);
  // Creates the child, and with it the copies, while the page is still in its own WM_INITDIALOG;
  // the locks follow.
  RebuildMyTab(page, context, FALSE, TRUE);
  ApplyLocks(page, context);
}

}  // namespace

// The first two flags decide: 1 and 1, 1 and 2, or 2 and 2 allow arranging. Any other pair, such
// as 2 and 1 or the initial zeros, leaves it to CanEditSharedMyTab.
BOOL CanArrangeMyTab(const PageContext* context) {
  BYTE flags[3] = {};
  GetMyTabManagementFlags(context, flags, sizeof flags);
  const bool allowed = (flags[0] == 1 && (flags[1] == 1 || flags[1] == 2)) || (flags[0] == 2 && flags[1] == 2);
  return allowed || CanEditSharedMyTab(context) ? TRUE : FALSE;
}

BOOL IsMyTabGuideShown(const PageContext* context) {
  BYTE flags[3] = {};
  // When the flags can be read, only 1 and 1 lets the guide through; when they cannot, the checks
  // below decide alone.
  if (GetMyTabManagementFlags(context, flags, sizeof flags) && !(flags[0] == 1 && flags[1] == 1)) return FALSE;
  const DevOption* devOption = GetDevOption(context);
  if (devOption && devOption->MT_MngShare) return FALSE;
  const SheetUiState* ui = GetSheetUiState(context);
  if (ui && ui->bMyTabOnly) return FALSE;
  // Starts at 0, so the guide is shown if the read leaves the value alone.
  int32_t hidden = 0;
  ReadMyTabGuideFlag(context, &hidden, sizeof hidden);
  return hidden ? FALSE : TRUE;
}

void ScrollMyTab(HWND child, PageContext* context, int position) {
  MyTabContext* tab = Tab(context);
  if (!tab || !child) return;
  // The upper limit is applied before the lower one, so a negative limit still ends at 0. With a
  // range of 900 and a page of 400, a request for 620 becomes 500; coming from 320, the delta is
  // -180 and the copies move up by 180 pixels.
  position = std::min(position, tab->nScrollRange - tab->nPageSize);
  position = std::max(position, 0);
  if (position == tab->nScrollPos) return;
  const int delta = tab->nScrollPos - position;
  for (HWND c = GetWindow(child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
    // Moves each control relative to where it stands now, hidden ones included, so nScrollPos has
    // to match the shift already applied to them.
    SetWindowPos(c, nullptr, r.left, r.top + delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  tab->nScrollPos = position;
  if (HWND bar = GetDlgItem(GetParent(child), kScroll)) SetScrollPos(bar, SB_CTL, position, TRUE);
  InvalidateRect(child, nullptr, TRUE);
  UpdateWindow(child);
}

// The two switches give three uses: TRUE, FALSE refills the existing child, FALSE, TRUE creates
// it, and FALSE, FALSE destroys it. A refill without a context or child does nothing unless create
// is set too.
void RebuildMyTab(HWND page, PageContext* context, BOOL rebuild, BOOL create) {
  MyTabContext* tab = Tab(context);
  HWND child = ChildOf(context);
  if (rebuild && tab && child) {
    tab->nFlags |= kFlagRebuild;
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Puts the controls back at their unscrolled places: SetUpScrolling sets the position to 0
    // without moving anything, so an old shift would stay in the layout.
    ScrollMyTab(child, context, 0);
    // The hosted pages' destroy frees the sheet's lists and their init loads them again from the
    // stores: the lists as the user left them are kept aside meanwhile.
    SheetUiState* ui = GetSheetUiState(context);
    PerPageEntryList* lists[kSheetPerPageListCount] = {};
    WatermarkRecord *printerMarks = nullptr, *userMarks = nullptr;
    WatermarkOrderEntry* order = nullptr;
    int32_t counts[3] = {};
    if (ui) {
      std::copy(std::begin(ui->pPerPageLists), std::end(ui->pPerPageLists), lists);
      // With the pointers cleared, the destroy below finds no lists to free, and what the init
      // loads can be told from what was put aside.
      std::fill(std::begin(ui->pPerPageLists), std::end(ui->pPerPageLists), nullptr);
      printerMarks = ui->pPrinterWatermarks, userMarks = ui->pUserWatermarks, order = ui->pWatermarkOrder;
      counts[0] = ui->nPrinterWatermarks, counts[1] = ui->nUserWatermarks, counts[2] = ui->nWatermarkOrder;
      ui->pPrinterWatermarks = ui->pUserWatermarks = nullptr;
      ui->pWatermarkOrder = nullptr;
    }
    SendMessageW(child, WM_DESTROY, 0, 0);
    SendMessageW(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(context));
    if (ui) {
      // Whatever the init loaded is freed and the user's lists return to their places. Pointers
      // and counts are restored together, as each count describes its own list.
      for (int i = 0; i < kSheetPerPageListCount; ++i) {
        if (ui->pPerPageLists[i]) FreePerPageEntryList(ui->pPerPageLists[i]);
        ui->pPerPageLists[i] = lists[i];
      }
      for (void* fresh : {static_cast<void*>(ui->pPrinterWatermarks), static_cast<void*>(ui->pUserWatermarks),
                          static_cast<void*>(ui->pWatermarkOrder)})
        if (fresh) LocalFree(fresh);
      ui->pPrinterWatermarks = printerMarks, ui->pUserWatermarks = userMarks, ui->pWatermarkOrder = order;
      ui->nPrinterWatermarks = counts[0], ui->nUserWatermarks = counts[1], ui->nWatermarkOrder = counts[2];
    }
    {
      // The sheet sends no activation for a refill, so one is made up here, after the lists are
      // back, for the hosted pages to show the user's entries.
      PSHNOTIFY note{};
      note.hdr.hwndFrom = GetParent(page);
      note.hdr.code = static_cast<UINT>(PSN_SETACTIVE);
      SendMessageW(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
    SetCursor(cursor);
    // Looked up again and cleared last: until then the bit protects the context from ChildDestroy.
    if (MyTabContext* after = Tab(context)) after->nFlags &= ~kFlagRebuild;
    return;
  }
  if (!rebuild && !create) {
    // A real destruction: with the rebuild bit clear, the WM_DESTROY it causes makes ChildDestroy
    // free the context.
    if (child) DestroyWindow(child);
    return;
  }
  if (!create) return;
  HWND made = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(kChildTemplate), page, Prc_DocMyTabChildProc,
                                 reinterpret_cast<LPARAM>(context));
  if (!made) return;
  // ChildInit has already run by now. The place control of the page's template only marks the
  // rectangle that the child is to fill.
  if (HWND place = GetDlgItem(page, kPlace)) {
    RECT r{};
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(made, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(made, SW_SHOW);
  if (MyTabContext* made_tab = Tab(context)) made_tab->hChild = made;
}

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocMyTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR claimed = 0;
  if (RunPageHookChain(kMyTabPage, window, message, wParam, lParam, &claimed)) return claimed;
  if (message == WM_INITDIALOG) {
    PageInit(window, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  PageContext* context = ContextOf(window);
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no context yet.
  if (!context) return 0;
  MyTabContext* tab = Tab(context);
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kSetting: RunMyTabSettingDialog(window, context); return TRUE;
        case kEntryPaper: EntryNameSelect(window, context); return TRUE;
        case kDefaultMediaType: DefaultMediaType(window, context); return TRUE;
        case kDefault:
          if (HWND child = ChildOf(context)) SendMessageW(child, WM_COMMAND, wParam, lParam);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: return PageNotify(window, context, wParam, lParam);
    case WM_DRAWITEM: return PageDrawItem(window, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, kScroll)) PageScroll(window, context, wParam);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel counts only while the scroll bar has the focus. One notch is 120, so it moves
      // the content by 30 pixels, upwards when turned away from the user.
      if (tab && GetFocus() == GetDlgItem(window, kScroll))
        ScrollMyTab(ChildOf(context), context, tab->nScrollPos - static_cast<SHORT>(HIWORD(wParam)) / 4);
      return 0;
    case WM_PAINT: return PaintLogoImage(window, 1);
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowControlHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, kHelp);
      return 0;
    }
    case WM_CONTEXTMENU:
      if (tab && (tab->nFlags & kFlagChildMenu)) {
        tab->nFlags &= ~kFlagChildMenu;
        return 0;
      }
      ShowControlHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, kHelp);
      return 0;
    case kReinstallComboTips:
      ReinstallMyTabComboTips(ChildOf(context), context);
      return 0;
    case WM_DESTROY:
      RebuildMyTab(window, context, FALSE, FALSE);
      return 0;
    default: return 0;
  }
}

INT_PTR CALLBACK Prc_DocMyTabChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page = GetParent(child);
  // Both helpers are given the page's window, not the child's, and see the messages even if DDProc
  // then claims them.
  EasySetGroupProc(page, message, wParam, lParam);
  ManageSheetPaperLists(page, message, wParam, lParam);
  typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);
  // The function is optional: when the pointer is null the step is skipped. When it reports a
  // message as handled, its answer is final and even ChildInit does not run.
  if (auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc)) {
    BOOL handled = FALSE;
    const LRESULT answer = proc(kChildTemplate, child, message, wParam, lParam, &handled);
    if (handled) return static_cast<INT_PTR>(answer);
  }
  PreprocessDialogMessage(child, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    ChildInit(child, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  PageContext* context = ContextOf(child);
  if (!context) return 0;
  MyTabContext* tab = Tab(context);
  switch (message) {
    case WM_PAINT: PaintGuide(child); return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      BYTE kept[4] = {};
      // Drawing can be asked for while the tag is cleared or belongs to another page. It names My
      // Tab for the length of the forwarding, and the old four bytes are put back afterwards.
      if (tab) std::memcpy(kept, tab->tag, 4), std::memcpy(tab->tag, kMyTabTag, 4);
      if (static_cast<int>(item->CtlID) == kGuidePicture) DrawItemCenteredBitmap(nullptr, item);
      const INT_PTR result = ForwardToHostedPages(child, message, wParam, lParam);
      if (tab) std::memcpy(tab->tag, kept, 4);
      return result;
    }
    case WM_MEASUREITEM: return ForwardToHostedPages(child, message, wParam, lParam);
    case WM_NOTIFY: return ChildNotify(child, context, wParam, lParam);
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kGuideHelp) {
        ShowDriverHelp(child, HELP_CONTEXT, kMyTabHelp);
        return TRUE;
      }
      if (id == kGuideHide) {
        NotifyPageChanged(child, context);
        return TRUE;
      }
      if (IsUncheckedRadioClick(reinterpret_cast<HWND>(lParam), HIWORD(wParam))) return TRUE;
      return HandleMyTabChildCommand(child, context, wParam, lParam);
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (!info || info->iCtrlId == kGuideHelp || info->iCtrlId == kGuideHide) return TRUE;
      const DWORD* help = MyTabChildHelp(context);
      ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP,
                     reinterpret_cast<ULONG_PTR>(help ? help : kChildHelp));
      return TRUE;
    }
    case WM_CONTEXTMENU: ChildContextMenu(child, context, reinterpret_cast<HWND>(wParam), lParam); return TRUE;
    case WM_DESTROY: ChildDestroy(child, context); return 0;
    default: return 0;
  }
}

INT_PTR CALLBACK Prc_DocMyTabWaitingProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ReplaceDlgDispString(window, g_Disp_PgBar_MyTab_Waiting);
  if (HWND bar = GetDlgItem(window, kProgress)) {
    // The upper ends must match RunWaitingAnimation, which sends positions up to 100 or up to 1000
    // by the same version test.
    SendMessageW(bar, PBM_SETRANGE32, 0, IsVistaOrLater() ? 100 : 1000);
    SendMessageW(bar, PBM_SETSTEP, 10, 0);
  }
  return TRUE;
}
