// The device library's paper queries and the printer's address for them.
#include "devicequery.h"

#include "ddprocbind.h"
#include "ddprocentries.h"
#include "entrypapers.h"
#include "messageboxes.h"
#include "printerconnection.h"
#include "sheetdata.h"
#include "userkey.h"

namespace {


template <class Fn>
Fn Entry(FARPROC p) {
  // The export table holds untyped pointers, so the caller must name the signature the library
  // really uses. A null pointer stays null through the cast, which is what lets the Ask functions
  // test it for an absent export.
  return reinterpret_cast<Fn>(p);
}

}  // namespace

// Fills the address in the sheet's UI state as a side effect. A USB printer gives FALSE even when
// its connection was found, because these queries need an address that is not empty.
BOOL FindSheetPrinterAddress(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return FALSE;
  WCHAR name[260] = {};
  if (!GetPrinterNameOfHandle(GetSheetPrinterHandle(context), name, 260)) return FALSE;
  int usb = 0;
  int result = QueryPrinterConnection(FALSE, GetDDProcInst(), name, GetDevOption(context), &usb,
                                      ui->szPrinterAddress, sizeof ui->szPrinterAddress);
  // The query fills a buffer of fixed size, so its last byte is forced to zero before the text is
  // tested or handed on.
  ui->szPrinterAddress[sizeof ui->szPrinterAddress - 1] = 0;
  return result == kConnectionFound && !usb && ui->szPrinterAddress[0] != 0;
}

LPCSTR SheetPrinterAddress(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? ui->szPrinterAddress : nullptr;
}

BOOL AskDeviceInformation(LPCSTR address, DWORD* answer, InputTrayRecord* trays, LONG trayCount) {
  auto fn = Entry<PrinterInfoFn>(DDProc().DDProc_GetPrinterInfo_MIB);
  // Without a tray buffer the count goes in as 0, so a null pointer is never paired with a room
  // above zero.
  return fn && fn(address, answer, 0, nullptr, trays ? trayCount : 0, trays);
}

BOOL AskEntryPaperNames(LPCSTR address, LONG* count, EntryPaperNameRecord* records) {
  auto fn = Entry<EntryPaperStatusFn>(DDProc().DDProc_EntryPaperNameStatus);
  return fn && fn(address, count, records);
}

BOOL AskPaperProfiles(LPCSTR address, LONG* count, PaperProfileRecord* records) {
  auto fn = Entry<PaperProfileStatusFn>(DDProc().DDProc_PaperProFileStatus);
  return fn && fn(address, count, records);
}

void ShowDeviceListFailure(HWND window, int text) {
  ShowTableMessageBox(window, kDeviceListCaption, text, 0, MB_OK | MB_ICONWARNING, 0, 0);
}
