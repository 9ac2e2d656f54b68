// Fonts: substitution of Windows face names, metrics and widths against FreeType's reading of
// the same file, simulated styles, enumeration, raw table data of a collection face, DrawTextW.
#include "test_support.h"

#include "qxvtextcapture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// FreeType opens these paths directly, so they have to name the files that GDI resolves "Arial"
// and "Liberation Serif" to. If the two sides read different files, the comparisons below would
// mean nothing.
const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char* kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// A negative height asks for an em of that many pixels, not a cell height, so -20 gives a 20-pixel
// em. The caller owns the returned font and has to select it out of the device context before
// deleting it.
HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL, int charset = DEFAULT_CHARSET,
               int pitchFamily = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = BYTE(charset);
  lf.lfPitchAndFamily = BYTE(pitchFamily);
  // Stops at 31 units so that the last element of the zeroed 32-unit array remains as the
  // terminator.
  for (int i = 0; face[i] && i < 31; i++) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// Reports the face the device context has realized, which after substitution differs from the name
// in the LOGFONTW. A failed call leaves the buffer unset, so it is turned into an empty string and
// not read.
std::u16string FaceOf(HDC dc) {
  WCHAR name[64];
  int n = GetTextFaceW(dc, 64, name);
  return n > 0 ? std::u16string(name) : std::u16string();
}

// One request, made of face name, character set and pitch and family bits, with the installed
// family it has to end up as.
struct SubstCase {
  const char16_t* face;
  int charset, pitchFamily;
  const char16_t* family;
};

// The rows differ in one respect at a time. "No Such Face" falls back to sans, serif or mono
// depending only on the pitch and family bits, and "Arial" moves from Liberation Sans to
// IPAPGothic when only the character set changes. The second "arial" row checks that names match
// without regard to case.
TEST(FontTest, WindowsFaceNamesResolveThroughTheSubstitutionTable) {
  const SubstCase cases[] = {
      {u"Arial", DEFAULT_CHARSET, 0, u"Liberation Sans"},
      {u"arial", DEFAULT_CHARSET, 0, u"Liberation Sans"},
      {u"Times New Roman", DEFAULT_CHARSET, 0, u"Liberation Serif"},
      {u"Courier New", DEFAULT_CHARSET, 0, u"Liberation Mono"},
      {u"MS Shell Dlg", DEFAULT_CHARSET, 0, u"Liberation Sans"},
      {u"Tahoma", DEFAULT_CHARSET, 0, u"DejaVu Sans"},
      {u"MS Gothic", SHIFTJIS_CHARSET, 0, u"IPAGothic"},
      {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, 0, u"IPAPGothic"},
      {u"MS Mincho", SHIFTJIS_CHARSET, 0, u"IPAMincho"},
      {u"Meiryo", DEFAULT_CHARSET, 0, u"IPAPGothic"},
      {u"IPAゴシック", DEFAULT_CHARSET, 0, u"IPAGothic"},  // an installed family by its Japanese name
      {u"No Such Face", DEFAULT_CHARSET, 0, u"Liberation Sans"},
      {u"No Such Face", DEFAULT_CHARSET, FF_ROMAN, u"Liberation Serif"},
      {u"No Such Face", DEFAULT_CHARSET, FIXED_PITCH | FF_MODERN, u"Liberation Mono"},
      {u"Arial", SHIFTJIS_CHARSET, 0, u"IPAPGothic"},  // the substitute cannot show the set
      {u"", DEFAULT_CHARSET, 0, u"Liberation Sans"},
  };
  Canvas c(4, 4);
  for (const SubstCase& s : cases) {
    // The loop variable has to stay a reference: its address minus the start of the array is the
    // row number. With a copy the subtraction would be meaningless.
    SCOPED_TRACE("case " + std::to_string(&s - cases));
    HFONT f = MakeFont(s.face, -16, FW_NORMAL, s.charset, s.pitchFamily);
    HGDIOBJ old = SelectObject(c.dc, f);
    EXPECT_EQ(FaceOf(c.dc), std::u16string(s.family));
    // The previous font goes back first, since a font must not be deleted while a device context
    // still has it selected.
    SelectObject(c.dc, old);
    DeleteObject(f);
  }
}

