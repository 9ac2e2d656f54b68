// The colour and density sub-dialogs of copy protect: the copy-protect pattern (2090, density and
// contrast), the stamp (2103, density) and the copy-guard pattern (216, density and contrast).
// Each also carries its colour choice, kept hidden. One family, one table of members; each keeps
// its own copy of the settings for Cancel, as the page that opens it keeps the sheet's.
#include <cstddef>
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "editrules.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "monodriver.h"
#include "optioncombo.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "stampfamily.h"
#include "unitcontrols.h"
#include "winuser.h"

namespace {

// Runs three small settings dialogs from one set of functions driven by a table row. Each exported
// procedure passes its template id to RunMember, which picks the row, publishes it in g_member and
// hands the callbacks to the shared popup frame. The edit is the centre of a slider: a change
// there writes the 16-bit field and moves the trackbar, and a trackbar move writes back to the
// edit. The density range is worked out by Initialise and kept in two globals, so nothing may ask
// for a range before that. Ok checks the numbers once more before it accepts them.
constexpr LONG kNoRuleLow = -1, kNoRuleHigh = 1, kContrastLow = -2, kContrastHigh = 2;
constexpr int kDensityMessage = 94, kContrastMessage = 95;
// Two characters hold a sign and one digit, as in "-2", the longest contrast value.
constexpr int kEditChars = 2, kColourItemHeight = 20, kMessageChars = 290;

// One number shown by three controls. The offset is in bytes from the start of DocDMode and goes
// straight to Read and Write, so the field it names must be a signed 16-bit one. An edit of 0
// marks a contrast slider the dialog does not have, and the other ids are then not to be used.
struct Slider {
  int edit, upDown, trackbar;
  int lowLabel, zeroLabel, highLabel;  // 0: none
  LPCSTR lowKey, highKey;
  size_t offset;  // of the 16-bit field
};

// One dialog described as data. Rows are used in place and must not be copied, because RangeOf
// recognises the contrast slider by its address: a copy of it would be given the density range.
struct Member {
  LONG templateId;
  const DispStringRow* texts;
  int colourLabel, colour;
  LPCSTR list;
  // This can differ from the combo in the dialog: the first row has the combo IDC_CPE_CP_Color_2
  // but names IDC_CPE_CP_Color here, while the stamp row uses IDC_CPE_SS_Color for both.
  LONG changeItem;  // the page's colour item the change names to the engine
  Slider density;
  Slider contrast;  // edit 0: none
  // Zero-ended list, or null where the contrast does not depend on the option; only the third row
  // has one.
  const int* contrastControls;  // disabled while the copy-guard option is repeatable stamp
  DWORD helpContext;
  const DWORD* help;
  const int* locked;
  bool constraintsAtOpen;
};

// Pairs of control id and help context, closed by two zeros. The controls of one slider share a
// context, 5810 for density and 5820 for contrast, so help is the same from the label, the
// trackbar or the edit.
const DWORD kHelp2090[] = {IDC_CPE_CP_Color_PARTNER_2, 4932, IDC_CPE_CP_Color_2, 4932, IDC_CPE_CP_Density_PARTNER, 5810,
                           IDC_CPE_CP_Density_TRACKBAR, 5810, IDC_CPE_CP_Density, 5810, IDC_CPE_CP_Density_UPDOWN, 5810,
                           IDC_CPE_CP_Density_Light, 5810, IDC_CPE_CP_Density_Dark_PARTNER, 5810, IDC_CPE_CP_Contrast, 5820,
                           IDC_CPE_CP_Contrast_Min, 5820, IDC_CPE_CP_Contrast_Max, 5820, IDC_CPE_CP_Contrast_TRACKBAR, 5820,
                           IDC_CPE_CP_Contrast_EDIT, 5820, IDC_CPE_CP_Contrast_UPDOWN, 5820, IDC_DEFAULT, 9510, 0, 0};
// The density up-down of this dialog carries the id IDC_StartNumber_UPDOWN, here as in kMembers
// and kLocked2103.
const DWORD kHelp2103[] = {IDC_CPE_SS_Color_PARTNER, 4972, IDC_CPE_SS_Color, 4972, IDC_CPE_SS_Density_PARTNER, 5860,
                           IDC_CPE_SS_Density_TRACKBAR, 5860, IDC_CPE_SS_Density, 5860, IDC_StartNumber_UPDOWN, 5860,
                           IDC_CPE_SS_Density_Light, 5860, IDC_CPE_SS_Density_Dark_PARTNER, 5860, IDC_DEFAULT, 9510, 0, 0};
// In this dialog IDC_CSE_CP_Density_PARTNER2 is the density up-down and
// IDC_CSE_CP_Density_PARTNER3 its trackbar, as the third row of kMembers shows.
const DWORD kHelp216[] = {IDC_CSE_CP_Color_PARTNER_2, 4933, IDC_CSE_CP_Color_2, 4933, IDC_CSE_CP_Density_PARTNER, 5811,
                          IDC_CSE_CP_Density_PARTNER3, 5811, IDC_CSE_CP_Density, 5811, IDC_CSE_CP_Density_PARTNER2, 5811,
                          IDC_CSE_CP_Density_0, 5811, IDC_CSE_CP_Density_Light, 5811, IDC_CSE_CP_Density_Dark_PARTNER, 5811,
                          IDC_CSE_CP_Contrast, 5821, IDC_CSE_CP_Contrast_Min, 5821, IDC_CSE_CP_Contrast_Max, 5821,
                          IDC_CSE_CP_Contrast_TRACKBAR, 5821, IDC_CSE_CP_Contrast_EDIT, 5821, IDC_CSE_CP_Contrast_UPDOWN, 5821,
                          IDC_DEFAULT, 9510, 0, 0};
// Ends with 0 because the descriptor carries only a pointer to the list and no count.
const int kLocked2090[] = {IDC_CPE_CP_Color_PARTNER_2, IDC_CPE_CP_Color_2, IDC_CPE_CP_Density_PARTNER,
                           IDC_CPE_CP_Density_TRACKBAR, IDC_CPE_CP_Density, IDC_CPE_CP_Density_UPDOWN,
                           IDC_CPE_CP_Density_Light, IDC_CPE_CP_Density_Dark_PARTNER, IDC_CPE_CP_Contrast,
                           IDC_CPE_CP_Contrast_TRACKBAR, IDC_CPE_CP_Contrast_EDIT, IDC_CPE_CP_Contrast_UPDOWN,
                           IDC_CPE_CP_Contrast_Min, IDC_CPE_CP_Contrast_Max, IDC_DEFAULT, 0};
const int kLocked2103[] = {IDC_CPE_SS_Color_PARTNER, IDC_CPE_SS_Color, IDC_CPE_SS_Density_PARTNER,
                           IDC_CPE_SS_Density_TRACKBAR, IDC_CPE_SS_Density, IDC_StartNumber_UPDOWN,
                           IDC_CPE_SS_Density_Light, IDC_CPE_SS_Density_Dark_PARTNER, IDC_DEFAULT, 0};
const int kLocked216[] = {IDC_CSE_CP_Color_PARTNER_2, IDC_CSE_CP_Color_2, IDC_CSE_CP_Density_PARTNER,
                          IDC_CSE_CP_Density_PARTNER3, IDC_CSE_CP_Density, IDC_CSE_CP_Density_PARTNER2,
                          IDC_CSE_CP_Density_Light, IDC_CSE_CP_Density_0, IDC_CSE_CP_Density_Dark_PARTNER,
                          IDC_CSE_CP_Contrast, IDC_CSE_CP_Contrast_TRACKBAR, IDC_CSE_CP_Contrast_EDIT,
                          IDC_CSE_CP_Contrast_UPDOWN, IDC_CSE_CP_Contrast_Min, IDC_CSE_CP_Contrast_0,
                          IDC_CSE_CP_Contrast_Max, IDC_DEFAULT, 0};
// Enable walks this list up to the 0 at its end, so a new id has to go before it.
const int kContrast216[] = {IDC_CSE_CP_Contrast,        IDC_CSE_CP_Contrast_TRACKBAR, IDC_CSE_CP_Contrast_EDIT,
                            IDC_CSE_CP_Contrast_UPDOWN, IDC_CSE_CP_Contrast_Min,      IDC_CSE_CP_Contrast_0,
                            IDC_CSE_CP_Contrast_Max,    0};

// The first and third rows name the same density and contrast fields, and ColourOffset gives them
// the same colour field, so a value set in one of these dialogs is what the other shows. The stamp
// row has fields of its own and an all-zero contrast slider. The order matters once: MemberOf
// falls back to the first row.
const Member kMembers[] = {
    {IDD_CPE_CP_COLOR_SETTING, g_Disp_Dlg_CPE_CP_ColorSetting, IDC_CPE_CP_Color_PARTNER_2, IDC_CPE_CP_Color_2,
     "CPE_CP_Color", IDC_CPE_CP_Color,
     {IDC_CPE_CP_Density, IDC_CPE_CP_Density_UPDOWN, IDC_CPE_CP_Density_TRACKBAR, IDC_CPE_CP_Density_Light,
      IDC_CPE_CP_Density_0, IDC_CPE_CP_Density_Dark_PARTNER, "CPE_CP_Density_Light", "CPE_CP_Density_Dark",
      offsetof(DocDMode, nCPE_CP_Density)},
     {IDC_CPE_CP_Contrast_EDIT, IDC_CPE_CP_Contrast_UPDOWN, IDC_CPE_CP_Contrast_TRACKBAR, 0, IDC_CPE_CP_Contrast_0, 0,
      nullptr, nullptr, offsetof(DocDMode, nCPE_CP_Contrast)},
     nullptr, 5800, kHelp2090, kLocked2090, false},
    {IDD_CPE_SS_COLOR_SETTING, g_Disp_Dlg_CPE_SS_ColorSetting, IDC_CPE_SS_Color_PARTNER, IDC_CPE_SS_Color,
     "CPE_SS_Color", IDC_CPE_SS_Color,
     {IDC_CPE_SS_Density, IDC_StartNumber_UPDOWN, IDC_CPE_SS_Density_TRACKBAR, IDC_CPE_SS_Density_Light,
      IDC_CPE_SS_Density_0, IDC_CPE_SS_Density_Dark_PARTNER, "CPE_SS_Density_Light", "CPE_SS_Density_Dark",
      offsetof(DocDMode, nCPE_SS_Density)},
     {0, 0, 0, 0, 0, 0, nullptr, nullptr, 0},
     nullptr, 5850, kHelp2103, kLocked2103, false},
    {IDD_CSE_CP_COLOR_SETTING, g_Disp_Dlg_CSE_CP_ColorSetting, IDC_CSE_CP_Color_PARTNER_2, IDC_CSE_CP_Color_2,
     "CSE_CP_Color", IDC_CSE_CP_Color,
     {IDC_CSE_CP_Density, IDC_CSE_CP_Density_PARTNER2, IDC_CSE_CP_Density_PARTNER3, IDC_CSE_CP_Density_Light,
      IDC_CSE_CP_Density_0, IDC_CSE_CP_Density_Dark_PARTNER, "CSE_CP_Density_Light", "CSE_CP_Density_Dark",
      offsetof(DocDMode, nCPE_CP_Density)},
     {IDC_CSE_CP_Contrast_EDIT, IDC_CSE_CP_Contrast_UPDOWN, IDC_CSE_CP_Contrast_TRACKBAR, 0, IDC_CSE_CP_Contrast_0, 0,
      nullptr, nullptr, offsetof(DocDMode, nCPE_CP_Contrast)},
     kContrast216, 5801, kHelp216, kLocked216, true},
};
// The colour field is the pattern's for the first and third member, the stamp's for the second.
size_t ColourOffset(const Member& m) {
  return m.templateId == IDD_CPE_SS_COLOR_SETTING ? offsetof(DocDMode, nCPE_SS_Color) : offsetof(DocDMode, nCPE_CP_Color);
}

// One copy serves all three dialogs, as do g_tooltip and g_member, so only one of the family can
// be open at a time.
DocDMode g_ownBackup;
HWND g_tooltip = nullptr;
// Reset by Initialise at each opening, since the dialogs share the pair and the limits of one must
// not carry over to the next.
LONG g_densityLow = kNoRuleLow, g_densityHigh = kNoRuleHigh;  // kept for the dialog's life

// Returns a reference into kMembers, which stays valid for the life of the program. An id without
// a row gives the first row.
const Member& MemberOf(LONG templateId) {
  for (const Member& m : kMembers)
    if (m.templateId == templateId) return m;
  return kMembers[0];
}

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment. The
// signed type keeps values below zero: the bytes FF FF come back as -1 and not as 65535.
int16_t Read(const DocDMode* doc, size_t offset) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(doc) + offset, sizeof v);
  return v;
}
// Keeps the low 16 bits and touches just these two bytes. Slider values typed or dragged are
// compared with their range before they come here.
void Write(DocDMode* doc, size_t offset, LONG value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(reinterpret_cast<BYTE*>(doc) + offset, &v, sizeof v);
}

