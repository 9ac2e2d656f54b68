#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "xmlread.h"
#include "xpspackage.h"
#include "xpspartname.h"

namespace xpspkg {
namespace {

constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kXpsNs = "http://schemas.microsoft.com/xps/2005/06";
// One ZIP item of a part (a part is one item, or several pieces in order).
struct ZipItem {
  unz64_file_pos pos{};
  uint64_t size = 0;        // inflated, as the central directory declares it
  uint64_t stored = 0;      // compressed
  uint16_t method = 0;      // compression method (0 stored, 8 deflated)
  bool encrypted = false;
};

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// True when `inflated` bytes from `stored` compressed ones exceed the ratio bound.
// Only stored and deflated items are read; anything else is named before a byte is inflated.
void CheckItemMethod(const std::string& part, const ZipItem& item) {
  if (item.encrypted) throw PackageError(part, "the ZIP item is encrypted");
  if (item.method != 0 && item.method != Z_DEFLATED)
    throw PackageError(part, "the ZIP item uses compression method " + std::to_string(item.method) +
                                 ", which is not supported (only stored and deflated items are)");
}

// Archive handles for part readers: each reader has one to itself while it reads, and gives it
// back for the next reader instead of opening the archive and finding its directory again. A
// few idle handles are kept; the pool lives as long as the package or its last reader. Beside
// them, one descriptor of the archive serves every reader's positioned reads of stored items.
class HandlePool {
 public:
  explicit HandlePool(std::string path) : path_(std::move(path)), fd_(open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HandlePool() {
    for (unzFile z : idle_) unzClose(z);
    if (fd_ >= 0) close(fd_);
  }
  // -1 when the archive could not be opened this way (items are then all read through minizip).
  int StoredDataFile() const { return fd_; }
  unzFile Take() {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!idle_.empty()) {
        unzFile z = idle_.back();
        idle_.pop_back();
        return z;
      }
    }
    return unzOpen64(path_.c_str());
  }
  void Give(unzFile z) {
    if (!z) return;
    std::lock_guard<std::mutex> g(lock_);
    if (idle_.size() < kIdle) {
      idle_.push_back(z);
      return;
    }
    unzClose(z);
  }

 private:
  static constexpr size_t kIdle = 8;
  std::string path_;
  int fd_;
  std::mutex lock_;
  std::vector<unzFile> idle_;
};

// Reads up to `size` bytes at `offset`; 0 at the end of the file, -1 on an error.
ssize_t ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The items of one part, read in order through an archive handle of the reader's own.
class ItemReader final : public PartReader {
 public:
  ItemReader(std::shared_ptr<HandlePool> handles, std::string name, std::vector<ZipItem> items)
      : name_(std::move(name)), items_(std::move(items)), handles_(std::move(handles)) {
    for (const auto& it : items_) {
      CheckItemMethod(name_, it);
      declared_ += it.size;
      if (CompressionRatioExceeded(it.size, it.stored)) throw PackageError(name_, CompressionRatioReason(it.size, it.stored));
    }
    zip_ = handles_->Take();
    if (!zip_) throw PackageError(name_, "cannot open the archive again to read the part");
  }
  ~ItemReader() override {
    if (!zip_) return;
    // A handle left inside an item is not reused: it closes with the item unfinished.
    if (open_) {
      unzCloseCurrentFile(zip_);
      unzClose(zip_);
      return;
    }
    handles_->Give(zip_);
  }

  uint64_t size() const override { return declared_; }

