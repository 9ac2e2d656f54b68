// The bounded blocking queue between two filters of a chain: the upstream filter's writer and
// the downstream filter's reader. A full queue blocks the sender, so a long job holds only a
// few parts in flight between any two filters.
#include <condition_variable>
#include <deque>

#include "endpoints.h"
#include "parts.h"

namespace xpshost {
namespace {

class PartQueue final : public IXpsDocumentConsumer, public IXpsDocumentProvider, public Abortable {
  XPSHOST_REFCOUNT
  PartQueue(size_t capacity, std::shared_ptr<JobState> job) : capacity_(capacity ? capacity : 1), job_(std::move(job)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IXpsDocumentConsumer, static_cast<IXpsDocumentConsumer*>(this)},
                                       {&IID_IXpsDocumentProvider, static_cast<IXpsDocumentProvider*>(this)}});
  }
  void Abort(HRESULT hr) override {
    std::lock_guard<std::mutex> g(lock_);
    if (SUCCEEDED(aborted_)) aborted_ = hr;
    changed_.notify_all();
  }

  STDMETHODIMP SendXpsUnknown(IUnknown* part) override { return Push(part); }
  STDMETHODIMP SendXpsDocument(IXpsDocument* part) override { return Push(part); }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence* part) override { return Push(part); }
  STDMETHODIMP SendFixedDocument(IFixedDocument* part) override { return Push(part); }
  STDMETHODIMP SendFixedPage(IFixedPage* part) override { return Push(part); }
  STDMETHODIMP CloseSender() override {
    std::lock_guard<std::mutex> g(lock_);
    if (FAILED(aborted_)) return aborted_;
    closed_ = true;
    changed_.notify_all();
    return S_OK;
  }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override {
    return MakeEmptyPart(uri, riid, part, stream, job_);
  }

  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    if (!part) return E_POINTER;
    *part = nullptr;
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [&] { return FAILED(aborted_) || !items_.empty() || closed_; });
    if (FAILED(aborted_)) return aborted_;
    if (items_.empty()) return S_OK;  // closed: the parts have ended
    *part = items_.front().Detach();
    items_.pop_front();
    changed_.notify_all();
    return S_OK;
  }

 private:
  ~PartQueue() = default;

  HRESULT Push(IUnknown* part) {
    if (!part) return E_POINTER;
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [&] { return FAILED(aborted_) || items_.size() < capacity_; });
    if (FAILED(aborted_)) return aborted_;
    if (closed_) return E_UNEXPECTED;
    items_.emplace_back(part);
    changed_.notify_all();
    return S_OK;
  }

  const size_t capacity_;
  std::shared_ptr<JobState> job_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<ComRef<IUnknown>> items_;
  bool closed_ = false;
  HRESULT aborted_ = S_OK;
};

}  // namespace

QueueHandle NewPartQueue(size_t capacity, std::shared_ptr<JobState> job) {
  auto* q = new PartQueue(capacity, std::move(job));
  q->AddRef();
  return {q, q, q};
}

}  // namespace xpshost
