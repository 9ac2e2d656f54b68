// The request of the overlay form file dialog export "GetFormFileName": the system's open
// (import) or save (create) dialog for a form file (.QFM). The plug-in fills it and binds the
// export by name; the user-interface library answers it.
#pragma once

#include "windows.h"

constexpr DWORD kFormDialogImport = 1;
constexpr DWORD kFormDialogCreate = 0;

// The caller's request, zero-filled by the caller. In memory only (native pointers), the fields
// in their documented order.
struct FormFileDialogRequest {
  DWORD mode;              // kFormDialogImport or kFormDialogCreate
  LPCWSTR company;         // registry company name
  LPCWSTR printerName;
  LPCWSTR driverName;
  HWND owner;              // may be null
  WCHAR path[MAX_PATH];    // in: a file to start from (may be empty); out: the chosen file
  WCHAR formName[64];      // out in create mode: the name typed
  DWORD sharedMode;        // 1: the new file must lie in the starting (shared) folder
  WCHAR sharedFolder[MAX_PATH];
};
