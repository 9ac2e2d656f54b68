// The binding of the bidirectional device-information library QXVLIBWB: its 36 entry points,
// all of which must be found.
#pragma once

#include "qxvlibwb.h"
#include "windows.h"

struct BdcApiTable {
  HMODULE module;
#define BDC_SLOT(name) FARPROC name;
  QXVLIBWB_ENTRY_POINTS(BDC_SLOT)
#undef BDC_SLOT
};

// Loads "QXVLIBWB.DLL" by its bare name, else from `folder`, and binds every entry point; on a
// missing one the library is freed and the table cleared (FALSE).
BOOL BindBdcApiTable(BdcApiTable* table, const char16_t* folder, const char16_t* name);
void UnbindBdcApiTable(BdcApiTable* table);
// 1 when the library binds from the folder and the system's kernel and socket libraries load;
// the binding is released again at once.
BOOL BindBdcLibrary(const char16_t* folder, const char16_t* name);