// Compares addresses, not contents, so the slider passed in must be the one inside the same
// member. Contrast is fixed at -2 to 2; density follows the limits Initialise found.
void RangeOf(const Member& m, const Slider& s, LONG* low, LONG* high) {
  if (&s == &m.contrast) {
    *low = kContrastLow;
    *high = kContrastHigh;
  } else {
    *low = g_densityLow;
    *high = g_densityHigh;
  }
}

// Has to run before a value is shown: an up-down limits the position it is given to its current
// range, so a value set earlier could be changed. A slider with edit 0 is skipped.
void SetupSlider(HWND dialog, const Member& m, const Slider& s) {
  if (!s.edit) return;
  LONG low = 0, high = 0;
  RangeOf(m, s, &low, &high);
  SendDlgItemMessageW(dialog, s.edit, EM_LIMITTEXT, kEditChars, 0);
  SendDlgItemMessageW(dialog, s.upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, s.edit)), 0);
  SendDlgItemMessageW(dialog, s.upDown, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, s.upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  // Redrawing is held back for the low end and asked for with the high end, so the trackbar is
  // painted once with both limits in place.
  SendDlgItemMessageW(dialog, s.trackbar, TBM_SETRANGEMIN, FALSE, low);
  SendDlgItemMessageW(dialog, s.trackbar, TBM_SETRANGEMAX, TRUE, high);
  // The end labels are built from the limits in force, so they follow the edit rule. Contrast has
  // no keys and its end labels get no text here.
  if (s.lowKey) SetDlgItemNumberFromTable(dialog, nullptr, s.lowKey, 32, m.texts, low, s.lowLabel, TRUE);
  if (s.highKey) SetDlgItemNumberFromTable(dialog, nullptr, s.highKey, 32, m.texts, high, s.highLabel, FALSE);
  // Comes after the range, because the place of zero depends on it: in the middle for -1 to 1, but
  // at a quarter of the way for -1 to 3.
  if (s.zeroLabel) CenterLabelOnTrackbarZero(dialog, nullptr, s.trackbar, s.zeroLabel);
}

