/*
 * Builds a new XPS package in a locked temporary file next to the target and moves it into place
 * once it is complete. The constructor sets up the file, the archive and a compression queue; each
 * added part is checked, compressed and then recorded for the content-types list. Small parts go
 * through the queue, whose callback writes them to the archive, while larger ones are deflated on
 * the spot after the queue is drained. Commit must come last: it adds the root relationships and
 * the content types, closes the archive and renames the file. Without a successful Commit the
 * destructor deletes the temporary file.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "deflatequeue.h"
#include "xmlread.h"
#include "xpspackage.h"
#include "xpspartname.h"

namespace xpspkg {
namespace {
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// A package being written lies beside its target as "<target>.partial-XXXXXX", locked by its
// writer (flock) until it is moved into place or dropped. The lock goes with the process, so a
// partial file nobody holds was left by a writer that was killed; the next writer of the same
// target removes it.
constexpr std::string_view kPartialInfix = ".partial-";

// The result can be passed to opendir as it is: "out.xps" gives ".", "/out.xps" gives "/" and
// "/a/out.xps" gives "/a".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Best effort: a folder that cannot be opened, or a file that cannot be opened or locked, is
// passed over without an error. For the target "out.xps" the prefix is "out.xps.partial-", 16
// characters, so just names of 22 characters are looked at.
void RemoveAbandonedPartials(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = FileOf(target) + std::string(kPartialInfix);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string_view name(e->d_name);
    // Exactly the names mkstemp makes from the template: the prefix and six characters.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string path = folder + "/" + std::string(name);
    // O_NOFOLLOW refuses a symbolic link under such a name, and O_NONBLOCK keeps the open from
    // waiting for the other end of a FIFO; fstat then lets regular files alone through.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // LOCK_NB makes the attempt fail at once when a live writer holds the file, which is then left
    // in place. The unlink happens while this lock is held, and the close below releases it.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

}  // namespace

// A thread count of 0 selects DefaultWriterThreads().
OutputPackage::OutputPackage(const std::string& path, unsigned threads) : path_(path) {
  RemoveAbandonedPartials(path);
  for (int attempt = 0;; ++attempt) {
    // The template is built anew in each round because mkstemp overwrites the X characters in
    // place; afterwards tmpl holds the real file name.
    std::string tmpl = path + std::string(kPartialInfix) + "XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) throw PackageError("", "cannot create the output file (" + std::string(strerror(errno)) + ")");
    // Locked at once; a writer of the same target that swept it away before the lock was taken
    // leaves this file unlinked, and another one is made.
    struct stat st;
    // The blocking lock waits if another writer's sweep holds the file at this moment. If that
    // sweep deleted it, the link count is 0 by the time the lock is granted, and the loop tries
    // again, up to four attempts in all (0 to 3).
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
      lockFd_ = fd;
      tempPath_ = tmpl;
      break;
    }
    close(fd);
    if (attempt == 3) throw PackageError("", "cannot create the output file (it is removed as it is made)");
  }
  // The archive is opened by name through a second descriptor. The flock stays with lockFd_, so
  // closing the archive later does not release it.
  zip_ = zipOpen64(tempPath_.c_str(), APPEND_STATUS_CREATE);
  // A constructor that throws does not get its destructor run, so the file and the lock are given
  // up by hand here.
  if (!zip_) {
    unlink(tempPath_.c_str());
    close(lockFd_);
    throw PackageError("", "cannot create the output archive");
  }
  defaults_["rels"] = std::string(ctype::kRelationships);
  // The callback receives a part already deflated: output holds the compressed bytes, while size
  // and crc describe the original ones, as WriteDeflated needs them for the item's header.
  queue_ = std::make_unique<DeflateQueue>(threads ? threads : DefaultWriterThreads(), [this](DeflatedPart& part) {
    if (part.failed) throw PackageError(part.name, "cannot compress the part (out of memory)");
    WriteDeflated(part.name, part.output, part.size, part.crc);
  });
}

OutputPackage::~OutputPackage() {
  queue_.reset();  // the workers stop before the archive goes
  if (!committed_) {
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
    // The name is removed before lockFd_ is closed, so the file stays locked for as long as it can
    // be found. After a commit the name has already moved to the target and nothing is deleted.
    unlink(tempPath_.c_str());
  }
  if (lockFd_ >= 0) close(lockFd_);
}

unsigned OutputPackage::threads() const { return queue_->threads(); }

// Runs a step that writes to the archive. The first failure is kept: the archive may hold part
// of an item, so nothing more is written and every later call fails the same way.
template <class Fn>
void OutputPackage::Guarded(Fn fn) {
  // Throws a copy of the kept error, so failed_ stays set for the calls after this one. After a
  // bad_alloc the first caller sees that exception itself, and later callers see the PackageError
  // made from it.
  if (failed_) throw *failed_;
  try {
    fn();
  } catch (const PackageError& e) {
    failed_ = std::make_unique<PackageError>(e);
    throw;
  } catch (const std::bad_alloc&) {
    failed_ = std::make_unique<PackageError>("", "out of memory while writing the package");
    throw;
  }
}

void OutputPackage::OpenItem(std::string_view name, bool zip64) {
  zipFile zf = static_cast<zipFile>(zip_);
  if (!zf) throw PackageError(std::string(name), "the output archive is closed");
  // ZIP item names are relative, so "/a/b.xml" is stored as "a/b.xml". The name must not be empty,
  // since front() is read.
  std::string item(name.substr(name.front() == '/' ? 1 : 0));
  zip_fileinfo info{};
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;  // a fixed date keeps the output reproducible
  // The bytes come deflated already (raw): the entry is written as a deflated one.
  if (zipOpenNewFileInZip4_64(zf, item.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, kPackageDeflateLevel, 1,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, zip64 ? 1 : 0) != ZIP_OK)
    throw PackageError(std::string(name), "cannot add the part to the output archive");
}

void OutputPackage::WriteBlock(std::string_view name, const uint8_t* data, size_t size) {
  zipFile zf = static_cast<zipFile>(zip_);
  size_t done = 0;
  while (done < size) {
    // minizip takes the length as an unsigned int, so a block goes out in steps of at most 1 GiB:
    // 2.5 GiB is written as 1, 1 and 0.5 GiB.
    unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    if (zipWriteInFileInZip(zf, data + done, chunk) != ZIP_OK) throw PackageError(std::string(name), "cannot write the part (disk full?)");
    done += chunk;
  }
}

// size and crc are those of the uncompressed bytes. In raw mode minizip sees just the deflated
// data and cannot work them out itself.
void OutputPackage::CloseItem(std::string_view name, uint64_t size, uint32_t crc) {
  if (zipCloseFileInZipRaw64(static_cast<zipFile>(zip_), size, crc) != ZIP_OK)
    throw PackageError(std::string(name), "cannot finish the part in the output archive (disk full?)");
}

void OutputPackage::WriteDeflated(std::string_view name, const Bytes& deflated, uint64_t size, uint32_t crc) {
  // 0xffffffff in a 32-bit ZIP size field is the marker for a ZIP64 entry, so that size and
  // anything above it needs the ZIP64 form, chosen before the first byte is written.
  OpenItem(name, size >= 0xffffffffu);
  WriteBlock(name, deflated.data(), deflated.size());
  CloseItem(name, size, crc);
}

void OutputPackage::WriteItem(std::string_view name, const uint8_t* data, size_t size) {
  if (size <= kQueuedPartSize) {
    // The bytes are copied because the queue may still need them after the caller's buffer is
    // gone. The overload below hands over its shared pointer instead.
    queue_->Submit(std::string(name), Bytes(data, data + size));
    return;
  }
  DeflateHere(name, data, size);
}

void OutputPackage::WriteItem(std::string_view name, std::shared_ptr<const Bytes> bytes) {
  if (bytes->size() <= kQueuedPartSize) {
    queue_->Submit(std::string(name), std::move(bytes));
    return;
  }
  DeflateHere(name, bytes->data(), bytes->size());
}

// A large part is deflated here, straight from the caller's bytes, after the queue is out.
void OutputPackage::DeflateHere(std::string_view name, const uint8_t* data, size_t size) {
  // The archive can have one item open at a time, and queued parts are written to the same
  // archive, so they must be out before this item is opened.
  queue_->Drain();
  OpenItem(name, size >= 0xffffffffu);
  RawDeflater deflater;
  auto sink = [&](const uint8_t* b, size_t n) { WriteBlock(name, b, n); };
  if (!deflater.Feed(data, size, sink) || !deflater.Finish(sink)) throw PackageError(std::string(name), "cannot compress the part (out of memory)");
  CloseItem(name, size, static_cast<uint32_t>(crc32_z(0L, data, size)));
}

void OutputPackage::WriteItem(std::string_view name, PartReader& bytes) {
  if (bytes.size() <= kQueuedPartSize) {
    // Read whole (the reader checks the declared size, so this stays below the bound), then
    // queued like any other part.
    Bytes all(static_cast<size_t>(bytes.size()));
    size_t got = 0;
    for (;;) {
      // A full buffer is enlarged so that Read is called once more with room to fill. Only the
      // call that returns 0 shows the end, and ItemReader checks the last item's CRC there. With
      // 10 declared bytes, the buffer grows to 4106 after the first read, then shrinks back to 10.
      if (got == all.size()) all.resize(all.size() + 4096);
      size_t n = bytes.Read(all.data() + got, all.size() - got);
      if (n == 0) break;
      got += n;
    }
    all.resize(got);
    queue_->Submit(std::string(name), std::move(all));
    return;
  }
  queue_->Drain();
  OpenItem(name, bytes.size() >= 0xffffffffu);
  RawDeflater deflater;
  auto sink = [&](const uint8_t* b, size_t n) { WriteBlock(name, b, n); };
  // One 1 MiB block is reused, so a large part is never held whole; size and crc are summed over
  // the blocks as they pass.
  std::vector<uint8_t> block(size_t(1) << 20);
  uint64_t size = 0;
  uLong crc = 0;
  for (;;) {
    size_t n = bytes.Read(block.data(), block.size());
    if (n == 0) break;
    size += n;
    crc = crc32_z(crc, block.data(), n);
    if (!deflater.Feed(block.data(), n, sink)) throw PackageError(std::string(name), "cannot compress the part (out of memory)");
  }
  if (!deflater.Finish(sink)) throw PackageError(std::string(name), "cannot compress the part (out of memory)");
  CloseItem(name, size, static_cast<uint32_t>(crc));
}

// Runs before anything is written, so a refused part leaves the archive untouched and the package
// usable. The relationships name is tested here too, or the part could be stored before its
// relationships turned out to clash.
void OutputPackage::CheckNewPart(std::string_view name, std::string_view contentType, const std::vector<Relationship>& rels) {
  if (!IsValidPartName(name)) throw PackageError(std::string(name), "invalid part name");
  if (written_.count(PartKey(name))) throw PackageError(std::string(name), "part written twice");
  if (contentType.empty()) throw PackageError(std::string(name), "part without content type");
  std::string relsName = RelationshipsPartName(name);
  if (!rels.empty() && written_.count(PartKey(relsName))) throw PackageError(relsName, "part written twice");
}

void OutputPackage::Remember(std::string_view name, std::string_view contentType, const std::vector<Relationship>& rels) {
  written_.insert(PartKey(name));
  std::string ext = PartExtension(name);
  // The first part with an extension sets the default type for it; a later one with another type
  // gets an override. If "png" is recorded as image/png, a further image/png part adds nothing. A
  // name without extension gets an override, and the empty test comes first so that d is not
  // dereferenced at end().
  auto d = defaults_.find(ext);
  if (!ext.empty() && d == defaults_.end()) {
    defaults_[ext] = std::string(contentType);
  } else if (ext.empty() || d->second != contentType) {
    overrides_.emplace_back(std::string(name), std::string(contentType));
  }
  if (!rels.empty()) {
    std::string relsName = RelationshipsPartName(name);
    std::string xml = WriteRelationships(rels);
    written_.insert(PartKey(relsName));
    Guarded([&] { WriteItem(relsName, reinterpret_cast<const uint8_t*>(xml.data()), xml.size()); });
  }
}

void OutputPackage::AddPart(std::string_view name, std::string_view contentType, const uint8_t* data, size_t size,
                            const std::vector<Relationship>& rels) {
  // An earlier write failure is reported ahead of any complaint about the new part.
  if (failed_) throw *failed_;
  CheckNewPart(name, contentType, rels);
  Guarded([&] { WriteItem(name, data, size); });
  Remember(name, contentType, rels);
}

void OutputPackage::AddPart(std::string_view name, std::string_view contentType, std::shared_ptr<const Bytes> bytes,
                            const std::vector<Relationship>& rels) {
  if (failed_) throw *failed_;
  CheckNewPart(name, contentType, rels);
  // A null pointer is stored as an empty part.
  if (!bytes) bytes = std::make_shared<const Bytes>();
  Guarded([&] { WriteItem(name, std::move(bytes)); });
  Remember(name, contentType, rels);
}

void OutputPackage::AddPart(std::string_view name, std::string_view contentType, PartReader& bytes,
                            const std::vector<Relationship>& rels) {
  if (failed_) throw *failed_;
  CheckNewPart(name, contentType, rels);
  Guarded([&] { WriteItem(name, bytes); });
  Remember(name, contentType, rels);
}

bool OutputPackage::HasPart(std::string_view name) const { return written_.count(PartKey(name)) != 0; }

void OutputPackage::Commit(std::string_view sequenceName) {
  if (committed_) return;
  if (failed_) throw *failed_;
  if (!HasPart(sequenceName)) throw PackageError(std::string(sequenceName), "the sequence part was not written");
  Guarded([&] {
    std::vector<Relationship> root{{"R0", std::string(rel::kFixedRepresentation), std::string(sequenceName), false}};
    std::string rootRels = WriteRelationships(root);
    WriteItem("/_rels/.rels", reinterpret_cast<const uint8_t*>(rootRels.data()), rootRels.size());
    std::string types = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types xmlns=\"";
    types.append(kContentTypesNs);
    types += "\">";
    for (const auto& [ext, type] : defaults_) types += "<Default Extension=\"" + XmlAttrEscape(ext) + "\" ContentType=\"" + XmlAttrEscape(type) + "\"/>";
    for (const auto& [part, type] : overrides_) types += "<Override PartName=\"" + XmlAttrEscape(part) + "\" ContentType=\"" + XmlAttrEscape(type) + "\"/>";
    types += "</Types>";
    // The content types are written last because each earlier part may still have added a default
    // or an override.
    WriteItem("/[Content_Types].xml", reinterpret_cast<const uint8_t*>(types.data()), types.size());
    queue_->Drain();
    int rc = zipClose(static_cast<zipFile>(zip_), nullptr);
    // Cleared even when closing failed, so the destructor does not close the handle a second time.
    zip_ = nullptr;
    if (rc != ZIP_OK) throw PackageError("", "cannot finish the output archive");
    // Both names lie in the same folder, so the rename replaces an existing target in one step and
    // readers do not see a half-written package.
    if (rename(tempPath_.c_str(), path_.c_str()) != 0) throw PackageError("", "cannot move the output into place (" + std::string(strerror(errno)) + ")");
    committed_ = true;
  });
}

}  // namespace xpspkg
