// "Dlg_CropMark" (template 225): where the crop marks go (corners, centres or both), the corner
// type and length, their offsets, whether they follow imposition and duplex printing.
#include "cropmark.h"

#include <cstring>

#include "bitmapdraw.h"
#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "messageboxes.h"
#include "modules.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "unitcontrols.h"
#include "units.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// Runs the crop mark popup through the shared popup frame: kCropMark names the callbacks, and
// CropMarkDlgProc passes messages on to the frame except the spinners' steps. Accepted input goes
// straight into the page context's DocDMode while the dialog is open, and DrawPicture plans its
// marks from that same record. The tables kNumbers and kCombos tie controls to fields, so one
// routine serves several settings. Texts written by the code also raise EN_CHANGE, so the
// kPopupSpinnerEcho bit tells NumberChanged to leave the spinner alone. Ok reads the controls once
// more and refuses the first one without a usable value.
constexpr int kRangeLabelChars = 48;  // a label of at most 47 characters

// Pairs of a control and its help number, closed by a pair of zeros. A setting's label, edit,
// spinner and range label share one number.
const DWORD kHelp[] = {
    IDC_CM_Position_PARTNER, 40003, IDC_CM_Position, 40003, IDC_CM_CornerType_PARTNER, 40004,
    IDC_CM_CornerType, 40004, IDC_INFO_CM_CornerType, 40004, IDC_CM_CornerLength_PARTNER, 40005,
    IDC_CM_CornerLength, 40005, IDC_CM_CornerLength_PARTNER2, 40005, IDC_CM_CornerLength_PARTNER3, 40005,
    IDC_INFO_CM_CornerLength, 40005, IDC_INFO_CM_OffsetX, 40006, IDC_CM_Offset, 40006, IDC_CM_OffsetX_PARTNER, 40006,
    IDC_CM_OffsetX, 40006, IDC_CM_OffsetX_PARTNER2, 40006, IDC_CM_OffsetX_PARTNER3, 40006,
    IDC_CM_OffsetY_PARTNER, 40007, IDC_CM_OffsetY, 40007, IDC_CM_OffsetY_PARTNER2, 40007,
    IDC_CM_OffsetY_PARTNER3, 40007, IDC_CM_WithImposition_PARTNER, 40008, IDC_CM_WithImposition, 40008,
    IDC_INFO_CM_WithImposition, 40008, IDC_CM_WithDuplex, 40009, IDC_INFO_CM_WithDuplex, 40009,
    IDC_HINT_IMAGE, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

// Enable walks this list until it meets 0, so the closing zero has to stay last. A new setting's
// controls belong here too, or they stay usable when the document settings may not be changed.
const int kLocked[] = {IDC_CM_Position_PARTNER, IDC_CM_Position, IDC_CM_CornerType_PARTNER, IDC_CM_CornerType,
                       IDC_CM_CornerLength_PARTNER, IDC_CM_CornerLength, IDC_CM_CornerLength_PARTNER2,
                       IDC_CM_CornerLength_PARTNER3, IDC_CM_Offset, IDC_CM_OffsetX_PARTNER, IDC_CM_OffsetX,
                       IDC_CM_OffsetX_PARTNER2, IDC_CM_OffsetX_PARTNER3, IDC_CM_OffsetY_PARTNER, IDC_CM_OffsetY,
                       IDC_CM_OffsetY_PARTNER2, IDC_CM_OffsetY_PARTNER3, IDC_CM_WithImposition_PARTNER,
                       IDC_CM_WithImposition, IDC_CM_WithDuplex, IDC_CM_PICTURE, IDC_DEFAULT, 0};
// The controls that mean nothing while only centre marks are drawn. Enable loops over the whole
// array, so it has no closing zero.
const int kCornerControls[] = {IDC_CM_CornerType_PARTNER, IDC_CM_CornerType, IDC_CM_CornerLength_PARTNER,
                               IDC_CM_CornerLength, IDC_CM_CornerLength_PARTNER2, IDC_CM_CornerLength_PARTNER3};

// The three numbers, in tenths of a millimetre.
struct CropNumber {
  // The range label starts out as a format text, and Hide replaces it with the finished label.
  int edit, upDown, label;
  // Whether TrimEditToNumber is told to accept a minus sign: the length has none, the two offsets
  // do.
  BOOL minus;
  // Pointers to members let one routine read and store any of the three numbers. The field has 16
  // bits, so the range must lie within that type for the casts in NumberChanged and Ok to keep the
  // value.
  int16_t DocDMode::*field;
  RangePair FeatureRecord::*range;
  // The message Ok shows, completed with the two limits, when the edit's number is not accepted.
  int message;
};
// Ok checks the numbers in this order, so with two bad entries the user hears of the upper one
// first.
const CropNumber kNumbers[] = {
    {IDC_CM_CornerLength, IDC_CM_CornerLength_PARTNER2, IDC_CM_CornerLength_PARTNER3, FALSE,
     &DocDMode::nCM_CornerLength, &FeatureRecord::CM_CornerLengthRange, 604},
    {IDC_CM_OffsetX, IDC_CM_OffsetX_PARTNER2, IDC_CM_OffsetX_PARTNER3, TRUE, &DocDMode::nCM_OffsetX,
     &FeatureRecord::CM_OffsetXRange, 605},
    {IDC_CM_OffsetY, IDC_CM_OffsetY_PARTNER2, IDC_CM_OffsetY_PARTNER3, TRUE, &DocDMode::nCM_OffsetY,
     &FeatureRecord::CM_OffsetYRange, 606},
};

// A combo, the option table that fills it and the field that takes the chosen row's value. Command
// passes sizeof(int16_t) as the size of these fields, so a field of another width needs a change
// there as well.
struct ComboBinding {
  int control;
  LPCSTR table;
  int16_t DocDMode::*field;
};
const ComboBinding kCombos[] = {{IDC_CM_Position, "CM_Position", &DocDMode::nCM_Position},
                                {IDC_CM_CornerType, "CM_CornerType", &DocDMode::nCM_CornerType},
                                {IDC_CM_WithImposition, "CM_WithImposition", &DocDMode::nCM_WithImposition}};

// The frame gets the address of this handle through kCropMark; the functions here don't use it.
HWND g_tooltip = nullptr;

// Null for any other control; Command then lets the EN_CHANGE go on to its remaining tests.
const CropNumber* NumberOfEdit(int edit) {
  for (const CropNumber& n : kNumbers)
    if (n.edit == edit) return &n;
  return nullptr;
}
const CropNumber* NumberOfUpDown(int upDown) {
  for (const CropNumber& n : kNumbers)
    if (n.upDown == upDown) return &n;
  return nullptr;
}

// Without a feature record both limits are 0, which leaves 0 as the one number accepted.
void Limits(const CropNumber& n, LONG* low, LONG* high) {
  const FeatureRecord* record = DialogRecord();
  *low = record ? (record->*n.range).minimum : 0;
  *high = record ? (record->*n.range).maximum : 0;
}

// Answers a reference so that callers can set and clear bits in place. Without a sheet state the
// bits go to a static variable shared by all such calls.
DWORD& EditFlags(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

void ShowNumber(HWND dialog, PageContext* context, const CropNumber& n, LONG value) {
  WCHAR text[16] = {};
  FormatTenths(value, text, 16);
  // Setting the text sends EN_CHANGE before the call returns, and NumberChanged runs inside it.
  // The bit makes it skip the spinner, which is positioned below instead. It is cleared again here
  // in case no notice consumed it.
  EditFlags(context) |= kPopupSpinnerEcho;
  SetDlgItemTextW(dialog, n.edit, text);
  EditFlags(context) &= ~kPopupSpinnerEcho;
  SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, value);
}

void InvalidatePicture(HWND dialog) {
  InvalidatePreviewPane(dialog);
  // No erase is needed, since DrawPicture covers its whole rectangle in a single copy.
  if (HWND picture = GetDlgItem(dialog, IDC_CM_PICTURE)) InvalidateRect(picture, nullptr, FALSE);
}

// Shows all choices whichever control changed. The unnamed parameter is there for the signature
// RunPopupChange takes.
void ShowChoices(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const ComboBinding& b : kCombos) SelectOptionComboValue(dialog, b.control, doc->*b.field);
  CheckDlgButton(dialog, IDC_CM_WithDuplex, doc->bCM_WithDuplex ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (int id : kCornerControls) EnableDlgItemIfShown(dialog, id, doc->nCM_Position != CROP_MARKS_CENTRES);
  // This comes after the corner rule so that the lock wins over what the loop above has just
  // enabled.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// The numbers' ranges, text limits and range labels (the label's text is a format taking the
// two limits as tenths texts).
void Hide(HWND dialog, PageContext* context) {
  // A bit left set would make the first typed change pass for a spinner's echo and leave the
  // spinner at its old position.
  EditFlags(context) &= ~kPopupSpinnerEcho;
  for (const CropNumber& n : kNumbers) {
    LONG low = 0, high = 0;
    Limits(n, &low, &high);
    WCHAR lowText[16] = {}, highText[16] = {};
    FormatTenths(low, lowText, 16);
    FormatTenths(high, highText, 16);
    SendDlgItemMessageW(dialog, n.upDown, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(dialog, n.upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    // The minus sign can make the low limit the longer text. With limit texts of 5 and 4
    // characters the edit takes 5.
    const int longer = lstrlenW(lowText) > lstrlenW(highText) ? lstrlenW(lowText) : lstrlenW(highText);
    SendDlgItemMessageW(dialog, n.edit, EM_LIMITTEXT, static_cast<WPARAM>(longer), 0);
    WCHAR format[kRangeLabelChars] = {}, label[kRangeLabelChars] = {};
    // The label is both source and target: once replaced, it no longer holds the format. The
    // ranges can therefore be put in only once for each created dialog.
    GetDlgItemTextW(dialog, n.label, format, kRangeLabelChars);
    const QxvFormatArg limits[] = {QxvArg(static_cast<const WCHAR*>(lowText)),
                                   QxvArg(static_cast<const WCHAR*>(highText))};
    QxvCheckedFormatW(label, kRangeLabelChars, format, limits, 2);
    SetDlgItemTextW(dialog, n.label, label);
  }
}

// Rows go in before the selection, which needs them. An up-down control clamps a position to its
// range, so Hide must have set the ranges before the numbers are shown here.
void Fill(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  for (const ComboBinding& b : kCombos) FillOptionComboFromTable(dialog, b.control, b.table);
  ShowChoices(dialog, context, 0);
  if (doc)
    for (const CropNumber& n : kNumbers) ShowNumber(dialog, context, n, doc->*n.field);
}

// TRUE and the value when the edit holds a well-formed number within its limits.
BOOL ReadNumber(HWND dialog, const CropNumber& n, LONG* value) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, n.edit, text, 32);
  if (!IsWellFormedTenths(text)) return FALSE;
  LONG low = 0, high = 0;
  Limits(n, &low, &high);
  *value = ParseTenths(text);
  // An out-of-range number has already been written to *value by now, while a malformed text
  // leaves it untouched. Callers may use it only on TRUE.
  return *value >= low && *value <= high;
}

// Runs for typed text and for text set by the code alike. The field follows each acceptable state
// of the edit, so the picture moves while the user types.
void NumberChanged(HWND dialog, PageContext* context, const CropNumber& n) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, n.edit, text, 32);
  TrimEditToNumber(dialog, n.edit, text, n.minus, TRUE);
  // Read again because the trimming may have changed the edit's text.
  GetDlgItemTextW(dialog, n.edit, text, 32);
  // An echo is consumed by one notice. For typed text the spinner is moved to the number instead,
  // so that its next step starts from there.
  if (EditFlags(context) & kPopupSpinnerEcho)
    EditFlags(context) &= ~kPopupSpinnerEcho;
  else
    SendDlgItemMessageW(dialog, n.upDown, UDM_SETPOS32, 0, ParseTenths(text));
  LONG value = 0;
  // A half-typed entry such as a lone "-" is not well formed: the field keeps its last good value
  // and no message appears. The warning waits for Ok.
  if (ReadNumber(dialog, n, &value)) {
    doc->*n.field = static_cast<int16_t>(value);
    InvalidatePicture(dialog);
  }
  Enable(dialog, context);
  ValidateDlgItemRect(GetSheetUiState(context), dialog, n.upDown);
  if (HWND spinner = GetDlgItem(dialog, n.upDown)) InvalidateRect(spinner, nullptr, FALSE);
}

