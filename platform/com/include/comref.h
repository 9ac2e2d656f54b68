// Owning holders for COM references and BSTRs; holders release what they own when they go.
// The reference count and the IUnknown answers that objects share are in comunknown.h.
#pragma once

#include <utility>

#include "comunknown.h"
#include "oleauto.h"

// One reference to a COM object of type T (or none).
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComRef(const ComRef& o) : ComRef(o.p_) {}
  ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComRef& operator=(ComRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComRef() { Reset(); }

  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // Releases what is held and gives the address of the pointer, for out parameters.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  // Stores a copy of the reference into an out parameter (a reference is added).
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class U>
  HRESULT As(ComRef<U>& target, REFIID iid) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, target.OutVoid());
  }

 private:
  T* p_ = nullptr;
};

// One BSTR (or none).
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const OLECHAR* text) : s_(text ? SysAllocString(text) : nullptr) {}
  Bstr(const OLECHAR* text, UINT chars) : s_(SysAllocStringLen(text, chars)) {}
  Bstr(const Bstr& o) : s_(o.s_ ? SysAllocStringLen(o.s_, SysStringLen(o.s_)) : nullptr) {}
  Bstr(Bstr&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Bstr& operator=(Bstr o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  BSTR* Out() {
    Reset();
    return &s_;
  }
  void Reset() { SysFreeString(std::exchange(s_, nullptr)); }
  void Attach(BSTR s) {
    Reset();
    s_ = s;
  }
  BSTR Detach() { return std::exchange(s_, nullptr); }
  BSTR Get() const { return s_; }
  operator BSTR() const { return s_; }
  UINT Length() const { return SysStringLen(s_); }
  bool Empty() const { return Length() == 0; }

 private:
  BSTR s_ = nullptr;
};
