// The Other page: Excel job control, the white background of presentation overlays, e-mail
// notification and its address, rectangle output, two-colour gradation, the blank-page check
// and the version information button.
#include "pagehelptables.h"
#include "otherpage.h"

#include <cstring>

#include "ansitextcut.h"
#include "builtin_option_lists.h"
#include "combofillers.h"
#include "commonpagehook.h"
#include "coreoptitems.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "pageframe.h"
#include "qxvlibws_ids.h"
#include "userregistry.h"
#include "winmodule.h"
#include "winnls.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr LONG kPageId = 187;
constexpr LONG kEmailHintPage = 161;  // the e-mail flag shows the Initialize page's hints
constexpr int kEmailBytes = 128;      // the address, in the ANSI code page
constexpr int kEmailChars = 129;      // the field: 128 characters and the terminator

HWND g_tooltip = nullptr;

// The 0 ends the list: LockPageControls walks up to it and disables the controls named before it
// when the document settings may not be changed.
constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 2263, 2261, 1218, 1880, 2527, 2592, 2597, 2598, 1032, 0};
constexpr int kCaptions[] = {2263, 2261, 1218, 2527, 2592, 2597, 0};
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590},      {1069, DWORD(-1)}, {1135, DWORD(-1)}, {1865, 9230}, {2263, 9210}, {2261, 9220},
    {2264, 9210},      {2262, 9220},      {2501, 13060},     {1218, 13060}, {1880, 1330}, {2527, 9240},
    {2528, 9240},      {2592, 9250},      {2591, 9250},      {2597, 1331}, {2596, 1331}, {2598, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1201, 9520}, {1032, 9510}, {1130, 11000},
    {0, 0}};

// The check boxes bound to a field of the document block, by control.
struct CheckBinding {
  int control;
  size_t offset;
  // Either 4, copied as a whole LONG, or 1: StoreCheckToField and ShowFieldAsCheck treat any size
  // other than 4 as a single byte. Only the overlay row uses 4, so the size has to agree with the
  // field's type in DocDMode.
  size_t bytes;
};
constexpr CheckBinding kChecks[] = {
    {IDC_OverlayForPPT, offsetof(DocDMode, bPPTRmvWhiteBkg), 4},
    {IDC_EmailNotify, offsetof(DocDMode, bEmailNotify), 1},
    {IDC_RectOutMode, offsetof(DocDMode, bRectOutMode), 1},
    {IDC_2ColorGradation, offsetof(DocDMode, b2ColorGradation), 1},
    {IDC_ChkBlankRatio, offsetof(DocDMode, bChkBlankRatio), 1},
};

// Null for an id without a row, which makes StoreCheck and ShowCheck do nothing for it.
const CheckBinding* FindCheck(LONG control) {
  for (const CheckBinding& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

BYTE* FieldOf(PageContext* context, const CheckBinding& binding) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? reinterpret_cast<BYTE*>(doc) + binding.offset : nullptr;
}

void StoreCheck(HWND window, PageContext* context, LONG control) {
  if (const CheckBinding* b = FindCheck(control)) StoreCheckToField(window, control, FieldOf(context, *b), b->bytes);
}
void ShowCheck(HWND window, PageContext* context, LONG control) {
  if (const CheckBinding* b = FindCheck(control)) ShowFieldAsCheck(window, control, FieldOf(context, *b), b->bytes);
}

// Falls back to an empty record when the dialog has none, so callers can test features without a
// null check.
const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}

BOOL EmfSpoolOn(const PageContext* context) {
  const DevOption* dev = GetDevOption(context);
  return dev && dev->nEMFSpool ? TRUE : FALSE;
}

OptionEntry* BlankRatioList() { return FindBuiltinOptionList("ChkBlankRatio_op"); }

// Rebuilds the combo from the list and selects the row whose value equals nChkBlankRatio. If no
// row matches, the first item is selected.
void FillBlankRatioCombo(HWND window, PageContext* context) {
  HWND combo = GetDlgItem(window, IDC_ChkBlankRatio_op);
  OptionEntry* list = BlankRatioList();
  const DocDMode* doc = GetDocDMode(context);
  if (!combo || !list || !doc) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const int count = CountBuiltinOptionRows(list);
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    OptionEntry* row = BuiltinOptionRow(list, i);
    // The row's address is passed in place of a text. This relies on an owner-drawn combo without
    // CBS_HASSTRINGS, where the value given to CB_ADDSTRING becomes the item data; StoreBlankRatio
    // reads it back as the row.
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    if (row->value == doc->nChkBlankRatio) selected = static_cast<int>(at);
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Takes what follows the last slash or backslash in the path of the running executable and
// compares it without regard to case. If the path cannot be read the buffer stays empty and the
// answer is FALSE.
BOOL IsHostedByExplorer() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return lstrcmpiW(name, u"explorer.exe") == 0 ? TRUE : FALSE;
}

