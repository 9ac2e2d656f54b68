// The combos that offer the device's entry papers, their stop marks, owner-draw and tool tips.
#include <cstring>

#include "builtin_option_lists.h"
#include "ddprocchecks.h"
#include "dialogmodel.h"
#include "dlgutils.h"
#include "entrypapers.h"
#include "mediatypes.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "optiondisplay.h"
#include "optionlookup.h"
#include "ownerdraw.h"
#include "sheetdata.h"
#include "winformat.h"
#include "winmem.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The tool tip of the "none" entry ("ToolChipStr").
constexpr UINT kNoneTooltipEntry = 672;
// The device library's check kind for entry papers.
constexpr LONG kStopCheckKind = 6;

// The table lives inside the sheet's UI state, so the pointer is good only as long as that state
// is.
EntryPaperTable* TableOf(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->entryPapers : nullptr;
}

LRESULT Combo(HWND window, int control, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return SendDlgItemMessageW(window, control, message, w, l);
}

// FillEntryPaperCombo stores a pointer to the table row as each entry's data. Both CB_ERR and 0
// mean that there is no row to read, and callers must test for null.
const DeviceEntryPaper* RowOfItem(HWND combo, int index) {
  LRESULT data = SendMessageW(combo, CB_GETITEMDATA, index, 0);
  if (data == CB_ERR || data == 0) return nullptr;
  return reinterpret_cast<const DeviceEntryPaper*>(data);
}

// Limits the stored count to 0..kEntryPaperMax, so that loops running from row 0 up to and
// including the count stay inside the table, which has one row more than the maximum.
int Count(const EntryPaperTable* t) {
  if (!t || t->nCount < 0) return 0;
  return t->nCount > kEntryPaperMax ? kEntryPaperMax : t->nCount;
}

int Fill(HWND window, const PageContext* context, int control) { return FillEntryPaperCombo(window, context, control); }
void Select(HWND window, const PageContext* context, int control) {
  SelectEntryPaperComboEntry(window, control, EntryPaperSelectionOf(GetDocDMode(context), control));
}
// The tray is written before the combo is read, so the choice carries its current tray even when
// the combo has no selection and 0 is returned.
int Store(HWND window, const PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  TrayEntryName* s = EntryPaperSelectionOf(doc, control);
  if (!s) return 0;
  s->nValueTray = static_cast<int16_t>(EntryPaperTrayOf(doc, control));
  return ReadEntryPaperComboSelection(window, control, s);
}
int Clear(const PageContext* context, int control) {
  return ClearEntryPaperSelection(EntryPaperSelectionOf(GetDocDMode(context), control));
}

}  // namespace

// Entry 0 is the "none" row; the others are the papers whose availability bit is set. Positions
// therefore differ from ids: with only papers 1 and 3 available, paper 3 stands at position 2.
// That is why each entry carries its row pointer and readers go by the row's id. The pointers lead
// into the sheet's table, so the combo must be filled again when the table's contents are
// replaced.
int FillEntryPaperCombo(HWND window, const PageContext* context, int control) {
  EntryPaperTable* table = TableOf(context);
  const DocDMode* doc = GetDocDMode(context);
  Combo(window, control, CB_RESETCONTENT);
  if (!table) return 0;
  // Despite its name this writes the display text for "no paper" into row 0, which an import from
  // the device leaves zeroed.
  ClearWideString(table->rows[0].szName);
  const int count = Count(table);
  int position = 0;
  for (int j = 0; j <= count; ++j) {
    // Without a document the test answers -1, so only the "none" entry is offered then.
    if (j != 0 && TestEntryPaperAvailable(doc, j) != 1) continue;
    DeviceEntryPaper& row = table->rows[j];
    LRESULT at = Combo(window, control, CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(row.szName));
    // Filling stops at the first entry the combo cannot take, since there would be no valid index
    // to attach the row to.
    if (at == CB_ERR || at == CB_ERRSPACE) break;
    Combo(window, control, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(&row));
    ++position;
  }
  // Counts the table's rows with the "none" row, not the entries inserted: three papers of which
  // one is available still give 4.
  return count + 1;
}

