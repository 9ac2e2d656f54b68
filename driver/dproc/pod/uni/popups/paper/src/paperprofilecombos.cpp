// The combos that offer the device's paper profiles: filling, selecting the document's choice,
// storing and clearing it, owner-draw and tool tips.
#include <cstring>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "entrypapers.h"
#include "optiondisplay.h"
#include "optionlookup.h"
#include "ownerdraw.h"
#include "paperprofiles.h"
#include "sheetdata.h"
#include "userregistry.h"
#include "winformat.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// A "PBCoverSize" row from its 144th byte on has the layout of a profile row: its second name
// is the profile name and the number after it the profile number.
constexpr size_t kPbCoverProfilePart = 144;
// FillPbCoverPaperProfileCombo hands out the tail of a cover-size row as a DevicePaperProfile
// pointer. These checks stop the build if either layout moves, since the readers of item data
// cannot tell the two sources apart.
static_assert(sizeof(PBCoverSizeRow) - kPbCoverProfilePart == sizeof(DevicePaperProfile),
              "the profile part of a cover-size row");
static_assert(offsetof(PBCoverSizeRow, nameAgain) == kPbCoverProfilePart + offsetof(DevicePaperProfile, profile));
static_assert(offsetof(PBCoverSizeRow, valueCopy) ==
              kPbCoverProfilePart + offsetof(DevicePaperProfile, profile) + offsetof(PPFValue, nPPFIndex));

// Returns a pointer into the sheet's state, not a copy. The combos keep addresses of its rows as
// item data, so the state must outlive their entries.
PaperProfileTable* TableOf(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->paperProfiles : nullptr;
}

// Holds the count to 0..kPaperProfileMax before it is used as an index. Profiles sit in rows
// 1..count, with row 0 as the "none" entry, so the count is itself the last index used.
int Count(const PaperProfileTable* t) {
  if (!t || t->nCount < 0) return 0;
  return t->nCount > kPaperProfileMax ? kPaperProfileMax : t->nCount;
}

// The item data is the row's address. An entry without data and a bad index both give null, which
// callers treat as no row.
DevicePaperProfile* RowOfItem(HWND combo, int index) {
  LRESULT data = SendMessageW(combo, CB_GETITEMDATA, index, 0);
  if (data == CB_ERR || data == 0) return nullptr;
  return reinterpret_cast<DevicePaperProfile*>(data);
}

// The data goes to the index the combo returned, because a sorted combo may insert the text
// somewhere other than the end. A failed insertion sets no data, so no other entry is overwritten.
void Add(HWND combo, LPCWSTR text, void* data) {
  LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at != CB_ERR && at != CB_ERRSPACE) SendMessageW(combo, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(data));
}

// Inserts rows `first`..count of the table.
int FillRows(HWND window, int control, PaperProfileTable* table, int first) {
  HWND combo = GetDlgItem(window, control);
  if (!combo || !table) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const int count = Count(table);
  for (int j = first; j <= count; ++j) Add(combo, table->rows[j].profile.szPPFName, &table->rows[j]);
  // Both ends are included: with `first` 0 and 3 profiles, rows 0 to 3 are offered and the result
  // is 4.
  return count + 1 - first;
}

// Row 0 is shared by the combos filled from this table. The name written last is the one drawn
// later, because drawing reads the row and not the combo's text.
void NameRowZero(PaperProfileTable* table, LPCSTR displayTable) {
  if (!table) return;
  WCHAR text[48];
  CopyDisplayTableText(displayTable, text, 48);
  // The whole name is zeroed first, because SamePaperProfile compares all of its characters,
  // including those behind the terminator.
  std::memset(table->rows[0].profile.szPPFName, 0, sizeof table->rows[0].profile.szPPFName);
  lstrcpynW(table->rows[0].profile.szPPFName, text, 64);
}

// Gives the document's own field, so writing through the pointer changes the document. Any other
// control gives null, which selecting, storing and clearing all accept as nothing to do.
PPFValue* CoverSelection(DocDMode* doc, int control) {
  if (!doc) return nullptr;
  if (control == kPaperProfileComboFrontCover) return &doc->FCoverPPFValue;
  if (control == kPaperProfileComboBackCover) return &doc->BCoverPPFValue;
  if (control == kPaperProfileComboPbCover) return &doc->PBCoverPPFValue;
  return nullptr;
}

