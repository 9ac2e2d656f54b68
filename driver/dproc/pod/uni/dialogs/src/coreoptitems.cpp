// The core's option items, the plug-in's callback and the layout adjusters.
#include "coreoptitems.h"

#include <cstddef>
#include <cstring>

#include "attach.h"
#include "bindingrules.h"
#include "dialogmodel.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "prcomoem.h"
#include "qxvlibws_ids.h"
#include "userregistry.h"
#include "winspool.h"
#include "winversion.h"
#include "wstr.h"

namespace {

constexpr DWORD kOptHide = 0x2, kOptChanged = 0x8, kOptExtChecked = 0x40;
constexpr int kUpdateDocument = 1, kUpdatePrinter = 2;

// A name below 0x10000 is a string resource id and must not be read as a text. Ids are compared by
// value and texts by content; an id never matches a text. Callers rule out a null item name first.
bool NameMatches(const WCHAR* itemName, LPCWSTR name) {
  bool idName = reinterpret_cast<ULONG_PTR>(name) < 0x10000;
  bool idItem = reinterpret_cast<ULONG_PTR>(itemName) < 0x10000;
  if (idName) return idItem && itemName == name;
  return !idItem && lstrcmpW(itemName, name) == 0;
}

sheetcore::CUIPParam* CommonParam(SheetDataDocument* doc) {
  return doc ? reinterpret_cast<sheetcore::CUIPParam*>(doc->pOemCUIPParam) : nullptr;
}
sheetcore::UIPSParam* SheetParam(SheetDataDocument* doc) {
  return doc ? reinterpret_cast<sheetcore::UIPSParam*>(doc->pOemUIPSParam) : nullptr;
}

// Tells the core of a changed item, which then stays hidden in the core's own tree.
void Announce(SheetDataDocument* doc, CoreOptItem* item, int mode) {
  // The item is made visible and marked as changed before the core is told, and hidden again
  // afterwards. Without the driver interface or the sheet parameter the flags are still updated,
  // but no call is made. The document must not be null here.
  item->Flags &= ~kOptHide;
  item->Flags |= kOptChanged;
  sheetcore::UIPSParam* param = SheetParam(doc);
  if (doc->pOemDriverUI && param)
    reinterpret_cast<IPrintOemDriverUI*>(doc->pOemDriverUI)->DrvUpdateUISetting(param->poemuiobj, item, 0, mode);
  item->Flags |= kOptHide;
}

// The shared path of the setters below: find the item, apply the change, announce it. The key is
// an id packed by IdKey for ById or a name for ByName, so finder and key must be passed as a pair.
// A standalone context, missing core data or an unknown item ends it silently.
template <typename Change>
void ChangeItem(const PageContext* context, Change change, CoreOptItem* (*find)(CoreOptItem*, DWORD, const void*),
                const void* key) {
  if (!context || IsStandaloneContext(context)) return;
  SheetDataDocument* doc = GetSheetDocumentRecord(context);
  sheetcore::CUIPParam* common = CommonParam(doc);
  if (!common || !common->pDrvOptItems) return;
  CoreOptItem* item = find(common->pDrvOptItems, common->cDrvOptItems, key);
  if (!item) return;
  change(item);
  Announce(doc, item, kUpdateDocument);
}

CoreOptItem* ById(CoreOptItem* items, DWORD count, const void* key) {
  return FindOptItemByDMPubID(items, count, static_cast<BYTE>(reinterpret_cast<ULONG_PTR>(key)));
}
CoreOptItem* ByName(CoreOptItem* items, DWORD count, const void* key) {
  return FindOptItemByName(items, count, static_cast<LPCWSTR>(key));
}
const void* IdKey(BYTE id) { return reinterpret_cast<const void*>(static_cast<ULONG_PTR>(id)); }

// The empty key ends the table. Rows with an empty name have no text to match, so the core's item
// must be selected by their code. The codes skip 6: the posters are 7 to 9.
const NupOptionRow kNupWithPosters[] = {
    {146, "2up", 1, 0, 32515, 0, u""},       {146, "4up", 2, 0, 32515, 0, u""},
    {146, "6up", 3, 0, 32515, 0, u""},       {146, "9up", 4, 0, 32515, 0, u""},
    {146, "16up", 5, 0, 32515, 0, u""},      {146, "2x2", 7, 0, 32515, 0, u"2 x 2"},
    {146, "3x3", 8, 0, 32515, 0, u"3 x 3"},  {146, "4x4", 9, 0, 32515, 0, u"4 x 4"},
    {146, "", 0, 0, 0, 0, u""}};
const NupOptionRow kNupWithoutPosters[] = {
    {146, "2up", 1, 0, 32515, 0, u""},  {146, "4up", 2, 0, 32515, 0, u""}, {146, "6up", 3, 0, 32515, 0, u""},
    {146, "9up", 4, 0, 32515, 0, u""},  {146, "16up", 5, 0, 32515, 0, u""}, {146, "", 0, 0, 0, 0, u""}};

// Printer-memory values by the memory option's index.
const LONG kMemoryValues[10] = {11534, 12582, 12582, 12582, 12582, 12582, 12582, 12582, 12582, 0};

// Ties a device option's key to the string whose text begins the name of the core's item. The
// first entry is treated specially in SyncCoreInstallableOptions.
struct InstallableOption {
  LPCSTR key;
  UINT stringId;
};
// In the order item names are compared: the memory string first.
const InstallableOption kInstallable[] = {{"OpMemory", 9002},  {"OpInTray1", 9950},    {"OpInTray2", 9951},
                                          {"OpInTray3", 9952}, {"OpInTray4", 9953},    {"OpInTray5", 9955},
                                          {"OpDuplex", 9004},  {"OpManualFeed", 9005}, {"OpHDD", 9006},
                                          {"OpMemoryCard1", 9062}};

// The row is a position in the table, while the device options are stored by the index that the
// row names. A missing record or a row outside 0 to 63 gives -1. The table must not be null.
LONG SelectedValueIndex(const DevOption* dev, const DeviceOptionTable* table, LONG row) {
  if (!dev || row < 0 || row >= 64) return -1;
  return dev->nDeviceOptionValue[table[row].index];
}

LPCSTR SelectedValueKey(const DevOption* dev, const DeviceOptionTable* table, LONG row) {
  LONG value = SelectedValueIndex(dev, table, row);
  if (value < 0 || !table[row].values) return nullptr;
  // The walk stops at the empty key instead of indexing directly, so a stored value past the end
  // is not read: index 5 in a list of 3 values gives null.
  for (LONG i = 0; table[row].values[i].head.key[0]; ++i)
    if (i == value) return table[row].values[i].head.key;
  return nullptr;
}

}  // namespace

