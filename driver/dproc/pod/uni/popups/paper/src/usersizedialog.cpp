// The custom size dialogs "Dlg_UserPaper" (151), "Dlg_PB_UserPaper" (226) and
// "Dlg_PPS_UserPaper" (3312): one procedure over a variant table. Each dimension is typed in
// millimetres or inches with the model's figure precision; the typed value is kept exactly and
// the other unit gets its rounded conversion. A unit switch pulls values outside the limits back
// to them, and OK keeps millimetre values that a mere switch to coarse inches would degrade.
#include <cstring>
#include <string>

#include "commctrl.h"
#include "custompaperlimits.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "perpage.h"
#include "packedfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "usersize.h"
#include "winuser.h"

namespace {

// The edit flags the pop-ups share: bit 0 the spinner's echo, bits 1 and 2 the output size.
constexpr DWORD kOutputSizeBits = 0x6;
// These index the two-element arrays here: SizeRef, Variant, State, the limits and the kept pairs
// all hold width at 0 and length at 1.
constexpr int kWidth = 0, kLength = 1;

// The fields of the size a dialog edits: 16-bit or 32-bit millimetre fields, 32-bit inch fields.
struct SizeRef {
  // These pointers lead straight into the live document or edit buffer, so a Put changes the
  // settings at once; undoing it takes RestoreBackup.
  BYTE* unit = nullptr;
  BYTE inchUnit = 1;  // the unit byte's value for inches
  // A binding fills either the 16-bit or the 32-bit millimetre pair and leaves the other null, and
  // Mm and Put choose the width of the access from that.
  void* mm16[2] = {};
  void* mm32[2] = {};
  void* in[2] = {};
  // Dimension pointers are read without further tests, so handlers check this right after bind and
  // give up when it is false.
  bool Bound() const { return unit && in[0] && in[1] && ((mm16[0] && mm16[1]) || (mm32[0] && mm32[1])); }
  LONG Mm(int d) const { return mm32[d] ? LoadPackedField<int32_t>(mm32[d]) : LoadPackedField<int16_t>(mm16[d]); }
  // Stores both units of a dimension together so that they stay a matching pair; the unit byte is
  // left to the caller.
  void Put(int d, const UserSizePair& p) {
    if (mm32[d])
      StorePackedField<int32_t>(mm32[d], p.mm);
    else
      StorePackedField<int16_t>(mm16[d], static_cast<int16_t>(p.mm));
    StorePackedField<int32_t>(in[d], p.in);
  }
  UserSizePair Pair(int d) const { return {Mm(d), LoadPackedField<int32_t>(in[d])}; }
  // A test for non-zero rather than for inchUnit, so it holds for the document's 1 and the
  // per-page entry's 2 alike.
  BOOL Inch() const { return *unit != 0; }
};

// Names what Cancel and OK roll back to: the sheet's backup document, a private copy of the
// document, or a private copy of the per-page edit buffer.
enum class BackupKind { Sheet, OwnDocument, EditBuffer };

// One row per dialog. The handlers take every difference between the dialogs from here, so a new
// one needs a row, a bind, a limits and a defaults function rather than new message code. The rows
// are filled by position, so a new field must be added at the same place in each.
struct Variant {
  LONG dialogId;
  const DispStringRow* texts;
  // Per dimension: the edit, the up-down control that steps it, and the label showing the allowed
  // range.
  int edit[2], upDown[2], range[2];
  int mmRadio, inchRadio;
  BOOL drawPicture;  // the hint picture 1015 is drawn (else it and its text are hidden)
  BOOL hints;        // DispHintControl runs at start, unit switch and Default
  BackupKind backup;
  // Gives the limits in tenths of a millimetre whatever unit is shown; the record may be null.
  void (*limits)(const FeatureRecord* record, PaperExtent* low, PaperExtent* high);
  // Called afresh by each handler rather than cached, since which fields are edited depends on the
  // sheet's current state. FALSE means there is nothing to edit.
  BOOL (*bind)(PageContext* context, SizeRef* size);
  // The size Default takes from the sheet's default document: millimetres and the unit byte.
  void (*defaults)(PageContext* context, const DocDMode& defaults, LONG mm[2], BYTE* unit);
  // Pairs of control id and help id, ended by a pair of zeros.
  const DWORD* help;
  DWORD helpContext;
  const PopupTraceControl* trace;
};

// ---- the three members ----

void DocumentLimits(const FeatureRecord* record, PaperExtent* low, PaperExtent* high) {
  GetUserPaperLimits(record, low, high);
}
void CoverLimits(const FeatureRecord* record, PaperExtent* low, PaperExtent* high) {
  static const FeatureRecord none{};
  const FeatureRecord& r = record ? *record : none;
  *low = {r.PB_UserPaper_Width.minimum, r.PB_UserPaper_Length.minimum};
  *high = {r.PB_UserPaper_Width.maximum, r.PB_UserPaper_Length.maximum};
}

// Either of the two bits selects the output size; with both clear, or without sheet state, the
// input size is edited.
BOOL EditsOutputSize(PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  return ui && (ui->dwPopupEditFlags & kOutputSizeBits) ? TRUE : FALSE;
}

BOOL BindDocumentSize(PageContext* context, SizeRef* s) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // DocumentDefaults makes the same choice, so Default always refills the size that is bound here.
  if (EditsOutputSize(context)) {
    *s = SizeRef{&doc->byUnitOutUserDefPaper, 1, {&doc->sizOutUserDefPaperMM_cx, &doc->sizOutUserDefPaperMM_cy}, {},
                 {&doc->sizOutUserDefPaperIN_cx, &doc->sizOutUserDefPaperIN_cy}};
  } else {
    *s = SizeRef{&doc->byUnitInUserDefPaper, 1, {&doc->sizInUserDefPaperMM_cx, &doc->sizInUserDefPaperMM_cy}, {},
                 {&doc->sizInUserDefPaperIN_cx, &doc->sizInUserDefPaperIN_cy}};
  }
  return TRUE;
}
BOOL BindCoverSize(PageContext* context, SizeRef* s) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  *s = SizeRef{&doc->byPB_UserPaperUnit, 1, {&doc->sizPB_UserPaperMM_cx, &doc->sizPB_UserPaperMM_cy}, {},
               {&doc->sizPB_UserPaperIN_cx, &doc->sizPB_UserPaperIN_cy}};
  return TRUE;
}
BOOL BindPerPageSize(PageContext*, SizeRef* s) {
  // The edit buffer is global, so the context is not needed. Its entry has 32-bit millimetre
  // fields and marks inches with 2, which is why the unit value travels in the SizeRef.
  PerPageEntry* e = GetPerPageEditBuffer();
  if (!e) return FALSE;
  *s = SizeRef{&e->byTabUserPaperSizeUnit, 2, {}, {&e->nTabUserPaperWidthMM, &e->nTabUserPaperHeightMM},
               {&e->nTabUserPaperWidthInch, &e->nTabUserPaperHeightInch}};
  return TRUE;
}

