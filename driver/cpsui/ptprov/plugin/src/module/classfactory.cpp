/*
 * Creates the plug-in's COM objects and answers the requests for a class object and for unloading.
 * PluginGetClassObject hands out a factory for a known class id, and CreateInstance then builds
 * one kind of object after another until one supports the requested interface. Plugin() holds the
 * object and lock counts that decide in PluginCanUnloadNow whether the library may go.
 */
#include "classfactory.h"

#include <new>

#include "oemui.h"
#include "oemuimxdc.h"
#include "ptprovider.h"
#include "xdexception.h"

namespace {

// Asks a freshly built object (one reference) for the interface and drops the construction
// reference; the object lives on only when it answered.
template <class T>
HRESULT Ask(T* object, REFIID riid, void** ppv) {
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace

STDMETHODIMP COemClassFactory::QueryInterface(REFIID riid, void** ppv) {
  return AnswerInterface<IClassFactory>(this, riid, ppv, {&IID_IClassFactory});
}

STDMETHODIMP COemClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!ppv) return E_POINTER;
  COemUI* ui = new (std::nothrow) COemUI();
  if (!ui) return E_OUTOFMEMORY;
  HRESULT hr = Ask(ui, riid, ppv);
  if (SUCCEEDED(hr)) return hr;

  // Inside the lambda S_FALSE means "try the next kind", for a refused interface as well as for a
  // failed allocation. The lambda returns no failure code itself, so a failed result comes from
  // XDBoundary and ends the search before the converter is tried.
  HRESULT built = XDBoundary([&]() -> HRESULT {
    COemPTProvider* provider = new (std::nothrow) COemPTProvider();
    if (!provider) return S_FALSE;
    HRESULT answer = Ask(provider, riid, ppv);
    if (SUCCEEDED(answer)) return answer;
    hr = answer;
    return S_FALSE;
  });
  if (built == S_OK) return S_OK;
  if (FAILED(built)) return built;

  COemUIMXDC* mxdc = new (std::nothrow) COemUIMXDC();
  // Without memory for the last object the caller gets the latest refusal, the provider's if it
  // was built, otherwise the one from COemUI.
  if (!mxdc) return hr;
  return Ask(mxdc, riid, ppv);
}

STDMETHODIMP COemClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ++Plugin().locks;
  } else {
    --Plugin().locks;
  }
  return S_OK;
}

HRESULT PluginGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
  if (!IsEqualCLSID(clsid, CLSID_OEMUI) && !IsEqualCLSID(clsid, CLSID_OEMPTPROVIDER) &&
      !IsEqualCLSID(clsid, CLSID_OEMUIMXDC)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  COemClassFactory* factory = new (std::nothrow) COemClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, ppv);
  factory->Release();
  return hr;
}

HRESULT PluginCanUnloadNow() { return (Plugin().objects == 0 && Plugin().locks == 0) ? S_OK : S_FALSE; }