CoreOptItem* FindOptItemByDMPubID(CoreOptItem* items, DWORD count, BYTE id) {
  for (DWORD i = 0; items && i < count; ++i)
    if (items[i].DMPubID == id) return &items[i];
  return nullptr;
}

CoreOptItem* FindOptItemByName(CoreOptItem* items, DWORD count, LPCWSTR name) {
  // A null list or name gives null, and items without a name are skipped, as NameMatches would
  // take null for an id.
  for (DWORD i = 0; items && name && i < count; ++i)
    if (items[i].pName && NameMatches(items[i].pName, name)) return &items[i];
  return nullptr;
}

void SelectOptParamByName(CoreOptItem* item, LPCWSTR name) {
  if (!item) return;
  // The first parameter is the fallback when no name matches or the item has no parameters.
  item->Sel = 0;
  if (!item->pOptType || !item->pOptType->pOptParam) return;
  for (WORD i = 0; i < item->pOptType->Count; ++i)
    if (item->pOptType->pOptParam[i].pData && NameMatches(item->pOptType->pOptParam[i].pData, name)) {
      item->Sel = i;
      return;
    }
}

// The value is stored as given, without a check against the item's parameter count; the caller
// must supply a valid selection.
void SetCoreOptItemSel(const PageContext* context, BYTE id, LONG value) {
  ChangeItem(context, [&](CoreOptItem* item) { item->Sel = value; }, ById, IdKey(id));
}
void SelectCoreOptItemParam(const PageContext* context, BYTE id, LPCWSTR name) {
  ChangeItem(context, [&](CoreOptItem* item) { SelectOptParamByName(item, name); }, ById, IdKey(id));
}
void SetCoreOptItemSelByName(const PageContext* context, LPCWSTR itemName, LONG value) {
  ChangeItem(context, [&](CoreOptItem* item) { item->Sel = value; }, ByName, itemName);
}
// With 12 parameters the selection becomes 11; an item without parameters gets 0.
void SelectCoreOptItemLastParam(const PageContext* context, BYTE id) {
  ChangeItem(context, [&](CoreOptItem* item) { item->Sel = item->pOptType && item->pOptType->Count ? item->pOptType->Count - 1 : 0; },
             ById, IdKey(id));
}
void SetCoreOptItemExtChecked(const PageContext* context, BYTE id, BOOL checked) {
  ChangeItem(context, [&](CoreOptItem* item) {
        if (checked)
          item->Flags |= kOptExtChecked;
        else
          item->Flags &= ~kOptExtChecked;
      },
      ById, IdKey(id));
}

