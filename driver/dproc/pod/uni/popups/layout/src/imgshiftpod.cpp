// "Dlg_SetImgShiftPOD" (template 3366): signed horizontal and vertical shifts with their arrow
// pictures, and the inside, fine inside and outside shifts on two tab pages (templates 3376 and
// 3377) that the dialog checks only once the user has seen them.
#include <cstring>

#include "commctrl.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "imgshiftdialogs.h"
#include "imgshiftfields.h"
#include "imgshiftshared.h"
#include "infoicons.h"
#include "dlgutils.h"
#include "ownerdraw.h"
#include "unitcontrols.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetdata.h"
#include "tabpages.h"
#include "units.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Marks a remembered fine shift as not set yet. RunTabPage stores it for both units when page 2 is
// initialised, and ReformatInterval2Text tests for it before it uses the remembered number.
constexpr LONG kNoInterval = 99999;
constexpr int kHintDialog = 136;

HWND g_tooltip = nullptr;
// Each page has a tooltip window of its own, made in InitialisePage and passed to DoConstraints
// whenever that page is refreshed.
HWND g_tab1Tooltip = nullptr;
HWND g_tab2Tooltip = nullptr;
ShiftUnitSwitch g_switch{};  // the dialog's, read by its tab pages too

// Index 0 is the page with the inside shifts and index 1 the page with the fine and outside
// shifts. The same indexes serve Page, Activate and RunTabPage. The captions are set only while
// Initialise creates the pages.
HostedTabPage g_pages[2] = {
    {IDD_IMG_SHIFT_POD_TAB1, ImgShiftTab1Proc, nullptr, nullptr},
    {IDD_IMG_SHIFT_POD_TAB2, ImgShiftTab2Proc, nullptr, nullptr},
};

// Gives a pointer into the sheet's own UI state, not a copy, so writes through it last beyond the
// call. The result is null when the sheet has no UI state, and callers have to test for that.
LayoutPageState* State(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->layout : nullptr;
}

// Null covers both a page that was not created and a handle whose window is gone, so callers need
// just one test.
HWND Page(int index) { return g_pages[index].window && IsWindow(g_pages[index].window) ? g_pages[index].window : nullptr; }

// The message is sent, not posted, so the page has been refreshed when this returns. ActivateTab1
// or ActivateTab2 does the work and also marks the page as visited, which makes Validate check it.
void Activate(int index) {
  if (HWND page = Page(index)) SendMessageW(page, kTabPageActivate, 0, 0);
}

// TCM_GETCURSEL gives -1 when no tab is selected, so callers test for a negative value before they
// use it as an index.
int SelectedTab(HWND dialog) {
  return static_cast<int>(SendDlgItemMessageW(dialog, IDC_ImgShiftPOD_TAB, TCM_GETCURSEL, 0, 0));
}

// The last argument separates the two kinds of window: FALSE for the dialog, TRUE for one of its
// pages. Code that works on a page has to use PageInch with the page's handle.
BOOL DialogInch(HWND dialog, PageContext* context) { return ShiftShownInch(dialog, context, FALSE); }
BOOL PageInch(HWND page, PageContext* context) { return ShiftShownInch(page, context, TRUE); }

