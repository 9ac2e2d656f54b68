#include "pagemarkuprewriter.h"

#include <cstring>

#include "msxml6.h"
#include "objbase.h"
#include "printreadsequentialstream.h"
#include "sheetcomposer.h"
#include "wstr.h"
#include "xdexception.h"

namespace {
constexpr std::string_view kXpsNamespace = "http://schemas.microsoft.com/xps/2005/06";
constexpr std::string_view kOpenXpsNamespace = "http://schemas.openxps.org/oxps/v1.0";

// The page element, by its namespace and local name, whatever prefix the page gives it.
bool IsFixedPage(const SaxUtf8Name& element) {
  return element.localName == "FixedPage" && (element.uri == kXpsNamespace || element.uri == kOpenXpsNamespace);
}

// A composer's text (a page size, a content box, canvas markup) in the page's UTF-8.
template <typename Get>
HRESULT ComposerText(Get&& get, std::string* out) {
  std::u16string text;
  HRESULT hr = get(&text);
  if (SUCCEEDED(hr)) *out = Utf16ToUtf8(text);
  return hr;
}

}  // namespace

HRESULT ParsePageMarkup(ISAXContentHandler* handler, IPrintReadStream* source) {
  if (!handler || !source) return E_POINTER;
  ComRef<ISAXXMLReader> reader;
  HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
  if (FAILED(hr)) return hr;
  hr = reader->putContentHandler(handler);
  if (FAILED(hr)) return hr;
  ComRef<CPrintReadSequentialStream> markup(new CPrintReadSequentialStream(source), false);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  input.punkVal = static_cast<ISequentialStream*>(markup.Get());
  return reader->parse(input);
}

// --- shared ---------------------------------------------------------------------------------

STDMETHODIMP CPageRewriterBase::putDocumentLocator(ISAXLocator* locator) {
  m_source = nullptr;
  ISaxSourceText* source = nullptr;
  if (locator && SUCCEEDED(locator->QueryInterface(IID_ISaxSourceText, reinterpret_cast<void**>(&source))) && source) {
    // The locator lives as long as the parse, and this rewriter serves that one parse.
    m_source = source;
    source->Release();
  }
  return S_OK;
}

STDMETHODIMP CPageRewriterBase::endDocument() { return Flush(); }

