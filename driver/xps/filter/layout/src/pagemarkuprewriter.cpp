/*
 * Copies the markup of an XPS page to a print stream as a SAX reader parses it, changing the page
 * element on the way. One rewriter keeps the page element, gives it the sheet's size and wraps its
 * content in a canvas; the other turns the page itself into a canvas to be placed on a sheet. Each
 * entry point builds its handler and runs ParsePageMarkup, which drives the start and end calls.
 * The handlers share an open-tag flag and the last element name, which decide how a start tag is
 * finished, and they take the canvas markup from the composer.
 */
#include "pagemarkuprewriter.h"

#include "msxml6.h"
#include "objbase.h"
#include "printreadsequentialstream.h"
#include "sheetcomposer.h"
#include "xdexception.h"

namespace {
// A page may come from either flavour of the format, so IsFixedPage accepts both namespaces.
constexpr std::u16string_view kXpsNamespace = u"http://schemas.microsoft.com/xps/2005/06";
constexpr std::u16string_view kOpenXpsNamespace = u"http://schemas.openxps.org/oxps/v1.0";

// SAX strings come with a length and need not end in a null character, so they must not be used as
// plain C strings. A null pointer or a length of zero or less gives an empty view.
std::u16string_view View(const WCHAR* s, int n) {
  return s && n > 0 ? std::u16string_view(s, static_cast<size_t>(n)) : std::u16string_view();
}

// The page element, by its namespace and local name, whatever prefix the page gives it.
bool IsFixedPage(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName) {
  std::u16string_view u = View(uri, cchUri);
  return View(localName, cchLocalName) == u"FixedPage" && (u == kXpsNamespace || u == kOpenXpsNamespace);
}

struct Attribute {
  std::u16string_view name;
  std::u16string_view value;  // the reader's, valid during the handler's call
};

HRESULT GetAttribute(ISAXAttributes* attributes, int i, Attribute* out) {
  const WCHAR* name = nullptr;
  const WCHAR* value = nullptr;
  int cchName = 0, cchValue = 0;
  HRESULT hr = attributes->getQName(i, &name, &cchName);
  if (SUCCEEDED(hr)) hr = attributes->getValue(i, &value, &cchValue);
  // The output is filled after both calls have succeeded, so a failure leaves it untouched.
  if (FAILED(hr)) return hr;
  out->name = View(name, cchName);
  out->value = View(value, cchValue);
  return S_OK;
}

// No attribute list counts as zero attributes. A failing getLength throws, so callers must run
// inside XDBoundary.
int AttributeCount(ISAXAttributes* attributes) {
  int count = 0;
  if (attributes && FAILED(attributes->getLength(&count))) ThrowXD(E_FAIL);
  return count;
}

}  // namespace

HRESULT ParsePageMarkup(ISAXContentHandler* handler, IPrintReadStream* source) {
  if (!handler || !source) return E_POINTER;
  ComRef<ISAXXMLReader> reader;
  HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
  if (FAILED(hr)) return hr;
  hr = reader->putContentHandler(handler);
  if (FAILED(hr)) return hr;
  // The reader cannot pull from a print stream directly; this adapter offers it as an
  // ISequentialStream.
  ComRef<CPrintReadSequentialStream> markup(new CPrintReadSequentialStream(source), false);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  // The VARIANT borrows the pointer without taking a reference, so it must not be cleared with
  // VariantClear. The adapter stays alive because parse returns before markup goes out of scope.
  input.punkVal = static_cast<ISequentialStream*>(markup.Get());
  return reader->parse(input);
}

// --- shared ---------------------------------------------------------------------------------

STDMETHODIMP CPageRewriterBase::endDocument() { return Flush(); }

HRESULT CPageRewriterBase::Write(const std::u16string& text) {
  if (text.empty()) return S_OK;
  return WriteText(text, m_stream.Get());
}

std::u16string CPageRewriterBase::WrittenName(const WCHAR* qName, int cchQName) {
  std::u16string name;
  AppendWrittenName(&name, qName, cchQName);
  return name;
}

// Both start and end tags get their names here, so a renamed pair still matches. The prefix
// survives: for x:FixedPage.Resources the colon is at 1 and the local name starts at 2, giving
// x:Canvas.Resources.
void CPageRewriterBase::AppendWrittenName(std::u16string* out, const WCHAR* qName, int cchQName) {
  std::u16string_view name = View(qName, cchQName);
  // The page's resources now belong to the canvas that holds its content.
  static constexpr std::u16string_view kPageResources = u"FixedPage.Resources";
  size_t colon = name.find(u':');
  size_t local = colon == std::u16string_view::npos ? 0 : colon + 1;
  if (name.substr(local) == kPageResources) out->append(name.substr(0, local)).append(u"Canvas.Resources");
  else out->append(name);
}

