#include "filterentry.h"

#include <new>

#include "winsync.h"
#include "xdexception.h"

namespace {
HINSTANCE g_module = nullptr;
volatile LONG g_liveObjects = 0;
}  // namespace

HINSTANCE FilterModuleHandle() { return g_module; }
void FilterObjectCreated() { InterlockedIncrement(&g_liveObjects); }
void FilterObjectDestroyed() { InterlockedDecrement(&g_liveObjects); }
LONG FilterObjectCount() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return FilterObjectCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!IsEqualCLSID(clsid, g_FilterClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IPrintPipelineFilter* filter = nullptr;
  try {
    filter = CreateFilterObject();
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!filter) return E_OUTOFMEMORY;
  // The caller gets the object with one reference; an interface it does not answer leaves
  // nothing behind, since dropping the creation reference destroys it.
  HRESULT hr = filter->QueryInterface(riid, ppv);
  filter->Release();
  return hr;
}
