// CUnknownImpl: the reference-counted object base of the filter framework. One instance per COM
// interface it implements: it answers IUnknown and that one interface, counts references with
// interlocked steps, and deletes itself through its virtual destructor at the last Release.
// The counting and answering are the platform's one IUnknown implementation (comunknown.h).
#pragma once

#include "comunknown.h"
#include "unknwn.h"
#include "winsync.h"  // filters built on this base use the interlocked operations too

template <class Interface>
class CUnknownImpl : public ComObjectBase<Interface> {
 public:
  explicit CUnknownImpl(REFIID interfaceId) : m_interfaceId(interfaceId) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->Answer(riid, ppv, {&m_interfaceId}); }

 protected:
  GUID m_interfaceId;
};
