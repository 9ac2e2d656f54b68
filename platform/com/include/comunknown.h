// The one IUnknown implementation of the platform layer and the driver: an interlocked
// reference count, the QueryInterface answers, and object bases built on them. Every COM
// object of the tree counts and answers through these.
#pragma once

#include <atomic>
#include <initializer_list>

#include "unknwn.h"

// An interlocked reference count starting at 1, for objects that delete themselves at 0.
class RefCount {
 public:
  ULONG Add() { return ++n_; }
  ULONG Drop() { return --n_; }

 private:
  std::atomic<ULONG> n_{1};
};

// QueryInterface of an object that answers IUnknown and each of `ids` with one interface
// pointer `self`.
template <class Interface>
HRESULT AnswerInterface(Interface* self, REFIID riid, void** out, std::initializer_list<const IID*> ids) {
  if (!out) return E_POINTER;
  bool known = IsEqualIID(riid, IID_IUnknown);
  for (const IID* id : ids) known = known || IsEqualIID(riid, *id);
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

// One interface of an object that implements several, with the pointer that answers it.
struct InterfaceEntry {
  const IID* iid;
  void* pointer;
};

// QueryInterface of an object of several interfaces: the first entry whose IID matches, or
// for IUnknown the first entry's pointer.
inline HRESULT AnswerInterface(REFIID riid, void** out, std::initializer_list<InterfaceEntry> entries) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& e : entries) {
    if (IsEqualIID(riid, *e.iid) || (IsEqualIID(riid, IID_IUnknown) && &e == entries.begin())) {
      *out = e.pointer;
      static_cast<IUnknown*>(e.pointer)->AddRef();
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

// AddRef and Release over a RefCount member, deleting the object at the last Release.
#define QXV_REFCOUNTED(refs)                                          \
  STDMETHODIMP_(ULONG) AddRef() override { return refs.Add(); }       \
  STDMETHODIMP_(ULONG) Release() override {                           \
    ULONG n_ = refs.Drop();                                           \
    if (n_ == 0) delete this;                                         \
    return n_;                                                        \
  }

// The counting half of an object of one interface: AddRef and Release, and deletion through
// the virtual destructor at the last Release. Answer() gives the derived QueryInterface the
// interface pointer for IUnknown and the listed ids.
template <class Interface>
class ComObjectBase : public Interface {
 public:
  QXV_REFCOUNTED(refs_)
  virtual ~ComObjectBase() = default;

 protected:
  HRESULT Answer(REFIID riid, void** out, std::initializer_list<const IID*> ids) {
    return AnswerInterface<Interface>(this, riid, out, ids);
  }

 private:
  RefCount refs_;
};

// An object of one interface that answers IUnknown and the ids named in its type.
template <class Interface, const GUID&... answered>
class ComObject : public ComObjectBase<Interface> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return this->Answer(riid, out, {&answered...}); }
};