// The result may be a resource id in pointer form, so it is only fit for NameMatches, not for
// reading as a text. Code 3 gives the entry at index 2, "6 Pages per Sheet"; a poster code such as
// 7 falls back to the one-page id.
LPCWSTR GetCoreNupParamName(BOOL nupOn, LONG nupCode) {
  // The core's pages-per-sheet parameters of the codes 1 to 5; one page is its string 64865.
  static const LPCWSTR kNames[] = {u"2 Pages per Sheet", u"4 Pages per Sheet", u"6 Pages per Sheet",
                                   u"9 Pages per Sheet", u"16 Pages per Sheet"};
  if (!nupOn || nupCode < 1 || nupCode > 5) return MAKEINTRESOURCEW(64865);
  return kNames[nupCode - 1];
}

// On system class 0 a second item, named by string 464, must follow as well. Code 2 with N-up on
// selects "4 Pages per Sheet" and stores 2 there; a poster code selects one page and stores 0.
void SelectCoreNupItems(const PageContext* context, BOOL nupOn, LONG nupCode) {
  constexpr BYTE kPubNup = 16;
  SelectCoreOptItemParam(context, kPubNup, GetCoreNupParamName(nupOn, nupCode));
  if (GetOSVersionClass() == 0)
    SetCoreOptItemSelByName(context, MAKEINTRESOURCEW(464), nupOn && nupCode >= 1 && nupCode <= 5 ? nupCode : 0);
}

// A standalone context counts as "not one" and gives 1, while a null context or a missing document
// gives 0.
int IsSheetCoreOptItem419NotOne(const PageContext* context) {
  if (!context) return 0;
  if (IsStandaloneContext(context)) return 1;
  SheetDataDocument* doc = GetSheetDocumentRecord(context);
  return doc ? IsCoreOptItem419NotOne(doc) : 0;
}

// Copies the device options into the core's items. Row numbers and display names are collected
// first, then each core item is matched by name and announced as a printer change.
void SyncCoreInstallableOptions(const PageContext* context, const DevOption* dev) {
  if (!context || IsStandaloneContext(context) || !dev) return;
  SheetDataDocument* doc = GetSheetDocumentRecord(context);
  sheetcore::CUIPParam* common = CommonParam(doc);
  const DeviceOptionTable* table = GetDeviceOptionTable();
  if (!common || !common->pDrvOptItems || !table) return;
  LONG rows[10];
  WCHAR names[10][128];
  for (int i = 0; i < 10; ++i) {
    rows[i] = FindDeviceOptionRow(table, kInstallable[i].key);
    names[i][0] = 0;
    LoadStringW(DialogImageModule(), kInstallable[i].stringId, names[i], 128);
  }
  for (DWORD k = 0; k < common->cDrvOptItems; ++k) {
    CoreOptItem& item = common->pDrvOptItems[k];
    // Only second-level items with a real text are compared; a name below 0x10000 is an id and
    // cannot be dereferenced.
    if (item.Level != 2 || reinterpret_cast<ULONG_PTR>(item.pName) < 0x10000 || !item.pName[0]) continue;
    int match = -1;
    for (int i = 0; i < 10 && match < 0; ++i) {
      // A string that could not be loaded has length 0 and is skipped; otherwise it would match
      // the start of every name. The comparison covers only the loaded string's length, so the
      // item's name may go on after it. The first match wins.
      int n = lstrlenW(names[i]);
      if (n && std::memcmp(item.pName, names[i], n * sizeof(WCHAR)) == 0) match = i;
    }
    if (match < 0 || rows[match] < 0) continue;
    // Index 0 is the memory option because it comes first in kInstallable; the two must stay in
    // step. It takes the index of its value, whereas the other options are only on or off.
    if (match == 0) {
      LONG index = SelectedValueIndex(dev, table, rows[0]);
      item.Sel = index;
      item.Flags |= kOptChanged;
      Announce(doc, &item, kUpdatePrinter);
      // The printer-memory items follow the memory option (no value for an index above 9).
      for (DWORD m = 0; m < common->cDrvOptItems; ++m) {
        CoreOptItem& memory = common->pDrvOptItems[m];
        if (memory.pName != MAKEINTRESOURCEW(400)) continue;
        memory.Flags |= kOptChanged;
        // Index 0 gives 11534, index 3 gives 12582, and an unknown value (-1) gives 0.
        memory.Sel = index >= 0 && index < 10 ? kMemoryValues[index] : 0;
        Announce(doc, &memory, kUpdatePrinter);
      }
      continue;
    }
    LPCSTR value = SelectedValueKey(dev, table, rows[match]);
    // A value key starting with "Ena", in upper or lower case, selects 1. Other keys and a missing
    // value select 0.
    item.Sel = value && _strnicmp(value, "Ena", 3) == 0 ? 1 : 0;
    Announce(doc, &item, kUpdatePrinter);
  }
}

