/*
 * Builds the paper and output-paper lists of the property sheet and keeps them in the page's
 * SheetUiState. ManageSheetPaperLists builds them when a dialog starts and frees them when it is
 * destroyed, and a flag keeps a second start from building again. The output list copies entries
 * from the paper list, so the paper list must come first. The feature items point at the first
 * entry of each list and must be turned back to the model's own lists before the memory goes.
 */
#include "sheetpaperlist.h"

#include <cstring>

#include "attach.h"
#include "attachitems.h"
#include "featureitems.h"
#include "neighbours.h"
#include "outpaper.h"
#include "papercatalogue.h"
#include "sectionaccess.h"
#include "winnls.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr DWORD kSpareEntries = 21;
constexpr DWORD kFormRecordBytes = 32;  // a level-1 form record of the spooler's 32-bit layout

// Appends entries to a list of fixed capacity; refuses once it is full.
class ListWriter {
 public:
  ListWriter(SheetPaperList* list, DWORD capacity) : list_(list), capacity_(capacity) {}
  SheetPaperEntry* Next() {
    // A full list or a null one gives nullptr, so papers beyond the capacity are left out instead
    // of written past the end.
    if (!list_ || count_ >= capacity_) return nullptr;
    SheetPaperEntry* e = &list_->entries[count_++];
    std::memset(e, 0, sizeof(*e));
    // Next sets the row size of an empty entry; Add then replaces the whole entry, row size
    // included.
    e->head.rowSize = sizeof(SheetPaperEntry);
    return e;
  }
  void Add(const SheetPaperEntry& entry) {
    if (SheetPaperEntry* e = Next()) *e = entry;
  }
  LONG Count() const { return static_cast<LONG>(count_); }

 private:
  SheetPaperList* list_;
  DWORD capacity_;
  DWORD count_ = 0;
};

// The memory is zeroed, so entries that are not filled stay empty. The owner releases it with
// LocalFree.
SheetPaperList* AllocList(DWORD capacity) {
  return static_cast<SheetPaperList*>(LocalAlloc(LPTR, (capacity + kSpareEntries) * sizeof(SheetPaperEntry)));
}

// Writes no terminator: dest must be zeroed beforehand, and stopping at 67 leaves the last of its
// 68 characters zero.
void CopyName(WCHAR* dest, const WCHAR* src, size_t srcChars) {
  for (size_t i = 0; i < srcChars && i < 67 && src[i]; ++i) dest[i] = src[i];
}

// Compares two fields that may lack a terminator, with the end of a field counting as one. "ab"
// and "abc" stop at the third place, where one side is 0 and the other is not, so they differ.
// Case matters.
bool SameName(const WCHAR* a, size_t aChars, const WCHAR* b, size_t bChars) {
  size_t i = 0;
  for (; i < aChars && i < bChars && a[i] && b[i]; ++i) {
    if (a[i] != b[i]) return false;
  }
  WCHAR x = i < aChars ? a[i] : 0, y = i < bChars ? b[i] : 0;
  return x == 0 && y == 0;
}

// A printer opened by name for one step.
struct OpenedPrinter {
  HANDLE h = nullptr;
  explicit OpenedPrinter(LPCWSTR name) {
    // A failed open leaves h null, which the callers test or pass on.
    if (name && *name && !OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr)) h = nullptr;
  }
  ~OpenedPrinter() {
    if (h) ClosePrinter(h);
  }
};

// An entry of a data-file row: the row's 48-byte head, its display name and its code.
SheetPaperEntry* AppendModelRow(ListWriter* writer, const OptionEntry& head, const WCHAR (&name)[48]) {
  SheetPaperEntry* e = writer->Next();
  if (!e) return nullptr;
  // The copied head still has the row size of the model's table, so it is replaced: this list
  // steps by SheetPaperEntry.
  std::memcpy(&e->head, &head, sizeof(OptionEntry));
  e->head.rowSize = sizeof(SheetPaperEntry);
  CopyName(e->name, name, 48);
  e->code = head.value;
  return e;
}

