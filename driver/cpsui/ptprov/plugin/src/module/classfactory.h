// The one class factory behind the core's three plug-in class ids. It does not remember which id
// was asked for: each CreateInstance builds the user-interface object, the PrintTicket provider
// and the XPS-converter object in turn and hands out the first that answers the interface.
#pragma once

#include "comref.h"
#include "pluginmodule.h"
#include "prcomoem.h"

class COemClassFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  virtual ~COemClassFactory() = default;
  RefCount refs_;
  ModuleObjectCount counted_;
};

HRESULT PluginGetClassObject(REFCLSID clsid, REFIID iid, void** ppv);
HRESULT PluginCanUnloadNow();
