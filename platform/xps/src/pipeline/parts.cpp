/*
 * Turns the parts of an input package, and the new parts filters make, into the COM objects a
 * print filter reads, rewrites and links together. Apart from the bare package object, every part
 * object holds a PartCore, which decides where its bytes come from: content a filter wrote wins,
 * then bytes read ahead, then the archive. GetStream picks a held or an archive stream on that
 * basis, while a write stream collects bytes and hands them to the PartCore only at Close. Package
 * errors met while reading are reported to the shared JobState and returned to the filter as an
 * HRESULT.
 */
#include "parts.h"

#include "bufferpool.h"
#include "pageroot.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "wstr.h"
#include "xpspartname.h"

namespace xpshost {

// The length is passed explicitly, so an empty string gives an empty BSTR and not null; a null
// result therefore means that memory ran out. The caller owns the BSTR and frees it with
// SysFreeString.
HRESULT MakeBstr(const std::string& utf8, BSTR* out) {
  if (!out) return E_POINTER;
  std::u16string w = Utf8ToUtf16(utf8);
  *out = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Reads up to the terminating zero. Null becomes the empty string, which callers that need a value
// must refuse themselves.
std::string FromWide(LPCWSTR text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string(); }

// --- PartCore ---------------------------------------------------------------------------------

PartCore::PartCore(PartKind kind, std::string uri, std::string contentType, std::shared_ptr<const xpspkg::InputPackage> source)
    : kind_(kind), uri_(std::move(uri)), source_(std::move(source)), contentType_(std::move(contentType)) {
  obfuscated_ = kind_ == PartKind::Font && contentType_ == xpspkg::ctype::kObfuscatedFont;
  sourceObfuscated_ = obfuscated_;
}

void PartCore::setJob(std::shared_ptr<JobState> job) {
  std::lock_guard<std::mutex> g(lock_);
  job_ = std::move(job);
}

// The job pointer is copied under the lock and called after it, so the part's mutex and the job's
// mutex are not held together. A part without a job drops the report.
void PartCore::Report(const std::string& reason) const {
  std::shared_ptr<JobState> job;
  {
    std::lock_guard<std::mutex> g(lock_);
    job = job_;
  }
  if (job) job->Detail(uri_, reason);
}

bool PartCore::readsFromInput() const {
  std::lock_guard<std::mutex> g(lock_);
  return !written_ && source_ && !(kind_ == PartKind::Font && sourceObfuscated_);
}

bool PartCore::passesThrough() const {
  std::lock_guard<std::mutex> g(lock_);
  return !written_ && source_ && (kind_ != PartKind::Font || obfuscated_ == sourceObfuscated_);
}

// Opens the input whether or not the part has been rewritten since. So a stream handed out before
// a rewrite goes on reading the original bytes, and a caller that wants the current content asks
// readsFromInput first.
std::unique_ptr<xpspkg::PartReader> PartCore::OpenInput() const {
  std::shared_ptr<const xpspkg::InputPackage> source;
  {
    std::lock_guard<std::mutex> g(lock_);
    source = source_;
  }
  if (!source) throw xpspkg::PackageError(uri_, "the part has no content in the input package");
  return source->OpenPart(uri_);
}

std::string PartCore::contentType() const {
  std::lock_guard<std::mutex> g(lock_);
  return contentType_;
}
void PartCore::setContentType(std::string type) {
  std::lock_guard<std::mutex> g(lock_);
  contentType_ = std::move(type);
}
bool PartCore::obfuscated() const {
  std::lock_guard<std::mutex> g(lock_);
  return obfuscated_;
}
// The content type moves with the flag, replacing a type given earlier through setContentType.
void PartCore::setObfuscated(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  obfuscated_ = on;
  contentType_ = std::string(on ? xpspkg::ctype::kObfuscatedFont : xpspkg::ctype::kFont);
}
bool PartCore::fromInput() const {
  std::lock_guard<std::mutex> g(lock_);
  return !written_ && source_;
}
// For an unwritten font this is the size as stored in the package. Zero can mean an empty part or
// a part without content; hasContent tells the two apart.
uint64_t PartCore::size() const {
  std::lock_guard<std::mutex> g(lock_);
  if (written_) return written_->size();
  return source_ ? source_->PartSize(uri_) : 0;
}
bool PartCore::hasContent() const {
  std::lock_guard<std::mutex> g(lock_);
  return written_ || source_;
}

std::shared_ptr<const xpspkg::Bytes> PartCore::Content() const {
  std::shared_ptr<const xpspkg::InputPackage> source;
  bool restore;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (written_) return written_;
    source = source_;
    restore = kind_ == PartKind::Font && sourceObfuscated_;  // the stored bytes are obfuscated
  }
  if (!source) return std::make_shared<const xpspkg::Bytes>();
  if (!restore)
    if (auto ahead = TakeReadAhead()) return ahead;
  auto bytes = std::make_shared<xpspkg::Bytes>(source->ReadPart(uri_));
  if (restore && !xpspkg::ObfuscateFont(uri_, bytes->data(), bytes->size()))
    throw xpspkg::PackageError(uri_, "obfuscated font without a GUID name");
  return bytes;
}

void PartCore::SetContent(std::shared_ptr<const xpspkg::Bytes> bytes) {
  // Declared before the lock guard so that it is destroyed after it: letting go of a read-ahead
  // part then happens with the mutex already free.
  std::unique_ptr<ReadAheadPart> dropped;
  std::lock_guard<std::mutex> g(lock_);
  written_ = std::move(bytes);
  dropped = std::move(ahead_);  // the input bytes are no longer the part's
}

void PartCore::SetReadAhead(std::unique_ptr<ReadAheadPart> ahead) {
  std::lock_guard<std::mutex> g(lock_);
  ahead_ = std::move(ahead);
}

// Hands the bytes read ahead to the first caller only. Later callers get null and must read the
// archive themselves. Null is also the answer when nothing was read ahead.
std::shared_ptr<const xpspkg::Bytes> PartCore::TakeReadAhead() const {
  std::unique_ptr<ReadAheadPart> ahead;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Moved out before the checks, so a read-ahead that no longer fits the part is dropped for
    // good. As the pointer lives outside this block, it is destroyed after the lock is released.
    ahead = std::move(ahead_);
    // Only the stored bytes as they are: written content or restored fonts come from elsewhere.
    if (!ahead || written_ || !source_ || (kind_ == PartKind::Font && sourceObfuscated_)) return nullptr;
  }
  return ahead->Take();  // waits outside the lock while the worker finishes the part
}