// Looks for the entry by paper id rather than by position, because unavailable papers leave gaps.
// A chosen paper that is no longer offered falls back to entry 0, the "none" entry.
void SelectEntryPaperComboEntry(HWND window, int control, const TrayEntryName* selection) {
  HWND combo = GetDlgItem(window, control);
  if (!combo || !selection) return;
  const LRESULT entries = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < entries; ++i) {
    const DeviceEntryPaper* row = RowOfItem(combo, static_cast<int>(i));
    if (!row) return;  // an entry without its row: nothing is selected
    if (row->nId == selection->nEntryNameIndex) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// Copies the chosen paper's name, id and media codes into the document's choice, so the choice can
// be compared later with a newer list. Returns 1 when the choice was written; with no selection or
// no row it returns 0 and leaves the choice as it was.
int ReadEntryPaperComboSelection(HWND window, int control, TrayEntryName* selection) {
  HWND combo = GetDlgItem(window, control);
  if (!combo || !selection) return 0;
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  // Entry 0 is "none": the name is emptied here rather than taken from row 0, whose name is only
  // display text.
  if (at == 0) {
    std::memset(selection->szValueEntryName, 0, sizeof selection->szValueEntryName);
    selection->nEntryNameIndex = 0;
    selection->nValueMediaType = selection->nValueMediaWeight = selection->nValueMediaColor = 0;
    selection->nValueMediaPunch = 0;
    return 1;
  }
  const DeviceEntryPaper* row = RowOfItem(combo, static_cast<int>(at));
  if (!row) return 0;
  std::memcpy(selection->szValueEntryName, row->szName, sizeof selection->szValueEntryName);
  selection->nEntryNameIndex = row->nId;
  selection->nValueMediaType = row->nMediaType;
  selection->nValueMediaWeight = row->nMediaWeight;
  selection->nValueMediaColor = row->nMediaColor;
  selection->nValueMediaPunch = row->nPrePunched;
  return 1;
}

// The wrappers from here on bind one combo id each, so a caller needs only the window and the
// sheet context; the id also picks the matching choice and tray in the document.
int FillInTrayEntryPaperCombo(HWND w, const PageContext* c) { return Fill(w, c, kEntryPaperComboInTray); }
int FillPbCoverEntryPaperCombo(HWND w, const PageContext* c) { return Fill(w, c, kEntryPaperComboPbCover); }
int FillFrontCoverEntryPaperCombo(HWND w, const PageContext* c) { return Fill(w, c, kEntryPaperComboFrontCover); }
int FillBackCoverEntryPaperCombo(HWND w, const PageContext* c) { return Fill(w, c, kEntryPaperComboBackCover); }
void SelectInTrayEntryPaper(HWND w, const PageContext* c) { Select(w, c, kEntryPaperComboInTray); }
void SelectPbCoverEntryPaper(HWND w, const PageContext* c) { Select(w, c, kEntryPaperComboPbCover); }
void SelectFrontCoverEntryPaper(HWND w, const PageContext* c) { Select(w, c, kEntryPaperComboFrontCover); }
void SelectBackCoverEntryPaper(HWND w, const PageContext* c) { Select(w, c, kEntryPaperComboBackCover); }
int StoreInTrayEntryPaper(HWND w, const PageContext* c) { return Store(w, c, kEntryPaperComboInTray); }
int StorePbCoverEntryPaper(HWND w, const PageContext* c) { return Store(w, c, kEntryPaperComboPbCover); }
int StoreFrontCoverEntryPaper(HWND w, const PageContext* c) { return Store(w, c, kEntryPaperComboFrontCover); }
int StoreBackCoverEntryPaper(HWND w, const PageContext* c) { return Store(w, c, kEntryPaperComboBackCover); }
int ClearInTrayEntryPaper(const PageContext* c) { return Clear(c, kEntryPaperComboInTray); }
int ClearPbCoverEntryPaper(const PageContext* c) { return Clear(c, kEntryPaperComboPbCover); }
int ClearFrontCoverEntryPaper(const PageContext* c) { return Clear(c, kEntryPaperComboFrontCover); }
int ClearBackCoverEntryPaper(const PageContext* c) { return Clear(c, kEntryPaperComboBackCover); }

// Each combo has its own bit, so one table row can be stopped for one use and allowed for another.
// An unknown control gives 0, which marks nothing and tests as not stopped.
DWORD EntryPaperStopBit(int control) {
  switch (control) {
    case kEntryPaperComboInTray: return kEntryPaperStopInTray;
    case kEntryPaperComboFrontCover: return kEntryPaperStopFrontCover;
    case kEntryPaperComboBackCover: return kEntryPaperStopBackCover;
    case kEntryPaperComboPbCover: return kEntryPaperStopPbCover;
  }
  return 0;
}

// Sets or clears only this combo's bit in each row and leaves the other combos' marks alone. It
// must run again when the tray or the mode changes, since both go into the check.
void MarkStoppedEntryPapers(EntryPaperTable* table, int tray, int control, BYTE mode) {
  if (!table) return;
  const DWORD bit = EntryPaperStopBit(control);
  for (DeviceEntryPaper& row : table->rows) {
    row.wIcon = kDevicePaperIcon;
    if (DDCheckStopEntryPaper(row.nMediaWeight, static_cast<SHORT>(tray), control, kStopCheckKind, nullptr, mode, 0))
      row.dwStopBits |= bit;
    else
      row.dwStopBits &= ~bit;
  }
  if (control != kEntryPaperComboPbCover) return;
  // Pre-punched paper cannot cover a perfect-bound book, whatever the device library says.
  for (DeviceEntryPaper& row : table->rows)
    if (row.nPrePunched) row.dwStopBits |= bit;
}

// Unlike MarkStoppedEntryPapers this overwrites the whole mark field with 1 or 0, so marks made
// per combo in the same table are lost and must be made again before a combo is drawn from it.
void MarkStoppedEntryPapersForList(EntryPaperTable* table, int tray, int control, BYTE mode) {
  if (!table) return;
  for (DeviceEntryPaper& row : table->rows) {
    row.wIcon = kDevicePaperIcon;
    row.dwStopBits =
        DDCheckStopEntryPaper(row.nMediaWeight, static_cast<SHORT>(tray), control, kStopCheckKind, nullptr, mode, 0) ? 1
                                                                                                                     : 0;
  }
}

void DrawEntryPaperComboItem(HWND window, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // The frame is wanted either when the focus itself changes or when an item is repainted while
  // its control really holds the keyboard focus.
  const bool focus = (item->itemAction & ODA_FOCUS) ||
                     ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem);
  // Windows sends item -1 for a combo without entries or selection; there is no row to look up, so
  // only the frame is drawn.
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    if (const DeviceEntryPaper* row = RowOfItem(item->hwndItem, static_cast<int>(item->itemID))) {
      // The icon marks a stopped paper only; icon 0 stands for drawing the text alone.
      const bool stopped = (row->dwStopBits & EntryPaperStopBit(static_cast<int>(item->CtlID))) != 0;
      DrawItemIconAndText(item, stopped ? row->wIcon : 0, row->szName);
    }
  }
  // The frame comes last, because filling the background would paint over it.
  if (focus) DrawItemFocusFrame(item, 0);
}

