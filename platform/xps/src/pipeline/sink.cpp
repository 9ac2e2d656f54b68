// The package sink: writes the parts the last filter sends into the output package. Pages and
// their resources and tickets are written as they arrive (each resource once); a document's
// markup is written when its pages are complete, the sequence when the sender is closed.
#include <set>

#include "endpoints.h"
#include "pageroot.h"
#include "parts.h"
#include "xpspartname.h"

namespace xpshost {
namespace {

// The input bytes of a page passed on unread, checked for their root element as they stream by.
class PageCheckingReader final : public xpspkg::PartReader {
 public:
  // The inner reader is only borrowed and must outlive this one.
  PageCheckingReader(std::string page, xpspkg::PartReader& inner) : page_(std::move(page)), inner_(inner) {}
  size_t Read(uint8_t* data, size_t size) override {
    size_t n = inner_.Read(data, size);
    // Just the n bytes really read are checked, and once the root check is done the remaining
    // blocks pass through untouched.
    if (!root_.done()) root_.Feed(page_, data, n);
    return n;
  }
  uint64_t size() const override { return inner_.size(); }

 private:
  std::string page_;
  xpspkg::PartReader& inner_;
  PageRootCheck root_;
};

// Sends and the close run one at a time under lock_. Documents and the sequence are only held when
// they arrive, because their markup needs the names of what follows them. The sender must be
// closed before Commit, which finishes the output package.
class PackageSink final : public IXpsDocumentConsumer, public Abortable {
  XPSHOST_REFCOUNT
  PackageSink(std::unique_ptr<xpspkg::OutputPackage> out, std::shared_ptr<JobState> job) : out_(std::move(out)), job_(std::move(job)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IXpsDocumentConsumer, static_cast<IXpsDocumentConsumer*>(this)}});
  }
  // Takes no lock, so it does not wait for a part that is being written; that part is completed
  // and the next send or close returns the error.
  void Abort(HRESULT hr) override { aborted_.store(hr); }

  STDMETHODIMP SendXpsDocument(IXpsDocument* part) override {
    return Guard(part, [&] { return S_OK; });
  }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence* part) override {
    return Guard(part, [&] {
      ComRef<IQxvHostPart> h;
      if (!HostPart(part, h)) return E_INVALIDARG;
      // Its markup is built from documents_ at the close; this part supplies only the name and the
      // ticket.
      sequence_ = h;
      return S_OK;
    });
  }
  STDMETHODIMP SendFixedDocument(IFixedDocument* part) override {
    return Guard(part, [&] {
      ComRef<IQxvHostPart> h;
      if (!HostPart(part, h)) return E_INVALIDARG;
      // Must come before document_ changes, since pages_ still belongs to the previous document.
      // For D1, P1, P2, D2, the arrival of D2 writes D1 with P1 and P2 and empties the list.
      FinishDocument();
      document_ = h;
      return S_OK;
    });
  }
  STDMETHODIMP SendFixedPage(IFixedPage* part) override {
    return Guard(part, [&] {
      ComRef<IQxvHostPart> h;
      if (!HostPart(part, h)) return E_INVALIDARG;
      if (!document_) throw xpspkg::PackageError(h->Core().uri(), "page sent before any document");
      WritePage(h.Get());
      // Counts sends rather than distinct pages, so a page sent twice is reported twice; the first
      // report is 1.
      if (job_->onPage) job_->onPage(++pagesWritten_);
      return S_OK;
    });
  }
  STDMETHODIMP SendXpsUnknown(IUnknown* part) override {
    return Guard(part, [&] {
      // A loose part (a resource sent on its own) is kept in the package.
      ComRef<IQxvHostPart> h;
      // The package object and objects the host did not make are accepted but write nothing.
      if (HostPart(part, h) && h->Core().kind() != PartKind::Package) WriteLoosePart(h.Get());
      return S_OK;
    });
  }
  STDMETHODIMP CloseSender() override {
    HRESULT abort = aborted_.load();
    if (FAILED(abort)) return abort;
    std::lock_guard<std::mutex> g(lock_);
    // A repeated close, or one after Discard, succeeds without doing anything.
    if (closed_ || !out_) return closed_ ? S_OK : E_UNEXPECTED;
    try {
      // No further document will arrive to finish the last one. This also adds its name to
      // documents_, which is checked below.
      FinishDocument();
      if (!sequence_) throw xpspkg::PackageError("", "the job ended without a document sequence");
      if (documents_.empty()) throw xpspkg::PackageError(sequence_->Core().uri(), "the job ended without a document");
      std::string name = sequence_->Core().uri();
      std::string markup = xpspkg::SequenceMarkup(documents_);
      // TicketRels runs while the arguments are evaluated, so the ticket is written before the
      // part that refers to it.
      out_->AddPart(name, xpspkg::ctype::kSequence, markup, TicketRels(sequence_.Get()));
      sequenceName_ = name;
      // Set only once the sequence is written: if anything above throws, closed_ stays false and
      // Commit refuses the package.
      closed_ = true;
      return S_OK;
    } catch (const xpspkg::PackageError& e) {
      job_->Detail(e.part(), e.reason());
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
  }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override {
    return MakeEmptyPart(uri, riid, part, stream, job_);
  }

  // Drops the output package without committing it. With closed_ set, later sends get E_UNEXPECTED
  // and Commit returns false without recording another failure.
  void Discard() {
    std::lock_guard<std::mutex> g(lock_);
    out_.reset();
    closed_ = true;
  }

  bool Commit() {
    std::lock_guard<std::mutex> g(lock_);
    if (!closed_) {
      job_->Fail(E_UNEXPECTED, "", "the last filter did not close its output");
      return false;
    }
    if (!out_) return false;
    try {
      out_->Commit(sequenceName_);
      return true;
    } catch (const xpspkg::PackageError& e) {
      job_->Fail(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), e.part(), e.reason());
      return false;
    }
  }

 private:
  ~PackageSink() = default;

  // Runs fn under lock_ after the common checks and turns exceptions into an HRESULT, so the
  // private methods below can simply throw. The mutex is not recursive: fn must not call a public
  // method that locks it.
  template <class Fn>
  HRESULT Guard(IUnknown* part, Fn fn) {
    if (!part) return E_POINTER;
    HRESULT abort = aborted_.load();
    if (FAILED(abort)) return abort;
    std::lock_guard<std::mutex> g(lock_);
    if (closed_ || !out_) return E_UNEXPECTED;
    try {
      return fn();
    } catch (const xpspkg::PackageError& e) {
      job_->Detail(e.part(), e.reason());
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  // Writes a part's content once; fonts marked for obfuscation are obfuscated on the way out.
  void WriteContent(IQxvHostPart* part, const std::vector<xpspkg::Relationship>& rels = {}) {
    PartCore& c = part->Core();
    // The part name decides: a font shared by ten pages is written with the first, and a different
    // object under the same name is not written either.
    if (out_->HasPart(c.uri())) return;
    std::string type = c.contentType();
    if (c.passesThrough()) {
      // Bytes the filters did not change go from the input archive to the output a block at a
      // time, whatever their size.
      if (type.empty()) throw xpspkg::PackageError(c.uri(), "part without a content type");
      // Read ahead and not read by any filter: those bytes are the part's as stored. A page that
      // no filter read is a page still: its root must be a FixedPage.
      const bool page = c.kind() == PartKind::Page;
      // Null means nothing usable was read ahead, and the archive is read instead.
      if (auto ahead = c.TakeReadAhead()) {
        if (page) PageRootCheck().Feed(c.uri(), ahead->data(), ahead->size());
        out_->AddPart(c.uri(), type, std::move(ahead), rels);
        return;
      }
      auto reader = c.OpenInput();
      if (page) {
        PageCheckingReader checked(c.uri(), *reader);
        out_->AddPart(c.uri(), type, checked, rels);
      } else {
        out_->AddPart(c.uri(), type, *reader, rels);
      }
      return;
    }
    auto content = c.Content();
    if (c.kind() == PartKind::Font && c.obfuscated()) {
      xpspkg::Bytes copy(*content);
      if (!xpspkg::ObfuscateFont(c.uri(), copy.data(), copy.size())) throw xpspkg::PackageError(c.uri(), "obfuscated font without a GUID name");
      out_->AddPart(c.uri(), xpspkg::ctype::kObfuscatedFont, copy.data(), copy.size(), rels);
    } else {
      if (type.empty()) throw xpspkg::PackageError(c.uri(), "part without a content type");
      out_->AddPart(c.uri(), type, std::move(content), rels);
    }
  }

  std::vector<xpspkg::Relationship> TicketRels(IQxvHostPart* part) {
    std::vector<xpspkg::Relationship> rels;
    IPartPrintTicket* t = part->Ticket();
    if (!t) return rels;
    ComRef<IQxvHostPart> h;
    if (!HostPart(t, h)) throw xpspkg::PackageError(part->Core().uri(), "PrintTicket is not a part of this job");
    // Writes nothing if the ticket is already in the package, but the relationship is still added,
    // so several pages can share one ticket.
    WriteContent(h.Get());
    rels.push_back({"", std::string(xpspkg::rel::kPrintTicket), h->Core().uri(), false});
    return rels;
  }

  void WritePage(IQxvHostPart* page) {
    const std::string& uri = page->Core().uri();
    // Listed before the check for an existing part, so a page sent twice appears twice in the
    // document's markup though it is stored once.
    pages_.push_back(uri);
    if (out_->HasPart(uri)) return;  // the same page sent again is referenced again
    std::vector<xpspkg::Relationship> rels = TicketRels(page);
    for (auto& [name, res] : page->Resources()) {
      ComRef<IQxvHostPart> h;
      if (!HostPart(res.Get(), h)) throw xpspkg::PackageError(uri, "resource \"" + name + "\" is not a part of this job");
      if (!h->Core().hasContent()) throw xpspkg::PackageError(name, "resource was attached before it was written");
      WriteContent(h.Get());
      rels.push_back({"", std::string(xpspkg::rel::kRequiredResource), name, false});
    }
    // The page goes last because its relationships are complete only now, and a bad resource then
    // stops it from being written.
    WriteContent(page, rels);
  }

  void WriteLoosePart(IQxvHostPart* part) { WriteContent(part, TicketRels(part)); }

  // Does nothing when no document is open, as when the first one arrives. The markup is made from
  // the page names in sending order, not from content written into the document part.
  void FinishDocument() {
    if (!document_) return;
    std::string name = document_->Core().uri();
    if (pages_.empty()) throw xpspkg::PackageError(name, "document without pages");
    out_->AddPart(name, xpspkg::ctype::kDocument, xpspkg::DocumentMarkup(name, pages_), TicketRels(document_.Get()));
    documents_.push_back(name);
    // Reset only after the document is written, so the next one starts with an empty list.
    pages_.clear();
    document_ = ComRef<IQxvHostPart>();
  }

  // Null after Discard, which the sends, the close and Commit check for.
  std::unique_ptr<xpspkg::OutputPackage> out_;
  std::shared_ptr<JobState> job_;
  std::atomic<HRESULT> aborted_{S_OK};
  std::mutex lock_;
  ComRef<IQxvHostPart> sequence_, document_;
  // Names in sending order: pages_ for the open document only, documents_ for the whole job.
  std::vector<std::string> pages_, documents_;
  std::string sequenceName_;
  size_t pagesWritten_ = 0;
  bool closed_ = false;
};

}  // namespace

SinkHandle NewPackageSink(std::unique_ptr<xpspkg::OutputPackage> output, std::shared_ptr<JobState> job) {
  auto* s = new PackageSink(std::move(output), std::move(job));
  ComRef<PackageSink> keep(s);
  // Both functions capture keep, so the sink lives as long as either of them does.
  return {s, s, [keep] { return keep->Commit(); }, [keep] { keep->Discard(); }};
}

}  // namespace xpshost