void AppendDeviceCustomPaperEntries(ListWriter* writer, LPCSTR kind) {
  const DeviceCustomPaperData* device = GetDeviceCustomPaperData();
  // The count comes from the device, so it is limited to the entries the structure has room for.
  DWORD count = device->count > DEVICE_CUSTOM_PAPER_COUNT ? DEVICE_CUSTOM_PAPER_COUNT : device->count;
  for (DWORD i = 0; i < count; ++i) {
    const DeviceCustomPaperEntry& d = device->entries[i];
    SheetPaperEntry* e = writer->Next();
    if (!e) return;
    feature::CopyText(e->head.key, sizeof(e->head.key), kind, 32);
    e->head.value = e->code = d.paperId;
    e->head.iconId = OPTION_ICON_WARNING;
    // One byte more than the field, so a name that fills it still ends before the conversion.
    CHAR name[sizeof(d.name) + 1] = {};
    std::memcpy(name, d.name, sizeof(d.name));
    WCHAR wide[sizeof(d.name) + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, sizeof(d.name) + 1);
    // Stops at 24 characters; the rest of the name stays zero from Next.
    for (size_t c = 0; c < 24 && wide[c]; ++c) e->name[c] = wide[c];
    e->width = d.width;
    e->length = d.length;
  }
}

void SetItemOptionList(FeatureItemTable* table, LPCWSTR feature, SheetPaperList* list) {
  if (!table || !list) return;
  LONG item = FindItemByFeature(table, feature);  // the table's count or more when it has none
  if (item >= 0 && item < table->count) table->items[item].optionList = &list->entries[0].head;
}

// An item that still points at a list being freed goes back to the model's own list.
void ReleaseItemOptionList(const FeatureRecord* record, FeatureItemTable* table, LPCWSTR feature,
                           LPCSTR recordFeature, SheetPaperList* list) {
  if (!table || !list) return;
  LONG item = FindItemByFeature(table, feature);
  // An item that has since been pointed at another list is left alone.
  if (item >= 0 && item < table->count && table->items[item].optionList == &list->entries[0].head)
    table->items[item].optionList = FeatureOptionList(record, recordFeature);
}

// Uses the linked helper when there is one, otherwise asks the spooler. False means no name was
// found; name is an empty string at the start, and chars must be at least 1.
bool PrinterNameOf(HANDLE printer, LPWSTR name, DWORD chars) {
  name[0] = 0;
  if (&GetPrinterNameOfHandle) return GetPrinterNameOfHandle(printer, name, chars) != 0;
  DWORD needed = 0;
  // The first call is made without a buffer only to learn the size.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (!needed) return false;
  BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  bool ok = info && GetPrinterW(printer, 1, info, needed, &needed);
  if (ok) {
    const WCHAR* n = reinterpret_cast<PRINTER_INFO_1W*>(info)->pName;
    size_t i = 0;
    // Leaves one place for the terminator, so a long name is cut.
    for (; n && n[i] && i + 1 < chars; ++i) name[i] = n[i];
    name[i] = 0;
  }
  LocalFree(info);
  return ok;
}

}  // namespace

// formIndex must be the form's place in the server's full list, as the code is built from it in
// the same way as in the paper catalogue: index 0 gives 1 | PAPER_FORM_FLAG.
void FillSheetPaperEntryFromForm(const FeatureRecord* record, SheetPaperEntry* entry, const FORM_INFO_1W* form,
                                 DWORD formIndex, LPCSTR kind, LONG fits) {
  std::memset(entry, 0, sizeof(*entry));
  entry->head.rowSize = sizeof(SheetPaperEntry);
  feature::CopyText(entry->head.key, sizeof(entry->head.key), kind, 32);
  entry->head.value = entry->code = static_cast<LONG>((formIndex + 1) | PAPER_FORM_FLAG);
  entry->head.iconId = OPTION_ICON_WARNING;
  if (form->pName) CopyName(entry->name, form->pName, wcslen(form->pName));
  // Rounded up to tenths of a millimetre, so 279401 gives 2795; the exact size is kept beside it.
  entry->width = (form->Size.cx + 99) / 100;
  entry->length = (form->Size.cy + 99) / 100;
  entry->widthMicro = form->Size.cx;
  entry->lengthMicro = form->Size.cy;
  GetCustomPaperMargins(record, entry->margins);
  entry->fitsUserRange = fits;
}

