/*
 * Works out which pixel format an image decodes to by reading header fields from a seekable stream
 * and looking them up in a table. ReadImagePixelFormat picks the PNG or TIFF path by content type.
 * Each path seeks to the start itself, so the stream's position on entry does not matter, then
 * collects the deciding fields and takes the first matching row. A combination with no row fails
 * with E_FAIL instead of getting a guessed format. The stream is left wherever the last read
 * ended.
 */
#include "imageheader.h"

#include <cstring>
#include <vector>

namespace {

// Reads exactly n bytes at the stream's position; false at the end or on a failure.
bool ReadExact(IPrintReadStream* stream, BYTE* out, ULONG n) {
  // ReadBytes may deliver less than asked, so the pieces are gathered: a request for 29 bytes that
  // yields 20 asks next for 9 at out + 20.
  ULONG got = 0;
  while (got < n) {
    ULONG k = 0;
    BOOL eof = FALSE;
    if (FAILED(stream->ReadBytes(out + got, n - got, &k, &eof))) return false;
    got += k;
    // A read of zero bytes has to end the loop even without eof, or it would spin forever. An eof
    // that comes with the last needed bytes is a success, since got then equals n.
    if (k == 0 || (eof && got < n)) return got == n;
  }
  return true;
}

// The offset counts from the start of the stream. A seek that lands elsewhere is a failure, so
// bytes from a wrong place are never taken for header fields.
bool ReadAt(IPrintReadStream* stream, ULONGLONG offset, BYTE* out, ULONG n) {
  ULONGLONG position = 0;
  if (FAILED(stream->Seek(static_cast<LONGLONG>(offset), 0, &position)) || position != offset) return false;
  return ReadExact(stream, out, n);
}

DWORD Big32(const BYTE* b) { return DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3]; }

// --- PNG ----------------------------------------------------------------------------------

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Bounds the number of seeks. When the limit is reached, the format rests on the chunks seen so
// far.
constexpr int kMaxPngChunks = 4096;  // chunks looked at before the image data

// The first matching row wins, so a row for one depth must stand before a depth 0 row of the same
// colour type. Grey with a tRNS chunk gives 64bppARGB at 16 bits, while at 8 bits it falls through
// to the {0, 0, 1} row and gives 32bppARGB.
struct PngRule {
  BYTE colorType;
  BYTE depth;   // 0: any
  int trns;     // -1: either, 0: without, 1: with a tRNS chunk
  DWORD format;
};

// Greys and palettes stay indexed; transparency or an alpha channel gives ARGB.
constexpr PngRule kPngRules[] = {
    {3, 1, -1, PixelFormat1bppIndexed}, {3, 2, -1, PixelFormat4bppIndexed}, {3, 4, -1, PixelFormat4bppIndexed},
    {3, 8, -1, PixelFormat8bppIndexed}, {0, 1, 0, PixelFormat1bppIndexed},  {0, 2, 0, PixelFormat4bppIndexed},
    {0, 4, 0, PixelFormat4bppIndexed},  {0, 8, 0, PixelFormat8bppIndexed},  {0, 16, 0, PixelFormat48bppRGB},
    {0, 16, 1, PixelFormat64bppARGB},   {0, 0, 1, PixelFormat32bppARGB},    {2, 8, 0, PixelFormat24bppRGB},
    {2, 8, 1, PixelFormat32bppARGB},    {2, 16, 0, PixelFormat48bppRGB},    {2, 16, 1, PixelFormat64bppARGB},
    {4, 8, -1, PixelFormat32bppARGB},   {4, 16, -1, PixelFormat64bppARGB},  {6, 8, -1, PixelFormat32bppARGB},
    {6, 16, -1, PixelFormat64bppARGB},
};

