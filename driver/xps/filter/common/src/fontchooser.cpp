#include "fontchooser.h"

#include <cstdlib>

#include "fontembedder.h"
#include "uniscribeshaper.h"
#include "winbase.h"
#include "winuser.h"
#include "xdexception.h"

namespace {

size_t FaceLength(const WCHAR* face) {
  size_t n = 0;
  while (face && face[n]) ++n;
  return n;
}

struct StyleProbe {
  DWORD want;
  bool found = false;
};

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return 1;
}

int CALLBACK ProbeStyle(const LOGFONTW*, const TEXTMETRICW* tm, DWORD, LPARAM param) {
  auto* probe = reinterpret_cast<StyleProbe*>(param);
  DWORD flags = reinterpret_cast<const NEWTEXTMETRICEXW*>(tm)->ntmTm.ntmFlags;
  // All wanted bits must be present but others may be too: a bold italic font also satisfies a
  // request for bold.
  if ((flags & probe->want) == probe->want) {
    probe->found = true;
    return 0;  // stop at the first
  }
  return 1;
}

int CALLBACK CollectTrueType(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE) {
    auto* faces = reinterpret_cast<std::vector<std::u16string>*>(param);
    faces->emplace_back(lf->lfFaceName, FaceLength(lf->lfFaceName));
  }
  return 1;
}

// An empty or null face enumerates every family.
HRESULT EnumFace(HDC dc, const WCHAR* face, FONTENUMPROCW proc, LPARAM param) {
  size_t n = FaceLength(face);
  // lfFaceName holds 32 characters including the terminator, which the zeroed structure supplies.
  if (n > 31) return E_INVALIDARG;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = face[i];
  // The result is ignored because it is the callback's last return value, and ProbeStyle returns 0
  // precisely when it succeeds.
  EnumFontFamiliesExW(dc, &lf, proc, param, 0);
  return S_OK;
}

}  // namespace

HRESULT CFontChooser::Create(const std::u16string& face, int size) {
  HRESULT hr = CreateGdiFont(face.c_str(), size);
  if (SUCCEEDED(hr)) m_face = face;
  return hr;
}

HRESULT CFontChooser::FaceExists(const WCHAR* face, bool* exists) {
  int count = 0;
  HRESULT hr = EnumFace(m_dc, face, CountFace, reinterpret_cast<LPARAM>(&count));
  if (FAILED(hr)) return hr;
  *exists = count > 0;
  return S_OK;
}

HRESULT CFontChooser::HasStyle(const WCHAR* face, int style, bool* found) {
  static constexpr DWORD kFlags[] = {NTM_REGULAR, NTM_BOLD, NTM_ITALIC, NTM_BOLD | NTM_ITALIC};
  StyleProbe probe{kFlags[MapTextStyle(style)]};
  HRESULT hr = EnumFace(m_dc, face, ProbeStyle, reinterpret_cast<LPARAM>(&probe));
  if (FAILED(hr)) return hr;
  *found = probe.found;
  return S_OK;
}

HRESULT CFontChooser::IconTitleFace(std::u16string* face) {
  LOGFONTW lf{};
  if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), &lf, 0) != 1) return LastErrorResult();
  face->assign(lf.lfFaceName, FaceLength(lf.lfFaceName));
  return S_OK;
}

// Only bit 1 of otmfsType decides: 0x0008 passes, 0x000A does not. A font without outline metrics
// gives an error instead of false.
HRESULT CFontChooser::IsEmbeddable(bool* embeddable) {
  OUTLINETEXTMETRICW otm{};
  if (!GetOutlineTextMetricsW(m_dc, sizeof(otm), &otm)) return LastErrorResult();
  *embeddable = (otm.otmfsType & 0x0002) == 0;
  return S_OK;
}