void DocumentDefaults(PageContext* context, const DocDMode& d, LONG mm[2], BYTE* unit) {
  // Only millimetres and the unit are handed back; Defaults works out the inch values from them.
  const bool output = EditsOutputSize(context);
  mm[0] = output ? d.sizOutUserDefPaperMM_cx : d.sizInUserDefPaperMM_cx;
  mm[1] = output ? d.sizOutUserDefPaperMM_cy : d.sizInUserDefPaperMM_cy;
  *unit = output ? d.byUnitOutUserDefPaper : d.byUnitInUserDefPaper;
}
void CoverDefaults(PageContext*, const DocDMode& d, LONG mm[2], BYTE* unit) {
  mm[0] = d.sizPB_UserPaperMM_cx;
  mm[1] = d.sizPB_UserPaperMM_cy;
  *unit = d.byPB_UserPaperUnit;
}
// The per-page size starts from the document's output user size; its inch unit is 2.
void PerPageDefaults(PageContext*, const DocDMode& d, LONG mm[2], BYTE* unit) {
  mm[0] = d.sizOutUserDefPaperMM_cx;
  mm[1] = d.sizOutUserDefPaperMM_cy;
  *unit = d.byUnitOutUserDefPaper ? 2 : 0;
}

const DWORD kUserPaperHelp[] = {IDC_UserPaper_Width_PARTNER, 1200, IDC_UserPaper_Width, 1200,
                                IDC_UserPaper_Width_PARTNER2, 1200, IDC_UserPaper_Width_PARTNER3, 1200,
                                IDC_UserPaper_Length_PARTNER, 1210, IDC_UserPaper_Length, 1210,
                                IDC_UserPaper_Length_PARTNER2, 1210, IDC_UserPaper_Length_PARTNER3, 1210,
                                IDC_UserPaper_Unit_PARTNER, 1220, IDC_UserPaper_MM, 1220, IDC_UserPaper_Inch, 1220,
                                IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};
const DWORD kCoverHelp[] = {IDC_PB_UserPaper_Width_PARTNER, 40013, IDC_PB_UserPaper_Width, 40013,
                            IDC_PB_UserPaper_Width_PARTNER2, 40013, IDC_PB_UserPaper_Width_PARTNER3, 40013,
                            IDC_PB_UserPaper_Length_PARTNER, 40014, IDC_PB_UserPaper_Length, 40014,
                            IDC_PB_UserPaper_Length_PARTNER2, 40014, IDC_PB_UserPaper_Length_PARTNER3, 40014,
                            IDC_UserPaper_Unit_PARTNER_2, 40015, IDC_UserPaper_MM_2, 40015, IDC_UserPaper_Inch_2, 40015,
                            IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};
