/*
 * Copies page or dictionary markup from a SAX reader to a print stream, changing attribute values
 * on the way. ParseMarkup drives the reader, whose events reach CPageMarkupRewriter; WriteStartTag
 * passes each attribute through the reference handling and the hook functions, whose versions here
 * change nothing. A start tag is normally written without its closing ">", and m_open remembers
 * this until the next event shows whether the element is empty. Events must therefore arrive in
 * document order on one rewriter for one part.
 */
#include "pagerewriter.h"

#include <array>

#include "objbase.h"
#include "partreference.h"
#include "printreadsequentialstream.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// References that a copied dictionary holds relative to its own old name.
bool IsPartReferenceAttribute(std::string_view name) { return name == "ImageSource" || name == "FontUri"; }

// Tells whether a value depends on the folder of its part. A leading "/" is already absolute, and
// a leading "{" begins a markup extension, not a path.
bool IsRelativeReference(std::string_view value) {
  if (value.empty() || value[0] == '/' || value[0] == '{') return false;
  // A scheme ("http:", "pack:") is not a part of this package.
  size_t colon = value.find(':');
  size_t slash = value.find('/');
  return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

// The bytes AppendAttributeValue replaces; every other byte (all of a multi-byte character's
// among them) is copied as it is.
constexpr std::array<const char*, 128> kEntities = [] {
  // Starts with null entries, which mean that the byte is copied unchanged.
  std::array<const char*, 128> table{};
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&quot;";
  table['\''] = "&apos;";
  // An XML reader turns a raw tab or line break in an attribute value into a blank, so these must
  // be written as character references to survive.
  table['\t'] = "&#9;";
  table['\n'] = "&#10;";
  table['\r'] = "&#13;";
  return table;
}();

}  // namespace

void AppendAttributeValue(std::string* out, std::string_view value) {
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    // The range test must come first, since the table has only 128 entries.
    if (c >= 128 || !kEntities[c]) continue;
    // Copies the run since the last replaced byte, then the entity. For "a<b" this appends "a" and
    // "&lt;" at index 1, and the "b" follows after the loop.
    out->append(value.substr(start, i - start)).append(kEntities[c]);
    start = i + 1;
  }
  out->append(value.substr(start));
}

// Must replace the same characters as the byte version above, or the two would write different
// markup for one value.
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

// The rename table is held by pointer and may be null; when given, it must outlive the rewriter.
CPageMarkupRewriter::CPageMarkupRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                                         const DictionaryRenameTable* renames)
    : m_target(target), m_pageUri(std::move(pageUri)), m_partUri(std::move(partUri)), m_renames(renames) {}

STDMETHODIMP CPageMarkupRewriter::startDocument() {
  if (!m_target) return E_FAIL;
  return WriteText(kXmlDeclaration, m_target.Get());
}

// Reporting no change makes the caller write the value as it was read.
HRESULT CPageMarkupRewriter::RewriteAttribute(std::u16string_view, std::u16string_view, const std::u16string&,
                                              std::u16string*, bool* changed) {
  if (changed) *changed = false;
  return S_OK;
}

// Answering true sends the attribute through the UTF-16 path and the hooks; false lets
// WriteStartTag copy its bytes directly. Dictionary sources and relative references in copied
// dictionaries are handled whatever the answer.
bool CPageMarkupRewriter::ExaminesAttribute(std::string_view, std::string_view) { return true; }

bool CPageMarkupRewriter::HoldAttribute(std::u16string_view, std::u16string_view, const std::u16string&) { return false; }

HRESULT CPageMarkupRewriter::TrailingAttributes(std::u16string_view, std::u16string*) { return S_OK; }

HRESULT CPageMarkupRewriter::RewriteDictionarySource(const std::u16string& value, std::u16string* newValue) {
  std::u16string absolute;
  // The table is searched by absolute name, so "../Res/d.dict" and "/Documents/1/Res/d.dict" in
  // the page "/Documents/1/Pages/1.fpage" find the same entry.
  HRESULT hr = ResolvePartUri(m_pageUri, value, &absolute);
  if (FAILED(hr)) {
    m_failure = u"ResourceDictionary Source \"" + value + u"\" names no part of the package";
    return hr;
  }
  auto it = m_renames ? m_renames->find(absolute) : DictionaryRenameTable::const_iterator();
  // A missing table counts as a name not found; the test for null comes first so that the
  // iterators are not compared then.
  if (!m_renames || it == m_renames->end()) {
    m_failure = u"ResourceDictionary Source \"" + value + u"\" is not a resource of the page";
    return E_FAIL;
  }
  *newValue = it->second;
  return S_OK;
}

HRESULT CPageMarkupRewriter::RuleAttribute(std::u16string_view element, std::u16string_view name, bool dictionarySource,
                                           std::u16string* value, bool* write, bool* changed) {
  *write = true;
  *changed = false;
  if (dictionarySource) {
    *changed = true;
    // The value is both input and output, so a copy is passed to keep the input intact while the
    // output is written.
    return RewriteDictionarySource(std::u16string(*value), value);
  }
  std::u16string replaced;
  bool rewritten = false;
  // A value the rule cannot process is written as it was read, unless the rule's failures fail
  // the element.
  HRESULT hr = RewriteAttribute(element, name, *value, &replaced, &rewritten);
  if (FAILED(hr) && m_strictRewrite) return hr;
  // The hold question below is asked after this, so the hook sees the final value, not the one
  // read.
  if (SUCCEEDED(hr) && rewritten) {
    *value = std::move(replaced);
    *changed = true;
  }
  *write = !HoldAttribute(element, name, *value);
  return S_OK;
}

