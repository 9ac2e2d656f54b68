// Queries of the selected font (metrics, outline metrics, character widths, glyph indices, raw
// table data) and the enumeration of installed families.
#include "gdi_internal.h"

#include "qxvroot.h"
#include "wstr.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include "qxvfontlibs.h"

#include <cmath>
#include <cstring>

namespace qxvgdi {
namespace {

// Big-endian reads inside a mapped font file.
struct FileBytes {
  const uint8_t* p;
  size_t size;
};
// Reads past the end give 0 instead of touching memory outside the file, so a truncated font shows
// up as zero counts and unmatched tags.
uint16_t Be16(FileBytes b, size_t at) { return at + 2 <= b.size ? uint16_t((b.p[at] << 8) | b.p[at + 1]) : 0; }
uint32_t Be32(FileBytes b, size_t at) {
  return at + 4 <= b.size ? (uint32_t(b.p[at]) << 24) | (b.p[at + 1] << 16) | (b.p[at + 2] << 8) | b.p[at + 3] : 0;
}

// Maps the high byte of the OS/2 family class to a GDI family: 0x0805 has class 8 and gives
// FF_SWISS. Fixed pitch is tested first and wins over the class.
BYTE FamilyBits(const qxvfonts::FaceInfo& info) {
  if (info.fixedPitch) return FF_MODERN;
  if (!info.metrics.hasOs2) return FF_DONTCARE;
  int cls = (info.metrics.familyClass >> 8) & 0xFF;
  if (cls >= 1 && cls <= 7) return FF_ROMAN;
  if (cls == 8) return FF_SWISS;
  if (cls == 10) return FF_SCRIPT;
  if (cls == 12) return FF_DECORATIVE;
  return FF_SWISS;
}

// Text metrics of a realised or measured font, in device units.
TEXTMETRICW DeviceMetrics(const Realized& r, int requestedCharset) {
  TEXTMETRICW tm{};
  const qxvfonts::FaceMetrics& m = r.info->metrics;
  tm.tmAscent = r.ascent;
  tm.tmDescent = r.descent;
  tm.tmHeight = r.ascent + r.descent;
  tm.tmInternalLeading = r.internalLeading;
  tm.tmExternalLeading = r.externalLeading;
  tm.tmAveCharWidth = r.aveCharWidth;
  tm.tmMaxCharWidth = r.maxCharWidth;
  // A simulated bold reports the weight that is drawn, not that of the file.
  tm.tmWeight = r.simBold ? FW_BOLD : r.info->weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  WORD first = m.hasOs2 ? m.firstChar : 0x20, last = m.hasOs2 ? m.lastChar : 0xFFFF;
  tm.tmFirstChar = first;
  tm.tmLastChar = last;
  // The OS/2 table has the break and default characters from version 2 on; older tables fall back
  // to fixed values.
  tm.tmBreakChar = m.hasOs2 && m.os2Version >= 2 && m.breakChar ? m.breakChar : 0x20;
  tm.tmDefaultChar = m.hasOs2 && m.os2Version >= 2 ? m.defaultChar : 0x1F;
  // The default character may not lie below the first one: a default of 0 with a first character
  // of 0x20 becomes 0x20.
  if (tm.tmDefaultChar < first) tm.tmDefaultChar = first;
  tm.tmItalic = (r.info->italic || r.simItalic) ? 255 : 0;
  tm.tmUnderlined = r.underline ? 255 : 0;
  tm.tmStruckOut = r.strikeOut ? 255 : 0;
  // TMPF_FIXED_PITCH set means a variable-pitch font (the bit's name is historical).
  tm.tmPitchAndFamily = BYTE((r.info->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | (r.info->cff ? 0 : TMPF_TRUETYPE) |
                             FamilyBits(*r.info));
  // Reports the requested character set if the face supports it, otherwise the first one that the
  // face lists.
  BYTE cs = r.info->charsets.empty() ? ANSI_CHARSET : r.info->charsets.front();
  for (uint8_t c : r.info->charsets)
    if (c == requestedCharset) cs = c;
  tm.tmCharSet = cs;
  return tm;
}

// Converts the lengths from device to logical units; the other fields carry over. Each value is
// rounded by itself, so sums can drift: at a factor of 0.5, ascent 13 and descent 3 become 7 and
// 2, while height 16 becomes 8.
TEXTMETRICW ToLogical(const TEXTMETRICW& in, const Realized& r) {
  TEXTMETRICW tm = in;
  auto y = [&](LONG v) { return LONG(std::lround(v * r.yToLogical)); };
  auto x = [&](LONG v) { return LONG(std::lround(v * r.xToLogical)); };
  tm.tmHeight = y(in.tmHeight);
  tm.tmAscent = y(in.tmAscent);
  tm.tmDescent = y(in.tmDescent);
  tm.tmInternalLeading = y(in.tmInternalLeading);
  tm.tmExternalLeading = y(in.tmExternalLeading);
  tm.tmAveCharWidth = x(in.tmAveCharWidth);
  tm.tmMaxCharWidth = x(in.tmMaxCharWidth);
  return tm;
}

// Looks for a Microsoft-platform name, taking US English (0x0409) at once and otherwise the first
// one found; without a match the result is empty. It uses the shared face, so the caller must hold
// the face's lock.
std::u16string SfntName(FT_Face f, unsigned id) {
  std::u16string any;
  FT_UInt n = qxvfonts::FreeType().FT_Get_Sfnt_Name_Count(f);
  for (FT_UInt i = 0; i < n; i++) {
    FT_SfntName nm;
    if (qxvfonts::FreeType().FT_Get_Sfnt_Name(f, i, &nm) != 0 || nm.name_id != id || nm.platform_id != TT_PLATFORM_MICROSOFT) continue;
    std::u16string s;
    // These names are stored as big-endian UTF-16, so the units are put together byte by byte; an
    // odd byte at the end is ignored.
    for (FT_UInt k = 0; k + 1 < nm.string_len; k += 2) s.push_back(char16_t((nm.string[k] << 8) | nm.string[k + 1]));
    if (nm.language_id == 0x0409) return s;
    if (any.empty()) any = s;
  }
  return any;
}

const char16_t* ScriptName(int cs) {
  switch (cs) {
    case ANSI_CHARSET: return u"Western";
    case EASTEUROPE_CHARSET: return u"Central European";
    case RUSSIAN_CHARSET: return u"Cyrillic";
    case GREEK_CHARSET: return u"Greek";
    case TURKISH_CHARSET: return u"Turkish";
    case HEBREW_CHARSET: return u"Hebrew";
    case ARABIC_CHARSET: return u"Arabic";
    case BALTIC_CHARSET: return u"Baltic";
    case VIETNAMESE_CHARSET: return u"Vietnamese";
    case THAI_CHARSET: return u"Thai";
    case SHIFTJIS_CHARSET: return u"Japanese";
    case GB2312_CHARSET: return u"CHINESE_GB2312";
    case HANGUL_CHARSET: return u"Hangul";
    case CHINESEBIG5_CHARSET: return u"CHINESE_BIG5";
    case JOHAB_CHARSET: return u"Johab";
    case SYMBOL_CHARSET: return u"Symbol";
    default: return u"";
  }
}

// Cuts the string to cap - 1 units and ends it with a NUL, so a 32-unit field holds at most 31.
// cap must be at least 1, or the subtraction would wrap.
void Copy16(WCHAR* dst, size_t cap, const std::u16string& s) {
  size_t n = std::min(cap - 1, s.size());
  memcpy(dst, s.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

// Enumerates one face for one character set. Returns the callback's answer.
int EnumOne(const DC& dc, const qxvfonts::FaceInfo& info, int charset, FONTENUMPROCW proc, LPARAM param) {
  ENUMLOGFONTEXW elf{};
  NEWTEXTMETRICEXW ntm{};
  LOGFONTW& lf = elf.elfLogFont;
  // A positive height is a cell height, so the listed faces are all measured at a cell of 16
  // logical units.
  lf.lfHeight = 16;
  lf.lfWeight = info.weight;
  lf.lfItalic = info.italic ? 255 : 0;
  lf.lfCharSet = BYTE(charset);
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  Copy16(lf.lfFaceName, LF_FACESIZE, info.family);
  Copy16(elf.elfFullName, LF_FULLFACESIZE, info.fullName);
  Copy16(elf.elfStyle, LF_FACESIZE, info.style);
  Copy16(elf.elfScript, LF_FACESIZE, ScriptName(charset));
  // The face itself, measured from its description: listing fonts opens no font file.
  Realized r;
  // r borrows info and has no open face, so r may go just to code that reads its description and
  // measured values, as Measure and DeviceMetrics do. GlyphOf or GlyphAdvance would dereference a
  // null face.
  r.info = &info;
  Measure(dc, lf, r);
  TEXTMETRICW tm = DeviceMetrics(r, charset);
  // LOGFONT has its own pitch values, unlike the inverted bit in the text metrics, so just the
  // family bits in the high half are taken over.
  lf.lfPitchAndFamily = BYTE((info.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | (tm.tmPitchAndFamily & 0xF0));
  // NEWTEXTMETRICW begins with the same fields as TEXTMETRICW, which allows copying them as a
  // block before the extra ones are set.
  memcpy(&ntm.ntmTm, &tm, sizeof(TEXTMETRICW));
  // The listing reports the weight and slant of the file itself, as nothing is simulated for it.
  ntm.ntmTm.tmWeight = info.weight;
  ntm.ntmTm.tmItalic = info.italic ? 255 : 0;
  DWORD flags = 0;
  if (info.italic) flags |= NTM_ITALIC;
  if (info.bold) flags |= NTM_BOLD;
  if (info.regular) flags |= NTM_REGULAR;
  flags |= info.cff ? NTM_PS_OPENTYPE : NTM_TT_OPENTYPE;
  ntm.ntmTm.ntmFlags = flags;
  const qxvfonts::FaceMetrics& m = info.metrics;
  // These three are in the font's design units, unlike the metrics copied above.
  ntm.ntmTm.ntmSizeEM = m.upem;
  ntm.ntmTm.ntmCellHeight = m.hasOs2 ? UINT(m.winAscent + m.winDescent) : m.upem;
  ntm.ntmTm.ntmAvgWidth = m.hasOs2 ? UINT(m.avgCharWidth) : m.upem / 2;
  memcpy(ntm.ntmFontSig.fsUsb, info.unicodeRanges, sizeof(ntm.ntmFontSig.fsUsb));
  memcpy(ntm.ntmFontSig.fsCsb, info.codePages, sizeof(ntm.ntmFontSig.fsCsb));
  DWORD type = info.cff ? 0 : TRUETYPE_FONTTYPE;
  // Both structures live on this stack frame, so the callback must copy what it wants to keep. The
  // plain types in its signature point to the extended structures.
  return proc(reinterpret_cast<const LOGFONTW*>(&elf), reinterpret_cast<const TEXTMETRICW*>(&ntm), type, param);
}

}  // namespace
}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  *metrics = ToLogical(DeviceMetrics(r, d->s.font->lf.lfCharSet), r);
  return TRUE;
}

// Builds the complete result, structure and names, in a local buffer and then copies as much as
// the caller has room for. A null metrics pointer returns the size needed.
UINT GetOutlineTextMetricsW(HDC dc, UINT size, LPOUTLINETEXTMETRICW metrics) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  Realized r;
  if (!RealizeSelected(*d, r)) return 0;
  OUTLINETEXTMETRICW otm{};
  otm.otmTextMetrics = ToLogical(DeviceMetrics(r, d->s.font->lf.lfCharSet), r);
  std::u16string family, face, style, full;
  {
    // The tables and names are read from a shared face, so the lock is held until the last name
    // has been copied out.
    std::lock_guard<std::mutex> g(r.face->lock);
    FT_Face f = r.face->ft;
    // Goes straight from font units to logical units, so values are rounded once. At 16 pixels per
    // em, 2048 units and a factor of 1, an ascender of 1491 becomes 12.
    double s = r.ppem / r.face->upem * r.yToLogical;
    auto sc = [&](double v) { return int(std::lround(v * s)); };
    // FreeType returns null for a table the font lacks; the fields filled from it then stay zero.
    auto* os2 = static_cast<TT_OS2*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    auto* head = static_cast<TT_Header*>(qxvfonts::FreeType().FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
    if (os2) {
      memcpy(&otm.otmPanoseNumber, os2->panose, sizeof(PANOSE));
      otm.otmfsSelection = os2->fsSelection;
      otm.otmfsType = os2->fsType;
      otm.otmAscent = sc(os2->sTypoAscender);
      otm.otmDescent = sc(os2->sTypoDescender);
      otm.otmLineGap = UINT(std::max(0, sc(os2->sTypoLineGap)));
      // The table has cap height and x-height from version 2 on; before that they are reported as
      // 0.
      otm.otmsCapEmHeight = UINT(std::max(0, sc(os2->version >= 2 ? os2->sCapHeight : 0)));
      otm.otmsXHeight = UINT(std::max(0, sc(os2->version >= 2 ? os2->sxHeight : 0)));
      otm.otmptSubscriptSize = {sc(os2->ySubscriptXSize), sc(os2->ySubscriptYSize)};
      otm.otmptSubscriptOffset = {sc(os2->ySubscriptXOffset), sc(os2->ySubscriptYOffset)};
      otm.otmptSuperscriptSize = {sc(os2->ySuperscriptXSize), sc(os2->ySuperscriptYSize)};
      otm.otmptSuperscriptOffset = {sc(os2->ySuperscriptXOffset), sc(os2->ySuperscriptYOffset)};
      // Kept at one unit or more so that a strikeout line does not disappear at small sizes.
      otm.otmsStrikeoutSize = UINT(std::max(1, sc(os2->yStrikeoutSize)));
      otm.otmsStrikeoutPosition = sc(os2->yStrikeoutPosition);
    }
    // Simulated styles show in the selection bits, as the font in the DC has them.
    if (r.simBold) otm.otmfsSelection |= 0x20;
    if (r.simItalic) otm.otmfsSelection |= 0x01;
    // 0x40 is the bit for a regular face, which cannot stand beside a simulated bold or italic.
    if (r.simBold || r.simItalic) otm.otmfsSelection &= ~0x40u;
    if (hhea) {
      otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
      otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
      otm.otmMacAscent = sc(hhea->Ascender);
      otm.otmMacDescent = sc(hhea->Descender);
      otm.otmMacLineGap = UINT(std::max(0, sc(hhea->Line_Gap)));
    }
    if (post) {
      // The angle is stored as 16.16 fixed-point degrees and reported in tenths: -12 degrees is
      // -786432 in the file and comes out as -120.
      otm.otmItalicAngle = int(std::lround(post->italicAngle / 65536.0 * 10));
      otm.otmsUnderscoreSize = std::max(1, sc(post->underlineThickness));
      otm.otmsUnderscorePosition = sc(post->underlinePosition);
    }
    if (head) {
      // The rectangle's order is left, top, right, bottom, and font coordinates grow upwards, so
      // yMax is the top.
      otm.otmrcFontBox = {sc(head->xMin), sc(head->yMax), sc(head->xMax), sc(head->yMin)};
      otm.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
    }
    otm.otmEMSquare = r.face->upem;
    family = SfntName(f, TT_NAME_ID_FONT_FAMILY);
    face = SfntName(f, TT_NAME_ID_FULL_NAME);
    style = SfntName(f, TT_NAME_ID_FONT_SUBFAMILY);
    full = SfntName(f, TT_NAME_ID_UNIQUE_ID);
  }
  // If the file has no Microsoft name, the catalogue's name stands in for it.
  if (family.empty()) family = r.info->family;
  if (face.empty()) face = r.info->fullName;
  // The four names follow the structure, each NUL-terminated; the fields hold their offsets.
  std::vector<uint8_t> buf(sizeof(OUTLINETEXTMETRICW));
  auto append = [&](const std::u16string& s) {
    // Offsets are returned, not pointers, because the buffer may move each time it grows.
    // Zero-filling supplies the terminator: a name of three characters takes 8 bytes.
    size_t at = buf.size();
    buf.resize(at + (s.size() + 1) * 2, 0);
    memcpy(buf.data() + at, s.data(), s.size() * 2);
    return reinterpret_cast<PSTR>(at);
  };
  otm.otmpFamilyName = append(family);
  otm.otmpFaceName = append(face);
  otm.otmpStyleName = append(style);
  otm.otmpFullName = append(full);
  otm.otmSize = UINT(buf.size());
  // The structure is copied in last, since its name offsets and total size are known once the four
  // names have been appended.
  memcpy(buf.data(), &otm, sizeof(otm));
  if (!metrics) return UINT(buf.size());
  UINT n = std::min<UINT>(size, UINT(buf.size()));
  // A short buffer gets a truncated copy, but it must at least hold otmSize, the first field.
  if (n < sizeof(UINT)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(metrics, buf.data(), n);
  return n;
}

// Gives the family of the face actually found, which may differ from the name asked for. Lengths
// include the terminator: a name of five characters with a count of 4 copies three and returns 4.
int GetTextFaceW(HDC dc, int count, LPWSTR face) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  Realized r;
  if (!RealizeSelected(*d, r)) return 0;
  const std::u16string& name = r.info->family;
  if (!face) return int(name.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min(size_t(count - 1), name.size());
  memcpy(face, name.data(), n * 2);
  face[n] = 0;
  return int(n) + 1;
}

// With a glyph list, its entries are measured; with a null list, count glyphs in a row starting at
// first.
BOOL GetCharABCWidthsI(HDC dc, UINT first, UINT count, const WORD* glyphs, LPABC widths) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !widths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  for (UINT i = 0; i < count; i++) {
    ABC abc = GlyphAbc(r, glyphs ? glyphs[i] : first + i);
    widths[i] = {int(std::lround(abc.abcA * r.xToLogical)), UINT(std::lround(abc.abcB * r.xToLogical)),
                 int(std::lround(abc.abcC * r.xToLogical))};
  }
  return TRUE;
}

// The range includes last, so widths must have room for last - first + 1 entries. Characters the
// font lacks are measured as glyph 0.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !widths || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  for (UINT c = first; c <= last; c++) {
    ABC abc = GlyphAbc(r, GlyphOf(r, c));
    widths[c - first] = {int(std::lround(abc.abcA * r.xToLogical)), UINT(std::lround(abc.abcB * r.xToLogical)),
                         int(std::lround(abc.abcC * r.xToLogical))};
  }
  return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !widths || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Realized r;
  if (!RealizeSelected(*d, r)) return FALSE;
  // GlyphAdvance works in device pixels, so the advance is converted to logical units here,
  // rounded a second time.
  for (UINT c = first; c <= last; c++) widths[c - first] = int(std::lround(GlyphAdvance(r, GlyphOf(r, c)) * r.xToLogical));
  return TRUE;
}

// Gives one index for each UTF-16 unit and does not join surrogate pairs, so glyphs[i] corresponds
// to text[i]. A missing character gives 0, or 0xFFFF if the caller asked for missing ones to be
// marked.
DWORD GetGlyphIndicesW(HDC dc, LPCWSTR text, int count, LPWORD glyphs, DWORD flags) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !text || !glyphs || count < 0) return GDI_ERROR;
  Realized r;
  if (!RealizeSelected(*d, r)) return GDI_ERROR;
  for (int i = 0; i < count; i++) {
    unsigned g = GlyphOf(r, text[i]);
    glyphs[i] = WORD(g == 0 && (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : g);
  }
  return DWORD(count);
}