namespace {
// Whether a tag that holds its attribute values as the reader decoded them also holds them as
// AppendEscapedXml writes them. Such a value has no reference ("&") in the tag, and "<" and the
// quote that closes it cannot stand inside it; only ">" and "'" would be escaped.
bool ValuesNeedEscaping(std::string_view tag) {
  return memchr(tag.data(), '>', tag.size()) || memchr(tag.data(), '\'', tag.size()) ||
         memchr(tag.data(), '&', tag.size());
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

HRESULT CPageRewriterBase::WriteStartTagAsItStands(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes,
                                                   int count) {
  std::string_view tag;
  if (!m_source || m_source->CurrentTag(&tag) != S_OK) return S_FALSE;
  while (!tag.empty() && IsXmlSpace(tag.back())) tag.remove_suffix(1);
  // The tag is the written markup when it has its length and, piece by piece, its bytes.
  size_t length = 1 + element.qName.size();
  for (int i = 0; i < count; ++i) length += attributes[i].qName.size() + attributes[i].value.size() + 4;
  if (length != tag.size()) return S_FALSE;
  const char* at = tag.data();
  auto same = [&at](std::string_view text) {
    bool equal = std::memcmp(at, text.data(), text.size()) == 0;
    at += text.size();
    return equal;
  };
  if (*at++ != '<' || !same(element.qName)) return S_FALSE;
  for (int i = 0; i < count; ++i) {
    if (*at++ != ' ' || !same(attributes[i].qName) || at[0] != '=' || at[1] != '"') return S_FALSE;
    at += 2;
    if (!same(attributes[i].value) || *at++ != '"') return S_FALSE;
  }
  if (ValuesNeedEscaping(tag)) return S_FALSE;
  HRESULT hr = m_startTagOpen ? Write(">") : S_OK;
  if (SUCCEEDED(hr)) hr = Write(tag);
  return hr;
}

HRESULT CPageRewriterBase::Write(std::string_view text) {
  if (text.empty()) return S_OK;
  return WriteUtf8(text, m_stream.Get());
}

namespace {
// Where the local part of a qualified name begins.
size_t LocalStart(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? 0 : colon + 1;
}
}  // namespace

bool CPageRewriterBase::IsRenamed(std::string_view name) {
  // The page's resources now belong to the canvas that holds its content.
  static constexpr std::string_view kPageResources = "FixedPage.Resources";
  return name.substr(LocalStart(name)) == kPageResources;
}

void CPageRewriterBase::AppendWrittenName(std::string* out, std::string_view name) {
  if (IsRenamed(name)) out->append(name.substr(0, LocalStart(name))).append("Canvas.Resources");
  else out->append(name);
}

void CPageRewriterBase::AppendAttribute(std::string* out, std::string_view name, std::string_view value) {
  out->append(" ").append(name).append("=\"");
  AppendEscapedXml(out, value);
  out->append("\"");
}

// --- CPageMarkupRewriter --------------------------------------------------------------------

CPageMarkupRewriter::CPageMarkupRewriter(IPrintWriteStream* stream, CSheetComposer* composer)
    : CPageRewriterBase(stream, composer) {
  if (!composer) ThrowXD(E_POINTER);
}

STDMETHODIMP CPageMarkupRewriter::startDocument() {
  if (!m_stream) return E_FAIL;
  return Write(kXmlDeclarationUtf8);
}

STDMETHODIMP CPageMarkupRewriter::startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes,
                                                   int count) {
  if (!m_stream) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    bool page = IsFixedPage(element);
    m_lastElement.assign(element.qName);
    if (!page && !IsRenamed(element.qName)) {
      HRESULT copied = WriteStartTagAsItStands(element, attributes, count);
      if (copied != S_FALSE) {
        m_startTagOpen = SUCCEEDED(copied);
        return copied;
      }
    }
    std::string& text = m_text;
    text.assign(m_startTagOpen ? ">" : "");
    text += '<';
    AppendWrittenName(&text, element.qName);
    m_startTagOpen = true;
    std::string width, height, contentBox;
    if (page) {
      HRESULT hr = ComposerText([&](std::u16string* t) { return m_composer->GetPageWidthText(t); }, &width);
      if (SUCCEEDED(hr)) hr = ComposerText([&](std::u16string* t) { return m_composer->GetPageHeightText(t); }, &height);
      if (SUCCEEDED(hr))
        hr = ComposerText([&](std::u16string* t) { return m_composer->GetContentBoxText(t); }, &contentBox);
      if (FAILED(hr)) return hr;
    }
    bool hadContentBox = false, hadDefaultNamespace = false;
    HRESULT hr = VisitSaxAttributes(attributes, count, [&](std::string_view name, std::string_view value) -> HRESULT {
      if (page) {
        if (name == "xmlns") hadDefaultNamespace = true;
        const std::string* replacement = nullptr;
        if (name == "Width") replacement = &width;
        else if (name == "Height") replacement = &height;
        else if (name == "ContentBox") {
          replacement = &contentBox;
          hadContentBox = true;
        }
        if (replacement && !replacement->empty()) value = *replacement;
      }
      AppendAttribute(&text, name, value);
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    if (page) {
      // A page that names its own element with a prefix gets the default namespace declared, so
      // that the canvas and the markup written around its content are page markup too.
      if (!hadDefaultNamespace) AppendAttribute(&text, "xmlns", element.uri);
      if (!hadContentBox && !contentBox.empty()) AppendAttribute(&text, "ContentBox", contentBox);
      // The page's children land inside the canvas, whose start tag is now the open one.
      std::string canvas;
      hr = ComposerText([&](std::u16string* t) { return m_composer->CanvasOpenMarkup(t, true); }, &canvas);
      if (FAILED(hr)) return hr;
      text += canvas;
    }
    return Write(text);
  });
}

STDMETHODIMP CPageMarkupRewriter::endElementUtf8(const SaxUtf8Name& element) {
  if (!m_stream) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    bool page = IsFixedPage(element);
    std::string& text = m_text;
    text.clear();
    if (!page && m_startTagOpen && element.qName == m_lastElement) {
      text = "/>";
    } else {
      if (page) {
        if (m_startTagOpen) text += ">";
        std::string close, extra;
        HRESULT hr = ComposerText([&](std::u16string* t) { return m_composer->CanvasCloseMarkup(t); }, &close);
        if (SUCCEEDED(hr)) hr = ComposerText([&](std::u16string* t) { return m_composer->GetExtraMarkup(t); }, &extra);
        if (FAILED(hr)) return hr;
        text += close;
        text += extra;
      }
      text += "</";
      AppendWrittenName(&text, element.qName);
      text += '>';
    }
    m_startTagOpen = false;
    return Write(text);
  });
}