// Computes the expected values from the font's unscaled design units and compares them with what
// GDI reports for a 20-pixel em, so hinting in FreeType cannot influence the expectation.
TEST(FontTest, MetricsExtentsAndAbcWidthsAgreeWithFreeType) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, kSans, 0, &face), 0);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Pixels per design unit. With 2048 units to the em, an advance of 1366 units becomes 1366 * 20
  // / 2048 = 13.34 pixels, which rounds to 13.
  const double em = 20, s = em / face->units_per_EM;
  // The advance of one character in whole pixels. Loading a character replaces the contents of the
  // face's single glyph slot, so whatever is read from the slot belongs to the last character
  // loaded.
  auto advance = [&](char16_t ch) {
    FT_Load_Char(face, ch, FT_LOAD_NO_SCALE);
    return int(std::lround(face->glyph->advance.x * s));
  };

  Canvas c(4, 4);
  HFONT f = MakeFont(u"Arial", -20);
  SelectObject(c.dc, f);
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_EQ(tm.tmAscent, std::lround(os2->usWinAscent * s));
  EXPECT_EQ(tm.tmDescent, std::lround(os2->usWinDescent * s));
  // Cell height less internal leading is the em height, which has to be exactly the 20 pixels
  // requested by the height of -20.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);

  const char16_t* text = u"Hello, World";
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text, 12, &sz));
  int sum = 0;
  // Each advance is rounded before it is added, because GDI places glyphs at whole pixels. Two
  // advances of 9.4 give 9 + 9 = 18, while rounding their sum of 18.8 would give 19.
  for (int i = 0; i < 12; i++) sum += advance(text[i]);
  EXPECT_EQ(sz.cx, sum);
  EXPECT_EQ(sz.cy, tm.tmHeight);

  ABC abc[3];
  // The character range includes both ends, so 'W' to 'Y' fills three entries.
  ASSERT_TRUE(GetCharABCWidthsW(c.dc, 'W', 'Y', abc));
  for (int i = 0; i < 3; i++) {
    char16_t ch = char16_t('W' + i);
    // abcB is unsigned while abcA and abcC can be negative. The cast keeps the sum in signed
    // arithmetic.
    EXPECT_EQ(abc[i].abcA + int(abc[i].abcB) + abc[i].abcC, advance(ch));
    FT_Load_Char(face, ch, FT_LOAD_NO_SCALE);
    // The left bearing is rounded down, not to nearest, so the black box starts at or before the
    // outline: 0.7 gives 0 and -0.2 gives -1.
    EXPECT_EQ(abc[i].abcA, int(std::floor(face->glyph->metrics.horiBearingX * s)));
  }
  // The index comes from FreeType's reading of the file, so this also checks that GDI numbers
  // glyphs as the font file does. With an index array passed, the first-glyph argument of 0 plays
  // no part.
  WORD glyph = WORD(FT_Get_Char_Index(face, 'W'));
  ABC byGlyph;
  ASSERT_TRUE(GetCharABCWidthsI(c.dc, 0, 1, &glyph, &byGlyph));
  EXPECT_EQ(byGlyph.abcB, abc[0].abcB);

  // A null buffer asks for the size needed. It exceeds the structure because the name strings are
  // stored behind it.
  UINT need = GetOutlineTextMetricsW(c.dc, 0, nullptr);
  ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
  std::vector<BYTE> buf(need);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
  ASSERT_EQ(GetOutlineTextMetricsW(c.dc, need, otm), need);
  EXPECT_EQ(otm->otmEMSquare, face->units_per_EM);
  EXPECT_EQ(otm->otmfsType, os2->fsType);
  // The name members hold byte offsets from the start of the buffer, not pointers, so the offset
  // has to be added to the buffer's address before the string can be read.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data() + uintptr_t(otm->otmpFaceName))),
            u"Liberation Sans");
  // A buffer of just the structure is filled as far as it goes.
  OUTLINETEXTMETRICW small;
  EXPECT_EQ(GetOutlineTextMetricsW(c.dc, sizeof(small), &small), UINT(sizeof(small)));
  EXPECT_EQ(small.otmEMSquare, face->units_per_EM);
  // Selecting a stock font releases the test's font from the device context, so that it can be
  // deleted.
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// For TrueType faces the metrics argument points at the larger NEWTEXTMETRICEXW, and the style
// flags exist only there, hence the cast. Returning nonzero keeps the enumeration going.
int CALLBACK CollectStyles(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM param) {
  auto* out = reinterpret_cast<std::vector<std::pair<DWORD, DWORD>>*>(param);
  out->push_back({reinterpret_cast<const NEWTEXTMETRICEXW*>(tm)->ntmTm.ntmFlags, type});
  return 1;
}