// Pairs of control id and help id, closed by 0, 0. The table serves the dialog and both pages,
// because RunTabPage answers WM_HELP from it as well, so the controls of the pages belong here
// too.
const DWORD kHelp[] = {
    IDC_ImgShiftMFP_Setup_PARTNER, 2560, IDC_ImgShiftMFP_FrontH_op_PARTNER, 2590, IDC_ImgShiftMFP_BackH_op_PARTNER,
    2680, IDC_ImgShiftMFP_Auto, 2700, IDC_UserPaper_Unit_PARTNER, 2460, IDC_UserPaper_MM, 2460, IDC_UserPaper_Inch,
    2460, IDC_ImgShiftPOD_FrontR, 2621, IDC_ImgShiftMFP_FrontH, 2621, IDC_ImgShiftMFP_FrontH_PARTNER, 2621,
    IDC_ImgShiftMFP_FrontH_PARTNER2, 2621, IDC_ImgShiftPOD_FrontT, 2651, IDC_ImgShiftMFP_FrontV, 2651,
    IDC_ImgShiftMFP_FrontV_PARTNER, 2651, IDC_ImgShiftMFP_FrontV_PARTNER2, 2651, IDC_ImgShiftPOD_BackR, 2691,
    IDC_ImgShiftMFP_BackH, 2691, IDC_ImgShiftMFP_BackH_PARTNER, 2691, IDC_ImgShiftMFP_BackH_PARTNER2, 2691,
    IDC_ImgShiftPOD_BackT, 2441, IDC_ImgShiftMFP_BackV, 2441, IDC_ImgShiftMFP_BackV_PARTNER, 2441,
    IDC_ImgShiftMFP_BackV_PARTNER2, 2441, IDC_ImgShiftMFP_FrontI_PARTNER, 2660, IDC_ImgShiftMFP_FrontI, 2660,
    IDC_ImgShiftMFP_FrontI_PARTNER2, 2660, IDC_ImgShiftMFP_FrontI_PARTNER3, 2660, IDC_ImgShiftMFP_BackI_PARTNER, 2710,
    IDC_ImgShiftMFP_BackI, 2710, IDC_ImgShiftMFP_BackI_PARTNER2, 2710, IDC_ImgShiftMFP_BackI_PARTNER3, 2710,
    IDC_ImgShiftPOD_FrontI_PARTNER, 2661, IDC_ImgShiftPOD_FrontI, 2661, IDC_ImgShiftPOD_FrontI_PARTNER2, 2661,
    IDC_ImgShiftPOD_FrontI_PARTNER3, 2661, IDC_ImgShiftPOD_Precision, 2671, IDC_ImgShiftMFP_FrontO_PARTNER, 2670,
    IDC_ImgShiftMFP_FrontO, 2670, IDC_ImgShiftMFP_FrontO_PARTNER2, 2670, IDC_ImgShiftMFP_FrontO_PARTNER3, 2670,
    IDC_ImgShiftPOD_BackI_PARTNER, 2711, IDC_ImgShiftPOD_BackI, 2711, IDC_ImgShiftPOD_BackI_PARTNER2, 2711,
    IDC_ImgShiftPOD_BackI_PARTNER3, 2711, IDC_ImgShiftMFP_BackO_PARTNER, 2720, IDC_ImgShiftMFP_BackO, 2720,
    IDC_ImgShiftMFP_BackO_PARTNER3, 2720, IDC_DEFAULT, 9510, 1069, DWORD(-1), 0, 0,
};

// ---- the arrow pictures ----

struct Arrow {
  int control;
  // Points into kPodShiftFields itself, because Command finds the arrow of an edited field by
  // comparing addresses.
  const ShiftField* field;
  BOOL horizontal;
};
const Arrow kArrows[] = {
    {IDC_ImgShiftPOD_FrontH_ARROW, &kPodShiftFields[0], TRUE},
    {IDC_ImgShiftPOD_FrontV_ARROW, &kPodShiftFields[1], FALSE},
    {IDC_ImgShiftPOD_BackH_ARROW, &kPodShiftFields[2], TRUE},
    {IDC_ImgShiftPOD_BackV_ARROW, &kPodShiftFields[3], FALSE},
};

// Only marks the control as needing a redraw. The picture is chosen later in DrawItem, from the
// document's value at that moment.
void RedrawArrow(HWND dialog, int control) { InvalidateRect(GetDlgItem(dialog, control), nullptr, TRUE); }

}  // namespace

// The arrow of a shift: none, negative or positive, centred in the control.
void DrawShiftDirectionArrow(const DRAWITEMSTRUCT* item, LONG value, BOOL horizontal) {
  // Only the sign of the value counts. A horizontal -5 takes picture 11308 with mask 11310, a
  // vertical -5 takes 11305 with mask 11306, and 0 takes 11307 or 11312.
  const int image = horizontal ? (value == 0 ? 11307 : value < 0 ? 11308 : 11309)
                               : (value == 0 ? 11312 : value < 0 ? 11305 : 11311);
  const int maskId = horizontal ? 11310 : 11306;
  DrawItemPicture(item, image, maskId, OWNERDRAW_PICTURE_CENTRE_X | OWNERDRAW_PICTURE_CENTRE_Y);
}

