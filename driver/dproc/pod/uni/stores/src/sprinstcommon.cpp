/*
 * Opens a printer by its ANSI name and loads its default DEVMODE with the private block. Open has
 * to succeed before LoadDefaultDevMode, which uses the handle and name it leaves behind. The
 * destructor frees the DEVMODE, and block along with it, and then closes the handle.
 */
#include "sprinstcommon.h"

#include <cstring>

#include "dlgutils.h"
#include "userkey.h"
#include "winnls.h"
#include "wstr.h"

BOOL SprinstWideText(LPCSTR text, LPWSTR wide) {
  memset(wide, 0, MAX_PATH * sizeof(WCHAR));
  if (!text) return FALSE;
  // A text that does not fit is refused, never cut into another name or path.
  if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH)) {
    wide[0] = 0;
    return FALSE;
  }
  return TRUE;
}

LPCWSTR SprinstCompany() { return CompanyNameText(); }

SprinstPrinter::~SprinstPrinter() {
  if (devMode) LocalFree(devMode);
  if (handle) ClosePrinter(handle);
}

int SprinstPrinter::Open(LPCSTR printerName, int mode) {
  if (!SprinstWideText(printerName, name) || !name[0]) return kSprinstOpenPrinter;
  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Mode 2 falls back to default access when full access is refused; mode 1 fails instead, and
  // mode 0 never asks for it.
  if (mode != 0 && OpenPrinterW(name, &handle, &full)) {
    fullAccess = TRUE;
  } else if (mode == 1 || !OpenPrinterW(name, &handle, nullptr)) {
    handle = nullptr;
    return kSprinstOpenPrinter;
  }
  GetPrinterDriverName(handle, driver, MAX_PATH);
  return kSprinstOk;
}

int SprinstPrinter::LoadDefaultDevMode() {
  LONG size = DocumentPropertiesW(nullptr, handle, name, nullptr, nullptr, 0);
  if (size <= 0) return kSprinstNoDevMode;
  devMode = static_cast<DEVMODEW*>(LocalAlloc(LPTR, static_cast<SIZE_T>(size)));
  if (!devMode) return kSprinstNoMemory;
  if (DocumentPropertiesW(nullptr, handle, name, devMode, nullptr, DM_OUT_BUFFER) != IDOK) return kSprinstNoDevMode;
  // The search is limited to the size the driver asked for, which is the size allocated.
  block = FindOEMDevPtrBounded(devMode, static_cast<size_t>(size));
  return block ? kSprinstOk : kSprinstNoDevMode;
}
