// The installed-font catalogue: the installed faces (described once per process, see
// facecache.cpp) and the private font files the process added, in one shared immutable list that
// is replaced whole when a private file is added or removed. While no private file is added, the
// list is the installed faces' own list, sorted once and handed out as it stands.
#include "qxvfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "qxvfontlibs.h"

#include <algorithm>
#include <atomic>

#include "facecache.h"

namespace qxvfonts {

namespace {

std::mutex gCatalogueLock;
CatalogueRef gCatalogue;  // the current list; null until first use or after a change
CatalogueRef gInstalled;   // the installed faces, sorted; null until first use
struct PrivateFile {
  std::string path;
  std::vector<FaceInfo> faces;
};
std::vector<PrivateFile> gPrivateFiles;
std::atomic<size_t> gLiveLists{0};

char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0xFF41 + u'A';  // full-width a-z
  if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + u'A';  // full-width A-Z
  if (c == 0x3000) return u' ';                              // ideographic space
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

// Every face of a font file, described from the file.
std::vector<FaceInfo> DescribeFile(const std::string& path) {
  std::vector<FaceInfo> out;
  FT_Library lib = nullptr;
  if (FreeType().FT_Init_FreeType(&lib) != 0) return out;
  int n = 1;
  for (int i = 0; i < n; i++) {
    FaceInfo f;
    int count = 1;
    bool ok = DescribeFace(lib, path, i, f, &count);
    if (i == 0) n = std::min(count, 0x10000);
    if (!ok) continue;
    f.privateFont = true;
    out.push_back(std::move(f));
  }
  FreeType().FT_Done_FreeType(lib);
  return out;
}

// The order the font list is shown in: by family, then by slant and weight.
bool ShownBefore(const FaceInfo& a, const FaceInfo& b) {
  if (a.family != b.family) return a.family < b.family;
  if (a.italic != b.italic) return !a.italic;
  return a.weight < b.weight;
}

// The faces in the shown order, equals keeping their places. Places are sorted rather than the
// faces themselves, so each face is moved once.
std::vector<FaceInfo> InShownOrder(std::vector<FaceInfo> faces) {
  std::vector<size_t> order(faces.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ShownBefore(faces[a], faces[b]); });
  std::vector<FaceInfo> out;
  out.reserve(faces.size());
  for (size_t i : order) out.push_back(std::move(faces[i]));
  return out;
}

CatalogueRef Counted(std::vector<FaceInfo>* list) {
  gLiveLists++;
  return CatalogueRef(list, [](const std::vector<FaceInfo>* l) {
    delete l;
    gLiveLists--;
  });
}

// The list of the installed faces and the private ones, in a stable order. Without private
// faces it is the installed list itself.
CatalogueRef Build() {
  if (gPrivateFiles.empty()) return gInstalled;
  std::vector<FaceInfo> list(*gInstalled);
  for (const PrivateFile& p : gPrivateFiles)
    for (const FaceInfo& f : p.faces) {
      bool dup = false;
      for (const FaceInfo& e : list) dup = dup || (e.path == f.path && e.index == f.index);
      if (!dup) list.push_back(f);
    }
  // The installed faces are in order already and keep their places among equals.
  return Counted(new std::vector<FaceInfo>(InShownOrder(std::move(list))));
}

}  // namespace

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

CatalogueRef Catalogue() {
  std::lock_guard<std::mutex> g(gCatalogueLock);
  if (!gInstalled) {
    gInstalled = Counted(new std::vector<FaceInfo>(InShownOrder(DescribeInstalledFaces(FaceCachePath()))));
  }
  if (!gCatalogue) gCatalogue = Build();
  return gCatalogue;
}

size_t LiveCatalogueCount() { return gLiveLists.load(); }

int AddPrivateFontFile(const std::string& path) {
  std::vector<FaceInfo> faces = DescribeFile(path);
  if (faces.empty()) return 0;
  int n = int(faces.size());
  std::lock_guard<std::mutex> g(gCatalogueLock);
  auto it = std::find_if(gPrivateFiles.begin(), gPrivateFiles.end(), [&](const PrivateFile& p) { return p.path == path; });
  if (it == gPrivateFiles.end()) gPrivateFiles.push_back({path, std::move(faces)});
  else it->faces = std::move(faces);
  // The list in use is released; holders of it keep it until they let it go.
  gCatalogue.reset();
  return n;
}

bool RemovePrivateFontFile(const std::string& path) {
  std::lock_guard<std::mutex> g(gCatalogueLock);
  auto it = std::find_if(gPrivateFiles.begin(), gPrivateFiles.end(), [&](const PrivateFile& p) { return p.path == path; });
  if (it == gPrivateFiles.end()) return false;
  gPrivateFiles.erase(it);
  gCatalogue.reset();
  return true;
}

std::vector<const FaceInfo*> FamilyFaces(const std::vector<FaceInfo>& catalogue, const std::u16string& family) {
  std::vector<const FaceInfo*> out;
  if (family.empty()) return out;
  for (const FaceInfo& f : catalogue) {
    if (SameName(f.family, family)) {
      out.push_back(&f);
      continue;
    }
    for (const std::u16string& a : f.aliases)
      if (SameName(a, family)) {
        out.push_back(&f);
        break;
      }
  }
  return out;
}

}  // namespace qxvfonts