// Finds the entry by profile number, then requires the remaining fields and the name to agree. If
// the document holds number 5 and the first entry numbered 5 now has another weight, the search
// stops and entry 0 is selected.
void SelectCover(HWND window, int control, const PPFValue* selection) {
  HWND combo = GetDlgItem(window, control);
  if (!combo || !selection) return;
  const LRESULT entries = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < entries; ++i) {
    const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(i));
    if (!row || row->profile.nPPFIndex != selection->nPPFIndex) continue;
    // The first row with the number decides: a row whose other fields differ selects nothing.
    if (selection->nPPFIndex == PPF_INDEX_NONE || SamePaperProfileIgnoringCase(selection, &row->profile)) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return;
    }
    break;
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

int StoreCover(HWND window, const PageContext* context, int control) {
  return ReadCoverPaperProfileComboSelection(window, control, CoverSelection(GetDocDMode(context), control));
}

int ClearCover(const PageContext* context, int control) {
  return ClearPaperProfileSelection(CoverSelection(GetDocDMode(context), control));
}

// Draws the background, then the icon and text, and the focus frame last so that the background
// does not cover it. A `markBit` of 0 matches no mark, so no row gets its icon.
void DrawProfileItem(const DRAWITEMSTRUCT* item, DWORD markBit) {
  if (!item) return;
  // A full redraw can carry ODS_FOCUS in its state, so the frame then also depends on the combo
  // really having the focus.
  const bool focus = (item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem);
  // Item -1 means the combo is empty or has no selection: there is no row to look up, only the
  // focus frame to draw.
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    if (const DevicePaperProfile* row = RowOfItem(item->hwndItem, static_cast<int>(item->itemID)))
      DrawItemIconAndText(item, (row->dwMarks & markBit) ? row->wIcon : 0, row->profile.szPPFName);
  }
  if (focus) DrawItemFocusFrame(item, 0);
}

// Gives a text only for entries after the first. With `cover` set, the user-size entry is left out
// too. The buffer is emptied before these tests, so a result of 0 after them leaves an empty text.
int ProfileTooltip(HWND combo, int index, LPWSTR text, int size, bool cover) {
  if (!combo || !text || size <= 0) return 0;
  text[0] = 0;
  if (index <= 0) return 0;
  const DevicePaperProfile* row = RowOfItem(combo, index);
  if (!row || (cover && row->profile.nPPFIndex == kPbCoverUserSizeNumber)) return 0;
  PaperProfileDisplay d;
  BuildPaperProfileDisplay(DialogRecord(), row->profile, &d);
  // Labels start empty, so a display table that is missing or has fewer than 8 rows leaves blanks
  // before the colons instead of stray characters.
  WCHAR label[8][48] = {};
  if (const OptionDisplayTable* t = FindOptionDisplayTable("PaperProFileViewName"))
    for (DWORD k = 0; k < 8 && k < OptionTableRowCount(*t); ++k) CopyOptionName(OptionTableRow(*t, k), label[k], 48);
  // The label rows are matched to the values by position, so the order of the display table's rows
  // must follow this argument list. A text too long for `size` is cut off.
  StringCchPrintfW(text, size, u"%s: %s\n%s: %s\n%s: %s\n%s: %s\n%s: %s\n%s: %s\n%s: %s\n%s: %s", label[0], d.number,
                   label[1], d.name, label[2], d.size, label[3], d.direction, label[4], d.type, label[5], d.weight,
                   label[6], d.colour, label[7], d.hole);
  return 1;
}

}  // namespace

// Row 0 keeps the name it already has; unlike the cover fillers, this one does not rename it.
int FillInTrayPaperProfileCombo(HWND window, const PageContext* context) {
  return FillRows(window, kPaperProfileComboInTray, TableOf(context), 0);
}

int FillFrontCoverPaperProfileCombo(HWND window, const PageContext* context) {
  // The name must be set before filling, because the combo receives row 0's text as it stands at
  // that moment.
  NameRowZero(TableOf(context), "FCover_PaperProfile");
  return FillRows(window, kPaperProfileComboFrontCover, TableOf(context), 0);
}

int FillBackCoverPaperProfileCombo(HWND window, const PageContext* context) {
  NameRowZero(TableOf(context), "BCover_PaperProfile");
  return FillRows(window, kPaperProfileComboBackCover, TableOf(context), 0);
}