// Counts its calls through the parameter and returns 0, which ends the enumeration and becomes the
// return value of the enumerating function.
int CALLBACK StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return 0;
}

TEST(FontTest, EnumerationListsFacesWithTheirStyleFlags) {
  Canvas c(4, 4);
  LOGFONTW lf{};
  // A specific character set keeps the result to one entry per style. DEFAULT_CHARSET could report
  // a face again for each character set it supports, and the count of four would not hold.
  lf.lfCharSet = ANSI_CHARSET;
  std::u16string fam = u"Liberation Sans";
  for (size_t i = 0; i < fam.size(); i++) lf.lfFaceName[i] = fam[i];
  std::vector<std::pair<DWORD, DWORD>> styles;
  EnumFontFamiliesExW(c.dc, &lf, CollectStyles, reinterpret_cast<LPARAM>(&styles), 0);
  ASSERT_EQ(styles.size(), 4u);  // regular, bold, italic, bold italic
  int regular = 0, boldItalic = 0;
  for (auto& [flags, type] : styles) {
    EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
    // The comparison turns the masked bit into 0 or 1, so the sum counts faces and does not add up
    // flag values.
    regular += (flags & NTM_REGULAR) != 0;
    boldItalic += (flags & NTM_BOLD) && (flags & NTM_ITALIC);
  }
  EXPECT_EQ(regular, 1);
  EXPECT_EQ(boldItalic, 1);

  // A Windows name is not an installed family: nothing is enumerated for it.
  LOGFONTW arial{};
  arial.lfCharSet = DEFAULT_CHARSET;
  for (int i = 0; u"Arial"[i]; i++) arial.lfFaceName[i] = u"Arial"[i];
  std::vector<std::pair<DWORD, DWORD>> none;
  EnumFontFamiliesExW(c.dc, &arial, CollectStyles, reinterpret_cast<LPARAM>(&none), 0);
  EXPECT_TRUE(none.empty());

  // An empty face name asks for all families, so there is more than one entry to deliver and a
  // count of one shows that the callback's 0 stopped the listing.
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesExW(c.dc, &all, StopAtFirst, reinterpret_cast<LPARAM>(&calls), 0), 0);
  EXPECT_EQ(calls, 1);
}

// The font files mapped into this process, from /proc/self/maps.
std::set<std::string> MappedFontFiles() {
  // A file is usually mapped in several segments, each with its own line. The set reduces them to
  // one path.
  std::set<std::string> out;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // Anonymous mappings and entries such as the stack have no path and are skipped. For the
    // others the path runs from the first slash to the end of the line, so it may contain spaces.
    size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    for (const char* ext : {".ttf", ".otf", ".ttc"})
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) out.insert(path);
  }
  return out;
}

// Carries state into ListFamily and results out of it. mappedBefore has to be filled before the
// enumeration starts, or fonts that were already mapped would be counted as opened by the listing.
struct Listed {
  std::set<std::string> mappedBefore;
  std::vector<std::string> mappedDuring;
  std::vector<std::u16string> families;
  TEXTMETRICW sans{};
  LOGFONTW sansFont{};
};

// Looks at the mappings during each callback and not just after the listing, so a font file that
// is mapped for a while and released before the end can still be noticed.
int CALLBACK ListFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM param) {
  auto* l = reinterpret_cast<Listed*>(param);
  l->families.push_back(lf->lfFaceName);
  if (l->families.back() == u"Liberation Sans") {
    l->sans = *tm;
    l->sansFont = *lf;
  }
  for (const std::string& f : MappedFontFiles())
    if (!l->mappedBefore.count(f)) l->mappedDuring.push_back(f);
  return 1;
}