HRESULT CFontChooser::SelectedFaceAndStyle(std::u16string* face, int* style) {
  UINT size = GetOutlineTextMetricsW(m_dc, 0, nullptr);
  if (size < sizeof(OUTLINETEXTMETRICW)) return LastErrorResult();
  // Aligned storage for the structure and the texts behind it.
  std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  if (!GetOutlineTextMetricsW(m_dc, size, otm)) return LastErrorResult();
  // Despite its pointer type, otmpFaceName is a byte offset from the start of the structure, so it
  // is checked against the returned size before use.
  size_t at = reinterpret_cast<size_t>(otm->otmpFaceName);
  face->clear();
  if (at >= sizeof(OUTLINETEXTMETRICW) && at < size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(otm);
    for (size_t p = at; p + 1 < size; p += 2) {
      WCHAR c;
      memcpy(&c, bytes + p, sizeof(c));
      if (!c) break;
      face->push_back(c);
    }
  }
  bool bold = otm->otmfsSelection & 0x20, italic = otm->otmfsSelection & 0x01;
  *style = bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
  return S_OK;
}

// The text must not be empty, since Shape refuses that. The found count is what Fallback later
// ranks the faces by.
HRESULT CFontChooser::CheckGlyphs(const WCHAR* text, bool* missing, UINT* found) {
  CUniscribeShaper shaper;
  HRESULT hr = shaper.Shape(m_dc, text, UINT(FaceLength(text)), false);
  if (FAILED(hr)) return hr;
  return shaper.GetMissingGlyphs(missing, found);
}

HRESULT CFontChooser::ListTrueTypeFaces(std::vector<std::u16string>* faces) {
  faces->clear();
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(m_dc, &lf, CollectTrueType, reinterpret_cast<LPARAM>(faces), 0);
  return S_OK;
}

// Tries the requested face, then the one GDI substitutes if the family is missing, and finally the
// icon title face if embedding is barred. On success the font left in m_dc is embeddable, though
// it may still lack glyphs for the text.
HRESULT CFontChooser::OpenFace(const WCHAR* face, int size) {
  HRESULT hr = Create(face, size);
  if (FAILED(hr)) return hr;
  bool exists = false;
  hr = FaceExists(face, &exists);
  if (FAILED(hr)) return hr;
  if (!exists) {
    // The face GDI stands in for the missing family.
    std::u16string used;
    int style = 0;
    hr = SelectedFaceAndStyle(&used, &style);
    if (FAILED(hr)) return hr;
    hr = Create(used, size);
    if (FAILED(hr)) return hr;
  }
  bool embeddable = false;
  hr = IsEmbeddable(&embeddable);
  if (FAILED(hr)) return hr;
  if (embeddable) return S_OK;
  std::u16string icon;
  hr = IconTitleFace(&icon);
  if (FAILED(hr)) return E_FAIL;
  // This face has just been found not embeddable, so trying it again is pointless.
  if (icon == m_face) return E_FAIL;
  hr = Create(icon, size);
  if (FAILED(hr)) return hr;
  hr = IsEmbeddable(&embeddable);
  if (FAILED(hr)) return hr;
  return embeddable ? S_OK : E_FAIL;
}

