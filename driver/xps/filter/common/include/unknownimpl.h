// CUnknownImpl: the reference-counted object base of the filter framework. One instance per COM
// interface it implements: it answers IUnknown and that one interface, counts references with
// interlocked steps, and deletes itself through its virtual destructor at the last Release.
#pragma once

#include "unknwn.h"
#include "winsync.h"

template <class Interface>
class CUnknownImpl : public Interface {
 public:
  explicit CUnknownImpl(REFIID interfaceId) : m_refCount(1), m_interfaceId(interfaceId) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, m_interfaceId)) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&m_refCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  virtual ~CUnknownImpl() = default;

 protected:
  volatile LONG m_refCount;
  GUID m_interfaceId;
};