  size_t Read(uint8_t* data, size_t size) override {
    size_t done = 0;
    while (done < size) {
      if (!open_ && !OpenNext()) break;
      const ZipItem& item = items_[index_];
      unsigned want = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 20));
      int rc = direct_ ? ReadStored(data + done, want) : unzReadCurrentFile(zip_, data + done, want);
      if (rc < 0) throw PackageError(name_, "compressed data is damaged");
      if (rc == 0) {
        FinishItem();
        continue;
      }
      got_ += static_cast<uint64_t>(rc);
      done += static_cast<size_t>(rc);
      if (got_ > item.size) throw PackageError(name_, "item size does not match its header");
      if (CompressionRatioExceeded(got_, item.stored)) throw PackageError(name_, CompressionRatioReason(got_, item.stored));
    }
    return done;
  }

 private:
  bool OpenNext() {
    if (index_ >= items_.size()) return false;
    unz64_file_pos pos = items_[index_].pos;
    if (unzGoToFilePos64(zip_, &pos) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
      throw PackageError(name_, "cannot open the part's ZIP item");
    open_ = true;
    got_ = 0;
    direct_ = false;
    // A stored item (not encrypted, its two sizes equal) is read from the file into the caller's
    // buffer in one pass, the CRC taken over the bytes as they arrive; minizip still checks the
    // item's local header on opening. Other items are inflated by minizip.
    unz_file_info64 info;
    int fd = handles_->StoredDataFile();
    if (fd >= 0 && unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.compression_method == 0 && !(info.flag & 1) && info.compressed_size == info.uncompressed_size &&
        info.uncompressed_size == items_[index_].size) {
      ZPOS64_T at = unzGetCurrentFileZStreamPos64(zip_);
      if (at != 0) {
        direct_ = true;
        dataAt_ = at;
        crc_ = crc32_z(0, nullptr, 0);
        crcWanted_ = info.crc;
      }
    }
    return true;
  }
  // Up to want bytes of the stored item: 0 at its end, below 0 when the file ends early.
  int ReadStored(uint8_t* data, unsigned want) {
    uint64_t rest = items_[index_].size - got_;
    if (rest == 0) return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(rest, want));
    ssize_t rc = ReadAt(handles_->StoredDataFile(), data, n, dataAt_ + got_);
    if (rc <= 0) return UNZ_ERRNO;
    crc_ = crc32_z(crc_, data, static_cast<size_t>(rc));
    return static_cast<int>(rc);
  }
  void FinishItem() {
    open_ = false;
    int close = unzCloseCurrentFile(zip_);
    if (got_ != items_[index_].size) throw PackageError(name_, "item size does not match its header");
    if (direct_ && crc_ != crcWanted_) close = UNZ_CRCERROR;
    if (close == UNZ_CRCERROR) throw PackageError(name_, "CRC check failed");
    if (close != UNZ_OK) throw PackageError(name_, "cannot read the part's ZIP item");
    ++index_;
  }

  std::string name_;
  std::vector<ZipItem> items_;
  std::shared_ptr<HandlePool> handles_;
  unzFile zip_ = nullptr;
  uint64_t declared_ = 0;
  size_t index_ = 0;
  uint64_t got_ = 0;  // of the current item
  bool open_ = false;
  bool direct_ = false;     // the current item is stored and read straight from the file
  uint64_t dataAt_ = 0;     // where its bytes start in the file
  uLong crc_ = 0, crcWanted_ = 0;
};

// "[3].piece" -> 3, "[4].last.piece" -> 4 with last set; -1 when the segment is no piece name.
long PieceIndex(std::string_view seg, bool& last) {
  std::string s;
  for (char c : seg) s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (s.size() < 8 || s[0] != '[') return -1;
  size_t close = s.find(']');
  if (close == std::string::npos || close == 1 || close > 10) return -1;
  long idx = 0;
  for (size_t i = 1; i < close; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    idx = idx * 10 + (s[i] - '0');
  }
  std::string rest = s.substr(close);
  if (rest == "].piece") last = false;
  else if (rest == "].last.piece") last = true;
  else return -1;
  return idx;
}

// An item name is safe when it is relative, uses forward slashes and has no "." or ".." segment.
bool IsSafeItemName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg == "." || seg == "..") return false;
    if (end == name.size()) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string TicketSizeReason(uint64_t size, const std::string& what) {
  return what + " of " + std::to_string(size) + " bytes is above the bound of " + std::to_string(kMaxTicketPartSize >> 10) +
         " KiB for a PrintTicket";
}

std::string CompressionRatioReason(uint64_t inflated, uint64_t stored) {
  return "compression ratio above " + std::to_string(kMaxCompressionRatio) + ":1 (" + std::to_string(stored) +
         " stored bytes inflate to " + std::to_string(inflated) + " or more); refused as a compression bomb";
}

struct InputPackage::Impl {
  std::string path;
  unzFile zip = nullptr;    // the index is built from it; parts are read through handles of their own
  std::shared_ptr<HandlePool> handles;
  std::map<std::string, std::vector<ZipItem>> parts;  // part key -> items in order
  std::map<std::string, std::string> names;           // part key -> part name as stored
  std::map<std::string, std::string> defaults;        // extension -> content type
  std::map<std::string, std::string> overrides;       // part key -> content type
  uint64_t fileSize = 0;

  ~Impl() {
    if (zip) unzClose(zip);
  }

  const std::vector<ZipItem>* Find(std::string_view name) const {
    auto it = parts.find(PartKey(name));
    return it == parts.end() ? nullptr : &it->second;
  }

