// One shaping of a text with the font selected in a context: items by script and direction,
// glyphs in visual run order, the cluster map of the text, vertical forms on request, and
// whether the font lacks a glyph for some character.
#pragma once

#include <string>
#include <vector>

#include "oleauto.h"
#include "textstyle.h"
#include "usp10.h"

class CUniscribeShaper {
 public:
  CUniscribeShaper();
  ~CUniscribeShaper();
  CUniscribeShaper(const CUniscribeShaper&) = delete;
  CUniscribeShaper& operator=(const CUniscribeShaper&) = delete;

  // No context: E_HANDLE; empty text: E_INVALIDARG.
  HRESULT Shape(HDC dc, const WCHAR* text, UINT length, bool vertical);
  // Copies the caller frees with CoTaskMemFree; E_PENDING before a complete Shape.
  HRESULT GetGlyphs(WORD** glyphs, UINT* count) const;
  HRESULT GetClusters(ClusterEntry** clusters, UINT* count) const;
  HRESULT GetMissingGlyphs(bool* missing, UINT* found) const;
  // The sum of the A, B and C widths of all runs.
  int TotalWidth() const { return m_totalWidth; }

 private:
  struct Run {
    int item;
    int first;
    int length;
    int glyphs;
  };
  void Reset();
  HRESULT ShapeAndPlace(Run& run, HDC dc);
  HRESULT SubstituteVertical(HDC dc, WORD* glyphs, int count);
  void BuildClusters(const WORD* logical, int characters, int glyphs);

  bool m_shaped = false;
  bool m_vertical = false;
  std::vector<SCRIPT_ITEM> m_items;
  std::vector<Run> m_runs;
  int m_itemCount = 0;
  std::u16string m_text;
  std::vector<int> m_visualOrder;
  std::vector<WORD> m_logicalClusters;
  std::vector<WORD> m_glyphs;
  int m_glyphCount = 0;
  std::vector<GOFFSET> m_offsets;
  std::vector<SCRIPT_VISATTR> m_visAttrs;
  std::vector<int> m_advances;
  int m_totalWidth = 0;
  std::vector<ClusterEntry> m_clusters;
  bool m_missing = false;
  SCRIPT_CACHE m_cache = nullptr;
  SCRIPT_CONTROL m_control{};
  SCRIPT_STATE m_state{};
  UINT m_found = 0;
};
