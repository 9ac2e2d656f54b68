// System libraries a process holds only once it loaded them (beside QxvRegisterSystemModule of
// winmodule.h, whose names are always found).
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Makes a system library name answer the platform family that holds the code at address, as
// QxvRegisterSystemModule does, except that GetModuleHandleW finds the name only while a
// LoadLibraryW of it holds a reference that FreeLibrary has not given back.
void QxvRegisterLoadableSystemModule(LPCWSTR name, const void* addressInside);

#ifdef __cplusplus
}
#endif