// Serves whichever control the caller names, with the per-page list's text for row 0.
int FillPaperProfileCombo(HWND window, const PageContext* context, int control) {
  NameRowZero(TableOf(context), "PerPageListPaperProFile");
  return FillRows(window, control, TableOf(context), 0);
}

// Offers the model's cover sizes first, then the device's profiles. Row 0 of the table is left
// out, so entry 0 is the first cover size when there is one. With 4 sizes and 2 profiles, the
// sizes are entries 0 to 3, the profiles 4 and 5, and the result is 6.
int FillPbCoverPaperProfileCombo(HWND window, const PageContext* context) {
  HWND combo = GetDlgItem(window, kPaperProfileComboPbCover);
  PaperProfileTable* table = TableOf(context);
  if (!combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int added = 0;
  const FeatureRecord* record = DialogRecord();
  if (PBCoverSizeRow* sizes = record ? record->PBCoverSizeList : nullptr) {
    for (PBCoverSizeRow* r = sizes; r->head.key[0]; ++r, ++added)
      Add(combo, r->name, reinterpret_cast<BYTE*>(r) + kPbCoverProfilePart);
  }
  const int count = Count(table);
  for (int j = 1; j <= count; ++j, ++added) Add(combo, table->rows[j].profile.szPPFName, &table->rows[j]);
  return added;
}

// Needs a full match of fields and name, case included. Unlike SelectCover it goes on past a row
// that has the same number but differs elsewhere. Without a match entry 0 is selected.
void SelectInTrayPaperProfile(HWND window, const PageContext* context) {
  HWND combo = GetDlgItem(window, kPaperProfileComboInTray);
  const DocDMode* doc = GetDocDMode(context);
  if (!combo || !doc) return;
  const LRESULT entries = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < entries; ++i) {
    const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(i));
    if (row && SamePaperProfile(&doc->InTrayPPFValue, &row->profile)) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void SelectFrontCoverPaperProfile(HWND window, const PageContext* context) {
  SelectCover(window, kPaperProfileComboFrontCover, CoverSelection(GetDocDMode(context), kPaperProfileComboFrontCover));
}

void SelectBackCoverPaperProfile(HWND window, const PageContext* context) {
  SelectCover(window, kPaperProfileComboBackCover, CoverSelection(GetDocDMode(context), kPaperProfileComboBackCover));
}

void SelectPbCoverPaperProfile(HWND window, const PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  HWND combo = GetDlgItem(window, kPaperProfileComboPbCover);
  if (!doc || !combo) return;
  const bool userSize = doc->PBCoverPPFValue.nPPFIndex == kPbCoverUserSizeNumber &&
                        (doc->sizPB_UserPaperMM_cx || doc->sizPB_UserPaperMM_cy || doc->sizPB_UserPaperIN_cx ||
                         doc->sizPB_UserPaperIN_cy);
  // For the user size the number alone decides. StorePbCoverPaperProfile keeps only that number
  // and zeroes the rest, so a comparison with the full row could fail on the name or other fields.
  // If all four user dimensions are 0, the ordinary comparison below applies.
  if (userSize) {
    const LRESULT entries = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < entries; ++i) {
      const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(i));
      if (row && row->profile.nPPFIndex == kPbCoverUserSizeNumber) {
        SendMessageW(combo, CB_SETCURSEL, i, 0);
        return;
      }
    }
  }
  SelectCover(window, kPaperProfileComboPbCover, &doc->PBCoverPPFValue);
}

// Copies the chosen row as it is, entry 0 included. With no current selection or no row behind it
// the document stays unchanged and the result is 0.
int StoreInTrayPaperProfile(HWND window, const PageContext* context) {
  HWND combo = GetDlgItem(window, kPaperProfileComboInTray);
  DocDMode* doc = GetDocDMode(context);
  if (!combo || !doc) return 0;
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(at));
  if (!row) return 0;
  doc->InTrayPPFValue = row->profile;
  return 1;
}