// Sets the edit and the up-down but not the trackbar, which Command moves when the EN_CHANGE of
// the edit reaches it. The value is passed as unsigned but printed as signed because of the last
// argument, so -1 appears as "-1".
void ShowSlider(HWND dialog, const DocDMode* doc, const Slider& s) {
  if (!s.edit) return;
  const LONG value = Read(doc, s.offset);
  SetDlgItemInt(dialog, s.edit, static_cast<UINT>(value), TRUE);
  SendDlgItemMessageW(dialog, s.upDown, UDM_SETPOS32, 0, value);
}

// The callbacks of the frame get no member argument, so they read it here. RunMember sets it ahead
// of its other work on a message; it is null before the first one.
const Member* g_member = nullptr;

// The list is filled before the selection, which needs the rows to be there. The contrast call
// does nothing for the stamp dialog.
void Fill(HWND dialog, PageContext* context) {
  const Member& m = *g_member;
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  FillOptionComboFromTable(dialog, m.colour, m.list);
  SelectOptionComboValue(dialog, m.colour, Read(doc, ColourOffset(m)));
  ShowSlider(dialog, doc, m.density);
  ShowSlider(dialog, doc, m.contrast);
}

// The order is fixed: the range first, then the controls that take it, then the values. The colour
// label and combo are hidden last but still filled, because Ok reads the colour from the selected
// row.
void Initialise(HWND dialog, PageContext* context) {
  const Member& m = *g_member;
  g_densityLow = kNoRuleLow;
  g_densityHigh = kNoRuleHigh;
  // A rule counts only if it limits both ends. With a lowest value of -3 and no highest, the range
  // stays -1 to 1; with -3 and 3 it becomes -3 to 3.
  if (const EditFieldRule* rule = FindEditFieldRule(m.density.edit))
    if (rule->lowest != EDIT_NO_LIMIT && rule->highest != EDIT_NO_LIMIT) {
      g_densityLow = rule->lowest;
      g_densityHigh = rule->highest;
    }
  SetupSlider(dialog, m, m.density);
  SetupSlider(dialog, m, m.contrast);
  Fill(dialog, context);
  ShowDlgItem(dialog, m.colourLabel, FALSE);
  ShowDlgItem(dialog, m.colour, FALSE);
}