void ShowEmailAddress(HWND window, PageContext* context) {
  if (const DocDMode* doc = GetDocDMode(context)) SetDlgItemTextW(window, IDC_EmailAddress, doc->szEmailAddress);
}

void StoreEmailAddress(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  WCHAR text[kEmailChars] = {};
  GetDlgItemTextW(window, IDC_EmailAddress, text, kEmailChars);
  // The whole zero-filled buffer is copied, not just the text, so nothing of a longer earlier
  // address remains behind the terminator.
  std::memcpy(doc->szEmailAddress, text, sizeof text);
}

// Moves a control by dy pixels, keeping its left edge and size.
void MoveControlDown(HWND window, int id, int dy) {
  HWND control = GetDlgItem(window, id);
  if (!control) return;
  RECT r{};
  GetWindowRect(control, &r);
  // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to the
  // client area of its parent.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(control, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The top edge in screen coordinates, or 0 when the control is missing. Initialise uses only the
// difference of two such values, so the position of the page itself cancels out.
int TopOf(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  RECT r{};
  if (control) GetWindowRect(control, &r);
  return r.top;
}

// InitialisePage returns right after calling this, so the tooltip, hints, locking and group
// rectangles that the frame sets up for other pages have to be done here.
void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const BOOL hosted = IsPageHostedOnMyTab(context);
  // With EMF spooling on, the blank-page check is switched off in the document block itself;
  // RefreshOtherPageControls disables its controls in the same state.
  if (EmfSpoolOn(context))
    if (DocDMode* doc = GetDocDMode(context)) doc->bChkBlankRatio = 0;
  if (!hosted) {
    g_tooltip = CreateToolWnd(window);
    DispHintControl(window, context, kPageId);
  }
  LockPageControls(window, context, kLocked);
  for (int id : {2263, 2264, 2261, 2262, 2527, 2528, 2592, 2591, 2597, 2598, 2596})
    ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  ShowDlgItem(window, IDC_EntryPaperNameSetting, record.EntryPaperName ? TRUE : FALSE);
  if (!hosted && !record.EmailNotify) {
    // The rows below the e-mail rows take their place.
    const int iconShift = TopOf(window, IDC_INFO_EmailNotify) - TopOf(window, IDC_INFO_RectOutMode);
    // Both distances are measured before any control moves. With the e-mail row at 100 and the
    // rectangle row at 140 the shift is -40, so MoveControlDown in fact moves the rows up by 40.
    const int rowShift = TopOf(window, IDC_EmailNotify) - TopOf(window, IDC_RectOutMode);
    for (int id : {2528, 2591, 2596}) MoveControlDown(window, id, iconShift);
    for (int id : {2527, 2592, 2597, 2598}) MoveControlDown(window, id, rowShift);
  }
  for (int id : {1218, 1880, 2501}) ShowDlgItem(window, id, IsMyTabControlEnabled(context, id));
  if (record.EmailNotify) {
    ShowDlgItem(window, IDC_EmailNotify, TRUE);
    // EM_LIMITTEXT counts characters, so double-byte text can still exceed 128 bytes;
    // LimitEmailAddress takes care of that on each update.
    SendDlgItemMessageW(window, IDC_EmailAddress, EM_LIMITTEXT, kEmailBytes, 0);
    ShowEmailAddress(window, context);
  }
  if (hosted)
    FitControlCaptions(window, kCaptions);
  else
    StoreInfoIconRects(window, GetInfoIconTable());
  CollectMyTabGroupRects(window, context, 206);
}