// The returned pointer carries no reference of its own: it is valid only as long as the holder
// keeps the one QueryInterface gave. Null means the object is not one of the host's parts, or that
// no object was passed.
IQxvHostPart* HostPart(IUnknown* part, ComRef<IQxvHostPart>& holder) {
  if (!part || FAILED(part->QueryInterface(IID_IQxvHostPart, holder.OutVoid()))) return nullptr;
  return holder.Get();
}

// Maps a content type to the kind that selects the part's class. The comparison is exact, so a
// type in other letter case or with parameters after it falls through to a later test or to Other.
PartKind KindOfContentType(const std::string& t) {
  using namespace xpspkg::ctype;
  if (t == kPrintTicket) return PartKind::PrintTicket;
  if (t == kFont || t == kObfuscatedFont || t == "application/vnd.ms-package.obfuscated-opentype" || t == "application/x-font-ttf" ||
      t == "font/ttf" || t == "font/otf")
    return PartKind::Font;
  // The prefix test accepts every image type, including ones ImageTypeOf does not know, so input
  // images are taken more widely than images a filter creates.
  if (t.rfind("image/", 0) == 0 || t == "application/vnd.ms-photo") return PartKind::Image;
  if (t == kColorProfile) return PartKind::ColorProfile;
  if (t == kResourceDictionary) return PartKind::ResourceDictionary;
  if (t == kPage) return PartKind::Page;
  return PartKind::Other;
}

// --- streams ----------------------------------------------------------------------------------

namespace {

// Reads from bytes held in memory. It shares ownership of them, so content set on the part later
// does not change or free what this stream is reading.
class ReadStream final : public IPrintReadStream {
  XPSHOST_REFCOUNT
  explicit ReadStream(std::shared_ptr<const xpspkg::Bytes> bytes) : bytes_(std::move(bytes)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintReadStream, static_cast<IPrintReadStream*>(this)}});
  }
  STDMETHODIMP Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) override {
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(pos_) : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(bytes_->size()) : -1;
    // An unknown origin yields the base -1 and ends here. A negative target is refused below, and
    // in both cases the position stays where it was.
    if (base < 0 && origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    LONGLONG target = base + offset;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<size_t>(target);
    if (newPosition) *newPosition = pos_;
    return S_OK;
  }
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) override {
    if (!buffer && count) return E_POINTER;
    // A position past the end is allowed and leaves nothing to read. With 10 bytes, a seek of -4
    // from the end gives position 6; a read of 8 then copies 4 bytes and sets endOfFile in that
    // same call, not in the next one.
    size_t left = pos_ < bytes_->size() ? bytes_->size() - pos_ : 0;
    size_t n = std::min<size_t>(left, count);
    if (n) std::memcpy(buffer, bytes_->data() + pos_, n);
    pos_ += n;
    if (read) *read = static_cast<ULONG>(n);
    if (endOfFile) *endOfFile = pos_ >= bytes_->size();
    return S_OK;
  }

 private:
  // Private because the object is reference counted: outside code cannot delete it or put it on
  // the stack while a filter may still hold it.
  ~ReadStream() = default;
  std::shared_ptr<const xpspkg::Bytes> bytes_;
  size_t pos_ = 0;
};

