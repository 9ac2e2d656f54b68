#include "commonuiprop.h"

#include <cstring>
#include <string>

#include "hostnames.h"
#include "layoutresets.h"
#include "osversionclass.h"
#include "pluginmodule.h"
#include "privatedevmode.h"
#include "sheetprinterdata.h"
#include "winbase.h"
#include "winspool.h"
#include "winuser.h"

namespace {

// The core items the plug-in's own pages replace on the document sheet: by setting, and by the
// resource id of their name.
constexpr BYTE kHiddenSettings[] = {DMPUB_ORIENTATION, DMPUB_SCALE,    DMPUB_COPIES_COLLATE, DMPUB_DEFSOURCE,
                                    DMPUB_PRINTQUALITY, DMPUB_COLOR,   DMPUB_DUPLEX,         DMPUB_TTOPTION,
                                    DMPUB_FORMNAME,     DMPUB_ICMMETHOD, DMPUB_ICMINTENT,    DMPUB_MEDIATYPE,
                                    DMPUB_QUALITY,      DMPUB_NUP,     DMPUB_PAGEORDER};
constexpr ULONG_PTR kHiddenNameIds[] = {459, 464, 471};

bool HiddenOnDocumentSheet(const OPTITEM& item) {
  for (BYTE id : kHiddenSettings)
    if (item.DMPubID == id) return true;
  const ULONG_PTR name = reinterpret_cast<ULONG_PTR>(item.pName);
  if (name >> 16) return false;
  for (ULONG_PTR id : kHiddenNameIds)
    if (name == id) return true;
  return false;
}

// Allocates zero-filled from the core's heap.
void* HeapBlock(HANDLE heap, size_t bytes) { return heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes) : nullptr; }

// A string of QXVUIRES in the core's heap, shrunk to its length; null when it is missing.
LPWSTR HeapString(HANDLE heap, HMODULE resources, UINT id) {
  if (!resources) return nullptr;
  WCHAR* text = static_cast<WCHAR*>(HeapBlock(heap, 520));
  if (!text) return nullptr;
  const int n = LoadStringW(resources, id, text, 260);
  if (n <= 0) {
    HeapFree(heap, 0, text);
    return nullptr;
  }
  void* shrunk = HeapReAlloc(heap, HEAP_ZERO_MEMORY, text, (SIZE_T)(n + 1) * sizeof(WCHAR));
  return static_cast<LPWSTR>(shrunk ? shrunk : text);
}

HMODULE LoadResourceLibrary() {
  WCHAR path[MAX_PATH];
  if (!ModuleSiblingPath(u"QXVUIRES.DLL", path, MAX_PATH)) return nullptr;
  return LoadLibraryW(path);
}

void FillDocumentItem(OPTITEM* item, HANDLE heap, const DocDMode* block) {
  item->Level = 1;
  item->Flags = OPTIF_HIDE | OPTIF_CALLBACK;
  item->Sel = block && block->bPassthruOff ? 0 : 1;
  HMODULE resources = LoadResourceLibrary();
  item->pName = HeapString(heap, resources, kPassthruItemName);
  auto* type = static_cast<OPTTYPE*>(HeapBlock(heap, sizeof(OPTTYPE)));
  auto* params = static_cast<OPTPARAM*>(HeapBlock(heap, 2 * sizeof(OPTPARAM)));
  if (type && params) {
    type->cbSize = sizeof(OPTTYPE);
    type->Type = TVOT_COMBOBOX;
    type->Count = 2;
    type->pOptParam = params;
    params[0].cbSize = params[1].cbSize = sizeof(OPTPARAM);
    params[0].pData = HeapString(heap, resources, kPassthruChoiceOff);
    params[1].pData = HeapString(heap, resources, kPassthruChoiceOn);
    item->pOptType = type;
  }
  if (resources) FreeLibrary(resources);
}

DWORD ReadPrinterDword(HANDLE printer, const WCHAR* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof value)
    return 0;
  return value;
}

