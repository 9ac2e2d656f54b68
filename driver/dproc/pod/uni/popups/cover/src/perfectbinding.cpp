// "Dlg_PerfectBinding" (template 2309): the cover of a perfect-bound document: its printing mode,
// tray, entry paper or paper profile, both-sides printing, trimming, glossy mode and the spine
// width in tenths of a millimetre.
#include <cstring>

#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "entrypapers.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "pageframe.h"
#include "paperprofiles.h"
#include "perfectbinding.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "unitcontrols.h"
#include "winformat.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Drives one popup dialog by giving the shared popup frame a table of callbacks, kPerfectBinding,
// and handling in the dialog procedure only spin button steps and owner-drawn items. The callbacks
// hide controls the device lacks, fill and select the rest, enable them, and write each user
// change straight into the document settings, which are read afresh on each call. The spine width
// is kept in tenths of a millimetre and shown in an edit box paired with an up-down control. An
// echo flag in the sheet's state stops the two from answering each other. Entry paper and cover
// size changes go through a constraint check and are put back from a saved copy if it refuses
// them.
constexpr LONG kDialogId = 2309;
constexpr int kMode = 2311, kTray = 2313, kEntry = 3017, kProfile = 3324, kDuplex = 2314, kTrim = 2316,
              kGlossy = 3297, kSpine = 2319, kSpineUpDown = 2320, kSpineRange = 2321, kPicture = 3296;
constexpr UINT kParentChanged = WM_USER + 104;
constexpr int kSpineMessage = 57;

// Pairs of control id and help id, closed by a pair of zeros; several controls share a help id
// with their label.
const DWORD kHelp[] = {2310, 12380, 2311, 12380, 2312, 12390, 2313, 12390, 3073, 12425, 3099, 12425, 3017, 12425,
                       3325, 40011, 3324, 40011, 3326, 40011, 3297, 12421, 2314, 12400, 2316, 12410, 2318, 12420,
                       2317, 12420, 2319, 12420, 2320, 12420, 2321, 12420, 1069, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};
// Zero-terminated list of controls that Enable turns off when the document settings may not be
// changed.
const int kLocked[] = {2310, 2311, 2312, 2313, 2314, 2316, 2319, 2320, IDC_DEFAULT, 0};

// File-wide, so it is shared by every run of the dialog: the descriptor hands its address to the
// frame, and the constraint checks take its value.
HWND g_tooltip = nullptr;
// Remembers, between notifications of a held Enter key, whether the last one opened the user size
// dialog.
BOOL g_enterToggle = FALSE;

// Without a dialog record this yields an empty static one, so callers can test flags and list
// pointers without a null check of their own. The reference is writable, and whatever is written
// through it stays for later callers.
FeatureRecord& Record() {
  static FeatureRecord none{};
  return DialogRecord() ? *const_cast<FeatureRecord*>(DialogRecord()) : none;
}

DocDMode* Doc(PageContext* context) { return GetDocDMode(context); }

// Gives the first row of the mode table, or null when the table is absent or has no rows.
OptionEntry* Modes() {
  const OptionDisplayTable* t = FindOptionDisplayTable("PBCoverMode");
  return t && OptionTableRowCount(*t) ? OptionTableRow(*t, 0) : nullptr;
}
OptionEntry* Trays() { return Record().PBCoverTrayList ? &Record().PBCoverTrayList->head : nullptr; }

// Passes the dialog's own handle as wParam, so the parent can tell which window changed.
void NotifyParent(HWND dialog) { SendMessageW(GetParent(dialog), kParentChanged, reinterpret_cast<WPARAM>(dialog), 0); }

// Splits the value into whole and tenth by division and remainder, so 125 becomes "12.5" and 5
// becomes "0.5". It expects a value that is not negative.
void FormatTenths(LONG value, LPWSTR text, int chars) {
  const QxvFormatArg args[] = {QxvArg(static_cast<int>(value / 10)), QxvArg(static_cast<int>(value % 10))};
  QxvCheckedFormatW(text, chars, u"%d.%01d", args, 2);
}