// The notice arrives before the control moves, so the new value is worked out here and written as
// tenths. The control's own position is not set.
void SpinnerDelta(HWND dialog, PageContext* context, const NMUPDOWN* change) {
  const CropNumber* n = NumberOfUpDown(GetDlgCtrlID(change->hdr.hwndFrom));
  if (!n) return;
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // Added in 64 bits so that the sum cannot overflow before it is clamped. With an upper limit of
  // 100, position 98 and a step of 5 give 103, which becomes 100.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  WCHAR text[16] = {};
  FormatTenths(static_cast<LONG>(value), text, 16);
  // Has to be set before the text: the EN_CHANGE raised by the next line makes NumberChanged store
  // the value and clear the bit.
  EditFlags(context) |= kPopupSpinnerEcho;
  SetDlgItemTextW(dialog, n->edit, text);
}

// The storing half of RunPopupChange, with ShowChoices as the showing half. A combo without a
// selected row leaves its field as it was.
void StoreChoice(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (control == IDC_CM_WithDuplex) {
    doc->bCM_WithDuplex = IsDlgButtonChecked(dialog, IDC_CM_WithDuplex) == BST_CHECKED ? 1 : 0;
    return;
  }
  for (const ComboBinding& b : kCombos)
    if (b.control == control)
      if (const OptionEntry* row = GetSelectedOptionRow(dialog, control)) doc->*b.field = static_cast<int16_t>(row->value);
}

