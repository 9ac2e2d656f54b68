// Monochrome drivers of the series and the first easy-set block stored with a printer.
#include "monodriver.h"

#include <cstring>

#include "winspool.h"
#include "wstr.h"

namespace {

constexpr WCHAR kMonoSuffix[] = u"Mono";

bool EndsWithMono(LPCWSTR name) {
  size_t n = name ? wcslen(name) : 0;
  // The length test keeps the pointer from going before the start of a short name, and a null name
  // has length 0. Case matters in the comparison.
  return n >= 4 && wcscmp(name + n - 4, kMonoSuffix) == 0;
}

}  // namespace

BOOL IsMonoDriver(HANDLE printer, LPCWSTR printerName) {
  HANDLE own = nullptr;
  if (!printer) {
    // The name is used only without a handle; a printer that cannot be opened counts as not
    // monochrome.
    if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &own, nullptr)) return FALSE;
    printer = own;
  }
  BOOL mono = FALSE;
  DWORD needed = 0;
  // This first call is expected to fail and only reports the buffer size; needed stays 0 if even
  // that fails.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed) {
    if (BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed))) {
      // pDriverName points into the info buffer, so it must be tested before the buffer is freed.
      if (GetPrinterW(printer, 2, info, needed, &needed))
        mono = EndsWithMono(reinterpret_cast<PRINTER_INFO_2W*>(info)->pDriverName);
      LocalFree(info);
    }
  }
  // Only a handle opened here is closed; the caller's stays open.
  if (own) ClosePrinter(own);
  return mono;
}

void ApplyMonoDriverDefaults(DocDMode* doc, HANDLE printer, LPCWSTR printerName) {
  if (!doc || !IsMonoDriver(printer, printerName)) return;
  // The same value as kDocColorModeGrayscale, so GetPublicColor reports the block as monochrome.
  doc->nColorMode = 1;
  doc->nCPE_CP_Color = 1;
  doc->nCPE_SS_Color = 1;
  doc->DateTimePageNo_nDT_Color = 1;
  doc->DateTimePageNo_nPN_PrintNumColor = 1;
  doc->nHFE_TextColor = 1;
  doc->DevOvlInfo_DevOvlSurface_nDevOvlColor = 2;
  doc->DevOvlInfo_DevOvlBack_nDevOvlColor = 2;
}

BOOL ReadEasySetFirstOEMDev(HANDLE printer, DocDMode* block) {
  if (!printer || !block) return FALSE;
  // Reads into a scratch block, so a failed read or a rejected header leaves the caller's block
  // untouched.
  DocDMode* stored = static_cast<DocDMode*>(LocalAlloc(LPTR, sizeof(DocDMode)));
  if (!stored) return FALSE;
  DWORD type = 0, needed = 0;
  DWORD e = GetPrinterDataW(printer, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type,
                            reinterpret_cast<LPBYTE>(stored), sizeof(DocDMode), &needed);
  // A block of the right size whose header is not the driver's is not taken over the settings.
  BOOL ok = e == ERROR_SUCCESS && needed == sizeof(DocDMode) && stored->dwSize == kDocDModeSize &&
            stored->dwVersion == kDocDModeVersion &&
            std::memcmp(stored->signature, "SPLX", 4) == 0;
  if (ok) std::memcpy(block, stored, sizeof(DocDMode));
  LocalFree(stored);
  return ok;
}
