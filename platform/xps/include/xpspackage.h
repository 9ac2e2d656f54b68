// The XPS package layer: reads a package (ZIP items, content types, relationships, the fixed
// document sequence, its documents and pages) and writes one. Parts are read from the ZIP on
// demand and never extracted to disk; interleaved (piece) items are joined.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xpspkg {

using Bytes = std::vector<uint8_t>;

// A damaged or unsafe package: which part (may be empty for the archive itself) and why.
class PackageError : public std::runtime_error {
 public:
  PackageError(std::string part, std::string reason)
      : std::runtime_error(part.empty() ? reason : part + ": " + reason), part_(std::move(part)), reason_(std::move(reason)) {}
  const std::string& part() const { return part_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string part_;
  std::string reason_;
};

// Relationship and content types of the XPS format.
namespace rel {
inline constexpr std::string_view kFixedRepresentation = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation";
inline constexpr std::string_view kRequiredResource = "http://schemas.microsoft.com/xps/2005/06/required-resource";
inline constexpr std::string_view kPrintTicket = "http://schemas.microsoft.com/xps/2005/06/printticket";
}  // namespace rel
namespace ctype {
inline constexpr std::string_view kRelationships = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr std::string_view kSequence = "application/vnd.ms-package.xps-fixeddocumentsequence+xml";
inline constexpr std::string_view kDocument = "application/vnd.ms-package.xps-fixeddocument+xml";
inline constexpr std::string_view kPage = "application/vnd.ms-package.xps-fixedpage+xml";
inline constexpr std::string_view kPrintTicket = "application/vnd.ms-printing.printticket+xml";
inline constexpr std::string_view kFont = "application/vnd.ms-opentype";
inline constexpr std::string_view kObfuscatedFont = "application/vnd.ms-package.obfuscated-opentype";
inline constexpr std::string_view kResourceDictionary = "application/vnd.ms-package.xps-resourcedictionary+xml";
inline constexpr std::string_view kColorProfile = "application/vnd.ms-color.iccprofile";
}  // namespace ctype

// The largest part held whole in memory (package markup the layer parses, a part a filter
// reads or writes as one block): 256 MiB. A larger one fails with the part's name and this
// reason. Parts that are only passed on are streamed from the input to the output and are not
// held, so this bound does not apply to them.
inline constexpr uint64_t kMaxHeldPartSize = uint64_t(256) << 20;
// The largest PrintTicket the pipeline takes (a ticket part of the package, the job's ticket
// given for the run, the per-user default ticket): 1 MiB, some seven times the driver's own
// ticket. Every filter of a chain holds each ticket several times over as a parsed document
// (received, effective at each level, its own copies), about 300 times the ticket's size in all
// over the driver's chain; a larger ticket fails the job, before any filter parses it, with the
// part's name and this reason.
inline constexpr uint64_t kMaxTicketPartSize = uint64_t(1) << 20;
// The reason a ticket above that bound is refused with; what: how the ticket is called.
std::string TicketSizeReason(uint64_t size, const std::string& what = "the PrintTicket");
// The largest ratio of a ZIP item's inflated size to its stored size, checked against the sizes
// the archive declares when a part is opened and against the bytes as they are inflated. The
// first kRatioFreeBytes of an item are not checked, so small parts of any ratio pass.
inline constexpr uint64_t kMaxCompressionRatio = 200;
inline constexpr uint64_t kRatioFreeBytes = uint64_t(1) << 20;
// True when `inflated` bytes from `stored` compressed ones are above that bound. The same bound
// holds for the archive as a whole: its items together may inflate to at most the ratio times
// the file's size (past kRatioFreeBytes), and no two items may share stored bytes. Other ZIP
// readers of the system (form archives) hold their entries to it too.
inline bool CompressionRatioExceeded(uint64_t inflated, uint64_t stored) {
  if (inflated <= kRatioFreeBytes) return false;
  return stored == 0 || inflated / kMaxCompressionRatio > stored;
}
// The reason a refusal by that bound gives.
std::string CompressionRatioReason(uint64_t inflated, uint64_t stored);

// A part read in order, a block at a time, from its own handle on the archive (readers of
// several parts, on several threads, do not disturb each other). Pieces are joined, sizes,
// compression ratio and CRC are checked as the bytes come. Every failure throws PackageError
// with the part's name.
class PartReader {
 public:
  virtual ~PartReader() = default;
  // Up to `size` bytes; 0 only at the end of the part.
  virtual size_t Read(uint8_t* data, size_t size) = 0;
  // The part's size as the archive declares it (the reader fails when the bytes differ).
  virtual uint64_t size() const = 0;
};

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved part name, or the raw target of an external relationship
  bool external = false;
};

