// The private property of a ticket that holds the parent process's product version.
#include "hostinfo.h"
#include "ptdocument.h"

HRESULT CPTDocument::WriteParentProcessVersion() {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  WCHAR version[MAX_PATH] = {};
  if (FAILED(GetFileProductVersion(path, version, MAX_PATH)) || !version[0]) return S_OK;
  return WriteProperty(u"ZVdmParentProcessVersion", version, false);
}

