// The COM plumbing of the pipeline host's own objects: an interlocked count, IUnknown, and a
// QueryInterface that answers a fixed list of interfaces.
#pragma once

#include <initializer_list>
#include <utility>

#include "comref.h"
#include "unknwn.h"

namespace xpshost {

struct InterfaceEntry {
  const IID* iid;
  void* pointer;
};

// Answers the first entry whose IID matches, or IUnknown with the first entry's pointer.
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

#define XPSHOST_REFCOUNT                                  \
 public:                                                  \
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); } \
  STDMETHODIMP_(ULONG) Release() override {               \
    ULONG n = refs_.Drop();                               \
    if (n == 0) delete this;                              \
    return n;                                             \
  }                                                       \
                                                          \
 private:                                                 \
  RefCount refs_;                                         \
                                                          \
 public:

// UTF-8 text of the host <-> BSTR of the interfaces.
HRESULT MakeBstr(const std::string& utf8, BSTR* out);
std::string FromWide(LPCWSTR text);

}  // namespace xpshost
