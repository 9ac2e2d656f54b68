// The sheet's default private block: the printer's "DefaultOEMDEV" when it is stored at its
// exact size, else the built-in defaults with the country's paper, adjusted for the printer.
#include <cstring>

#include "dialogmodel.h"
#include "driverdatafile.h"
#include "modules.h"
#include "outpaper.h"
#include "publicmerge.h"
#include "userregistry.h"

DocDMode* LoadSheetDefaultDMode(const FeatureRecord* record, const PageContext* context, DriverDataFile* file) {
  DocDMode* dest = GetSheetDefaultDocDMode(context);
  if (!dest) return nullptr;
  HANDLE printer = GetSheetPrinterHandle(context);
  if (printer == INVALID_HANDLE_VALUE) printer = nullptr;
  if (ReadDefaultOEMDEV(printer, dest)) return dest;
  BOOL inch = FALSE;
  SetDefaultPaperGlobals(record, &inch, file);
  std::memcpy(dest, &DefaultDocDMode(), sizeof(DocDMode));
  WCHAR name[260] = {};
  if (printer) GetPrinterNameOfHandle(printer, name, 260);
  ApplyMonoDriverDefaults(dest, printer, name);
  return dest;
}

DocDMode* ReloadSheetDefaultDMode(const PageContext* context) {
  WCHAR path[MAX_PATH];
  DriverDataFile* file = nullptr;
  if (BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", path, MAX_PATH)) file = OpenDriverDataFileW(path);
  DocDMode* result = LoadSheetDefaultDMode(DialogRecord(), context, file);
  if (file) CloseDriverDataFile(file);
  return result;
}
