// The device paper dialogs on template 3002: the entry-paper select dialog and the dialog that
// shows and refreshes the paper profiles.
#include <cstring>
#include <memory>
#include <new>

#include "builtin_option_lists.h"
#include "commctrl.h"
#include "devicelistdialogs.h"
#include "devicelistview.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlglaunch.h"
#include "entrypapers.h"
#include "optiondisplay.h"
#include "optionlookup.h"
#include "paperprofiles.h"
#include "popupframe.h"
#include "sheetdata.h"
#include "winformat.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr int kListId = 3008;
constexpr int kRefreshId = 3146;
constexpr int kLabelId = 3007;
constexpr int kHintTextId = 1016;
constexpr int kEntryColumns = 7;
constexpr int kProfileColumns = 8;
// Stays below the 400-character buffers of AddDeviceListItem, so a tray text is not cut a second
// time there.
constexpr int kTrayTextChars = 340;

// ---- the entry-paper select dialog ----

const DWORD kEntrySelectHelp[] = {kRefreshId, 9830, kLabelId, 9835, kListId, 9835, 0, 0};

// What Cancel puts back besides the document: the sheet's table and the four choices.
struct EntrySelectBackup {
  // Taken when the dialog is filled, before a refresh can change the table; Cancel copies it back.
  EntryPaperTable table;
  // A byte copy of the document from TrayEntryNameSetInfo_InTaryEntryName onward. The fields in
  // that span must stay adjacent and add up to this size. OK hands it to
  // DropStaleEntryPaperSelections as the choices made before the dialog opened.
  BYTE selections[1608];
};
// One backup serves the whole process, so only one of these dialogs may be open at a time. It is
// null until the first fill and after the dialog is destroyed, and stays null if the allocation
// fails, so the commands test it.
EntrySelectBackup* g_entryBackup = nullptr;

// The columns' display texts: the data file's text, else the built-in heading.
void ColumnTexts(const OptionEntry* row, LPWSTR text, LPWSTR second) {
  // The cast holds only for rows of the "SelectViewName" table, which carry a built-in heading
  // behind the common option fields.
  const auto* column = reinterpret_cast<const SelectViewColumnRow*>(row);
  CopyOptionName(row, text, 48);
  lstrcpynW(second, column->heading, 48);
  // The fallback works one way only: an empty display text takes the built-in heading, but an
  // empty heading stays empty.
  if (!text[0]) lstrcpynW(text, second, 48);
}

// The state behind EntryCell: ids maps a list row to its number in the paper table, and display
// and trays hold the texts of the row named by displayed. A value of -1 there means that nothing
// has been built.
struct EntryCells {
  const FeatureRecord* record;
  const DocDMode* doc;
  const EntryPaperTable* table;
  int ids[kEntryPaperMax];
  int count;
  EntryPaperDisplay display;
  WCHAR trays[kTrayTextChars + 1];
  int displayed = -1;
};

// The tray column: the names of the trays that hold any paper of this name.
void TrayText(const FeatureRecord* record, const EntryPaperTable& table, const DeviceEntryPaper& row, LPWSTR out) {
  // Rows of the table that share a name are gathered into one text. If two rows named alike hold
  // "Tray 1" and "Tray 2", both show "Tray 1, Tray 2". The row itself is among the matches.
  out[0] = 0;
  int length = 0;
  const int count = table.nCount > kEntryPaperMax ? kEntryPaperMax : table.nCount;
  for (int n = 1; n <= count; ++n) {
    const DeviceEntryPaper& other = table.rows[n];
    // The whole name field is compared, including what follows the terminator, so two names match
    // only if the rest of the field is equal too.
    if (std::memcmp(other.szName, row.szName, sizeof row.szName) != 0) continue;
    // The first zero code ends a row's tray list.
    for (int t = 0; t < kEntryPaperTrays && other.trays[t]; ++t) {
      WCHAR name[48];
      CopyOptionName(OptionRowOfCode(record, "InTray", other.trays[t]), name, 48);
      if (!name[0]) continue;
      WCHAR joined[kTrayTextChars + 1];
      // The text goes through a second buffer because out is also an argument of the format and
      // must not be written while it is read. The first name takes the format without a comma,
      // with out still empty.
      StringCchPrintfW(joined, kTrayTextChars + 1, length ? u"%s, %s" : u"%s%s", out, name);
      lstrcpynW(out, joined, kTrayTextChars + 1);
      length = lstrlenW(out);
    }
  }
}