// Declared ahead because Command passes the descriptor on, while the descriptor itself names
// Command.
extern const PopupDescriptor kCropMark;

// TRUE means the notice was dealt with here; anything else answers FALSE.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE)
    if (const CropNumber* n = NumberOfEdit(id)) {
      NumberChanged(dialog, context, *n);
      return TRUE;
    }
  // Sent when the user accepts a row; closing the list without a choice sends a different notice.
  if (code == CBN_SELENDOK)
    for (const ComboBinding& b : kCombos)
      if (b.control == id) {
        RunPopupChange(kCropMark, dialog, context, id, &(doc->*b.field), sizeof(int16_t), StoreChoice, ShowChoices);
        InvalidatePicture(dialog);
        return TRUE;
      }
  // The picture is not repainted here, because neither the sheet nor the mark plan reads
  // bCM_WithDuplex.
  if (code == BN_CLICKED && id == IDC_CM_WithDuplex) {
    RunPopupChange(kCropMark, dialog, context, id, &doc->bCM_WithDuplex, sizeof doc->bCM_WithDuplex, StoreChoice,
                   ShowChoices);
    return TRUE;
  }
  return FALSE;
}

BOOL Refuse(HWND dialog, int control) {
  SetDlgItemFocus(dialog, control);
  return FALSE;
}

