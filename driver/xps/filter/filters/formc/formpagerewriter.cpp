/*
 * Copies markup as SAX events arrive: each handler appends to m_text and flushes it to the archive
 * writer before returning. A start tag is written without its closing bracket, and m_startTagOpen
 * tells the next event whether to finish it with ">" or "/>". Attribute values pass through
 * RewriteValue, which resolves part references against m_base and replaces them with archive names
 * from the table. The table must therefore hold the parts a piece of markup names before that
 * markup is copied.
 */
#include "formpagerewriter.h"

#include <cstdlib>

#include "failuredetail.h"
#include "formfile.h"
#include "pagerewriter.h"
#include "partreference.h"
#include "utf8text.h"
#include "wstr.h"
#include "xdexception.h"

void FormPartTable::Insert(const std::u16string& uri, const std::u16string& archiveName, int kind,
                           const std::u16string& contentType) {
  m_records.emplace(uri, Record{archiveName, kind, contentType});
}

HRESULT FormPartTable::Lookup(const std::u16string& uri, std::u16string* archiveName) const {
  if (!archiveName) return E_POINTER;
  auto it = m_records.find(uri);
  if (it == m_records.end()) return E_INVALIDARG;
  *archiveName = it->second.archiveName;
  return S_OK;
}

HRESULT ParseContextColor(const std::u16string& value, bool* isContext, std::u16string* profileUri) {
  if (!isContext || !profileUri) return E_POINTER;
  *isContext = false;
  // This also guarantees the characters that the prefix tests below look at; "#FF" is refused
  // here.
  if (value.size() <= 3) return E_INVALIDARG;
  // The lower-case copy serves the tests alone. The pieces are cut from the original value, so the
  // profile URI keeps its case for the table lookup.
  std::u16string lower = value;
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (lower[0] == u'#' || lower.compare(0, 3, u"sc#") == 0) return S_OK;
  // Other values, such as a reference to a keyed brush, are not context colours and are left as
  // they are.
  if (lower.find(u"contextcolor ") == std::u16string::npos) return S_OK;
  // Blanks and commas both separate. "ContextColor ../Resources/prof.icc 1.0,0.2" gives
  // "ContextColor" and "../Resources/prof.icc"; the scan stops at two pieces, so the channel
  // values are not looked at.
  std::u16string pieces[2];
  size_t count = 0, at = 0;
  while (at < value.size() && count < 2) {
    while (at < value.size() && (value[at] == u' ' || value[at] == u',')) ++at;
    size_t end = at;
    while (end < value.size() && value[end] != u' ' && value[end] != u',') ++end;
    if (end > at) pieces[count++] = value.substr(at, end - at);
    at = end;
  }
  if (count < 2) return E_FAIL;
  *profileUri = pieces[1];
  *isContext = true;
  return S_OK;
}

CFormMarkupRewriter::CFormMarkupRewriter(CFormArchiveWriter* writer, const FormPartTable* table, std::u16string baseUri,
                                         bool page, bool removeWhiteBackground, bool version12)
    : m_writer(writer), m_table(table), m_base(std::move(baseUri)), m_page(page), m_rules(removeWhiteBackground && page, version12) {}

HRESULT CFormMarkupRewriter::Flush() {
  if (m_text.empty()) return S_OK;
  std::string utf8 = Utf16ToUtf8(m_text);
  // Cleared before the write, so text whose write failed is not sent again by a later event.
  m_text.clear();
  return m_writer->WriteData(utf8.data(), static_cast<DWORD>(utf8.size()));
}

STDMETHODIMP CFormMarkupRewriter::startDocument() {
  m_text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  return Flush();
}

// The value is resolved against the part being copied, then looked up. In
// /Documents/1/Resources/shared.dict, "Images/1.png" becomes /Documents/1/Resources/Images/1.png.
// The output is assigned last, because RewriteValue passes the same string as value and out.
HRESULT CFormMarkupRewriter::Reference(const std::u16string& value, std::u16string* out) const {
  std::u16string absolute, name;
  HRESULT hr = ResolvePartUri(m_base, value, &absolute);
  if (FAILED(hr)) return PostFailure(hr, m_base, u"the reference \"" + value + u"\" names no part");
  hr = m_table->Lookup(absolute, &name);
  if (FAILED(hr))
    return PostFailure(hr, m_base, u"the reference \"" + value + u"\" names " + absolute +
                                       u", which is not a resource of the page, so the form cannot carry it");
  *out = kFormReferencePrefix + name;
  return S_OK;
}

