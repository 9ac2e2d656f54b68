// "Dlg_ColorAdjust_T1" (template 197): density, brightness and contrast as signed steps, each
// row an edit with its up-down control and a trackbar. The type of the model's
// "Dlg_ColorAdjust" switch chooses the rows: 1 brightness and contrast (moved up into the first
// two places), 2 density alone, any other all three; the dialog shrinks to what it shows.
#include "coloradjustt1.h"

#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// Longest edit text that EditChanged reads; its buffer adds one place for the terminator.
constexpr int kEditChars = 64;

// A row's controls in the order label, trackbar, lower-limit text, upper-limit text, frame,
// edit, up-down, further control.
enum RowControl { kLabel, kTrackbar, kLow, kHigh, kFrame, kEdit, kUpDown, kMore, kRowControls };

// One adjustable setting. Layout, setup, storing and checking all run over these entries, so a
// row's controls, its field in the document block and its limits have to be given together here.
// The limits are functions, called again at each use, so no copy of them is kept in the table.
struct AdjustRow {
  int controls[kRowControls];
  int8_t DocDMode::*field;
  // Lowest and highest permitted step, both inclusive. The field is an int8_t, so a limit has to
  // lie within -128 to 127 or StoreRow's cast would change the number.
  LONG (*low)();
  LONG (*high)();
  int message;  // the "MessageStr" entry behind entry 2 at OK
};

// The range getters for these two rows need an argument, while the table holds functions without
// one; these four wrappers supply it.
LONG BrightnessLow() { return GetColAdjBrightnessMin(1); }
LONG BrightnessHigh() { return GetColAdjBrightnessMax(1); }
LONG ContrastLow() { return GetColAdjContrastMin(1); }
LONG ContrastHigh() { return GetColAdjContrastMax(1); }

// Index into kAdjustRows and also the order of the rows from top to bottom. Layout relies on
// density being first and contrast last.
enum RowIndex { kDensity, kBrightness, kContrast, kRows };
const AdjustRow kAdjustRows[kRows] = {
    {{IDC_Dnst_Density, IDC_Dnst_Density_TRACKBAR, IDC_Dnst_Density_LOW, IDC_Dnst_Density_HIGH,
      IDC_Dnst_Density_FRAME, IDC_Dnst_Density_EDIT, IDC_Dnst_Density_UPDOWN, IDC_Dnst_Density_MORE},
     &DocDMode::nMonoDensity, GetDnstDensityMin, GetDnstDensityMax, 79},
    {{IDC_ColAdj_Brightness_PARTNER, IDC_ColAdj_Brightness_PARTNER2, IDC_ColAdj_Brightness_LOW,
      IDC_ColAdj_Brightness_HIGH, IDC_ColAdj_Brightness_FRAME, IDC_ColAdj_Brightness, IDC_ColAdj_Brightness_PARTNER3,
      IDC_ColAdj_Brightness_MORE},
     &DocDMode::nMonoBrightness, BrightnessLow, BrightnessHigh, 80},
    {{IDC_ColAdj_Contrast_PARTNER, IDC_ColAdj_Contrast_PARTNER2, IDC_ColAdj_Contrast_LOW, IDC_ColAdj_Contrast_HIGH,
      IDC_ColAdj_Contrast_FRAME, IDC_ColAdj_Contrast, IDC_ColAdj_Contrast_PARTNER3, IDC_ColAdj_Contrast_MORE},
     &DocDMode::nMonoContrast, ContrastLow, ContrastHigh, 81},
};

// Pairs of control id and help number, ended by a pair of zeros. The controls of one row share a
// number, so help asked for on a label and on its trackbar gives the same topic.
const DWORD kHelp[] = {
    IDC_Dnst_Density, 6201, IDC_Dnst_Density_TRACKBAR, 6201, IDC_Dnst_Density_LOW, 6201, IDC_Dnst_Density_HIGH, 6201,
    IDC_Dnst_Density_FRAME, 6201, IDC_Dnst_Density_EDIT, 6201, IDC_Dnst_Density_UPDOWN, 6201,
    IDC_ColAdj_Brightness_PARTNER, 6200, IDC_ColAdj_Brightness_PARTNER2, 6200, IDC_ColAdj_Brightness_LOW, 6200,
    IDC_ColAdj_Brightness_HIGH, 6200, IDC_ColAdj_Brightness_FRAME, 6200, IDC_ColAdj_Brightness, 6200,
    IDC_ColAdj_Brightness_PARTNER3, 6200, IDC_ColAdj_Brightness_MORE, 6200, IDC_ColAdj_Contrast_PARTNER, 6210,
    IDC_ColAdj_Contrast_PARTNER2, 6210, IDC_ColAdj_Contrast_LOW, 6210, IDC_ColAdj_Contrast_HIGH, 6210,
    IDC_ColAdj_Contrast_FRAME, 6210, IDC_ColAdj_Contrast, 6210, IDC_ColAdj_Contrast_PARTNER3, 6210,
    IDC_ColAdj_Contrast_MORE, 6210, IDC_DEFAULT, 9510, 0, 0};
