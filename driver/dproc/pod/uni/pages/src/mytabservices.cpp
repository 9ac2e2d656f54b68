// The page services around My Tab. While the sheet has no My Tab context (no My Tab page, or
// one not yet created) every service answers as for a page that is not hosted.
#include <cstring>

#include "adjusters.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "easysetstore.h"
#include "finishingavailability.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "mytabpage.h"
#include "mytabservices.h"
#include "optionrows.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "prsht.h"
#include "winuser.h"

MyTabContext* GetMyTabContext(HWND, const PageContext* context) {
  SheetUiState* ui = context ? GetSheetUiState(context) : nullptr;
  return ui ? ui->pMyTab : nullptr;
}

BOOL IsPageHostedOnMyTab(const PageContext* context) {
  MyTabContext* mytab = GetMyTabContext(nullptr, context);
  return mytab && std::memcmp(mytab->tag, kMyTabTag, 4) == 0;
}

BOOL IsMyTabPageOpen(HWND window) {
  SheetUiState* ui = GetSheetUiState(GetPagePropSheetPage(window));
  return ui && ui->bShowMyTab ? TRUE : FALSE;
}

void NotifyPageChanged(HWND window, const PageContext* context) {
  if (IsPageHostedOnMyTab(context)) {
    // The hosted page's window is the My Tab child dialog; its parent is the My Tab page.
    HWND myTabPage = GetParent(window);
    SendMessageW(GetAncestor(window, GA_ROOT), PSM_CHANGED, reinterpret_cast<WPARAM>(myTabPage), 0);
    return;
  }
  SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

void SetPageDlgResult(HWND window, const PageContext* context, int index, LONG_PTR value) {
  SetWindowLongPtrW(IsPageHostedOnMyTab(context) ? GetParent(window) : window, index, value);
}

void SetMyTabChangeBits(HWND window, const PageContext* context, LONG value) {
  if (MyTabContext* mytab = GetMyTabContext(window, context)) mytab->nChangeBits = value;
}

int ShowMyTabMenuForPage(HWND window, int templateId, HWND clicked, LPARAM point) {
  if (!IsMyTabPageOpen(window)) return 0;
  const PageContext* context = GetPagePropSheetPage(window);
  if (!GetMyTabContext(window, context)) {
    // Showing the My Tab page once makes the sheet create it; then this page comes back.
    HWND sheet = GetParent(window);
    SendMessageW(sheet, PSM_SETCURSELID, 0, 800);
    LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(window), 0);
    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  // The control the menu is for: the group control under the point, else the clicked window.
  POINT at{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
  ScreenToClient(window, &at);
  const int control = FindMyTabGroupControlAt(context, templateId, at);
  const int target = control ? control : (clicked ? GetDlgCtrlID(clicked) : 0);
  if (!target) return 0;
  HWND control_window = GetDlgItem(window, target);
  return TrackMyTabContextMenu(window, control_window ? control_window : clicked, point);
}

namespace {

// The stop marks the position checks left on the staple and punch options.
template <typename Row>
void ClearStopMarks(Row* list) {
  if (!list) return;
  for (Row* row = list; row->head.key[0]; ++row) row->head.iconShown = 0;
}

struct Adjuster {
  DWORD bit;
  BOOL (*run)(const PageContext* context);
  bool marksPresetOnlyWithPaper;  // marks the selected preset changed only when it carries paper settings
};

BOOL StaplePosition(const PageContext* context) { return ConvertPageStaplePosition(context); }
BOOL PunchPosition(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? ConvertPunchPositionForSheet(DialogRecord(), doc) : FALSE;
}

constexpr Adjuster kAdjusters[] = {
    {0x01, ResetPagePosterIfUnavailable, false}, {0x02, ResetPageBookletIfUnavailable, false},
    {0x04, ConvertPageBindingEdge, false},       {0x08, ConvertPageNupLayout, false},
    {0x10, ConvertPageBookletOrder, false},      {0x20, ConvertPageLayoutMode, false},
    {0x40, StaplePosition, true},                {0x80, PunchPosition, true},
};

// A staple or punch position turned for the sheet changes the selected preset only when that
// preset holds the paper section; otherwise the preset never named a position.
bool SelectedPresetHoldsPaper(const PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  const PresetNode* selected = ui ? GetSelectedEasySet(static_cast<const EasySetStore*>(ui->pEasySetStore)) : nullptr;
  return selected && selected->header.flags[kSectionPaper];
}

}  // namespace

void RunPageAdjusters(HWND window, PageContext* context, DWORD adjusters) {
  for (const Adjuster& a : kAdjusters) {
    if (!(adjusters & a.bit) || !a.run(context)) continue;
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    if (!a.marksPresetOnlyWithPaper || SelectedPresetHoldsPaper(context))
      MarkEasySetChanged(window, GetDocDMode(context));
  }
}

int RevalidatePage(HWND window, PageContext* context, LONG hintId, BOOL showHints, BOOL secondPass, DWORD adjusters) {
  MyTabContext* mytab = GetMyTabContext(window, context);
  if (IsPageHostedOnMyTab(context) && mytab && (mytab->nFlags & (2 | 0x10))) return 1;
  if (FeatureRecord* record = const_cast<FeatureRecord*>(DialogRecord())) {
    ClearStopMarks(record->StapleList);
    ClearStopMarks(record->HolePunchList);
  }
  HWND tooltip = CreateToolWnd(window);
  DoConstraints(0, window, tooltip, 0, -1, 0);
  if (showHints) DispHintControl(window, context, hintId);
  RunPageAdjusters(window, context, adjusters);
  if (secondPass) DoConstraints(0, window, tooltip, 0, -1, 0);
  UpdateStaplePunchPositionNames(window, context, 0);
  if (secondPass) DispHintControl(window, context, hintId);
  return 1;
}

int InstallPageComboTips(HWND window, const PageContext* context) {
  static constexpr int kCombosWithTips[] = {1138, 3339, 3014, 1286, 1053, 1179, 1144, 1305, 1314};
  int present = 0;
  for (int id : kCombosWithTips) present += GetDlgItem(window, id) ? 1 : 0;
  if (!present) return 0;
  InitSheetComboSubclassList(context, window, present);
  for (int id : kCombosWithTips)
    if (GetDlgItem(window, id)) SubclassSheetCombo(context, window, id);
  return present;
}

int PaintLogoImage(HWND window, LONG kind) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  typedef void (*DrawLogoImageFn)(HDC, HWND, RECT*, LONG);
  if (auto draw = reinterpret_cast<DrawLogoImageFn>(DDProc().DrawLogoImage)) {
    RECT client{};
    GetClientRect(window, &client);
    draw(dc, window, &client, kind);
  }
  EndPaint(window, &paint);
  return 1;
}
