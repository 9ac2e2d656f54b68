// The two rewriters that re-serialise a source page's FixedPage markup, element by element, as
// the SAX reader reports it. CPageMarkupRewriter keeps the page a FixedPage (single pages and
// poster tiles); CPageCanvasRewriter turns it into a canvas of a sheet (N-in-1 sheets). Both put
// the page's content inside a canvas whose render transform and clip come from the composer.
//
// Markup is written as text chunks in which a start tag is left open: the next chunk (a child's
// start or an end tag) begins with ">" to close it. Attribute values are escaped again; text
// content is dropped (fixed-page markup has none); FixedPage.Resources becomes Canvas.Resources.
// The rewriters take the reader's UTF-8 events: names and values go out as the page has them,
// without a round trip through UTF-16. A start tag that is already written the way the
// rewriter would write it is copied from the reader's source text instead of being put together.
#pragma once

#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"
#include "markupwriter.h"

class CSheetComposer;

class CPageRewriterBase : public CSaxUtf8MarkupWriter {
 public:
  // Takes the reader's source text of each tag, when it offers it.
  STDMETHODIMP putDocumentLocator(ISAXLocator* locator) override;
  STDMETHODIMP endDocument() override;

 protected:
  CPageRewriterBase(IPrintWriteStream* stream, CSheetComposer* composer) : m_stream(stream), m_composer(composer) {}
  HRESULT Write(std::string_view text);
  // The element's qualified name as written (FixedPage.Resources renamed), appended to out.
  static void AppendWrittenName(std::string* out, std::string_view qName);
  // Whether the element is written under another name.
  static bool IsRenamed(std::string_view qName);
  // " name=\"value\"", the value escaped.
  static void AppendAttribute(std::string* out, std::string_view name, std::string_view value);
  // A start tag whose source text is already the markup this rewriter writes for it (the name,
  // then each attribute as AppendAttribute writes it, in the reader's order) is copied as it
  // stands, after the ">" that closes an open start tag; white space before its close is left
  // out. S_FALSE, with nothing written, for any other tag or when the reader gives no source.
  HRESULT WriteStartTagAsItStands(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count);

  ComRef<IPrintWriteStream> m_stream;
  std::string m_text;  // the element's markup, kept between elements for its capacity
  std::string m_lastElement;
  bool m_startTagOpen = false;
  CSheetComposer* m_composer;  // not owned: the composer outlives its rewrite
  ISaxSourceText* m_source = nullptr;  // the reader's, valid while it parses (a rewriter serves one parse)
};

class CPageMarkupRewriter : public CPageRewriterBase {
 public:
  // A null composer throws CXDException (E_POINTER).
  CPageMarkupRewriter(IPrintWriteStream* stream, CSheetComposer* composer);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) override;
  STDMETHODIMP endElementUtf8(const SaxUtf8Name& element) override;
};

class CPageCanvasRewriter : public CPageRewriterBase {
 public:
  // A null stream throws CXDException (0x8000000A, E_PENDING), a null composer E_POINTER.
  CPageCanvasRewriter(IPrintWriteStream* stream, CSheetComposer* composer);

  STDMETHODIMP startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) override;
  STDMETHODIMP endElementUtf8(const SaxUtf8Name& element) override;
};

// Runs the SAX reader over the markup of a part's read stream (from where it stands) with the
// handler; the parse result is returned.
HRESULT ParsePageMarkup(ISAXContentHandler* handler, IPrintReadStream* source);

// Parse the source page's markup (read from where the stream stands) through the rewriter into
// the target stream; the parse result is returned (a rewriter's failure stops the parse).
HRESULT RewritePageAsFixedPage(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target);
HRESULT RewritePageAsCanvas(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target);
