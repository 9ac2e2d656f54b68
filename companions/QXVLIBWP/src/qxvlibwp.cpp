// The stand-in print processor: a job of a printer is started with data type "XPS_PASS"; the
// package the filter chain produced is written into it with WritePrinter and marked page by page,
// and ending the document sends it to the printer's port. The spooler holds the job's bytes until
// the end of the document, so a job abandoned before (damaged, cancelled, refused) never reaches
// the port.
#include "qxvlibwp.h"

#include <memory>
#include <string>

#include "qxvroot.h"
#include "winfile.h"
#include "wstr.h"
#include "xpspackage.h"

#define WP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kChunk = 1 << 20;
const char16_t kXpsPass[] = u"XPS_PASS";

struct Processor {
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  bool docOpen = false;   // StartDocPrinterW done, neither ended nor aborted
  bool cancelled = false;
};

Processor* FromHandle(HANDLE h) {
  Processor* p = static_cast<Processor*>(h);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Abandons the job: the spooler removes it with its bytes.
void Abandon(Processor* p) {
  if (!p->docOpen) return;
  AbortPrinter(p->printer);
  p->docOpen = false;
}

BOOL FailWith(Processor* p, DWORD error) {
  Abandon(p);
  SetLastError(error);
  return FALSE;
}

// The pages of the package; false when it is not a sound package.
bool CountPages(const std::string& path, DWORD* pages) {
  try {
    *pages = static_cast<DWORD>(xpspkg::InputPackage::Open(path)->pageCount());
    return true;
  } catch (const xpspkg::PackageError&) {
    return false;
  }
}

}  // namespace

WP_EXPORT HANDLE OpenPrintProcessor(LPWSTR pPrinterName, PPRINTPROCESSOROPENDATA data) {
  if (!pPrinterName || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (data->pDatatype && *data->pDatatype && _wcsicmp(data->pDatatype, kXpsPass) != 0) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return nullptr;
  }
  auto p = std::make_unique<Processor>();
  PRINTER_DEFAULTSW defaults{nullptr, data->pDevMode, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(pPrinterName, &p->printer, &defaults)) return nullptr;
  std::u16string datatype = kXpsPass;
  DOC_INFO_1W doc{data->pDocumentName, data->pOutputFile, datatype.data()};
  p->jobId = StartDocPrinterW(p->printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!p->jobId) {
    DWORD e = GetLastError();
    ClosePrinter(p->printer);
    SetLastError(e);
    return nullptr;
  }
  p->docOpen = true;
  data->JobId = p->jobId;
  return p.release();
}

WP_EXPORT BOOL PrintDocumentOnPrintProcessor(HANDLE hPrintProcessor, LPWSTR pDocumentName) {
  Processor* p = FromHandle(hPrintProcessor);
  if (!p) return FALSE;
  if (p->cancelled) return FailWith(p, ERROR_PRINT_CANCELLED);
  if (!p->docOpen) return FailWith(p, ERROR_SPL_NO_STARTDOC);
  if (!pDocumentName) return FailWith(p, ERROR_INVALID_PARAMETER);
  std::string path = QxvHostPath(pDocumentName);
  DWORD pages = 0;
  if (!CountPages(path, &pages)) return FailWith(p, ERROR_INVALID_DATA);
  HANDLE file = CreateFileW(pDocumentName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailWith(p, GetLastError());
  std::unique_ptr<BYTE[]> buffer(new BYTE[kChunk]);
  DWORD error = ERROR_SUCCESS;
  for (DWORD got = 0; !error;) {
    if (!ReadFile(file, buffer.get(), kChunk, &got, nullptr)) {
      error = ERROR_READ_FAULT;
      break;
    }
    if (!got) break;
    DWORD written = 0;
    if (!WritePrinter(p->printer, buffer.get(), got, &written) || written != got) error = GetLastError();
  }
  CloseHandle(file);
  // The package is one stream of bytes; its pages are marked so that the job counts them.
  for (DWORD page = 0; !error && page < pages; ++page) {
    if (!StartPagePrinter(p->printer) || !EndPagePrinter(p->printer)) error = GetLastError();
  }
  if (error) return FailWith(p, error);
  p->docOpen = false;
  return EndDocPrinter(p->printer);
}

WP_EXPORT BOOL ControlPrintProcessor(HANDLE hPrintProcessor, DWORD Command) {
  Processor* p = FromHandle(hPrintProcessor);
  if (!p) return FALSE;
  if (Command != JOB_CONTROL_CANCEL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  p->cancelled = true;
  Abandon(p);
  return TRUE;
}

WP_EXPORT BOOL ClosePrintProcessor(HANDLE hPrintProcessor) {
  Processor* p = FromHandle(hPrintProcessor);
  if (!p) return FALSE;
  Abandon(p);
  ClosePrinter(p->printer);
  delete p;
  return TRUE;
}