namespace {

// ---- the dialog ----

extern const PopupDescriptor kPod;

void Hide(HWND dialog, PageContext*) { HideImgShiftBySwitch(dialog); }

void Fill(HWND dialog, PageContext* context) {
  const BOOL inch = DialogInch(dialog, context);
  SetShiftUpDownRadix(dialog, kPodShiftFields, 4);
  // The 4 is the field count given by hand, as are the 2 and 3 for the pages' tables. A change to
  // one of those tables has to change these numbers too.
  InitShiftRanges(dialog, context, kPodShiftFields, 4, inch);
  ShowImgShiftRadios(dialog, context, FALSE);
  for (const ShiftField& f : kPodShiftFields) ShowShiftField(dialog, context, f, inch);
  ShowImgShiftBackAuto(dialog, context);
}

void Initialise(HWND dialog, PageContext* context) {
  LayoutPageState* state = State(context);
  // Both marks are cleared before the pages exist. The Activate call below then sets the mark of
  // the first page again, since that page is shown at once.
  if (state) state->bImgShiftTab1Visited = state->bImgShiftTab2Visited = 0;
  WCHAR captions[2][48] = {};
  GetDispStringByKey(g_Disp_Dlg_SetImgShiftPOD, "ImgShiftPOD_Tab1", captions[0], 48);
  GetDispStringByKey(g_Disp_Dlg_SetImgShiftPOD, "ImgShiftPOD_Tab2", captions[1], 48);
  // The caption buffers live on this function's stack, so the table may point to them only until
  // the pages are created. The pointers are cleared right after that.
  g_pages[0].caption = captions[0];
  g_pages[1].caption = captions[1];
  // Only a stored 1 opens the second page. A missing state or another number, such as 0 or 5,
  // gives the first.
  const int first = state && state->nImgShiftFirstTab == 1 ? 1 : 0;
  CreateHostedTabPages(dialog, IDC_ImgShiftPOD_TAB, IDC_ImgShiftPOD_PAGE, g_pages, 2, first,
                       reinterpret_cast<LPARAM>(context));
  g_pages[0].caption = g_pages[1].caption = nullptr;
  Activate(first);
  const DocDMode* doc = GetDocDMode(context);
  SetDlgItemFocus(dialog, doc && doc->byImageShiftUnit == IMAGE_SHIFT_UNIT_INCH ? IDC_UserPaper_Inch : IDC_UserPaper_MM);
}

void Enable(HWND dialog, PageContext* context) { UpdateImgShiftEnables(dialog, context, TRUE); }

void FocusOnPage(HWND page, int control) {
  // WM_NEXTDLGCTL with TRUE takes a window handle in wParam and lets the dialog manager move the
  // focus, so that its default button handling stays in step.
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, control)), TRUE);
  SetFocus(GetDlgItem(page, control));
}

// One field of the dialog or a page at OK: stored without clamping and well written.
BOOL CheckField(HWND dialog, HWND window, PageContext* context, const ShiftField& f, BOOL inch) {
  // Both tests are needed: a text may give a number that can be stored and still be badly written.
  // The text is looked at only after the value was accepted.
  if (ReadShiftField(window, context, f, FALSE, nullptr) && IsShiftValueTextValid(context, window, f.edit)) return TRUE;
  ReportShiftField(dialog, context, f, inch, TRUE);
  // The report is given through the dialog, but the edit is a child of the page, so the focus has
  // to be set there separately.
  if (window != dialog) FocusOnPage(window, f.edit);
  return FALSE;
}

// The back outside shift is the front one's; its text is still checked.
BOOL CheckBackOutside(HWND dialog, HWND page, PageContext* context, BOOL inch) {
  DocDMode* doc = GetDocDMode(context);
  const ShiftField& front = kPodTab2ShiftFields[1];
  // The document takes the front's pair in both units whatever the back edit says. A failure below
  // therefore concerns only the form of the text, not the stored value.
  SetShiftPair(doc, kBackOutsideMirror, GetShiftMetric(doc, front), GetShiftInch(doc, front));
  if (IsShiftValueTextValid(context, page, kBackOutsideMirror.edit)) return TRUE;
  ReportShiftField(dialog, context, kBackOutsideMirror, inch, TRUE);
  if (page != dialog) FocusOnPage(page, kBackOutsideMirror.edit);
  return FALSE;
}

BOOL Validate(HWND dialog, PageContext* context) {
  // Without a selected tab OK is refused before any field is read.
  if (SelectedTab(dialog) < 0) return FALSE;
  const BOOL inch = DialogInch(dialog, context);
  for (const ShiftField& f : kPodShiftFields)
    if (!CheckField(dialog, dialog, context, f, inch)) return FALSE;
  const LayoutPageState* state = State(context);
  // The edits of a page are filled only when it is activated, so a page without its mark holds no
  // texts worth checking. Page 2 is checked before page 1, so with errors on both the one on page
  // 2 is reported.
  if (state && state->bImgShiftTab2Visited && Page(1)) {
    for (const ShiftField& f : kPodTab2ShiftFields)
      if (!CheckField(dialog, Page(1), context, f, inch)) return FALSE;
    if (!CheckBackOutside(dialog, Page(1), context, inch)) return FALSE;
  }
  if (state && state->bImgShiftTab1Visited && Page(0))
    for (const ShiftField& f : kPodTab1ShiftFields)
      if (!CheckField(dialog, Page(0), context, f, inch)) return FALSE;
  return TRUE;
}

void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  CopyImgShiftDefaults(GetDocDMode(context), defaults, FALSE);
  SyncBackShiftFromFront(dialog, context, 0, DialogInch(dialog, context));
  // Both pages are refreshed from the changed document, the hidden one too. This also marks them
  // as visited, so a later OK checks both.
  Activate(0);
  Activate(1);
}