// Stores the selection of the items named by string 400 as the printer data "FreeMem".
// SyncCoreInstallableOptions sets that selection, so it must run first for the stored value to
// follow the memory option. The result of the write is not checked.
void WriteFreeMem(const PageContext* context) {
  if (!context || IsStandaloneContext(context)) return;
  SheetDataDocument* doc = GetSheetDocumentRecord(context);
  sheetcore::CUIPParam* common = CommonParam(doc);
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!common || !common->pDrvOptItems) return;
  for (DWORD i = 0; i < common->cDrvOptItems; ++i) {
    if (common->pDrvOptItems[i].pName != MAKEINTRESOURCEW(400)) continue;
    DWORD value = static_cast<DWORD>(common->pDrvOptItems[i].Sel);
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"FreeMem"), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  }
}

// Calls the plug-in's callback with a hand-built parameter block. The header and footer image
// check at the end also runs when there is no callback, but not when the document or the common
// parameter is missing.
void InvokeOemUICallback(const PageContext* context, LONG reason) {
  if (!context || IsStandaloneContext(context)) return;
  SheetDataDocument* doc = GetSheetDocumentRecord(context);
  sheetcore::CUIPParam* common = CommonParam(doc);
  if (!doc || !common) return;
  if (common->OEMCUIPCallback) {
    // The callback receives this block through UserData, so the order and types of its fields must
    // not change. It lives on the stack and is valid only during the call.
    struct {
      HANDLE sheet;
      ULONG_PTR zero;
      void* sheetParam;
      SheetComPropSheetFn function;
      DevOption* dev;
      BYTE* host;
    } user{doc->hComPropSheet, 0, doc->pOemUIPSParam, doc->pfnComPropSheet, nullptr, nullptr};
    // The device options and host record are filled in for a printer sheet only; for other sheets
    // both stay null.
    if (GetSheetKind(context) == kSheetKindPrinter) {
      user.dev = GetDevOption(context);
      user.host = GetSheetHostRecord(context);
    }
    // The core's CPSUICBPARAM: size, reason, dialog, items, count, flags, current item,
    // old selection, user data, result.
    struct {
      WORD cbSize;
      WORD Reason;
      HWND hDlg;
      void* pOptItem;
      WORD cOptItem;
      WORD Flags;
      void* pCurItem;
      LONG_PTR OldSel;
      ULONG_PTR UserData;
      ULONG_PTR Result;
    } param{};
    param.cbSize = sizeof param;
    param.Reason = static_cast<WORD>(reason);
    param.UserData = reinterpret_cast<ULONG_PTR>(&user);
    common->OEMCUIPCallback(&param, common);
  }
  if (GetHFImageMode(context)) MarkHFImageModeChanged(context);
}