// Depends on the tray held in the document, so it must run again whenever that tray changes; Fill
// and the combo branch of Command both do so.
void MarkStops(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = Doc(context);
  if (ui && doc) MarkStoppedEntryPapers(&ui->entryPapers, doc->nCoverTray, kEntry, doc->bPerfectBinding);
}

void Hide(HWND dialog, PageContext*) {
  const FeatureRecord& r = Record();
  if (!r.EntryPaperName)
    for (int id : {3099, kEntry}) ShowDlgItem(dialog, id, FALSE);
  // Type 1 selects by entry paper and loses the profile controls. Other types lose the entry paper
  // controls and keep the profile ones only if the device has a cover size.
  if (r.EntryPaperType == 1) {
    for (int id : {3325, kProfile, 3326}) ShowDlgItem(dialog, id, FALSE);
  } else {
    for (int id : {3099, kEntry, 3073}) ShowDlgItem(dialog, id, FALSE);
    if (!r.PBCoverSize)
      for (int id : {3325, kProfile, 3326}) ShowDlgItem(dialog, id, FALSE);
  }
  if (!r.PBCoverGlossyMode)
    for (int id : {kGlossy, 3461}) ShowDlgItem(dialog, id, FALSE);
}

// Shows the stored width in both controls. Despite its name, nSpinWidth_mm holds tenths of a
// millimetre: 125 is 12.5 mm.
void ShowSpine(HWND dialog, PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  WCHAR text[16];
  FormatTenths(doc->nSpinWidth_mm, text, 16);
  // Setting the text raises EN_UPDATE at once, so the flag has to be up first; the handler then
  // clears it and leaves the up-down position alone.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
  SetDlgItemTextW(dialog, kSpine, text);
  SendDlgItemMessageW(dialog, kSpineUpDown, UDM_SETPOS32, 0, doc->nSpinWidth_mm);
}

// Rereads mode, tray and the three check boxes from the document, so that controls and document
// agree again after a change. The last parameter is unused and only fits the callback signature of
// RunPopupChange.
void ShowChoices(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  SelectOptionComboValue(dialog, kMode, doc->nCoverMode);
  SelectOptionComboValue(dialog, kTray, doc->nCoverTray);
  CheckDlgButton(dialog, kDuplex, doc->bCoverDuplex ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kTrim, doc->bCoverTrim ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kGlossy, doc->bCoverGlossyMode ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, PageContext* context) {
  // The entry papers are marked for the current tray before their combo is filled.
  MarkStops(context);
  FillOptionCombo(dialog, kMode, Modes());
  FillOptionCombo(dialog, kTray, Trays());
  FillPbCoverEntryPaperCombo(dialog, context);
  // This combo is filled and selected under the same condition, here and at the end of the method.
  if (Record().PBCoverSize) FillPbCoverPaperProfileCombo(dialog, context);
  for (int id : {2310, 2311, 2312, 2313, 2316}) EnableDlgItemIfShown(dialog, id, TRUE);
  const LONG low = GetPBSpinWidthMin(), high = GetPBSpinWidthMax();
  WCHAR a[16], b[16];
  FormatTenths(low, a, 16);
  FormatTenths(high, b, 16);
  // The edit takes no more characters than the longer limit: with limits 10 and 300 the texts are
  // "1.0" and "30.0", so four.
  SendDlgItemMessageW(dialog, kSpine, EM_LIMITTEXT, static_cast<WPARAM>(std::max(lstrlenW(a), lstrlenW(b))), 0);
  SendDlgItemMessageW(dialog, kSpineUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kSpine)), 0);
  SendDlgItemMessageW(dialog, kSpineUpDown, UDM_SETBASE, 10, 0);
  // The range is in tenths, the unit of the stored width. It must be set before ShowSpine sets the
  // position, because the up-down control confines a position to its current range.
  SendDlgItemMessageW(dialog, kSpineUpDown, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  WCHAR range[64];
  FormatPerfectBindingSpineRange(low, high, range, 64);
  SetDlgItemTextW(dialog, kSpineRange, range);
  // Selections come after the filling, since a combo can only select rows it already holds.
  ShowChoices(dialog, context, 0);
  ShowSpine(dialog, context);
  SelectPbCoverEntryPaper(dialog, context);
  if (Record().PBCoverSize) SelectPbCoverPaperProfile(dialog, context);
}

