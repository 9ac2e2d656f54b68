// The bounded blocking queue between two filters of a chain: the upstream filter's writer and
// the downstream filter's reader. A full queue blocks the sender, so a long job holds only a
// few parts in flight between any two filters: at most so many parts, and at most so many bytes
// held in memory by them (a page of 4-up sheets or converted images weighs many small ones). A
// part heavier than the whole bound still passes alone, into an empty queue.
#include <condition_variable>
#include <deque>

#include "endpoints.h"
#include "parts.h"

namespace xpshost {
namespace {

// What a part holds in memory while it waits: the bytes filters wrote into it and, for a page,
// into the resources attached to it. What still lies in the input package costs nothing.
uint64_t HeldBytes(IUnknown* part) {
  ComRef<IQxvHostPart> holder;
  IQxvHostPart* host = HostPart(part, holder);
  if (!host) return 0;
  auto written = [](PartCore& core) { return core.fromInput() || !core.hasContent() ? 0 : core.size(); };
  uint64_t bytes = written(host->Core());
  if (host->Core().kind() == PartKind::Page) {
    for (const auto& resource : host->Resources()) {
      ComRef<IQxvHostPart> h;
      if (IQxvHostPart* r = HostPart(resource.second.Get(), h)) bytes += written(r->Core());
    }
  }
  return bytes;
}

class PartQueue final : public IXpsDocumentConsumer, public IXpsDocumentProvider, public Abortable {
  XPSHOST_REFCOUNT
  PartQueue(size_t capacity, uint64_t byteCapacity, std::shared_ptr<JobState> job)
      : capacity_(capacity ? capacity : 1), byteCapacity_(byteCapacity), job_(std::move(job)) {}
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
    *part = items_.front().part.Detach();
    held_ -= items_.front().bytes;
    items_.pop_front();
    changed_.notify_all();
    return S_OK;
  }

 private:
  ~PartQueue() = default;

  HRESULT Push(IUnknown* part) {
    if (!part) return E_POINTER;
    const uint64_t bytes = HeldBytes(part);
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait(g, [&] {
      return FAILED(aborted_) || items_.empty() ||
             (items_.size() < capacity_ && (!byteCapacity_ || held_ + bytes <= byteCapacity_));
    });
    if (FAILED(aborted_)) return aborted_;
    if (closed_) return E_UNEXPECTED;
    items_.push_back(Item{ComRef<IUnknown>(part), bytes});
    held_ += bytes;
    changed_.notify_all();
    return S_OK;
  }

  struct Item {
    ComRef<IUnknown> part;
    uint64_t bytes;
  };

  const size_t capacity_;
  const uint64_t byteCapacity_;  // 0: no bound by bytes
  uint64_t held_ = 0;
  std::shared_ptr<JobState> job_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool closed_ = false;
  HRESULT aborted_ = S_OK;
};

}  // namespace

QueueHandle NewPartQueue(size_t capacity, uint64_t byteCapacity, std::shared_ptr<JobState> job) {
  auto* q = new PartQueue(capacity, byteCapacity, std::move(job));
  q->AddRef();
  return {q, q, q};
}

}  // namespace xpshost