// Reads a part of the input package from the archive as the filter reads, so a part that is
// larger than anything held in memory can be read through. A seek forward skips; a seek back
// starts the part again.
class InputReadStream final : public IPrintReadStream {
  XPSHOST_REFCOUNT
  explicit InputReadStream(IQxvHostPart* part) : part_(part) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintReadStream, static_cast<IPrintReadStream*>(this)}});
  }
  STDMETHODIMP Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) override {
    return Guard([&] {
      // The reader must be open before the origin is looked at, since a seek from the end needs
      // its size.
      Start();
      LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(pos_)
                      : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(reader_->size()) : -1;
      if (base < 0) return STG_E_INVALIDFUNCTION;
      LONGLONG target = base + offset;
      if (target < 0) return STG_E_INVALIDFUNCTION;
      uint64_t to = static_cast<uint64_t>(target);
      // The reader only moves forward. Going from 5000 back to 100 opens the part anew at 0, and
      // the loop below then skips 100 bytes.
      if (to < pos_) {
        reader_.reset();
        pos_ = 0;
        pastEnd_ = false;
        Start();
      }
      // For a part of 1000 bytes, a seek to its end sets pos_ to 1000 while the reader stays where
      // it was. Asking the size and then seeking to 0 thus costs a reopening, but no reading
      // through.
      if (to > pos_ && to >= reader_->size()) {
        // At or past the end nothing is left to read, so nothing is skipped: asking a part's
        // size by a seek to its end does not read the part through.
        pos_ = to;
        pastEnd_ = true;
        if (newPosition) *newPosition = pos_;
        return S_OK;
      }
      // Skipped bytes are read into a scratch buffer of at most 64 KiB: a skip of 150000 bytes
      // takes up to 65536, 65536 and 18928 at a time.
      std::vector<uint8_t> skip(std::min<uint64_t>(to - pos_, 1u << 16));
      while (pos_ < to && pos_ < reader_->size()) {
        size_t n = reader_->Read(skip.data(), static_cast<size_t>(std::min<uint64_t>(to - pos_, skip.size())));
        if (n == 0) break;
        pos_ += n;
      }
      pos_ = to;  // past the end reads nothing
      if (newPosition) *newPosition = pos_;
      return S_OK;
    });
  }
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) override {
    if (!buffer && count) return E_POINTER;
    // Set before anything can fail, so a read that ends in an error reports no bytes even if some
    // have reached the buffer.
    if (read) *read = 0;
    // After a seek past the end the reader lags behind pos_. Reading from it here would deliver
    // bytes from the wrong place, or make the size check below fail on a sound part.
    if (pastEnd_) {
      if (endOfFile) *endOfFile = TRUE;
      return S_OK;
    }
    return Guard([&] {
      Start();
      // The offset before the read decides whether the root check gets these bytes: it takes them
      // only where it left off. After a read of 4 bytes and a seek back to 0, the repeated bytes
      // are not fed again, which would garble the root's name.
      const uint64_t at = pos_;
      size_t n = pos_ < reader_->size() ? reader_->Read(static_cast<uint8_t*>(buffer), count) : 0;
      // A page's first bytes must open a FixedPage.
      if (part_->Core().kind() == PartKind::Page && !root_.done() && at == rootAt_) {
        // Throws when the root is something else, so the filter gets an error in place of the
        // bytes that name the root.
        root_.Feed(part_->Core().uri(), static_cast<const uint8_t*>(buffer), n);
        rootAt_ += n;
      }
      pos_ += n;
      bool end = pos_ >= reader_->size();
      if (end && !checked_) {
        // The first read at the end finishes the last item: its size and CRC are checked.
        uint8_t extra;
        // One byte more than the header promised shows that the item is longer than stated.
        // checked_ keeps later reads at the end from repeating this until the part is opened
        // again.
        if (reader_->Read(&extra, 1) != 0) throw xpspkg::PackageError(part_->Core().uri(), "item size does not match its header");
        checked_ = true;
      }
      if (read) *read = static_cast<ULONG>(n);
      if (endOfFile) *endOfFile = end;
      return S_OK;
    });
  }

 private:
  ~InputReadStream() = default;
  // Opens the part at the first read or seek and not when the stream is made, so an error in
  // opening it comes out of those calls. It leaves pos_ alone: whoever drops the reader must also
  // set pos_ to 0.
  void Start() {
    if (!reader_) {
      reader_ = part_->Core().OpenInput();
      checked_ = false;
    }
  }
  // Runs the body of a COM method and turns its exceptions into result codes, as none may cross
  // the interface. The package error is reported first, so that the job knows the part and the
  // reason when the filter later passes on only the HRESULT. The reader is dropped together with
  // its position, which keeps the two in step.
  template <class Fn>
  HRESULT Guard(Fn fn) {
    try {
      return fn();
    } catch (const xpspkg::PackageError& e) {
      part_->Core().Report(e.reason());
      reader_.reset();
      pos_ = 0;
      pastEnd_ = false;
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  // The reference keeps the part, and with it the input package, alive for as long as the filter
  // holds the stream.
  ComRef<IQxvHostPart> part_;
  std::unique_ptr<xpspkg::PartReader> reader_;
  uint64_t pos_ = 0;
  bool checked_ = false;
  bool pastEnd_ = false;  // sought to or past the end without reading there
  PageRootCheck root_;
  uint64_t rootAt_ = 0;   // how far the root check has read
};

// Holds what a filter writes until the stream is closed. Large parts are written into a buffer
// from the host's pool, so a sheet of several megabytes is neither moved as it grows nor faulted
// in afresh for every sheet.
class PartWriteStream final : public IPrintWriteStream {
  XPSHOST_REFCOUNT
  explicit PartWriteStream(IQxvHostPart* part) : part_(part) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IPrintWriteStream, static_cast<IPrintWriteStream*>(this)}});
  }
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return E_POINTER;
    if (closed_) return E_UNEXPECTED;
    // Checked before anything is copied, so a refused write leaves the earlier bytes as they were.
    // It also ensures that the size needed below never exceeds the bound.
    if (bytes_->size() + count > xpspkg::kMaxHeldPartSize) {
      part_->Core().Report("the part written is above the bound of " + std::to_string(xpspkg::kMaxHeldPartSize >> 20) +
                           " MiB for a part held in memory");
      return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    auto p = static_cast<const uint8_t*>(buffer);
    try {
      size_t need = bytes_->size() + count;
      // If 4 MiB are full and one more byte comes, the need exceeds the capacity; once it also
      // reaches kMinKept, a buffer of 8 MiB is taken, or of the bound if that is less. Smaller
      // buffers grow as a vector does. Should taking the larger buffer fail, the old one is still
      // in place.
      if (need > bytes_->capacity() && need >= BufferPool::kMinKept) {
        // Into a pooled buffer with room for this and as much again.
        auto larger = BufferPool::Shared().Take(std::min<size_t>(std::max(need, bytes_->capacity() * 2), xpspkg::kMaxHeldPartSize));
        larger->insert(larger->end(), bytes_->begin(), bytes_->end());
        BufferPool::Shared().Give(std::move(bytes_));
        bytes_ = std::move(larger);
      }
      bytes_->insert(bytes_->end(), p, p + count);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (written) *written = count;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override {
    // The buffer is given away by the first Close. A second one would replace the part's content
    // with nothing.
    if (closed_) return;
    closed_ = true;
    // Only now does the part change: until this call its readers get the content it had before.
    part_->Core().SetContent(BufferPool::Shared().Share(std::move(bytes_)));
  }

 private:
  // A stream released without Close ends here with its bytes unused, and the part keeps its former
  // content.
  ~PartWriteStream() { BufferPool::Shared().Give(std::move(bytes_)); }
  ComRef<IQxvHostPart> part_;
  std::unique_ptr<xpspkg::Bytes> bytes_ = std::make_unique<xpspkg::Bytes>();
  bool closed_ = false;
};

}  // namespace

