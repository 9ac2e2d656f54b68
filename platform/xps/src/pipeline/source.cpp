// The package source: hands out the parts of an input package in package order, building each
// page's ticket and resources from its relationships as the page is reached.
#include <map>

#include "endpoints.h"
#include "parts.h"
#include "xpspartname.h"

namespace xpshost {
namespace {

class PackageSource final : public IXpsDocumentProvider, public Abortable {
  XPSHOST_REFCOUNT
  PackageSource(std::shared_ptr<const xpspkg::InputPackage> package, std::shared_ptr<JobState> job, std::string jobTicket)
      : pkg_(std::move(package)), job_(std::move(job)), jobTicket_(std::move(jobTicket)),
        readAhead_(pkg_, ReadAhead::kDefaultParts, ReadAhead::kDefaultBytes, ReadAhead::kDefaultPartBytes) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(riid, out, {{&IID_IXpsDocumentProvider, static_cast<IXpsDocumentProvider*>(this)}});
  }
  void Abort(HRESULT hr) override { aborted_.store(hr); }

  STDMETHODIMP GetXpsPart(IUnknown** part) override {
    if (!part) return E_POINTER;
    *part = nullptr;
    HRESULT abort = aborted_.load();
    if (FAILED(abort)) return abort;
    std::lock_guard<std::mutex> g(lock_);
    try {
      return Next(part);
    } catch (const xpspkg::PackageError& e) {
      job_->Detail(e.part(), e.reason());
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  ~PackageSource() = default;

  // Steps: 0 the package, 1 the sequence, then documents and their pages, then the end.
  HRESULT Next(IUnknown** part) {
    if (step_ == 0) {
      step_ = 1;
      *part = NewPackagePart();
      return S_OK;
    }
    if (step_ == 1) {
      step_ = 2;
      ComRef<IFixedDocumentSequence> seq(NewSequencePart(pkg_->sequenceName(), pkg_), false);
      Own(seq.Get());
      if (jobTicket_.empty()) AttachTicket(seq.Get(), pkg_->sequenceName());
      else seq->SetPrintTicket(GivenJobTicket().Get());
      *part = seq.Detach();
      return S_OK;
    }
    const auto& docs = pkg_->documents();
    while (doc_ < docs.size()) {
      const auto& d = docs[doc_];
      if (page_ == kDocumentItself) {
        page_ = 0;
        ComRef<IFixedDocument> doc(NewDocumentPart(d.name, pkg_), false);
        Own(doc.Get());
        AttachTicket(doc.Get(), d.name);
        *part = doc.Detach();
        return S_OK;
      }
      if (page_ < d.pages.size()) {
        const std::string& name = d.pages[page_++].name;
        ComRef<IFixedPage> page(NewPagePart(name, pkg_), false);
        Own(page.Get());
        // The page's markup is inflated and checked on the read-ahead worker while the filters
        // work on the parts before it.
        ReadAheadOf(page.Get(), name);
        for (const auto& r : pkg_->Relationships(name)) {
          if (r.external) continue;
          if (r.type == xpspkg::rel::kPrintTicket) {
            page->SetPrintTicket(TicketPart(r.target).Get());
          } else if (r.type == xpspkg::rel::kRequiredResource) {
            ComRef<IUnknown> res = ResourcePart(r.target);
            if (res) page->SetPagePart(res.Get());
          }
        }
        *part = page.Detach();
        return S_OK;
      }
      ++doc_;
      page_ = kDocumentItself;
    }
    return S_OK;  // no part: the parts have ended
  }

  void ReadAheadOf(IUnknown* part, const std::string& name) {
    ComRef<IQxvHostPart> h;
    if (HostPart(part, h))
      if (auto ahead = readAhead_.Request(name)) h->Core().SetReadAhead(std::move(ahead));
  }

  // The part's stream failures are recorded in this job.
  void Own(IUnknown* part) {
    ComRef<IQxvHostPart> h;
    if (HostPart(part, h)) h->Core().setJob(job_);
  }

  template <class T>
  void AttachTicket(T* part, const std::string& name) {
    if (auto t = pkg_->PrintTicketOf(name)) part->SetPrintTicket(TicketPart(*t).Get());
  }

  // The job ticket given for the run, as a new part under a name the package does not use.
  ComRef<IPartPrintTicket> GivenJobTicket() {
    std::string name = "/Metadata/Job_PT.xml";
    for (int n = 2; pkg_->HasPart(name); ++n) name = "/Metadata/Job_PT_" + std::to_string(n) + ".xml";
    ComRef<IUnknown> made(NewResourcePart(PartKind::PrintTicket, name, std::string(xpspkg::ctype::kPrintTicket), nullptr), false);
    Own(made.Get());
    ComRef<IQxvHostPart> h;
    if (HostPart(made.Get(), h)) h->Core().SetContent(std::make_shared<const xpspkg::Bytes>(jobTicket_.begin(), jobTicket_.end()));
    ComRef<IPartPrintTicket> t;
    made.As(t, IID_IPartPrintTicket);
    return t;
  }

  ComRef<IPartPrintTicket> TicketPart(const std::string& name) {
    if (!pkg_->HasPart(name)) throw xpspkg::PackageError(name, "PrintTicket part is missing from the package");
    // Refused before any filter parses it: every filter holds a ticket many times over.
    uint64_t size = pkg_->PartSize(name);
    if (size > xpspkg::kMaxTicketPartSize) throw xpspkg::PackageError(name, xpspkg::TicketSizeReason(size));
    ComRef<IUnknown> any = Cached(name, [&] { return NewResourcePart(PartKind::PrintTicket, name, std::string(xpspkg::ctype::kPrintTicket), pkg_); });
    ComRef<IPartPrintTicket> t;
    any.As(t, IID_IPartPrintTicket);
    return t;
  }

  // A required resource; its kind comes from its content type. Resources are shared between
  // the pages that name them, so a font used on many pages is one part object.
  ComRef<IUnknown> ResourcePart(const std::string& name) {
    if (!pkg_->HasPart(name)) throw xpspkg::PackageError(name, "required resource is missing from the package");
    std::string type = pkg_->ContentType(name);
    if (type.empty()) throw xpspkg::PackageError(name, "resource without a content type");
    PartKind kind = KindOfContentType(type);
    if (kind == PartKind::Page || kind == PartKind::PrintTicket || kind == PartKind::Other)
      throw xpspkg::PackageError(name, "bad content type \"" + type + "\" for a page resource (not a font, image, colour profile or resource dictionary)");
    if (kind == PartKind::Font && type == xpspkg::ctype::kObfuscatedFont && !xpspkg::IsGuidFontName(name))
      throw xpspkg::PackageError(name, "obfuscated font without a GUID name");
    return Cached(name, [&] { return NewResourcePart(kind, name, type, pkg_); });
  }

  template <class Make>
  ComRef<IUnknown> Cached(const std::string& name, Make make) {
    std::string key = xpspkg::PartKey(name);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    ComRef<IUnknown> made(make(), false);
    Own(made.Get());
    cache_[key] = made;
    return made;
  }

  static constexpr size_t kDocumentItself = static_cast<size_t>(-1);
  std::shared_ptr<const xpspkg::InputPackage> pkg_;
  std::shared_ptr<JobState> job_;
  std::string jobTicket_;
  std::atomic<HRESULT> aborted_{S_OK};
  std::mutex lock_;
  int step_ = 0;
  size_t doc_ = 0;
  size_t page_ = kDocumentItself;
  std::map<std::string, ComRef<IUnknown>> cache_;
  ReadAhead readAhead_;  // last: its worker stops before the rest goes
};

}  // namespace

SourceHandle NewPackageSource(std::shared_ptr<const xpspkg::InputPackage> package, std::shared_ptr<JobState> job,
                              std::string jobTicket) {
  auto* s = new PackageSource(std::move(package), std::move(job), std::move(jobTicket));
  return {s, s};
}

}  // namespace xpshost
