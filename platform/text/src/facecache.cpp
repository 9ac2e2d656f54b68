// The installed faces: fontconfig's list of scalable TrueType/OpenType files, each face described
// by FreeType from its own tables (family = name ID 1, as GDI lists it) or taken from the
// description cache when the cache holds the face with its file unchanged.
#include "facecache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include "qxvfontlibs.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include "wstr.h"

namespace qxvfonts {

namespace {

// The whole file in one read of its size (the caches are read at every process start).
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  return size == 0 || in.read(bytes->data(), size).gcount() == size;
}

// ---- description from the font's tables ----

std::u16string DecodeName(const FT_SfntName& n) {
  std::u16string s;
  if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) s.push_back(char16_t((n.string[i] << 8) | n.string[i + 1]));
  } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
    for (FT_UInt i = 0; i < n.string_len; i++) s.push_back(char16_t(n.string[i]));  // ASCII part of Mac Roman
  }
  return s;
}

// Windows character sets named by the OS/2 code-page bits.
void CharsetsFromCodePages(FaceInfo& f) {
  static const struct {
    int bit;
    uint8_t charset;
  } kBits[] = {{0, 0},    {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178}, {7, 186},
               {8, 163},  {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2}};
  for (const auto& b : kBits)
    if (f.codePages[0] & (1u << b.bit)) f.charsets.push_back(b.charset);
  if (f.charsets.empty()) f.charsets.push_back(0);
}