// Gives the text of one cell and rebuilds the cache only when the row changes, so reading row by
// row builds each row once. The pointers lead into the cache and become stale when another row is
// asked for.
LPCWSTR EntryCell(int r, int c, void* data) {
  auto* cells = static_cast<EntryCells*>(data);
  const DeviceEntryPaper& row = cells->table->rows[cells->ids[r]];
  if (cells->displayed != r) {
    BuildEntryPaperDisplay(cells->record, cells->doc, row, &cells->display);
    TrayText(cells->record, *cells->table, row, cells->trays);
    cells->displayed = r;
  }
  const EntryPaperDisplay& d = cells->display;
  const LPCWSTR texts[kEntryColumns] = {d.number, d.name, d.type, d.weight, d.colour, d.hole, cells->trays};
  return texts[c];
}

// Serves both the first fill and the refill after a refresh. The refill passes FALSE twice: the
// columns are already there and would be inserted again, and the dialog already has its width.
void FillEntryList(HWND dialog, const PageContext* context, BOOL withColumns, BOOL measure) {
  SheetUiState* ui = GetSheetUiState(context);
  HWND list = GetDlgItem(dialog, kListId);
  if (!ui || !list) return;
  // make_unique value-initialises the struct, so count starts at 0 before the loop below uses it
  // as an index.
  auto cells = std::make_unique<EntryCells>();
  cells->record = DialogRecord();
  cells->doc = GetDocDMode(context);
  cells->table = &ui->entryPapers;
  const int count = ui->entryPapers.nCount > kEntryPaperMax ? kEntryPaperMax : ui->entryPapers.nCount;
  // Numbers start at 1 and unavailable papers are left out, so list rows and table numbers drift
  // apart: with paper 2 unavailable, list row 1 shows paper 3.
  for (int id = 1; id <= count; ++id)
    if (TestEntryPaperAvailable(cells->doc, id) == 1) cells->ids[cells->count++] = id;

  DeviceListColumn columns[kEntryColumns] = {};
  WCHAR text[kEntryColumns][48] = {}, second[kEntryColumns][48] = {};
  const OptionDisplayTable* t = FindOptionDisplayTable("SelectViewName");
  for (int c = 0; t && c < kEntryColumns && c < static_cast<int>(OptionTableRowCount(*t)); ++c) {
    const OptionEntry* row = OptionTableRow(*t, c);
    ColumnTexts(row, text[c], second[c]);
    columns[c] = {text[c], second[c], row->value};
  }
  if (measure) {
    // Without a record the country counts as 0, which is not one of the second-heading countries,
    // so the cells are measured.
    const BOOL byHeading = MeasuresBySecondHeading(cells->record ? cells->record->Country : 0);
    const int total = MeasureDeviceListColumns(list, columns, kEntryColumns, cells->count, EntryCell, cells.get(), byHeading);
    // The 0 sets no upper bound on the width, unlike the profile dialog with its 800 pixels, and
    // FALSE leaves the hint text at its size.
    WidenDeviceListDialog(dialog, total, kEntryColumns, 0, FALSE);
  }
  PrepareDeviceList(list, columns, kEntryColumns, withColumns);
  for (int r = 0; r < cells->count; ++r) {
    LPCWSTR texts[kEntryColumns];
    for (int c = 0; c < kEntryColumns; ++c) texts[c] = EntryCell(r, c, cells.get());
    // The cells of one row are read before the next row is built.
    WCHAR copies[kEntryColumns][kTrayTextChars + 1];
    for (int c = 0; c < kEntryColumns; ++c) {
      lstrcpynW(copies[c], texts[c], kTrayTextChars + 1);
      texts[c] = copies[c];
    }
    // The item data points into the sheet's table, not into the cells, which are freed when this
    // function returns.
    AddDeviceListItem(list, texts, kEntryColumns, reinterpret_cast<LPARAM>(&ui->entryPapers.rows[cells->ids[r]]));
  }
}