// Takes a snapshot of the mapped fonts, lists the families, then selects the listed Liberation
// Sans to compare its metrics. The snapshot and listing have to come before that selection,
// because realizing a font may map its file.
TEST(FontTest, ListingTheFamiliesOfTheScreenOpensNoFontFileAndGivesTheSelectedFontsMetrics) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  Listed l;
  l.mappedBefore = MappedFontFiles();
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, ListFamily, reinterpret_cast<LPARAM>(&l)), 1);
  // GoogleTest evaluates the streamed message only when the check fails, and then the vector has
  // at least one element, so front() is valid there.
  EXPECT_TRUE(l.mappedDuring.empty()) << l.mappedDuring.front();
  std::set<std::u16string> unique(l.families.begin(), l.families.end());
  EXPECT_EQ(unique.size(), l.families.size());  // one entry per family
  for (const char16_t* f : {u"Liberation Sans", u"Liberation Serif", u"DejaVu Sans", u"IPAGothic", u"IPAMincho"})
    EXPECT_TRUE(unique.count(f)) << "a family of the required fonts is missing from the listing";
  // Stops the test if the callback never saw the family, since sansFont would still be zeroed and
  // the comparison below would concern some default font.
  ASSERT_EQ(l.sansFont.lfFaceName, std::u16string(u"Liberation Sans"));

  // The metrics the listing gives are those of the same font selected into the DC.
  HFONT font = CreateFontIndirectW(&l.sansFont);
  // The font is made from the LOGFONTW the listing returned, including its height, so both sets of
  // metrics describe the same size.
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW selected{};
  ASSERT_TRUE(GetTextMetricsW(screen, &selected));
  EXPECT_EQ(l.sans.tmHeight, selected.tmHeight);
  EXPECT_EQ(l.sans.tmAscent, selected.tmAscent);
  EXPECT_EQ(l.sans.tmDescent, selected.tmDescent);
  EXPECT_EQ(l.sans.tmInternalLeading, selected.tmInternalLeading);
  EXPECT_EQ(l.sans.tmExternalLeading, selected.tmExternalLeading);
  EXPECT_EQ(l.sans.tmAveCharWidth, selected.tmAveCharWidth);
  EXPECT_EQ(l.sans.tmMaxCharWidth, selected.tmMaxCharWidth);
  EXPECT_EQ(l.sans.tmFirstChar, selected.tmFirstChar);
  EXPECT_EQ(l.sans.tmLastChar, selected.tmLastChar);
  EXPECT_EQ(l.sans.tmBreakChar, selected.tmBreakChar);
  EXPECT_EQ(l.sans.tmPitchAndFamily, selected.tmPitchAndFamily);
  EXPECT_EQ(l.sans.tmCharSet, selected.tmCharSet);
  SelectObject(screen, old);
  DeleteObject(font);
  DeleteDC(screen);
}

// Requests the same family and size at two weights. As the family has no bold face of its own, the
// difference in width comes from the simulation alone.
TEST(FontTest, MissingBoldIsSimulated) {
  Canvas c(4, 4);
  HFONT regular = MakeFont(u"IPAGothic", -16), bold = MakeFont(u"IPAGothic", -16, FW_BOLD);
  SelectObject(c.dc, regular);
  SIZE a;
  GetTextExtentPoint32W(c.dc, u"abc", 3, &a);
  SelectObject(c.dc, bold);
  SIZE b;
  GetTextExtentPoint32W(c.dc, u"abc", 3, &b);
  EXPECT_EQ(b.cx, a.cx + 3);  // an emboldened glyph advances one pixel more
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc, &tm);
  // The metrics have to report the simulated weight and not that of the regular face underneath.
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  OUTLINETEXTMETRICW otm;
  GetOutlineTextMetricsW(c.dc, sizeof(otm), &otm);
  EXPECT_TRUE(otm.otmfsSelection & 0x20);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(regular);
  DeleteObject(bold);
}

// A file that cannot be opened gives an empty vector and no error, so callers check for emptiness
// where it matters.
std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Font files store numbers with the high byte first: 00 01 00 00 reads as 65536. The first byte is
// widened to unsigned before the shift, because a value of 0x80 or more moved up 24 bits would not
// fit a signed int.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
// Overwrites four bytes in place, high byte first. They have to exist already, since the vector is
// not extended.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

// A TrueType collection of whole fonts: the header, then each font's offset table and
// directory with its tables copied after it (offsets from the start of the collection).
std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>>& fonts) {
  // The header takes 12 bytes plus a 4-byte offset for each font. With two fonts that is 20 bytes,
  // so the first font's directory starts at offset 20.
  std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
  memcpy(out.data(), "ttcf", 4);
  Put32(out, 4, 0x00010000);
  Put32(out, 8, uint32_t(fonts.size()));
  for (size_t f = 0; f < fonts.size(); f++) {
    const std::vector<uint8_t>& src = fonts[f];
    uint16_t n = Be16(src.data() + 4);
    size_t dir = out.size();
    Put32(out, 12 + 4 * f, uint32_t(dir));
    // Copies the 12-byte offset table and a 16-byte record for each table. The copied records
    // still hold offsets into the source file until the loop below replaces them.
    out.insert(out.end(), src.begin(), src.begin() + 12 + 16 * n);
    for (uint16_t i = 0; i < n; i++) {
      while (out.size() % 4) out.push_back(0);
      // The record is read from the source, not from the copy: the output vector may move as it
      // grows, which would leave a pointer into it dangling. The offset is at byte 8 of the record
      // and the length at byte 12.
      const uint8_t* e = src.data() + 12 + 16 * i;
      uint32_t off = Be32(e + 8), len = Be32(e + 12);
      Put32(out, dir + 12 + 16 * i + 8, uint32_t(out.size()));
      out.insert(out.end(), src.begin() + off, src.begin() + off + len);
    }
  }
  return out;
}