void UnitSwitch(HWND dialog, PageContext* context, int clicked) {
  if (SelectedTab(dialog) < 0) return;
  // Exactly one flag is set here: a click on the millimetre button gives mm 1 and inch 0, the
  // other button the reverse. A set flag makes the pages read their edits back before they rewrite
  // them, so it must stand before the two Activate calls.
  g_switch.mm = clicked == IDC_UserPaper_MM;
  g_switch.inch = !g_switch.mm;
  Activate(0);
  Activate(1);
  RunImgShiftUnitSwitch(kPod, dialog, context, clicked, kPodShiftFields, 4, &g_switch);
  // Left set, the flags would make the next tab change read the page's edits again as if the unit
  // were still changing.
  g_switch = {};
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  const BOOL inch = DialogInch(dialog, context);
  if (code == EN_UPDATE) {
    const ShiftField* f = FindShiftField(kPodShiftFields, 4, id);
    // The search also matches a field's up-down control, as in Notify, so only the edit itself
    // passes.
    if (!f || f->edit != id) return FALSE;
    OnShiftEditUpdate(dialog, context, *f, inch);
    // A back edit is not carried on, so an update that the front causes in the back ends there.
    if (!f->back) SyncBackShiftFromFront(dialog, context, id, inch);
    if (id == IDC_ImgShiftMFP_BackH) Enable(dialog, context);
    // Compares addresses, not contents, so it relies on FindShiftField returning an element of
    // kPodShiftFields itself.
    for (const Arrow& a : kArrows)
      if (a.field == f) RedrawArrow(dialog, a.control);
    // The back follows: its arrows too.
    if (!f->back) RedrawArrow(dialog, f->kind == ShiftKind::Horizontal ? IDC_ImgShiftPOD_BackH_ARROW : IDC_ImgShiftPOD_BackV_ARROW);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_UserPaper_MM:
    case IDC_UserPaper_Inch: UnitSwitch(dialog, context, id); return TRUE;
    case IDC_ImgShiftMFP_Auto: {
      RunImgShiftBackAutoChange(kPod, dialog, context);
      SyncBackShiftFromFront(dialog, context, 0, inch);
      // Only the page in view is refreshed here. The other one is refreshed when its tab is
      // selected, through TCN_SELCHANGE.
      const int selected = SelectedTab(dialog);
      if (selected >= 0) Activate(selected);
      for (const Arrow& a : kArrows) RedrawArrow(dialog, a.control);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->code == UDN_DELTAPOS) {
    const ShiftField* f = FindShiftField(kPodShiftFields, 4, GetDlgCtrlID(header->hwndFrom));
    if (!f) return FALSE;
    OnShiftUpDownDelta(dialog, context, *f, reinterpret_cast<const NMUPDOWN*>(header), DialogInch(dialog, context));
    // For UDN_DELTAPOS, an answer of 0 lets the up-down control go on with its change.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (static_cast<int>(header->idFrom) != IDC_ImgShiftPOD_TAB) return FALSE;
  if (header->code == TCN_SELCHANGING) {
    // For TCN_SELCHANGING a nonzero answer keeps the current tab. It has to go through
    // DWLP_MSGRESULT, because the TRUE returned here only says that the message was handled.
    const LRESULT keep = OnTabSelChanging(header, dialog);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, keep);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    const int selected = SelectedTab(dialog);
    if (selected >= 0) {
      // The page is refreshed before it is shown, so that it does not appear with old texts or an
      // old unit.
      Activate(selected);
      if (HWND page = Page(selected)) {
        ShowWindow(page, SW_SHOW);
        SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      }
    }
    SetFocus(header->hwndFrom);
    return TRUE;
  }
  return FALSE;
}

BOOL DrawItem(HWND, PageContext* context, const DRAWITEMSTRUCT* item) {
  for (const Arrow& a : kArrows)
    if (static_cast<int>(item->CtlID) == a.control) {
      const DocDMode* doc = GetDocDMode(context);
      // The sign is read from the value in the document's current unit, the same unit that decides
      // which unit button gets the focus in Initialise.
      const LONG value = doc && doc->byImageShiftUnit == IMAGE_SHIFT_UNIT_INCH ? GetShiftInch(doc, *a.field)
                                                                              : GetShiftMetric(doc, *a.field);
      DrawShiftDirectionArrow(item, value, a.horizontal);
      return TRUE;
    }
  return FALSE;
}

// Positional entries for RunPopupProcedure, which routes the dialog's messages through them. The
// two tab pages do not use this table: they have their own procedures, which both end in
// RunTabPage.
const PopupDescriptor kPod = {
    IDD_SET_IMG_SHIFT_POD, g_Disp_Dlg_SetImgShiftPOD, kHelp, 2391, kImgShiftLocked, &g_tooltip, FALSE,
    kImgShiftTraceName, kImgShiftTrace, nullptr, 0, Hide, Fill, Enable, Command, Validate, Defaults, Notify, DrawItem,
    0, Initialise, FALSE,
};

// ---- the tab pages ----

typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// Gives the device library the first look at a page message. The result is written only when the
// library sets handled, so the caller may read it only after TRUE. Without a library procedure the
// message goes on as usual.
BOOL OfferToDeviceLibrary(LONG templateId, HWND page, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc);
  if (!proc) return FALSE;
  BOOL handled = FALSE;
  const LRESULT answer = proc(templateId, page, message, wParam, lParam, &handled);
  if (handled) *result = static_cast<INT_PTR>(answer);
  return handled;
}

