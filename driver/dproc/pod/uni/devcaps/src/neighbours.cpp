#include "neighbours.h"

#include "attach.h"
#include "custompaper.h"
#include "modules.h"
#include "outpaper.h"
#include "papercatalogue.h"
#include "winspool.h"
#include "winversion.h"

QXV_WEAK int GetOSVersionClass() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT) return -1;
  if (v.dwMajorVersion < 4) return -1;
  if (v.dwMajorVersion == 4) return 0;
  if (v.dwMajorVersion >= 6) return 4;
  return v.dwMinorVersion >= 3 ? 4 : static_cast<int>(v.dwMinorVersion) + 1;
}

QXV_WEAK int GetNupLayoutClass(const DocDMode* doc) {
  if (!doc->bNup) return -1;
  if (doc->nNup == 1) return doc->nOrientation == 1 ? 0 : 1;
  if (doc->nNup >= 2 && doc->nNup <= 5) return 2;
  return -1;
}

void ApplyCountryDefaultPaperTo(DocDMode* image) {
  WCHAR path[MAX_PATH] = {};
  if (!image || !BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", path, MAX_PATH)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  SetDefaultPaperGlobals(GetFeatureRecord(), nullptr, file, image);
  CloseDriverDataFile(file);
}

QXV_WEAK void ApplyCountryDefaultPaper() { ApplyCountryDefaultPaperTo(&DefaultDocDMode()); }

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