// Passes FALSE in both branches, so it takes controls away but does not bring one back. The
// copy-guard option it tests is not changed by these dialogs, so the contrast state holds while
// one is open.
void Enable(HWND dialog, PageContext* context) {
  const Member& m = *g_member;
  if (IsMonoDriver(GetSheetPrinterHandle(context), nullptr))
    for (int id : {m.colourLabel, m.colour}) EnableDlgItemIfShown(dialog, id, FALSE);
  const DocDMode* doc = GetDocDMode(context);
  if (m.contrastControls && doc && doc->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP)
    for (const int* id = m.contrastControls; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// The contrast edit is tested for 0 first; otherwise a command with id 0 would match the empty
// slider of the stamp dialog.
const Slider* SliderOfEdit(const Member& m, int edit) {
  if (m.density.edit == edit) return &m.density;
  if (m.contrast.edit && m.contrast.edit == edit) return &m.contrast;
  return nullptr;
}
const Slider* SliderOfTrackbar(const Member& m, HWND trackbar) {
  const int id = GetDlgCtrlID(trackbar);
  if (m.density.trackbar == id) return &m.density;
  if (m.contrast.edit && m.contrast.trackbar == id) return &m.contrast;
  return nullptr;
}

// Wraps the context for StoreColour and ShowColour, which take their data as an untyped pointer.
struct ColourChange {
  PageContext* context;
};
// Without a selected row the field keeps its value.
void StoreColour(HWND dialog, LONG, void* data) {
  const Member& m = *g_member;
  if (const OptionEntry* row = GetSelectedOptionRow(dialog, m.colour))
    Write(GetDocDMode(static_cast<ColourChange*>(data)->context), ColourOffset(m), row->value);
}
void ShowColour(HWND dialog, LONG, void* data) {
  const Member& m = *g_member;
  SelectOptionComboValue(dialog, m.colour, Read(GetDocDMode(static_cast<ColourChange*>(data)->context), ColourOffset(m)));
}

// Handles edits of the slider numbers and a new colour. TRUE tells the caller that the command was
// dealt with here; other commands get FALSE.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const Member& m = *g_member;
  DocDMode* doc = GetDocDMode(context);
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE)
    if (const Slider* s = SliderOfEdit(m, id)) {
      WCHAR text[16] = {};
      GetDlgItemTextW(dialog, id, text, 16);
      TrimEditToNumber(dialog, id, text, TRUE, FALSE);
      LONG low = 0, high = 0, value = 0;
      RangeOf(m, *s, &low, &high);
      // A number outside the range is left in the edit but not stored. With contrast at 1, typing
      // 5 keeps 1 in the field and the trackbar at 1, and CheckSlider refuses the 5 at Ok.
      if (ReadEditNumber(dialog, id, &value) && value >= low && value <= high) {
        Write(doc, s->offset, value);
        SendDlgItemMessageW(dialog, s->trackbar, TBM_SETPOS, TRUE, value);
      }
      return TRUE;
    }
  if (code == CBN_SELENDOK && id == m.colour) {
    // The change names the page's colour item, which binds the same field.
    ColourChange change{context};
    const size_t offset = ColourOffset(m);
    BYTE* field = reinterpret_cast<BYTE*>(doc) + offset;
    BYTE kept[2];
    // Saved before StoreColour overwrites the field, since the constraints can only judge a colour
    // that is already in the settings.
    std::memcpy(kept, field, 2);
    StoreColour(dialog, id, &change);
    const LONG answer = DoConstraints(0, dialog, g_tooltip, m.changeItem, -1, 0);
    // A warning is treated like a refusal: the two bytes of the colour are put back and the combo
    // shows the old colour again.
    if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
      std::memcpy(field, kept, 2);
      ShowColour(dialog, id, &change);
    }
    Enable(dialog, context);
    return TRUE;
  }
  return FALSE;
}

