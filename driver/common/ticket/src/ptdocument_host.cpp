// The private properties of a ticket that come from the host: the parent process's name and the
// printer's name.
#include "hostinfo.h"
#include "ptdocument.h"

HRESULT CPTDocument::WriteParentProcessName(const WCHAR* text) {
  WCHAR name[MAX_PATH] = {};
  if (!text || !*text) {
    if (FAILED(GetHostProcessName(name, MAX_PATH, TRUE)) || !name[0]) return E_FAIL;
    text = name;
  }
  return WriteProperty(u"ZVdmParentProcessName", text, false);
}

HRESULT CPTDocument::WritePrinterName(HANDLE printer) {
  if (!printer) return E_INVALIDARG;
  WCHAR name[MAX_PATH] = {};
  HRESULT hr = GetPrinterNameFromHandle(printer, name, MAX_PATH);
  if (FAILED(hr)) return hr;
  if (!name[0]) return S_OK;
  return WriteProperty(u"ZVdmPrinterName", name, false);
}
