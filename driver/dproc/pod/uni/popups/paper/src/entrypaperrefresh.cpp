// The entry-paper list's registry cache and its refreshes from the device.
#include <cstring>
#include <memory>
#include <new>

#include "devicequery.h"
#include "dialogmodel.h"
#include "entrypapers.h"
#include "papercache.h"
#include "sheetdata.h"

namespace {

// Shared by loading and saving, so that both agree on the registry values, the row size and the
// largest number of rows.
const PaperCacheValues kCache = {kEntryPaperNameNumValue, kEntryPaperNameListValue, kEntryPaperRowBytes,
                                 kEntryPaperMax};

// The device's list read into a scratch table; the sheet's table is not touched here.
struct DeviceAnswer {
  // Allocation without exceptions leaves null on failure, so Allocated must be checked before
  // either buffer is used.
  std::unique_ptr<EntryPaperTable> table{new (std::nothrow) EntryPaperTable()};
  std::unique_ptr<EntryPaperNameRecord[]> records{new (std::nothrow) EntryPaperNameRecord[kEntryPaperMax]()};
  bool Allocated() const { return table && records; }
};

// Asks the device for its entry papers; FALSE when it did not answer.
BOOL ReadDeviceList(LPCSTR address, DeviceAnswer& answer) {
  LONG count = kEntryPaperMax;  // the room of the answer buffer
  if (!AskEntryPaperNames(address, &count, answer.records.get())) return FALSE;
  // The count now holds the device's number; the import limits it to the table's size before it is
  // kept.
  answer.table->nCount = ImportDeviceEntryPaperNames(DialogRecord(), answer.records.get(), count, answer.table.get());
  return TRUE;
}

// Asks which trays hold which paper and records them in the table's rows.
BOOL ReadTrays(LPCSTR address, EntryPaperTable* table) {
  std::unique_ptr<InputTrayRecord[]> trays(new (std::nothrow) InputTrayRecord[kTrayRequestRecords]());
  if (!trays) return FALSE;
  // One buffer serves both ways: the tray keys go in, and the paper names the device gives for
  // them are read from it afterwards.
  FillEntryPaperTrayRequest(DialogRecord(), trays.get());
  DWORD answered = 0;
  // A call that succeeds but reports nothing answered counts as a failure, and the table's trays
  // stay as they were.
  if (!AskDeviceInformation(address, &answered, trays.get(), kTrayRequestRecords) || !answered) return FALSE;
  AssignEntryPaperTrays(DialogRecord(), trays.get(), table);
  return TRUE;
}

}  // namespace

int LoadEntryPaperNameListFor(HANDLE printer, EntryPaperTable* table) {
  if (!table) return 0;
  return LoadPaperCache(printer, kCache, &table->nCount, table->rows);
}

int SaveEntryPaperNameListFor(HANDLE printer, const EntryPaperTable* table) {
  if (!table) return 0;
  return SavePaperCache(printer, kCache, table->nCount, table->rows);
}

int LoadEntryPaperNameList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? LoadEntryPaperNameListFor(GetSheetPrinterHandle(context), &ui->entryPapers) : 0;
}

int SaveEntryPaperNameList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? SaveEntryPaperNameListFor(GetSheetPrinterHandle(context), &ui->entryPapers) : 0;
}

// Reads the list into a scratch table first, so a device that does not answer leaves the sheet's
// list alone. Returns 1 when the list is unchanged or was taken over and saved, else 0, with a
// message if a report is wanted.
int RefreshEntryPaperNamesFromDevice(HWND window, const PageContext* context, BOOL report) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return 0;
  int result = 0;
  {
    // The inner block ends the wait cursor object and frees the buffers before a message box can
    // open.
    WaitCursor wait;
    wait.Add(1);
    DeviceAnswer answer;
    if (answer.Allocated() && FindSheetPrinterAddress(context) && ReadDeviceList(ui->szPrinterAddress, answer)) {
      if (!EntryPaperListsDiffer(answer.table.get(), &ui->entryPapers)) {
        // The same list counts as success, and neither the sheet's table, with its trays, nor the
        // cache is touched.
        result = 1;
      } else {
        // The list is copied before the trays are asked for, because they are recorded in the
        // sheet's own rows. Only when they are answered too does it go to the cache.
        ui->entryPapers = *answer.table;
        if (ReadTrays(ui->szPrinterAddress, &ui->entryPapers)) result = SaveEntryPaperNameList(context);
      }
    }
  }
  if (!result && report) ShowDeviceListFailure(window, kDeviceListUnreachableText);
  return result;
}

// Asks first whether the device has information at all, so the message can tell "unreachable" from
// "no information". Unlike RefreshEntryPaperNamesFromDevice it does not compare or save the list,
// but it updates the document's availability bits.
int RefreshEntryPaperNamesWithBusyWindow(HWND window, const PageContext* context, BOOL report) {
  SheetUiState* ui = GetSheetUiState(context);
  DocDMode* doc = GetDocDMode(context);
  if (!ui) return 0;
  int result = 0, failure = kDeviceListUnreachableText;
  {
    WaitCursor wait;
    wait.Add(1);
    DeviceAnswer answer;
    if (answer.Allocated() && FindSheetPrinterAddress(context)) {
      DWORD offered = 0;
      if (!AskDeviceInformation(ui->szPrinterAddress, &offered, nullptr, 0)) {
        // unreachable
      } else if (!offered) {
        failure = kDeviceListNoInformationText;
      } else if (ReadDeviceList(ui->szPrinterAddress, answer)) {
        // The device answered the list itself: the sheet takes it whatever the trays answer.
        ui->entryPapers = *answer.table;
        if (ReadTrays(ui->szPrinterAddress, &ui->entryPapers)) {
          // The bits must be renewed before the pruning, which decides by them; the old ones are
          // cleared so that papers the device no longer has are dropped.
          MarkEntryPapersAvailable(doc, ui->entryPapers.nCount, TRUE);
          PrunePerPageEntryPapers(context);
          result = 1;
        }
      }
    }
  }
  if (!result && report) ShowDeviceListFailure(window, failure);
  return result;
}

int ReloadEntryPaperNames(const PageContext* context) {
  if (!LoadEntryPaperNameList(context)) return 0;
  // Not null here, since loading returns 0 without a UI state.
  SheetUiState* ui = GetSheetUiState(context);
  // The marks are only added: papers the document already had as available stay so.
  MarkEntryPapersAvailable(GetDocDMode(context), ui->entryPapers.nCount, FALSE);
  PrunePerPageEntryPapers(context);
  return 1;
}

// Takes the cached list and asks the device only if that is empty, without a message on failure.
// The reload then reads the cache again, which a successful refresh has just written, and brings
// the availability bits and per-page papers into line.
void RefreshSheetEntryPaperNames(HWND page, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  LoadEntryPaperNameList(context);
  if (ui->entryPapers.nCount == 0) RefreshEntryPaperNamesFromDevice(page, context, FALSE);
  ReloadEntryPaperNames(context);
  // Kept last, so it records the number after both the cache and the device had their turn.
  ui->pageStart.nEntryPaperNames = ui->entryPapers.nCount;
}