// Parses a relationships part; targets are resolved against sourcePart. Throws PackageError.
std::vector<Relationship> ParseRelationships(std::string_view relsPartName, std::string_view sourcePart, const Bytes& xml);
// Writes a relationships part (targets written as absolute part names).
std::string WriteRelationships(const std::vector<Relationship>& rels);

// XOR of the first 32 bytes with the key taken from the GUID in the part's file name
// ("/Resources/{GUID}.odttf" or the GUID without braces). The same call obfuscates and restores.
// False (data unchanged) when the file name is not a GUID.
bool ObfuscateFont(std::string_view partName, uint8_t* data, size_t size);
bool IsGuidFontName(std::string_view partName);

struct PageEntry {
  std::string name;
};
struct DocumentEntry {
  std::string name;
  std::vector<PageEntry> pages;
};

// An opened package. All member functions are safe to call from several threads at once.
class InputPackage {
 public:
  // Opens and checks the package: the archive, [Content_Types].xml, the package relationships,
  // the fixed document sequence, every document and the presence and content type of every page.
  static std::unique_ptr<InputPackage> Open(const std::string& path);
  ~InputPackage();
  InputPackage(const InputPackage&) = delete;
  InputPackage& operator=(const InputPackage&) = delete;

  const std::string& path() const { return path_; }
  const std::string& sequenceName() const { return sequence_; }
  const std::vector<DocumentEntry>& documents() const { return documents_; }
  size_t pageCount() const;

  bool HasPart(std::string_view name) const;
  // The content type of a part (Override, else Default by extension); "" when none applies.
  std::string ContentType(std::string_view name) const;
  // The stored bytes of a part, pieces joined, CRC checked. Throws PackageError, also when the
  // part is larger than kMaxHeldPartSize.
  Bytes ReadPart(std::string_view name) const;
  // The same into `out`, resized to the part's size (a buffer kept from an earlier part is
  // reused as it is, without clearing it first). `out` is undefined after a failure.
  void ReadPartInto(std::string_view name, Bytes& out) const;
  // A reader of the part's stored bytes, for parts of any size. Throws PackageError.
  std::unique_ptr<PartReader> OpenPart(std::string_view name) const;
  // The part's relationships (empty when it has no relationships part). Throws PackageError.
  std::vector<Relationship> Relationships(std::string_view name) const;
  // The first relationship of a type, resolved, that names a part present in the package.
  std::optional<std::string> PrintTicketOf(std::string_view name) const;
  // The uncompressed size of a part, or 0 when unknown.
  uint64_t PartSize(std::string_view name) const;

  struct Impl;

 private:
  InputPackage() = default;
  std::string path_;
  std::string sequence_;
  std::vector<DocumentEntry> documents_;
  std::unique_ptr<Impl> impl_;
};

class DeflateQueue;

