// One tab of a page: its geometry, its font attached to the page, and the tab canvas markup
// (the text lines as Glyphs, turned and placed in the tab, clipped to the strip).
#pragma once

#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "fontpartcache.h"
#include "msxml6.h"
#include "tablayout.h"
#include "textrunstore.h"

class CTabRenderer {
 public:
  // textRuns null: throws CXDException (E_INVALIDARG); a DOM document that cannot be made is
  // raised too.
  CTabRenderer(const CTabLayout& layout, CTextRunStore* textRuns);
  virtual ~CTabRenderer() = default;
  CTabRenderer(const CTabRenderer&) = delete;
  CTabRenderer& operator=(const CTabRenderer&) = delete;

  // Builds the tab canvas and parses it; E_PENDING without a document, E_FAIL when the text is
  // empty or does not parse.
  virtual HRESULT BuildMarkup();
  // Attaches the tab's font part to the page (written once per job) and keeps its name.
  virtual HRESULT PrepareFonts(IXpsDocumentConsumer* writer, IFixedPage* page, CFontPartCache* cache);
  virtual HRESULT GetMarkup(std::u16string* markup);
  virtual HRESULT GetPageHeight(std::u16string* text);
  virtual HRESULT GetPageWidth(std::u16string* text);
  virtual HRESULT GetContentClip(LayoutRect* rect);
  virtual HRESULT IsInsertedSheet(BOOL* inserted);
  // The pair's output paper becomes the tab paper.
  virtual HRESULT SetTabPaper(PaperSizePair* pair);
  virtual HRESULT GetTray(InputBinSelection* tray);
  virtual HRESULT HasNoText(BOOL* none);

  HRESULT GetContentBox(LayoutRect* rect);
  HRESULT IsPlainSimplex(BOOL* plain);
  LONG Mode() const { return m_layout.Mode(); }
  const CTabLayout& Layout() const { return m_layout; }
  const std::u16string& FontUri() const { return m_fontUri; }

  // The tab canvas text, without parsing it.
  HRESULT BuildCanvasText(std::u16string* text);

 private:
  HRESULT BuildGlyphs(std::u16string* glyphs);

  ComRef<IXMLDOMDocument2> m_document;
  ComRef<IXMLDOMElement> m_canvas;
  CTabLayout m_layout;
  std::u16string m_fontUri;
  double m_blockWidth = 0, m_blockHeight = 0;
  std::vector<std::u16string> m_lineKeys;
  LONG m_lineCount = 0;
  CTextRunStore* m_textRuns;
};

// The key of a tab text run: "TAB_<element>_<line>".
std::u16string TabRunKey(LONG elementNumber, LONG line);
// Registers the text of every drawable tab of the list with text: the whole text under
// "TAB_<element>_<line count>" and each line under its own key, cut to 100 glyphs.
HRESULT RegisterTabTextRuns(const PerPageSettingList& list, LONG resolution, CTextRunStore* runs);
// Six matrix elements as "m11,m12,m21,m22,dx,dy"; E_FAIL for a matrix in a failed state.
HRESULT MatrixText(AffineMatrix& matrix, std::u16string* text);
// "M x,y L ... Z" through the four corners, in the order given.
std::u16string ClipPath(const LayoutPoint (&corners)[4]);
