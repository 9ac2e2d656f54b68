// "Dlg_SetBindShift" (template 117): the binding margin of the front and back sides in whole
// millimetres or hundredths of an inch, whether the back takes the front's, and the mode.
#include <cstring>
#include <initializer_list>

#include "bindingrules.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "textfit.h"
#include "unitcontrols.h"
#include "units.h"
#include "wingdi.h"
#include "winformat.h"
#include "winuser.h"

namespace {

// Runs a dialog that edits a front and a back margin, each kept as a pair of whole millimetres and
// hundredths of an inch. The procedure hands its messages to RunPopupProcedure with kBindShift,
// whose callbacks fill the controls, react to edits and store the result in the live DocDMode
// block. Reading and showing a margin both depend on the unit held in that block, so the unit must
// be right before either is done. Text written by the code is marked with a bit in the sheet's
// echo flags, which the edit handler consumes. When the back takes the front's margin, both halves
// of the front pair are copied.
HWND g_tooltip = nullptr;

// One margin: its edit, up-down and label, its pair and its limits in whole millimetres.
struct Margin {
  // Pointers to members let the same code read and write either side. EditChanged recognises the
  // front margin by comparing addresses with kFront, so pass kFront and kBack themselves and not
  // copies of them.
  int edit, upDown, label;
  int16_t DocDMode::*mm;
  int16_t DocDMode::*inch;
  LONG (*low)();
  LONG (*high)();
};
const Margin kFront = {IDC_BindShift_Front, IDC_BindShift_Front_PARTNER2, IDC_BindShift_Front_PARTNER3,
                       &DocDMode::nBindingUp, &DocDMode::nBindingUp_Inch, GetBindShiftFrontMin, GetBindShiftFrontMax};
const Margin kBack = {IDC_BindShift_Back, IDC_BindShift_Back_PARTNER2, IDC_BindShift_Back_PARTNER3,
                      &DocDMode::nBindingDown, &DocDMode::nBindingDown_Inch, GetBindShiftBackMin, GetBindShiftBackMax};

// The unit comes from the document and not from the radios, which already show the new choice
// while UnitChanged still reads the old texts.
BOOL IsInch(const DocDMode* doc) { return doc->byBindingUnit == BINDING_UNIT_INCH; }

// The limits in the unit: whole millimetres, or hundredths of an inch rounded inwards.
void Limits(const Margin& m, BOOL inch, LONG* low, LONG* high) {
  *low = m.low();
  *high = m.high();
  // The low limit is rounded up and the high one down, so a value accepted in inches does not
  // leave the millimetre range. Limits of 10 and 30 mm become 10253 / 254 = 40 and 30000 / 254 =
  // 118 hundredths.
  if (inch) {
    *low = (*low * 1000 + 253) / 254;
    *high = *high * 1000 / 254;
  }
}

// Rounds to the nearest hundredth for margins that are not negative: 10 mm gives 10127 / 254 = 39.
// This can fall just below the limit of 40 that Limits computes for the same 10 mm, which is why
// UnitChanged reads the converted values again with clamping.
LONG MmToHundredths(LONG mm) { return (mm * 1000 + 127) / 254; }
// Rounds twice, first to tenths of a millimetre and then to whole ones. 118 gives 29972, then 300
// tenths, then 30 mm; 53 gives 13462, then 135 tenths, then 14 mm.
LONG HundredthsToMm(LONG v) { return ((v * 254 + 50) / 100 + 5) / 10; }

// The value must already be in the unit given: hundredths for inches, whole millimetres otherwise.
void FormatValue(BOOL inch, LONG value, LPWSTR out, int cch) {
  if (inch) FormatHundredths(value, out, cch);
  else {
    const QxvFormatArg arg = QxvArg(static_cast<int>(value));
    QxvCheckedFormatW(out, static_cast<size_t>(cch), u"%d", &arg, 1);
  }
}

// Depends on the document's unit, so it has to run again after each unit change and before the
// margins are shown in the new unit.
void ShowRanges(HWND dialog, const DocDMode* doc) {
  const BOOL inch = IsInch(doc);
  for (const Margin* m : {&kFront, &kBack}) {
    LONG low = 0, high = 0;
    Limits(*m, inch, &low, &high);
    WCHAR a[32], b[32], label[96];
    FormatValue(inch, low, a, 32);
    FormatValue(inch, high, b, 32);
    // The longer of the two limit texts sets how many characters can be typed. The limit holds for
    // typing only; text set by the program is not cut by it.
    SendDlgItemMessageW(dialog, m->edit, EM_LIMITTEXT, lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b), 0);
    SendDlgItemMessageW(dialog, m->upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    const QxvFormatArg args[] = {QxvArg(a), QxvArg(b)};
    QxvCheckedFormatW(label, 96, inch ? u"inch [%s...%s]" : u"mm [%s...%s]", args, 2);
    SetDlgItemTextW(dialog, m->label, label);
  }
}

// Gives a reference in every case, so callers can set and clear bits without a check; with no
// sheet state the bits land in a shared dummy.
DWORD& Echo(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

// Setting the text raises EN_CHANGE before SetDlgItemTextW returns, so EditChanged runs inside
// this call. Callers set the echo bit first, and the up-down gets its position here from the
// stored value instead.
void ShowMargin(HWND dialog, PageContext* context, const Margin& m) {
  const DocDMode* doc = GetDocDMode(context);
  const BOOL inch = IsInch(doc);
  const LONG value = inch ? doc->*m.inch : doc->*m.mm;
  WCHAR text[32];
  FormatValue(inch, value, text, 32);
  SetDlgItemTextW(dialog, m.edit, text);
  SendDlgItemMessageW(dialog, m.upDown, UDM_SETPOS32, 0, value);
}

// Reads one margin into its pair; without clamp an empty or out-of-range text fails, with clamp
// the value is pulled to the nearer limit.
BOOL ValidateMargin(HWND dialog, PageContext* context, const Margin& m, BOOL clamp) {
  // Text, limits and range check are all in the document's current unit; the other half of the
  // pair is derived from the accepted value. On failure the document keeps its former pair.
  DocDMode* doc = GetDocDMode(context);
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, m.edit, text, 32);
  // An empty edit fails even with clamping, because there is no value to pull to a limit.
  if (!text[0]) return FALSE;
  const BOOL inch = IsInch(doc);
  LONG low = 0, high = 0;
  Limits(m, inch, &low, &high);
  // Millimetres are cut to whole ones here, since the pair's metric half has no decimals.
  LONG v = inch ? ParseHundredths(text) : ParseHundredths(text) / 100;
  if (v < low || v > high) {
    if (!clamp) return FALSE;
    v = v < low ? low : high;
  }
  // Both halves are written together so that they describe the same margin. The typed half is
  // stored as it stands and only the other is rounded, for example 40 hundredths with 10 mm.
  if (inch) {
    doc->*m.inch = static_cast<int16_t>(v);
    doc->*m.mm = static_cast<int16_t>(HundredthsToMm(v));
  } else {
    doc->*m.mm = static_cast<int16_t>(v);
    doc->*m.inch = static_cast<int16_t>(MmToHundredths(v));
  }
  return TRUE;
}

// Copies the inch half too instead of deriving it again, so front and back are equal in both
// units.
void CopyFrontToBack(DocDMode* doc) {
  doc->nBindingDown = doc->nBindingUp;
  doc->nBindingDown_Inch = doc->nBindingUp_Inch;
}

void ShowRadios(HWND dialog, const DocDMode* doc) {
  CheckDlgButton(dialog, IDC_UserPaper_MM, IsInch(doc) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, IDC_UserPaper_Inch, IsInch(doc) ? BST_CHECKED : BST_UNCHECKED);
  const BOOL autoMode = doc->nBindingMode == BINDING_MODE_AUTO;
  CheckDlgButton(dialog, IDC_BindShift_Parallel, autoMode ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, IDC_BindShift_Auto, autoMode ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_BindShift_Same, doc->bBindingSame ? BST_CHECKED : BST_UNCHECKED);
}

// The one-sided rule is applied before anything is shown, so the back edit and the check box
// already display the copied state.
void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // One-sided printing has no back of its own (after the backup, so Cancel undoes it).
  if (doc->nDuplex == DUPLEX_ONE_SIDED) {
    CopyFrontToBack(doc);
    doc->bBindingSame = 1;
  }
  for (const Margin* m : {&kFront, &kBack}) {
    SendUpDownSetBuddy(dialog, m->upDown, m->edit);
    SendUpDownSetBase(dialog, m->upDown, 10);
  }
  ShowRanges(dialog, doc);
  // EditChanged consumes the echo bit on the first notification, so it is set again before the
  // second margin. The clearing after both covers a text that raised no notification; a bit left
  // over would swallow the user's next edit.
  Echo(context) |= 1;
  ShowMargin(dialog, context, kFront);
  Echo(context) |= 1;
  ShowMargin(dialog, context, kBack);
  Echo(context) &= ~1u;
  ShowRadios(dialog, doc);
}