// Writes a package. The archive is written to a temporary file beside the target
// ("<target>.partial-XXXXXX", locked while it is written) and renamed into place by Commit; a
// writer destroyed without Commit removes what it wrote, so a failed job leaves no output file,
// and one whose process was killed leaves a partial file that the next writer of the same target
// removes.
//
// Parts are deflated on a small pool of worker threads (`threads`; 0 takes
// DefaultWriterThreads(), 1 deflates on the caller's thread) and written in the order they were
// added; the archive's bytes do not depend on the thread count. At most a few parts are in
// flight; a part above kQueuedPartSize is deflated on the caller's thread as it is read. A
// failure while a part is written (a reader's error, a full disk, compression) fails the
// package: that call or a later one throws it with the part's name, and every later AddPart and
// Commit throws the same error.
class OutputPackage {
 public:
  explicit OutputPackage(const std::string& path, unsigned threads = 0);
  ~OutputPackage();
  OutputPackage(const OutputPackage&) = delete;
  OutputPackage& operator=(const OutputPackage&) = delete;

  static constexpr uint64_t kQueuedPartSize = uint64_t(16) << 20;

  // Writes one part with deflate and remembers its content type; the relationships, when not
  // empty, are written as the part's relationships part. Throws PackageError (invalid or
  // duplicate name, write failure).
  void AddPart(std::string_view name, std::string_view contentType, const uint8_t* data, size_t size,
               const std::vector<Relationship>& rels = {});
  void AddPart(std::string_view name, std::string_view contentType, std::string_view text,
               const std::vector<Relationship>& rels = {}) {
    AddPart(name, contentType, reinterpret_cast<const uint8_t*>(text.data()), text.size(), rels);
  }
  // The same with bytes the caller shares: they are deflated where they are, not copied, and
  // must not change until the package lets go of them.
  void AddPart(std::string_view name, std::string_view contentType, std::shared_ptr<const Bytes> bytes,
               const std::vector<Relationship>& rels = {});
  // The same with the bytes streamed from a reader, a block at a time.
  void AddPart(std::string_view name, std::string_view contentType, PartReader& bytes,
               const std::vector<Relationship>& rels = {});
  bool HasPart(std::string_view name) const;
  // Writes [Content_Types].xml and the package relationships (the fixed representation pointing
  // at the sequence part), closes the archive and moves it into place.
  void Commit(std::string_view sequenceName);
  const std::string& path() const { return path_; }
  unsigned threads() const;

 private:
  template <class Fn>
  void Guarded(Fn fn);
  void WriteItem(std::string_view name, const uint8_t* data, size_t size);
  void WriteItem(std::string_view name, std::shared_ptr<const Bytes> bytes);
  void DeflateHere(std::string_view name, const uint8_t* data, size_t size);
  void WriteItem(std::string_view name, PartReader& bytes);
  void WriteDeflated(std::string_view name, const Bytes& deflated, uint64_t size, uint32_t crc);
  void OpenItem(std::string_view name, bool zip64);
  void WriteBlock(std::string_view name, const uint8_t* data, size_t size);
  void CloseItem(std::string_view name, uint64_t size, uint32_t crc);
  void CheckNewPart(std::string_view name, std::string_view contentType, const std::vector<Relationship>& rels);
  void Remember(std::string_view name, std::string_view contentType, const std::vector<Relationship>& rels);
  std::string path_;
  std::string tempPath_;
  int lockFd_ = -1;  // holds the temporary file's lock
  void* zip_ = nullptr;
  std::unique_ptr<DeflateQueue> queue_;
  std::unique_ptr<PackageError> failed_;            // the first failure; the package is lost
  std::set<std::string> written_;                   // part keys
  std::map<std::string, std::string> defaults_;     // extension -> content type
  std::vector<std::pair<std::string, std::string>> overrides_;  // part name -> content type
  bool committed_ = false;
};

// The number of deflate threads for a new package: QXV_XPS_WRITER_THREADS when set to a number
// from 1 ("1" deflates on the caller's thread), else the machine's processors, at most 8.
unsigned DefaultWriterThreads();

// Builds the markup of a fixed document sequence and of a fixed document.
std::string SequenceMarkup(const std::vector<std::string>& documentNames);
std::string DocumentMarkup(std::string_view documentName, const std::vector<std::string>& pageNames);

}  // namespace xpspkg