// Topic for the Help button, as opposed to the help on a single control from the table above.
constexpr DWORD kDialogHelp = 6152;

// Fetches the block anew from the context kept in DWLP_USER. The result can be null, and callers
// test it.
DocDMode* Document(HWND dialog) {
  return GetDocDMode(reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)));
}
PageContext* ContextOf(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Number of characters in the decimal form, with a minus sign counted: -3 gives 2 and 3 gives 1.
int DigitsOf(LONG value) {
  WCHAR text[16] = {};
  const QxvFormatArg arg = QxvArg(static_cast<int>(value));
  QxvCheckedFormatW(text, 16, u"%d", &arg, 1);
  return lstrlenW(text);
}

RECT ItemRect(HWND dialog, int id) {
  RECT r{};
  GetDlgItemClientRect(dialog, id, &r);
  return r;
}

// A missing control is passed over. Size and z-order stay as they are, so the two zeros are
// ignored and the tab order is kept.
void PlaceItem(HWND dialog, int id, LONG left, LONG top) {
  if (HWND item = GetDlgItem(dialog, id)) SetWindowPos(item, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Each control of `from` takes the left and top edge of the matching control of `to`; the
// frame keeps its own left edge.
void MoveRowOnto(HWND dialog, const AdjustRow& from, const AdjustRow& to) {
  for (int i = 0; i < kRowControls; ++i) {
    // Both rectangles are read from the live controls, so a target row must still be in its own
    // place when another row is moved onto it.
    const RECT own = ItemRect(dialog, from.controls[i]), target = ItemRect(dialog, to.controls[i]);
    PlaceItem(dialog, from.controls[i], i == kFrame ? own.left : target.left, target.top);
  }
}

}  // namespace

// `row` is a RowIndex value. Type 0, which DialogType also gives without a feature record, falls
// through to the last line and shows all three.
BOOL ColorAdjustT1RowShown(LONG type, int row) {
  if (type == 1) return row != kDensity;
  if (type == 2) return row == kDensity;
  return TRUE;
}

namespace {

LONG DialogType() {
  const FeatureRecord* record = DialogRecord();
  return record ? record->Dlg_ColorAdjust_Type : 0;
}

// Works from measured positions instead of fixed ones: it takes the template's spacing first,
// moves the rows, closes the space below the last shown row, shortens the window by the same
// amount and finally hides the unused rows.
void Layout(HWND dialog) {
  const LONG type = DialogType();
  RECT client{};
  GetClientRect(dialog, &client);
  // Margin below OK and gap above the separator are taken before anything moves; measured later,
  // they would already include the shift they serve to work out.
  const LONG margin = client.bottom - ItemRect(dialog, IDOK).bottom;
  const LONG gap = ItemRect(dialog, IDC_SEPARATOR_LINE).top - ItemRect(dialog, IDC_ColAdj_Contrast_FRAME).bottom;
  if (type == 1) {
    // Contrast goes first, while brightness still stands in its template place. In the reverse
    // order brightness would already be in density's place and contrast would land there too.
    MoveRowOnto(dialog, kAdjustRows[kContrast], kAdjustRows[kBrightness]);
    MoveRowOnto(dialog, kAdjustRows[kBrightness], kAdjustRows[kDensity]);
  }
  const AdjustRow& last = kAdjustRows[type == 2 ? kDensity : kContrast];
  // The distance between the template's last frame bottom and that of the last row now shown. With
  // frame bottoms at 50, 100 and 150, the separator at 160 and so a gap of 10, type 1 gives 160 -
  // 10 - 100 = 50, type 2 gives 100 and the full dialog 0.
  const LONG shift = ItemRect(dialog, IDC_SEPARATOR_LINE).top - gap - ItemRect(dialog, last.controls[kFrame]).bottom;
  if (shift > 0)
    for (int id : {IDC_SEPARATOR_LINE, IDOK, IDCANCEL, IDHELP, IDC_DEFAULT}) {
      const RECT r = ItemRect(dialog, id);
      PlaceItem(dialog, id, r.left, r.top - shift);
    }
  const LONG bottom = ItemRect(dialog, IDOK).bottom + margin;
  RECT outer{};
  GetWindowRect(dialog, &outer);
  // The client height to give up. It is taken off the outer height, so caption and borders keep
  // their size.
  const LONG cut = client.bottom - bottom;
  if (cut > 0)
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - cut,
                 SWP_NOMOVE | SWP_NOZORDER);
  // Hidden controls are disabled as well, because a control that is merely hidden can still answer
  // its mnemonic key.
  for (int row = 0; row < kRows; ++row) {
    if (ColorAdjustT1RowShown(type, row)) continue;
    for (int id : kAdjustRows[row].controls) {
      ShowDlgItem(dialog, id, FALSE);
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
}

void SetUpRow(HWND dialog, const AdjustRow& row) {
  const LONG low = row.low(), high = row.high();
  // Limits of -3 and 3 give 2 characters, enough for "-3" in the edit.
  const int digits = DigitsOf(low) > DigitsOf(high) ? DigitsOf(low) : DigitsOf(high);
  SendDlgItemMessageW(dialog, row.controls[kEdit], EM_LIMITTEXT, static_cast<WPARAM>(digits), 0);
  SendDlgItemMessageW(dialog, row.controls[kUpDown], UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  // This message packs both limits into one LPARAM as 16-bit halves. The WORD casts keep a
  // negative lower limit from spilling into the upper half: -3 becomes 0xFFFD, which the trackbar
  // reads back as signed.
  SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_SETRANGE, TRUE,
                      MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high)));
  SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_SETTICFREQ, 1, 0);
  SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_SETPAGESIZE, 0, 1);
  SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_SETLINESIZE, 0, 1);
  WCHAR text[16] = {};
  const QxvFormatArg lowArg = QxvArg(static_cast<int>(low)), highArg = QxvArg(static_cast<int>(high));
  QxvCheckedFormatW(text, 16, u"%d", &lowArg, 1);
  SetDlgItemTextW(dialog, row.controls[kLow], text);
  // The upper limit is shown with a plus sign, 3 as "+3"; a negative lower limit brings its own
  // sign.
  QxvCheckedFormatW(text, 16, u"+%d", &highArg, 1);
  SetDlgItemTextW(dialog, row.controls[kHigh], text);
  // A single acceleration entry that holds from second 0 with step 1, so keeping the arrow pressed
  // doesn't switch to larger steps.
  UDACCEL step{0, 1};
  SendDlgItemMessageW(dialog, row.controls[kUpDown], UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
}