IPrintReadStream* NewReadStream(std::shared_ptr<const xpspkg::Bytes> bytes) { return new ReadStream(std::move(bytes)); }
IPrintWriteStream* NewPartWriteStream(IQxvHostPart* part) { return new PartWriteStream(part); }
IPrintReadStream* NewInputReadStream(IQxvHostPart* part) { return new InputReadStream(part); }

// --- part objects -----------------------------------------------------------------------------

namespace {

// The IPartBase and IQxvHostPart half every part object shares.
template <class Iface>
class PartObject : public Iface, public IQxvHostPart {
 public:
  PartObject(PartKind kind, std::string uri, std::string type, std::shared_ptr<const xpspkg::InputPackage> source)
      : core_(kind, std::move(uri), std::move(type), std::move(source)) {}
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP GetUri(BSTR* uri) { return MakeBstr(core_.uri(), uri); }
  // A package error can come up at once, when a font is restored or a page read ahead is checked,
  // or only later from the archive stream. Both ways report it to the job and return the same
  // code.
  STDMETHODIMP GetStream(IPrintReadStream** stream) {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    try {
      // Input parts are read from the archive as the filter reads; written parts (and fonts whose
      // obfuscation is removed on the way) are held.
      if (!core_.readsFromInput()) {
        *stream = NewReadStream(core_.Content());
      } else if (auto ahead = core_.TakeReadAhead()) {
        // A page read ahead is checked here; one read from the archive as it is read.
        if (core_.kind() == PartKind::Page) PageRootCheck().Feed(core_.uri(), ahead->data(), ahead->size());
        *stream = NewReadStream(std::move(ahead));
      } else {
        *stream = NewInputReadStream(this);
      }
      return S_OK;
    } catch (const xpspkg::PackageError& e) {
      core_.Report(e.reason());
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  PartCore& Core() override { return core_; }
  // Parts without a ticket or resources answer with nothing, so the host can ask any part without
  // knowing its class.
  IPartPrintTicket* Ticket() override { return nullptr; }
  std::vector<std::pair<std::string, ComRef<IUnknown>>> Resources() override { return {}; }

 protected:
  virtual ~PartObject() = default;
  // Each interface needs its own cast: the object has two bases, and the pointer for IQxvHostPart
  // differs from the one for Iface.
  HRESULT Answer(REFIID riid, void** out, const IID& own) {
    return AnswerInterface(riid, out, {{&own, static_cast<Iface*>(this)}, {&IID_IPartBase, static_cast<IPartBase*>(this)},
                                       {&IID_IQxvHostPart, static_cast<IQxvHostPart*>(this)}});
  }
  PartCore core_;

 private:
  RefCount refs_;
};

// IUnknown has two paths into PartObject (through Iface and through IQxvHostPart); the final
// classes route both to the one implementation above.
#define XPSHOST_PART_UNKNOWN(Iface, own)                                                            \
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return this->Answer(riid, out, own); } \
  STDMETHODIMP_(ULONG) AddRef() override { return PartObject<Iface>::AddRef(); }                  \
  STDMETHODIMP_(ULONG) Release() override { return PartObject<Iface>::Release(); }                 \
  STDMETHODIMP GetUri(BSTR* uri) override { return PartObject<Iface>::GetUri(uri); }               \
  STDMETHODIMP GetStream(IPrintReadStream** s) override { return PartObject<Iface>::GetStream(s); }

// A part that carries a PrintTicket (sequence, document, page).
template <class Iface>
class TicketedPart : public PartObject<Iface> {
 public:
  using PartObject<Iface>::PartObject;
  // Does the work for the final classes, whose GetPrintTicket overrides call it. The caller
  // receives a reference of its own, and a part without a ticket answers XPS_E_NOT_FOUND with a
  // null pointer.
  HRESULT DoGetPrintTicket(IPartPrintTicket** ticket) {
    if (!ticket) return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    *ticket = nullptr;
    if (!ticket_) return XPS_E_NOT_FOUND;
    return ticket_.CopyTo(ticket);
  }
  HRESULT DoSetPrintTicket(IPartPrintTicket* ticket) {
    if (!ticket) return E_POINTER;
    ComRef<IQxvHostPart> h;
    // Only a ticket made by the host is accepted, as its bytes are reached through its PartCore. A
    // filter's own implementation of IPartPrintTicket is refused.
    if (!HostPart(ticket, h) || h->Core().kind() != PartKind::PrintTicket) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock_);
    ticket_ = ComRef<IPartPrintTicket>(ticket);
    return S_OK;
  }
  IPartPrintTicket* Ticket() override {
    std::lock_guard<std::mutex> g(lock_);
    return ticket_.Get();
  }

