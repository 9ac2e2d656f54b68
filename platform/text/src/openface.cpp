// Shared opened faces: the file bytes are read once per face and kept for the process, with a
// FreeType face and a HarfBuzz face over them.
#include "qxvfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <fstream>
#include <iterator>
#include <map>

namespace qxvfonts {

namespace {
std::mutex gOpenLock;
std::map<std::pair<std::string, int>, std::weak_ptr<OpenFace>> gOpen;
FT_Library gLibrary = nullptr;
std::mutex gLibraryLock;  // FT_New_Memory_Face and FT_Done_Face touch the library

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3] : 0;
}
}  // namespace

OpenFace::~OpenFace() {
  if (hb) hb_face_destroy(hb);
  std::lock_guard<std::mutex> g(gLibraryLock);
  if (ft) FT_Done_Face(ft);
}

std::shared_ptr<OpenFace> Open(const std::string& path, int index) {
  std::lock_guard<std::mutex> g(gOpenLock);
  auto key = std::make_pair(path, index);
  if (auto it = gOpen.find(key); it != gOpen.end())
    if (auto sp = it->second.lock()) return sp;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  std::streamoff length = in.tellg();
  if (length < 12) return nullptr;
  auto face = std::make_shared<OpenFace>();
  face->bytes.resize(size_t(length));  // read in one piece: font files run to many megabytes
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(face->bytes.data()), length)) return nullptr;
  face->index = index;
  {
    std::lock_guard<std::mutex> lg(gLibraryLock);
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) return nullptr;
    if (FT_New_Memory_Face(gLibrary, face->bytes.data(), FT_Long(face->bytes.size()), index, &face->ft) != 0) {
      face->ft = nullptr;
      return nullptr;
    }
  }
  face->upem = face->ft->units_per_EM ? face->ft->units_per_EM : 1000;
  if (Be32(face->bytes, 0) == 0x74746366u) {  // 'ttcf'
    uint32_t n = Be32(face->bytes, 8);
    if (uint32_t(index) >= n) return nullptr;
    face->faceOffset = Be32(face->bytes, 12 + 4 * size_t(index));
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes.data()),
                                   unsigned(face->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face->hb = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  gOpen[key] = face;
  return face;
}

}  // namespace qxvfonts