// Null until InitialisePage has stored the pointer. Windows sends a dialog some messages before
// WM_INITDIALOG, WM_SETFONT for example, so RunTabPage has to test the result.
PageContext* ContextOf(HWND page) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER)); }

void InitialisePage(HWND page, PageContext* context, LONG templateId, HWND* tooltip) {
  // Stored first, so that messages caused by the steps below already find the context. The tooltip
  // window must likewise exist before DoConstraints, which takes it as an argument.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_SetImgShiftPOD);
  *tooltip = CreateToolWnd(page);
  StoreInfoIconRects(page, GetInfoIconTable());
  DoConstraints(0, page, *tooltip, 0, -1, 0);
  DispHintControl(page, context, templateId);
}

BOOL DrawPageItem(HWND page, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_HINT_IMAGE) {
    DrawItemCenteredBitmap(nullptr, item);
    return TRUE;
  }
  return DrawInfoIconItem(page, item);
}

// Returning TRUE makes the dialog manager take the value from DWLP_MSGRESULT as the result of the
// message.
BOOL Answer(HWND page, LRESULT value) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
  return TRUE;
}

// The back field takes the front pair while back-auto holds and they differ in the shown unit.
void FollowBack(HWND page, PageContext* context, const ShiftField& front, const ShiftField& back, BOOL inch) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !doc->bImgShiftBackAuto) return;
  const LONG f = inch ? GetShiftInch(doc, front) : GetShiftMetric(doc, front);
  const LONG b = inch ? GetShiftInch(doc, back) : GetShiftMetric(doc, back);
  // Equal values leave the back edit alone, which saves a rewrite and the EN_UPDATE that would
  // come with it. When they differ, both units are copied, so the pair stays consistent whichever
  // unit is shown. The hint is refreshed in either case.
  if (f != b) {
    SetShiftPair(doc, back, GetShiftMetric(doc, front), GetShiftInch(doc, front));
    ShowShiftField(page, context, back, inch);
  }
  DispHintControl(page, context, kHintDialog);
}

// -- page 1: the inside shifts --

void UpdateTab1Enables(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // A two-sided job with back-auto on closes the back controls. A one-sided job leaves them open
  // even with back-auto on. The lock on the BackI edit then decides for its labels and its up-down
  // control together.
  const BOOL allow = doc->nDuplex == DUPLEX_ONE_SIDED || !doc->bImgShiftBackAuto;
  const BOOL on = allow && !GetItemLockFlag(IDD_IMG_SHIFT_POD_TAB1, IDC_ImgShiftMFP_BackI);
  for (int id : {IDC_ImgShiftMFP_BackI_PARTNER, IDC_ImgShiftMFP_BackI, IDC_ImgShiftMFP_BackI_PARTNER2,
                 IDC_ImgShiftMFP_BackI_PARTNER3})
    EnableDlgItemIfShown(page, id, on);
}

void ActivateTab1(HWND page, PageContext* context) {
  if (LayoutPageState* state = State(context)) state->bImgShiftTab1Visited = 1;
  SetShiftUpDownRadix(page, kPodTab1ShiftFields, 2);
  // While the unit changes, the edits must be read before the ranges and texts below are
  // rewritten, or the user's last entry would be lost.
  if (g_switch.mm || g_switch.inch)
    for (const ShiftField& f : kPodTab1ShiftFields) ReadShiftField(page, context, f, TRUE, &g_switch);
  // The unit is asked for only after the edits were read, and it then governs both the ranges and
  // the texts.
  const BOOL inch = PageInch(page, context);
  InitShiftRanges(page, context, kPodTab1ShiftFields, 2, inch);
  for (const ShiftField& f : kPodTab1ShiftFields) ShowShiftField(page, context, f, inch);
  DoConstraints(0, page, g_tab1Tooltip, 0, -1, 0);
  UpdateTab1Enables(page, context);
  InvalidateRect(page, nullptr, TRUE);
}

// Answers in the sense of the leave message: 1 keeps the user on the page, 0 lets the tab change.
// The first bad field is reported and gets the focus through CheckField.
LRESULT LeaveTab(HWND page, PageContext* context, const ShiftField* fields, int count) {
  HWND dialog = GetParent(page);
  const BOOL inch = PageInch(page, context);
  for (int i = 0; i < count; ++i)
    if (!CheckField(dialog, page, context, fields[i], inch)) return 1;
  return 0;
}

