// Shared opened faces: the font file is mapped read-only (its pages are read only when a table
// or a glyph is touched) and kept while anyone holds the face, with a FreeType face and a
// HarfBuzz face over the mapping (HarfBuzz is bound when the first face is opened).
#include "qxvfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "qxvfontlibs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "harfbuzzapi.h"

namespace qxvfonts {

namespace {
std::mutex gOpenLock;
std::map<std::pair<std::string, int>, std::weak_ptr<OpenFace>> gOpen;
FT_Library gLibrary = nullptr;
std::mutex gLibraryLock;  // FT_New_Memory_Face and FT_Done_Face touch the library

uint32_t Be32(const uint8_t* b, size_t size, size_t at) {
  return at + 4 <= size ? (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3] : 0;
}

// Maps a whole file read-only; null when it cannot be opened or is too small to be a font.
const uint8_t* MapFile(const std::string& path, size_t* size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* p = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 12) {
    *size = size_t(st.st_size);
    p = mmap(nullptr, *size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}
}  // namespace

OpenFace::~OpenFace() {
  if (hb) HarfBuzz().hb_face_destroy(hb);
  {
    std::lock_guard<std::mutex> g(gLibraryLock);
    if (ft) FreeType().FT_Done_Face(ft);
  }
  if (data) munmap(const_cast<uint8_t*>(data), size);
}

std::shared_ptr<OpenFace> Open(const std::string& path, int index) {
  std::lock_guard<std::mutex> g(gOpenLock);
  auto key = std::make_pair(path, index);
  if (auto it = gOpen.find(key); it != gOpen.end())
    if (auto sp = it->second.lock()) return sp;
  auto face = std::make_shared<OpenFace>();
  face->data = MapFile(path, &face->size);
  if (!face->data) return nullptr;
  face->index = index;
  {
    std::lock_guard<std::mutex> lg(gLibraryLock);
    if (!gLibrary && FreeType().FT_Init_FreeType(&gLibrary) != 0) return nullptr;
    if (FreeType().FT_New_Memory_Face(gLibrary, face->data, FT_Long(face->size), index, &face->ft) != 0) {
      face->ft = nullptr;
      return nullptr;
    }
  }
  face->upem = face->ft->units_per_EM ? face->ft->units_per_EM : 1000;
  if (Be32(face->data, face->size, 0) == 0x74746366u) {  // 'ttcf'
    uint32_t n = Be32(face->data, face->size, 8);
    if (uint32_t(index) >= n) return nullptr;
    face->faceOffset = Be32(face->data, face->size, 12 + 4 * size_t(index));
  }
  const HarfBuzzApi& hb = HarfBuzz();
  hb_blob_t* blob = hb.hb_blob_create(reinterpret_cast<const char*>(face->data), unsigned(face->size),
                                      HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face->hb = hb.hb_face_create(blob, unsigned(index));
  hb.hb_blob_destroy(blob);
  gOpen[key] = face;
  return face;
}

}  // namespace qxvfonts