int ReadCoverPaperProfileComboSelection(HWND window, int control, PPFValue* selection) {
  HWND combo = GetDlgItem(window, control);
  if (!combo || !selection) return 0;
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  // Entry 0 is not copied from its row: the selection is zeroed and given the "not set" text. The
  // stored value therefore does not depend on which combo last renamed row 0.
  if (at == 0) {
    std::memset(selection, 0, sizeof *selection);
    SetPpsPaperProfileNoSetText(selection->szPPFName);
    return 1;
  }
  const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(at));
  if (!row) return 0;
  *selection = row->profile;
  return 1;
}

int StoreFrontCoverPaperProfile(HWND w, const PageContext* c) { return StoreCover(w, c, kPaperProfileComboFrontCover); }
int StoreBackCoverPaperProfile(HWND w, const PageContext* c) { return StoreCover(w, c, kPaperProfileComboBackCover); }

// Goes by the row's number rather than its position, because entry 0 here can be a real cover size
// and not a "none" entry.
int StorePbCoverPaperProfile(HWND window, const PageContext* context) {
  HWND combo = GetDlgItem(window, kPaperProfileComboPbCover);
  DocDMode* doc = GetDocDMode(context);
  if (!combo || !doc) return 0;
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  const DevicePaperProfile* row = RowOfItem(combo, static_cast<int>(at));
  if (!row) return 0;
  const int16_t number = row->profile.nPPFIndex;
  if (number != 0 && number != kPbCoverUserSizeNumber) {
    doc->PBCoverPPFValue = row->profile;
  } else {
    // For number 0 and for the user size only the number is kept; name, size and media fields
    // become 0. SelectPbCoverPaperProfile relies on this when it looks for the user size by
    // number.
    std::memset(&doc->PBCoverPPFValue, 0, sizeof doc->PBCoverPPFValue);
    doc->PBCoverPPFValue.nPPFIndex = number;
  }
  return 1;
}

// Puts row 0 in place of the selection, so the document takes the name that row has now. The
// result is 0 when no profile was selected, which tells the caller that nothing changed.
int ClearInTrayPaperProfile(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  PaperProfileTable* table = TableOf(context);
  if (!doc || !table || doc->InTrayPPFValue.nPPFIndex == PPF_INDEX_NONE) return 0;
  doc->InTrayPPFValue = table->rows[0].profile;
  return 1;
}

int ClearFrontCoverPaperProfile(const PageContext* c) { return ClearCover(c, kPaperProfileComboFrontCover); }
int ClearBackCoverPaperProfile(const PageContext* c) { return ClearCover(c, kPaperProfileComboBackCover); }

// Goes back to the default's kind of selection, not to its profile: a default of the user size is
// restored as that number, any other default number becomes 0. The result is 0 when nothing was
// selected and the default is 0 as well.
int ResetPbCoverPaperProfile(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc) return 0;
  // Without default settings the number counts as 0, so the selection can still be cleared.
  const int16_t byDefault = defaults ? defaults->PBCoverPPFValue.nPPFIndex : 0;
  if (doc->PBCoverPPFValue.nPPFIndex == PPF_INDEX_NONE && byDefault == 0) return 0;
  std::memset(&doc->PBCoverPPFValue, 0, sizeof doc->PBCoverPPFValue);
  doc->PBCoverPPFValue.nPPFIndex = byDefault == kPbCoverUserSizeNumber ? kPbCoverUserSizeNumber : 0;
  return 1;
}

void DrawPaperProfileComboItem(HWND, const DRAWITEMSTRUCT* item) {
  // Only the in-tray combo shows the icon, on rows that MarkConflictingPaperProfiles marked as
  // unfit. For other controls the mask is 0.
  DrawProfileItem(item, item && item->CtlID == static_cast<UINT>(kPaperProfileComboInTray) ? kPaperProfileUnfit : 0);
}

void DrawCoverPaperProfileComboItem(HWND, const DRAWITEMSTRUCT* item) {
  // Each cover control has its own mark bit, so one shared row can show the icon in one combo and
  // not in another.
  DrawProfileItem(item, item ? EntryPaperStopBit(static_cast<int>(item->CtlID)) : 0);
}

int GetPaperProfileTooltipText(HWND combo, int, int index, LPWSTR text, int size) {
  return ProfileTooltip(combo, index, text, size, false);
}

// Differs from the plain tool tip only in giving no text for the user-size entry.
int GetCoverPaperProfileTooltipText(HWND combo, int, int index, LPWSTR text, int size) {
  return ProfileTooltip(combo, index, text, size, true);
}