// Lists the data-file rows, the device's papers, the forms named like custom papers and, when
// asked, the server's other acceptable forms. The caller owns the list; it is null with a count of
// 0 when there is no record or no memory.
LONG BuildPaperSizeList(const FeatureRecord* record, LPCWSTR printerName, const CustomPaperData* customList,
                        BOOL addForms, SheetPaperList** out, const DevOption*) {
  *out = nullptr;
  if (!record) return 0;
  DWORD rows = CountRows(record->PaperSizeList);
  DWORD custom = CustomPaperUserCount(customList);
  if (record->SetCustomPaper_Device && UsesStoredDevicePapers(record)) custom += CustomPaperDeviceCount(customList);
  DWORD capacity = rows + custom;
  OpenedPrinter printer(printerName);
  if (printerName && addForms) {
    DWORD needed = 0, returned = 0;
    // The sizing call is expected to fail for lack of a buffer. Any other error, or a printer that
    // did not open, drops the server forms from the capacity and from the list.
    if (!printer.h || (!EnumFormsW(printer.h, 1, nullptr, 0, &needed, &returned) &&
                       GetLastError() != ERROR_INSUFFICIENT_BUFFER)) {
      addForms = FALSE;
    } else {
      // The size also covers the names, so this is an upper estimate: 10 records with 400 bytes of
      // names need 720 bytes and count as 22.
      DWORD forms = needed / kFormRecordBytes;
      // Room for the custom papers is already counted, so only the excess is added: 22 forms and 5
      // custom papers add 17.
      capacity += forms > custom ? forms - custom : 0;
    }
  }
  SheetPaperList* list = AllocList(capacity);
  if (!list) return 0;
  // The device's custom papers take their room from the spare entries.
  ListWriter writer(list, capacity + kSpareEntries);
  for (DWORD i = 0; i < rows; ++i) {
    const PaperSizeRow& row = record->PaperSizeList[i];
    SheetPaperEntry* e = AppendModelRow(&writer, row.head, row.name);
    if (!e) break;
    e->width = row.width;
    e->length = row.length;
    e->margins[0] = row.marginLeft, e->margins[1] = row.marginTop;
    e->margins[2] = row.marginRight, e->margins[3] = row.marginBottom;
  }
  if (record->SetCustomPaper_Device && customList) AppendDeviceCustomPaperEntries(&writer, SHEET_PAPER_CUSTOM);
  FormList forms;
  if (printerName && EnumPrinterForms(printer.h, &forms)) {
    // A custom paper is listed through the server form that bears its name and takes that form's
    // code and size; without such a form it adds nothing. It is marked 0 for the user range, so
    // the output list does not take it a second time among the server forms.
    auto addFormsNamed = [&](const CustomPaperEntry& paper) {
      for (DWORD f = 0; f < forms.count; ++f) {
        const FORM_INFO_1W* form = forms.form(f);
        if (form->pName && SameName(form->pName, wcslen(form->pName), paper.name, 68)) {
          if (SheetPaperEntry* e = writer.Next()) FillSheetPaperEntryFromForm(record, e, form, f, SHEET_PAPER_CUSTOM, 0);
        }
      }
    };
    for (DWORD i = 0; i < CustomPaperUserCount(customList); ++i) addFormsNamed(customList->entries[i]);
    for (DWORD i = 0; i < CustomPaperDeviceCount(customList); ++i) addFormsNamed(*CustomPaperDeviceEntry(customList, i));
    if (addForms) {
      for (DWORD f = 0; f < forms.count; ++f) {
        LONG fits = 0;
        // The check also sets fits, which later decides whether the form goes into the output
        // list.
        if (!IsCustomPaperAcceptable(record, customList, forms.form(f), &fits)) continue;
        if (SheetPaperEntry* e = writer.Next()) FillSheetPaperEntryFromForm(record, e, forms.form(f), f, SHEET_PAPER_SERVER, fits);
      }
    }
  }
  *out = list;
  return writer.Count();
}