 protected:
  // Separate from the mutex inside PartCore. PagePart guards its resource list with it too, and as
  // it is not recursive, a method that holds it must not call Ticket or Resources.
  std::mutex lock_;
  ComRef<IPartPrintTicket> ticket_;
};

// Lets a filter replace the ticket but has no GetWriteStream, so an existing sequence's markup
// cannot be rewritten through this object. The same holds for DocumentPart.
class SequencePart final : public TicketedPart<IFixedDocumentSequence> {
 public:
  using TicketedPart::TicketedPart;
  XPSHOST_PART_UNKNOWN(IFixedDocumentSequence, IID_IFixedDocumentSequence)
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return DoGetPrintTicket(t); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* t) override { return DoSetPrintTicket(t); }
};

class DocumentPart final : public TicketedPart<IFixedDocument> {
 public:
  using TicketedPart::TicketedPart;
  XPSHOST_PART_UNKNOWN(IFixedDocument, IID_IFixedDocument)
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return DoGetPrintTicket(t); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* t) override { return DoSetPrintTicket(t); }
};

// Walks a copy of the page's resources, so a filter may add or delete resources on the page during
// the walk without upsetting it. It will not see those changes until it asks for a new iterator.
class ResourceIterator final : public IXpsPartIterator {
  XPSHOST_REFCOUNT
  explicit ResourceIterator(std::vector<std::pair<std::string, ComRef<IUnknown>>> items) : items_(std::move(items)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IXpsPartIterator, static_cast<IXpsPartIterator*>(this)}});
  }
  STDMETHODIMP_(void) Reset() override { at_ = 0; }
  STDMETHODIMP Current(BSTR* uri, IUnknown** part) override {
    if (!uri || !part) return E_POINTER;
    *uri = nullptr;
    *part = nullptr;
    // Past the last item there is nothing to return, so callers test IsDone before Current. An
    // empty list is done from the start.
    if (at_ >= items_.size()) return E_FAIL;
    HRESULT hr = MakeBstr(items_[at_].first, uri);
    if (FAILED(hr)) return hr;
    return items_[at_].second.CopyTo(part);
  }
  STDMETHODIMP_(BOOL) IsDone() override { return at_ >= items_.size(); }
  STDMETHODIMP_(void) Next() override {
    if (at_ < items_.size()) ++at_;
  }

 private:
  ~ResourceIterator() = default;
  std::vector<std::pair<std::string, ComRef<IUnknown>>> items_;
  size_t at_ = 0;
};