void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const BOOL simplex = doc->nDuplex == DUPLEX_ONE_SIDED;
  EnableDlgItemIfShown(dialog, IDC_BindShift_Same, !simplex);
  // The back controls are open only for two-sided printing with its own back margin. One-sided
  // printing locks the check box as well, matching the flag Fill has forced on.
  const BOOL back = !simplex && !doc->bBindingSame;
  for (int id : {IDC_BindShift_Back_PARTNER, IDC_BindShift_Back, IDC_BindShift_Back_PARTNER2, IDC_BindShift_Back_PARTNER3})
    EnableDlgItemIfShown(dialog, id, back);
}

// The limits are handed over both as numbers and as finished texts. In inches each limit is split
// into whole and hundredths, so 118 goes in as 1 and 18, which is why message 41 gets four values
// and message 40 two.
void WarnMargin(HWND dialog, const Margin& m, BOOL inch) {
  LONG low = 0, high = 0;
  Limits(m, inch, &low, &high);
  WCHAR text[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS] = {};
  WCHAR lowText[24], highText[24];
  FormatLimitText(low, inch ? 2 : 0, lowText, 24);
  FormatLimitText(high, inch ? 2 : 0, highText, 24);
  if (inch) {
    const LONG values[] = {low / 100, low % 100, high / 100, high % 100};
    BuildRangeWarningWith(41, values, 4, text, MESSAGE_BOX_TEXT_CHARS * 3, lowText, highText);
  } else {
    const LONG values[] = {low, high};
    BuildRangeWarningWith(40, values, 2, text, MESSAGE_BOX_TEXT_CHARS * 3, lowText, highText);
  }
  GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
  // MessageBoxW returns only when the box is closed, so the focus lands on the faulty edit
  // afterwards.
  SetDlgItemFocus(dialog, m.edit);
}

BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // The unit is stored first because ValidateMargin reads both texts by it.
  doc->byBindingUnit = IsDlgButtonChecked(dialog, IDC_UserPaper_MM) == BST_CHECKED ? BINDING_UNIT_MM : BINDING_UNIT_INCH;
  doc->bBindingSame = IsDlgButtonChecked(dialog, IDC_BindShift_Same) == BST_CHECKED ? 1 : 0;
  if (!ValidateMargin(dialog, context, kFront, FALSE)) {
    WarnMargin(dialog, kFront, IsInch(doc));
    return FALSE;
  }
  // With the shared margin the back edit is not read at all; the front pair just validated is
  // copied. Otherwise a bad back text stops here, with the unit, the flag and the front margin
  // already stored.
  if (doc->bBindingSame)
    CopyFrontToBack(doc);
  else if (!ValidateMargin(dialog, context, kBack, FALSE)) {
    WarnMargin(dialog, kBack, IsInch(doc));
    return FALSE;
  }
  doc->nBindingMode =
      IsDlgButtonChecked(dialog, IDC_BindShift_Parallel) == BST_CHECKED ? BINDING_MODE_PARALLEL : BINDING_MODE_AUTO;
  return TRUE;
}

// Changes only the document and leaves the controls alone. The inch halves are computed from the
// default millimetres, not taken from the defaults: 10 mm always gives 39 hundredths.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  doc->nBindingMode = defaults->nBindingMode;
  doc->bBindingSame = defaults->bBindingSame;
  doc->nBindingUp = defaults->nBindingUp;
  doc->nBindingDown = defaults->nBindingDown;
  doc->byBindingUnit = defaults->byBindingUnit;
  doc->nBindingUp_Inch = static_cast<int16_t>(MmToHundredths(doc->nBindingUp));
  doc->nBindingDown_Inch = static_cast<int16_t>(MmToHundredths(doc->nBindingDown));
  if (doc->bBindingSame) CopyFrontToBack(doc);
}

