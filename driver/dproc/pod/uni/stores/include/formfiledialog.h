// The overlay form file dialog export: the system's open (import) or save (create) dialog for a
// form file (.QFM) with the form-name child template, remembering the folder last used
// ("FormInitialDir", in the store of the form-file list).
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

// The folder a dialog starts in: the request path's folder, the shared folder in shared mode,
// the remembered "FormInitialDir", or the drive root of the Windows folder.
void GetFormDialogStartFolder(const FormFileDialogRequest* request, LPWSTR folder, DWORD count);

extern "C" int GetFormFileName(FormFileDialogRequest* request);
