// What the settings-import exports share: the printer opened by name, its default DEVMODE with
// the private block, and the user's names of the printer.
#pragma once

#include <memory>

#include "sprinst.h"
#include "winspool.h"

struct SprinstPrinter {
  HANDLE handle = nullptr;
  WCHAR name[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
  BOOL fullAccess = FALSE;
  DEVMODEW* devMode = nullptr;  // LocalAlloc
  DocDMode* block = nullptr;    // inside devMode
  ~SprinstPrinter();
  // 0 or 1. mode: 0 default access, 1 full access, 2 full access or else default access.
  int Open(LPCSTR printerName, int mode);
  // 0, 2 or 6.
  int LoadDefaultDevMode();
};

LPCWSTR SprinstCompany();