TEST(FontTest, FontDataOfACollectionFaceBuildsAStandaloneFont) {
  std::vector<uint8_t> bold = ReadFile(kSansBold), serif = ReadFile(kSerif);
  ASSERT_FALSE(serif.empty());
  // The serif font is put second, so its directory is not the first in the file. Reading the first
  // face by mistake would return the bold sans font and fail the checks on the family name.
  std::vector<uint8_t> ttc = MakeCollection({bold, serif});
  std::string path = TestFile("pair.ttc");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the font is registered from it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ttc.data()), std::streamsize(ttc.size()));
  std::u16string wpath(path.begin(), path.end());
  // The result is the number of faces added, one for each font in the collection.
  ASSERT_EQ(AddFontResourceExW(wpath.c_str(), FR_PRIVATE, nullptr), 2);

  Canvas c(4, 4);
  HFONT f = MakeFont(u"Liberation Serif", -16);  // the private face wins over the installed one
  SelectObject(c.dc, f);
  const DWORD kTtcf = 0x66637474;  // the bytes t, t, c, f
  BYTE probe[4];
  // The collection tag addresses the file from its very start, while table 0 used below addresses
  // the selected face from its own directory.
  ASSERT_EQ(GetFontData(c.dc, kTtcf, 0, probe, 4), 4u);
  EXPECT_EQ(memcmp(probe, "ttcf", 4), 0);

  // The consumer's extraction: the face's directory, its tables in directory order at 4-byte
  // aligned offsets, the last table unpadded.
  BYTE countBytes[2];
  // Bytes 4 and 5 of the face's directory are its table count. At the start of the collection the
  // same position lies in the version field and would read as 1.
  ASSERT_EQ(GetFontData(c.dc, 0, 4, countBytes, 2), 2u);
  uint16_t n = uint16_t((countBytes[0] << 8) | countBytes[1]);
  EXPECT_EQ(n, Be16(serif.data() + 4));
  std::vector<uint8_t> out(12 + 16 * size_t(n));
  ASSERT_EQ(GetFontData(c.dc, 0, 0, out.data(), DWORD(out.size())), out.size());
  for (uint16_t i = 0; i < n; i++) {
    size_t e = 12 + 16 * size_t(i);
    uint32_t len = Be32(&out[e + 12]);
    DWORD tag;
    // The tag is copied byte for byte without swapping, which gives the form GetFontData expects,
    // with the first character in the lowest byte as in kTtcf.
    memcpy(&tag, &out[e], 4);
    // The offset returned by GetFontData is replaced by the position in the new font. It is a
    // multiple of 4, because the directory's size is one and each table but the last is padded.
    Put32(out, e + 8, uint32_t(out.size()));
    size_t at = out.size();
    // The vector grows before the address for the read is taken, since resizing may move its
    // storage. The position is kept as an index for the same reason.
    out.resize(at + len);
    ASSERT_EQ(GetFontData(c.dc, tag, 0, out.data() + at, len), len);
    if (i + 1 < n)
      while (out.size() % 4) out.push_back(0);
  }
  // The extracted font is the serif font: same tables, readable on its own.
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  // FreeType does not copy the memory it is given, so the vector has to stay alive and unchanged
  // until the face is closed.
  ASSERT_EQ(FT_New_Memory_Face(lib, out.data(), FT_Long(out.size()), 0, &face), 0);
  EXPECT_STREQ(face->family_name, "Liberation Serif");
  FT_Face orig;
  FT_New_Face(lib, kSerif, 0, &orig);
  EXPECT_EQ(face->num_glyphs, orig->num_glyphs);
  FT_Done_Face(orig);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  // A face of a plain file answers GDI_ERROR for the collection tag.
  HFONT plain = MakeFont(u"DejaVu Sans", -16);
  SelectObject(c.dc, plain);
  EXPECT_EQ(GetFontData(c.dc, kTtcf, 0, probe, 4), GDI_ERROR);
  // With no buffer the call returns the size of the data, which for a font that is not in a
  // collection is the size of the whole file.
  EXPECT_EQ(GetFontData(c.dc, 0, 0, nullptr, 0), DWORD(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").size()));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteObject(plain);
  // Removal takes the same path and flag as the registration, and comes after the fonts using the
  // file were deselected and deleted.
  EXPECT_TRUE(RemoveFontResourceExW(wpath.c_str(), FR_PRIVATE, nullptr));
}

TEST(DrawTextTest, SingleLineCentringEllipsisAndMeasuring) {
  Canvas c(120, 40);
  HFONT f = MakeFont(u"Arial", -12);
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  RECT calc{0, 0, 0, 0};
  // The length of -1 means the string is null-terminated. DT_CALCRECT only writes the extent into
  // the rectangle, which is why an empty one can be passed.
  int h = DrawTextW(c.dc, u"Centre", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  SIZE sz;
  GetTextExtentPoint32W(c.dc, u"Centre", 6, &sz);
  EXPECT_EQ(calc.right, sz.cx);
  EXPECT_EQ(h, sz.cy);
  EXPECT_EQ(InkBox(c, RGB(255, 255, 255)).right, 0);  // measuring draws nothing

  RECT r{0, 0, 120, 40};
  DrawTextW(c.dc, u"Centre", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT ink = InkBox(c, RGB(255, 255, 255));
  // The rectangle's centre is at 60, 20. The tolerances are needed because centring works on the
  // text cell and not the ink: side bearings shift the ink sideways, and a word with no descenders
  // sits above the middle.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 4);

  // DT_MODIFYSTRING writes the shortened text back into the string, so it has to be a writable
  // array with room to spare and not a literal.
  WCHAR text[64] = u"A rather long paper name that does not fit";
  RECT narrow{0, 0, 60, 20};
  DrawTextW(c.dc, text, -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  std::u16string shown(text);
  // Requires at least one character ahead of the dots, and keeps the subtraction below from
  // wrapping around on a shorter string.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  GetTextExtentPoint32W(c.dc, text, int(shown.size()), &sz);
  EXPECT_LE(sz.cx, 60);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// A capture keeps what was drawn as text, in order and on any DC, and only while it is open:
// measuring, glyph-index runs and empty runs are no text.
TEST(TextCaptureTest, KeepsTheTextsDrawnWhileOpen) {
  Canvas c(200, 80);
  HFONT f = MakeFont(u"Arial", -12);
  SelectObject(c.dc, f);
  TextOutW(c.dc, 0, 0, u"before", 6);
  EXPECT_TRUE(QxvEndTextCapture().empty());  // none open
  QxvBeginTextCapture();
  TextOutW(c.dc, 0, 0, u"Custom Size", 11);
  RECT calc{0, 0, 0, 0};
  DrawTextW(c.dc, u"measured only", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  RECT box{0, 20, 200, 80};
  // Without DT_SINGLELINE the newline breaks the text, and the capture is expected to hold one
  // entry for each line drawn.
  DrawTextW(c.dc, u"one\ntwo", -1, &box, 0);
  const WORD glyphs[2] = {36, 37};
  // With ETO_GLYPH_INDEX the string pointer refers to glyph numbers, which have no characters to
  // record.
  ExtTextOutW(c.dc, 0, 40, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 2, nullptr);
  ExtTextOutW(c.dc, 0, 40, 0, nullptr, u"", 0, nullptr);
  // The count of 3 decides what is text, so the capture holds "cut" although the literal is
  // longer. Clipping does not shorten the entry.
  ExtTextOutW(c.dc, 0, 60, ETO_CLIPPED, &box, u"cut short", 3, nullptr);
  EXPECT_EQ(QxvEndTextCapture(), (std::vector<std::u16string>{u"Custom Size", u"one", u"two", u"cut"}));
  TextOutW(c.dc, 0, 0, u"after", 5);
  EXPECT_TRUE(QxvEndTextCapture().empty());
  // Beginning again forgets what an earlier capture kept.
  QxvBeginTextCapture();
  TextOutW(c.dc, 0, 0, u"first", 5);
  // The second begin comes without an end in between, so "first" has to be dropped and not joined
  // with what follows.
  QxvBeginTextCapture();
  TextOutW(c.dc, 0, 0, u"second", 6);
  EXPECT_EQ(QxvEndTextCapture(), (std::vector<std::u16string>{u"second"}));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