// Works out where the requested data starts and how long it is, checks that against the file, and
// then copies from offset on. A null buffer or a size of 0 returns the length instead.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, PVOID buffer, DWORD size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return GDI_ERROR;
  Realized r;
  if (!RealizeSelected(*d, r)) return GDI_ERROR;
  const FileBytes b{r.face->data, r.face->size};
  // A collection begins with the bytes t, t, c, f where a single font has its version number.
  bool ttc = Be32(b, 0) == 0x74746366u;
  size_t start = 0, length = 0;
  if (table == 0) {
    // The whole font; for one face of a collection, from that face's offset table on.
    start = r.face->faceOffset;
    length = b.size - start;
  } else if (table == 0x66637474u) {  // "ttcf" as the bytes t, t, c, f in memory
    if (!ttc) return GDI_ERROR;
    uint32_t n = Be32(b, 8);
    // The collection header is 12 bytes plus a 4-byte offset for each face, and version 2 adds 12
    // bytes for a signature. Three faces make 24 bytes in version 1 and 36 in version 2.
    length = 12 + 4 * size_t(n) + (Be16(b, 4) >= 2 ? 12 : 0);
  } else {
    // A table of this face: the tag's bytes in memory order are the table name.
    uint8_t tag[4];
    memcpy(tag, &table, 4);
    // The caller's DWORD holds the tag's bytes in memory order, while Be32 reads the first byte as
    // the highest. Rebuilding it this way turns the bytes h, e, a, d into 0x68656164, which can be
    // compared directly.
    uint32_t want = (uint32_t(tag[0]) << 24) | (tag[1] << 16) | (tag[2] << 8) | tag[3];
    size_t dir = r.face->faceOffset;
    uint16_t n = Be16(b, dir + 4);
    bool found = false;
    for (uint16_t i = 0; i < n; i++) {
      // The table directory has a 12-byte header, then 16-byte records of tag, checksum, offset
      // and length.
      size_t e = dir + 12 + 16 * size_t(i);
      if (Be32(b, e) == want) {
        // Table offsets count from the start of the file even inside a collection, so the face's
        // own offset is not added.
        start = Be32(b, e + 8);
        length = Be32(b, e + 12);
        found = true;
        break;
      }
    }
    if (!found || start + length > b.size) return GDI_ERROR;
  }
  if (start + length > b.size) return GDI_ERROR;
  if (!buffer || size == 0) return DWORD(length);
  if (offset >= length) return GDI_ERROR;
  // A read that runs past the end is shortened: a length of 100 with offset 90 and size 20 returns
  // 10 bytes.
  size_t n = std::min<size_t>(size, length - offset);
  memcpy(buffer, b.p + start + offset, n);
  return DWORD(n);
}