namespace {

constexpr std::u16string_view kColorConvertedBitmap = u"{ColorConvertedBitmap ";

// The result is a view into the caller's text and is valid only as long as that text is unchanged.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

HRESULT CFormMarkupRewriter::ImageReference(const std::u16string& value, std::u16string* out) const {
  std::u16string_view text = Trimmed(value);
  if (text.substr(0, kColorConvertedBitmap.size()) != kColorConvertedBitmap) return Reference(value, out);
  // "{ColorConvertedBitmap IMAGE PROFILE}": the image and the colour profile it was made in are
  // both parts of the page, and both go into the form.
  if (text.back() != u'}')
    return PostFailure(E_INVALIDARG, m_base, u"the ImageSource \"" + value + u"\" is not a ColorConvertedBitmap reference");
  // The text is longer than the prefix, since trimmed text cannot end in the prefix's blank, so
  // the length cannot go below zero. "{ColorConvertedBitmap a.png p.icc}" has 34 characters: 11
  // are taken from position 22, giving "a.png p.icc".
  std::u16string_view rest = Trimmed(text.substr(kColorConvertedBitmap.size(), text.size() - kColorConvertedBitmap.size() - 1));
  size_t blank = rest.find(u' ');
  if (blank == std::u16string_view::npos)
    return PostFailure(E_INVALIDARG, m_base, u"the ImageSource \"" + value + u"\" names no colour profile");
  // Both names are resolved into locals first: the views still point into value, which may be the
  // same string as out.
  std::u16string image, profile;
  HRESULT hr = Reference(std::u16string(rest.substr(0, blank)), &image);
  if (SUCCEEDED(hr)) hr = Reference(std::u16string(Trimmed(rest.substr(blank + 1))), &profile);
  if (FAILED(hr)) return hr;
  *out = std::u16string(kColorConvertedBitmap) + image + u" " + profile + u"}";
  return S_OK;
}

HRESULT CFormMarkupRewriter::RewriteValue(std::u16string_view element, std::u16string_view name, std::u16string* value) const {
  if (name == u"ImageSource" && element == u"ImageBrush") return ImageReference(*value, value);
  // A ResourceDictionary Source is rewritten in the page copy alone; in a dictionary copy it stays
  // as written.
  if ((name == u"FontUri" && element == u"Glyphs") || (m_page && name == u"Source" && element == u"ResourceDictionary"))
    return Reference(*value, value);
  if (name == u"Fill" || name == u"Stroke" || name == u"Color") {
    bool context = false;
    std::u16string profile;
    HRESULT hr = ParseContextColor(*value, &context, &profile);
    if (FAILED(hr)) return PostFailure(hr, m_base, std::u16string(name) + u" \"" + *value + u"\" is not a colour the form can carry");
    if (!context) return S_OK;
    std::u16string stored;
    hr = Reference(profile, &stored);
    if (FAILED(hr)) return hr;
    // The search resumes behind the inserted name, so a stored name that happens to contain the
    // profile text is not replaced again without end.
    for (size_t at = value->find(profile); at != std::u16string::npos; at = value->find(profile, at + stored.size()))
      value->replace(at, profile.size(), stored);
  }
  return S_OK;
}

STDMETHODIMP CFormMarkupRewriter::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                               ISAXAttributes* attributes) {
  return XDBoundary([&]() -> HRESULT {
    // The count tracks nesting so that endElement can tell the dropped element's own end from
    // those of its children.
    if (m_dropDepth > 0) {  // inside a dropped element: nothing of it is written
      ++m_dropDepth;
      return S_OK;
    }
    HRESULT hr = S_OK;
    // The parent turns out to have content, so its tag gets ">" now. It is flushed before the new
    // element begins, which lets a drop clear m_text without losing the parent.
    if (m_startTagOpen) {
      m_text += u">";
      m_startTagOpen = false;
      hr = Flush();
      if (FAILED(hr)) return hr;
    }
    std::u16string original(qName, static_cast<size_t>(cchQName));
    // m_element holds the name as written, so endElement must apply the same renaming before it
    // compares.
    m_element = m_page && original == u"FixedPage.Resources" ? u"Canvas.Resources" : original;
    bool fixedPage = m_page && original == u"FixedPage";
    if (!fixedPage) {
      m_text += u"<" + m_element;
      m_startTagOpen = true;
    }
    bool candidate = m_page && m_rules.OnElementStart(original);
    int count = 0;
    if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
    std::u16string fill, data;
    bool hasFill = false, hasData = false;
    for (int i = 0; i < count; ++i) {
      const WCHAR* n = nullptr;
      const WCHAR* v = nullptr;
      int nl = 0, vl = 0;
      hr = attributes->getQName(i, &n, &nl);
      if (SUCCEEDED(hr)) hr = attributes->getValue(i, &v, &vl);
      if (FAILED(hr)) return hr;
      std::u16string name(n, static_cast<size_t>(nl)), value(v, static_cast<size_t>(vl));
      if (fixedPage) {
        // The size is needed by the dictionary head, so that is appended after the attribute loop.
        // An absent Width or Height leaves 0.
        if (name == u"Width") m_width = std::strtod(Utf16ToUtf8(value).c_str(), nullptr);
        if (name == u"Height") m_height = std::strtod(Utf16ToUtf8(value).c_str(), nullptr);
        // The page's own attributes, namespaces included, are not copied; the dictionary head
        // brings its own.
        continue;
      }
      if (m_page) m_rules.OnAttribute(name);
      // Fill and Data are kept as the page wrote them, before RewriteValue can change them, for
      // the background test below.
      if (candidate && name == u"Fill") {
        fill = value;
        hasFill = true;
      }
      if (candidate && name == u"Data") {
        data = value;
        hasData = true;
      }
      hr = RewriteValue(m_element, name, &value);
      if (FAILED(hr)) return hr;
      m_text += u" " + name + u"=\"";
      AppendAttributeValue(&m_text, value);  // every value escaped, whatever its type
      m_text += u"\"";
    }
    bool drop = false;
    // The cheap test on the attributes comes first; the detector runs on fill and geometry only
    // for a candidate that passes it, and m_rules has the last word.
    if (candidate && WhiteBackgroundRules::QualifiesByAttributes(static_cast<size_t>(count), hasFill, hasData)) {
      BOOL white = FALSE;
      hr = m_detector.Test(fill, data, &white);
      if (FAILED(hr)) return hr;
      drop = m_rules.OnTested(white != FALSE);
    }
    if (fixedPage) {
      m_rules.OnPageStart();
      m_text += FormDictionaryHead(m_width, m_height);
    }
    if (drop) {
      // Just this element's text is discarded, as earlier events have flushed theirs. The open
      // flag is reset because its start tag will never be finished.
      m_text.clear();
      m_startTagOpen = false;
      m_dropDepth = 1;
      return S_OK;
    }
    return Flush();
  });
}

STDMETHODIMP CFormMarkupRewriter::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  return XDBoundary([&]() -> HRESULT {
    if (m_dropDepth > 0) {
      // The dropped element's own end brings the count to 0 and is itself not written. With two
      // nested children the starts give 1, 2, 3 and the ends 2, 1, 0.
      --m_dropDepth;
      return S_OK;
    }
    std::u16string name(qName, static_cast<size_t>(cchQName));
    if (m_page && name == u"FixedPage.Resources") name = u"Canvas.Resources";
    if (m_page && name == u"FixedPage") {
      if (m_startTagOpen) m_text += u">";
      m_text += kFormDictionaryTail;
    } else if (name == m_element && m_startTagOpen) {
      // No child came between start and end, so the pending tag closes itself; a child's end would
      // have reset m_startTagOpen.
      m_text += u"/>";
    } else {
      m_text += u"</" + name + u">";
    }
    m_startTagOpen = false;
    return Flush();
  });
}
