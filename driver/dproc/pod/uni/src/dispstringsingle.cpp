// One display text read on demand for another library, from the device data file beside it.
#include "dispstrings.h"
#include "exportdecl.h"
#include "modules.h"

QXVUIPRC_EXPORT LONG SetDispStringSingle(HMODULE module, LPCSTR section, LPCSTR key,
                                         LPWSTR dest, LPVOID) {
  WCHAR path[260] = {};
  if (!dest || !BuildCompanionPath(module, u"QXVDDPRC.QDT", path, 260)) return 0;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return 0;
  const BOOL found = ReadSectionKeyText(file, section, key, dest, DISP_TEXT_CHARS);
  CloseDriverDataFile(file);
  return found ? 1 : 0;
}