class PagePart final : public TicketedPart<IFixedPage> {
 public:
  using TicketedPart::TicketedPart;
  XPSHOST_PART_UNKNOWN(IFixedPage, IID_IFixedPage)
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return DoGetPrintTicket(t); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* t) override { return DoSetPrintTicket(t); }
  // The reference is resolved against the page's own name, as one in its markup would be. Names
  // are then compared by PartKey, so different spellings with the same key find the same resource.
  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override {
    if (!uri || !part) return E_POINTER;
    *part = nullptr;
    auto name = xpspkg::ResolvePartReference(core_.uri(), FromWide(uri));
    if (!name) return E_INVALIDARG;
    std::string key = xpspkg::PartKey(*name);
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [u, p] : resources_)
      if (xpspkg::PartKey(u) == key) return p.CopyTo(part);
    return XPS_E_NOT_FOUND;
  }
  STDMETHODIMP GetWriteStream(IPrintWriteStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    // A page is rewritten into memory: one already above the bound of a held part is refused
    // before the filter does any work on it (its rewrite would fail at the bound, only later).
    const uint64_t now = core_.size();
    // Measures the written content if there is any, otherwise the size in the input package. The
    // shift by 20 in the message turns bytes into MiB.
    if (now > xpspkg::kMaxHeldPartSize) {
      core_.Report("the page of " + std::to_string(now >> 20) + " MiB is above the bound of " +
                   std::to_string(xpspkg::kMaxHeldPartSize >> 20) + " MiB for a page a filter rewrites (held in memory)");
      return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    *stream = NewPartWriteStream(this);
    return S_OK;
  }
  // Links a resource to the page, or replaces the one whose name has the same key, so that the
  // list never holds two entries for one part. A replaced entry keeps its place in the order.
  STDMETHODIMP SetPagePart(IUnknown* part) override {
    ComRef<IQxvHostPart> h;
    if (!part) return E_POINTER;
    if (!HostPart(part, h)) return E_INVALIDARG;
    PartKind k = h->Core().kind();
    // Parts of the document structure are not page resources, and a ticket belongs in
    // SetPrintTicket. Any other kind passes, including Other.
    if (k == PartKind::Page || k == PartKind::Document || k == PartKind::Sequence || k == PartKind::Package || k == PartKind::PrintTicket)
      return E_INVALIDARG;
    std::string key = xpspkg::PartKey(h->Core().uri());
    ComRef<IUnknown> ref(part);
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [u, p] : resources_)
      if (xpspkg::PartKey(u) == key) {
        p = ref;
        return S_OK;
      }
    resources_.emplace_back(h->Core().uri(), ref);
    return S_OK;
  }
  STDMETHODIMP DeleteResource(LPCWSTR uri) override {
    if (!uri) return E_POINTER;
    auto name = xpspkg::ResolvePartReference(core_.uri(), FromWide(uri));
    if (!name) return E_INVALIDARG;
    std::string key = xpspkg::PartKey(*name);
    std::lock_guard<std::mutex> g(lock_);
    auto it = std::find_if(resources_.begin(), resources_.end(), [&](auto& r) { return xpspkg::PartKey(r.first) == key; });
    if (it == resources_.end()) return XPS_E_NOT_FOUND;
    // Only the page's link goes away; the part object lives on while someone else holds a
    // reference.
    resources_.erase(it);
    return S_OK;
  }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator** iterator) override {
    // Resources takes the lock itself, so it must not be held here.
    if (!iterator) return E_POINTER;
    *iterator = new ResourceIterator(Resources());
    return S_OK;
  }
  std::vector<std::pair<std::string, ComRef<IUnknown>>> Resources() override {
    std::lock_guard<std::mutex> g(lock_);
    return resources_;
  }

 private:
  std::vector<std::pair<std::string, ComRef<IUnknown>>> resources_;
};