// Tells the common UI that the plug-in's part of the sheet was applied.
void ReportApplied(const SheetDataDocument& doc) {
  if (doc.pfnComPropSheet && doc.hComPropSheet)
    doc.pfnComPropSheet(doc.hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

// A failed printer-data write on apply: the user is told which setting was not saved.
void ShowWriteFailure(HWND owner, const char16_t* value, DWORD error) {
  std::u16string text = u"The printer setting \"";
  text += value;
  text += u"\" could not be saved (error ";
  for (char c : std::to_string(error)) text += (char16_t)c;
  text += u"). The previous setting is kept.";
  MessageBoxW(owner, text.c_str(), u"Printer Properties", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

HRESULT RunCommonUIProp(SheetSession* session, IPrintOemDriverUI* driverUI, DWORD mode, OEMCUIPPARAM* param) {
  if (!param || (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  SheetDataDocument& doc = session->doc;
  doc.pOemCUIPParam = reinterpret_cast<_OEMCUIPPARAM*>(param);
  doc.pOemDriverUI = driverUI;
  ReadDevOptionPrinterData(&doc.devOption, param->hPrinter);
  if (!param->pOEMOptItems) {
    // The core asks how many items the plug-in adds.
    param->cOEMOptItems = 1;
    return S_OK;
  }
  for (DWORD i = 0; i < param->cOEMOptItems; ++i) {
    param->pOEMOptItems[i] = OPTITEM{};
    param->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
  }
  if (mode == OEMCUIP_DOCPROP) {
    param->OEMCUIPCallback = OEMDocUICallBack;
    param->pOEMUserData = &doc;
    if (param->cOEMOptItems > 0)
      FillDocumentItem(&param->pOEMOptItems[0], param->hOEMHeap, static_cast<const DocDMode*>(param->pOEMDM));
    doc.dwHFPsCompatible = ReadPrinterDword(param->hPrinter, u"HF_PsCompatible");
    doc.dwHFImageMode = ReadPrinterDword(param->hPrinter, u"HF_ImageMode");
    for (DWORD i = 0; param->pDrvOptItems && i < param->cDrvOptItems; ++i)
      if (HiddenOnDocumentSheet(param->pDrvOptItems[i])) param->pDrvOptItems[i].Flags |= OPTIF_HIDE;
    return S_OK;
  }
  param->OEMCUIPCallback = OEMPrinterUICallBack;
  auto* data = static_cast<PrinterCallbackData*>(HeapBlock(param->hOEMHeap, sizeof(PrinterCallbackData)));
  if (!data) {
    // Without its user data the callback could not write the printer's settings.
    param->OEMCUIPCallback = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return E_FAIL;
  }
  data->driverUI = driverUI;
  data->templateLibrary = doc.hTemplateLibrary;
  data->session = session;
  param->pOEMUserData = data;
  if (param->cOEMOptItems > 0) {
    param->pOEMOptItems[0].Level = 1;
    param->pOEMOptItems[0].Flags = OPTIF_HIDE | OPTIF_CALLBACK;
  }
  return S_OK;
}

LONG CALLBACK OEMDocUICallBack(PCPSUICBPARAM cb, OEMCUIPPARAM* param) {
  if (!cb) return CPSUICB_ACTION_NONE;
  if (cb->hDlg) {
    // The core's own OK and Cancel of a dialog it opens for the item are not used.
    for (int id : {IDOK, IDCANCEL})
      if (HWND button = GetDlgItem(cb->hDlg, id)) MoveWindow(button, 0, 0, 0, 0, FALSE);
  }
  if (cb->Reason == CPSUICB_REASON_SETACTIVE) return CPSUICB_ACTION_OPTIF_CHANGED;
  if (cb->Reason != CPSUICB_REASON_APPLYNOW || !param) return CPSUICB_ACTION_NONE;
  auto* doc = static_cast<SheetDataDocument*>(param->pOEMUserData);
  DocDMode* block = static_cast<DocDMode*>(param->pOEMDM);
  if (doc) {
    // Layouts the printer cannot take go back to the defaults before the block is sealed.
    ResetPosterIfUnavailable(doc, Plugin().record);
    ResetBookletIfUnavailable(doc, Plugin().record);
  }
  if (block) {
    const OPTITEM* item = param->pOEMOptItems && param->cOEMOptItems ? &param->pOEMOptItems[0] : nullptr;
    block->bPassthruOff = item && item->Sel == 1 ? 0 : 1;
    UpdateDModeChecksum(block);
  }
  if (doc) ReportApplied(*doc);
  return CPSUICB_ACTION_NONE;
}

LONG CALLBACK OEMPrinterUICallBack(PCPSUICBPARAM cb, OEMCUIPPARAM* param) {
  if (!cb) return CPSUICB_ACTION_NONE;
  // NT 4's common UI expects the items refreshed when one takes the focus.
  LONG result = GetOSVersionClass() == 0 && cb->Reason == CPSUICB_REASON_OPTITEM_SETFOCUS
                    ? CPSUICB_ACTION_OPTIF_CHANGED
                    : CPSUICB_ACTION_NONE;
  if ((cb->Reason == CPSUICB_REASON_SEL_CHANGED || cb->Reason == CPSUICB_REASON_PUSHBUTTON) && cb->pCurItem &&
      cb->pCurItem->DMPubID == 0x66)
    result = CPSUICB_ACTION_REINIT_ITEMS;
  if (cb->Reason == CPSUICB_REASON_SETACTIVE) result = CPSUICB_ACTION_OPTIF_CHANGED;
  if (cb->Reason != CPSUICB_REASON_APPLYNOW || !param) return result;
  auto* data = static_cast<PrinterCallbackData*>(param->pOEMUserData);
  SheetDataPrinter* printer = data && data->session ? data->session->printer : nullptr;
  if (!printer) return result;
  HANDLE h = param->hPrinter;
  // Each write is checked: a setting the spooler refused is reported and the apply is not
  // confirmed, so the sheet's changes are not taken as saved while the printer keeps the old ones.
  struct Write {
    const char16_t* name;
    DWORD error;
  } writes[] = {
      {u"LDCol", WriteCollatePrinterData(h, &printer->devOption)},
      {u"ChargeNumber", WriteChargeNumber(h, printer->hostRecord)},
      {u"Host", WriteHostText(h, printer->hostRecord)},
      {u"DevOption", WriteDevOptionPrinterData(&printer->devOption, h)},
  };
  bool saved = true;
  for (const Write& w : writes)
    if (w.error != ERROR_SUCCESS) {
      ShowWriteFailure(cb->hDlg, w.name, w.error);
      saved = false;
    }
  if (saved) {
    PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
    SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&publish), 0);
    ReportApplied(data->session->doc);
  }
  return result;
}