// Derives the enabled state from the document, so it is called again after changes to the entry
// paper or cover size. The lock at the end must stay last, or the earlier lines would turn locked
// controls back on.
void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = Doc(context);
  if (!doc) return;
  // The spine controls serve only modes above 2.
  for (int id : {2318, 2319, 2320, 2321}) EnableDlgItemIfShown(dialog, id, doc->nCoverMode > 2);
  // Trays 9 to 14, both included, take no entry paper choice.
  const BOOL specialTray = doc->nCoverTray >= 9 && doc->nCoverTray <= 14;
  for (int id : {3099, kEntry}) EnableDlgItemIfShown(dialog, id, !specialTray);
  EnableDlgItemIfShown(dialog, kDuplex, doc->nCoverMode != 1);
  for (int id : {3325, kProfile}) EnableDlgItemIfShown(dialog, id, Record().PBCoverSize != 0);
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// Writes the selected row's value into a one-byte field. With no selected row the document stays
// as it was.
void StoreCombo(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = Doc(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, control);
  if (!doc || !row) return;
  if (control == kMode) doc->nCoverMode = static_cast<uint8_t>(row->value);
  else doc->nCoverTray = static_cast<uint8_t>(row->value);
}

void StoreCheck(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = Doc(context);
  if (!doc) return;
  // Anything but BST_CHECKED counts as off, so the field holds 0 or 1, which the picture table
  // relies on as its index.
  const uint8_t on = IsDlgButtonChecked(dialog, control) == BST_CHECKED;
  if (control == kDuplex) doc->bCoverDuplex = on;
  else if (control == kTrim) doc->bCoverTrim = on;
  else doc->bCoverGlossyMode = on;
}

// Declared ahead of its definition because Command passes the descriptor to RunPopupChange, while
// the descriptor itself points at Command.
extern const PopupDescriptor kPerfectBinding;

void RepaintPicture(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE); }

// Tries the new entry paper and takes it back if the constraints refuse. The name is saved before
// storing, because StorePbCoverEntryPaper works directly on the document.
void OnEntryPaper(HWND dialog, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return;
  TrayEntryName kept;
  std::memcpy(&kept, &doc->TrayEntryNameSetInfo_PBTaryEntryName, sizeof kept);
  if (!StorePbCoverEntryPaper(dialog, context)) return;
  const LONG answer = DoConstraints(0, dialog, g_tooltip, kEntry, -1, 0);
  // Answers 100 and 101 both mean the change is undone here: the saved bytes go back and the combo
  // is selected again to match.
  if (answer == 100 || answer == 101) {
    std::memcpy(&doc->TrayEntryNameSetInfo_PBTaryEntryName, &kept, sizeof kept);
    SelectPbCoverEntryPaper(dialog, context);
  }
  // Comparing after a possible undo means a refused choice, or the same choice made again, does
  // not report a change.
  if (std::memcmp(&kept, &doc->TrayEntryNameSetInfo_PBTaryEntryName, sizeof kept) != 0) {
    NotifyParent(dialog);
    MarkEasySetChanged(GetParent(dialog), doc);
  }
  Enable(dialog, context);
}