// Copies the stored settings into the controls. The frame calls it on activation once the
// constraints have run, and ApplyDefaults calls it after writing the defaults.
void Activate(HWND window, PageContext* context) {
  FillBlankRatioCombo(window, context);
  for (int id : {2261, 2527, 2592, 2597}) ShowCheck(window, context, id);
  // Excel job control can be operated only inside Explorer and only when settings may be changed.
  // Its state is kept in the sheet state, not in the document block, and so has no row in kChecks.
  EnableDlgItemIfShown(window, IDC_ExcelJobCtrl, CanChangeDocSettings(context) && IsHostedByExplorer());
  const SheetUiState* ui = GetSheetUiState(context);
  CheckDlgButton(window, IDC_ExcelJobCtrl, ui && ui->nExcelJobCtrl ? BST_CHECKED : BST_UNCHECKED);
  ShowCheck(window, context, IDC_EmailNotify);
  ShowEmailAddress(window, context);
}

// Declared ahead because kOtherPage holds the addresses of Command, Validate, Apply and DrawItem,
// while ChangeCheck and ChangeBlankRatio need kOtherPage themselves.
void ChangeCheck(HWND window, PageContext* context, LONG control);
void ChangeExcelJobCtrl(HWND window, PageContext* context);
void ChangeBlankRatio(HWND window, PageContext* context);
void LimitEmailAddress(HWND window, PageContext* context);
void ApplyDefaults(HWND window, PageContext* context);
BOOL Validate(HWND window, PageContext* context);
void Apply(HWND window, PageContext* context);
BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM lParam);
BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item);
// A height of 0 makes the frame answer FALSE and leave the item's height alone.
int MeasureItem(HWND, int controlId) { return controlId == IDC_ChkBlankRatio_op ? 16 : 0; }

// The tooltip goes in by address because Initialise creates that window only when the page opens;
// the frame reads the handle through the pointer at each use.
const PageDescriptor kOtherPage = {
    PageKind::BasicOther, kPageId, 206, 9200, 1, g_Disp_Property_Other, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 3, /*secondPass*/ FALSE, Initialise, Activate, RefreshOtherPageControls, Command, Validate, Apply,
    DrawItem, MeasureItem, nullptr};

// Describes the bound field to RunChangeProtocol, which stores the new state, runs the constraints
// and puts the old bytes back if they refuse it. An id without a row in kChecks, or a missing
// document block, ends the call before anything is stored.
void ChangeCheck(HWND window, PageContext* context, LONG control) {
  const CheckBinding* b = FindCheck(control);
  BYTE* field = b ? FieldOf(context, *b) : nullptr;
  if (!field) return;
  const bool email = control == IDC_EmailNotify;
  FieldChange change{field, b->bytes, StoreCheck, ShowCheck, email ? kEmailHintPage : kPageId, email ? FALSE : TRUE, TRUE};
  RunChangeProtocol(kOtherPage, window, context, control, change);
}

// The flag lives in the sheet state, so this does not go through RunChangeProtocol: no constraints
// run and no easy set is marked. The sheet is told of a change only when the value really differs.
void ChangeExcelJobCtrl(HWND window, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  const int32_t before = ui->nExcelJobCtrl;
  ui->nExcelJobCtrl = IsDlgButtonChecked(window, IDC_ExcelJobCtrl) == BST_CHECKED ? 1 : 0;
  DispHintControl(window, context, kPageId);
  if (ui->nExcelJobCtrl != before) NotifyPageChanged(window, context);
  RefreshOtherPageControls(window, context);
  InvalidatePreviewPane(window);
}

// Store callback for RunChangeProtocol; the unused LONG is there to fit its signature. Without a
// selection the field keeps its value.
void StoreBlankRatio(HWND window, PageContext* context, LONG) {
  DocDMode* doc = GetDocDMode(context);
  HWND combo = GetDlgItem(window, IDC_ChkBlankRatio_op);
  const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (!doc || at == CB_ERR) return;
  auto* row = reinterpret_cast<OptionEntry*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // The field is one byte, so row values have to lie between 0 and 255; 256 would be stored as 0.
  if (row && reinterpret_cast<LRESULT>(row) != CB_ERR) doc->nChkBlankRatio = static_cast<uint8_t>(row->value);
}

// Used when the constraints refuse a choice: refilling the combo also selects the row of the value
// that was put back.
void ShowBlankRatio(HWND window, PageContext* context, LONG) { FillBlankRatioCombo(window, context); }

void ChangeBlankRatio(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  FieldChange change{&doc->nChkBlankRatio, sizeof doc->nChkBlankRatio, StoreBlankRatio, ShowBlankRatio, kPageId, TRUE,
                     FALSE};
  RunChangeProtocol(kOtherPage, window, context, IDC_ChkBlankRatio_op, change);
}

