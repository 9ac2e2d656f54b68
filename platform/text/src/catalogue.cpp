// The installed-font catalogue: fontconfig finds the scalable TrueType/OpenType files, FreeType
// reads the names and OS/2 values that Windows callers see (family = name ID 1, as GDI lists it).
#include "qxvfonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <memory>
#include <cstring>
#include <set>

namespace qxvfonts {

namespace {

std::mutex gCatalogueLock;
std::vector<FaceInfo>* gCatalogue = nullptr;
// Lists replaced by a rebuild stay alive to the end of the process (callers may still hold
// pointers into them); kept here, they are owned rather than leaked.
std::vector<std::unique_ptr<std::vector<FaceInfo>>> gRetiredCatalogues;
std::vector<std::string> gPrivateFiles;

char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0xFF41 + u'A';  // full-width a-z
  if (c >= 0xFF21 && c <= 0xFF3A) return c - 0xFF21 + u'A';  // full-width A-Z
  if (c == 0x3000) return u' ';                              // ideographic space
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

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

bool Describe(FT_Library lib, const std::string& path, int index, FaceInfo& f, int* faceCount) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face) != 0) return false;
  if (faceCount) *faceCount = int(face->num_faces);
  bool ok = FT_IS_SFNT(face) && FT_IS_SCALABLE(face);
  if (ok) {
    f.path = path;
    f.index = index;
    f.collection = face->num_faces > 1 || (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".ttc") == 0);
    std::u16string family, familyAny, style, full;
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; i++) {
      FT_SfntName n;
      if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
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
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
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
    const char* fmt = FT_Get_Font_Format(face);
    f.cff = fmt && strcmp(fmt, "CFF") == 0;
    CharsetsFromCodePages(f);
    ok = !f.family.empty();
  }
  FT_Done_Face(face);
  return ok;
}

void AddFile(FT_Library lib, std::vector<FaceInfo>& out, const std::string& path, int index, bool priv) {
  FaceInfo f;
  if (!Describe(lib, path, index, f, nullptr)) return;
  f.privateFont = priv;
  for (const FaceInfo& e : out)
    if (e.path == f.path && e.index == f.index) return;
  out.push_back(std::move(f));
}

std::vector<FaceInfo>* Build() {
  auto* out = new std::vector<FaceInfo>();
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pat, os);
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  std::vector<std::pair<std::string, int>> files;
  for (int i = 0; set && i < set->nfont; i++) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
        strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
      continue;  // Type 1 and bitmap formats are not offered, as GDI offers only outline sfnt faces here
    files.emplace_back(reinterpret_cast<const char*>(file), index & 0xFFFF);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  for (auto& [file, index] : files) AddFile(lib, *out, file, index, false);
  for (const std::string& p : gPrivateFiles) {
    int n = 1;
    FaceInfo probe;
    Describe(lib, p, 0, probe, &n);
    for (int i = 0; i < n; i++) AddFile(lib, *out, p, i, true);
  }
  FT_Done_FreeType(lib);
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  // A stable order: by family, then by weight and slant, as the font list is shown.
  std::stable_sort(out->begin(), out->end(), [](const FaceInfo& a, const FaceInfo& b) {
    if (a.family != b.family) return a.family < b.family;
    if (a.italic != b.italic) return !a.italic;
    return a.weight < b.weight;
  });
  return out;
}

}  // namespace

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

const std::vector<FaceInfo>& Catalogue() {
  std::lock_guard<std::mutex> g(gCatalogueLock);
  if (!gCatalogue) gCatalogue = Build();
  return *gCatalogue;
}

int AddPrivateFontFile(const std::string& path) {
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  int n = 0;
  FaceInfo probe;
  bool ok = Describe(lib, path, 0, probe, &n);
  FT_Done_FreeType(lib);
  if (!ok) return 0;
  std::lock_guard<std::mutex> g(gCatalogueLock);
  if (std::find(gPrivateFiles.begin(), gPrivateFiles.end(), path) == gPrivateFiles.end()) gPrivateFiles.push_back(path);
  // Rebuilt on next use. The old list is kept alive: callers may still hold pointers into it.
  if (gCatalogue) gRetiredCatalogues.emplace_back(gCatalogue);
  gCatalogue = nullptr;
  return n;
}

bool RemovePrivateFontFile(const std::string& path) {
  std::lock_guard<std::mutex> g(gCatalogueLock);
  auto it = std::find(gPrivateFiles.begin(), gPrivateFiles.end(), path);
  if (it == gPrivateFiles.end()) return false;
  gPrivateFiles.erase(it);
  if (gCatalogue) gRetiredCatalogues.emplace_back(gCatalogue);
  gCatalogue = nullptr;
  return true;
}

std::vector<const FaceInfo*> FamilyFaces(const std::u16string& family) {
  std::vector<const FaceInfo*> out;
  if (family.empty()) return out;
  for (const FaceInfo& f : Catalogue()) {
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