HRESULT CPageRewriterBase::AppendAttribute(std::u16string* out, std::u16string_view name, std::u16string_view value) {
  out->append(u" ").append(name).append(u"=\"");
  // The reader has already resolved entities in the value, so it must be escaped again or an
  // ampersand or quote would break the markup.
  AppendEscapedXml(out, value);
  out->append(u"\"");
  return S_OK;
}

// --- CPageMarkupRewriter --------------------------------------------------------------------

CPageMarkupRewriter::CPageMarkupRewriter(IPrintWriteStream* stream, CSheetComposer* composer)
    : CPageRewriterBase(stream, composer) {
  if (!composer) ThrowXD(E_POINTER);
}

STDMETHODIMP CPageMarkupRewriter::startDocument() {
  if (!m_stream) return E_FAIL;
  return Write(kXmlDeclaration);
}

STDMETHODIMP CPageMarkupRewriter::startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                                               const WCHAR* qName, int cchQName, ISAXAttributes* attributes) {
  if (!m_stream) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    bool page = IsFixedPage(uri, cchUri, localName, cchLocalName);
    // A start tag is written without its end, because an empty element is known only when the next
    // event arrives. A child starting now supplies the parent's missing ">".
    std::u16string text = m_startTagOpen ? u">" : u"";
    // The name is kept as it was read, not as it is written, because endElement compares it with
    // the name the reader gives.
    m_lastElement.assign(View(qName, cchQName));
    text += u"<" + WrittenName(qName, cchQName);
    m_startTagOpen = true;
    std::u16string width, height, contentBox;
    // The sheet's values are fetched before the attribute loop, which puts them in place of the
    // page's own.
    if (page) {
      HRESULT hr = m_composer->GetPageWidthText(&width);
      if (SUCCEEDED(hr)) hr = m_composer->GetPageHeightText(&height);
      if (SUCCEEDED(hr)) hr = m_composer->GetContentBoxText(&contentBox);
      if (FAILED(hr)) return hr;
    }
    bool hadContentBox = false, hadDefaultNamespace = false;
    int count = AttributeCount(attributes);
    for (int i = 0; i < count; ++i) {
      Attribute a;
      HRESULT hr = GetAttribute(attributes, i, &a);
      if (FAILED(hr)) return hr;
      if (page) {
        if (a.name == u"xmlns") hadDefaultNamespace = true;
        const std::u16string* replacement = nullptr;
        if (a.name == u"Width") replacement = &width;
        else if (a.name == u"Height") replacement = &height;
        else if (a.name == u"ContentBox") {
          replacement = &contentBox;
          hadContentBox = true;
        }
        // An empty text from the composer keeps the page's own value. The view points into strings
        // declared outside the loop, so it is still valid when the attribute is appended.
        if (replacement && !replacement->empty()) a.value = *replacement;
      }
      hr = AppendAttribute(&text, a.name, a.value);
      if (FAILED(hr)) return hr;
    }
    if (page) {
      // A page that names its own element with a prefix gets the default namespace declared, so
      // that the canvas and the markup written around its content are page markup too.
      if (!hadDefaultNamespace) {
        HRESULT hr = AppendAttribute(&text, u"xmlns", View(uri, cchUri));
        if (FAILED(hr)) return hr;
      }
      // A missing ContentBox is added when the composer has one; a missing Width or Height is not.
      if (!hadContentBox && !contentBox.empty()) {
        HRESULT hr = AppendAttribute(&text, u"ContentBox", contentBox);
        if (FAILED(hr)) return hr;
      }
      // The page's children land inside the canvas, whose start tag is now the open one.
      std::u16string canvas;
      // The page's start tag has not been given its ">" yet, so this markup has to begin with it.
      // CPageCanvasRewriter passes false, where at most a parent's tag was open and has just been
      // closed.
      HRESULT hr = m_composer->CanvasOpenMarkup(&canvas, true);
      if (FAILED(hr)) return hr;
      text += canvas;
    }
    return Write(text);
  });
}

STDMETHODIMP CPageMarkupRewriter::endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                                             const WCHAR* qName, int cchQName) {
  if (!m_stream) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    bool page = IsFixedPage(uri, cchUri, localName, cchLocalName);
    std::u16string text;
    // An element with no children ends as "/>". The page is excluded because the tag open at that
    // point is the canvas's, not its own.
    if (!page && m_startTagOpen && View(qName, cchQName) == m_lastElement) {
      text = u"/>";
    } else {
      if (page) {
        // For a page without children the canvas start tag is still waiting and must be finished
        // before the canvas is closed. The extra markup follows the canvas but stays inside the
        // page.
        if (m_startTagOpen) text += u">";
        std::u16string close, extra;
        HRESULT hr = m_composer->CanvasCloseMarkup(&close);
        if (SUCCEEDED(hr)) hr = m_composer->GetExtraMarkup(&extra);
        if (FAILED(hr)) return hr;
        text += close + extra;
      }
      text += u"</" + WrittenName(qName, cchQName) + u">";
    }
    // Cleared after every end tag, so that a parent whose child has just ended gets a full end tag
    // instead of "/>".
    m_startTagOpen = false;
    return Write(text);
  });
}