// The address is held to 128 bytes in the ANSI code page (127 when the 128th would split a
// double-byte character); every update is stored.
void LimitEmailAddress(HWND window, PageContext* context) {
  if (CutEditTextToAnsiBytes(window, IDC_EmailAddress, kEmailBytes)) NotifyPageChanged(window, context);
  // Stored after the cut, so the document block receives the shortened text.
  StoreEmailAddress(window, context);
}

// Puts the fields of this page back to the sheet's defaults, then runs constraints, hints and
// notifications once for all of them instead of once per field.
void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = GetSheetDefaultDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (!doc || !defaults) return;
  // documentChange covers the document block, anyChange also the Excel flag. A change of the Excel
  // flag alone therefore notifies the sheet but does not mark the easy set.
  bool documentChange = false, anyChange = false;
  for (const CheckBinding& b : kChecks) {
    // The e-mail flag is left to the step further down, which does not ask for a control, so it
    // returns to its default even where the page has no such check box.
    if (b.control == IDC_EmailNotify || !GetDlgItem(window, b.control)) continue;
    BYTE* field = reinterpret_cast<BYTE*>(doc) + b.offset;
    const BYTE* value = reinterpret_cast<const BYTE*>(defaults) + b.offset;
    if (std::memcmp(field, value, b.bytes) != 0) {
      std::memcpy(field, value, b.bytes);
      documentChange = true;
    }
  }
  if (GetDlgItem(window, IDC_ChkBlankRatio_op) && doc->nChkBlankRatio != defaults->nChkBlankRatio) {
    doc->nChkBlankRatio = defaults->nChkBlankRatio;
    documentChange = true;
  }
  // Same host test as in Activate: outside Explorer the flag cannot be operated and keeps its
  // value here too.
  if (ui && IsHostedByExplorer()) {
    const int32_t value = ReadDefaultExcelJobCtrl(GetSheetPrinterHandle(context), nullptr) ? 1 : 0;
    if (value != ui->nExcelJobCtrl) {
      ui->nExcelJobCtrl = value;
      anyChange = true;
    }
  }
  if (doc->bEmailNotify != defaults->bEmailNotify) {
    doc->bEmailNotify = defaults->bEmailNotify;
    documentChange = true;
  }
  if (lstrcmpiW(doc->szEmailAddress, defaults->szEmailAddress) != 0) {
    // lstrcpynW counts the terminator within its limit, so at most 128 characters are copied and
    // the field always ends in a zero.
    lstrcpynW(doc->szEmailAddress, defaults->szEmailAddress, kEmailChars);
    documentChange = true;
  }
  anyChange = anyChange || documentChange;
  if (anyChange) {
    // Comes after all defaults are in place, so the constraints judge the finished set and not a
    // mix of old and new values.
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
    NotifyPageChanged(window, context);
    SetMyTabChangeBits(window, context, 1);
    if (documentChange) MarkEasySetChanged(window, doc);
  }
  // Runs even when nothing changed, so that the controls show the stored values again.
  Activate(window, context);
  RefreshOtherPageControls(window, context);
  InvalidatePreviewPane(window);
}

// TRUE refuses to let the page go; ValidatePage passes that on to the property sheet. The controls
// are stored first so that the tests see the latest input, and a page without the e-mail check box
// has nothing to test.
BOOL Validate(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !GetDlgItem(window, IDC_EmailNotify)) return FALSE;
  StoreCheck(window, context, IDC_EmailNotify);
  StoreEmailAddress(window, context);
  int text = 0, append = 0;
  // An empty address is refused only while notification is on, since IsValidEmailAddress accepts
  // empty text. A malformed address is refused even with notification off.
  if (doc->bEmailNotify && !doc->szEmailAddress[0]) {
    text = 3;
    append = 110;
  } else if (!IsValidEmailAddress(doc->szEmailAddress)) {
    text = 221;
  }
  if (!text) return FALSE;
  ShowTableMessageBox(window, 1, text, append, MB_ICONWARNING, 0, 0);
  // WM_NEXTDLGCTL lets the dialog manager move the focus, which also keeps its default button in
  // step; TRUE says that wParam is a window handle.
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_EmailAddress)), TRUE);
  return TRUE;
}