// Stores as it goes: when a later control is refused, the values taken before it stay in the
// record. A refusal puts the focus on the control concerned.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  for (const ComboBinding& b : kCombos) {
    const OptionEntry* row = GetSelectedOptionRow(dialog, b.control);
    // A combo without a selection is refused without a message; only the numbers have a warning.
    if (!row) return Refuse(dialog, b.control);
    doc->*b.field = static_cast<int16_t>(row->value);
  }
  doc->bCM_WithDuplex = IsDlgButtonChecked(dialog, IDC_CM_WithDuplex) == BST_CHECKED ? 1 : 0;
  for (const CropNumber& n : kNumbers) {
    LONG value = 0;
    if (ReadNumber(dialog, n, &value)) {
      doc->*n.field = static_cast<int16_t>(value);
      continue;
    }
    LONG low = 0, high = 0;
    Limits(n, &low, &high);
    WCHAR lowText[16] = {}, highText[16] = {};
    FormatTenths(low, lowText, 16);
    FormatTenths(high, highText, 16);
    WCHAR warning[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS];
    BuildRangeWarningTexts(n.message, lowText, highText, warning, MESSAGE_BOX_TEXT_CHARS * 3);
    GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
    MessageBoxW(dialog, warning, caption, MB_OK | MB_ICONWARNING);
    return Refuse(dialog, n.edit);
  }
  return TRUE;
}