const DWORD kPerPageHelp[] = {IDC_PPS_UserPaper_Width_PARTNER, 40019, IDC_PPS_UserPaper_Width, 40019,
                              IDC_PPS_UserPaper_Width_PARTNER2, 40019, IDC_PPS_UserPaper_Width_PARTNER3, 40019,
                              IDC_PPS_UserPaper_Length_PARTNER, 40020, IDC_PPS_UserPaper_Length, 40020,
                              IDC_PPS_UserPaper_Length_PARTNER2, 40020, IDC_PPS_UserPaper_Length_PARTNER3, 40020,
                              IDC_PPS_UserPaper_Unit_PARTNER, 40021, IDC_PPS_UserPaper_MM, 40021,
                              IDC_PPS_UserPaper_Inch, 40021, IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};

// Text-fit trace kinds: 1 push button, 2 static or edit, 4 radio button, 5 group box.
const PopupTraceControl kUserPaperTrace[] = {
    {IDC_UserPaper_Width_PARTNER, 2}, {IDC_UserPaper_Width_PARTNER3, 2}, {IDC_UserPaper_Length_PARTNER, 2},
    {IDC_UserPaper_Length_PARTNER3, 2}, {IDC_UserPaper_Unit_PARTNER, 5}, {IDC_UserPaper_MM, 4},
    {IDC_UserPaper_Inch, 4}, {IDOK, 1}, {IDCANCEL, 1}, {IDC_DEFAULT, 1}, {IDHELP, 1}, {0, 0}};
// As in the other trace tables, the edits and up-down controls are left out; the labels, range
// texts, radios and buttons are listed.
const PopupTraceControl kCoverTrace[] = {
    {IDC_PB_UserPaper_Width_PARTNER, 2}, {IDC_PB_UserPaper_Width_PARTNER3, 2}, {IDC_PB_UserPaper_Length_PARTNER, 2},
    {IDC_PB_UserPaper_Length_PARTNER3, 2}, {IDC_UserPaper_Unit_PARTNER_2, 5}, {IDC_UserPaper_MM_2, 4},
    {IDC_UserPaper_Inch_2, 4}, {IDOK, 1}, {IDCANCEL, 1}, {IDC_DEFAULT, 1}, {IDHELP, 1}, {0, 0}};
const PopupTraceControl kPerPageTrace[] = {
    {IDC_PPS_UserPaper_Width_PARTNER, 2}, {IDC_PPS_UserPaper_Width_PARTNER3, 2}, {IDC_PPS_UserPaper_Length_PARTNER, 2},
    {IDC_PPS_UserPaper_Length_PARTNER3, 2}, {IDC_PPS_UserPaper_Unit_PARTNER, 5}, {IDC_PPS_UserPaper_MM, 4},
    {IDC_PPS_UserPaper_Inch, 4}, {IDOK, 1}, {IDCANCEL, 1}, {IDC_DEFAULT, 1}, {IDHELP, 1}, {0, 0}};

const Variant kUserPaper = {
    IDD_USER_PAPER, g_Disp_Dlg_UserPaper,
    {IDC_UserPaper_Width, IDC_UserPaper_Length}, {IDC_UserPaper_Width_PARTNER2, IDC_UserPaper_Length_PARTNER2},
    {IDC_UserPaper_Width_PARTNER3, IDC_UserPaper_Length_PARTNER3}, IDC_UserPaper_MM, IDC_UserPaper_Inch,
    TRUE, TRUE, BackupKind::Sheet, DocumentLimits, BindDocumentSize, DocumentDefaults, kUserPaperHelp, 1190,
    kUserPaperTrace};
// The one variant without hint picture or hint updates, and the one with limits of its own. It
// backs up the whole document privately instead of using the sheet's backup.
const Variant kCoverPaper = {
    IDD_PB_USER_PAPER, g_Disp_Dlg_PB_UserPaper,
    {IDC_PB_UserPaper_Width, IDC_PB_UserPaper_Length},
    {IDC_PB_UserPaper_Width_PARTNER2, IDC_PB_UserPaper_Length_PARTNER2},
    {IDC_PB_UserPaper_Width_PARTNER3, IDC_PB_UserPaper_Length_PARTNER3}, IDC_UserPaper_MM_2, IDC_UserPaper_Inch_2,
    FALSE, FALSE, BackupKind::OwnDocument, CoverLimits, BindCoverSize, CoverDefaults, kCoverHelp, 40012, kCoverTrace};