// Finds the key of the selected machine and passes it to the overload that works on the feature
// record. If the option, its value or the record is missing, the record is left alone.
void ApplyMachinePrintableWidth(const DevOption* dev, const DeviceOptionTable* table) {
  if (!dev || !table) return;
  LONG row = FindDeviceOptionRow(table, "OpMachine");
  LPCSTR machine = row >= 0 ? SelectedValueKey(dev, table, row) : nullptr;
  FeatureRecord* record = GetFeatureRecord();
  if (machine && record) ApplyMachinePrintableWidth(record, machine);
}

// The factor is the number of sheets along one side: a 3 x 3 poster gives 3, not 9. Other layouts
// and a null device mode give 1.
int GetPosterFactor(const DocDMode* dm) {
  if (!dm) return 1;
  return dm->nNup == NUP_POSTER_2X2 ? 2 : dm->nNup == NUP_POSTER_3X3 ? 3 : dm->nNup == NUP_POSTER_4X4 ? 4 : 1;
}

// Without posters the built-in short table is returned, whatever the data file holds. Otherwise
// the data file's table comes first and the built-in one is the fallback.
const NupOptionRow* GetNupOptionTable(const PageContext* context, BOOL withoutPosters) {
  if (!context) return nullptr;
  if (withoutPosters) return kNupWithoutPosters;
  // The option table named from the data file at attach, once its names are read (its rows have the
  // shape of these: the name at byte 48).
  static_assert(offsetof(NupOptionRow, name) == OPTION_NAME_OFFSET);
  const OptionDisplayTable* named = FindOptionDisplayTable("Nup");
  // The cast below is only valid when the row size agrees. The first row must also have a name; an
  // empty one means that the names have not been read yet.
  if (named && named->rows && named->rowSize == sizeof(NupOptionRow) && OptionTableRowCount(*named) &&
      OptionRowName(OptionTableRow(*named, 0))[0])
    return reinterpret_cast<const NupOptionRow*>(named->rows);
  return kNupWithPosters;
}

int GetDModeSheetOrientationClass(const DocDMode* dm) { return GetSheetOrientationClass(dm); }
int GetPageSheetOrientationClass(const PageContext* context) { return GetSheetOrientationClass(GetDocDMode(context)); }

// A missing record or table gives 0, the same answer as an option set to another value.
int HasDeviceOptionValue(const DevOption* dev, LPCSTR optionKey, LPCSTR valueKey) {
  const DeviceOptionTable* table = GetDeviceOptionTable();
  return dev && table && IsDeviceOptionSet(dev, table, optionKey, valueKey) ? 1 : 0;
}

// The list box must carry row numbers of this same table as its item data. An option absent from
// the table has row -1 and is excluded, since a failed data request also returns -1 and would
// otherwise match.
int IsAuthOptionRowSelected(HWND dialog, const DeviceOptionTable* rows) {
  LRESULT selected = SendDlgItemMessageW(dialog, IDC_DEVICE_OPTION_LIST, LB_GETCURSEL, 0, 0);
  if (selected < 0 || !rows) return 0;
  LRESULT data = SendDlgItemMessageW(dialog, IDC_DEVICE_OPTION_LIST, LB_GETITEMDATA, selected, 0);
  LONG auth = FindDeviceOptionRow(rows, "DevUserAuthentication");
  LONG track = FindDeviceOptionRow(rows, "DevAccountTrack");
  return (auth >= 0 && data == auth) || (track >= 0 && data == track) ? 1 : 0;
}

void* GetNoDeviceRecord() { return nullptr; }

// Stores the chosen layout and passes it on to the core. The layout must be written before
// GetPosterFactor is called, because the factor is read from it. With no selected row or no
// document nothing changes and the result is FALSE.
BOOL StoreNupOptionCombo(HWND window, int id, const PageContext* context) {
  const OptionEntry* row = GetSelectedOptionRow(window, id);
  DocDMode* doc = GetDocDMode(context);
  if (!row || !doc) return FALSE;
  doc->nNup = static_cast<uint8_t>(row->value);
  doc->byPosterPages = static_cast<uint8_t>(GetPosterFactor(doc));
  SelectCoreNupItems(context, doc->bNup, doc->nNup);
  return TRUE;
}
