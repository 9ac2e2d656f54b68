// One XPS Glyphs element as text: font part, size, fill, placement, the glyph indices with
// their cluster map as the text was shaped, style simulation, sideways flag and the text.
#pragma once

#include <string>

#include "affinematrix.h"
#include "textstyle.h"
#include "wintypes.h"

class CGlyphRunWriter {
 public:
  CGlyphRunWriter(int emSize, const std::u16string& fontUri, const std::u16string& text)
      : m_fontUri(fontUri), m_text(text), m_emSize(emSize) {}
  virtual ~CGlyphRunWriter() = default;

  HRESULT Translate(double x, double y);
  HRESULT SetFill(const std::u16string& colour);
  HRESULT SetIndices(const WORD* glyphs, UINT glyphCount, const ClusterEntry* clusters, UINT clusterCount);
  HRESULT SetIsSideways(bool sideways);
  HRESULT SetStyleSimulations(int code);
  HRESULT Write(std::u16string* element);

 private:
  int m_styleSimulation = 0;
  bool m_sideways = false;
  std::u16string m_fontUri;
  std::u16string m_fill;
  std::u16string m_indices;
  std::u16string m_text;
  AffineMatrix m_transform;
  int m_emSize;
  double m_originX = 0;
  double m_originY = 0;
};

// A text as the value of a Glyphs UnicodeString attribute: "{}" before a leading "{", then the
// five XML special characters as entities.
std::u16string EscapeGlyphsText(const std::u16string& text);
