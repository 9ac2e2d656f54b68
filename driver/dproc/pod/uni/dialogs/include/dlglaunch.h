// Opening the pop-up dialogs: MyDialogBox (template copy adapted to the running system, the
// sheet's My Tab record marked while the dialog runs) and one launcher per dialog.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Copies an RT_DIALOG template into buffer (when it holds twice the resource size) and
// rewrites its font to the system's dialog font; answers twice the resource size, 0 when the
// template is missing.
DWORD CopyDialogTemplate(HMODULE module, int templateId, BYTE* buffer, DWORD bufferSize);
// 0 while Enter is down and a pop-up runs from the sheet's My Tab page; 1 otherwise.
int IsEnterKeyFree(HWND window, const PageContext* context);

// The dialog procedures the launchers open, by name; the dialogs' own libraries register them.
// A launcher whose procedure is not registered tells the user the dialog is not available and
// answers IDCANCEL.
void RegisterDialogProcedure(LPCSTR name, DLGPROC proc);
DLGPROC FindDialogProcedure(LPCSTR name);

// The middle-server authentication dialog, built without a template by its own library: the
// authentication launcher opens it in place of its template while the sheet's device is in
// middle-server mode (the page context as param). Registered by that library.
using MiddleServerDialogRunner = INT_PTR (*)(HWND owner, LPARAM param);
void RegisterMiddleServerDialog(MiddleServerDialogRunner runner);

// The record RunEasySetOptDialog opens with: the sheet and the eight section flags it edits.
struct EasySetOptRecord {
  const PageContext* context;
  BYTE* flags;
};

#define LAUNCHER(fn, chooser, key, proc, proc2) INT_PTR fn(HWND owner, LPARAM param);
#include "launchers.def"
#undef LAUNCHER

// One row of the launcher table, for listings and tests.
struct LauncherInfo {
  LPCSTR name;
  INT_PTR (*run)(HWND owner, LPARAM param);
  LPCSTR key;
  LPCSTR procedure;
  LPCSTR secondProcedure;
};
const LauncherInfo* LauncherTable(int* count);

extern "C" {
INT_PTR MyDialogBox(HINSTANCE module, HWND owner, int templateId, DLGPROC proc, LPARAM param);
INT_PTR FaxCoverSheet_PopupDialog();
INT_PTR Popup_FaxSendToDlg(DWORD ignored);
// Opens the pop-up of that template through the launcher the pages use for it, owned by owner
// and working on the sheet of context; -2 when no launcher opens that template.
INT_PTR QxvRunPopupDialog(HWND owner, const PageContext* context, int templateId);
// The template the launcher of that name opens under the model's switches; 0 when it opens
// nothing now, -1 when no launcher has that name.
int QxvPopupTemplateOf(LPCSTR launcher);
}
