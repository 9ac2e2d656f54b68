// The job's property bag, the per-user ticket stream factory, the manager control that
// reports to the job, and the communicator that hands a filter its reader and writer.
#include "hostobjects.h"

#include <map>

#include "parts.h"
#include "wstr.h"

namespace xpshost {
namespace {

// Values are owned deep copies made by VariantCopy on the way in and again on the way out, so a
// caller may clear its own VARIANT at any time. The lock guards the map, since filters can use the
// bag from several threads.
class PropertyBag final : public IPrintPipelinePropertyBag {
  XPSHOST_REFCOUNT
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintPipelinePropertyBag, static_cast<IPrintPipelinePropertyBag*>(this)}});
  }
  STDMETHODIMP AddProperty(LPCWSTR name, const VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    if (!*name) return E_INVALIDARG;
    // Copied before the lock is taken and before the map is touched, so a value that cannot be
    // copied leaves an earlier value of the same name in place.
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, value);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> g(lock_);
    // A new name gets a zeroed VARIANT here, which is VT_EMPTY, so clearing it is harmless; for a
    // known name the clear frees the old value.
    auto& slot = values_[name];
    VariantClear(&slot);
    // Plain struct assignment hands over what the copy owns, such as a string or an interface
    // reference. That is why copy is not cleared afterwards.
    slot = copy;
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    // The caller's VARIANT is overwritten without being released, so it must not own anything on
    // entry. For an unknown name it comes back empty, with E_INVALIDARG.
    VariantInit(value);
    std::lock_guard<std::mutex> g(lock_);
    auto it = values_.find(name);
    if (it == values_.end()) return E_INVALIDARG;
    return VariantCopy(value, &it->second);
  }
  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR name) override {
    if (!name) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    auto it = values_.find(name);
    if (it == values_.end()) return FALSE;
    // VARIANT has no destructor, so erasing the entry alone would leak what it owns.
    VariantClear(&it->second);
    values_.erase(it);
    return TRUE;
  }

 private:
  ~PropertyBag() {
    for (auto& [k, v] : values_) VariantClear(&v);
  }
  std::mutex lock_;
  std::map<std::u16string, VARIANT> values_;
};

// The XML is copied once into an immutable buffer. Each GetStream makes a new stream over that
// same buffer, and a stream may outlive the factory because it shares ownership of the bytes.
class TicketStreamFactory final : public IPrintReadStreamFactory {
  XPSHOST_REFCOUNT
  explicit TicketStreamFactory(std::string xml) : xml_(std::make_shared<const xpspkg::Bytes>(xml.begin(), xml.end())) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintReadStreamFactory, static_cast<IPrintReadStreamFactory*>(this)}});
  }
  STDMETHODIMP GetStream(IPrintReadStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = NewReadStream(xml_);
    return S_OK;
  }

 private:
  ~TicketStreamFactory() = default;
  std::shared_ptr<const xpspkg::Bytes> xml_;
};

// Turns the filters' calls into the two callbacks, which run on the calling thread before the
// method returns. Both must be set, as calling an empty std::function throws.
class ManagerControl final : public IPrintPipelineManagerControl {
  XPSHOST_REFCOUNT
  ManagerControl(std::function<void(HRESULT, const ShutdownDetail&)> onShutdown, std::function<void()> onFinished)
      : onShutdown_(std::move(onShutdown)), onFinished_(std::move(onFinished)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintPipelineManagerControl, static_cast<IPrintPipelineManagerControl*>(this)}});
  }
  STDMETHODIMP RequestShutdown(HRESULT reason, IUnknown* errorInfo) override {
    ShutdownDetail detail;
    ComRef<IErrorInfo> info;
    // The error info is optional: without an IErrorInfo the detail keeps its defaults and the
    // shutdown still goes ahead with the reason alone.
    if (errorInfo && SUCCEEDED(errorInfo->QueryInterface(IID_IErrorInfo, info.OutVoid())) && info) {
      Bstr source, description;
      GUID guid = GUID_NULL;
      // IErrorInfo has no field for a part, so its source string carries the part name and its
      // description the reason. Each is read on its own, and one that is missing does not hold
      // back the other.
      if (SUCCEEDED(info->GetSource(source.Out())) && source.Get()) detail.part = Utf16ToUtf8(source.Get());
      if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get()) detail.reason = Utf16ToUtf8(description.Get());
      detail.endedByFilter = SUCCEEDED(info->GetGUID(&guid)) && IsEqualGUID(guid, GUID_XpsJobEndedByFilter);
    }
    onShutdown_(reason, detail);
    return S_OK;
  }
  STDMETHODIMP FilterFinished() override {
    onFinished_();
    return S_OK;
  }

 private:
  ~ManagerControl() = default;
  std::function<void(HRESULT, const ShutdownDetail&)> onShutdown_;
  std::function<void()> onFinished_;
};

// Gives a filter the same reader and writer on each request and keeps hold of both for as long as
// it lives.
class Communicator final : public IInterFilterCommunicator {
  XPSHOST_REFCOUNT
  Communicator(IXpsDocumentProvider* reader, IXpsDocumentConsumer* writer) : reader_(reader), writer_(writer) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IInterFilterCommunicator, static_cast<IInterFilterCommunicator*>(this)}});
  }
  STDMETHODIMP RequestReader(void** reader) override {
    if (!reader) return E_POINTER;
    // No interface id is passed, so the caller must take the pointer as exactly an
    // IXpsDocumentProvider.
    return reader_.CopyTo(reinterpret_cast<IXpsDocumentProvider**>(reader));
  }
  STDMETHODIMP RequestWriter(void** writer) override {
    if (!writer) return E_POINTER;
    return writer_.CopyTo(reinterpret_cast<IXpsDocumentConsumer**>(writer));
  }

 private:
  ~Communicator() = default;
  ComRef<IXpsDocumentProvider> reader_;
  ComRef<IXpsDocumentConsumer> writer_;
};

}  // namespace

IPrintPipelinePropertyBag* NewPropertyBag() { return new PropertyBag(); }
IPrintReadStreamFactory* NewTicketStreamFactory(std::string xml) { return new TicketStreamFactory(std::move(xml)); }
IPrintPipelineManagerControl* NewManagerControl(std::function<void(HRESULT, const ShutdownDetail&)> onShutdown,
                                                std::function<void()> onFinished) {
  return new ManagerControl(std::move(onShutdown), std::move(onFinished));
}
IInterFilterCommunicator* NewCommunicator(IXpsDocumentProvider* reader, IXpsDocumentConsumer* writer) { return new Communicator(reader, writer); }

}  // namespace xpshost