// Declared early because Command passes the descriptor to RunPopupChange, while the descriptor
// itself needs the address of Command.
extern const PopupDescriptor kBindShift;

// Runs for typed text and for text the code has set. The text is read again after trimming, so the
// up-down, the document and the copied back text all use what the edit really holds.
void EditChanged(HWND dialog, PageContext* context, const Margin& m) {
  DocDMode* doc = GetDocDMode(context);
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, m.edit, text, 32);
  const BOOL inch = IsInch(doc);
  TrimEditToNumber(dialog, m.edit, text, FALSE, inch);
  GetDlgItemTextW(dialog, m.edit, text, 32);
  const LONG position = inch ? ParseHundredths(text) : (ParseTenths(text) + 5) / 10;
  // The echo bit means that the up-down or ShowMargin caused this change and takes care of the
  // position itself. The bit is used up by one notification.
  if (Echo(context) & 1)
    Echo(context) &= ~1u;
  else
    SendDlgItemMessageW(dialog, m.upDown, UDM_SETPOS32, 0, position);
  // No clamping while the user types: a half-finished number stays in the edit, and the document
  // keeps the last valid margin.
  ValidateMargin(dialog, context, m, FALSE);
  // Writing the front's text into the back edit raises its own EN_CHANGE, and that nested call
  // stores the back pair.
  if (&m == &kFront && doc->bBindingSame) SetDlgItemTextW(dialog, kBack.edit, text);
}

void UnitChanged(HWND dialog, PageContext* context, int clicked) {
  DocDMode* doc = GetDocDMode(context);
  // Both edits must be read before the unit changes, since their texts are still in the old one.
  // Clamping makes sure that a valid number is what gets converted.
  ValidateMargin(dialog, context, kFront, TRUE);
  ValidateMargin(dialog, context, kBack, TRUE);
  const uint8_t before = doc->byBindingUnit;
  doc->byBindingUnit = IsDlgButtonChecked(dialog, IDC_UserPaper_MM) == BST_CHECKED ? BINDING_UNIT_MM : BINDING_UNIT_INCH;
  const LONG answer = DoConstraints(0, dialog, g_tooltip, clicked, -1, 0);
  // Either answer takes the unit back, and the radios have to follow. The ranges and margins below
  // are then shown again in the old unit.
  if (answer == 100 || answer == 101) {
    doc->byBindingUnit = before;
    ShowRadios(dialog, doc);
  }
  DispHintControl(dialog, context, IDD_SET_BIND_SHIFT);
  ShowRanges(dialog, doc);
  // The first pass shows the converted margins and reads them back with clamping; the second shows
  // what was stored. With a low limit of 10 mm, a margin of 10 mm converts to 39 hundredths, is
  // pulled up to 40, and only the second pass displays that.
  for (int pass = 0; pass < 2; ++pass) {
    Echo(context) |= 1;
    ShowMargin(dialog, context, kFront);
    Echo(context) |= 1;
    ShowMargin(dialog, context, kBack);
    Echo(context) &= ~1u;
    if (pass == 0) {
      ValidateMargin(dialog, context, kFront, TRUE);
      ValidateMargin(dialog, context, kBack, TRUE);
    }
  }
  Enable(dialog, context);
}