// Lists the model's output rows, the device's papers, the user's custom papers and the server
// forms that fit the user range. Entries are copied from the paper list, so either list can be
// freed without harm to the other.
LONG BuildOutPaperSizeList(const FeatureRecord* record, LPCWSTR, const CustomPaperData* customList, BOOL,
                           const SheetPaperList* paperList, LONG paperCount, SheetPaperList** out) {
  *out = nullptr;
  if (!record) return 0;
  DWORD serverForms = 0;
  for (LONG i = 0; paperList && i < paperCount; ++i) {
    const SheetPaperEntry& e = paperList->entries[i];
    // The same test as in the last loop, so that the capacity matches what is added there.
    if ((e.code & PAPER_FORM_FLAG) && e.fitsUserRange == 1) ++serverForms;
  }
  DWORD outRows = CountRows(record->OutPaperSizeList);
  DWORD capacity = outRows + CustomPaperUserCount(customList) + serverForms;
  // The device's papers are added too; they take their room from the spare entries.
  DWORD deviceRoom = record->SetCustomPaper_Device && customList && !UsesStoredDevicePapers(record)
                         ? DEVICE_CUSTOM_PAPER_COUNT : 0;
  SheetPaperList* list = AllocList(capacity + deviceRoom);
  if (!list) return 0;
  ListWriter writer(list, capacity + deviceRoom + kSpareEntries);
  for (DWORD i = 0; i < outRows; ++i) {
    const OutPaperSizeRow& row = record->OutPaperSizeList[i];
    // Only head, name and code are filled here; width and length stay 0 for the model's output
    // rows.
    if (!AppendModelRow(&writer, row.head, row.name)) break;
  }
  if (deviceRoom) AppendDeviceCustomPaperEntries(&writer, SHEET_PAPER_OUT_CUSTOM);
  for (DWORD i = 0; i < CustomPaperUserCount(customList); ++i) {
    for (LONG p = 0; paperList && p < paperCount; ++p) {
      // Custom papers are found by name in the paper list, and one that is not there is skipped.
      // Stopping at the first hit keeps a repeated name from adding two entries.
      if (SameName(paperList->entries[p].name, 68, customList->entries[i].name, 68)) {
        writer.Add(paperList->entries[p]);
        break;
      }
    }
  }
  for (LONG p = 0; paperList && p < paperCount; ++p) {
    const SheetPaperEntry& e = paperList->entries[p];
    if ((e.code & PAPER_FORM_FLAG) && e.fitsUserRange == 1) writer.Add(e);
  }
  *out = list;
  return writer.Count();
}

void BuildSheetPaperLists(const PageContext* context) {
  BuildSheetPaperListsFor(GetFeatureRecord(), GetFeatureItemTable(), context);
}

