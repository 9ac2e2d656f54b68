/*
 * Sets a block's default paper from the companion data file and reads a printer's Excel
 * job-control value.
 */
#include "neighbours.h"

#include "attach.h"
#include "custompaper.h"
#include "modules.h"
#include "outpaper.h"
#include "papercatalogue.h"
#include "winspool.h"
#include "winversion.h"

void ApplyCountryDefaultPaperTo(DocDMode* image) {
  WCHAR path[MAX_PATH] = {};
  // A missing block, path or data file leaves the paper as it was.
  if (!image || !BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", path, MAX_PATH)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  SetDefaultPaperGlobals(GetFeatureRecord(), nullptr, file, image);
  CloseDriverDataFile(file);
}

QXV_WEAK void ApplyCountryDefaultPaper() { ApplyCountryDefaultPaperTo(&DefaultDocDMode()); }

// *value gets the record's default, or 0 without a record, before the printer is opened, so it is
// usable even after FALSE.
BOOL QueryExcelJobCtrl(const FeatureRecord* record, LPCWSTR printerName, LONG* value) {
  *value = record ? record->ExcelJobCtrlDefault : 0;
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return FALSE;
  if (&ReadUserExcelJobCtrl) {
    WCHAR company[64] = {};
    if (&GetCompanyName) GetCompanyName(company, 64);
    *value = static_cast<LONG>(ReadUserExcelJobCtrl(printer, company));
  }
  ClosePrinter(printer);
  return TRUE;
}