// With a face name, the callback sees each matching face of that family; without one, it sees the
// first face of each family. Either way there is one call for each character set that passes the
// filter. A callback answer of 0 stops the listing and is returned; if nothing matches, the result
// is 1.
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* font, FONTENUMPROCW proc, LPARAM param, DWORD flags) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !font || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && font->lfFaceName[i]; i++) face.push_back(font->lfFaceName[i]);
  int want = font->lfCharSet;
  int last = 1;
  // The reference stays in a local for the whole loop because info refers to entries inside the
  // catalogue.
  qxvfonts::CatalogueRef cat = qxvfonts::Catalogue();
  std::vector<std::u16string> seen;
  for (const qxvfonts::FaceInfo& info : *cat) {
    if (!face.empty()) {
      bool match = qxvfonts::SameName(info.family, face);
      // Alternative names count as well, so a family can be found under an alias.
      for (const auto& a : info.aliases) match = match || qxvfonts::SameName(a, face);
      if (!match) continue;
    } else {
      // One entry per family (its first face), for each character set.
      bool dup = false;
      for (const auto& s : seen) dup = dup || s == info.family;
      if (dup) continue;
      seen.push_back(info.family);
    }
    for (uint8_t cs : info.charsets) {
      // DEFAULT_CHARSET as the request lets all of a face's character sets through.
      if (want != DEFAULT_CHARSET && cs != want) continue;
      last = EnumOne(*d, info, cs, proc, param);
      if (last == 0) return 0;
    }
  }
  return last;
}