// The first embeddable face that shows the whole text wins at once. Otherwise the face with the
// highest found count is taken, and the face already open competes with firstFound.
HRESULT CFontChooser::Fallback(UINT firstFound, int size, const WCHAR* text) {
  std::vector<std::pair<std::u16string, UINT>> candidates{{m_face, firstFound}};
  bool chosen = false;
  std::u16string icon;
  HRESULT hr = IconTitleFace(&icon);
  if (FAILED(hr)) return hr;
  // Creates a candidate and checks it: S_OK with chosen set when it shows every character.
  auto tryFace = [&](const std::u16string& face) -> HRESULT {
    HRESULT r = Create(face, size);
    if (FAILED(r)) return r;
    bool embeddable = false;
    r = IsEmbeddable(&embeddable);
    // A face that may not be embedded is passed over with S_OK and never becomes a candidate; a
    // real error ends the search.
    if (FAILED(r) || !embeddable) return r;
    bool missing = true;
    UINT found = 0;
    r = CheckGlyphs(text, &missing, &found);
    if (FAILED(r)) return r;
    if (!missing) chosen = true;
    candidates.emplace_back(face, found);
    return S_OK;
  };
  // This comparison must precede tryFace, which changes m_face.
  if (icon != m_face) {
    hr = tryFace(icon);
    if (FAILED(hr) || chosen) return hr;
  }
  std::vector<std::u16string> faces;
  hr = ListTrueTypeFaces(&faces);
  if (FAILED(hr)) return hr;
  for (const auto& face : faces) {
    // Names starting with @ are GDI's rotated variants for vertical text, and the icon face has
    // already had its turn.
    if (face.empty() || face[0] == u'@' || face == icon) continue;
    hr = tryFace(face);
    if (FAILED(hr) || chosen) return hr;
  }
  // The strict comparison keeps the earliest of equals: counts 5, 7, 7 choose the second
  // candidate.
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i)
    if (candidates[i].second > candidates[best].second) best = i;
  // The context still holds the last face tried, so the best one has to be created again.
  return Create(candidates[best].first, size);
}

HRESULT CFontChooser::SelectFace(const WCHAR* face, int style, int size, const WCHAR* text) {
  // Cleared first, so that a failed call cannot leave an earlier selection readable.
  m_selected = false;
  if (!face || !*face || !text || !*text) return E_INVALIDARG;
  HRESULT hr = OpenFace(face, size);
  if (SUCCEEDED(hr)) {
    bool missing = false;
    UINT found = 0;
    hr = CheckGlyphs(text, &missing, &found);
    if (SUCCEEDED(hr) && missing) hr = Fallback(found, size, text);
  }
  if (SUCCEEDED(hr)) {
    bool has = false;
    // The requested style is preferred, then regular, then whatever style the selected font
    // reports. An error from HasStyle counts as not having the style.
    if (SUCCEEDED(HasStyle(m_face.c_str(), style, &has)) && has) {
      m_style = style;
    } else if (SUCCEEDED(HasStyle(m_face.c_str(), 0, &has)) && has) {
      m_style = 0;
    } else {
      std::u16string used;
      hr = SelectedFaceAndStyle(&used, &m_style);
    }
  }
  // The font is released on failure too, but only after the style queries that read it from the
  // context.
  ReleaseFont();
  if (SUCCEEDED(hr)) m_selected = true;
  return hr;
}

HRESULT CFontChooser::GetSelection(std::u16string* face, int* style) const {
  if (!m_selected) return kTextPending;
  *face = m_face;
  *style = m_style;
  return S_OK;
}

HRESULT CFontSelector::Select(const WCHAR* face, int style, int size, const WCHAR* text, std::u16string* outFace,
                              int* outStyle) {
  // Any new attempt, even one with bad arguments, invalidates the previous selection for
  // CreateEmbedder.
  m_state = 0;
  if (!outFace || !outStyle) return E_POINTER;
  if (!face || !*face) return E_INVALIDARG;
  HRESULT hr = m_chooser.SelectFace(face, style, size, text);
  if (FAILED(hr)) return hr;
  hr = m_chooser.GetSelection(outFace, outStyle);
  if (FAILED(hr)) return hr;
  m_size = size;
  m_state = 1;
  return S_OK;
}

// Each call builds a separate embedder from the same selection and size; on failure the caller's
// pointer keeps its old value.
HRESULT CFontSelector::CreateEmbedder(std::unique_ptr<CFontEmbedder>* font) {
  if (!font) return E_POINTER;
  if (m_state != 1) return kTextPending;
  std::u16string face;
  int style = 0;
  HRESULT hr = m_chooser.GetSelection(&face, &style);
  if (FAILED(hr)) return hr;
  try {
    *font = std::make_unique<CFontEmbedder>(face.c_str(), style, m_size);
  } catch (const CXDException& e) {
    return e.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