// The up-down takes the value and the edit shows it; the edit's change handling places the
// trackbar.
void ShowValues(HWND dialog) {
  const DocDMode* doc = Document(dialog);
  if (!doc) return;
  for (const AdjustRow& row : kAdjustRows) {
    const LONG value = doc->*row.field;
    SendDlgItemMessageW(dialog, row.controls[kUpDown], UDM_SETPOS32, 0, value);
    // The last argument makes the number signed; without it -2 would appear as a large positive
    // number. Setting the text raises EN_CHANGE, and EditChanged then stores the same value again
    // and moves the trackbar.
    SetDlgItemInt(dialog, row.controls[kEdit], static_cast<UINT>(value), TRUE);
  }
}

// Locks the rows on a sheet whose document settings may not be changed. It only disables and never
// enables a control again.
void UpdateControls(HWND dialog) {
  ShowDlgItem(dialog, IDC_Dnst_Density_MORE, FALSE);
  if (CanChangeDocSettings(ContextOf(dialog))) return;
  for (const AdjustRow& row : kAdjustRows)
    for (int id : row.controls) EnableDlgItemIfShown(dialog, id, FALSE);
}

// The edit's number when it reads as one within the row's limits; it is then stored.
BOOL StoreRow(HWND dialog, const AdjustRow& row, LONG* value) {
  LONG typed = 0;
  // On failure neither the block nor `*value` is touched, so the last valid step stays in force
  // while the edit is empty or out of range. `value` may be null.
  if (!ReadEditNumber(dialog, row.controls[kEdit], &typed) || typed < row.low() || typed > row.high()) return FALSE;
  if (DocDMode* doc = Document(dialog)) doc->*row.field = static_cast<int8_t>(typed);
  if (value) *value = typed;
  return TRUE;
}

// Finds the row whose control of the given kind has this id. Null means the notification came from
// some other control.
const AdjustRow* RowOf(int control, RowControl kind) {
  for (const AdjustRow& row : kAdjustRows)
    if (row.controls[kind] == control) return &row;
  return nullptr;
}

// The context is stored first, because the dialog procedure drops notifications until it is there.
// The backup precedes ShowValues, whose edit changes already write to the block. Ranges are set
// before values, since an up-down limits a position to its current range. The lock on the controls
// comes last.
void Initialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (DocDMode* doc = GetDocDMode(context))
    if (DocDMode* backup = GetDialogBackupDMode(context)) std::memcpy(backup, doc, sizeof(DocDMode));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_ColorAdjust_T1);
  DispHintControl(dialog, context, IDD_COLOR_ADJUST_T1);
  Layout(dialog);
  for (const AdjustRow& row : kAdjustRows) SetUpRow(dialog, row);
  ShowValues(dialog);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  UpdateControls(dialog);
}