// -- page 2: the fine inside shifts, the outside shifts and the precision --

const ShiftField& FrontFine() { return kPodTab2ShiftFields[0]; }
// These accessors fix the order of kPodTab2ShiftFields: front fine, front outside, back fine. They
// return references because Tab2Command compares addresses. The back outside shift is not in that
// table, so loops over it leave it to separate code.
const ShiftField& FrontOutside() { return kPodTab2ShiftFields[1]; }
const ShiftField& BackFine() { return kPodTab2ShiftFields[2]; }

// With precision on the back fine edit shows the front's pair (in its own controls: writing the
// front's edit would run the front's change handling, which shows the back again).
void ShowBackFine(HWND page, PageContext* context, BOOL inch) {
  // The table entry is copied, so that clearing back affects this one call and not the shared
  // table.
  ShiftField shown = BackFine();
  if (ShiftFinePrecision(GetDocDMode(context))) shown.back = FALSE;
  ShowShiftField(page, context, shown, inch);
}

// Copies without asking for back-auto, unlike FollowBack. It runs after each precision change and,
// while precision is on, after each edit of the front fine shift.
void CopyFrontInterval2ToBack(HWND page, PageContext* context, BOOL inch) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  SetShiftPair(doc, BackFine(), GetShiftMetric(doc, FrontFine()), GetShiftInch(doc, FrontFine()));
  ShowBackFine(page, context, inch);
}

// Takes the pair from the document and not from an edit, so the front outside shift must already
// be stored there when this is called.
void MirrorImgShiftValues(PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  SetShiftPair(doc, kBackOutsideMirror, GetShiftMetric(doc, FrontOutside()), GetShiftInch(doc, FrontOutside()));
}

void ShowBackOutside(HWND page, PageContext* context, BOOL inch) {
  const DocDMode* doc = GetDocDMode(context);
  WCHAR text[64];
  FormatShiftValue(FrontOutside(), inch, FALSE, inch ? GetShiftInch(doc, FrontOutside()) : GetShiftMetric(doc, FrontOutside()),
                   text, 64);
  // Writing the text raises EN_UPDATE for this edit. Tab2Command answers that by trimming the text
  // and copying the pair again, without touching the front, so no loop arises.
  SetDlgItemTextW(page, kBackOutsideMirror.edit, text);
}

void InitTab2Ranges(HWND page, PageContext* context, BOOL inch) {
  InitShiftRanges(page, context, kPodTab2ShiftFields, 3, inch);
  LONG low = 0, high = 0;
  // The back outside shift is not part of kPodTab2ShiftFields, so its range, text limit and label
  // are prepared by hand here.
  GetShiftFieldRange(kBackOutsideMirror, &low, &high);
  ConvertShiftRangeToUnit(inch ? IMAGE_SHIFT_UNIT_INCH : IMAGE_SHIFT_UNIT_MM, &low, &high, low, high);
  WCHAR a[32], b[32], label[260];
  FormatShiftValue(kBackOutsideMirror, inch, FALSE, low, a, 32);
  FormatShiftValue(kBackOutsideMirror, inch, FALSE, high, b, 32);
  // The longer of the two formatted limits sets the length, because a minus sign takes a place
  // too: limits written as -50.0 and 50.0 would allow 5 characters.
  SendDlgItemMessageW(page, kBackOutsideMirror.edit, EM_LIMITTEXT, lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b), 0);
  FormatShiftRangeLabel(inch, low, high, label, 260);
  SetDlgItemTextW(page, kBackOutsideMirror.label, label);
}

void UpdateTab2Enables(HWND page, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // The back outside shift only repeats the front one, so its controls stay disabled whatever the
  // document says.
  for (int id : {IDC_ImgShiftMFP_BackO_PARTNER, IDC_ImgShiftMFP_BackO, IDC_ImgShiftMFP_BackO_PARTNER3})
    EnableDlgItemIfShown(page, id, FALSE);
  // Precision closes the back fine shift even in a one-sided job or with back-auto off, since the
  // back then takes the front's value.
  const BOOL back = !ShiftFinePrecision(doc) && (doc->nDuplex == DUPLEX_ONE_SIDED || !doc->bImgShiftBackAuto);
  for (int id : {IDC_ImgShiftPOD_BackI_PARTNER, IDC_ImgShiftPOD_BackI, IDC_ImgShiftPOD_BackI_PARTNER2,
                 IDC_ImgShiftPOD_BackI_PARTNER3})
    EnableDlgItemIfShown(page, id, back);
}