// StoreMode and StoreSame write the clicked choice into the document, and ShowChoices sets the
// radios and the check box from it; RunPopupChange gets them as callbacks.
void StoreMode(HWND dialog, PageContext* context, LONG) {
  GetDocDMode(context)->nBindingMode =
      IsDlgButtonChecked(dialog, IDC_BindShift_Parallel) == BST_CHECKED ? BINDING_MODE_PARALLEL : BINDING_MODE_AUTO;
}
void StoreSame(HWND dialog, PageContext* context, LONG) {
  GetDocDMode(context)->bBindingSame = IsDlgButtonChecked(dialog, IDC_BindShift_Same) == BST_CHECKED ? 1 : 0;
}
void ShowChoices(HWND dialog, PageContext* context, LONG) { ShowRadios(dialog, GetDocDMode(context)); }

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (!doc) return FALSE;
  if (code == EN_CHANGE && (id == kFront.edit || id == kBack.edit)) {
    EditChanged(dialog, context, id == kFront.edit ? kFront : kBack);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_UserPaper_MM:
    case IDC_UserPaper_Inch: UnitChanged(dialog, context, id); return TRUE;
    case IDC_BindShift_Parallel:
    case IDC_BindShift_Auto:
      RunPopupChange(kBindShift, dialog, context, id, &doc->nBindingMode, 1, StoreMode, ShowChoices);
      InvalidateRect(GetDlgItem(dialog, IDC_BindShift_PICTURE), nullptr, TRUE);
      return TRUE;
    case IDC_BindShift_Same:
      RunPopupChange(kBindShift, dialog, context, id, &doc->bBindingSame, 1, StoreSame, ShowChoices);
      // The flag is looked at again after the protocol, because the change may not have stood.
      // Only if it is set does the back take the front's pair, shown under the echo bit.
      if (doc->bBindingSame) {
        CopyFrontToBack(doc);
        Echo(context) |= 1;
        ShowMargin(dialog, context, kBack);
        Echo(context) &= ~1u;
      }
      Enable(dialog, context);
      return TRUE;
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->code != UDN_DELTAPOS) return FALSE;
  const int id = GetDlgCtrlID(header->hwndFrom);
  const Margin* m = id == kFront.upDown ? &kFront : id == kBack.upDown ? &kBack : nullptr;
  if (!m) return FALSE;
  auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  LONG low = 0, high = 0;
  // The range is taken from the control, where ShowRanges has put it in the shown unit.
  SendMessageW(header->hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  LONG value = change->iPos + change->iDelta;
  value = value < low ? low : value > high ? high : value;
  // The control moves itself after this notification, so EditChanged must not set the position as
  // well. The zero result below is what allows that move.
  Echo(context) |= 1;
  WCHAR text[32];
  FormatValue(IsDlgButtonChecked(dialog, IDC_UserPaper_MM) == BST_CHECKED ? FALSE : TRUE, value, text, 32);
  SetDlgItemTextW(dialog, m->edit, text);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  return TRUE;
}

// The picture of the shift: by the mode, the printed sheet's orientation and the binding edge.
struct ShiftPicture {
  BOOL autoMode;
  BOOL portrait;
  std::initializer_list<LONG> edges;  // empty: any other edge
  int image, mask;
};
// The first matching row wins, so the row with no edges has to stand after the specific rows of
// its mode and orientation. Parallel, portrait and edge 6 give 1026 and 1038; an edge not listed
// there gives 1024 and 1036.
const ShiftPicture kPictures[] = {
    {FALSE, TRUE, {1, 16}, 1025, 1037}, {FALSE, TRUE, {6, 17}, 1026, 1038},  {FALSE, TRUE, {7}, 1074, 1075},
    {FALSE, TRUE, {}, 1024, 1036},      {FALSE, FALSE, {2, 17}, 1029, 1041}, {FALSE, FALSE, {3}, 1076, 1077},
    {FALSE, FALSE, {5, 16}, 1028, 1040}, {FALSE, FALSE, {}, 1027, 1039},     {TRUE, TRUE, {1, 16}, 1031, 1043},
    {TRUE, TRUE, {6, 17}, 1032, 1044},  {TRUE, TRUE, {7}, 1078, 1079},       {TRUE, TRUE, {}, 1030, 1042},
    {TRUE, FALSE, {2, 17}, 1035, 1047}, {TRUE, FALSE, {3}, 1080, 1081},      {TRUE, FALSE, {5, 16}, 1034, 1046},
    {TRUE, FALSE, {}, 1033, 1045},
};