  std::unique_ptr<PartReader> Open(std::string_view name) const {
    const auto* items = Find(name);
    if (!items) throw PackageError(std::string(name), "part is missing from the package");
    auto stored = names.find(PartKey(name));
    return std::make_unique<ItemReader>(handles, stored == names.end() ? std::string(name) : stored->second, *items);
  }

  Bytes Read(std::string_view name) const {
    Bytes out;
    Read(name, out);
    return out;
  }

  void Read(std::string_view name, Bytes& out) const {
    auto reader = Open(name);
    uint64_t total = reader->size();
    if (total > kMaxHeldPartSize)
      throw PackageError(std::string(name), "part of " + MiB(total) + " is above the bound of " + MiB(kMaxHeldPartSize) +
                                                " for a part held in memory");
    out.resize(static_cast<size_t>(total));
    size_t got = 0;
    while (got < out.size()) {
      size_t n = reader->Read(out.data() + got, out.size() - got);
      if (n == 0) break;
      got += n;
    }
    // One more read checks the CRC of the last item (and that nothing follows).
    uint8_t extra;
    if (got != out.size() || reader->Read(&extra, 1) != 0)
      throw PackageError(std::string(name), "item size does not match its header");
  }

  // Where an item's stored bytes begin in the file: just behind its local header.
  uint64_t DataStart(const std::string& item) {
    if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) throw PackageError("/" + item, "the item's local header is damaged");
    uint64_t at = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    return at;
  }

  // The stored bytes of one item and the item's name.
  struct Span {
    uint64_t start, size;
    std::string item;
  };

  // Every item's stored bytes lie in the file, and no two items share bytes: an archive whose
  // directory points several items at the same data makes a little data inflate many times
  // over, so it is refused as the bomb it is.
  void CheckSpans(std::vector<Span>& spans) const {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 0; i < spans.size(); ++i) {
      const Span& s = spans[i];
      // Data that claims to run past the end of the file is refused when the part is read
      // (the bytes end before their size); here only what the file holds is compared.
      const uint64_t end = s.start >= fileSize ? fileSize : s.start + std::min(s.size, fileSize - s.start);
      if (i + 1 < spans.size() && spans[i + 1].start < end)
        throw PackageError("/" + spans[i + 1].item, "the ZIP item overlaps the data of the item \"" + s.item +
                                                        "\"; an archive whose items share data is refused as a compression bomb");
    }
  }

  void BuildIndex() {
    struct Piece {
      long index;
      bool last;
      ZipItem item;
      std::string name;
    };
    std::map<std::string, std::vector<Piece>> pieces;
    std::vector<Span> spans;
    uint64_t declared = 0;  // what every item together inflates to, as the directory says
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
      unz_file_info64 info;
      char nameBuf[4096];
      if (unzGetCurrentFileInfo64(zip, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw PackageError("", "the ZIP central directory is damaged");
      std::string item(nameBuf, strnlen(nameBuf, sizeof nameBuf));
      if (!item.empty() && item.back() != '/') {
        if (!IsSafeItemName(item)) throw PackageError(item, "unsafe part name in the archive (absolute or with \"..\")");
        ZipItem zi;
        unzGetFilePos64(zip, &zi.pos);
        zi.size = info.uncompressed_size;
        zi.stored = info.compressed_size;
        zi.method = static_cast<uint16_t>(info.compression_method);
        zi.encrypted = (info.flag & 1) != 0;
        // Items that cannot be read are refused when a part of them is opened; the others'
        // data must lie apart.
        if (!zi.encrypted && (zi.method == 0 || zi.method == Z_DEFLATED)) spans.push_back({DataStart(item), zi.stored, item});
        // An item above the ratio on its own is refused, with its name, when its part is
        // opened (and is never inflated past the bound); the others count towards the whole.
        if (!CompressionRatioExceeded(zi.size, zi.stored)) {
          declared += zi.size;
          if (declared < zi.size) declared = UINT64_MAX;
        }
        std::string part = "/" + item;
        size_t slash = part.rfind('/');
        bool last = false;
        long idx = PieceIndex(std::string_view(part).substr(slash + 1), last);
        if (idx >= 0 && slash > 0) {
          std::string owner = part.substr(0, slash);
          pieces[PartKey(owner)].push_back({idx, last, zi, owner});
        } else {
          std::string key = PartKey(part);
          if (parts.count(key)) throw PackageError(part, "the archive holds this part twice");
          parts[key].push_back(zi);
          names[key] = part;
        }
      }
      rc = unzGoToNextFile(zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) throw PackageError("", "the ZIP central directory is damaged");
    CheckSpans(spans);
    // Each item within the ratio bound is not enough: many items, each below it (or below the
    // ratio-free size), may still inflate to far more than the file could hold. The archive as
    // a whole is held to the same ratio.
    if (CompressionRatioExceeded(declared, fileSize))
      throw PackageError("", "the archive's items together inflate to " + std::to_string(declared) + " bytes from a file of " +
                                 std::to_string(fileSize) + " bytes, a ratio above " + std::to_string(kMaxCompressionRatio) +
                                 ":1; refused as a compression bomb");
    for (auto& [key, list] : pieces) {
      std::sort(list.begin(), list.end(), [](const Piece& a, const Piece& b) { return a.index < b.index; });
      for (size_t i = 0; i < list.size(); ++i) {
        bool shouldBeLast = i + 1 == list.size();
        if (list[i].index != static_cast<long>(i) || list[i].last != shouldBeLast)
          throw PackageError(list[i].name, "interleaved pieces are incomplete or out of sequence");
      }
      if (parts.count(key)) throw PackageError(list[0].name, "the archive holds this part twice");
      for (auto& p : list) parts[key].push_back(p.item);
      names[key] = list[0].name;
    }
  }

  void ReadContentTypes() {
    static const std::string kName = "/[Content_Types].xml";
    if (!Find(kName)) throw PackageError(kName, "part is missing from the package");
    Bytes data = Read(kName);
    auto doc = ParsePartXml(kName, data.data(), data.size());
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!IsElement(root, "Types", kContentTypesNs)) throw PackageError(kName, "root element is not a content-types list");
    for (xmlNode* n = root->children; n; n = n->next) {
      std::string ext, part, type;
      if (IsElement(n, "Default", kContentTypesNs)) {
        if (!GetAttribute(n, "Extension", ext) || !GetAttribute(n, "ContentType", type))
          throw PackageError(kName, "Default entry without Extension or ContentType");
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
        defaults[ext] = type;
      } else if (IsElement(n, "Override", kContentTypesNs)) {
        if (!GetAttribute(n, "PartName", part) || !GetAttribute(n, "ContentType", type))
          throw PackageError(kName, "Override entry without PartName or ContentType");
        overrides[PartKey(part)] = type;
      }
    }
  }
};

