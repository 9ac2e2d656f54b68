// The installed-font catalogue behind the drawing and text layers: every scalable TrueType or
// OpenType face that fontconfig finds (and the private font files a process adds), described by
// the names and OS/2 values a Windows caller sees; the resolution of a requested face (family,
// weight, italic, character set) to one of those faces, through the substitution table of
// Windows face names when the family is not installed; and shared access to a face's bytes and
// its FreeType face. This is the layer's own interface, not a Windows one.
//
// The installed faces are listed by fontconfig; their Windows description (names, OS/2 values,
// metrics) is read once from each font's tables and kept in a description cache beside
// fontconfig's (see facecache.h), so that a new process lists and measures fonts without opening
// font files. A font file is mapped only when a face is opened for its glyphs or tables.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_face_t hb_face_t;

namespace qxvfonts {

// The values of a face's OS/2, hhea and head tables that measuring a font needs (font units).
// They are part of the face's description, so that listing and measuring fonts needs no font file.
struct FaceMetrics {
  unsigned upem = 1000;
  bool hasOs2 = false;            // an OS/2 table is present; the five values below come from it
  uint16_t os2Version = 0;
  uint16_t winAscent = 0, winDescent = 0;
  int16_t avgCharWidth = 0;
  uint16_t firstChar = 0x20, lastChar = 0xFFFF, breakChar = 0, defaultChar = 0;
  int16_t familyClass = 0;
  bool hasHhea = false;           // a hhea table is present
  int16_t ascender = 0, descender = 0, lineGap = 0;
  int32_t bboxXMin = 0, bboxXMax = 0;  // the font's bounding box
};

// One face of the catalogue.
struct FaceInfo {
  std::string path;                    // font file
  int index = 0;                       // face index inside a collection (0 for a plain file)
  bool collection = false;             // the file is a TrueType collection
  std::u16string family;               // the Windows family name (name ID 1, US English first)
  std::vector<std::u16string> aliases; // every name ID 1 in the font, all languages
  std::u16string style;                // name ID 2
  std::u16string fullName;             // name ID 4
  int weight = 400;                    // OS/2 usWeightClass
  bool italic = false;                 // OS/2 fsSelection italic bit (or head macStyle)
  bool bold = false;                   // fsSelection bold bit
  bool regular = false;                // fsSelection regular bit
  bool fixedPitch = false;
  bool cff = false;                    // PostScript outlines (OpenType CFF)
  uint32_t codePages[2] = {0, 0};      // OS/2 ulCodePageRange1/2
  uint32_t unicodeRanges[4] = {0, 0, 0, 0};
  std::vector<uint8_t> charsets;       // Windows character sets the code pages give
  bool privateFont = false;
  FaceMetrics metrics;
};

// The catalogue as it stands: an immutable list, shared. Adding or removing a private font file
// makes a new list; a list (and every FaceInfo in it) lives as long as someone holds it, so a
// caller keeps the reference while it uses faces from it.
using CatalogueRef = std::shared_ptr<const std::vector<FaceInfo>>;
CatalogueRef Catalogue();

// Adds every face of a font file to the catalogue (a private font of this process); returns the
// number of faces added, 0 when the file holds no usable face.
int AddPrivateFontFile(const std::string& path);
// Removes the faces of a file added with AddPrivateFontFile; false when it was not added.
bool RemovePrivateFontFile(const std::string& path);

// The number of catalogue lists alive in the process (the current one and those still held).
size_t LiveCatalogueCount();

// The families substituted for a Windows face name, in order of preference, from the
// substitution table (empty when the name is not in it). Comparison ignores case.
std::vector<std::u16string> SubstitutesFor(const std::u16string& face);

// One row of the substitution table, as data.
struct Substitution {
  const char16_t* windowsFace;
  const char16_t* candidates[4];  // installed families tried in order; null ends the list
};
const Substitution* SubstitutionTable(size_t* count);

// What a request resolves to.
struct Request {
  std::u16string face;  // may be empty; a leading '@' (vertical family) is ignored
  int weight = 400;     // 0 means normal
  bool italic = false;
  int charset = 1;      // DEFAULT_CHARSET
  int pitchAndFamily = 0;
};
struct Resolved {
  CatalogueRef catalogue;          // the list `face` belongs to, kept alive with it
  const FaceInfo* face = nullptr;  // never null after Resolve when the catalogue has a face
  bool simulateBold = false;       // bold asked, the face is not bold
  bool simulateItalic = false;     // italic asked, the face is upright
  bool exactFamily = false;        // the asked family is installed
};
Resolved Resolve(const Request& request);

// Finds the family's faces in a catalogue list (any alias, case-insensitive); empty when the
// family is not in it.
std::vector<const FaceInfo*> FamilyFaces(const std::vector<FaceInfo>& catalogue, const std::u16string& family);

// Shared, opened face: the file mapped into memory, a FreeType face over it and a HarfBuzz face.
// The file's pages are read when a table or glyph is first touched. FreeType faces are not
// thread-safe, so callers hold `lock` while they use `ft`.
struct OpenFace {
  const uint8_t* data = nullptr;  // the whole file
  size_t size = 0;
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;
  int index = 0;
  unsigned upem = 1000;
  // table offsets inside the file for quick reads (0 when absent)
  uint32_t faceOffset = 0;  // offset of this face's offset table (0 for a plain file)
  std::mutex lock;
  OpenFace() = default;
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;
  ~OpenFace();
};
// Opens (or finds in the cache) the face at path/index; null when the file cannot be read.
std::shared_ptr<OpenFace> Open(const std::string& path, int index);

// Case-insensitive comparison of family names (ASCII and full-width Latin folded).
bool SameName(const std::u16string& a, const std::u16string& b);

}  // namespace qxvfonts