// Turns a row's media codes into the names shown to the user. The output is zeroed first, so a
// weight without a name in the model's list leaves an empty text.
void BuildEntryPaperDisplay(const FeatureRecord* record, const DocDMode* doc, const DeviceEntryPaper& row,
                            EntryPaperDisplay* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  lstrcpynW(out->number, row.szEntryNumber, 16);
  lstrcpynW(out->name, row.szName, 48);
  CopyOptionName(OptionRowOfCode(record, "MediaType", row.nMediaType), out->type, 48);
  if (const OptionEntry* w = OptionRowOfCode(record, "MediaWeight", row.nMediaWeight)) {
    // A weight's name depends on the unit it is shown in; without a document, as in the tool tip,
    // unit 0 is used.
    LPCWSTR name = GetMediaWeightName(record, reinterpret_cast<const MediaWeightRow*>(w), doc ? doc->byWeightUnitDoc : 0);
    if (name) lstrcpynW(out->weight, name, 48);
  }
  CopyOptionName(OptionRowOfCode(record, "MediaColor", row.nMediaColor), out->colour, 48);
  CopyOptionName(OptionRowOfCode(record, "MediaPrePunched", row.nPrePunched), out->hole, 48);
}

// Entry 0 takes its text from the tool tip message table; any other entry gets five lines of
// heading and value built from its row. Returns 0 when there is nothing to show, and the text is
// then empty if the arguments were valid.
int GetEntryPaperTooltipText(HWND combo, int control, int index, LPWSTR text, int size) {
  if (!combo || !text || size <= 0 || index < 0) return 0;
  text[0] = 0;
  if (index == 0) {
    HGLOBAL table = GetToolChipStrTable();
    LPWSTR entries = table ? static_cast<LPWSTR>(GlobalLock(table)) : nullptr;
    if (!entries) return 0;
    // The entry is copied while the table is locked, as its memory may not be used after the
    // unlock. Newlines are then unescaped in the copy, so the shared table stays unchanged.
    lstrcpynW(text, GetMessageTableEntry(entries, kNoneTooltipEntry), size);
    GlobalUnlock(table);
    UnescapeNewlines(text);
    return text[0] != 0;
  }
  const DeviceEntryPaper* row = RowOfItem(combo, index);
  if (!row) return 0;
  EntryPaperDisplay d;
  BuildEntryPaperDisplay(DialogRecord(), nullptr, *row, &d);
  // The column headings of the select dialog's list label the lines.
  const char* labels[] = {"SelectList_No", "SelectList_Type", "SelectList_Weight", "SelectList_Color",
                          "SelectList_Hole"};
  // Starts out empty, so a column missing from the display table gives a line without a heading
  // instead of stray characters.
  WCHAR heading[5][48] = {};
  if (const OptionDisplayTable* t = FindOptionDisplayTable("SelectViewName"))
    for (int k = 0; k < 5; ++k)
      if (const OptionEntry* r = FindOptionTableRow(*t, labels[k])) {
        const auto* column = reinterpret_cast<const SelectViewColumnRow*>(r);
        lstrcpynW(heading[k], column->heading, 48);
      }
  // Cuts the text to the caller's size and still terminates it, so long names shorten the tip and
  // cannot overrun the buffer.
  StringCchPrintfW(text, size, u"%s: %s\n%s: %s\n%s: %s\n%s: %s\n%s: %s", heading[0], d.number, heading[1], d.type,
                   heading[2], d.weight, heading[3], d.colour, heading[4], d.hole);
  (void)control;
  return 1;
}

void EnableEntryNameSelectButton(HWND window) {
  if (HWND button = GetDlgItem(window, kEntryNameSelectButton)) EnableWindow(button, TRUE);
}