HRESULT CPageMarkupRewriter::WriteStartTag(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) {
  if (count > 0 && !attributes) return E_POINTER;
  const std::string_view qName = element.qName;
  // Elements come in runs of one name (Path after Path): the UTF-16 name is made once a run.
  if (qName != m_element) {
    m_element.assign(qName);
    m_element16 = Utf8ToUtf16(qName);
  }
  const std::u16string& element16 = m_element16;
  // One member buffer serves all tags, which saves an allocation for each element.
  std::string& text = m_text;
  text.clear();
  // This element is the first child of one whose start tag is still open, so that tag is ended
  // first.
  if (m_open) text += '>';
  text.append("<").append(qName);
  const bool dictionary = qName == "ResourceDictionary";
  const bool copiedDictionary = m_partUri != m_pageUri;
  for (int i = 0; i < count; ++i) {
    const std::string_view n = attributes[i].qName, v = attributes[i].value;
    const bool dictionarySource = dictionary && n == "Source";
    // A re-created dictionary gets a name directly under the root, so paths relative to the old
    // folder would break. In "/Resources/d.dict" the value "img/a.png" becomes
    // "/Resources/img/a.png".
    const bool relativeReference = !dictionarySource && copiedDictionary && IsPartReferenceAttribute(n) && IsRelativeReference(v);
    if (!dictionarySource && !relativeReference && !ExaminesAttribute(qName, n)) {
      text.append(" ").append(n).append("=\"");
      AppendAttributeValue(&text, v);
      text.append("\"");
      continue;
    }
    const std::u16string name16 = Utf8ToUtf16(n);
    std::u16string value16 = Utf8ToUtf16(v);
    bool resolved = false;
    if (relativeReference) {
      std::u16string absolute;
      // A reference that cannot be resolved is left as it stands and does not fail the element.
      if (SUCCEEDED(ResolvePartUri(m_partUri, value16, &absolute))) {
        value16 = std::move(absolute);
        resolved = true;
      }
    }
    bool write = true, changed = false;
    HRESULT hr = RuleAttribute(element16, name16, dictionarySource, &value16, &write, &changed);
    // Nothing of this element has reached the stream yet, since the tag is written in one piece at
    // the end.
    if (FAILED(hr)) return hr;
    if (!write) continue;
    // A value the rules left as it was read is escaped from the bytes read (the escapes are of
    // ASCII characters only, so escaping before or after the conversion gives the same bytes).
    text.append(" ").append(n).append("=\"");
    if (changed || resolved) AppendAttributeValue(&text, Utf16ToUtf8(value16));
    else AppendAttributeValue(&text, v);
    text.append("\"");
  }
  std::u16string trailing;
  HRESULT hr = TrailingAttributes(element16, &trailing);
  if (FAILED(hr)) return hr;
  // Appended as finished markup: the hook must supply the leading blank and the escaping itself.
  if (!trailing.empty()) text.append(Utf16ToUtf8(trailing));
  m_current.assign(qName);
  // The page element is ended at once, so even an empty page closes with a full end tag.
  if (qName == "FixedPage") {
    text.append(">");
    m_open = false;
  } else {
    m_open = true;
  }
  return WriteUtf8(text, m_target.Get());
}

STDMETHODIMP CPageMarkupRewriter::startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) {
  if (element.qName.empty()) return E_INVALIDARG;
  if (!m_target) return E_FAIL;
  return XDBoundary([&] { return WriteStartTag(element, attributes, count); });
}

STDMETHODIMP CPageMarkupRewriter::endElementUtf8(const SaxUtf8Name& element) {
  if (element.qName.empty()) return E_INVALIDARG;
  if (!m_target) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    std::string& text = m_text;
    text.clear();
    // An open tag of this name had no content. A Canvas holding one Path is written as "<Canvas",
    // "><Path", "/>", "</Canvas>": the end of Path clears m_open, so Canvas gets a full end tag.
    if (m_open && element.qName == m_current) {
      text = "/>";
    } else {
      if (m_open) text = ">";  // an element with content whose last child was closed already
      text.append("</").append(element.qName).append(">");
    }
    m_open = false;
    return WriteUtf8(text, m_target.Get());
  });
}

HRESULT ParseMarkup(IPrintReadStream* markup, ISAXContentHandler* handler) {
  if (!markup || !handler) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
    if (FAILED(hr)) return hr;
    // Must precede parse, which delivers its events to the handler before it returns.
    hr = reader->putContentHandler(handler);
    if (FAILED(hr)) return hr;
    ComRef<CPrintReadSequentialStream> input(new CPrintReadSequentialStream(markup), false);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    // The variant carries the plain pointer without a reference of its own. The local input keeps
    // the stream alive during parse, and the variant must not be cleared, as that would release it
    // once too often.
    source.punkVal = static_cast<ISequentialStream*>(input.Get());
    return reader->parse(source);
  });
}
