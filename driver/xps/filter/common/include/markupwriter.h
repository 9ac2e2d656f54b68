// Page markup rewriting while the SAX reader parses it: the content-handler bases (UTF-16 and
// UTF-8 events) with their UTF-8 output buffer, XML escaping, and the rewriter that copies a
// FixedPage element with Width and Height possibly turned.
#pragma once

#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"
#include "msxml6.h"
#include "saxutf8.h"
#include "unknownimpl.h"

// Escapes the five XML special characters in place ("&" first, so the entities written are
// not escaped again). null: E_POINTER.
HRESULT EscapeXml(std::u16string* text);
// The same rule, the text appended to out escaped (no copy of the text first).
void AppendEscapedXml(std::u16string* out, std::u16string_view text);
void AppendEscapedXml(std::string* out, std::string_view text);

// A rewriter's UTF-8 output: small pieces gather in the buffer, a piece larger than the buffer
// goes straight to the stream after what the buffer held. What the buffer holds belongs to the
// stream it was written for: a piece for another stream writes it out first.
class CMarkupOutput {
 public:
  static constexpr ULONG kBufferSize = 65536;

  CMarkupOutput();
  ~CMarkupOutput();
  CMarkupOutput(const CMarkupOutput&) = delete;
  CMarkupOutput& operator=(const CMarkupOutput&) = delete;

  // An empty text gives E_FAIL, a null stream E_POINTER.
  HRESULT WriteUtf8(std::string_view bytes, IPrintWriteStream* stream);
  HRESULT WriteText(LPCWSTR text, IPrintWriteStream* stream);
  // Writes out the buffered bytes (S_OK when there are none).
  HRESULT Flush();

 private:
  IPrintWriteStream* m_stream = nullptr;  // not referenced: the caller keeps it alive
  ULONG m_used = 0;
  BYTE* m_buffer = nullptr;
};

// The handler base of the rewriters, for the reader's UTF-16 events (ISAXContentHandler) or its
// UTF-8 ones (ISaxUtf8ContentHandler). Every handler answers S_OK and writes nothing, except
// endDocument, which writes out what the buffer still holds. Rewriters override the handlers
// they need and write through the output buffer (CMarkupOutput).
template <class Handler>
class CSaxWriterBase : public CUnknownImpl<Handler> {
 public:
  static constexpr ULONG kBufferSize = CMarkupOutput::kBufferSize;

  explicit CSaxWriterBase(REFIID interfaceId) : CUnknownImpl<Handler>(interfaceId) {}

  // Writes the text as UTF-8. An empty text gives E_FAIL.
  HRESULT WriteText(LPCWSTR text, IPrintWriteStream* stream) { return m_output.WriteText(text, stream); }
  HRESULT WriteText(const std::u16string& text, IPrintWriteStream* stream) { return WriteText(text.c_str(), stream); }
  HRESULT WriteUtf8(std::string_view bytes, IPrintWriteStream* stream) { return m_output.WriteUtf8(bytes, stream); }
  // Writes out the buffered bytes (S_OK when there are none).
  HRESULT Flush() { return m_output.Flush(); }

  STDMETHODIMP putDocumentLocator(ISAXLocator*) override { return S_OK; }
  STDMETHODIMP startDocument() override { return S_OK; }
  STDMETHODIMP endDocument() override { return Flush(); }
  STDMETHODIMP startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override { return S_OK; }
  STDMETHODIMP endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP characters(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  STDMETHODIMP skippedEntity(const WCHAR*, int) override { return S_OK; }

 private:
  CMarkupOutput m_output;
};

class CSaxMarkupWriter : public CSaxWriterBase<ISAXContentHandler> {
 public:
  CSaxMarkupWriter() : CSaxWriterBase<ISAXContentHandler>(IID_ISAXContentHandler) {}
};

// For rewriters that take the reader's UTF-8 events: names and values arrive as UTF-8 views and
// are written out as they are, with no conversion. The reader sends such a handler no UTF-16
// element or text events.
class CSaxUtf8MarkupWriter : public CSaxWriterBase<ISaxUtf8ContentHandler> {
 public:
  CSaxUtf8MarkupWriter() : CSaxWriterBase<ISaxUtf8ContentHandler>(IID_ISaxUtf8ContentHandler) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return this->Answer(riid, ppv, {&IID_ISaxUtf8ContentHandler, &IID_ISAXContentHandler});
  }

  STDMETHODIMP startElementUtf8(const SaxUtf8Name&, const SaxUtf8Attribute*, int) override { return S_OK; }
  STDMETHODIMP endElementUtf8(const SaxUtf8Name&) override { return S_OK; }
  STDMETHODIMP charactersUtf8(std::string_view) override { return S_OK; }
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

// Calls visit(name, value) for each attribute of a start tag, in order: views of the qualified
// name and of the value's text (both empty where the reader gives none), valid during the call.
// The first failure of the reader (E_FAIL for the count) or of visit is the answer.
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
    hr = visit(std::u16string_view(name ? name : u"", name && cchName > 0 ? static_cast<size_t>(cchName) : 0),
               std::u16string_view(value ? value : u"", value && cchValue > 0 ? static_cast<size_t>(cchValue) : 0));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The same visit over the UTF-8 attributes of ISaxUtf8ContentHandler::startElementUtf8.
template <typename Visit>
HRESULT VisitSaxAttributes(const SaxUtf8Attribute* attributes, int count, Visit&& visit) {
  if (count > 0 && !attributes) return E_POINTER;
  for (int i = 0; i < count; ++i) {
    HRESULT hr = visit(attributes[i].qName, attributes[i].value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The XML declaration every rewritten part starts with.
inline constexpr const char16_t* kXmlDeclaration = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr std::string_view kXmlDeclarationUtf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