// The backup has to be taken before the list is shown, as the refresh button can replace the table
// from then on. An existing backup is overwritten rather than allocated again.
void EntrySelectFill(HWND dialog, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return;
  if (!g_entryBackup) g_entryBackup = new (std::nothrow) EntrySelectBackup;
  if (g_entryBackup) {
    g_entryBackup->table = ui->entryPapers;
    std::memcpy(g_entryBackup->selections, &doc->TrayEntryNameSetInfo_InTaryEntryName, sizeof g_entryBackup->selections);
  }
  FillEntryList(dialog, context, TRUE, TRUE);
}

// Handles button clicks only. Refresh keeps the dialog open and fills the list again if the names
// were fetched; OK and Cancel settle the document and the table before they end the dialog.
BOOL EntrySelectCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  switch (LOWORD(wParam)) {
    case kRefreshId:
      if (RefreshEntryPaperNamesWithBusyWindow(dialog, context, TRUE)) FillEntryList(dialog, context, FALSE, FALSE);
      return TRUE;
    case IDOK:
      // The selections are brought into line with the current papers first; the last step then
      // gets the saved choices along with the table and the document.
      DropUnavailableEntryPaperSelections(context);
      PrunePerPageEntryPapers(context);
      if (g_entryBackup && ui && doc) DropStaleEntryPaperSelections(g_entryBackup->selections, &ui->entryPapers, doc);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // The order matters: the document is copied back whole, then the table, and only then are
      // papers marked available, because the marking uses the restored table's count and would
      // otherwise be overwritten in the document.
      if (DocDMode* backup = GetDialogBackupDMode(context))
        if (doc) std::memcpy(doc, backup, sizeof(DocDMode));
      if (g_entryBackup && ui) ui->entryPapers = g_entryBackup->table;
      if (ui) MarkEntryPapersAvailable(doc, ui->entryPapers.nCount, TRUE);
      PrunePerPageEntryPapers(context);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

const PopupDescriptor kEntrySelect = {
    3002, g_Disp_Dlg_EntryNameSelect, kEntrySelectHelp, 9825, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, 0,
    nullptr, EntrySelectFill, nullptr, EntrySelectCommand, nullptr, nullptr,
};

}  // namespace

INT_PTR CALLBACK EntryNameSelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // The commands use the backup before they call EndDialog, so it is no longer needed once the
    // window goes. The message still goes on to the shared procedure.
    delete g_entryBackup;
    g_entryBackup = nullptr;
  }
  return RunPopupProcedure(kEntrySelect, dialog, message, wParam, lParam);
}