// Trackbar moves write the up-down (which rewrites the edit) and the field while in range.
void Scroll(HWND dialog, PageContext* context, HWND trackbar) {
  const Member& m = *g_member;
  const Slider* s = SliderOfTrackbar(m, trackbar);
  if (!s) return;
  const LONG position = static_cast<LONG>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
  SendDlgItemMessageW(dialog, s->upDown, UDM_SETPOS32, 0, position);
  // This sends EN_CHANGE, so Command runs and sets the trackbar to the same position. It ends
  // there, because TBM_SETPOS sends no WM_HSCROLL.
  SetDlgItemInt(dialog, s->edit, static_cast<UINT>(position), TRUE);
  LONG low = 0, high = 0, value = 0;
  RangeOf(m, *s, &low, &high);
  if (ReadEditNumber(dialog, s->edit, &value) && value >= low && value <= high) Write(GetDocDMode(context), s->offset, value);
}

// A refusal is shown only when its message has a text; the focus goes to the edit either way.
BOOL CheckSlider(HWND dialog, const Member& m, const Slider& s, int message, DocDMode* doc) {
  LONG low = 0, high = 0, value = 0;
  RangeOf(m, s, &low, &high);
  if (ReadEditNumber(dialog, s.edit, &value) && value >= low && value <= high) {
    Write(doc, s.offset, value);
    return TRUE;
  }
  WCHAR text[kMessageChars] = {};
  // Fetched only to see whether there is a text. The box itself gets the message number and the
  // two limits, for example -2 and 2 for a contrast of 3.
  GetMessageText(message, text, kMessageChars);
  if (text[0]) ShowTableMessageBox(dialog, 1, 2, message, MB_ICONWARNING, low, high);
  SetDlgItemFocus(dialog, s.edit);
  return FALSE;
}