void ReadMetrics(FT_Face face, FaceMetrics& m) {
  m.upem = face->units_per_EM ? face->units_per_EM : 1000;
  if (auto* os2 = static_cast<TT_OS2*>(FreeType().FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    m.hasOs2 = true;
    m.os2Version = os2->version;
    m.winAscent = os2->usWinAscent;
    m.winDescent = os2->usWinDescent;
    m.avgCharWidth = os2->xAvgCharWidth;
    m.firstChar = os2->usFirstCharIndex;
    m.lastChar = os2->usLastCharIndex;
    m.breakChar = os2->usBreakChar;
    m.defaultChar = os2->usDefaultChar;
    m.familyClass = os2->sFamilyClass;
  }
  if (auto* hhea = static_cast<TT_HoriHeader*>(FreeType().FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    m.hasHhea = true;
    m.ascender = hhea->Ascender;
    m.descender = hhea->Descender;
    m.lineGap = hhea->Line_Gap;
  }
  m.bboxXMin = int32_t(face->bbox.xMin);
  m.bboxXMax = int32_t(face->bbox.xMax);
}

// ---- the cache file ----

constexpr char kMagic[8] = {'Q', 'X', 'V', 'F', 'A', 'C', 'E', 'S'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxFaces = 1u << 20;
constexpr uint32_t kMaxText = 1u << 16;

struct Writer {
  std::string out;
  void U32(uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void U64(uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void Bytes(const void* p, size_t n) {
    U32(uint32_t(n));
    out.append(static_cast<const char*>(p), n);
  }
  void Str(const std::string& s) { Bytes(s.data(), s.size()); }
  void Str16(const std::u16string& s) { Bytes(s.data(), s.size() * 2); }
};

struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;
  explicit Reader(const std::string& s) : in(s) {}
  bool Take(void* p, size_t n) {
    if (!ok || n > in.size() - at) return ok = false;
    memcpy(p, in.data() + at, n);
    at += n;
    return true;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    Take(&v, 8);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  // A counted run of bytes, seen in place.
  std::string_view View() {
    uint32_t n = U32();
    if (!ok || n > kMaxText || n > in.size() - at) {
      ok = false;
      return std::string_view();
    }
    std::string_view s(in.data() + at, n);
    at += n;
    return s;
  }
  std::string Raw() { return std::string(View()); }
  std::u16string Str16() {
    std::string_view raw = View();
    if (raw.size() % 2) ok = false;
    std::u16string s(raw.size() / 2, u'\0');
    if (!raw.empty()) memcpy(s.data(), raw.data(), raw.size() / 2 * 2);
    return s;
  }
};

void WriteFace(Writer& w, const CachedFace& c) {
  const FaceInfo& f = c.info;
  const FaceMetrics& m = f.metrics;
  w.U64(c.stamp.size);
  w.U64(uint64_t(c.stamp.mtimeNs));
  w.Str(f.path);
  w.I32(f.index);
  w.U32((f.collection ? 1 : 0) | (f.italic ? 2 : 0) | (f.bold ? 4 : 0) | (f.regular ? 8 : 0) | (f.fixedPitch ? 16 : 0) |
        (f.cff ? 32 : 0) | (m.hasOs2 ? 64 : 0) | (m.hasHhea ? 128 : 0) | (c.unusable ? 256 : 0));
  w.Str16(f.family);
  w.U32(uint32_t(f.aliases.size()));
  for (const auto& a : f.aliases) w.Str16(a);
  w.Str16(f.style);
  w.Str16(f.fullName);
  w.I32(f.weight);
  for (uint32_t v : f.codePages) w.U32(v);
  for (uint32_t v : f.unicodeRanges) w.U32(v);
  w.Bytes(f.charsets.data(), f.charsets.size());
  w.U32(m.upem);
  w.U32(m.os2Version);
  w.U32(m.winAscent);
  w.U32(m.winDescent);
  w.I32(m.avgCharWidth);
  w.U32(m.firstChar);
  w.U32(m.lastChar);
  w.U32(m.breakChar);
  w.U32(m.defaultChar);
  w.I32(m.familyClass);
  w.I32(m.ascender);
  w.I32(m.descender);
  w.I32(m.lineGap);
  w.I32(m.bboxXMin);
  w.I32(m.bboxXMax);
}

bool ReadFace(Reader& r, CachedFace& c) {
  FaceInfo& f = c.info;
  FaceMetrics& m = f.metrics;
  c.stamp.size = r.U64();
  c.stamp.mtimeNs = int64_t(r.U64());
  f.path = r.Raw();
  f.index = r.I32();
  uint32_t flags = r.U32();
  f.collection = flags & 1;
  f.italic = flags & 2;
  f.bold = flags & 4;
  f.regular = flags & 8;
  f.fixedPitch = flags & 16;
  f.cff = flags & 32;
  m.hasOs2 = flags & 64;
  m.hasHhea = flags & 128;
  c.unusable = flags & 256;
  f.family = r.Str16();
  uint32_t aliases = r.U32();
  if (aliases > 256) return false;
  for (uint32_t i = 0; i < aliases && r.ok; i++) f.aliases.push_back(r.Str16());
  f.style = r.Str16();
  f.fullName = r.Str16();
  f.weight = r.I32();
  for (uint32_t& v : f.codePages) v = r.U32();
  for (uint32_t& v : f.unicodeRanges) v = r.U32();
  std::string_view cs = r.View();
  f.charsets.assign(cs.begin(), cs.end());
  m.upem = r.U32();
  m.os2Version = uint16_t(r.U32());
  m.winAscent = uint16_t(r.U32());
  m.winDescent = uint16_t(r.U32());
  m.avgCharWidth = int16_t(r.I32());
  m.firstChar = uint16_t(r.U32());
  m.lastChar = uint16_t(r.U32());
  m.breakChar = uint16_t(r.U32());
  m.defaultChar = uint16_t(r.U32());
  m.familyClass = int16_t(r.I32());
  m.ascender = int16_t(r.I32());
  m.descender = int16_t(r.I32());
  m.lineGap = int16_t(r.I32());
  m.bboxXMin = r.I32();
  m.bboxXMax = r.I32();
  // What the catalogue relies on: a file, a family, at least one character set, a usable em.
  if (!r.ok || f.path.empty() || f.index < 0) return false;
  return c.unusable || (!f.family.empty() && !f.charsets.empty() && m.upem > 0 && m.upem <= 16384);
}

// ---- the list ----

struct ListedFace {
  std::string file;
  int index;
  bool operator<(const ListedFace& o) const { return file != o.file ? file < o.file : index < o.index; }
  bool operator==(const ListedFace& o) const { return file == o.file && index == o.index; }
};

// The scalable TrueType and CFF faces fontconfig lists (its own cache answers without opening
// font files). `watched` receives the files and folders the list depends on: fontconfig's
// configuration files and their folders, its font folders and the user's places for either.
std::vector<ListedFace> ListInstalledFaces(std::vector<std::string>* watched) {
  std::vector<ListedFace> files;
  FcConfig* config = Fontconfig().FcInitLoadConfigAndFonts();
  FcPattern* pat = Fontconfig().FcPatternCreate();
  Fontconfig().FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = Fontconfig().FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = Fontconfig().FcFontList(config, pat, os);
  for (int i = 0; set && i < set->nfont; i++) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (Fontconfig().FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    Fontconfig().FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    if (Fontconfig().FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
        strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
      continue;  // Type 1 and bitmap formats are not offered, as GDI offers only outline sfnt faces here
    files.push_back({reinterpret_cast<const char*>(file), index & 0xFFFF});
  }
  if (watched && config) {
    auto add = [&](FcStrList* list, bool withFolder) {
      if (!list) return;
      while (FcChar8* item = Fontconfig().FcStrListNext(list)) {
        std::string path = reinterpret_cast<const char*>(item);
        watched->push_back(path);
        size_t slash = path.rfind('/');
        if (withFolder && slash != std::string::npos && slash > 0) watched->push_back(path.substr(0, slash));
      }
      Fontconfig().FcStrListDone(list);
    };
    add(Fontconfig().FcConfigGetConfigFiles(config), true);
    add(Fontconfig().FcConfigGetConfigDirs(config), false);
    add(Fontconfig().FcConfigGetFontDirs(config), false);
    if (std::string library = FontconfigFile(); !library.empty()) watched->push_back(library);
  }
  if (set) Fontconfig().FcFontSetDestroy(set);
  Fontconfig().FcObjectSetDestroy(os);
  Fontconfig().FcPatternDestroy(pat);
  Fontconfig().FcConfigDestroy(config);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

// The folders up to a cache file, made private to the user as a cache folder is.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

// A cache file written whole: a temporary file renamed over the old one, with its folders made.
// Another process may write the same file at the same time: the last rename wins whole.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  MakeFolders(path);
  std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// ---- the listing cache: fontconfig's list kept with the state of what it was made from ----

constexpr char kListMagic[8] = {'Q', 'X', 'V', 'F', 'L', 'I', 'S', 'T'};
constexpr uint32_t kListVersion = 1;
constexpr uint32_t kMaxWatched = 1u << 16;

// What else decides fontconfig's answer: its version and the variables it reads. The version is
// the one this code was built with: asking the library would load it in every process that
// lists fonts. The file fontconfig was loaded from is one of the watched files, so that another
// version or build of it installed later is a change as well.
std::string ListingEnvironment() {
  std::string key = "fontconfig " + std::to_string(FC_VERSION) + "\n";
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME"}) {
    const char* value = getenv(name);
    key += name;
    key += value ? "=" + std::string(value) : std::string(" unset");
    key += "\n";
  }
  return key;
}

// The user's places that fontconfig reads when they exist: watched whether they exist or not, so
// that a configuration or font folder made later is noticed.
void AddUserPlaces(std::vector<std::string>* watched) {
  const char* home = getenv("HOME");
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* data = getenv("XDG_DATA_HOME");
  std::string h = home && *home == '/' ? home : "";
  std::string c = config && *config == '/' ? config : (h.empty() ? "" : h + "/.config");
  std::string d = data && *data == '/' ? data : (h.empty() ? "" : h + "/.local/share");
  if (!c.empty()) {
    watched->push_back(c + "/fontconfig");
    watched->push_back(c + "/fontconfig/conf.d");
    watched->push_back(c + "/fontconfig/fonts.conf");
  }
  if (!d.empty()) watched->push_back(d + "/fonts");
  if (!h.empty()) {
    watched->push_back(h + "/.fonts");
    watched->push_back(h + "/.fonts.conf");
    watched->push_back(h + "/.fonts.conf.d");
  }
}

// A missing path has its own stamp, so that its coming into being is a change.
FileStamp WatchStamp(const std::string& path) {
  FileStamp stamp;
  if (!StampOf(path, &stamp)) stamp = FileStamp{UINT64_MAX, -1};
  return stamp;
}

std::string ListCachePath(const std::string& faceCachePath) {
  return faceCachePath.empty() ? std::string() : faceCachePath + ".list";
}

// The cached listing, when it was made under the same environment and nothing it depends on
// changed since; false otherwise.
bool LoadListing(const std::string& path, std::vector<ListedFace>* out) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  Reader r(bytes);
  char magic[8];
  if (!r.Take(magic, 8) || memcmp(magic, kListMagic, 8) != 0 || r.U32() != kListVersion) return false;
  if (r.View() != ListingEnvironment() || !r.ok) return false;
  uint32_t watched = r.U32();
  if (!r.ok || watched > kMaxWatched) return false;
  for (uint32_t i = 0; i < watched; i++) {
    std::string file = r.Raw();
    FileStamp was;
    was.size = r.U64();
    was.mtimeNs = int64_t(r.U64());
    if (!r.ok || !(WatchStamp(file) == was)) return false;
  }
  uint32_t n = r.U32();
  if (!r.ok || n > kMaxFaces) return false;
  std::vector<ListedFace> faces;
  for (uint32_t i = 0; i < n && r.ok; i++) {
    std::string file = r.Raw();
    int index = r.I32();
    faces.push_back({file, index});
  }
  if (!r.ok || r.at != bytes.size()) return false;
  *out = std::move(faces);
  return true;
}

void SaveListing(const std::string& path, const std::vector<std::string>& watched, const std::vector<ListedFace>& faces) {
  Writer w;
  w.out.append(kListMagic, 8);
  w.U32(kListVersion);
  w.Str(ListingEnvironment());
  std::vector<std::string> unique = watched;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  w.U32(uint32_t(unique.size()));
  // A folder changed within the last seconds may change again within the same time stamp: the
  // listing is then not kept, and the next process asks fontconfig again.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t recent = (int64_t(now.tv_sec) - 2) * 1000000000;
  for (const std::string& file : unique) {
    FileStamp stamp = WatchStamp(file);
    if (stamp.mtimeNs > recent) return;
    w.Str(file);
    w.U64(stamp.size);
    w.U64(uint64_t(stamp.mtimeNs));
  }
  w.U32(uint32_t(faces.size()));
  for (const ListedFace& f : faces) {
    w.Str(f.file);
    w.I32(f.index);
  }
  WriteWhole(path, w.out);
}

// The installed faces: from the listing cache when it is current, else from fontconfig (and the
// listing cache written again).
std::vector<ListedFace> CurrentListing(const std::string& faceCachePath) {
  const std::string listPath = ListCachePath(faceCachePath);
  std::vector<ListedFace> listed;
  if (!listPath.empty() && LoadListing(listPath, &listed)) return listed;
  std::vector<std::string> watched;
  listed = ListInstalledFaces(listPath.empty() ? nullptr : &watched);
  if (!listPath.empty()) {
    AddUserPlaces(&watched);
    SaveListing(listPath, watched, listed);
  }
  return listed;
}

}  // namespace

bool StampOf(const std::string& file, FileStamp* out) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return false;
  out->size = uint64_t(st.st_size);
  out->mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

std::string FaceCachePath() {
  std::string dir;
  if (const char* xdg = getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') dir = xdg;
  else if (const char* home = getenv("HOME"); home && *home == '/') dir = std::string(home) + "/.cache";
  if (dir.empty()) return std::string();
  return dir + "/qxv/fontfaces.cache";
}

bool LoadFaceCache(const std::string& path, std::vector<CachedFace>* out) {
  out->clear();
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  Reader r(bytes);
  char magic[8];
  if (!r.Take(magic, 8) || memcmp(magic, kMagic, 8) != 0 || r.U32() != kVersion) return false;
  uint32_t n = r.U32();
  if (!r.ok || n > kMaxFaces) return false;
  std::vector<CachedFace> faces;
  for (uint32_t i = 0; i < n; i++) {
    CachedFace c;
    if (!ReadFace(r, c)) return false;
    faces.push_back(std::move(c));
  }
  if (r.at != bytes.size()) return false;  // trailing bytes: not a file this code wrote
  *out = std::move(faces);
  return true;
}

bool SaveFaceCache(const std::string& path, const std::vector<CachedFace>& faces) {
  if (path.empty()) return false;
  Writer w;
  w.out.append(kMagic, 8);
  w.U32(kVersion);
  w.U32(uint32_t(faces.size()));
  for (const CachedFace& c : faces) WriteFace(w, c);
  return WriteWhole(path, w.out);
}

bool DescribeFace(FT_Library lib, const std::string& path, int index, FaceInfo& f, int* faceCount) {
  FT_Face face = nullptr;
  if (FreeType().FT_New_Face(lib, path.c_str(), index, &face) != 0) return false;
  if (faceCount) *faceCount = int(face->num_faces);
  bool ok = FT_IS_SFNT(face) && FT_IS_SCALABLE(face);
  if (ok) {
    f.path = path;
    f.index = index;
    f.collection = face->num_faces > 1 || (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".ttc") == 0);
    std::u16string family, familyAny, style, full;
    FT_UInt count = FreeType().FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; i++) {
      FT_SfntName n;
      if (FreeType().FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
      std::u16string s = DecodeName(n);
      if (s.empty()) continue;
      bool win = n.platform_id == TT_PLATFORM_MICROSOFT;
      bool us = win && n.language_id == 0x0409;
      if (n.name_id == TT_NAME_ID_FONT_FAMILY) {
        if (us) family = s;
        if (familyAny.empty() || (win && !us && family.empty())) familyAny = s;
        if (std::find(f.aliases.begin(), f.aliases.end(), s) == f.aliases.end()) f.aliases.push_back(s);
      } else if (n.name_id == TT_NAME_ID_FONT_SUBFAMILY && (us || style.empty())) {
        style = s;
      } else if (n.name_id == TT_NAME_ID_FULL_NAME && (us || full.empty())) {
        full = s;
      }
    }
    if (family.empty()) family = familyAny;
    if (family.empty() && face->family_name)
      for (const char* p = face->family_name; *p; p++) family.push_back(char16_t(uint8_t(*p)));
    f.family = family;
    f.style = style.empty() ? u"Regular" : style;
    f.fullName = full.empty() ? family : full;
    auto* os2 = static_cast<TT_OS2*>(FreeType().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* head = static_cast<TT_Header*>(FreeType().FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (os2 && os2->version != 0xFFFF) {
      f.weight = os2->usWeightClass ? os2->usWeightClass : 400;
      f.italic = (os2->fsSelection & 0x01) != 0;
      f.bold = (os2->fsSelection & 0x20) != 0;
      f.regular = (os2->fsSelection & 0x40) != 0;
      f.codePages[0] = os2->ulCodePageRange1;
      f.codePages[1] = os2->ulCodePageRange2;
      f.unicodeRanges[0] = os2->ulUnicodeRange1;
      f.unicodeRanges[1] = os2->ulUnicodeRange2;
      f.unicodeRanges[2] = os2->ulUnicodeRange3;
      f.unicodeRanges[3] = os2->ulUnicodeRange4;
    } else if (head) {
      f.bold = (head->Mac_Style & 1) != 0;
      f.italic = (head->Mac_Style & 2) != 0;
      f.weight = f.bold ? 700 : 400;
      f.regular = !f.bold && !f.italic;
    }
    if (!f.bold && !f.italic && !f.regular && f.weight < 600) f.regular = true;
    f.fixedPitch = FT_IS_FIXED_WIDTH(face);
    const char* fmt = FreeType().FT_Get_Font_Format(face);
    f.cff = fmt && strcmp(fmt, "CFF") == 0;
    CharsetsFromCodePages(f);
    ReadMetrics(face, f.metrics);
    ok = !f.family.empty();
  }
  FreeType().FT_Done_Face(face);
  return ok;
}

std::vector<FaceInfo> DescribeInstalledFaces(const std::string& cachePath, size_t* describedFromFiles) {
  std::vector<ListedFace> listed = CurrentListing(cachePath);
  std::vector<CachedFace> entries;
  if (!cachePath.empty()) LoadFaceCache(cachePath, &entries);
  // The cache is written in the listing's order, so a face's entry is first looked for at the
  // face's own place; only a cache written from another listing needs the look-up by file and
  // index (built on the first miss; the first entry of a file and index counts).
  std::map<std::pair<std::string_view, int>, size_t> byFace;
  bool byFaceBuilt = false;
  auto entryOf = [&](size_t at, const ListedFace& l) -> size_t {
    if (at < entries.size() && entries[at].info.index == l.index && entries[at].info.path == l.file) {
      if (!byFaceBuilt) return at;
      auto first = byFace.find({l.file, l.index});
      if (first != byFace.end()) return first->second;
    }
    if (!byFaceBuilt) {
      for (size_t k = 0; k < entries.size(); k++)
        byFace.emplace(std::make_pair(std::string_view(entries[k].info.path), entries[k].info.index), k);
      byFaceBuilt = true;
    }
    auto it = byFace.find({l.file, l.index});
    return it == byFace.end() ? SIZE_MAX : it->second;
  };
  // Entries are moved into `current`, each once: where one serves a second listed face, that
  // face copies it from its place in `current`.
  const size_t kNotMoved = SIZE_MAX;
  std::vector<size_t> movedTo(entries.size(), kNotMoved);
  std::vector<CachedFace> current;
  current.reserve(listed.size());
  FT_Library lib = nullptr;
  size_t described = 0;
  bool changed = entries.size() != listed.size();
  for (size_t at = 0; at < listed.size(); at++) {
    const ListedFace& l = listed[at];
    FileStamp stamp;
    if (!StampOf(l.file, &stamp)) {
      changed = true;
      continue;
    }
    size_t k = entryOf(at, l);
    if (k != SIZE_MAX && entries[k].stamp == stamp) {
      if (movedTo[k] != kNotMoved) {
        current.push_back(current[movedTo[k]]);
      } else {
        movedTo[k] = current.size();
        current.push_back(std::move(entries[k]));
      }
      continue;
    }
    changed = true;
    if (!lib && FreeType().FT_Init_FreeType(&lib) != 0) break;
    FaceInfo f;
    described++;
    if (!DescribeFace(lib, l.file, l.index, f, nullptr)) {
      // Not offered; remembered as such, so that it is not read again while the file is unchanged.
      CachedFace none;
      none.stamp = stamp;
      none.unusable = true;
      none.info.path = l.file;
      none.info.index = l.index;
      current.push_back(std::move(none));
      continue;
    }
    current.push_back({stamp, std::move(f), false});
  }
  if (lib) FreeType().FT_Done_FreeType(lib);
  if (changed && !cachePath.empty()) SaveFaceCache(cachePath, current);
  if (describedFromFiles) *describedFromFiles = described;
  std::vector<FaceInfo> out;
  out.reserve(current.size());
  for (CachedFace& c : current)
    if (!c.unusable) out.push_back(std::move(c.info));
  return out;
}

}  // namespace qxvfonts
