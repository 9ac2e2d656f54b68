// A GDI font on a display context of its own: the base of the font chooser and of the font
// objects that shape, measure and embed the filters' texts.
#pragma once

#include "wingdi.h"

// The HRESULT of the thread's last error (E_FAIL when none is set).
HRESULT LastErrorResult();

class CGdiFont {
 public:
  CGdiFont();
  virtual ~CGdiFont();
  CGdiFont(const CGdiFont&) = delete;
  CGdiFont& operator=(const CGdiFont&) = delete;

  // Creates the face at size points (style null: regular) and selects it into the context,
  // releasing the font selected before. A face of 32 or more characters: E_INVALIDARG.
  virtual HRESULT CreateGdiFont(const WCHAR* face, const int* style, int size);
  virtual HRESULT CreateGdiFont(const WCHAR* face, int size) { return CreateGdiFont(face, nullptr, size); }
  virtual HRESULT CreateGdiFont(const WCHAR* face, int style, int size) { return CreateGdiFont(face, &style, size); }
  // Selects the earlier object back and deletes the font.
  virtual void ReleaseFont();

  HDC Context() const { return m_dc; }
  HFONT Font() const { return m_font; }

 protected:
  HDC m_dc = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_previous = nullptr;
};