// --- CPageCanvasRewriter --------------------------------------------------------------------

CPageCanvasRewriter::CPageCanvasRewriter(IPrintWriteStream* stream, CSheetComposer* composer)
    : CPageRewriterBase(stream, composer) {
  if (!stream) ThrowXD(static_cast<HRESULT>(0x8000000AL));
  if (!composer) ThrowXD(E_POINTER);
}

STDMETHODIMP CPageCanvasRewriter::startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes,
                                                   int count) {
  return XDBoundary([&]() -> HRESULT {
    // One text kept for every element: the markup of a page is mostly this call.
    std::string& text = m_text;
    text.assign(m_startTagOpen ? ">" : "");
    m_lastElement.assign(element.qName);
    if (IsFixedPage(element)) {
      // The page's own prefixes stay declared for its content; its default namespace is the
      // sheet's, and its size and language belong to the sheet now.
      std::string canvas;
      HRESULT hr = ComposerText([&](std::u16string* t) { return m_composer->CanvasOpenMarkup(t, false); }, &canvas);
      if (FAILED(hr)) return hr;
      text += canvas;
      hr = VisitSaxAttributes(attributes, count, [&](std::string_view name, std::string_view value) -> HRESULT {
        if (name.substr(0, 6) == "xmlns:") AppendAttribute(&text, name, value);
        return S_OK;
      });
      if (FAILED(hr)) return hr;
      text += '>';
      m_startTagOpen = false;
      return Write(text);
    }
    if (!IsRenamed(element.qName)) {
      HRESULT copied = WriteStartTagAsItStands(element, attributes, count);
      if (copied != S_FALSE) {
        m_startTagOpen = SUCCEEDED(copied);
        return copied;
      }
    }
    text += '<';
    AppendWrittenName(&text, element.qName);
    HRESULT hr = VisitSaxAttributes(attributes, count, [&](std::string_view name, std::string_view value) -> HRESULT {
      AppendAttribute(&text, name, value);
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    m_startTagOpen = true;
    return Write(text);
  });
}

STDMETHODIMP CPageCanvasRewriter::endElementUtf8(const SaxUtf8Name& element) {
  return XDBoundary([&]() -> HRESULT {
    std::string& text = m_text;
    if (IsFixedPage(element)) {
      // Left without its ">": the next text written on the sheet begins with it.
      text.assign(m_startTagOpen ? "></Canvas" : "</Canvas");
    } else if (m_startTagOpen && element.qName == m_lastElement) {
      text.assign("/>");
    } else {
      text.assign("</");
      AppendWrittenName(&text, element.qName);
      text += '>';
    }
    m_startTagOpen = false;
    return Write(text);
  });
}

// --- entry points ---------------------------------------------------------------------------

HRESULT RewritePageAsFixedPage(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target) {
  if (!composer || !source || !target) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<CPageMarkupRewriter> rewriter(new CPageMarkupRewriter(target, composer), false);
    return ParsePageMarkup(rewriter.Get(), source);
  });
}

HRESULT RewritePageAsCanvas(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target) {
  if (!composer || !source || !target) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<CPageCanvasRewriter> rewriter(new CPageCanvasRewriter(target, composer), false);
    return ParsePageMarkup(rewriter.Get(), source);
  });
}