std::unique_ptr<InputPackage> InputPackage::Open(const std::string& path) {
  std::unique_ptr<InputPackage> pkg(new InputPackage());
  pkg->path_ = path;
  pkg->impl_ = std::make_unique<Impl>();
  Impl& impl = *pkg->impl_;
  // Only a regular file is read: a FIFO or a device would block the job or never end.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw PackageError("", "cannot open the file (" + std::string(strerror(errno)) + ")");
  if (!S_ISREG(st.st_mode)) throw PackageError("", "not a regular file");
  FILE* probe = fopen(path.c_str(), "rb");
  if (!probe) throw PackageError("", "cannot open the file (" + std::string(strerror(errno)) + ")");
  char magic[4] = {};
  size_t head = fread(magic, 1, sizeof magic, probe);
  fclose(probe);
  impl.path = path;
  impl.fileSize = static_cast<uint64_t>(st.st_size);
  impl.handles = std::make_shared<HandlePool>(path);
  impl.zip = unzOpen64(path.c_str());
  if (!impl.zip) {
    if (head == sizeof magic && std::memcmp(magic, "%PDF", 4) == 0)
      throw PackageError("", "not an XPS package: the file is a PDF document (an XPS package is a ZIP archive)");
    if (head >= 2 && std::memcmp(magic, "PK", 2) == 0)
      throw PackageError("", "not an XPS package: the ZIP archive is damaged or truncated");
    throw PackageError("", "not an XPS package (an XPS package is a ZIP archive; this file is not one)");
  }
  impl.BuildIndex();
  impl.ReadContentTypes();

  // The package relationships name the fixed document sequence.
  std::string seq;
  for (const auto& r : pkg->Relationships("/")) {
    if (r.type == rel::kFixedRepresentation && !r.external) {
      seq = r.target;
      break;
    }
  }
  if (seq.empty()) throw PackageError("/_rels/.rels", "no fixed document sequence is named");
  auto checkPart = [&](const std::string& name, std::string_view type) {
    if (!pkg->HasPart(name)) throw PackageError(name, "part is missing from the package");
    std::string actual = pkg->ContentType(name);
    if (actual != type) throw PackageError(name, "bad content type \"" + actual + "\" (expected \"" + std::string(type) + "\")");
  };
  checkPart(seq, ctype::kSequence);
  pkg->sequence_ = pkg->impl_->names[PartKey(seq)];

  Bytes seqData = pkg->ReadPart(seq);
  auto seqDoc = ParsePartXml(seq, seqData.data(), seqData.size());
  xmlNode* seqRoot = xmlDocGetRootElement(seqDoc.get());
  if (!IsElement(seqRoot, "FixedDocumentSequence", kXpsNs)) throw PackageError(seq, "root element is not a FixedDocumentSequence");
  std::set<std::string> seen;  // documents named so far, by key
  for (xmlNode* n = seqRoot->children; n; n = n->next) {
    if (!IsElement(n, "DocumentReference", kXpsNs)) continue;
    std::string src;
    if (!GetAttribute(n, "Source", src)) throw PackageError(seq, "DocumentReference without Source");
    auto docName = ResolvePartReference(seq, src);
    if (!docName) throw PackageError(seq, "DocumentReference names an invalid part \"" + src + "\"");
    if (!seen.insert(PartKey(*docName)).second)
      throw PackageError(seq, "the sequence names the document \"" + *docName + "\" twice");
    checkPart(*docName, ctype::kDocument);
    DocumentEntry doc;
    doc.name = *docName;
    Bytes docData = pkg->ReadPart(*docName);
    auto docXml = ParsePartXml(*docName, docData.data(), docData.size());
    xmlNode* docRoot = xmlDocGetRootElement(docXml.get());
    if (!IsElement(docRoot, "FixedDocument", kXpsNs)) throw PackageError(*docName, "root element is not a FixedDocument");
    for (xmlNode* p = docRoot->children; p; p = p->next) {
      if (!IsElement(p, "PageContent", kXpsNs)) continue;
      std::string pageSrc;
      if (!GetAttribute(p, "Source", pageSrc)) throw PackageError(*docName, "PageContent without Source");
      auto pageName = ResolvePartReference(*docName, pageSrc);
      if (!pageName) throw PackageError(*docName, "PageContent names an invalid part \"" + pageSrc + "\"");
      checkPart(*pageName, ctype::kPage);
      doc.pages.push_back({*pageName});
    }
    pkg->documents_.push_back(std::move(doc));
  }
  if (pkg->documents_.empty()) throw PackageError(seq, "the sequence holds no document");
  return pkg;
}

