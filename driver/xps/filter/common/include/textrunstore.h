// The texts of a filter's own pages: each added under a key of the caller's making, set in a font
// that shows it, shaped, and remembered with the font in use, whose used characters and glyphs
// grow over the job so that the embedded font can be cut down to them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fontembedder.h"
#include "oleauto.h"
#include "textstyle.h"

struct TextRun {
  std::u16string text;
  std::u16string face;
  int size = 0;
  int style = 0;
  int requestedStyle = 0;
  bool vertical = false;
  std::vector<WORD> glyphs;
  UINT glyphCount = 0;
  std::vector<ClusterEntry> clusters;
  UINT clusterCount = 0;
  bool simulateStyle = false;
};

class CFontUsage {
 public:
  explicit CFontUsage(std::unique_ptr<CFontEmbedder> font)
      : m_font(std::move(font)), m_subsetAllowed(m_font->IsSubsetAllowed()) {}
  virtual ~CFontUsage() = default;
  void AddGlyphs(const std::u16string& text, const WORD* glyphs, UINT count);
  CFontEmbedder* Font() const { return m_font.get(); }
  bool SubsetAllowed() const { return m_subsetAllowed; }
  const std::u16string& UsedText() const { return m_usedText; }
  const std::vector<WORD>& UsedGlyphs() const { return m_usedGlyphs; }

 private:
  std::unique_ptr<CFontEmbedder> m_font;
  bool m_subsetAllowed;
  std::u16string m_usedText;
  std::vector<WORD> m_usedGlyphs;
};

class CFontRegistry {
 public:
  virtual ~CFontRegistry() = default;
  std::vector<std::unique_ptr<CFontUsage>> usages;
  std::map<std::u16string, size_t> keys;
  bool fontKnown = false;
};

// The font key of a face and style: "%s_%d" upper-cased.
std::u16string MakeFontKey(const std::u16string& face, int style);

// Drops the characters XML 1.0 does not allow (controls other than tab, line feed and carriage
// return, unpaired surrogates, U+FFFE and U+FFFF), which would make the page markup ill-formed.
std::u16string DropXmlForbidden(const std::u16string& text);

class CTextRunStore {
 public:
  virtual ~CTextRunStore() = default;

  HRESULT AddRun(const WCHAR* key, const WCHAR* text, const WCHAR* face, int size, int style, bool vertical);
  HRESULT AddLineRun(const WCHAR* key, const TextRun* parent, const WCHAR* text);
  HRESULT TruncateRun(const WCHAR* key, UINT maximum);
  HRESULT FindRun(const WCHAR* key, TextRun** run);
  HRESULT GetRunText(const WCHAR* key, BSTR* text);
  HRESULT GetRunGlyphIndices(const WCHAR* key, WORD** glyphs, UINT* count);  // CoTaskMemFree
  HRESULT GetRunClusterMap(const WCHAR* key, ClusterEntry** clusters, UINT* count);  // CoTaskMemFree
  HRESULT GetRunVertical(const WCHAR* key, bool* vertical);
  HRESULT GetRunStyleSimulated(const WCHAR* key, bool* simulated);
  HRESULT GetRunRequestedStyle(const WCHAR* key, int* style);
  HRESULT GetRunFont(const WCHAR* key, CFontEmbedder** font);
  HRESULT MeasureRun(const WCHAR* key, bool includeDescent, TextExtent* extent, TextExtent* offset);

 private:
  HRESULT RegisterRun(TextRun& run, bool newSelection);
  HRESULT PrepareFont(CFontUsage& usage);
  HRESULT Lookup(const WCHAR* key, TextRun** run);

  std::map<std::u16string, std::unique_ptr<TextRun>> m_runs;
  CFontRegistry m_registry;
};
