#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "xmlread.h"
#include "xpspackage.h"
#include "xpspartname.h"

namespace xpspkg {
namespace {
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
}

OutputPackage::OutputPackage(const std::string& path) : path_(path) {
  std::string tmpl = path + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) throw PackageError("", "cannot create the output file (" + std::string(strerror(errno)) + ")");
  close(fd);
  tempPath_ = tmpl;
  zip_ = zipOpen64(tempPath_.c_str(), APPEND_STATUS_CREATE);
  if (!zip_) {
    unlink(tempPath_.c_str());
    throw PackageError("", "cannot create the output archive");
  }
  defaults_["rels"] = std::string(ctype::kRelationships);
}

OutputPackage::~OutputPackage() {
  if (!committed_) {
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
    unlink(tempPath_.c_str());
  }
}

void OutputPackage::OpenItem(std::string_view name, bool zip64) {
  zipFile zf = static_cast<zipFile>(zip_);
  if (!zf) throw PackageError(std::string(name), "the output archive is closed");
  std::string item(name.substr(name.front() == '/' ? 1 : 0));
  zip_fileinfo info{};
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;  // a fixed date keeps the output reproducible
  if (zipOpenNewFileInZip3_64(zf, item.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64 ? 1 : 0) != ZIP_OK)
    throw PackageError(std::string(name), "cannot add the part to the output archive");
}

void OutputPackage::WriteBlock(std::string_view name, const uint8_t* data, size_t size) {
  zipFile zf = static_cast<zipFile>(zip_);
  size_t done = 0;
  while (done < size) {
    unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    if (zipWriteInFileInZip(zf, data + done, chunk) != ZIP_OK) {
      zipCloseFileInZip(zf);
      throw PackageError(std::string(name), "cannot write the part (disk full?)");
    }
    done += chunk;
  }
}

void OutputPackage::CloseItem(std::string_view name) {
  if (zipCloseFileInZip(static_cast<zipFile>(zip_)) != ZIP_OK)
    throw PackageError(std::string(name), "cannot finish the part in the output archive");
}

void OutputPackage::WriteItem(std::string_view name, const uint8_t* data, size_t size) {
  OpenItem(name, size >= 0xffffffffu);
  WriteBlock(name, data, size);
  CloseItem(name);
}

void OutputPackage::WriteItem(std::string_view name, PartReader& bytes) {
  OpenItem(name, bytes.size() >= 0xffffffffu);
  std::vector<uint8_t> block(size_t(1) << 20);
  for (;;) {
    size_t n;
    try {
      n = bytes.Read(block.data(), block.size());
    } catch (...) {
      zipCloseFileInZip(static_cast<zipFile>(zip_));
      throw;
    }
    if (n == 0) break;
    WriteBlock(name, block.data(), n);
  }
  CloseItem(name);
}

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
  auto d = defaults_.find(ext);
  if (!ext.empty() && d == defaults_.end()) {
    defaults_[ext] = std::string(contentType);
  } else if (ext.empty() || d->second != contentType) {
    overrides_.emplace_back(std::string(name), std::string(contentType));
  }
  if (!rels.empty()) {
    std::string relsName = RelationshipsPartName(name);
    std::string xml = WriteRelationships(rels);
    WriteItem(relsName, reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    written_.insert(PartKey(relsName));
  }
}

void OutputPackage::AddPart(std::string_view name, std::string_view contentType, const uint8_t* data, size_t size,
                            const std::vector<Relationship>& rels) {
  CheckNewPart(name, contentType, rels);
  WriteItem(name, data, size);
  Remember(name, contentType, rels);
}

void OutputPackage::AddPart(std::string_view name, std::string_view contentType, PartReader& bytes,
                            const std::vector<Relationship>& rels) {
  CheckNewPart(name, contentType, rels);
  WriteItem(name, bytes);
  Remember(name, contentType, rels);
}

bool OutputPackage::HasPart(std::string_view name) const { return written_.count(PartKey(name)) != 0; }

void OutputPackage::Commit(std::string_view sequenceName) {
  if (committed_) return;
  if (!HasPart(sequenceName)) throw PackageError(std::string(sequenceName), "the sequence part was not written");
  std::vector<Relationship> root{{"R0", std::string(rel::kFixedRepresentation), std::string(sequenceName), false}};
  std::string rootRels = WriteRelationships(root);
  WriteItem("/_rels/.rels", reinterpret_cast<const uint8_t*>(rootRels.data()), rootRels.size());
  std::string types = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types xmlns=\"";
  types.append(kContentTypesNs);
  types += "\">";
  for (const auto& [ext, type] : defaults_) types += "<Default Extension=\"" + XmlAttrEscape(ext) + "\" ContentType=\"" + XmlAttrEscape(type) + "\"/>";
  for (const auto& [part, type] : overrides_) types += "<Override PartName=\"" + XmlAttrEscape(part) + "\" ContentType=\"" + XmlAttrEscape(type) + "\"/>";
  types += "</Types>";
  WriteItem("/[Content_Types].xml", reinterpret_cast<const uint8_t*>(types.data()), types.size());
  int rc = zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  if (rc != ZIP_OK) throw PackageError("", "cannot finish the output archive");
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) throw PackageError("", "cannot move the output into place (" + std::string(strerror(errno)) + ")");
  committed_ = true;
}

}  // namespace xpspkg
