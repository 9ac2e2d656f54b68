// Page markup rewriting while the SAX reader parses it: the content-handler base with its UTF-8
// output buffer, XML escaping, and the rewriter that copies a FixedPage element with Width and
// Height possibly turned.
#pragma once

#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"
#include "msxml6.h"
#include "unknownimpl.h"

// Escapes the five XML special characters in place ("&" first, so the entities written are
// not escaped again). null: E_POINTER.
HRESULT EscapeXml(std::u16string* text);
// The same rule, the text appended to out escaped (no copy of the text first).
void AppendEscapedXml(std::u16string* out, std::u16string_view text);

// Every handler answers S_OK and writes nothing, except endDocument, which writes out what the
// buffer still holds. Rewriters override the handlers they need and write with WriteText.
class CSaxMarkupWriter : public CUnknownImpl<ISAXContentHandler> {
 public:
  static constexpr ULONG kBufferSize = 65536;

  CSaxMarkupWriter();
  ~CSaxMarkupWriter() override;

  // Writes the text as UTF-8: small pieces gather in the buffer, a piece larger than the buffer
  // goes straight to the stream after what the buffer held. An empty text gives E_FAIL.
  HRESULT WriteText(LPCWSTR text, IPrintWriteStream* stream);
  HRESULT WriteText(const std::u16string& text, IPrintWriteStream* stream) { return WriteText(text.c_str(), stream); }
  // Writes out the buffered bytes (S_OK when there are none).
  HRESULT Flush();

  STDMETHODIMP putDocumentLocator(ISAXLocator*) override { return S_OK; }
  STDMETHODIMP startDocument() override { return S_OK; }
  STDMETHODIMP endDocument() override;
  STDMETHODIMP startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override { return S_OK; }
  STDMETHODIMP endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP characters(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP skippedEntity(const WCHAR*, int) override { return S_OK; }

 private:
  IPrintWriteStream* m_stream = nullptr;  // not referenced: the caller keeps it alive
  ULONG m_used = 0;
  BYTE* m_buffer = nullptr;
};

// The orientation a page copy is given.
enum PageOrientation { PageLandscape = 0, PagePortrait = 1, PageKeep = 2 };

// Writes the XML declaration and the FixedPage element with its attributes, and no content.
// Landscape puts the larger side in Width, portrait in Height; the attribute texts are moved,
// not reformatted.
class CFixedPageRewriter : public CSaxMarkupWriter {
 public:
  // A null stream throws CXDException (E_POINTER).
  CFixedPageRewriter(IPrintWriteStream* target, int orientation);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                          int cchQName) override;

 protected:
  ComRef<IPrintWriteStream> m_target;
  int m_orientation;
  bool m_turn;
};

// Calls visit(name, value) for each attribute of a start tag, in order: the qualified name and
// the value's text (both empty where the reader gives none). The first failure of the reader
// (E_FAIL for the count) or of visit is the answer.
template <typename Visit>
HRESULT VisitSaxAttributes(ISAXAttributes* attributes, Visit&& visit) {
  int count = 0;
  if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    const WCHAR* name = nullptr;
    const WCHAR* value = nullptr;
    int cchName = 0, cchValue = 0;
    HRESULT hr = attributes->getQName(i, &name, &cchName);
    if (SUCCEEDED(hr)) hr = attributes->getValue(i, &value, &cchValue);
    if (FAILED(hr)) return hr;
    hr = visit(std::u16string_view(name ? name : u"", name ? static_cast<size_t>(cchName) : 0),
               std::u16string(value ? value : u"", value ? static_cast<size_t>(cchValue) : 0));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The XML declaration every rewritten part starts with.
inline constexpr const char16_t* kXmlDeclaration = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
