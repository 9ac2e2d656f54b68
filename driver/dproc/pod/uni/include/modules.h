// The library's module handles and the paths of the companions beside it.
#pragma once

#include "exportdecl.h"
#include "windows.h"

HINSTANCE GetOwnModuleInst();
QXVUIPRC_EXPORT HINSTANCE GetImgResInst();  // QXVUIRES: bitmaps, animations, strings; null when not loaded
HINSTANCE GetDlgResInst();  // QXVLIBWS: dialog and page templates, icons; null when not loaded
void SetOwnModuleInst(HINSTANCE instance);
void LoadResourceCompanions();  // loads QXVUIRES and QXVLIBWS from the library's folder
void FreeImgResModule();        // frees QXVUIRES; QXVLIBWS stays loaded for the process

// The full path of `name` in the folder of `module`: the module's own path with its file-name
// part replaced. FALSE when the module's path cannot be told or the result does not fit.
BOOL BuildCompanionPath(HMODULE module, LPCWSTR name, LPWSTR dest, DWORD capacity);
// Loads `name` from the folder of `module`; null when it is missing.
HMODULE LoadCompanion(HMODULE module, LPCWSTR name);
