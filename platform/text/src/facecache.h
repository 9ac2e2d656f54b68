// The description cache of the installed faces: the Windows description of every face fontconfig
// lists (FaceInfo, read from the font's own tables), kept in one file per user so that a new
// process builds its catalogue without opening the font files. Each entry carries the size and
// modification time of its font file; an entry whose file changed, or that fontconfig no longer
// lists, is not used. A damaged or foreign cache file is ignored as a whole and written again.
// Beside it (the same name with ".list") lies fontconfig's list of faces with the state of what
// the list was made from (configuration files, font folders, the user's places for either, the
// variables fontconfig reads, the fontconfig library file): while none of that changed, the list
// is taken from there and fontconfig is not loaded at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxvfonts.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace qxvfonts {

// What identifies the state of a font file.
struct FileStamp {
  uint64_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp& o) const { return size == o.size && mtimeNs == o.mtimeNs; }
};
bool StampOf(const std::string& file, FileStamp* out);

struct CachedFace {
  FileStamp stamp;
  FaceInfo info;         // path and index only when unusable
  bool unusable = false;  // fontconfig lists the face, but it is not a face the catalogue offers
};

// The cache file of this user: $XDG_CACHE_HOME/qxv/fontfaces.cache, else
// $HOME/.cache/qxv/fontfaces.cache; empty when neither folder is known.
std::string FaceCachePath();
// Reads a cache file; false (and nothing in `out`) when it is missing, damaged or of another version.
bool LoadFaceCache(const std::string& path, std::vector<CachedFace>* out);
// Writes a cache file whole (a temporary file renamed over the old one); false when it cannot.
bool SaveFaceCache(const std::string& path, const std::vector<CachedFace>& faces);

// Reads the description of one face from its font file; false when the face is not a scalable
// sfnt face with a family name. `faceCount` receives the number of faces in the file.
bool DescribeFace(FT_Library lib, const std::string& path, int index, FaceInfo& f, int* faceCount);

// The installed faces fontconfig lists (the list from the listing cache beside `cachePath` when it
// is current), described from the cache at `cachePath` where it holds
// a current entry and from the font files otherwise; the cache is written again when anything
// had to be read from a file ("" uses no cache). `describedFromFiles` receives the number of
// faces read from their files.
std::vector<FaceInfo> DescribeInstalledFaces(const std::string& cachePath, size_t* describedFromFiles = nullptr);

}  // namespace qxvfonts