template <class Iface>
class PlainResource final : public PartObject<Iface> {
 public:
  PlainResource(PartKind kind, std::string uri, std::string type, std::shared_ptr<const xpspkg::InputPackage> source, const IID& iid)
      : PartObject<Iface>(kind, std::move(uri), std::move(type), std::move(source)), iid_(iid) {}
  XPSHOST_PART_UNKNOWN(Iface, iid_)

 private:
  // A reference and not a copy, so the IID must outlive the part; NewResourcePart passes the
  // global interface constants.
  const IID& iid_;
};

class FontPart final : public PartObject<IPartFont> {
 public:
  using PartObject::PartObject;
  XPSHOST_PART_UNKNOWN(IPartFont, IID_IPartFont)
  STDMETHODIMP GetFontProperties(BSTR* contentType, XpsFontRestriction* restriction) override {
    if (!contentType || !restriction) return E_POINTER;
    *restriction = XpsFontInstallable;
    return MakeBstr(core_.contentType(), contentType);
  }
  STDMETHODIMP SetFontContent(BSTR contentType) override {
    if (!contentType) return E_POINTER;
    std::string t = FromWide(contentType);
    if (t.empty()) return E_INVALIDARG;
    core_.setContentType(t);
    return S_OK;
  }
  STDMETHODIMP SetFontOptions(XpsFontOptions options) override {
    if (options != XpsFontNormal && options != XpsFontObfuscate) return E_INVALIDARG;
    if (options == XpsFontObfuscate && !xpspkg::IsGuidFontName(core_.uri())) return E_INVALIDARG;
    // Also sets the content type, so a type from an earlier SetFontContent is lost; a filter that
    // wants both calls SetFontOptions first.
    core_.setObfuscated(options == XpsFontObfuscate);
    return S_OK;
  }
};

class ImagePart final : public PartObject<IPartImage> {
 public:
  using PartObject::PartObject;
  XPSHOST_PART_UNKNOWN(IPartImage, IID_IPartImage)
  STDMETHODIMP GetImageProperties(BSTR* contentType) override { return MakeBstr(core_.contentType(), contentType); }
  STDMETHODIMP SetImageContent(BSTR contentType) override {
    if (!contentType) return E_POINTER;
    std::string t = FromWide(contentType);
    if (t.empty()) return E_INVALIDARG;
    core_.setContentType(t);
    return S_OK;
  }
};

class PackagePart final : public IXpsDocument {
  XPSHOST_REFCOUNT
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IXpsDocument, static_cast<IXpsDocument*>(this)}});
  }

 private:
  ~PackagePart() = default;
};

}  // namespace

IXpsDocument* NewPackagePart() { return new PackagePart(); }
IFixedDocumentSequence* NewSequencePart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source) {
  return new SequencePart(PartKind::Sequence, std::move(uri), std::string(xpspkg::ctype::kSequence), std::move(source));
}
IFixedDocument* NewDocumentPart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source) {
  return new DocumentPart(PartKind::Document, std::move(uri), std::string(xpspkg::ctype::kDocument), std::move(source));
}
IFixedPage* NewPagePart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source) {
  return new PagePart(PartKind::Page, std::move(uri), std::string(xpspkg::ctype::kPage), std::move(source));
}