BOOL DrawItem(HWND, PageContext* context, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != IDC_BindShift_PICTURE) return FALSE;
  const DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = DialogRecord();
  if (!doc) return TRUE;
  const BOOL autoMode = doc->nBindingMode == BINDING_MODE_AUTO;
  const BOOL portrait = GetEffectiveOrientation(record, doc->nOrientation, doc) == SHEET_PORTRAIT;
  const LONG edge = GetEffectiveBindingEdge(record, doc->nOrientation, doc);
  for (const ShiftPicture& p : kPictures) {
    if (p.autoMode != autoMode || p.portrait != portrait) continue;
    bool match = p.edges.size() == 0;
    for (LONG e : p.edges) match = match || e == edge;
    if (!match) continue;
    DrawItemPicture(item, p.image, p.mask, 0);
    break;
  }
  return TRUE;
}

// Pairs of control and help number, ended by two zeros.
const DWORD kHelp[] = {
    IDC_BindShift_Mode_PARTNER, 2340, IDC_BindShift_PICTURE, 2340, IDC_BindShift_Parallel, 2340, IDC_BindShift_Auto,
    2340, IDC_BindShift_Front_PARTNER, 2300, IDC_BindShift_Front, 2300, IDC_BindShift_Front_PARTNER2, 2300,
    IDC_BindShift_Front_PARTNER3, 2300, IDC_BindShift_Back_PARTNER, 2310, IDC_INFO_BindShift_Mode, 2310,
    IDC_BindShift_Back, 2310, IDC_BindShift_Back_PARTNER2, 2310, IDC_BindShift_Back_PARTNER3, 2310,
    IDC_BindShift_Same, 2320, IDC_UserPaper_Unit_PARTNER, 2330, IDC_UserPaper_MM, 2330, IDC_UserPaper_Inch, 2330,
    1069, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

const int kLocked[] = {
    IDC_PREVIEW, IDC_BindShift_Mode_PARTNER, IDC_BindShift_Parallel, IDC_BindShift_Auto, IDC_BindShift_Front_PARTNER,
    IDC_BindShift_Front, IDC_BindShift_Front_PARTNER2, IDC_BindShift_Front_PARTNER3, IDC_BindShift_Back_PARTNER,
    IDC_BindShift_Back, IDC_BindShift_Back_PARTNER2, IDC_BindShift_Back_PARTNER3, IDC_BindShift_Same,
    IDC_UserPaper_Unit_PARTNER, IDC_UserPaper_MM, IDC_UserPaper_Inch, IDC_DEFAULT, 0,
};

const PopupTraceControl kTrace[] = {
    {IDC_BindShift_Mode_PARTNER, kClipGroup}, {IDC_BindShift_Parallel, kClipRadio}, {IDC_BindShift_Auto, kClipRadio},
    {IDC_BindShift_Front_PARTNER, kClipText}, {IDC_BindShift_Front_PARTNER3, kClipText},
    {IDC_BindShift_Back_PARTNER, kClipText},  {IDC_BindShift_Back_PARTNER3, kClipText},
    {IDC_BindShift_Same, kClipCheck},         {IDC_UserPaper_Unit_PARTNER, kClipGroup},
    {IDC_UserPaper_MM, kClipRadio},           {IDC_UserPaper_Inch, kClipRadio},
    {IDOK, kClipButton},                      {IDCANCEL, kClipButton},
    {IDC_DEFAULT, kClipButton},               {IDHELP, kClipButton},
    {0, 0},
};

const PopupDescriptor kBindShift = {
    IDD_SET_BIND_SHIFT, g_Disp_Dlg_SetBindShift, kHelp, 2290, kLocked, &g_tooltip, FALSE,
    "Binding Margin Settings Dialog", kTrace, nullptr, 0, nullptr, Fill, Enable, Command, Ok, Defaults, Notify, DrawItem,
};

}  // namespace

INT_PTR CALLBACK BindShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kBindShift, dialog, message, wParam, lParam);
}

namespace {
struct RegisterBindShift {
  // The constructor of the global object registers the procedure during static initialization,
  // possibly before globals of other source files are constructed.
  RegisterBindShift() { RegisterDialogProcedure("SetBindShiftDlgProc", BindShiftDlgProc); }
} g_registerBindShift;
}  // namespace
