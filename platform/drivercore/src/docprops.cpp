// DocumentPropertiesW of the spooler, answered through the printer's plug-in: the size, the
// printer's current default, a DEVMODE merged onto that default, and with DM_IN_PROMPT the
// document sheet over it (IDOK or IDCANCEL). PrinterPropertiesW runs the printer sheet.
//
// The current default is the one the user stored for the printer (SetPrinterW level 9), else
// the printer's own (level 8), each merged through the plug-in onto the driver's built-in
// default, so that a stored DEVMODE of another driver or an older layout is taken as far as it
// is sound; without either the built-in default stands.
#include <cstring>
#include <vector>

#include "qxvdrivercore.h"
#include "qxvsheets.h"
#include "winspool.h"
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

// The DEVMODE stored for the printer at one level (8 or 9); empty when none is.
std::vector<BYTE> StoredDevMode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  if (!dm) return {};
  // The record holds the DEVMODE whole; its sizes are checked against what the record holds.
  const BYTE* start = reinterpret_cast<const BYTE*>(dm);
  const BYTE* end = info.data() + info.size();
  if (start < info.data() || start + sizeof(DEVMODEW) > end) return {};
  size_t size = (size_t)dm->dmSize + dm->dmDriverExtra;
  if (size > (size_t)(end - start)) size = (size_t)(end - start);
  return std::vector<BYTE>(start, start + size);
}

// The printer's current default: the built-in default with the user's stored DEVMODE, or else
// the printer's, merged onto it.
HRESULT CurrentDefault(QxvDriverCore* core, std::vector<BYTE>* out) {
  HRESULT hr = core->DefaultDevMode(out);
  if (FAILED(hr) || !core->Printer()) return hr;
  std::vector<BYTE> stored = StoredDevMode(core->Printer(), 9);
  if (stored.empty()) stored = StoredDevMode(core->Printer(), 8);
  if (stored.empty()) return hr;
  std::vector<BYTE> merged;
  if (FAILED(core->MergeDevMode(*out, stored.data(), stored.size(), &merged))) return hr;
  out->swap(merged);
  return hr;
}

Answer Properties(HWND parent, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core =
      printer ? QxvDriverCore::Attach(printer, &hr) : QxvDriverCore::Open(deviceName, &hr);
  if (!core) return Fail(HRESULT_CODE(hr) ? HRESULT_CODE(hr) : ERROR_INVALID_HANDLE);
  if (mode == 0) return {(LONG)core->DevModeSize(), 0};
  std::vector<BYTE> result;
  hr = CurrentDefault(core.get(), &result);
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
  // The printer's settings may be changed only by a user who may administer the printer; others
  // see the sheet without that right.
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE check = nullptr;
  const bool permission = OpenPrinterW(const_cast<LPWSTR>(core->PrinterName()), &check, &administer) != FALSE;
  if (check) ClosePrinter(check);
  LONG answer = QxvRunPropertySheets(core.get(), false, parent, core->PrinterName(), nullptr, permission);
  DWORD error = GetLastError();
  core.reset();
  if (answer < 0) SetLastError(error);
  return answer == kIdOk;
}

}  // namespace

void QxvInstallDriverCore() {
  QxvSetDocumentPropertiesHandler(DocumentProperties);
  QxvSetPrinterPropertiesHandler(PrinterProperties);
  QxvInstallCoreEscapes();
}

// Every process that loads the core answers the spooler's DocumentPropertiesW through it.
__attribute__((constructor)) static void InstallOnLoad() { QxvInstallDriverCore(); }