InputPackage::~InputPackage() = default;

size_t InputPackage::pageCount() const {
  size_t n = 0;
  for (const auto& d : documents_) n += d.pages.size();
  return n;
}

bool InputPackage::HasPart(std::string_view name) const { return impl_->Find(name) != nullptr; }

std::string InputPackage::ContentType(std::string_view name) const {
  auto o = impl_->overrides.find(PartKey(name));
  if (o != impl_->overrides.end()) return o->second;
  auto d = impl_->defaults.find(PartExtension(name));
  return d == impl_->defaults.end() ? std::string() : d->second;
}

Bytes InputPackage::ReadPart(std::string_view name) const { return impl_->Read(name); }
void InputPackage::ReadPartInto(std::string_view name, Bytes& out) const { impl_->Read(name, out); }
std::unique_ptr<PartReader> InputPackage::OpenPart(std::string_view name) const { return impl_->Open(name); }

uint64_t InputPackage::PartSize(std::string_view name) const {
  const auto* items = impl_->Find(name);
  uint64_t total = 0;
  if (items)
    for (const auto& i : *items) total += i.size;
  return total;
}

std::vector<Relationship> InputPackage::Relationships(std::string_view name) const {
  // Relative targets resolve against the part's name as the archive stores it.
  auto stored = impl_->names.find(PartKey(name));
  std::string source = stored == impl_->names.end() ? std::string(name) : stored->second;
  std::string relsName = RelationshipsPartName(source);
  if (!HasPart(relsName)) return {};
  Bytes data = ReadPart(relsName);
  return ParseRelationships(relsName, source, data);
}

std::optional<std::string> InputPackage::PrintTicketOf(std::string_view name) const {
  for (const auto& r : Relationships(name)) {
    if (r.type == rel::kPrintTicket && !r.external) {
      if (!HasPart(r.target)) throw PackageError(r.target, "PrintTicket part is missing from the package");
      return r.target;
    }
  }
  return std::nullopt;
}

}  // namespace xpspkg