// Works like OnEntryPaper, but one choice spans several fields: the profile, the unit and the size
// in both millimetres and inches. All are saved first and restored together, so they cannot
// disagree after a cancel or a refusal.
void OnCoverSize(HWND dialog, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return;
  const PPFValue keptProfile = doc->PBCoverPPFValue;
  const uint8_t keptUnit = doc->byPB_UserPaperUnit;
  const int16_t keptMM[2] = {doc->sizPB_UserPaperMM_cx, doc->sizPB_UserPaperMM_cy};
  const int32_t keptIN[2] = {doc->sizPB_UserPaperIN_cx, doc->sizPB_UserPaperIN_cy};
  auto restore = [&] {
    doc->PBCoverPPFValue = keptProfile;
    doc->byPB_UserPaperUnit = keptUnit;
    doc->sizPB_UserPaperMM_cx = keptMM[0], doc->sizPB_UserPaperMM_cy = keptMM[1];
    doc->sizPB_UserPaperIN_cx = keptIN[0], doc->sizPB_UserPaperIN_cy = keptIN[1];
    SelectPbCoverPaperProfile(dialog, context);
  };
  if (!StorePbCoverPaperProfile(dialog, context)) return;
  if (doc->PBCoverPPFValue.nPPFIndex == kPbCoverUserSizeNumber) {
    // While Enter is held the combo repeats its notification: every second one opens the dialog.
    const BOOL enterDown = (GetKeyState(VK_RETURN) & 0x8000) != 0;
    // With Enter held the toggle goes FALSE to TRUE and opens the dialog, then TRUE to FALSE and
    // skips it. A notification without Enter resets it, so the next held Enter starts by opening.
    g_enterToggle = enterDown ? !g_enterToggle : FALSE;
    if (!enterDown || g_enterToggle) {
      // The popup is marked active just for the time the nested modal dialog runs; the two calls
      // must stay paired.
      SetPopupActive(context, 1);
      const INT_PTR answer = RunPBUserPaperDialog(dialog, reinterpret_cast<LPARAM>(context));
      SetPopupActive(context, 0);
      // An accepted size is reported here at once, whatever the comparison below finds. A
      // cancelled one is restored, and the constraint check then runs on the old values.
      if (answer == IDOK) {
        NotifyParent(dialog);
        MarkEasySetChanged(GetParent(dialog), doc);
      } else {
        restore();
      }
    }
  }
  const LONG answer = DoConstraints(0, dialog, g_tooltip, kProfile, -1, 0);
  if (answer == 100 || answer == 101) restore();
  // The user size fields are compared as well as the index, because a user size can change while
  // the index stays the same.
  if (doc->PBCoverPPFValue.nPPFIndex != keptProfile.nPPFIndex || doc->byPB_UserPaperUnit != keptUnit ||
      doc->sizPB_UserPaperMM_cx != keptMM[0] || doc->sizPB_UserPaperMM_cy != keptMM[1] ||
      doc->sizPB_UserPaperIN_cx != keptIN[0] || doc->sizPB_UserPaperIN_cy != keptIN[1]) {
    NotifyParent(dialog);
    MarkEasySetChanged(GetParent(dialog), doc);
  }
  Enable(dialog, context);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // CBN_SELENDOK arrives when the user has settled on a row, so rows merely passed over in the
  // open list do not reach the constraint checks.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case kMode:
      case kTray:
        // Mode and tray are single bytes, hence the length of 1 with the field's address.
        RunPopupChange(kPerfectBinding, dialog, context, id, id == kMode ? &doc->nCoverMode : &doc->nCoverTray, 1,
                       StoreCombo, ShowChoices);
        // Runs after the change, so that the marks follow the tray now in the document.
        MarkStops(context);
        // The picture depends on mode and both-sides printing, not on the tray.
        if (id == kMode) RepaintPicture(dialog);
        return TRUE;
      case kEntry: OnEntryPaper(dialog, context); return TRUE;
      case kProfile: OnCoverSize(dialog, context); return TRUE;
      default: return FALSE;
    }
  }
  // Runs on each edit of the spine text, whether typed or set by ShowSpine or a spin step.
  if (id == kSpine && code == EN_UPDATE) {
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog, kSpine, text, 32);
    TrimEditToNumber(dialog, kSpine, text, TRUE, TRUE);
    // Read again because the trim works on the control, whose text may now differ from the first
    // copy.
    GetDlgItemTextW(dialog, kSpine, text, 32);
    LONG tenths = 0;
    const BOOL number = ParsePerfectBindingTenths(text, &tenths);
    SheetUiState* ui = GetSheetUiState(context);
    // A set flag means the program wrote the text: it is used up here and the up-down is left
    // alone. Typed text instead moves the up-down position to match.
    if (ui && (ui->dwPopupEditFlags & kPopupSpinnerEcho)) ui->dwPopupEditFlags &= ~kPopupSpinnerEcho;
    else if (number) SendDlgItemMessageW(dialog, kSpineUpDown, UDM_SETPOS32, 0, tenths);
    // A half-typed or out-of-range number is not stored, so the document keeps its last valid
    // width until CheckSpine judges the final text.
    if (number && tenths >= GetPBSpinWidthMin() && tenths <= GetPBSpinWidthMax())
      doc->nSpinWidth_mm = static_cast<int16_t>(tenths);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (id == kDuplex || id == kTrim || id == kGlossy) {
    uint8_t* field = id == kDuplex ? &doc->bCoverDuplex : id == kTrim ? &doc->bCoverTrim : &doc->bCoverGlossyMode;
    const uint8_t was = *field;
    RunPopupChange(kPerfectBinding, dialog, context, id, field, 1, StoreCheck, ShowChoices);
    // Compared after RunPopupChange, so a click whose value ends up unchanged tells the parent
    // nothing.
    if (*field != was) NotifyParent(dialog);
    if (id == kDuplex) RepaintPicture(dialog);
    if (id == kGlossy) InvalidatePreviewPane(GetParent(dialog));
    return TRUE;
  }
  return FALSE;
}

