// DocumentPropertiesW of the spooler, answered through the printer's plug-in: the size, the
// default, a DEVMODE merged onto the default, and with DM_IN_PROMPT the document sheet over it
// (IDOK or IDCANCEL). PrinterPropertiesW runs the printer sheet.
#include <cstring>

#include "qxvdrivercore.h"
#include "qxvsheets.h"
#include "winbase.h"

namespace {

constexpr LONG kIdOk = 1;  // the dialog answer "OK"

// The answer with its reason; the reason is set once the plug-in is unloaded again, which would
// overwrite it.
struct Answer {
  LONG result;
  DWORD error;
};

Answer Fail(DWORD error) { return {-1, error}; }

Answer Properties(HWND parent, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core =
      printer ? QxvDriverCore::Attach(printer, &hr) : QxvDriverCore::Open(deviceName, &hr);
  if (!core) return Fail(HRESULT_CODE(hr) ? HRESULT_CODE(hr) : ERROR_INVALID_HANDLE);
  if (mode == 0) return {(LONG)core->DevModeSize(), 0};
  std::vector<BYTE> result;
  hr = core->DefaultDevMode(&result);
  if (SUCCEEDED(hr) && (mode & DM_IN_BUFFER) && in) {
    // The caller's DEVMODE is trusted to be as long as it says.
    size_t inSize = (size_t)in->dmSize + in->dmDriverExtra;
    std::vector<BYTE> merged;
    hr = core->MergeDevMode(result, in, inSize, &merged);
    if (SUCCEEDED(hr)) result.swap(merged);
  }
  if (FAILED(hr)) return Fail(ERROR_INVALID_DATA);
  LONG answer = kIdOk;
  if (mode & DM_IN_PROMPT) {
    answer = QxvRunPropertySheets(core.get(), true, parent, core->PrinterName(), &result,
                                  !(mode & DM_NOPERMISSION));
    if (answer < 0) return Fail(GetLastError());
  }
  if (mode & DM_OUT_BUFFER) {
    if (!out) return Fail(ERROR_INVALID_PARAMETER);
    std::memcpy(out, result.data(), result.size());
  }
  return {answer, 0};
}

LONG DocumentProperties(HWND parent, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
  Answer a = Properties(parent, printer, deviceName, out, in, mode);
  if (a.result < 0) SetLastError(a.error);
  return a.result;
}

BOOL PrinterProperties(HWND parent, HANDLE printer) {
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Attach(printer, &hr);
  if (!core) {
    SetLastError(HRESULT_CODE(hr) ? HRESULT_CODE(hr) : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  LONG answer = QxvRunPropertySheets(core.get(), false, parent, core->PrinterName(), nullptr, true);
  DWORD error = GetLastError();
  core.reset();
  if (answer < 0) SetLastError(error);
  return answer == kIdOk;
}

}  // namespace

void QxvInstallDriverCore() {
  QxvSetDocumentPropertiesHandler(DocumentProperties);
  QxvSetPrinterPropertiesHandler(PrinterProperties);
}

// Every process that loads the core answers the spooler's DocumentPropertiesW through it.
__attribute__((constructor)) static void InstallOnLoad() { QxvInstallDriverCore(); }