// Shares the document's limits but edits the per-page buffer, so its backup covers that entry and
// not the document.
const Variant kPerPagePaper = {
    IDD_PPS_USER_PAPER, g_Disp_Dlg_PPS_UserPaper,
    {IDC_PPS_UserPaper_Width, IDC_PPS_UserPaper_Length},
    {IDC_PPS_UserPaper_Width_PARTNER2, IDC_PPS_UserPaper_Length_PARTNER2},
    {IDC_PPS_UserPaper_Width_PARTNER3, IDC_PPS_UserPaper_Length_PARTNER3}, IDC_PPS_UserPaper_MM, IDC_PPS_UserPaper_Inch,
    TRUE, TRUE, BackupKind::EditBuffer, DocumentLimits, BindPerPageSize, PerPageDefaults, kPerPageHelp, 40018,
    kPerPageTrace};

// ---- the dialog's statics, reset at WM_INITDIALOG (one pop-up runs at a time) ----

struct State {
  // At most one is set, and only while SwitchUnit runs. They put the validator in its switching
  // mode, where a value within the limits stays untouched.
  BOOL switchingToMm = FALSE, switchingToInch = FALSE;
  // Set per dimension when typing is stored while inches are the unit, and cleared by a switch to
  // inches. With coarse figures OK leaves a dimension alone while its flag is clear.
  BOOL editedSinceInch[2] = {FALSE, FALSE};
  BOOL writing = FALSE;  // the dialog writes an edit itself: its change is not the user's typing
  DocDMode ownDocument{};
  PerPageEntry ownEntry{};
};
State g_state;

BOOL Switching() { return g_state.switchingToMm || g_state.switchingToInch; }

const FeatureRecord* Record() { return DialogRecord(); }
// Fine figures mean tenths of a millimetre and thousandths of an inch; coarse ones mean whole
// millimetres and hundredths of an inch. No record counts as coarse.
BOOL FineFigures() {
  const FeatureRecord* r = Record();
  return r && r->MfpFigure ? TRUE : FALSE;
}

// Returns a reference so that callers can set and clear bits directly; without sheet state they
// work on a static dummy.
DWORD& EditFlags(PageContext* context) {
  static DWORD none = 0;
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->dwPopupEditFlags : none;
}

void Limits(const Variant& v, LONG min10[2], LONG max10[2]) {
  PaperExtent low{}, high{};
  v.limits(Record(), &low, &high);
  min10[kWidth] = low.width, min10[kLength] = low.length;
  max10[kWidth] = high.width, max10[kLength] = high.length;
}

// Takes the unit from the stored byte, not from the radio buttons. The two differ during
// SwitchUnit, where the radio already shows the new unit while the edits still hold text in the
// old one.
UserSizeUnit UnitOf(const SizeRef& s) { return {s.Inch(), FineFigures()}; }

// The value a dimension shows in the current unit.
LONG ShownValue(const SizeRef& s, int d) {
  // Coarse millimetres are rounded to the nearest whole one: 2104 tenths show as 210 and 2105 as
  // 211. The stored tenths stay as they are.
  const UserSizeUnit u = UnitOf(s);
  if (u.inch) return s.Pair(d).in;
  return u.fine ? s.Mm(d) : (s.Mm(d) + 5) / 10;
}

void ShowDimension(const Variant& v, HWND dialog, const SizeRef& s, int d) {
  const LONG value = ShownValue(s, d);
  // Setting the text sends EN_CHANGE before the call returns. Without the flag EditChanged would
  // store the rounded text: 2104 tenths shown as 210 would come back as 2100.
  g_state.writing = TRUE;
  SetDlgItemTextW(dialog, v.edit[d], FormatUserSizeValue(UnitOf(s), value).c_str());
  SendDlgItemMessageW(dialog, v.upDown[d], UDM_SETPOS32, 0, value);
  g_state.writing = FALSE;
}

void ShowDimensions(const Variant& v, HWND dialog, const SizeRef& s) {
  ShowDimension(v, dialog, s, kWidth);
  ShowDimension(v, dialog, s, kLength);
}

void ShowRadios(const Variant& v, HWND dialog, const SizeRef& s) {
  CheckDlgButton(dialog, v.mmRadio, s.Inch() ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, v.inchRadio, s.Inch() ? BST_CHECKED : BST_UNCHECKED);
}