// Each case casts to its own interface first, because a part reaches IUnknown through two bases
// and a direct conversion would be ambiguous. The caller receives the new object's first
// reference.
IUnknown* NewResourcePart(PartKind kind, std::string uri, std::string type, std::shared_ptr<const xpspkg::InputPackage> source) {
  switch (kind) {
    case PartKind::Font:
      return static_cast<IPartFont*>(new FontPart(kind, std::move(uri), std::move(type), std::move(source)));
    case PartKind::Image:
      return static_cast<IPartImage*>(new ImagePart(kind, std::move(uri), std::move(type), std::move(source)));
    case PartKind::ColorProfile:
      return static_cast<IPartColorProfile*>(new PlainResource<IPartColorProfile>(kind, std::move(uri), std::move(type), std::move(source), IID_IPartColorProfile));
    case PartKind::ResourceDictionary:
      return static_cast<IPartResourceDictionary*>(
          new PlainResource<IPartResourceDictionary>(kind, std::move(uri), std::move(type), std::move(source), IID_IPartResourceDictionary));
    case PartKind::PrintTicket:
      return static_cast<IPartPrintTicket*>(new PlainResource<IPartPrintTicket>(kind, std::move(uri), std::move(type), std::move(source), IID_IPartPrintTicket));
    // Whatever kind was asked for, the part is recorded as Other, so its kind agrees with the
    // plain IPartBase it answers to.
    default:
      return static_cast<IPartBase*>(new PlainResource<IPartBase>(PartKind::Other, std::move(uri), std::move(type), std::move(source), IID_IPartBase));
  }
}

namespace {
// Looks the type up by the name's extension. An unknown one such as bmp gives an empty string,
// which MakeEmptyPart refuses.
std::string ImageTypeOf(const std::string& uri) {
  static const std::map<std::string, std::string> kTypes = {{"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                                            {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"wdp", "image/vnd.ms-photo"},
                                                            {"jxr", "image/vnd.ms-photo"}};
  auto it = kTypes.find(xpspkg::PartExtension(uri));
  return it == kTypes.end() ? std::string() : it->second;
}
}  // namespace

// Creates a part for a filter from a name and the wanted interface, with the stream to fill it.
// The part has no input source, so it stays without content until that stream is closed. Both
// results are set to null first, so the early refusals leave no stale pointers behind.
HRESULT MakeEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream, std::shared_ptr<JobState> job) {
  if (!part || !stream) return E_POINTER;
  *part = nullptr;
  *stream = nullptr;
  if (!uri) return E_POINTER;
  std::string name = FromWide(uri);
  // A name without a leading slash is taken from the package root: "Resources/a.png" becomes
  // "/Resources/a.png". An empty name is left empty for the validity check.
  if (!name.empty() && name[0] != '/') name = "/" + name;
  if (!xpspkg::IsValidPartName(name)) return E_INVALIDARG;
  using namespace xpspkg::ctype;
  IUnknown* made = nullptr;
  if (IsEqualIID(riid, IID_IFixedPage)) made = NewPagePart(name, nullptr);
  else if (IsEqualIID(riid, IID_IFixedDocument)) made = NewDocumentPart(name, nullptr);
  else if (IsEqualIID(riid, IID_IPartPrintTicket)) made = NewResourcePart(PartKind::PrintTicket, name, std::string(kPrintTicket), nullptr);
  else if (IsEqualIID(riid, IID_IPartFont)) {
    bool obf = xpspkg::PartExtension(name) == "odttf";
    if (obf && !xpspkg::IsGuidFontName(name)) return E_INVALIDARG;
    made = NewResourcePart(PartKind::Font, name, std::string(obf ? kObfuscatedFont : kFont), nullptr);
  } else if (IsEqualIID(riid, IID_IPartImage)) {
    std::string t = ImageTypeOf(name);
    if (t.empty()) return E_INVALIDARG;
    made = NewResourcePart(PartKind::Image, name, t, nullptr);
  } else if (IsEqualIID(riid, IID_IPartColorProfile)) made = NewResourcePart(PartKind::ColorProfile, name, std::string(kColorProfile), nullptr);
  else if (IsEqualIID(riid, IID_IPartResourceDictionary)) made = NewResourcePart(PartKind::ResourceDictionary, name, std::string(kResourceDictionary), nullptr);
  else return E_NOINTERFACE;
  // Takes over the creation reference without adding one. When the function returns, it is
  // released, and the part lives on through the references of the caller and the stream.
  ComRef<IUnknown> holder(made, false);
  ComRef<IQxvHostPart> host;
  HostPart(made, host);
  // Set before the stream is handed out, so that a write above the bound can already be reported
  // to the job.
  host->Core().setJob(std::move(job));
  HRESULT hr = made->QueryInterface(riid, part);
  if (FAILED(hr)) return hr;
  *stream = NewPartWriteStream(host.Get());
  return S_OK;
}

}  // namespace xpshost
