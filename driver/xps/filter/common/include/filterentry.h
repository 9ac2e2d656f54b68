// The COM entry every filter library links: DllMain, DllCanUnloadNow and DllGetClassObject.
// There is no class factory: DllGetClassObject makes the library's one filter object itself.
// A filter library defines the two hooks below; the live-object count follows its filter
// objects (raised and lowered by CPipelineFilter).
#pragma once

#include "filterpipeline.h"
#include "wintypes.h"

// Defined by each filter library: its class id, and a new filter object with one reference
// (may throw CXDException).
extern const CLSID g_FilterClassId;
IPrintPipelineFilter* CreateFilterObject();

// The library's module handle, kept at process attach.
HINSTANCE FilterModuleHandle();
// Live filter objects of this library.
void FilterObjectCreated();
void FilterObjectDestroyed();
LONG FilterObjectCount();

#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif

// The three exports are the only symbols a filter library makes visible.
#define QXV_FILTER_EXPORT __attribute__((visibility("default")))
extern "C" {
QXV_FILTER_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
QXV_FILTER_EXPORT HRESULT WINAPI DllCanUnloadNow();
QXV_FILTER_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
}