void ActivateTab2(HWND page, PageContext* context) {
  if (LayoutPageState* state = State(context)) state->bImgShiftTab2Visited = 1;
  SetShiftUpDownRadix(page, kPodTab2ShiftFields, 3);
  if (g_switch.mm || g_switch.inch) {
    for (const ShiftField& f : kPodTab2ShiftFields) ReadShiftField(page, context, f, TRUE, &g_switch);
    // The mirror has no entry in the loop above, so its pair is renewed once the front outside
    // shift has been read.
    MirrorImgShiftValues(context);
  }
  const BOOL inch = PageInch(page, context);
  InitTab2Ranges(page, context, inch);
  ShowShiftField(page, context, FrontFine(), inch);
  ShowShiftField(page, context, FrontOutside(), inch);
  ShowBackFine(page, context, inch);
  ShowBackOutside(page, context, inch);
  if (GetDlgItem(page, IDC_ImgShiftPOD_Precision))
    CheckDlgButton(page, IDC_ImgShiftPOD_Precision, ShiftFinePrecision(GetDocDMode(context)) ? BST_CHECKED : BST_UNCHECKED);
  // The constraints run after the fields are filled, and the enable state is set after them, so
  // UpdateTab2Enables has the last word on the back controls.
  DoConstraints(0, page, g_tab2Tooltip, 0, -1, 0);
  UpdateTab2Enables(page, context);
  InvalidateRect(page, nullptr, TRUE);
}

// The fine shift's text in the new precision: the digit cut when precision went off comes back
// when it goes on again over the same shorter value.
void ReformatInterval2Text(HWND page, PageContext* context, BOOL inch) {
  WCHAR text[64] = {};
  GetDlgItemTextW(page, FrontFine().edit, text, 64);
  LayoutPageState* state = State(context);
  if (!text[0] || !state) return;
  // One number is kept for each unit, so a value remembered in millimetres is not compared with
  // one typed in inches.
  int32_t& remembered = inch ? state->nInterval2InchBefore : state->nInterval2MmBefore;
  const BOOL on = ShiftFinePrecision(GetDocDMode(context));
  LONG v = ParseShiftValue(FrontFine(), inch, text);
  if (on) {
    if (remembered == kNoInterval) remembered = v;
    else if (v / 10 == remembered / 10) v = remembered;
  } else {
    // Precision is going off, so the full value is kept before the shorter text replaces it.
    remembered = v;
  }
  WCHAR shown[64];
  FormatShiftValue(FrontFine(), inch, on, v, shown, 64);
  SetDlgItemTextW(page, FrontFine().edit, shown);
}

void OnImgShiftPrecisionChange(HWND page, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Kept so that the change can be undone. The new state has to be in the document before
  // DoConstraints runs on it.
  const uint8_t before = doc->ImgShiftFronSide.bImgShiftPOD_Precision;
  if (GetDlgItem(page, IDC_ImgShiftPOD_Precision))
    doc->ImgShiftFronSide.bImgShiftPOD_Precision =
        IsDlgButtonChecked(page, IDC_ImgShiftPOD_Precision) == BST_CHECKED ? 1 : 0;
  const LONG answer = DoConstraints(0, page, g_tab2Tooltip, IDC_ImgShiftPOD_Precision, -1, 0);
  // On either answer the change is refused, and the document and the check box go back together so
  // that they cannot disagree.
  if (answer == 100 || answer == 101) {
    doc->ImgShiftFronSide.bImgShiftPOD_Precision = before;
    CheckDlgButton(page, IDC_ImgShiftPOD_Precision, before ? BST_CHECKED : BST_UNCHECKED);
  }
  DispHintControl(page, context, IDD_IMG_SHIFT_POD_TAB2);
  const BOOL inch = PageInch(page, context);
  // The order matters: the front text is rewritten first, which raises its EN_UPDATE, and only
  // then is the front's pair copied to the back. These steps also run after a refused change,
  // using the restored state.
  InitTab2Ranges(page, context, inch);
  ReformatInterval2Text(page, context, inch);
  CopyFrontInterval2ToBack(page, context, inch);
  UpdateTab2Enables(page, context);
  InvalidateRect(page, nullptr, TRUE);
}

BOOL Tab2Command(HWND page, PageContext* context, int id, int code) {
  const BOOL inch = PageInch(page, context);
  if (id == IDC_ImgShiftPOD_Precision && code == BN_CLICKED) {
    OnImgShiftPrecisionChange(page, context);
    return TRUE;
  }
  if (code != EN_UPDATE) return FALSE;
  if (id == kBackOutsideMirror.edit) {
    WCHAR text[64] = {};
    GetDlgItemTextW(page, id, text, 64);
    // Only the form of the text is mended. The value comes from the front pair, so what stands in
    // this edit does not reach the document.
    TrimEditToNumber(page, id, text, FALSE, TRUE);
    MirrorImgShiftValues(context);
    return TRUE;
  }
  const ShiftField* f = FindShiftField(kPodTab2ShiftFields, 3, id);
  if (!f || f->edit != id) return FALSE;
  OnShiftEditUpdate(page, context, *f, inch);
  // FollowBack acts only while back-auto is on. The copy below it covers precision, which ties the
  // back to the front even with back-auto off.
  if (f == &FrontFine()) {
    FollowBack(page, context, FrontFine(), BackFine(), inch);
    if (ShiftFinePrecision(GetDocDMode(context))) CopyFrontInterval2ToBack(page, context, inch);
  } else if (f == &FrontOutside()) {
    // The document side of the mirror is renewed by the EN_UPDATE that this write raises for the
    // back edit.
    ShowBackOutside(page, context, inch);
    DispHintControl(page, context, kHintDialog);
  }
  return TRUE;
}

