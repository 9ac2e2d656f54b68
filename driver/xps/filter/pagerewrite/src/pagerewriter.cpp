#include "pagerewriter.h"

#include "objbase.h"
#include "partreference.h"
#include "printreadsequentialstream.h"
#include "xdexception.h"

namespace {

bool Is(const WCHAR* text, int cch, std::u16string_view name) {
  return text && cch >= 0 && std::u16string_view(text, static_cast<size_t>(cch)) == name;
}

// References that a copied dictionary holds relative to its own old name.
bool IsPartReferenceAttribute(std::u16string_view name) { return name == u"ImageSource" || name == u"FontUri"; }

bool IsRelativeReference(const std::u16string& value) {
  if (value.empty() || value[0] == u'/' || value[0] == u'{') return false;
  // A scheme ("http:", "pack:") is not a part of this package.
  size_t colon = value.find(u':');
  size_t slash = value.find(u'/');
  return colon == std::u16string::npos || (slash != std::u16string::npos && slash < colon);
}

}  // namespace

void AppendAttributeValue(std::u16string* out, std::u16string_view value) {
  for (char16_t c : value) {
    switch (c) {
      case u'&': out->append(u"&amp;"); break;
      case u'<': out->append(u"&lt;"); break;
      case u'>': out->append(u"&gt;"); break;
      case u'"': out->append(u"&quot;"); break;
      case u'\'': out->append(u"&apos;"); break;
      case u'\t': out->append(u"&#9;"); break;
      case u'\n': out->append(u"&#10;"); break;
      case u'\r': out->append(u"&#13;"); break;
      default: out->push_back(c);
    }
  }
}

CPageMarkupRewriter::CPageMarkupRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                                         const DictionaryRenameTable* renames)
    : m_target(target), m_pageUri(std::move(pageUri)), m_partUri(std::move(partUri)), m_renames(renames) {}

STDMETHODIMP CPageMarkupRewriter::startDocument() {
  if (!m_target) return E_FAIL;
  return WriteText(kXmlDeclaration, m_target.Get());
}

HRESULT CPageMarkupRewriter::RewriteAttribute(std::u16string_view, std::u16string_view, const std::u16string&,
                                              std::u16string*, bool* changed) {
  if (changed) *changed = false;
  return S_OK;
}

bool CPageMarkupRewriter::HoldAttribute(std::u16string_view, std::u16string_view, const std::u16string&) { return false; }

HRESULT CPageMarkupRewriter::TrailingAttributes(std::u16string_view, std::u16string*) { return S_OK; }

HRESULT CPageMarkupRewriter::RewriteDictionarySource(const std::u16string& value, std::u16string* newValue) {
  std::u16string absolute;
  HRESULT hr = ResolvePartUri(m_pageUri, value, &absolute);
  if (FAILED(hr)) {
    m_failure = u"ResourceDictionary Source \"" + value + u"\" names no part of the package";
    return hr;
  }
  auto it = m_renames ? m_renames->find(absolute) : DictionaryRenameTable::const_iterator();
  if (!m_renames || it == m_renames->end()) {
    m_failure = u"ResourceDictionary Source \"" + value + u"\" is not a resource of the page";
    return E_FAIL;
  }
  *newValue = it->second;
  return S_OK;
}

HRESULT CPageMarkupRewriter::WriteStartTag(std::u16string_view qName, ISAXAttributes* attributes) {
  std::u16string text;
  if (m_open) text = u">";
  text.append(u"<").append(qName);
  int count = 0;
  if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
  bool dictionary = qName == u"ResourceDictionary";
  bool copiedDictionary = m_partUri != m_pageUri;
  for (int i = 0; i < count; ++i) {
    const WCHAR* name = nullptr;
    const WCHAR* value = nullptr;
    int cchName = 0, cchValue = 0;
    HRESULT hr = attributes->getQName(i, &name, &cchName);
    if (SUCCEEDED(hr)) hr = attributes->getValue(i, &value, &cchValue);
    if (FAILED(hr)) return hr;
    std::u16string_view n(name ? name : u"", name ? static_cast<size_t>(cchName) : 0);
    std::u16string v(value ? value : u"", value ? static_cast<size_t>(cchValue) : 0);
    std::u16string written = v;
    if (dictionary && n == u"Source") {
      hr = RewriteDictionarySource(v, &written);
      if (FAILED(hr)) return hr;
    } else {
      if (copiedDictionary && IsPartReferenceAttribute(n) && IsRelativeReference(v)) {
        std::u16string absolute;
        if (SUCCEEDED(ResolvePartUri(m_partUri, v, &absolute))) written = absolute;
      }
      std::u16string replaced;
      bool changed = false;
      // A value the rule cannot process is written as it was read, unless the rule's failures fail
      // the element.
      hr = RewriteAttribute(qName, n, written, &replaced, &changed);
      if (FAILED(hr) && m_strictRewrite) return hr;
      if (SUCCEEDED(hr) && changed) written = std::move(replaced);
      if (HoldAttribute(qName, n, written)) continue;
    }
    text.append(u" ").append(n).append(u"=\"");
    AppendAttributeValue(&text, written);
    text.append(u"\"");
  }
  HRESULT trailing = TrailingAttributes(qName, &text);
  if (FAILED(trailing)) return trailing;
  m_current.assign(qName);
  if (qName == u"FixedPage") {
    text.append(u">");
    m_open = false;
  } else {
    m_open = true;
  }
  return WriteText(text, m_target.Get());
}

STDMETHODIMP CPageMarkupRewriter::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                               ISAXAttributes* attributes) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  if (!m_target) return E_FAIL;
  return XDBoundary([&] { return WriteStartTag(std::u16string_view(qName, static_cast<size_t>(cchQName)), attributes); });
}

STDMETHODIMP CPageMarkupRewriter::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  if (!m_target) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    std::u16string text;
    if (m_open && Is(qName, cchQName, m_current)) {
      text = u"/>";
    } else {
      if (m_open) text = u">";  // an element with content whose last child was closed already
      text.append(u"</").append(qName, static_cast<size_t>(cchQName)).append(u">");
    }
    m_open = false;
    return WriteText(text, m_target.Get());
  });
}

HRESULT ParseMarkup(IPrintReadStream* markup, ISAXContentHandler* handler) {
  if (!markup || !handler) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
    if (FAILED(hr)) return hr;
    hr = reader->putContentHandler(handler);
    if (FAILED(hr)) return hr;
    ComRef<CPrintReadSequentialStream> input(new CPrintReadSequentialStream(markup), false);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = static_cast<ISequentialStream*>(input.Get());
    return reader->parse(source);
  });
}
