/*
 * Owns a display device context and at most one font selected into it, replacing the font on each
 * CreateGdiFont.
 */
#include "gdifont.h"

#include "winbase.h"

HRESULT LastErrorResult() {
  DWORD e = GetLastError();
  return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

CGdiFont::CGdiFont() : m_dc(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {}

CGdiFont::~CGdiFont() {
  CGdiFont::ReleaseFont();
  if (m_dc) DeleteDC(m_dc);
}

HRESULT CGdiFont::CreateGdiFont(const WCHAR* face, const int* style, int size) {
  if (!m_dc) return E_HANDLE;
  if (!face) return E_INVALIDARG;
  LOGFONTW lf{};
  // Points to pixels: size 12 at 96 dpi gives -16. The minus sign makes GDI match the character
  // height, not the cell height.
  lf.lfHeight = -MulDiv(size, GetDeviceCaps(m_dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfClipPrecision = 0;
  lf.lfQuality = CLEARTYPE_QUALITY;
  size_t n = 0;
  while (n < LF_FACESIZE && face[n]) ++n;
  // The name must leave room for the terminating null.
  if (n >= LF_FACESIZE) return E_INVALIDARG;
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = face[i];
  if (style) {
    switch (*style) {
      case 1: lf.lfWeight = FW_BOLD; break;
      case 2: lf.lfItalic = 1; break;
      case 3: lf.lfWeight = FW_BOLD; lf.lfItalic = 1; break;
      default: break;
    }
  }
  // Must precede SelectObject, or m_previous would hold our own old font.
  ReleaseFont();
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return LastErrorResult();
  m_font = font;
  m_previous = SelectObject(m_dc, font);
  return S_OK;
}

void CGdiFont::ReleaseFont() {
  if (!m_font) return;
  // GDI does not delete a font still selected into a context.
  if (m_dc) SelectObject(m_dc, m_previous);
  DeleteObject(m_font);
  m_font = nullptr;
  m_previous = nullptr;
}
