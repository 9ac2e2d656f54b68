/*
 * Runs the document and device property sheets from INIT to DESTROY. INIT opens the sheet's two
 * libraries, reads the printer's settings, queries the device when communication is on, and then
 * adds the pages. The other reasons go through the same page adders, which answer them without
 * adding anything. DESTROY releases what INIT opened and wipes the device user record. The state
 * lives in the session's document record; the device sheet also builds a printer record in the
 * core's heap, which the printer callback uses on apply.
 */
#include "propsheets.h"

#include <cstring>
#include <memory>

#include "authstore.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "hostnames.h"
#include "pageadders.h"
#include "pluginmodule.h"
#include "printerevents.h"
#include "privatedevmode.h"
#include "sheetprinterdata.h"
#include "winbase.h"
#include "winspool.h"

namespace {

// The device-link entry points of QXVUIPRC.
typedef void*(WINAPI* VxlkCreateFn)();
typedef int(WINAPI* VxlkDeleteFn)(void*);
typedef int(WINAPI* DocumentInitFn)(HANDLE printer, LPCWSTR printerName, void* link, DevOption* devOption,
                                    SheetUiState* state, void* privateBlock);
typedef int(WINAPI* DeviceInitFn)(HANDLE printer, LPCWSTR printerName, void* link, DevOption* devOption,
                                  SheetUiState* state, DocDMode* defaultBlock, DWORD* rewrite1, DWORD* rewrite2,
                                  DWORD* rewrite3);

// This is the order in which the pages are added. My Tab is not listed because AddDocumentPages
// puts it first when it is shown.
constexpr SheetPage kDocumentPages[] = {SheetPage::Basic,  SheetPage::Layout,  SheetPage::Finishing, SheetPage::Cover,
                                        SheetPage::Stamp,  SheetPage::Quality, SheetPage::Other};
constexpr WCHAR kPrinterNameChars = 256;

OEMUIPSPARAM* SheetParam(const PROPSHEETUI_INFO* info) { return reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit); }

HMODULE LoadTemplateLibrary() {
  WCHAR path[MAX_PATH];
  return ModuleSiblingPath(u"QXVLIBWS.DLL", path, MAX_PATH) ? LoadLibraryW(path) : nullptr;
}

// Loads the sheet's two libraries, binds the device-link entries and makes the device-link record.
void OpenSheetLibraries(SheetDataDocument& doc) {
  doc.hTemplateLibrary = LoadTemplateLibrary();
  doc.hPageLibrary = LoadUiLibrary();
  SheetUiState& state = doc.uiState.state;
  state.pVxlkComRecord = nullptr;
  if (!doc.hPageLibrary) return;
  // The entries must be bound before the next line reads VXLKCom_Create from them. Without the
  // page library there is no device-link record and the pointer stays null.
  BindUiProcedureEntries(doc.hPageLibrary);
  if (auto create = reinterpret_cast<VxlkCreateFn>(Plugin().ui.VXLKCom_Create)) state.pVxlkComRecord = create();
}

void CloseSheetLibraries(SheetDataDocument& doc) {
  SheetUiState& state = doc.uiState.state;
  if (doc.hPageLibrary) {
    // Plugin().ui is shared and may since have been bound to another sheet's library handle, so it
    // is bound again before the delete entry is used. The record must be deleted while the library
    // is still loaded.
    BindUiProcedureEntries(doc.hPageLibrary);
    if (auto del = reinterpret_cast<VxlkDeleteFn>(Plugin().ui.VXLKCom_Delete)) del(state.pVxlkComRecord);
  }
  state.pVxlkComRecord = nullptr;
  if (doc.hTemplateLibrary) FreeLibrary(doc.hTemplateLibrary);
  if (doc.hPageLibrary) FreeLibrary(doc.hPageLibrary);
  doc.hTemplateLibrary = nullptr;
  doc.hPageLibrary = nullptr;
  // The deciphered device user text does not outlive the sheet.
  WipeDeviceUserRecord(&state.deviceUser);
}

// Clearing before a query means that a failed one leaves bValid at 0 instead of the state of an
// earlier query.
void ClearDeviceState(SheetDataDocument& doc) { std::memset(doc.deviceTray, 0, sizeof doc.deviceTray); }

bool DeviceCommunicationOn(const DevOption& block) { return block.nAutoAcquisition != 0; }

bool MiddleServerAuthentication(const DevOption& block) {
  const FeatureRecord* r = Plugin().record;
  if (!r || !r->InterimAuthenticSetting) return false;
  LPCSTR value = SelectedDeviceOptionValue(Plugin().deviceOptions, &block, "DevUserAuthentication");
  return value && std::strcmp(value, "DevUserAuthentic_InterSV") == 0;
}