void ShowRangesAndLabels(const Variant& v, HWND dialog, const SizeRef& s) {
  LONG min10[2], max10[2];
  Limits(v, min10, max10);
  const UserSizeUnit u = UnitOf(s);
  for (int d : {kWidth, kLength}) {
    // In inches the minimum rounds up and the maximum down, so that both ends lie within the
    // limits. With coarse figures 1000 tenths give 3.94 as a minimum, and 12000 give 47.24 as a
    // maximum.
    const LONG low = UserSizeDisplayMinimum(u, min10[d]), high = UserSizeDisplayMaximum(u, max10[d]);
    const size_t a = FormatUserSizeValue(u, low).size(), b = FormatUserSizeValue(u, high).size();
    // The longer of the two limit texts sets how much can be typed; for 3.94 and 47.24 that is
    // five characters.
    SendDlgItemMessageW(dialog, v.edit[d], EM_LIMITTEXT, a > b ? a : b, 0);
    SendDlgItemMessageW(dialog, v.upDown[d], UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    SetDlgItemTextW(dialog, v.range[d], FormatUserSizeRange(u, min10[d], max10[d]).c_str());
  }
}

// Gathers what the validator needs, including the switching and edited flags, so those must be
// right before RunValidator is called.
UserSizeCheck CheckOf(const Variant& v, const SizeRef& s, int d, BOOL clamp, BOOL ok) {
  LONG min10[2], max10[2];
  Limits(v, min10, max10);
  return UserSizeCheck{UnitOf(s), min10[d], max10[d], clamp, Switching(), ok, g_state.editedSinceInch[d]};
}

std::u16string EditText(HWND dialog, int id) {
  // Text beyond 63 characters is cut off by the buffer.
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

// Judges the text now in the edit, not the stored value, and writes to the settings only on
// Stored. After Unchanged or Failed the fields keep what they had.
UserSizeVerdict RunValidator(const Variant& v, HWND dialog, SizeRef& s, int d, BOOL clamp, BOOL ok) {
  UserSizePair pair = s.Pair(d);
  const UserSizeVerdict verdict = ValidateUserSizeDimension(CheckOf(v, s, d, clamp, ok), EditText(dialog, v.edit[d]).c_str(), &pair);
  if (verdict == UserSizeVerdict::Stored) s.Put(d, pair);
  return verdict;
}

// The backups: the sheet's, a copy of the document of the dialog's own, or of the edit buffer.
void TakeBackup(const Variant& v, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  switch (v.backup) {
    case BackupKind::Sheet:
      if (DocDMode* backup = GetDialogBackupDMode(context))
        if (doc) std::memcpy(backup, doc, sizeof *doc);
      break;
    case BackupKind::OwnDocument:
      if (doc) std::memcpy(&g_state.ownDocument, doc, sizeof *doc);
      break;
    case BackupKind::EditBuffer:
      if (PerPageEntry* e = GetPerPageEditBuffer()) std::memcpy(&g_state.ownEntry, e, sizeof *e);
      break;
  }
}
void RestoreBackup(const Variant& v, PageContext* context) {
  // Mirrors TakeBackup case by case. The backup itself is not altered, so it can be restored
  // again, as when OK is refused and the user then cancels.
  DocDMode* doc = GetDocDMode(context);
  switch (v.backup) {
    case BackupKind::Sheet:
      if (DocDMode* backup = GetDialogBackupDMode(context))
        if (doc) std::memcpy(doc, backup, sizeof *doc);
      break;
    case BackupKind::OwnDocument:
      if (doc) std::memcpy(doc, &g_state.ownDocument, sizeof *doc);
      break;
    case BackupKind::EditBuffer:
      if (PerPageEntry* e = GetPerPageEditBuffer()) std::memcpy(e, &g_state.ownEntry, sizeof *e);
      break;
  }
}

void Hints(const Variant& v, HWND dialog, PageContext* context) {
  if (v.hints) DispHintControl(dialog, context, v.dialogId);
}

void Initialise(const Variant& v, HWND dialog, PageContext* context) {
  // Stored first because Run ignores the messages that arrive while no context is set.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // The state is static and outlives a dialog, so flags left by an earlier one must be cleared.
  g_state.switchingToMm = g_state.switchingToInch = FALSE;
  g_state.editedSinceInch[0] = g_state.editedSinceInch[1] = FALSE;
  g_state.writing = FALSE;
  SizeRef s;
  if (!v.bind(context, &s) || !s.Bound()) {
    // Nothing to edit (the per-page dialog published no element): the dialog cannot run.
    EndDialog(dialog, IDCANCEL);
    return;
  }
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, v.texts);
  if (!v.drawPicture) {
    ShowDlgItem(dialog, IDC_HINT_IMAGE, FALSE);
    ShowDlgItem(dialog, IDC_HINT_TEXT, FALSE);
  }
  Hints(v, dialog, context);
  // Must come before anything can change the settings, since Cancel returns to exactly this copy.
  TakeBackup(v, context);
  // An echo bit left over from another pop-up would make the first typed change skip the update of
  // the up-down position.
  EditFlags(context) &= ~kPopupSpinnerEcho;
  for (int d : {kWidth, kLength}) {
    SendDlgItemMessageW(dialog, v.upDown[d], UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, v.edit[d])), 0);
    SendDlgItemMessageW(dialog, v.upDown[d], UDM_SETBASE, 10, 0);
  }
  // The range goes in before the value because an up-down control forces a new position into its
  // current range.
  ShowRangesAndLabels(v, dialog, s);
  ShowRadios(v, dialog, s);
  ShowDimensions(v, dialog, s);
}

