// The font object of one face and style: a GDI font on its own context that shapes and
// measures the filters' texts, the font file's bytes (a face of a collection as a stand-alone
// file), optionally cut down to the glyphs used, and the font part written from them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fontpartcache.h"
#include "gdifont.h"
#include "textstyle.h"

// Length and along/across pairs in 1/96 inch.
struct TextExtent {
  double along = 0;
  double across = 0;
};

class CFontEmbedder : public CGdiFont, public IFontPartSource {
 public:
  // An empty face or a face that cannot be created throws CXDException.
  CFontEmbedder(const WCHAR* face, int style, int size);
  ~CFontEmbedder() override;

  // Bytes handed out are allocated with malloc; the caller frees them with free.
  virtual HRESULT Subset(BYTE** package, ULONG* packageSize, ULONG* written);

  std::u16string GetFaceName() const { return m_face; }
  int GetStyle() const { return m_style; }
  bool IsSubsetAllowed() const { return m_subsetAllowed; }
  bool HasSubset() const { return !m_subsetGlyphs.empty(); }

  HRESULT SetSubset(const WCHAR* text, const WORD* glyphs, size_t count);
  HRESULT GetFontFile(BYTE** bytes, ULONG* size);
  HRESULT GetFontBytes(BYTE** bytes, ULONG* size, ULONG* written);

  // Shaping (the copies are freed by the caller with CoTaskMemFree).
  HRESULT Shape(const WCHAR* text, bool vertical, WORD** glyphs, UINT* glyphCount, ClusterEntry** clusters,
                UINT* clusterCount);
  // Measuring: vertical text by the fonts' vertical advances, horizontal text with GDI+.
  HRESULT MeasureGlyphs(const WCHAR* text, const WORD* glyphs, UINT count, int size, bool vertical, int style,
                        bool includeDescent, TextExtent* extent, TextExtent* offset);

  // IFontPartSource
  HRESULT WriteFontPart(IPartFont* part, IPrintWriteStream* stream) override;
  HRESULT GetFontKey(BSTR* key) override;
  HRESULT GetPartName(BSTR* name) override;

 private:
  HRESULT MeasureHorizontal(const WCHAR* text, const WORD* glyphs, UINT count, int size, int style,
                            bool includeDescent, TextExtent* extent, TextExtent* offset);
  HRESULT AdjustHorizontal(const WORD* glyphs, UINT count, int style, TextExtent* extent, TextExtent* offset);
  HRESULT MeasureVertical(const WORD* glyphs, UINT count, int size, int style, TextExtent* extent,
                          TextExtent* offset);
  HRESULT SimulationSize(double* s, double* slantX, double* slantY);

  std::u16string m_face;
  int m_style;
  int m_size;
  bool m_subsetAllowed = false;
  std::u16string m_subsetText;
  std::vector<WORD> m_subsetGlyphs;
};

// The sum of the vertical advances of the glyphs of a font file (face 0) at size points, in
// 1/96 inch; false when FreeType cannot read the font or a glyph.
bool VerticalAdvance(const BYTE* font, size_t size, const WORD* glyphs, size_t count, int points, double* advance);

// A stand-alone font file from the offset table and tables of one face, read through reader
// (tag 0 is the face's offset table; answers the bytes read, GDI_ERROR on failure). available
// bounds the result: a directory whose tables add up to more is refused as damaged.
HRESULT BuildStandaloneFont(const std::function<DWORD(DWORD tag, DWORD offset, void* out, DWORD size)>& reader,
                            uint64_t available, std::vector<BYTE>* out);
