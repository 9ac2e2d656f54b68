// The choice of the font that shows a filter's text: the face asked for when it is installed,
// may be embedded and has every glyph; otherwise the icon-title face or the first installed
// TrueType face that does, else the face with the most glyphs found.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdifont.h"

class CFontEmbedder;

class CFontChooser : public CGdiFont {
 public:
  ~CFontChooser() override = default;

  HRESULT SelectFace(const WCHAR* face, int style, int size, const WCHAR* text);
  HRESULT GetSelection(std::u16string* face, int* style) const;

  HRESULT FaceExists(const WCHAR* face, bool* exists);
  HRESULT HasStyle(const WCHAR* face, int style, bool* found);
  HRESULT IconTitleFace(std::u16string* face);
  HRESULT IsEmbeddable(bool* embeddable);
  HRESULT SelectedFaceAndStyle(std::u16string* face, int* style);
  HRESULT CheckGlyphs(const WCHAR* text, bool* missing, UINT* found);
  HRESULT ListTrueTypeFaces(std::vector<std::u16string>* faces);

 private:
  HRESULT OpenFace(const WCHAR* face, int size);
  HRESULT Fallback(UINT firstFound, int size, const WCHAR* text);
  HRESULT Create(const std::u16string& face, int size);

  bool m_selected = false;
  std::u16string m_face;
  int m_style = 0;
};

class CFontSelector {
 public:
  virtual ~CFontSelector() = default;
  // Runs the choice; the chosen face and style are given out.
  HRESULT Select(const WCHAR* face, int style, int size, const WCHAR* text, std::u16string* outFace, int* outStyle);
  // The font object of the chosen face; E_PENDING without a successful Select.
  HRESULT CreateEmbedder(std::unique_ptr<CFontEmbedder>* font);

 private:
  int m_state = 0;
  CFontChooser m_chooser;
  int m_size = 0;
};