// Prepares the custom papers first and then builds both lists. Without a record it returns before
// the flag is set, so a later call can still build.
void BuildSheetPaperListsFor(const FeatureRecord* record, FeatureItemTable* items, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->bSheetPaperListsBuilt || !record) return;
  HANDLE printer = GetSheetPrinterHandle(context);
  // The handle may be -1 for no printer; the calls below test for null.
  if (printer == reinterpret_cast<HANDLE>(-1)) printer = nullptr;
  auto* stored = reinterpret_cast<CustomPaperData*>(ui->customPaperData);
  // Stays null unless the stored papers apply here and can be read, and the list builders then
  // count no custom papers. Otherwise it points into the page's state, not to a copy.
  const CustomPaperData* customList = nullptr;
  if (UsesStoredDevicePapers(record) || IsStandaloneContext(context)) {
    if (ReadCustomPaperData(printer, stored)) customList = stored;
  }
  const DevOption* devOption = GetDevOption(context);
  BOOL addForms = GetHFImageMode(context) == 0 && devOption && devOption->nUseServerForm != 0;
  WCHAR name[260] = {};
  if (printer) PrinterNameOf(printer, name, 260);
  if (record->SetCustomPaper_Device) {
    // Fills the shared device data that the list builders read, so it must come before them.
    LoadDeviceCustomPaperData(printer, GetDeviceCustomPaperData());
    if (customList) {
      // Device papers are merged into the stored ones and written back to the printer before the
      // lists use them.
      MergeDeviceCustomPapers(record, stored, GetDeviceCustomPaperData());
      WriteCustomPaperData(printer, stored);
    }
  }
  // An empty name becomes null, which makes the paper list leave out forms altogether.
  LPCWSTR printerName = name[0] ? name : nullptr;
  if (!ui->pPaperSizeList)
    ui->nPaperSizeCount = BuildPaperSizeList(record, printerName, customList, addForms, &ui->pPaperSizeList, devOption);
  // Must follow the paper list, whose entries and count it reads.
  if (!ui->pOutPaperSizeList)
    ui->nOutPaperSizeCount = BuildOutPaperSizeList(record, printerName, customList, addForms, ui->pPaperSizeList,
                                                   ui->nPaperSizeCount, &ui->pOutPaperSizeList);
  SetItemOptionList(items, u"PaperSize", ui->pPaperSizeList);
  SetItemOptionList(items, u"OutPaperSize", ui->pOutPaperSizeList);
  // Set even when a list could not be allocated, so building is not tried again until the lists
  // are freed.
  ui->bSheetPaperListsBuilt = 1;
}

void FreeSheetPaperLists(const PageContext* context) {
  FreeSheetPaperListsFor(GetFeatureRecord(), GetFeatureItemTable(), context);
}

void FreeSheetPaperListsFor(const FeatureRecord* record, FeatureItemTable* items, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  // The items are turned back first, as they would otherwise point at freed memory.
  ReleaseItemOptionList(record, items, u"PaperSize", "PaperSize", ui->pPaperSizeList);
  ReleaseItemOptionList(record, items, u"OutPaperSize", "OutPaperSize", ui->pOutPaperSizeList);
  LocalFree(ui->pPaperSizeList);
  LocalFree(ui->pOutPaperSizeList);
  // Clearing pointers, counts and the flag lets the getters report empty lists and allows a new
  // build.
  ui->pPaperSizeList = ui->pOutPaperSizeList = nullptr;
  ui->nPaperSizeCount = ui->nOutPaperSizeCount = 0;
  ui->bSheetPaperListsBuilt = 0;
}

void ManageSheetPaperLists(HWND window, UINT message, WPARAM, LPARAM lParam) {
  // The page context arrives in lParam only when the dialog starts, so on destruction it is
  // fetched from the window.
  if (message == WM_INITDIALOG) BuildSheetPaperLists(reinterpret_cast<const PageContext*>(lParam));
  else if (message == WM_DESTROY) FreeSheetPaperLists(GetPagePropSheetPage(window));
}

// The state keeps ownership: the pointer is null before the build and must not be used after the
// lists are freed.
SheetPaperList* GetSheetPaperSizeList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->pPaperSizeList : nullptr;
}
SheetPaperList* GetSheetOutPaperSizeList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->pOutPaperSizeList : nullptr;
}
LONG GetSheetPaperSizeCount(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->nPaperSizeCount : 0;
}
LONG GetSheetOutPaperSizeCount(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->nOutPaperSizeCount : 0;
}

// The list box keeps entry pointers as item data, so the result is good only as long as the list
// it points into. No box, no selection or an error gives nullptr.
SheetPaperEntry* GetCustomPaperListSelection(HWND dialog) {
  HWND box = GetDlgItem(dialog, CUSTOM_PAPER_LIST_BOX);
  if (!box) return nullptr;
  LRESULT selected = SendMessageW(box, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR || selected < 0) return nullptr;
  LRESULT data = SendMessageW(box, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  if (data == LB_ERR) return nullptr;
  return reinterpret_cast<SheetPaperEntry*>(data);
}