// Like EnumFontFamiliesExW but without a character set filter: a chosen face is reported once,
// under the first set it lists. A null family means the same as an empty one.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string face = family ? std::u16string(family) : std::u16string();
  int last = 1;
  std::vector<std::u16string> seen;
  qxvfonts::CatalogueRef cat = qxvfonts::Catalogue();
  for (const qxvfonts::FaceInfo& info : *cat) {
    if (face.empty()) {
      bool dup = false;
      for (const auto& s : seen) dup = dup || s == info.family;
      if (dup) continue;
      seen.push_back(info.family);
    } else {
      bool match = qxvfonts::SameName(info.family, face);
      for (const auto& a : info.aliases) match = match || qxvfonts::SameName(a, face);
      if (!match) continue;
    }
    last = EnumOne(*d, info, info.charsets.front(), proc, param);
    if (last == 0) return 0;
  }
  return last;
}

// reserved must be null. A result of 0 from the catalogue counts as failure and sets the last
// error; other results go back to the caller as they are.
int AddFontResourceExW(LPCWSTR path, DWORD flags, PVOID reserved) {
  if (!path || reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = qxvfonts::AddPrivateFontFile(QxvHostPath(path));
  if (n == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  return n;
}

BOOL RemoveFontResourceExW(LPCWSTR path, DWORD flags, PVOID reserved) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The path goes through the same QxvHostPath conversion as in AddFontResourceExW, so a file
  // added under one spelling can be removed under the same one.
  return qxvfonts::RemovePrivateFontFile(QxvHostPath(path)) ? TRUE : FALSE;
}

}  // extern "C"
