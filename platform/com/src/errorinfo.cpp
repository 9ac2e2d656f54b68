// Error objects and the error object of each thread.
#include <new>
#include <string>

#include "comunknown.h"
#include "oleauto.h"

namespace {

// Carries the description of a failure in a counted object and keeps at most one such object per
// thread. The object is filled through ICreateErrorInfo and read through IErrorInfo, two faces
// over the same fields and count. SetErrorInfo takes a reference of its own for the thread, and
// GetErrorInfo moves that reference out to the caller. Text is held as UTF-16 strings and leaves
// as a new BSTR on each read, which the caller frees.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    // The two bases lie at different addresses and the table stores void pointers, so each entry
    // needs its own cast. The first entry also answers IUnknown, which gives the object one
    // identity through either face.
    return AnswerInterface(riid, out, {{&IID_IErrorInfo, static_cast<IErrorInfo*>(this)},
                                       {&IID_ICreateErrorInfo, static_cast<ICreateErrorInfo*>(this)}});
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = refs_.Drop();
    if (n == 0) delete this;
    return n;
  }

  STDMETHODIMP GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  STDMETHODIMP GetSource(BSTR* source) override { return Copy(source_, source); }
  STDMETHODIMP GetDescription(BSTR* description) override { return Copy(description_, description); }
  STDMETHODIMP GetHelpFile(BSTR* helpFile) override { return Copy(helpFile_, helpFile); }
  STDMETHODIMP GetHelpContext(DWORD* helpContext) override {
    if (!helpContext) return E_INVALIDARG;
    *helpContext = helpContext_;
    return S_OK;
  }

  STDMETHODIMP SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR source) override { return Keep(source, &source_); }
  STDMETHODIMP SetDescription(LPOLESTR description) override { return Keep(description, &description_); }
  STDMETHODIMP SetHelpFile(LPOLESTR helpFile) override { return Keep(helpFile, &helpFile_); }
  STDMETHODIMP SetHelpContext(DWORD helpContext) override {
    helpContext_ = helpContext;
    return S_OK;
  }

 private:
  // Private, so that outside code cannot delete the object and must go through Release.
  ~ErrorInfo() = default;
  static HRESULT Copy(const std::u16string& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // Empty text still yields a non-null BSTR of length 0, so null here means that the allocation
    // failed.
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Keep(LPCOLESTR text, std::u16string* to) {
    try {
      // assign scans for a terminator and must not be given null.
      to->assign(text ? text : u"");
    } catch (const std::bad_alloc&) {
      // Turned into an HRESULT so that no exception leaves a COM method.
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  RefCount refs_;
  GUID guid_ = GUID_NULL;
  std::u16string source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

// The thread's error object, one reference held.
thread_local IErrorInfo* t_error = nullptr;

// Drops a thread's error object when the thread ends.
struct ThreadErrorRelease {
  ~ThreadErrorRelease() {
    if (t_error) t_error->Release();
    t_error = nullptr;
  }
};
thread_local ThreadErrorRelease t_release;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = new (std::nothrow) ErrorInfo();
  return *info ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  (void)&t_release;  // makes the thread's release run at its end
  // Adding first matters when the same object is set again: with a count of 1, releasing first
  // would delete it.
  if (info) info->AddRef();
  if (t_error) t_error->Release();
  t_error = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = t_error;
  // The thread's reference now belongs to the caller, so there is no AddRef; a second call in a
  // row answers S_FALSE.
  t_error = nullptr;
  return *info ? S_OK : S_FALSE;
}
