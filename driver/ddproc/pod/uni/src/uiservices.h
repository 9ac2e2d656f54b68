// QXVUIPRC's services as the library's dialogs bind them by name: the constraint engine, the
// hints, the info icons, the display strings, the download-manager test and the dialog service
// table. Every service that is not found is skipped; one dialog is active at a time.
#pragma once

#include <string>

#include "dialogservices.h"
#include "dispstringrow.h"
#include "pagecontext.h"
#include "windows.h"

typedef LONG (*DoConstraintsFn)(LONG mode, HWND dialog, HWND tooltip, LONG control, LONG deviceOption, LONG reserved);
typedef void (*DispHintControlFn)(HWND dialog, const PageContext* context, LONG id);

struct UiServiceBinding {
  HMODULE module;  // QXVUIPRC, null when not loaded
  DoConstraintsFn doConstraints;
  DispHintControlFn dispHintControl;
  HWND toolWindow;  // of the current dialog
  WORD hintId;      // of the current dialog
  const DialogServiceTable* services;
};
UiServiceBinding& UiBinding();

// QXVUIPRC's path: the library's own path with its file name replaced.
std::u16string UiLibraryPath();

// What a dialog hands to the services at its binding.
struct UiBindRequest {
  const DispStringRow* commonItems;
  LPVOID commonItemsArgument;  // passed to ReplaceDlgDispStringCmnItem after the table
  const DispStringRow* dialogTexts;
  WORD hintId;
};
// Loads QXVUIPRC and calls, each when found: the display-string replacements, CreateToolWnd,
// StoreStopIconRectExp, a full DoConstraints pass and DispHintControl.
void BindUiServices(HWND dialog, const PageContext* context, const UiBindRequest& request);
// Frees QXVUIPRC and clears the module handle.
void ReleaseUiServices();

// The services in use; each answers what it does without QXVUIPRC (0, nothing, FALSE).
LONG RunConstraints(HWND dialog, LONG control);
void ShowHints(HWND dialog, const PageContext* context, LONG hintId);
BOOL DrawStopInfoIcon(HWND dialog, LONG control, const DRAWITEMSTRUCT* item);
// -1 when QXVUIPRC or the test is missing.
int DownloadManagerInstalled();
// A service of QXVUIPRC's table by member, or null.
const DialogServiceTable* DialogServices();
// QXVUIPRC's resource library of pictures (GetImgResInst), or null.
HINSTANCE UiImageModule();
// A control enabled only while it is shown, and a control hidden and disabled: through QXVUIPRC's
// table, else with the plain calls.
void EnableDlgItemIfShown(HWND dialog, int id, BOOL enable);
void HideDlgItem(HWND dialog, int id);
