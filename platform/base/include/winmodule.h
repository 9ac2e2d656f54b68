// Modules over the host's dynamic loader. "NAME.DLL" (any case, any of .dll/.drv/.ocx, or no
// extension) names NAME.so: a bare name is looked for among the loaded modules, then beside the
// calling module, beside the program, and in the system folder; a path (Windows or host) is
// mapped through the system root with its extension turned into .so. A module's exported
// DllMain runs with DLL_PROCESS_ATTACH when it is first loaded and DLL_PROCESS_DETACH when its
// last reference is freed; an attach answering FALSE fails the load with ERROR_DLL_INIT_FAILED.
// An HMODULE is the module's load address. Activation contexts are accepted and do nothing.
#pragma once

#include "wintypes.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

typedef struct tagACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;

#ifdef __cplusplus
extern "C" {
#endif

HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);  // any exported symbol, functions and data
HMODULE GetModuleHandleW(LPCWSTR name);                // null: the program; no reference taken
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR nameOrAddress, HMODULE* module);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
BOOL DisableThreadLibraryCalls(HMODULE module);

HANDLE CreateActCtxW(PCACTCTXW context);
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
void ReleaseActCtx(HANDLE context);

// Makes a system library name ("kernel32.dll") answer the platform family that holds the code at
// address, so LoadLibraryW/GetModuleHandleW and GetProcAddress bind the family's exports by name.
// The base family registers kernel32.dll, kernelbase.dll and shlwapi.dll itself.
void QxvRegisterSystemModule(LPCWSTR name, const void* addressInside);

#ifdef __cplusplus
}
#endif
