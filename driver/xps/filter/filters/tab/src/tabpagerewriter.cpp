/*
 * Copies a page's XML from SAX events to the target stream and adds the tab on the way. The page's
 * start tag gets the tab paper's sizes, the page's own content is wrapped in a clipping canvas,
 * and the tab's markup from CTabRenderer goes in just before the page's end tag. The state kept
 * between events is the depth, whether the last start tag still lacks its closing bracket, and
 * whether the clip is still to be opened or is open now.
 */
#include "tabpagerewriter.h"

#include "formatdouble.h"
#include "xdexception.h"

namespace {

constexpr char16_t kFixedPage[] = u"FixedPage";
constexpr char16_t kResources[] = u"FixedPage.Resources";

}  // namespace

CTabPageRewriter::CTabPageRewriter(IPrintWriteStream* target, CTabRenderer* tab) : m_target(target), m_tab(tab) {
  if (!target || !tab) ThrowXD(E_POINTER);
}

STDMETHODIMP CTabPageRewriter::startDocument() { return WriteText(kXmlDeclaration, m_target.Get()); }

// Appends the canvas start tag to text the caller will write, and moves the state from pending to
// open so that it happens once per page and endElement knows to close it.
HRESULT CTabPageRewriter::ClipStartTag(std::u16string* text) {
  LayoutRect r;
  HRESULT hr = m_tab->GetContentClip(&r);
  if (FAILED(hr)) return hr;
  const LayoutPoint corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  *text += u"<Canvas Clip=\"" + ClipPath(corners) + u"\">";
  m_clipPending = false;
  m_clipOpen = true;
  return S_OK;
}

STDMETHODIMP CTabPageRewriter::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                            ISAXAttributes* attributes) {
  return XDBoundary([&]() -> HRESULT {
    const std::u16string q(qName ? qName : u"", qName ? static_cast<size_t>(cchQName) : 0);
    // The closing bracket of a start tag is held back until the next event, because only then is
    // it known whether the element is empty and can end in the short form. A child's start tag
    // settles that here.
    std::u16string text = m_startTagOpen ? u">" : u"";
    ++m_depth;
    // The page's own content goes into the clip; its resources stay the page's first child.
    if (m_depth == 2 && m_clipPending && q != kResources) {
      HRESULT hr = ClipStartTag(&text);
      if (FAILED(hr)) return hr;
    }
    const bool page = q == kFixedPage && m_depth == 1;
    m_elementName = q;
    text += u"<" + q;
    m_startTagOpen = 1;
    // Attributes keep their order and, apart from the three page ones, their values. An empty
    // replacement for Width or Height leaves the original value in place.
    HRESULT hr = VisitSaxAttributes(attributes, [&](std::u16string_view name, std::u16string_view value) -> HRESULT {
      const std::u16string n(name);
      std::u16string v(value);
      HRESULT r = S_OK;
      if (page) {
        std::u16string replaced;
        if (n == u"Width") {
          r = m_tab->GetPageWidth(&replaced);
          if (SUCCEEDED(r) && !replaced.empty()) v = replaced;
        } else if (n == u"Height") {
          r = m_tab->GetPageHeight(&replaced);
          if (SUCCEEDED(r) && !replaced.empty()) v = replaced;
        } else if (n == u"ContentBox") {
          LayoutRect box;
          r = m_tab->GetContentBox(&box);
          if (SUCCEEDED(r))
            v = FormatDouble6(box.x) + u"," + FormatDouble6(box.y) + u"," + FormatDouble6(box.width) + u"," +
                FormatDouble6(box.height);
        }
        if (FAILED(r)) return r;
      }
      // SAX hands out values with entities already resolved, so they must be escaped again, after
      // any replacement.
      r = EscapeXml(&v);
      if (FAILED(r)) return r;
      text += u" " + n + u"=\"" + v + u"\"";
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    // The page's tag is closed at once, since a canvas may have to follow even when the page has
    // no children. An inserted sheet has no content to keep off the strip and so gets no clip.
    if (page) {
      text += u">";
      m_startTagOpen = 0;
      BOOL inserted = FALSE;
      HRESULT hr = m_tab->IsInsertedSheet(&inserted);
      if (FAILED(hr)) return hr;
      m_clipPending = !inserted;
    }
    // The tag is gathered first and written in one go, so a failure above leaves no half-written
    // tag in the stream.
    return WriteText(text, m_target.Get());
  });
}

STDMETHODIMP CTabPageRewriter::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  return XDBoundary([&]() -> HRESULT {
    const std::u16string q(qName ? qName : u"", qName ? static_cast<size_t>(cchQName) : 0);
    std::u16string text;
    HRESULT hr = S_OK;
    if (q == kFixedPage && m_depth == 1) {
      if (m_startTagOpen) text = u">";
      // A page without content of its own still gets its (empty) clip.
      if (m_clipPending) hr = ClipStartTag(&text);
      if (FAILED(hr)) return hr;
      // The content canvas must close before the tab is added, or its clip would cut away the
      // strip. Coming last, the tab is also drawn over the content.
      if (m_clipOpen) text += u"</Canvas>";
      m_clipOpen = false;
      BOOL none = TRUE;
      hr = m_tab->HasNoText(&none);
      if (SUCCEEDED(hr) && !none) {
        std::u16string canvas;
        hr = m_tab->BuildMarkup();
        if (SUCCEEDED(hr)) hr = m_tab->GetMarkup(&canvas);
        if (SUCCEEDED(hr)) text += canvas;
      }
      if (FAILED(hr)) return hr;
      text += u"</FixedPage>";
    } else if (q == m_elementName && m_startTagOpen) {
      text = u"/>";
    } else {
      text = u"</" + q + u">";
    }
    // Must come before the test below, where depth 1 means that the element just ended was a
    // direct child of the page.
    --m_depth;
    // The resources are written: the page's own content starts after them.
    if (m_depth == 1 && m_clipPending && q == kResources) {
      hr = ClipStartTag(&text);
      if (FAILED(hr)) return hr;
    }
    hr = WriteText(text, m_target.Get());
    m_startTagOpen = 0;
    return hr;
  });
}