// Stops at the first failure. The colour is written before the numbers are checked, so after a
// refused density it is already in the settings. The contrast is checked whenever the dialog has
// one, also when its controls are disabled.
BOOL Ok(HWND dialog, PageContext* context) {
  const Member& m = *g_member;
  DocDMode* doc = GetDocDMode(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, m.colour);
  if (!row) {
    SetDlgItemFocus(dialog, m.colour);
    return FALSE;
  }
  Write(doc, ColourOffset(m), row->value);
  if (!CheckSlider(dialog, m, m.density, kDensityMessage, doc)) return FALSE;
  if (m.contrast.edit && !CheckSlider(dialog, m, m.contrast, kContrastMessage, doc)) return FALSE;
  return TRUE;
}

// Copies just the fields this dialog edits and leaves the rest of the settings alone. It does not
// touch the controls; they show the new values only after another Fill.
void Defaults(HWND, PageContext* context, const DocDMode* d) {
  const Member& m = *g_member;
  DocDMode* doc = GetDocDMode(context);
  Write(doc, ColourOffset(m), Read(d, ColourOffset(m)));
  Write(doc, m.density.offset, Read(d, m.density.offset));
  if (m.contrast.edit) Write(doc, m.contrast.offset, Read(d, m.contrast.offset));
}

BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != static_cast<UINT>(g_member->colour)) return FALSE;
  DrawStampColorItem(item, StampColours::Stamp);
  return TRUE;
}

// Built anew for each message. What it points to is static, so the pointers stay good after the
// local descriptor is gone.
PopupDescriptor Descriptor(const Member& m) {
  PopupDescriptor d{};
  d.dialogId = m.templateId;
  d.texts = m.texts;
  d.help = m.help;
  d.helpContext = m.helpContext;
  d.locked = m.locked;
  d.tooltip = &g_tooltip;
  d.fill = Fill;
  d.enable = Enable;
  d.command = Command;
  d.crossCheck = Ok;
  d.defaults = Defaults;
  d.drawItem = Draw;
  d.itemHeight = kColourItemHeight;
  d.initialise = Initialise;
  // Inverted on purpose of the field: constraintsAtOpen true gives quietStart FALSE, which is the
  // case for the copy-guard member alone.
  d.quietStart = m.constraintsAtOpen ? FALSE : TRUE;
  d.ownBackup = &g_ownBackup;
  return d;
}

// The device hook comes first and can answer a message by itself, in which case neither Scroll nor
// the frame sees it.
INT_PTR RunMember(LONG templateId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const Member& m = MemberOf(templateId);
  g_member = &m;
  const PopupDescriptor d = Descriptor(m);
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(m.templateId, dialog, message, wParam, lParam, &answer)) return answer;
  // The up-down controls work on their buddy edits by themselves.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) return FALSE;
  // A null lParam would mean a scroll bar of the window itself, not a trackbar. Before the context
  // is stored in DWLP_USER the move is ignored but still reported as handled.
  if (message == WM_HSCROLL && lParam) {
    if (PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)))
      Scroll(dialog, context, reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  return RunPopupFrame(d, dialog, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK CPECPDensitySettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunMember(IDD_CPE_CP_COLOR_SETTING, dialog, message, wParam, lParam);
}
INT_PTR CALLBACK CPESSDensitySettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunMember(IDD_CPE_SS_COLOR_SETTING, dialog, message, wParam, lParam);
}
INT_PTR CALLBACK CSECPColorSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunMember(IDD_CSE_CP_COLOR_SETTING, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object below registers the procedures by name while the module is
// being loaded, so no other code has to call it.
struct RegisterColourDensity {
  RegisterColourDensity() {
    RegisterDialogProcedure("CPECPDensitySettingDlgProc", CPECPDensitySettingDlgProc);
    RegisterDialogProcedure("CPESSDensitySettingDlgProc", CPESSDensitySettingDlgProc);
    RegisterDialogProcedure("CSECPColorSettingDlgProc", CSECPColorSettingDlgProc);
  }
} g_registerColourDensity;
}  // namespace
