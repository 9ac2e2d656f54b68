// The part objects the pipeline host hands to filters: the package, the document sequence,
// documents, pages and their resources and tickets. Content is read from the input package
// when asked for (never kept longer than a stream needs it) or held once a filter wrote it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comobject.h"
#include "filterpipeline.h"
#include "jobstate.h"
#include "readahead.h"
#include "xpspackage.h"

namespace xpshost {

enum class PartKind { Package, Sequence, Document, Page, PrintTicket, Font, Image, ColorProfile, ResourceDictionary, Other };

// What every part object keeps: name, content type and where its bytes come from.
class PartCore {
 public:
  PartCore(PartKind kind, std::string uri, std::string contentType, std::shared_ptr<const xpspkg::InputPackage> source);
  PartKind kind() const { return kind_; }
  const std::string& uri() const { return uri_; }
  std::string contentType() const;
  void setContentType(std::string type);
  // The plain bytes held whole: written content, else the input package's (obfuscated fonts
  // restored; at most xpspkg::kMaxHeldPartSize). Throws xpspkg::PackageError.
  std::shared_ptr<const xpspkg::Bytes> Content() const;
  // True when the bytes to write are the input package's stored bytes as they are (nothing was
  // written and a font keeps its obfuscation): they are then streamed, not held.
  bool passesThrough() const;
  // True when a reader gets the input package's stored bytes as they are (not written, not an
  // obfuscated font, whose bytes are restored first): read streams then read the archive.
  bool readsFromInput() const;
  // A reader of the input package's stored bytes. Throws xpspkg::PackageError.
  std::unique_ptr<xpspkg::PartReader> OpenInput() const;
  // The job the part belongs to (null for parts made outside a job); a failure of the part's
  // streams is recorded there with the part's name and reason.
  void setJob(std::shared_ptr<JobState> job);
  void Report(const std::string& reason) const;
  void SetContent(std::shared_ptr<const xpspkg::Bytes> bytes);
  // The input bytes read ahead for this part (see ReadAhead); the first reader of the input
  // bytes takes them, later ones read the archive.
  void SetReadAhead(std::unique_ptr<ReadAheadPart> ahead);
  // The bytes read ahead when the part still reads from the input as it is and they were read
  // without a failure; null otherwise (the caller reads the archive).
  std::shared_ptr<const xpspkg::Bytes> TakeReadAhead() const;
  bool fromInput() const;
  // The size of the part's bytes as they stand (written, else as the input package declares
  // them), without reading them.
  uint64_t size() const;
  bool obfuscated() const;
  void setObfuscated(bool on);
  bool hasContent() const;

 private:
  PartKind kind_;
  std::string uri_;
  std::shared_ptr<const xpspkg::InputPackage> source_;
  mutable std::mutex lock_;
  std::string contentType_;
  std::shared_ptr<const xpspkg::Bytes> written_;
  std::shared_ptr<JobState> job_;
  mutable std::unique_ptr<ReadAheadPart> ahead_;  // taken by the first reader
  bool obfuscated_ = false;
  bool sourceObfuscated_ = false;
};

// The host's view of its own part objects, answered to IID_IQxvHostPart.
QXV_DEFINE_GUID(IID_IQxvHostPart, 0x01CB9C45, 0x1F22, 0x43C0, 0xA5, 0xB7, 0xBF, 0x9A, 0x16, 0x02, 0x40, 0xE0);
interface IQxvHostPart : public IUnknown {
  virtual PartCore& Core() = 0;
  // The attached ticket of a page, document or sequence (null when none).
  virtual IPartPrintTicket* Ticket() = 0;
  // The resources of a page, in the order they were attached.
  virtual std::vector<std::pair<std::string, ComRef<IUnknown>>> Resources() = 0;
 protected:
  ~IQxvHostPart() = default;
};

// The host part behind any interface of one of its part objects, or null.
IQxvHostPart* HostPart(IUnknown* part, ComRef<IQxvHostPart>& holder);

// Makes part objects. Each returns the new object with one reference.
IXpsDocument* NewPackagePart();
IFixedDocumentSequence* NewSequencePart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source);
IFixedDocument* NewDocumentPart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source);
IFixedPage* NewPagePart(std::string uri, std::shared_ptr<const xpspkg::InputPackage> source);
// A resource or ticket part; kind from the content type (see KindOfContentType).
IUnknown* NewResourcePart(PartKind kind, std::string uri, std::string contentType, std::shared_ptr<const xpspkg::InputPackage> source);
PartKind KindOfContentType(const std::string& contentType);

// A read stream over bytes (kept alive by the stream).
IPrintReadStream* NewReadStream(std::shared_ptr<const xpspkg::Bytes> bytes);
// A read stream over a part of the input package, read from the archive as it is read.
IPrintReadStream* NewInputReadStream(IQxvHostPart* part);
// A write stream that sets the part's content when closed. It holds what is written, up to
// xpspkg::kMaxHeldPartSize; a larger part fails with ERROR_FILE_TOO_LARGE and the reason in the job.
IPrintWriteStream* NewPartWriteStream(IQxvHostPart* part);

// GetNewEmptyPart of every consumer of the host; the part belongs to `job` (may be null).
HRESULT MakeEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream, std::shared_ptr<JobState> job);

}  // namespace xpshost
