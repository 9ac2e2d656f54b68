// The bytes of a font object's face: the font file itself, or for one face of a collection a
// stand-alone font file built from its tables; and the subset cut from them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fontembedder.h"
#include "fontsub.h"
#include "winbase.h"
#include "winfile.h"
#include "winmodule.h"

namespace {

constexpr DWORD kCollectionTag = 0x66637474u;  // the bytes t, t, c, f in memory

uint16_t Be16(const BYTE* p) {
  uint8_t b[2];
  memcpy(b, p, 2);
  return uint16_t(b[0] << 8 | b[1]);
}
uint32_t Be32(const BYTE* p) {
  uint8_t b[4];
  memcpy(b, p, 4);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
void PutBe32(BYTE* p, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  memcpy(p, b, 4);
}

using CreateFontPackageProc = decltype(&CreateFontPackage);

}  // namespace

HRESULT BuildStandaloneFont(const std::function<DWORD(DWORD, DWORD, void*, DWORD)>& reader, uint64_t available,
                            std::vector<BYTE>* out) {
  BYTE count[2];
  if (reader(0, 4, count, 2) != 2) return LastErrorResult();
  const uint32_t tables = Be16(count);
  if (tables == 0) return E_FAIL;
  const uint32_t directorySize = 12 + 16 * tables;
  std::vector<BYTE> directory(directorySize);
  if (reader(0, 0, directory.data(), directorySize) != directorySize) return LastErrorResult();
  // The total in 64 bits: lengths from a damaged directory must not wrap the sum. The tables
  // of a sound face lie in the data the face has, so with the padding the new file adds
  // between them it is no larger than that data plus 3 bytes a table.
  const uint64_t limit = available + 3 * uint64_t(tables);
  uint64_t total = directorySize;
  for (uint32_t i = 0; i < tables; ++i) {
    uint64_t length = Be32(directory.data() + 12 + 16 * i + 12);
    if (length > available) return E_FAIL;
    total += i + 1 < tables ? (length + 3) & ~uint64_t(3) : length;
    if (total > limit) return E_FAIL;
  }
  try {
    out->assign(size_t(total), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  memcpy(out->data(), directory.data(), directorySize);
  uint64_t at = directorySize;
  for (uint32_t i = 0; i < tables; ++i) {
    BYTE* entry = out->data() + 12 + 16 * i;
    DWORD tag;
    memcpy(&tag, entry, 4);  // as stored: the tag's bytes in memory order
    const uint32_t length = Be32(entry + 12);
    PutBe32(entry + 8, uint32_t(at));
    if (at + length > total) return E_FAIL;
    if (length && reader(tag, 0, out->data() + at, length) != length) return LastErrorResult();
    at += length;
    if (i + 1 < tables) at = (at + 3) & ~uint64_t(3);
  }
  return S_OK;
}

HRESULT CFontEmbedder::GetFontFile(BYTE** bytes, ULONG* size) {
  if (!bytes || !size) return E_POINTER;
  *bytes = nullptr;
  *size = 0;
  BYTE probe[4] = {};
  DWORD got = GetFontData(m_dc, kCollectionTag, 0, probe, 4);
  std::vector<BYTE> file;
  if (got == GDI_ERROR) {
    DWORD length = GetFontData(m_dc, 0, 0, nullptr, 0);
    if (length == GDI_ERROR || length == 0) return LastErrorResult();
    BYTE* buffer = static_cast<BYTE*>(malloc(length));
    if (!buffer) return E_OUTOFMEMORY;
    if (GetFontData(m_dc, 0, 0, buffer, length) != length) {
      free(buffer);
      return LastErrorResult();
    }
    *bytes = buffer;
    *size = length;
    return S_OK;
  }
  if (got != 4 || memcmp(probe, "ttcf", 4) != 0) return E_FAIL;
  // One face of a collection: its tables make a font file of their own, no larger than the
  // data the collection holds from the face's offset table on.
  DWORD available = GetFontData(m_dc, 0, 0, nullptr, 0);
  if (available == GDI_ERROR) return LastErrorResult();
  HRESULT hr = BuildStandaloneFont(
      [this](DWORD tag, DWORD offset, void* out, DWORD n) { return GetFontData(m_dc, tag, offset, out, n); },
      available, &file);
  if (FAILED(hr)) return hr;
  BYTE* buffer = static_cast<BYTE*>(malloc(file.size()));
  if (!buffer) return E_OUTOFMEMORY;
  memcpy(buffer, file.data(), file.size());
  *bytes = buffer;
  *size = ULONG(file.size());
  return S_OK;
}

HRESULT CFontEmbedder::Subset(BYTE** package, ULONG* packageSize, ULONG* written) {
  if (!package || !packageSize || !written) return E_POINTER;
  *package = nullptr;
  *packageSize = *written = 0;
  WCHAR folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return LastErrorResult();
  std::u16string path = std::u16string(folder, n) + u"\\fontsub.dll";
  HMODULE library = LoadLibraryW(path.c_str());
  if (!library) return LastErrorResult();
  auto create = reinterpret_cast<CreateFontPackageProc>(GetProcAddress(library, "CreateFontPackage"));
  if (!create) {
    HRESULT hr = LastErrorResult();
    FreeLibrary(library);
    return hr;
  }
  BYTE* source = nullptr;
  ULONG sourceSize = 0;
  HRESULT hr = GetFontFile(&source, &sourceSize);
  if (FAILED(hr)) {
    FreeLibrary(library);
    return hr;
  }
  // Each glyph once: the used glyphs repeat, and their count must fit the 16-bit keep count.
  std::vector<WORD> keep(m_subsetGlyphs);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  if (keep.size() > 0xFFFF && keep.front() == 0) keep.erase(keep.begin());  // glyph 0 is always kept
  unsigned char* out = nullptr;
  unsigned long outSize = 0, outWritten = 0;
  unsigned long result =
      create(source, sourceSize, &out, &outSize, &outWritten, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0,
             TTFCFP_SUBSET, 0, 0, TTFCFP_DONT_CARE, keep.data(), static_cast<unsigned short>(keep.size()), malloc,
             realloc, free, nullptr);
  free(source);
  FreeLibrary(library);
  if (result != 0) {
    free(out);
    return E_FAIL;
  }
  *package = out;
  *packageSize = ULONG(outSize);
  *written = ULONG(outWritten);
  return S_OK;
}