INT_PTR RunTabPage(int index, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG templateId = index == 0 ? IDD_IMG_SHIFT_POD_TAB1 : IDD_IMG_SHIFT_POD_TAB2;
  INT_PTR claimed = 0;
  // The device library comes before everything else, even WM_INITDIALOG. If it claims that
  // message, InitialisePage does not run, no context is stored, and later messages that it leaves
  // alone end at the null test below.
  if (OfferToDeviceLibrary(templateId, page, message, wParam, lParam, &claimed)) return claimed;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    auto* context = reinterpret_cast<PageContext*>(lParam);
    // The remembered fine shifts belong to one opening of the dialog, so both are reset whenever
    // page 2 is created.
    if (index == 1)
      if (LayoutPageState* state = State(context)) state->nInterval2MmBefore = state->nInterval2InchBefore = kNoInterval;
    InitialisePage(page, context, templateId, index == 0 ? &g_tab1Tooltip : &g_tab2Tooltip);
    // FALSE tells Windows not to set the focus itself. Initialise gives it to a unit button of the
    // dialog.
    return FALSE;
  }
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  const ShiftField* fields = index == 0 ? kPodTab1ShiftFields : kPodTab2ShiftFields;
  const int count = index == 0 ? 2 : 3;
  switch (message) {
    case WM_DRAWITEM: return lParam ? DrawPageItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != UDN_DELTAPOS) return FALSE;
      const ShiftField* f = FindShiftField(fields, count, GetDlgCtrlID(header->hwndFrom));
      if (!f) return FALSE;
      OnShiftUpDownDelta(page, context, *f, reinterpret_cast<const NMUPDOWN*>(header), PageInch(page, context));
      return Answer(page, 0);
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (index == 1) return Tab2Command(page, context, id, code);
      if (code != EN_UPDATE) return FALSE;
      const ShiftField* f = FindShiftField(fields, count, id);
      if (!f || f->edit != id) return FALSE;
      const BOOL inch = PageInch(page, context);
      OnShiftEditUpdate(page, context, *f, inch);
      // On page 1 the two table entries are the front and back inside shifts, so only an edit of
      // the front one can change the other.
      if (!f->back) FollowBack(page, context, kPodTab1ShiftFields[0], kPodTab1ShiftFields[1], inch);
      return TRUE;
    }
    case WM_HELP: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    default: break;
  }
  if (message == kTabPageActivate) {
    if (index == 0) ActivateTab1(page, context);
    else ActivateTab2(page, context);
    return Answer(page, 0);
  }
  if (message == kTabPageMayLeave) {
    LRESULT stay = 0;
    if (index == 0) {
      stay = LeaveTab(page, context, kPodTab1ShiftFields, 2);
    } else {
      stay = LeaveTab(page, context, kPodTab2ShiftFields, 3);
      // The mirror is checked only when the three table fields have passed, so the user gets one
      // report at a time. CheckBackOutside says TRUE for good while stay needs 0, hence the
      // reversal.
      if (!stay) stay = CheckBackOutside(GetParent(page), page, context, PageInch(page, context)) ? 0 : 1;
    }
    return Answer(page, stay);
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK ImgShiftPodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) g_switch = {};
  // The handles are dropped before the frame handles WM_DESTROY, so Page gives null from here on
  // and nothing is sent to pages that are about to go.
  if (message == WM_DESTROY) g_pages[0].window = g_pages[1].window = nullptr;
  return RunPopupProcedure(kPod, dialog, message, wParam, lParam);
}

// Adds only the page index. The two pages need separate procedures because a dialog procedure is
// not told which template its window came from.
INT_PTR CALLBACK ImgShiftTab1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunTabPage(0, page, message, wParam, lParam);
}

INT_PTR CALLBACK ImgShiftTab2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunTabPage(1, page, message, wParam, lParam);
}

namespace {
struct RegisterImgShiftPod {
  // Runs during static initialisation and makes the dialog procedure known by name. The page
  // procedures need no such entry, because g_pages holds them directly.
  RegisterImgShiftPod() { RegisterDialogProcedure("SetImgShiftPODDlgProc", ImgShiftPodDlgProc); }
} g_registerImgShiftPod;
}  // namespace