// Copies the seven crop mark fields and leaves the rest of the record alone. The controls are not
// touched here; only the picture is marked for repainting.
void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !defaults) return;
  doc->nCM_Position = defaults->nCM_Position;
  doc->nCM_CornerType = defaults->nCM_CornerType;
  doc->nCM_CornerLength = defaults->nCM_CornerLength;
  doc->nCM_OffsetX = defaults->nCM_OffsetX;
  doc->nCM_OffsetY = defaults->nCM_OffsetY;
  doc->nCM_WithImposition = defaults->nCM_WithImposition;
  doc->bCM_WithDuplex = defaults->bCM_WithDuplex;
  InvalidatePicture(dialog);
}

// The image's size is used for the mask too, so both bitmaps of a pair must be equally large. An
// image that does not load draws nothing.
void BlitMark(HDC dc, const CropMarkPlacement& m) {
  HBITMAP image = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(m.image));
  HBITMAP mask = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(m.mask));
  BITMAP size{};
  if (image && GetObjectW(image, sizeof size, &size))
    DrawMaskedBitmap(dc, m.x, m.y, image, mask, 0, 0, size.bmWidth, size.bmHeight);
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

// Falls back to plain white when the tile cannot be loaded or has no size.
void TileBackground(HDC dc, const RECT& area, int bitmapId) {
  HBITMAP tile = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(bitmapId));
  BITMAP size{};
  if (!tile || !GetObjectW(tile, sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0) {
    if (tile) DeleteObject(tile);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  TileBitmap(dc, area, tile, SIZE{size.bmWidth, size.bmHeight});
  DeleteObject(tile);
}

// Composed off screen and copied in one piece.
void DrawPicture(PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const RECT& whole = item->rcItem;
  const int width = whole.right - whole.left, height = whole.bottom - whole.top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(item->hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT local{0, 0, width, height};
  // The tiles start 2 pixels inside, so this fill supplies the rim around them.
  FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT area{2, 2, width - 2, height - 2};
  TileBackground(memory, area, CropMarkBackground(GetCropMarkSheet(*doc)));
  CropMarkPlacement marks[10];
  // With the inset of 2 and this extra pixel the plan starts at (3, 3). With no offsets, a
  // portrait sheet's first corner mark lands at 3 + 47 = 50 across and 3 + 21 = 24 down.
  const int count = PlanCropMarks(*doc, area.left + 1, area.top + 1, marks, 10);
  for (int i = 0; i < count; ++i) BlitMark(memory, marks[i]);
  // Drawn after the marks so that the frame stays on top at the edges.
  DrawSunkenFrame(memory, &local);
  BitBlt(item->hDC, whole.left, whole.top, width, height, memory, 0, 0, SRCCOPY);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

BOOL Draw(HWND, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_CM_PICTURE) {
    DrawPicture(context, item);
    return TRUE;
  }
  return DrawOptionRowItem(item);
}

// Filled by position. Hide, Fill and Enable have the same signature, so swapping them would still
// compile but run the wrong one.
const PopupDescriptor kCropMark = {
    IDD_CROP_MARK, g_Disp_Dlg_CropMark, kHelp, 40002, kLocked, &g_tooltip, TRUE, nullptr, nullptr, nullptr, 0,
    Hide, Fill, Enable, Command, Ok, Defaults, nullptr, Draw, 0, nullptr, FALSE, nullptr,
};

// The corner marks' bitmaps by corner (1-4): for length 0, type 2, type 3, any other type.
struct CornerBitmaps {
  // image[i] and mask[i] belong together; PlanCropMarks picks i once for all corners.
  int image[4], mask[4];
};
// The order is top left, bottom left, top right, bottom right, and must match the at[] array of
// PlanCropMarks.
const CornerBitmaps kCorners[4] = {
    {{11207, 11191, 11199, 11183}, {11208, 11192, 11200, 11184}},
    {{11205, 11189, 11197, 11181}, {11206, 11190, 11198, 11182}},
    {{11211, 11195, 11203, 11187}, {11212, 11196, 11204, 11188}},
    {{11209, 11193, 11201, 11185}, {11210, 11194, 11202, 11186}},
};

// A near-side position moves 4 pixels towards the page for a negative offset and away for a
// positive one; a far-side position the other way round.
int Adjust(int offset, bool far) {
  // Only the sign counts: offsets of 3 and 300 move a mark equally far. For 20 a near mark moves
  // by -4 and a far one by 4, so the marks spread apart.
  if (offset == 0) return 0;
  const int near = offset < 0 ? 4 : -4;
  return far ? -near : near;
}

}  // namespace

// Judges the opening characters only: "-5" and ".5" pass, "-.5" and "--5" do not, and "5.5.5"
// passes. An empty text passes as well, so its fate rests on ParseTenths and the limits.
BOOL IsWellFormedTenths(LPCWSTR text) {
  if (!text) return FALSE;
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  if (*p == u'-') {
    if (p[1] == 0 || p[1] == u'-' || p[1] == u'.') return FALSE;
    ++p;
  }
  // Only an unsigned text can start with a point here, since "-." was refused above.
  if (*p == u'.' && (p[1] == 0 || p[1] == u'-' || p[1] == u'.')) return FALSE;
  return TRUE;
}

CropMarkSheet GetCropMarkSheet(const DocDMode& doc) {
  const BOOL spread = doc.nDuplex == DUPLEX_BOOKLET || doc.nDuplex == DUPLEX_BOOKLET_NO_REDUCTION || doc.bLayout || doc.bMusenToji;
  int nup = doc.bNup ? doc.nNup : 0;
  // A poster spreads one page over several sheets, so it counts as no n-up.
  if (nup >= NUP_POSTER_2X2 && nup <= NUP_POSTER_4X4) nup = 0;
  int orientation = doc.nOrientation == SHEET_LANDSCAPE ? SHEET_LANDSCAPE : SHEET_PORTRAIT;
  // A spread turns the sheet for 1, 4, 9 or 16 pages. With 2 or 6 the n-up itself turns it, and a
  // spread cancels that. Portrait 2 in 1 gives landscape without a spread and portrait with one;
  // other n-up values never turn.
  const bool turn = (nup == 0 || nup == NUP_4_IN_1 || nup == NUP_9_IN_1 || nup == NUP_16_IN_1) ? spread != 0
                    : (nup == NUP_2_IN_1 || nup == NUP_6_IN_1)                           ? spread == 0
                                                                                         : false;
  if (turn) orientation = orientation == SHEET_PORTRAIT ? SHEET_LANDSCAPE : SHEET_PORTRAIT;
  return {orientation, spread};
}

int CropMarkBackground(const CropMarkSheet& sheet) {
  if (sheet.orientation == SHEET_PORTRAIT) return sheet.spread ? 11176 : 11173;
  return sheet.spread ? 11175 : 11174;
}

// Two sets of four corners and two centres make the 10 marks at most. A position that is neither
// corners nor centres gives 0.
int PlanCropMarks(const DocDMode& doc, int left, int top, CropMarkPlacement* marks, int capacity) {
  const CropMarkSheet sheet = GetCropMarkSheet(doc);
  const bool portrait = sheet.orientation == SHEET_PORTRAIT;
  int count = 0;
  auto add = [&](int image, int mask, int x, int y) {
    // Marks beyond the capacity are dropped and not counted, so the answer never exceeds the
    // array.
    if (count < capacity) marks[count++] = {image, mask, x, y};
  };
  const int ox = doc.nCM_OffsetX, oy = doc.nCM_OffsetY;
  // With left 3 and a positive offset, near 47 becomes 46 and far 137 becomes 144.
  auto hx = [&](int p, bool far) { return left + p + Adjust(ox, far); };
  auto vy = [&](int p, bool far) { return top + p + Adjust(oy, far); };
  // A length of 0 decides before the type is looked at.
  const int column = doc.nCM_CornerLength == 0 ? 0 : doc.nCM_CornerType == CROP_CORNER_TYPE_2 ? 1 : doc.nCM_CornerType == CROP_CORNER_TYPE_3 ? 2 : 3;
  if (doc.nCM_Position == CROP_MARKS_CORNERS || doc.nCM_Position == CROP_MARKS_CORNERS_AND_CENTRES) {
    // The second set needs a spread in either case; CROP_IMPOSITION_ON also requires one of the
    // repeat layouts.
    const bool second = sheet.spread && (doc.nCM_WithImposition == CROP_IMPOSITION_SPREAD ||
                                         (doc.nCM_WithImposition == CROP_IMPOSITION_ON && doc.bLayout == 1 && doc.nLayoutMode >= LAYOUT_REPEAT_2_IN_1 &&
                                          doc.nLayoutMode <= LAYOUT_TWO_REPEAT_R_D));
    for (int set = 0; set < (second ? 2 : 1); ++set) {
      // The first set lies at 21 and 163, around the whole spread. The second adds the inner edges
      // 109 and 75, so that the pages run from 21 to 75 and from 109 to 163, each with four
      // corners.
      const int s = set ? 109 : 21, s2 = set ? 75 : 163;
      POINT at[4];
      if (portrait) {
        at[0] = {hx(47, false), vy(s, false)};
        at[1] = {hx(47, false), vy(s2, true)};
        at[2] = {hx(137, true), vy(s, false)};
        at[3] = {hx(137, true), vy(s2, true)};
      } else {
        at[0] = {hx(s, false), vy(47, false)};
        at[1] = {hx(s, false), vy(137, true)};
        at[2] = {hx(s2, true), vy(47, false)};
        at[3] = {hx(s2, true), vy(137, true)};
      }
      for (int c = 0; c < 4; ++c) add(kCorners[c].image[column], kCorners[c].mask[column], at[c].x, at[c].y);
    }
  }
  // Centre marks sit on the left and right edges in portrait, on the top and bottom edges in
  // landscape. Only the offset across that edge moves them; the 91 along it is fixed, and corner
  // type and length play no part.
  if (doc.nCM_Position == CROP_MARKS_CENTRES || doc.nCM_Position == CROP_MARKS_CORNERS_AND_CENTRES) {
    const int image = portrait ? 11177 : 11179, mask = portrait ? 11178 : 11180;
    if (portrait) {
      add(image, mask, hx(47, false), top + 91);
      add(image, mask, hx(141, true), top + 91);
    } else {
      add(image, mask, left + 91, vy(47, false));
      add(image, mask, left + 91, vy(141, true));
    }
  }
  return count;
}

INT_PTR CALLBACK CropMarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The spinners write tenths into their edits; the frame's own spinners know only whole numbers.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
    // Without a stored page context no text is written, but the notice still counts as handled.
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (context) SpinnerDelta(dialog, context, reinterpret_cast<const NMUPDOWN*>(lParam));
    return TRUE;
  }
  return RunPopupProcedure(kCropMark, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object below registers the procedure under its name during static
// initialisation. The order between source files is not fixed there, so the registration must not
// rely on another file's globals having been constructed.
struct RegisterCropMark {
  RegisterCropMark() { RegisterDialogProcedure("CropMarkDlgProc", CropMarkDlgProc); }
} g_registerCropMark;
}  // namespace
