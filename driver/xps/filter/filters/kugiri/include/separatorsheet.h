// The separator sheet: its layout on the output paper (font sizes scaled to it, the printable
// rectangle and the frame), its markup (a Canvas with the frame and up to four lines of text in
// embedded fonts, inside a portrait copy of the neighbouring page's FixedPage element) and the
// values and writers of its PrintTicket.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "fontpartcache.h"
#include "markupwriter.h"
#include "msxml6.h"
#include "separatorsettings.h"
#include "textrunstore.h"

struct SheetRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class SeparatorSheetLayout {
 public:
  // Scales the four font sizes to the output paper (truncated); an applied paper without dots
  // keeps them as they are.
  SeparatorSheetLayout(const SeparatorPageSettings& settings, const PaperSizePair& paper, LONG resolutionIndex);
  virtual ~SeparatorSheetLayout() = default;

  // Index above 3: E_INVALIDARG; settings not enabled: ERROR_NOT_SUPPORTED as an HRESULT.
  HRESULT GetTextItem(int index, SeparatorTextItem* item) const;
  HRESULT GetFontSize(int index, LONG* points) const;
  HRESULT GetText(int index, BSTR* text) const;
  HRESULT GetFontSizePx(int index, LONG* size) const;
  HRESULT GetType(LONG* type) const;
  HRESULT GetEnabled(LONG* enabled) const;
  // The output paper's printable area in XPS units; E_FAIL when it is empty.
  HRESULT GetPrintableRectPx(SheetRect* rect) const;
  // The printable area moved in by 2 dots on every side.
  HRESULT GetFrameRectPx(SheetRect* rect) const;

  double DotsToPx(double dots) const { return dots / m_dpi * 96.0; }
  static LONG ScaleFontSize(LONG size, double scale) { return static_cast<LONG>(scale * size); }

 private:
  HRESULT Check(int index) const;

  SeparatorPageSettings m_settings;
  PaperSizePair m_paper;
  LONG m_resolutionIndex;
  double m_dpi;
};

class CSheetMarkup {
 public:
  // Registers a text run for each line that has text (key "0" to "3"); throws CXDException.
  CSheetMarkup(const SeparatorSheetLayout& layout, CTextRunStore* runs);
  virtual ~CSheetMarkup() = default;

  // Writes the fonts of the lines to the job (once each) and attaches them to the page.
  HRESULT EmbedFonts(IXpsDocumentConsumer* writer, IFixedPage* page, CFontPartCache* cache);
  HRESULT BuildMarkup();
  HRESULT GetXml(BSTR* xml);
  // "<Canvas>" + frame + the Glyphs of the lines + "</Canvas>".
  HRESULT ComposeSheetCanvas(std::u16string* canvas);
  HRESULT MakeFrameMarkup(std::u16string* frame);
  HRESULT MakeGlyphsMarkup(int index, std::u16string* glyphs);
  HRESULT GetTextOrigin(int index, double* x, double* y);
  bool HasLine(int index) const { return index >= 0 && index < 4 && !m_keys[index].empty(); }

 private:
  ComRef<IXMLDOMDocument2> m_document;
  ComRef<IXMLDOMElement> m_element;
  const SeparatorSheetLayout& m_layout;
  std::u16string m_fontParts[4];
  std::u16string m_keys[4];  // empty: the line has no text and is not drawn
  CTextRunStore* m_runs;
};

// Copies the FixedPage element of the source page in portrait (Width and Height exchanged when
// the page is landscape) and writes the sheet's canvas as its only content.
class CSeparatorPageWriter : public CFixedPageRewriter {
 public:
  CSeparatorPageWriter(IPrintWriteStream* target, CSheetMarkup* markup);
  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;

 private:
  CSheetMarkup* m_markup;
};

// Parses the source page with the writer into the new page's stream, then closes it.
HRESULT WriteSheetPage(IFixedPage* source, IPrintWriteStream* target, CSheetMarkup* markup);

// The values of a sheet's ticket; each is written only when its mask bit is set.
enum SheetTicketMask : DWORD {
  kSheetInputBin = 0x1,
  kSheetMediaType = 0x2,
  kSheetMediaSize = 0x4,
  kSheetCopies = 0x8,
  kSheetOrientation = 0x10,
  kSheetOutputBin = 0x20,
  kSheetForceFront = 0x40,
  kSheetInsertType = 0x80,
  kSheetPageDuplex = 0x100,
  kSheetDuplexType = 0x200,
};
struct SeparatorSheetTicket {
  DWORD mask = 0;
  InputBinSelection inputBin;
  LONG mediaType = 0;
  MediaSizeOption mediaSize;
  LONG copies = 1;
  LONG orientation = 1;
  LONG outputBin = 0;
  LONG forceFrontSide = 0;
  LONG insertType = 1;
  LONG pageDuplex = 0;
  LONG duplexType = 0;
};

// The sheet's ticket values from the neighbouring page's ticket and the job's settings.
HRESULT MakeSheetTicketValues(CPrintTicketAccessor* pageTicket, const SeparatorPageSettings& settings, LONG collate,
                              LONG duplexKind, SeparatorSheetTicket* values);
// Runs the writers of the set bits in their fixed order; the first failure stops them.
HRESULT WriteSheetTicket(CPrintTicketAccessor* accessor, const SeparatorSheetTicket& values);