// OK: the spine width must stand within its limits.
BOOL CheckSpine(HWND dialog, PageContext* context) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, kSpine, text, 32);
  LONG tenths = 0;
  const LONG low = GetPBSpinWidthMin(), high = GetPBSpinWidthMax();
  // Empty or malformed text fails the parse and gets the same warning as a number outside the
  // limits. Both limits are themselves allowed.
  if (ParsePerfectBindingTenths(text, &tenths) && tenths >= low && tenths <= high) {
    if (DocDMode* doc = Doc(context)) doc->nSpinWidth_mm = static_cast<int16_t>(tenths);
    return TRUE;
  }
  WCHAR warning[MESSAGE_BOX_TEXT_CHARS * 3], caption[MESSAGE_BOX_TEXT_CHARS];
  // The warning takes whole millimetres, so limits 10 and 300 are passed as 1 and 30.
  BuildRangeWarning(kSpineMessage, low / 10, high / 10, warning, MESSAGE_BOX_TEXT_CHARS * 3);
  GetMessageText(1, caption, MESSAGE_BOX_TEXT_CHARS);
  MessageBoxW(dialog, warning, caption, MB_OK | MB_ICONWARNING);
  SetFocus(GetDlgItem(dialog, kSpine));
  return FALSE;
}

// Copies the plain values from the defaults. The entry paper and paper profile are instead cleared
// by their own helpers, and their combos are selected again only if the helper returns true.
void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = Doc(context);
  if (!doc || !defaults) return;
  doc->nCoverMode = defaults->nCoverMode;
  doc->nCoverTray = defaults->nCoverTray;
  doc->bCoverDuplex = defaults->bCoverDuplex;
  doc->bCoverTrim = defaults->bCoverTrim;
  doc->nSpinWidth_mm = defaults->nSpinWidth_mm;
  doc->bCoverGlossyMode = defaults->bCoverGlossyMode;
  if (doc->byPB_UserPaperUnit != defaults->byPB_UserPaperUnit) doc->byPB_UserPaperUnit = defaults->byPB_UserPaperUnit;
  if (ClearPbCoverEntryPaper(context)) SelectPbCoverEntryPaper(dialog, context);
  if (ResetPbCoverPaperProfile(context)) SelectPbCoverPaperProfile(dialog, context);
}