namespace {

// ---- the paper-profile dialog ----

const DWORD kProfileHelp[] = {0, 0};
constexpr int kProfileDialogMaxWidth = 800;

// The state behind ProfileCell, with the same one-row cache as the entry-paper list. No index map
// is needed, because this list shows every profile up to the limit.
struct ProfileCells {
  const FeatureRecord* record;
  const PaperProfileTable* table;
  PaperProfileDisplay display;
  int displayed = -1;
};

LPCWSTR ProfileCell(int r, int c, void* data) {
  auto* cells = static_cast<ProfileCells*>(data);
  if (cells->displayed != r) {
    // List rows start at 0 and profiles at 1, so list row 0 shows profile 1.
    BuildPaperProfileDisplay(cells->record, cells->table->rows[r + 1].profile, &cells->display);
    cells->displayed = r;
  }
  const PaperProfileDisplay& d = cells->display;
  const LPCWSTR texts[kProfileColumns] = {d.number, d.name, d.size, d.direction, d.type, d.weight, d.colour, d.hole};
  return texts[c];
}

// The first fill inserts and measures the columns; after a refresh both flags are FALSE and only
// the items are replaced.
void FillProfileList(HWND dialog, const PageContext* context, BOOL withColumns, BOOL measure) {
  SheetUiState* ui = GetSheetUiState(context);
  HWND list = GetDlgItem(dialog, kListId);
  if (!ui || !list) return;
  ProfileCells cells{DialogRecord(), &ui->paperProfiles, {}, -1};
  const int count = ui->paperProfiles.nCount > kPaperProfileMax ? kPaperProfileMax : ui->paperProfiles.nCount;
  DeviceListColumn columns[kProfileColumns] = {};
  WCHAR text[kProfileColumns][48] = {};
  const OptionDisplayTable* t = FindOptionDisplayTable("PaperProFileViewName");
  for (int c = 0; t && c < kProfileColumns && c < static_cast<int>(OptionTableRowCount(*t)); ++c) {
    const OptionEntry* row = OptionTableRow(*t, c);
    CopyOptionName(row, text[c], 48);
    columns[c] = {text[c], nullptr, row->value};
  }
  if (measure) {
    const int total = MeasureDeviceListColumns(list, columns, kProfileColumns, count, ProfileCell, &cells, FALSE);
    WidenDeviceListDialog(dialog, total, kProfileColumns, kProfileDialogMaxWidth, FALSE);
  }
  PrepareDeviceList(list, columns, kProfileColumns, withColumns);
  for (int r = 0; r < count; ++r) {
    WCHAR copies[kProfileColumns][64];
    LPCWSTR texts[kProfileColumns];
    for (int c = 0; c < kProfileColumns; ++c) {
      // Copies are taken because the cell texts live in the one-row cache; each is cut to 63
      // characters.
      lstrcpynW(copies[c], ProfileCell(r, c, &cells), 64);
      texts[c] = copies[c];
    }
    AddDeviceListItem(list, texts, kProfileColumns, reinterpret_cast<LPARAM>(&ui->paperProfiles.rows[r + 1]));
  }
}

void UpdateProfileFill(HWND dialog, PageContext* context) {
  // The hint is hidden here, and so the fill below does not ask for it to be widened along with
  // the list.
  if (HWND hint = GetDlgItem(dialog, kHintTextId)) ShowWindow(hint, SW_HIDE);
  FillProfileList(dialog, context, TRUE, TRUE);
}

// A refresh changes the sheet's profile table at once, so OK only has to save it.
BOOL UpdateProfileCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case kRefreshId:
      if (RefreshPaperProfilesFromDevice(dialog, context, TRUE)) FillProfileList(dialog, context, FALSE, FALSE);
      return TRUE;
    case IDOK:
      SavePaperProfileList(context);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // The cached list replaces whatever a refresh brought.
      LoadPaperProfileList(context);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

const PopupDescriptor kUpdateProfile = {
    3002, g_Disp_Dlg_UpdatePaperProFile, kProfileHelp, 9840, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, 0,
    nullptr, UpdateProfileFill, nullptr, UpdateProfileCommand, nullptr, nullptr,
};

}  // namespace

INT_PTR CALLBACK UpdatePaperProfileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kUpdateProfile, dialog, message, wParam, lParam);
}

namespace {

struct RegisterDeviceListDialogs {
  // Both procedures are registered by name during static initialisation, through the global object
  // below.
  RegisterDeviceListDialogs() {
    RegisterDialogProcedure("EntryNameSelectDlgProc", EntryNameSelectDlgProc);
    RegisterDialogProcedure("UpdatePaperProfileDlgProc", UpdatePaperProfileDlgProc);
  }
} g_registerDeviceListDialogs;

}  // namespace
