// The memory stream of CreateStreamOnHGlobal: one growable block shared by a stream and its
// clones, each with its own seek position.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "comref.h"
#include "objbase.h"

namespace {

// Implements an IStream over a byte vector that the stream and its clones own jointly. Each
// MemoryStream has its own reference count and seek position, while the bytes, the three times and
// the mutex live in Storage, so a write through one clone is visible to the others. Reads, writes,
// seeks and size changes hold that mutex. CreateStreamOnHGlobal makes the Storage and the first
// stream, and Clone adds further streams over it.
struct Storage {
  std::mutex lock;
  std::vector<BYTE> bytes;
  FILETIME created{}, modified{}, accessed{};
};

class MemoryStream final : public IStream {
 public:
  explicit MemoryStream(std::shared_ptr<Storage> s, ULONGLONG pos = 0) : s_(std::move(s)), pos_(pos) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IStream*>(this), riid, out, {&IID_ISequentialStream, &IID_IStream});
  }
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> g(s_->lock);
    ULONG n = 0;
    // A position at or past the end reads 0 bytes and still succeeds. With 10 bytes stored,
    // position 8 and a count of 5, n is 2 and the position becomes 10.
    if (pos_ < s_->bytes.size()) n = ULONG(std::min<ULONGLONG>(count, s_->bytes.size() - pos_));
    if (n) std::memcpy(buffer, s_->bytes.data() + pos_, n);
    pos_ += n;
    CoFileTimeNow(&s_->accessed);
    if (read) *read = n;
    return S_OK;
  }

  STDMETHODIMP Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> g(s_->lock);
    if (written) *written = 0;
    // An empty write returns before the resize, so it does not extend the stream even after a seek
    // past the end.
    if (count == 0) return S_OK;
    ULONGLONG end = pos_ + count;
    if (end > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
    try {
      // Growing fills any gap with zeros: with 4 bytes stored, writing 2 at position 10 gives a
      // size of 12 and zeros at 4 to 9.
      if (end > s_->bytes.size()) s_->bytes.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    std::memcpy(s_->bytes.data() + pos_, buffer, count);
    // Moved only once the bytes are stored, so a refused write leaves the position where it was.
    pos_ = end;
    CoFileTimeNow(&s_->modified);
    if (written) *written = count;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard<std::mutex> g(s_->lock);
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(pos_); break;
      case STREAM_SEEK_END: base = LONGLONG(s_->bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = base + move.QuadPart;
    // Only targets before the start are refused. One past the end is accepted without growing the
    // storage; a later Write does that.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = ULONGLONG(target);
    if (newPosition) newPosition->QuadPart = pos_;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override {
    if (newSize.QuadPart > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> g(s_->lock);
    try {
      // Seek positions stay put, so after shrinking, a stream may stand past the end, where Read
      // returns 0 bytes.
      s_->bytes.resize(size_t(newSize.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                      ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    // The bytes go through a private buffer so that the lock is released before target->Write. The
    // target may be a clone on the same Storage, and its Write would deadlock on this
    // non-recursive mutex.
    std::vector<BYTE> chunk;
    {
      std::lock_guard<std::mutex> g(s_->lock);
      ULONGLONG avail = pos_ < s_->bytes.size() ? s_->bytes.size() - pos_ : 0;
      ULONGLONG n = std::min(avail, count.QuadPart);
      chunk.assign(s_->bytes.begin() + ptrdiff_t(pos_), s_->bytes.begin() + ptrdiff_t(pos_ + n));
      pos_ += n;
    }
    ULONG done = 0;
    // The source position has already advanced by the bytes taken, whatever the target answers.
    HRESULT hr = target->Write(chunk.data(), ULONG(chunk.size()), &done);
    if (read) read->QuadPart = chunk.size();
    if (written) written->QuadPart = done;
    return hr;
  }

  // Writes go straight to the shared bytes, so there is nothing to flush here, and Revert undoes
  // nothing.
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> g(s_->lock);
    // Leaves pwcsName null whatever the flags ask, so the caller has no name to free.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = s_->bytes.size();
    stat->mtime = s_->modified;
    stat->ctime = s_->created;
    stat->atime = s_->accessed;
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  STDMETHODIMP Clone(IStream** clone) override {
    // The clone starts at this stream's current position and moves independently from then on.
    if (!clone) return STG_E_INVALIDPOINTER;
    *clone = new (std::nothrow) MemoryStream(s_, pos_);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~MemoryStream() = default;
  RefCount refs_;
  // The bytes are freed when the last stream holding this pointer is deleted.
  std::shared_ptr<Storage> s_;
  ULONGLONG pos_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL deleteOnRelease, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  // Only a new block freed with its last stream is supported: the system asks for nothing else.
  if (hGlobal || !deleteOnRelease) return E_INVALIDARG;
  auto storage = std::make_shared<Storage>();
  CoFileTimeNow(&storage->created);
  storage->modified = storage->accessed = storage->created;
  *stream = new (std::nothrow) MemoryStream(std::move(storage));
  return *stream ? S_OK : E_OUTOFMEMORY;
}