// Runs for typing and for text set by the program alike. The text is trimmed to a signed number
// first; the trackbar follows only when the result is a valid step, so a lone minus sign leaves it
// where it was.
void EditChanged(HWND dialog, const AdjustRow& row) {
  WCHAR text[kEditChars + 1] = {};
  GetDlgItemTextW(dialog, row.controls[kEdit], text, kEditChars + 1);
  TrimEditToNumber(dialog, row.controls[kEdit], text, TRUE, FALSE);
  LONG value = 0;
  if (StoreRow(dialog, row, &value)) SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_SETPOS, TRUE, value);
}

void TrackbarMoved(HWND dialog, const AdjustRow& row) {
  const LONG position = static_cast<LONG>(SendDlgItemMessageW(dialog, row.controls[kTrackbar], TBM_GETPOS, 0, 0));
  // StoreRow reads the edit and not the trackbar, so the up-down has to pass the new position on
  // to its edit before the store.
  SendDlgItemMessageW(dialog, row.controls[kUpDown], UDM_SETPOS32, 0, position);
  StoreRow(dialog, row, nullptr);
}

// Valid steps were already stored as they were typed; this catches text left in an edit that
// doesn't read as a permitted step. The first such row gets a message with its limits and the
// focus, and the dialog stays open.
BOOL Ok(HWND dialog) {
  const LONG type = DialogType();
  const RowIndex checked[] = {kBrightness, kContrast};
  const RowIndex density[] = {kDensity};
  // With type 2 the brightness and contrast rows are hidden, so density alone is looked at.
  const RowIndex* rows = type == 2 ? density : checked;
  const int count = type == 2 ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    const AdjustRow& row = kAdjustRows[rows[i]];
    if (StoreRow(dialog, row, nullptr)) continue;
    ShowTableMessageBox(dialog, 1, 2, row.message, MB_ICONWARNING, row.low(), row.high());
    SetDlgItemFocus(dialog, row.controls[kEdit]);
    return FALSE;
  }
  EndDialog(dialog, IDOK);
  return TRUE;
}

void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  BOOL changed = FALSE;
  if (doc && defaults)
    for (const AdjustRow& row : kAdjustRows) {
      // The comparison must precede the assignment. Once `changed` is set only the comparison is
      // skipped; each field is still copied, hidden rows included.
      changed = changed || doc->*row.field != defaults->*row.field;
      doc->*row.field = defaults->*row.field;
    }
  ShowValues(dialog);
  // Constraints and hint are worked out again only if a value really differed from its default.
  if (changed) {
    DoConstraints(0, dialog, nullptr, 0, -1, 0);
    DispHintControl(dialog, context, IDD_COLOR_ADJUST_T1);
  }
  UpdateControls(dialog);
}

}  // namespace

INT_PTR CALLBACK ColorAdjustT1DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The device hook sees each message first, WM_INITDIALOG included, and can answer it in place of
  // the code below.
  if (RunPopupDeviceHook(IDD_COLOR_ADJUST_T1, dialog, message, wParam, lParam, &answer)) return answer;
  if (message == WM_INITDIALOG) {
    Initialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  PageContext* context = ContextOf(dialog);
  // Messages that arrive before WM_INITDIALOG has stored the context end here.
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_CHANGE) {
        if (const AdjustRow* row = RowOf(id, kEdit)) EditChanged(dialog, *row);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK: Ok(dialog); return TRUE;
        case IDCANCEL: {
          DocDMode* doc = GetDocDMode(context);
          const DocDMode* backup = GetDialogBackupDMode(context);
          // Edits go straight into the block, so Cancel has to copy the whole of it back from the
          // backup made in Initialise.
          if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
        case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
        default: return FALSE;
      }
    }
    case WM_HSCROLL:
      // A trackbar sends its window handle in lParam; a standard scroll bar of the window sends 0
      // and belongs to no row.
      if (lParam)
        if (const AdjustRow* row = RowOf(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), kTrackbar)) {
          TrackbarMoved(dialog, *row);
          return TRUE;
        }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    default: return FALSE;
  }
}

namespace {
// The constructor of the static object registers the procedure under its name while the module's
// statics are initialised, so no explicit call is needed.
struct RegisterColorAdjustT1 {
  RegisterColorAdjustT1() { RegisterDialogProcedure("ColorAdjustT1DlgProc", ColorAdjustT1DlgProc); }
} g_registerColorAdjustT1;
}  // namespace