// Paints a tiled background and, over it, the centred picture for the current mode and both-sides
// setting. Without a document, or for a mode outside the table, only the background appears.
void DrawPicture(const DRAWITEMSTRUCT* item, PageContext* context) {
  const DocDMode* doc = Doc(context);
  RECT area = item->rcItem;
  InflateRect(&area, -2, -2);
  HBITMAP tile = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(11169));
  HDC source = CreateCompatibleDC(item->hDC);
  if (tile) {
    BITMAP info{};
    GetObjectW(tile, sizeof info, &info);
    HGDIOBJ old = SelectObject(source, tile);
    const int saved = SaveDC(item->hDC);
    // Clips to the frame's inside so that the last row and column of tiles do not spill over;
    // RestoreDC lifts the clip again.
    IntersectClipRect(item->hDC, area.left, area.top, area.right, area.bottom);
    // The size tests guard against an endless loop, since a zero height or width would never
    // advance the position.
    for (int y = area.top; info.bmHeight > 0 && y < area.bottom; y += info.bmHeight)
      for (int x = area.left; info.bmWidth > 0 && x < area.right; x += info.bmWidth)
        BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    RestoreDC(item->hDC, saved);
    // The tile must leave the device context before it is deleted, as a selected bitmap cannot be.
    SelectObject(source, old);
    DeleteObject(tile);
  }
  int image = 0, mask = 0;
  if (doc && PerfectBindingCoverPicture(doc->bCoverDuplex, doc->nCoverMode, &image, &mask)) {
    HBITMAP picture = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(image));
    HBITMAP shape = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(mask));
    if (picture && shape) {
      BITMAP info{};
      GetObjectW(picture, sizeof info, &info);
      // Centres the picture: in an area 200 wide, a bitmap 120 wide starts 40 from the left.
      const int x = area.left + ((area.right - area.left) - info.bmWidth) / 2;
      const int y = area.top + ((area.bottom - area.top) - info.bmHeight) / 2;
      HGDIOBJ old = SelectObject(source, shape);
      // Masked drawing in two steps: the AND keeps the background where the mask is white and
      // blackens it where the mask is black, then the XOR lays the picture into the black part.
      // Their order matters.
      BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCAND);
      SelectObject(source, picture);
      BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCINVERT);
      SelectObject(source, old);
    }
    // Each bitmap is released on its own, as one may have loaded when the other did not.
    if (picture) DeleteObject(picture);
    if (shape) DeleteObject(shape);
  }
  DeleteDC(source);
}

// The order of the callbacks is fixed by PopupDescriptor: hide, fill, enable, command, check on
// OK, defaults.
const PopupDescriptor kPerfectBinding = {
    kDialogId, g_Disp_Dlg_PerfectBinding, kHelp, 12370, kLocked, &g_tooltip, FALSE, nullptr, nullptr, nullptr, 0,
    Hide, Fill, Enable, Command, CheckSpine, Defaults,
};

}  // namespace

// The device hook sees each message first and can end the handling. Spin steps and item drawing
// are answered here, but only once a context is stored in DWLP_USER; everything else goes to the
// frame.
INT_PTR CALLBACK PerfectBindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (context && message == WM_NOTIFY && lParam) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
    // Only the common header is read until the code proves that this is an up-down notification;
    // other notifications share just that part.
    if (change->hdr.code == UDN_DELTAPOS && change->hdr.idFrom == kSpineUpDown) {
      LONG low = 0, high = 0;
      SendMessageW(change->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
      LONG value = change->iPos + change->iDelta;
      // Holds the step within the range: position 298 with a step of 5 and a high limit of 300
      // gives 300, shown as "30.0".
      value = value < low ? low : value > high ? high : value;
      // The new text raises EN_UPDATE, which stores the width; the flag keeps that handler from
      // setting the up-down position in the middle of this notification.
      if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags |= kPopupSpinnerEcho;
      WCHAR text[16];
      FormatTenths(value, text, 16);
      SetDlgItemTextW(dialog, kSpine, text);
      return TRUE;
    }
  }
  if (context && message == WM_DRAWITEM && lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    switch (item->CtlID) {
      case kMode:
      case kTray: DrawOptionRowItem(item); return TRUE;
      case kEntry: DrawEntryPaperComboItem(dialog, item); return TRUE;
      case kProfile: DrawCoverPaperProfileComboItem(dialog, item); return TRUE;
      case kPicture: DrawPicture(item, context); return TRUE;
      default: break;
    }
  }
  return RunPopupFrame(kPerfectBinding, dialog, message, wParam, lParam);
}

namespace {
struct RegisterPerfectBinding {
  // Runs during static initialisation, so the procedure is registered by name without any explicit
  // call.
  RegisterPerfectBinding() { RegisterDialogProcedure("PerfectBindingDlgProc", PerfectBindingDlgProc); }
} g_registerPerfectBinding;
}  // namespace