// The Excel flag is written separately because it is not part of the document block. The frame
// calls InvokeOemUICallback only for pages without an apply function, so this one has to do it
// itself.
void Apply(HWND, PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  WriteUserExcelJobCtrl(GetSheetPrinterHandle(context), ui ? static_cast<DWORD>(ui->nExcelJobCtrl) : 0, u"TERVANE");
  InvokeOemUICallback(context, 6);
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_ExcelJobCtrl: ChangeExcelJobCtrl(window, context); return TRUE;
      case IDC_EmailNotify:
      case IDC_OverlayForPPT:
      case IDC_RectOutMode:
      case IDC_2ColorGradation:
      case IDC_ChkBlankRatio: ChangeCheck(window, context, id); return TRUE;
      case IDC_VersionInfo:
        // The flag stays up for as long as the dialog runs; meanwhile the frame's DrawItem paints
        // the preview from the snapshot.
        SetPopupActive(context, 1);
        RunVersionInfoDialog(window, reinterpret_cast<LPARAM>(context));
        SetPopupActive(context, 0);
        RefreshOtherPageControls(window, context);
        InvalidatePreviewPane(window);
        return TRUE;
      // The frame's EasySetGroup hook gets this click before Command does, so only the control
      // states are left to bring up to date.
      case IDC_EASYSET_SAVE:
      case IDC_EASYSET_EDIT: RefreshOtherPageControls(window, context); return TRUE;
      case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
      default: return FALSE;
    }
  }
  if (id == IDC_ChkBlankRatio_op && code == CBN_SELENDOK) {
    ChangeBlankRatio(window, context);
    return TRUE;
  }
  // EN_UPDATE arrives before the edit control redraws itself, so overlong text is cut before it
  // appears.
  if (id == IDC_EmailAddress && code == EN_UPDATE) {
    LimitEmailAddress(window, context);
    return TRUE;
  }
  return FALSE;
}

// FALSE hands the item back to the frame, which goes on to try the preview pane and its icon
// controls.
BOOL DrawItem(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != IDC_ChkBlankRatio_op) return FALSE;
  DrawOwnerDrawIconItem(item);
  return TRUE;
}

}  // namespace

// Asks for exactly one @ that is neither first nor last, in text made of single-byte characters:
// x@y passes, while @y, x@ and x@y@z fail. Null or empty text is accepted, so a caller that needs
// an address must test for that itself.
BOOL IsValidEmailAddress(LPCWSTR text) {
  if (!text || !text[0]) return TRUE;
  char bytes[kEmailChars * 4] = {};
  BOOL unrepresentable = FALSE;
  // The returned count includes the terminator, hence the 1 taken off. A failed conversion returns
  // 0, which makes length -1 and refuses the text.
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, &unrepresentable) - 1;
  // A character the ANSI code page cannot hold is no more an address character than a
  // double-byte one.
  if (length <= 0 || unrepresentable) return FALSE;
  int ats = 0;
  for (int i = 0; i < length; ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByte(b)) return FALSE;
    if (b == '@') ++ats;
  }
  return ats == 1 && bytes[0] != '@' && bytes[length - 1] != '@';
}

void RefreshOtherPageControls(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  UpdatePrinterInfoButton(window, context);
  if (record.EmailNotify)
    EnableDlgItemIfShown(window, IDC_EmailAddress, IsDlgButtonChecked(window, IDC_EmailNotify) == BST_CHECKED);
  if (record.ChkBlankRatio) {
    // With EMF spooling on, the info icon appears and both controls are disabled; otherwise the
    // ratio combo follows its check box.
    if (EmfSpoolOn(context)) {
      ShowWindow(GetDlgItem(window, IDC_INFO_ChkBlankRatio), SW_SHOW);
      EnableDlgItemIfShown(window, IDC_ChkBlankRatio, FALSE);
      EnableDlgItemIfShown(window, IDC_ChkBlankRatio_op, FALSE);
    } else {
      ShowWindow(GetDlgItem(window, IDC_INFO_ChkBlankRatio), SW_HIDE);
      EnableDlgItemIfShown(window, IDC_ChkBlankRatio, TRUE);
      EnableDlgItemIfShown(window, IDC_ChkBlankRatio_op,
                           IsDlgButtonChecked(window, IDC_ChkBlankRatio) == BST_CHECKED);
    }
  }
  // Has to stay last, since the lines above may enable controls that must be disabled again when
  // settings may not be changed.
  LockPageControls(window, context, kLocked);
}

// The dialog procedure of the page; kOtherPage steers the shared frame, which calls back into the
// functions above.
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocOtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kOtherPage, window, message, wParam, lParam);
}

const HelpContextRow* OtherPageHelpTable() { return kHelp; }
