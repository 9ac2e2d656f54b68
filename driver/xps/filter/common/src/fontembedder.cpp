/*
 * Turns a GDI font into an XPS font part and supplies the key and name that part is cached under.
 * SetSubset chooses the glyphs to keep, GetFontBytes then yields either the subset or the font
 * file, and WriteFontPart streams those bytes into the part. GetFontKey reads the same subset
 * state, so SetSubset has to run before both of them.
 */
#include "fontembedder.h"

#include <cstdlib>

#include "objbase.h"
#include "uniscribeshaper.h"
#include "wstr.h"
#include "xdexception.h"

CFontEmbedder::CFontEmbedder(const WCHAR* face, int style, int size) : m_style(style), m_size(size) {
  if (!face || !*face) ThrowXD(E_INVALIDARG);
  m_face = face;
  HRESULT hr = CreateGdiFont(face, style, size);
  if (FAILED(hr)) ThrowXD(hr);
  OUTLINETEXTMETRICW otm{};
  // A face with bit 0x0100 set in otmfsType is embedded whole: this flag gates SetSubset,
  // GetFontBytes and GetFontKey alike.
  if (GetOutlineTextMetricsW(m_dc, sizeof(otm), &otm)) m_subsetAllowed = (otm.otmfsType & 0x0100) == 0;
}

CFontEmbedder::~CFontEmbedder() { ReleaseFont(); }

HRESULT CFontEmbedder::SetSubset(const WCHAR* text, const WORD* glyphs, size_t count) {
  m_subsetText.clear();
  m_subsetGlyphs.clear();
  // Success with an empty subset, which makes GetFontBytes fall back to the font file.
  if (!m_subsetAllowed) return S_OK;
  if (!glyphs) return E_POINTER;
  if (!text || !*text || count == 0) return E_INVALIDARG;
  m_subsetText = text;
  m_subsetGlyphs.assign(glyphs, glyphs + count);
  return S_OK;
}

HRESULT CFontEmbedder::GetFontBytes(BYTE** bytes, ULONG* size, ULONG* written) {
  if (!bytes || !size || !written) return E_POINTER;
  if (m_subsetAllowed && !m_subsetGlyphs.empty()) return Subset(bytes, size, written);
  HRESULT hr = GetFontFile(bytes, size);
  if (SUCCEEDED(hr)) *written = *size;
  return hr;
}

HRESULT CFontEmbedder::WriteFontPart(IPartFont* part, IPrintWriteStream* stream) {
  if (!part || !stream) return E_POINTER;
  BYTE* bytes = nullptr;
  ULONG size = 0, count = 0;
  HRESULT hr = GetFontBytes(&bytes, &size, &count);
  if (FAILED(hr)) return hr;
  IPartFont* font = nullptr;
  hr = part->QueryInterface(IID_IPartFont, reinterpret_cast<void**>(&font));
  if (FAILED(hr) || !font) {
    free(bytes);
    return E_NOINTERFACE;
  }
  hr = font->SetFontOptions(XpsFontObfuscate);
  if (SUCCEEDED(hr)) {
    ULONG done = 0;
    // Writes count bytes, not size: after Subset the buffer can be larger than the font data in
    // it.
    hr = stream->WriteBytes(bytes, count, &done);
    if (SUCCEEDED(hr) && done != count) hr = E_FAIL;
  }
  free(bytes);
  font->Release();
  return hr;
}

HRESULT CFontEmbedder::GetFontKey(BSTR* key) {
  if (!key) return E_POINTER;
  std::u16string k = m_face + u"_" + Utf8ToUtf16(std::to_string(m_style));
  // Face F with style 1 gives F_1; with the subset text ab it gives F_1_ab, so different subsets
  // of a face get separate parts.
  if (m_subsetAllowed && !m_subsetGlyphs.empty()) k += u"_" + m_subsetText;
  *key = SysAllocStringLen(k.data(), UINT(k.size()));
  return *key ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFontEmbedder::GetPartName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  GUID guid{};
  HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) return hr;
  LPOLESTR text = nullptr;
  hr = StringFromCLSID(guid, &text);
  if (FAILED(hr)) return hr;
  std::u16string braced(text);
  CoTaskMemFree(text);
  if (braced.size() != 38) return E_FAIL;
  // Dropping the braces leaves 36 of the 38 characters.
  std::u16string n = u"/" + braced.substr(1, 36) + u".odttf";
  *name = SysAllocStringLen(n.data(), UINT(n.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFontEmbedder::Shape(const WCHAR* text, bool vertical, WORD** glyphs, UINT* glyphCount,
                             ClusterEntry** clusters, UINT* clusterCount) {
  if (!glyphs || !glyphCount || !clusters || !clusterCount) return E_POINTER;
  if (!text || !*text) return E_INVALIDARG;
  UINT length = 0;
  while (text[length]) ++length;
  CUniscribeShaper shaper;
  HRESULT hr = shaper.Shape(m_dc, text, length, vertical);
  if (FAILED(hr)) return hr;
  hr = shaper.GetGlyphs(glyphs, glyphCount);
  if (FAILED(hr)) return hr;
  hr = shaper.GetClusters(clusters, clusterCount);
  if (FAILED(hr)) {
    // The caller gets both arrays or neither.
    CoTaskMemFree(*glyphs);
    *glyphs = nullptr;
    *glyphCount = 0;
  }
  return hr;
}