// Follows each keystroke: trims the text, moves the up-down control along and stores the value if
// it is valid. Nothing is clamped, so a number still being typed is left alone: with a minimum of
// 100 mm, the 2 of 210 fails and the old value stays stored.
void EditChanged(const Variant& v, HWND dialog, PageContext* context, int d) {
  if (g_state.writing) return;
  SizeRef s;
  if (!v.bind(context, &s) || !s.Bound()) return;
  const BOOL mm = IsDlgButtonChecked(dialog, v.mmRadio) == BST_CHECKED;
  const UserSizeUnit shown{!mm, FineFigures()};
  std::u16string text = EditText(dialog, v.edit[d]);
  // The last argument is false only for coarse millimetres, the one mode whose values have no
  // decimal point.
  TrimEditToNumber(dialog, v.edit[d], text.c_str(), FALSE, !mm || shown.fine);
  // Read again because the trimming may have changed the edit.
  text = EditText(dialog, v.edit[d]);
  LONG value = 0;
  const BOOL number = ParseUserSizeText(shown, text.c_str(), &value);
  // The text came from the spinner, which moves its own position, so the bit is used up here
  // instead of setting the position a second time.
  if (EditFlags(context) & kPopupSpinnerEcho)
    EditFlags(context) &= ~kPopupSpinnerEcho;
  else if (number)
    SendDlgItemMessageW(dialog, v.upDown[d], UDM_SETPOS32, 0, value);
  // Only typing that was really stored in inches counts as an edit; from then on OK converts the
  // inch value rather than keeping the old millimetres.
  if (RunValidator(v, dialog, s, d, FALSE, FALSE) == UserSizeVerdict::Stored && !Switching() && s.Inch())
    g_state.editedSinceInch[d] = TRUE;
}

void Spin(const Variant& v, HWND dialog, PageContext* context, const NMUPDOWN* change) {
  const int id = GetDlgCtrlID(change->hdr.hwndFrom);
  const int d = id == v.upDown[kWidth] ? kWidth : id == v.upDown[kLength] ? kLength : -1;
  SizeRef s;
  if (d < 0 || !v.bind(context, &s) || !s.Bound()) return;
  LONG low = 0, high = 0;
  SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  // The sum is formed in 64 bits so that position plus step cannot overflow before it is held to
  // the range.
  LONGLONG value = static_cast<LONGLONG>(change->iPos) + change->iDelta;
  if (value < low) value = low;
  if (value > high) value = high;
  // Set before the text is written, because the resulting EN_CHANGE runs EditChanged inside that
  // call. Storing the new value is left to EditChanged.
  EditFlags(context) |= kPopupSpinnerEcho;
  const BOOL mm = IsDlgButtonChecked(dialog, v.mmRadio) == BST_CHECKED;
  SetDlgItemTextW(dialog, v.edit[d], FormatUserSizeValue({!mm, FineFigures()}, static_cast<LONG>(value)).c_str());
}

// Works in a fixed order: validate in the old unit, change the unit byte, let the constraints
// object, redraw in the new unit, validate again. The radio has already changed when this runs.
void SwitchUnit(const Variant& v, HWND dialog, PageContext* context, int radio) {
  SizeRef s;
  if (!v.bind(context, &s) || !s.Bound()) return;
  const BOOL toInch = IsDlgButtonChecked(dialog, v.mmRadio) != BST_CHECKED;
  if (toInch) {
    g_state.switchingToInch = TRUE;
    // From here the millimetres count as the exact value. With coarse figures 2100 tenths show as
    // 8.27 inches, and converting that back would give 2101.
    g_state.editedSinceInch[0] = g_state.editedSinceInch[1] = FALSE;
  } else {
    g_state.switchingToMm = TRUE;
  }
  // Values outside the limits are pulled back while the old unit still holds.
  RunValidator(v, dialog, s, kWidth, TRUE, FALSE);
  RunValidator(v, dialog, s, kLength, TRUE, FALSE);
  // Kept so that a refusal by the constraints can bring back the old unit; the radios must then
  // follow, as they already show the new one.
  const BYTE kept = *s.unit;
  *s.unit = toInch ? s.inchUnit : 0;
  const LONG answer = DoConstraints(0, dialog, nullptr, radio, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    *s.unit = kept;
    ShowRadios(v, dialog, s);
  }
  Hints(v, dialog, context);
  // New ranges first, then values: the old unit's range would otherwise limit the new position.
  ShowRangesAndLabels(v, dialog, s);
  ShowDimensions(v, dialog, s);
  // The second pass reads the text just written in the new unit and moves a value only if it lies
  // outside the limits there; the edits are then redrawn from the stored result.
  RunValidator(v, dialog, s, kWidth, TRUE, FALSE);
  RunValidator(v, dialog, s, kLength, TRUE, FALSE);
  ShowDimensions(v, dialog, s);
  // Cleared last, since every validation above depends on them.
  g_state.switchingToMm = g_state.switchingToInch = FALSE;
}