// --- CPageCanvasRewriter --------------------------------------------------------------------

CPageCanvasRewriter::CPageCanvasRewriter(IPrintWriteStream* stream, CSheetComposer* composer)
    : CPageRewriterBase(stream, composer) {
  // A null stream is refused here, so the handlers below do not test for one as
  // CPageMarkupRewriter's do.
  if (!stream) ThrowXD(static_cast<HRESULT>(0x8000000AL));
  if (!composer) ThrowXD(E_POINTER);
}

STDMETHODIMP CPageCanvasRewriter::startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                                               const WCHAR* qName, int cchQName, ISAXAttributes* attributes) {
  return XDBoundary([&]() -> HRESULT {
    // One text kept for every element: the markup of a page is mostly this call.
    std::u16string& text = m_text;
    // Assigning drops the previous element's text but lets the buffer be used again.
    text.assign(m_startTagOpen ? u">" : u"");
    m_lastElement.assign(View(qName, cchQName));
    int count = AttributeCount(attributes);
    if (IsFixedPage(uri, cchUri, localName, cchLocalName)) {
      // The page's own prefixes stay declared for its content; its default namespace is the
      // sheet's, and its size and language belong to the sheet now.
      std::u16string canvas;
      HRESULT hr = m_composer->CanvasOpenMarkup(&canvas, false);
      if (FAILED(hr)) return hr;
      text += canvas;
      for (int i = 0; i < count; ++i) {
        Attribute a;
        hr = GetAttribute(attributes, i, &a);
        if (FAILED(hr)) return hr;
        // Of the page's attributes just prefixed namespace declarations pass: xmlns:x is copied,
        // while xmlns, Width and xml:lang are dropped. A name shorter than six characters simply
        // compares unequal.
        if (a.name.substr(0, 6) != u"xmlns:") continue;
        hr = AppendAttribute(&text, a.name, a.value);
        if (FAILED(hr)) return hr;
      }
      text += u">";
      // Unlike in CPageMarkupRewriter, the canvas tag is finished at once, so the first child must
      // not write another ">".
      m_startTagOpen = false;
      return Write(text);
    }
    text += u'<';
    AppendWrittenName(&text, qName, cchQName);
    for (int i = 0; i < count; ++i) {
      Attribute a;
      HRESULT hr = GetAttribute(attributes, i, &a);
      if (SUCCEEDED(hr)) hr = AppendAttribute(&text, a.name, a.value);
      if (FAILED(hr)) return hr;
    }
    m_startTagOpen = true;
    return Write(text);
  });
}

STDMETHODIMP CPageCanvasRewriter::endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                                             const WCHAR* qName, int cchQName) {
  return XDBoundary([&]() -> HRESULT {
    std::u16string& text = m_text;
    if (IsFixedPage(uri, cchUri, localName, cchLocalName)) {
      // Left without its ">": the next text written on the sheet begins with it.
      text.assign(m_startTagOpen ? u"></Canvas" : u"</Canvas");
    } else if (m_startTagOpen && View(qName, cchQName) == m_lastElement) {
      text.assign(u"/>");
    } else {
      text.assign(u"</");
      AppendWrittenName(&text, qName, cchQName);
      text += u'>';
    }
    m_startTagOpen = false;
    return Write(text);
  });
}

// --- entry points ---------------------------------------------------------------------------

HRESULT RewritePageAsFixedPage(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target) {
  // Null arguments are answered with E_POINTER here, before the constructor could throw for them.
  if (!composer || !source || !target) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<CPageMarkupRewriter> rewriter(new CPageMarkupRewriter(target, composer), false);
    return ParsePageMarkup(rewriter.Get(), source);
  });
}

// The markup written ends in an unfinished canvas end tag, so the caller must follow it with text
// that begins with ">" before the target holds well-formed markup.
HRESULT RewritePageAsCanvas(CSheetComposer* composer, IPrintReadStream* source, IPrintWriteStream* target) {
  if (!composer || !source || !target) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<CPageCanvasRewriter> rewriter(new CPageCanvasRewriter(target, composer), false);
    return ParsePageMarkup(rewriter.Get(), source);
  });
}