// Opens its own handle because the write needs full access to the printer. A user who may not
// administer the printer is refused by OpenPrinterW, and the write is skipped.
void WriteCollateByName(LPCWSTR printerName, const DevOption& block) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) return;
  WriteCollatePrinterData(printer, &block);
  ClosePrinter(printer);
}

void StoreExcelJobCtrl(SheetDataDocument& doc, HANDLE printer) {
  doc.uiState.state.nExcelJobCtrl = (int32_t)SheetExcelJobCtrl(printer);
}

// The pages of the document sheet, in order, for every reason.
HRESULT AddDocumentPages(PROPSHEETUI_INFO* info, LPARAM lParam, SheetDataDocument& doc) {
  const SheetUiState& state = doc.uiState.state;
  if (state.bShowMyTab) {
    HRESULT hr = AddSheetPage(SheetPage::MyTab, info, lParam, &doc, nullptr);
    if (FAILED(hr)) return hr;
  }
  // With both flags set My Tab is the sheet's only page; with bShowMyTab alone the listed pages
  // follow it.
  if (state.bShowMyTab && state.bMyTabOnly) return S_OK;
  for (SheetPage page : kDocumentPages) {
    HRESULT hr = AddSheetPage(page, info, lParam, &doc, nullptr);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// What the INIT of either sheet starts with: the sheet's libraries opened, the device user record
// read, and the printer's name and its "DevOption" as the printer data holds it (a zeroed block
// when it cannot be read).
struct SheetStart {
  WCHAR name[kPrinterNameChars] = {};
  std::unique_ptr<DevOption> block;
};

// The libraries come first: the callers look up their device query in the entries bound there and
// pass it the device-link record made there.
SheetStart StartSheet(SheetDataDocument& doc, HANDLE printer) {
  OpenSheetLibraries(doc);
  ReadDeviceUserRecord(printer, &doc.uiState.state.deviceUser);
  SheetStart start;
  PrinterName(printer, start.name, kPrinterNameChars);
  start.block = std::make_unique<DevOption>();
  std::memset(start.block.get(), 0, sizeof(DevOption));
  ReadDevOptionPrinterData(start.block.get(), printer);
  return start;
}

// INIT of the document sheet up to its pages.
void InitDocumentSheet(SheetDataDocument& doc, HANDLE printer, OEMUIPSPARAM* param) {
  SheetStart start = StartSheet(doc, printer);
  SheetUiState& state = doc.uiState.state;
  const WCHAR* name = start.name;
  std::unique_ptr<DevOption>& block = start.block;
  if (DeviceCommunicationOn(*block)) {
    if (auto query = reinterpret_cast<DocumentInitFn>(Plugin().ui.Bidi_DocumentPropertySheets_Init)) {
      // Must precede the query, since FillDeviceStateBlock marks the state valid only on success.
      ClearDeviceState(doc);
      // One device query at a time in the process.
      PluginModule& m = Plugin();
      if (m.sheetLockReady) EnterCriticalSection(&m.sheetLock);
      const int result = query(printer, name, state.pVxlkComRecord, block.get(), &state, param ? param->pOEMDM : nullptr);
      if (m.sheetLockReady) LeaveCriticalSection(&m.sheetLock);
      // Zero is success. The query has then updated block in place, and both the tray state and
      // the document's device options are taken from it; otherwise doc.devOption keeps what it
      // held.
      if (result == 0) {
        FillDeviceStateBlock(doc.deviceTray, *block);
        std::memcpy(&doc.devOption, block.get(), sizeof(DevOption));
      }
    }
    WriteCollateByName(name, *block);
  }
  SetEntryPaperNameUpdateFlag(printer, 1);
  StoreExcelJobCtrl(doc, printer);
  // The data file's mode of the class, as the printer's own My Tab management settings leave it.
  const BYTE mode = MyTabModeOf(Plugin().record, block.get(), GetSheetUserClass(printer));
  // Mode 1 shows My Tab with the other pages, mode 2 shows it alone, and any other value hides it.
  // AddDocumentPages reads both flags, so they must be set before it runs.
  state.bShowMyTab = mode == 1 || mode == 2;
  state.bMyTabOnly = mode == 2;
}

}  // namespace

// Takes the device state out of a DevOption block that a query has filled. The count is the four
// bytes at 5852, the ids follow directly at 5856, and the tray data starts at offset 0. The state
// is built in a local and copied whole, so the target is never half filled.
void FillDeviceStateBlock(BYTE (&block)[kSheetDeviceTrayBytes], const DevOption& returned) {
  DeviceStateBlock state{};
  state.bValid = 1;
  const BYTE* raw = reinterpret_cast<const BYTE*>(&returned);
  int32_t count = 0;
  std::memcpy(&count, raw + 5852, sizeof count);
  // The count comes from the device: no more ids than the block holds.
  if (count < 0) count = 0;
  // A count of -1 becomes 0, and one above kDeviceStateOptionIds becomes that limit. The id array
  // is copied in full either way, so readers must go by nOptionIds.
  if (count > kDeviceStateOptionIds) count = kDeviceStateOptionIds;
  state.nOptionIds = count;
  std::memcpy(state.optionIds, raw + 5856, sizeof state.optionIds);
  std::memcpy(state.trays, raw, kDeviceStateTrayBytes);
  std::memcpy(block, &state, sizeof state);
}

HRESULT RunDocumentPropertySheets(SheetSession* session, PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info || info->Version != 0x0100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  SheetDataDocument& doc = session->doc;
  OEMUIPSPARAM* param = SheetParam(info);
  HANDLE coreSheet = info->hComPropSheet;
  HANDLE group = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    session->documentOpen = true;
    // Only the header's flag is cleared here; the start-page test below reads param->dwFlags.
    if (auto* request = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam)) request->fMode &= ~DM_NOPERMISSION;
    INSERTPSUIPAGE_INFO insert{};
    insert.cbSize = sizeof insert;
    insert.Type = PSUIPAGEINSERT_GROUP_PARENT;
    insert.Mode = INSPSUIPAGE_MODE_FIRST_CHILD;
    group = (HANDLE)info->pfnComPropSheet(coreSheet, CPSFUNC_INSERT_PSUIPAGEW, (LPARAM)coreSheet, (LPARAM)&insert);
    // While the pages are added, info carries the group's handle, so AddSheetPage puts them under
    // the group. If the group could not be inserted they go straight onto the core's sheet.
    if (group) info->hComPropSheet = group;
    InitDocumentSheet(doc, param ? param->hPrinter : nullptr, param);
  }
  HRESULT hr = AddDocumentPages(info, lParam, doc);
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    // info belongs to the caller, so its handle is put back before the failure return as well.
    info->hComPropSheet = coreSheet;
    if (FAILED(hr)) return hr;
    // AddSheetPage stored the group's handle in the record. The document callback reports the
    // apply through this field, so it is set back to the core's sheet.
    doc.hComPropSheet = coreSheet;
    if (group && !(param && (param->dwFlags & DM_NOPERMISSION)))
      info->pfnComPropSheet(coreSheet, CPSFUNC_SET_HSTARTPAGE, (LPARAM)group, 0);
  }
  // Comes after the pages have answered, because their procedures live in the library that is
  // closed here.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    CloseSheetLibraries(doc);
    session->documentOpen = false;
  }
  // The private block may have changed while the sheet was open, so its checksum is brought up to
  // date with the contents.
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && param && param->pOEMDM) UpdateDModeChecksum(param->pOEMDM);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT RunDevicePropertySheets(SheetSession* session, PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info || info->Version != 0x0100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  SheetDataDocument& doc = session->doc;
  OEMUIPSPARAM* param = SheetParam(info);
  HANDLE printer = param ? param->hPrinter : nullptr;
  auto defaultBlock = std::make_unique<DocDMode>();
  std::memset(defaultBlock.get(), 0, sizeof(DocDMode));
  // First-use set-up of the printer, done once per name. It runs before StartSheet so that the
  // settings read there already include what it wrote. The name comes from the handle, or from the
  // caller's parameter when the handle gives none; that one is cut to 259 characters to leave room
  // for the terminator.
  if (info->Reason == PROPSHEETUI_REASON_INIT && printer) {
    session->printerOpen = true;
    EnsurePrinterDefaultDevMode(printer);
    WCHAR name[260] = {};
    PrinterName(printer, name, 260);
    if (!name[0] && param->pPrinterName) {
      std::u16string given(param->pPrinterName);
      given.resize(std::min<size_t>(given.size(), 259));
      std::memcpy(name, given.c_str(), (given.size() + 1) * sizeof(WCHAR));
    }
    if (name[0] && !IsPrinterInitialized(name)) {
      InitializePrinterSettings(name);
      MarkPrinterInitialized(name);
    }
  }
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    SheetStart start = StartSheet(doc, printer);
    SheetUiState& state = doc.uiState.state;
    const WCHAR* name = start.name;
    std::unique_ptr<DevOption>& block = start.block;
    // The query and the printer record both need a complete private block, so the built-in
    // defaults stand in when the printer has none to give.
    if (!GetPrinterDefaultPrivateBlock(printer, defaultBlock.get()))
      std::memcpy(defaultBlock.get(), &DefaultDocDMode(), sizeof(DocDMode));
    if (DeviceCommunicationOn(*block)) {
      if (auto query = reinterpret_cast<DeviceInitFn>(Plugin().ui.Bidi_DevicePropertySheets_Init)) {
        ClearDeviceState(doc);
        // Runs before the query, which receives the same default block and device options.
        LoadPersonalInfo(printer, Plugin().vendorName, defaultBlock.get(), MiddleServerAuthentication(*block) ? 1 : 0,
                         0, nullptr, Plugin().record, block.get(), Plugin().deviceOptions);
        DWORD rewrite[3] = {};
        if (query(printer, name, state.pVxlkComRecord, block.get(), &state, defaultBlock.get(), &rewrite[0],
                  &rewrite[1], &rewrite[2]) == 0) {
          FillDeviceStateBlock(doc.deviceTray, *block);
          // Any one of the three flags asks for the block to be stored. The printer record further
          // down reads its device options from printer data again, so it sees the device's changes
          // only after this write.
          if (rewrite[0] || rewrite[1] || rewrite[2]) WriteDevOptionPrinterData(block.get(), printer);
        }
      }
      WriteCollatePrinterData(printer, block.get());
    }
    StoreExcelJobCtrl(doc, printer);
  }
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    WCHAR name[260] = {};
    if (param && PrinterName(printer, name, 260)) SavePrinterIPAddress(name);
    CloseSheetLibraries(doc);
    // The printer record's copy of the UI state goes with the core's heap, unwiped otherwise.
    if (session->printer) WipeDeviceUserRecord(&session->printer->uiState.state.deviceUser);
    session->printerOpen = false;
    // The record's memory belongs to the core's heap and is not freed here. With the pointer
    // cleared, a late printer callback finds no record and writes nothing.
    session->printer = nullptr;
  }
  SheetDataPrinter* record = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    HANDLE heap = param ? param->hOEMHeap : nullptr;
    // Without a heap or memory the record stays null; AddSheetPage then adds no printer page and
    // still returns S_OK.
    record = heap ? static_cast<SheetDataPrinter*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SheetDataPrinter)))
                  : nullptr;
    if (record) {
      record->bBuilt = kSheetDataBuilt;
      record->bKind = kSheetKindPrinter;
      record->hPrinter = printer;
      const OEMCUIPPARAM* common = reinterpret_cast<const OEMCUIPPARAM*>(doc.pOemCUIPParam);
      // The handle given to the common-UI call is preferred when that call came first; otherwise
      // the sheet's own handle is used.
      ReadDevOptionPrinterData(&record->devOption, common ? common->hPrinter : printer);
      // Copied before any page can change devOption, so this keeps the values as they were read.
      std::memcpy(&record->devOptionAsRead, &record->devOption, sizeof(DevOption));
      ReadHostRecord(printer, record->hostRecord);
      doc.bBuilt = kSheetDataBuilt;
      doc.bKind = kSheetKindDocument;
      // AddSheetPage sets these fields for document pages only, and the printer callback needs
      // them to report the apply.
      doc.hComPropSheet = info->hComPropSheet;
      doc.pfnComPropSheet = reinterpret_cast<SheetComPropSheetFn>(info->pfnComPropSheet);
      doc.pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(param);
      record->pDocument = &doc;
      // The copy is made after the query, so it includes what the device returned. Its device-link
      // pointer is the document record's own, which CloseSheetLibraries deletes once through that
      // record.
      std::memcpy(&record->uiState, &doc.uiState, sizeof(SheetUiStateBlock));
      std::memcpy(&record->docDMode, defaultBlock.get(), sizeof(DocDMode));
      // From here OEMPrinterUICallBack can reach the record and write its settings on apply.
      session->printer = record;
    }
  }
  // The record is null for reasons other than INIT, which is enough because AddSheetPage uses it
  // only there. Settings is not tried when Device Option fails.
  HRESULT hr = AddSheetPage(SheetPage::DeviceOption, info, lParam, &doc, record);
  if (SUCCEEDED(hr)) hr = AddSheetPage(SheetPage::Settings, info, lParam, &doc, record);
  return hr;
}