void WarnRange(const Variant& v, HWND dialog, const SizeRef& s, int d) {
  LONG min10[2], max10[2];
  Limits(v, min10, max10);
  std::u16string low, high;
  FormatUserSizeWarningLimits(UnitOf(s), min10[d], max10[d], &low, &high);
  // Four messages: 12 and 13 for the width, 14 and 15 for the length, millimetres before inches.
  const int message = d == kWidth ? (s.Inch() ? 13 : 12) : (s.Inch() ? 15 : 14);
  WCHAR text[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS];
  BuildRangeWarningTexts(message, low.c_str(), high.c_str(), text, MESSAGE_BOX_TEXT_CHARS * 3);
  GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
  SetDlgItemFocus(dialog, v.edit[d]);
}

// The long-length question: a length in the long-length range needs a width in its range. TRUE
// when the dialog may close (the check passed or the user took the limit), FALSE to stay open.
BOOL CheckLongLength(const Variant& v, HWND dialog, SizeRef& s) {
  const FeatureRecord* r = Record();
  if (!r || !r->UseLongLengthPaper) return TRUE;
  const LONG length = s.Mm(kLength), width = s.Mm(kWidth);
  // A length outside the long-length range is not subject to the width rule; both ends of the
  // range belong to it.
  if (length < r->UserLongLengthPaper_Length.minimum || length > r->UserLongLengthPaper_Length.maximum) return TRUE;
  const LONG lowWidth = r->UserLongLengthPaper_Width.minimum, highWidth = r->UserLongLengthPaper_Width.maximum;
  const bool below = width < lowWidth, above = width > highWidth;
  if (!below && !above) return TRUE;
  // The question differs for a width that is too small (507) and one that is too large (506).
  const int answer = AskChangeMessageQuestion(dialog, below ? 507 : 506);
  if (answer == 0) return TRUE;  // no table to ask from: the check passes
  if (answer != IDYES) {
    SetDlgItemFocus(dialog, v.edit[kWidth]);
    return FALSE;
  }
  const UserSizeUnit inch{TRUE, FineFigures()};
  const LONG mm = below ? lowWidth : highWidth;
  // The inch value is rounded inwards like the displayed limits: with coarse figures a minimum of
  // 2970 tenths becomes 11.70, where the nearest value, 11.69, would lie below it. The edits are
  // not redrawn because the dialog goes on to close.
  s.Put(kWidth, {mm, below ? UserSizeDisplayMinimum(inch, mm) : UserSizeDisplayMaximum(inch, mm)});
  return TRUE;
}

// Rolls everything back to the backup, puts the edited size on top and then runs the checks. The
// dialog closes only if all of them pass; otherwise it stays open and Cancel can still undo the
// lot.
void Ok(const Variant& v, HWND dialog, PageContext* context) {
  SizeRef s;
  if (!v.bind(context, &s) || !s.Bound()) return;
  // Only the unit and the two dimensions of the edited size are carried over from the dialog.
  const UserSizePair kept[2] = {s.Pair(kWidth), s.Pair(kLength)};
  // The size has to be copied out before this, as the restore overwrites the fields that s points
  // to.
  RestoreBackup(v, context);
  if (!v.bind(context, &s) || !s.Bound()) return;
  s.Put(kWidth, kept[kWidth]);
  s.Put(kLength, kept[kLength]);
  *s.unit = IsDlgButtonChecked(dialog, v.mmRadio) == BST_CHECKED ? 0 : s.inchUnit;
  // Checked without clamping: a bad value is reported and not silently moved. Width comes first,
  // so only its warning appears when both are wrong.
  for (int d : {kWidth, kLength})
    if (RunValidator(v, dialog, s, d, FALSE, TRUE) == UserSizeVerdict::Failed) {
      WarnRange(v, dialog, s, d);
      return;
    }
  const FeatureRecord* r = Record();
  if (r && r->Paper_L_LargerThan_W) {
    // Compared in the chosen unit, so the test agrees with the figures the user sees; equal sides
    // pass.
    const bool wider = s.Inch() ? s.Pair(kWidth).in > s.Pair(kLength).in : s.Mm(kWidth) > s.Mm(kLength);
    // The dialog stays open only if the message function returns non-zero; with 0 the size goes
    // through.
    if (wider && MessageBoxFromMessageStr(dialog, 1 * MESSAGE_TABLE_STRIDE, 220 * MESSAGE_TABLE_STRIDE, MB_ICONWARNING)) {
      SetDlgItemFocus(dialog, v.edit[kWidth]);
      return;
    }
  }
  if (!CheckLongLength(v, dialog, s)) return;
  EndDialog(dialog, IDOK);
}