HRESULT PngFormat(IPrintReadStream* stream, DWORD* format) {
  // Signature (8), chunk length and type (8), IHDR data (13). That puts the width at 16, the
  // height at 20, the bit depth at 24 and the colour type at 25.
  BYTE head[8 + 8 + 13];
  if (!ReadAt(stream, 0, head, sizeof head)) return E_FAIL;
  if (memcmp(head, kPngSignature, 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0 || Big32(head + 8) != 13) return E_FAIL;
  if (Big32(head + 16) == 0 || Big32(head + 20) == 0) return E_FAIL;
  BYTE depth = head[24], colorType = head[25];
  // The chunks between the header and the image data: a tRNS chunk gives transparency.
  bool trns = false;
  // Offset 33, the first chunk after IHDR, whose 13 data bytes are followed by a 4 byte CRC.
  ULONGLONG at = 8 + 8 + 13 + 4;
  for (int i = 0; i < kMaxPngChunks; ++i) {
    BYTE chunk[8];
    if (!ReadAt(stream, at, chunk, sizeof chunk)) return E_FAIL;
    if (memcmp(chunk + 4, "IDAT", 4) == 0 || memcmp(chunk + 4, "IEND", 4) == 0) break;
    if (memcmp(chunk + 4, "tRNS", 4) == 0) trns = true;
    // Steps over length, type, data and CRC: a 768 byte PLTE chunk at 33 puts the next one at 33 +
    // 8 + 768 + 4 = 813. The sum is 64 bit, so a huge length cannot wrap round to an earlier
    // offset.
    at += 8ull + Big32(chunk) + 4;
  }
  for (const auto& r : kPngRules) {
    if (r.colorType == colorType && (r.depth == 0 || r.depth == depth) && (r.trns < 0 || r.trns == (trns ? 1 : 0))) {
      *format = r.format;
      return S_OK;
    }
  }
  return E_FAIL;
}

// --- TIFF ---------------------------------------------------------------------------------

constexpr WORD kTagBitsPerSample = 258, kTagPhotometric = 262, kTagSamplesPerPixel = 277, kTagExtraSamples = 338;
constexpr WORD kMaxTiffEntries = 4096;

// A row has to match in all its conditions; a combination not listed, such as 16 bit grey, makes
// TiffFormat fail.
struct TiffRule {
  WORD photometric;  // 0 white is zero, 1 black is zero, 2 RGB, 3 palette, 5 separated
  WORD bits;
  WORD samples;
  int extra;  // -1: any; otherwise the first extra sample's kind (0 unspecified, 1 associated, 2 unassociated alpha)
  DWORD format;
};

constexpr TiffRule kTiffRules[] = {
    {0, 1, 1, -1, PixelFormat1bppIndexed},  {1, 1, 1, -1, PixelFormat1bppIndexed},  {3, 1, 1, -1, PixelFormat1bppIndexed},
    {0, 4, 1, -1, PixelFormat4bppIndexed},  {1, 4, 1, -1, PixelFormat4bppIndexed},  {3, 4, 1, -1, PixelFormat4bppIndexed},
    {0, 8, 1, -1, PixelFormat8bppIndexed},  {1, 8, 1, -1, PixelFormat8bppIndexed},  {3, 8, 1, -1, PixelFormat8bppIndexed},
    {2, 8, 3, -1, PixelFormat24bppRGB},     {2, 8, 4, 2, PixelFormat32bppARGB},     {2, 8, 4, 0, PixelFormat32bppARGB},
    {2, 8, 4, 1, PixelFormat32bppPARGB},    {2, 16, 3, -1, PixelFormat48bppRGB},    {2, 16, 4, 2, PixelFormat64bppARGB},
    {2, 16, 4, 0, PixelFormat64bppARGB},    {2, 16, 4, 1, PixelFormat64bppPARGB},   {5, 8, 4, -1, PixelFormat32bppCMYK},
};

struct TiffReader {
  IPrintReadStream* stream;
  bool little;
  WORD U16(const BYTE* b) const { return little ? WORD(b[0] | b[1] << 8) : WORD(b[0] << 8 | b[1]); }
  DWORD U32(const BYTE* b) const {
    return little ? DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24 : Big32(b);
  }
  // The first value of a SHORT or LONG entry (inline, or at its offset when it does not fit).
  bool FirstValue(const BYTE* entry, DWORD* value) const {
    WORD type = U16(entry + 2);
    DWORD count = U32(entry + 4);
    if (count == 0 || (type != 3 && type != 4)) return false;
    ULONG size = type == 3 ? 2 : 4;
    BYTE v[4];
    // The value field holds 4 bytes. Two SHORTs fit, but the three of an RGB BitsPerSample take 6,
    // so the field is then an offset and just the first 2 bytes are fetched from there. The
    // product is 64 bit so that a large count cannot wrap to a small size and pass for an inline
    // value.
    if (ULONGLONG(size) * count <= 4) memcpy(v, entry + 8, 4);
    else if (!ReadAt(stream, U32(entry + 8), v, size)) return false;
    *value = type == 3 ? U16(v) : U32(v);
    return true;
  }
};

HRESULT TiffFormat(IPrintReadStream* stream, DWORD* format) {
  BYTE head[8];
  if (!ReadAt(stream, 0, head, sizeof head)) return E_FAIL;
  TiffReader r{stream, head[0] == 'I'};
  if (!((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) || r.U16(head + 2) != 42) return E_FAIL;
  ULONGLONG directory = r.U32(head + 4);
  BYTE countBytes[2];
  if (!ReadAt(stream, directory, countBytes, 2)) return E_FAIL;
  WORD count = r.U16(countBytes);
  if (count == 0 || count > kMaxTiffEntries) return E_FAIL;
  // The directory is read in one go, straight after the count where ReadAt left the stream.
  // FirstValue may seek away during the loop, so the entries must already be in memory. The limit
  // keeps this to 4096 * 12 = 49152 bytes.
  std::vector<BYTE> entries(size_t(count) * 12);
  if (!ReadExact(stream, entries.data(), static_cast<ULONG>(entries.size()))) return E_FAIL;
  // These stand for tags that are absent or that FirstValue cannot read. The 0xFFFF for
  // photometric matches no row, so a file without that tag fails.
  DWORD bits = 1, samples = 1, photometric = 0xFFFF, extra = 0xFFFF;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = entries.data() + size_t(i) * 12;
    DWORD value = 0;
    if (!r.FirstValue(e, &value)) continue;
    switch (r.U16(e)) {
      case kTagBitsPerSample: bits = value; break;
      case kTagPhotometric: photometric = value; break;
      case kTagSamplesPerPixel: samples = value; break;
      case kTagExtraSamples: extra = value; break;
      default: break;
    }
  }
  // An RGB image with 8 bits and 4 samples but no ExtraSamples tag keeps extra at 0xFFFF, which
  // counts as 0 and gives 32bppARGB; with ExtraSamples 1 it gives 32bppPARGB.
  for (const auto& rule : kTiffRules) {
    if (rule.photometric == photometric && rule.bits == bits && rule.samples == samples &&
        (rule.extra < 0 || DWORD(rule.extra) == (extra == 0xFFFF ? 0 : extra))) {
      *format = rule.format;
      return S_OK;
    }
  }
  return E_FAIL;
}

}  // namespace

HRESULT ReadImagePixelFormat(IPrintReadStream* stream, const std::u16string& contentType, DWORD* format) {
  if (!stream || !format) return E_POINTER;
  *format = PixelFormatUnknownImage;
  // The result goes through a local, so the caller's value stays PixelFormatUnknownImage on
  // failure.
  DWORD read = PixelFormatUnknownImage;
  HRESULT hr;
  if (contentType == u"image/png") hr = PngFormat(stream, &read);
  else if (contentType == u"image/tiff") hr = TiffFormat(stream, &read);
  else return E_INVALIDARG;
  if (SUCCEEDED(hr)) *format = read;
  return hr;
}
