// The theme library's dialog texture call. Callers bind it by name from "uxtheme.dll"
// (LoadLibraryW, GetProcAddress); these are its flags and its type.
#pragma once

#include "wintypes.h"

#define ETDT_DISABLE 0x00000001
#define ETDT_ENABLE 0x00000002
#define ETDT_USETABTEXTURE 0x00000004
#define ETDT_ENABLETAB (ETDT_ENABLE | ETDT_USETABTEXTURE)

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND hwnd, DWORD dwFlags);