// Loads the default size into the live settings but leaves the backup alone, so Cancel still
// returns to the size from before.
void Defaults(const Variant& v, HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  SizeRef s;
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!defaults || !v.bind(context, &s) || !s.Bound()) return;
  LONG mm[2] = {};
  BYTE unit = 0;
  v.defaults(context, *defaults, mm, &unit);
  // The inch values are worked out from the default millimetres, so the stored pair matches the
  // model's figure precision.
  for (int d : {kWidth, kLength}) s.Put(d, {mm[d], UserSizeInchOfMm(FineFigures(), mm[d])});
  *s.unit = unit;
  // Runs after size and unit are stored and before anything is redrawn, so the controls show the
  // state the constraints leave behind.
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  Hints(v, dialog, context);
  ShowRadios(v, dialog, s);
  ShowRangesAndLabels(v, dialog, s);
  ShowDimensions(v, dialog, s);
}

void Help(const Variant& v, HWND dialog, PageContext* context) {
  ShowPopupHelpOrTrace(dialog, GetSheetPrinterHandle(context), v.helpContext, "Custom Size Settings Dialog", v.trace);
}

typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// The common dialog procedure. Each message goes first to the external procedure, if there is one,
// and is handled here only when that leaves it unhandled; this includes WM_INITDIALOG, so
// Initialise may not run.
INT_PTR Run(const Variant& v, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc)) {
    BOOL handled = FALSE;
    const LRESULT answer = proc(v.dialogId, dialog, message, wParam, lParam, &handled);
    if (handled) return static_cast<INT_PTR>(answer);
  }
  if (message == WM_INITDIALOG) {
    Initialise(v, dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages can arrive before WM_INITDIALOG has stored the context; the handlers below need it.
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Change notices from both edits arrive here, including those caused by the dialog's own
      // writes, which EditChanged filters out.
      if (code == EN_CHANGE) {
        if (id == v.edit[kWidth]) EditChanged(v, dialog, context, kWidth);
        if (id == v.edit[kLength]) EditChanged(v, dialog, context, kLength);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      if (id == v.mmRadio || id == v.inchRadio) {
        SwitchUnit(v, dialog, context, id);
        return TRUE;
      }
      switch (id) {
        case IDOK: Ok(v, dialog, context); return TRUE;
        case IDCANCEL:
          // Typing and unit switches have already changed the live settings, so closing alone
          // would not cancel them.
          RestoreBackup(v, context);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_DEFAULT: Defaults(v, dialog, context); return TRUE;
        case IDHELP: Help(v, dialog, context); return TRUE;
        default: return FALSE;
      }
    }
    case WM_NOTIFY:
      if (lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        Spin(v, dialog, context, reinterpret_cast<const NMUPDOWN*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!v.drawPicture || !item || item->CtlID != IDC_HINT_IMAGE) return FALSE;
      DrawItemCenteredBitmap(nullptr, item);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, v.help);
    default: return FALSE;
  }
}

}  // namespace

// Windows passes a dialog procedure no variant, so each dialog has a thin procedure of its own
// that supplies its table row.
INT_PTR CALLBACK UserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Run(kUserPaper, dialog, message, wParam, lParam);
}
INT_PTR CALLBACK PBUserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Run(kCoverPaper, dialog, message, wParam, lParam);
}
INT_PTR CALLBACK PPSUserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Run(kPerPagePaper, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object below registers the three procedures by name during static
// initialisation, so no explicit call is needed.
struct RegisterUserSizeDialogs {
  RegisterUserSizeDialogs() {
    RegisterDialogProcedure("UserPaperDlgProc", UserPaperDlgProc);
    RegisterDialogProcedure("PBUserPaperDlgProc", PBUserPaperDlgProc);
    RegisterDialogProcedure("PPSUserPaperDlgProc", PPSUserPaperDlgProc);
  }
} g_registerUserSizeDialogs;
}  // namespace
