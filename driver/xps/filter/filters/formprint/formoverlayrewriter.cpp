/*
 * Copies a page's markup from SAX events to the target stream and works out on the way where the
 * form Canvas goes. Start tags are held open until the next event shows whether the element has
 * content, and a pending flag carries a Back insertion from the FixedPage start to the first
 * content, the end of the page resources or the end of the page. The page size comes from the
 * FixedPage attributes, so the Canvas can be requested only after that element has started. A
 * dropped element is tracked by a depth counter that start and end events must keep balanced.
 */
#include "formoverlayrewriter.h"

#include <cstdlib>

#include "pagerewriter.h"
#include "wstr.h"
#include "xdexception.h"

// Both pointers are kept without a reference, so target and form must outlive the rewriter.
CFormOverlayRewriter::CFormOverlayRewriter(IPrintWriteStream* target, IFormCanvasSource* form, int placement,
                                           bool removeWhiteBackground, bool version12)
    : m_target(target), m_form(form), m_placement(placement), m_rules(removeWhiteBackground, version12) {
  if (!target || !form) ThrowXD(E_POINTER);
}

// Empty text is normal here: a dropped element with no tag to close and no form to insert leaves
// nothing to write.
HRESULT CFormOverlayRewriter::Write(const std::u16string& text) {
  if (text.empty()) return S_OK;
  return WriteText(text, m_target);
}

HRESULT CFormOverlayRewriter::Canvas(std::u16string* markup) { return m_form->MakeCanvas(m_pageWidth, m_pageHeight, markup); }

STDMETHODIMP CFormOverlayRewriter::startDocument() { return WriteText(kXmlDeclaration, m_target); }

// The qualified name is used, so prefixes are copied as they were. It comes with a length because
// SAX strings need not end in a null.
STDMETHODIMP CFormOverlayRewriter::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                                ISAXAttributes* attributes) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  return XDBoundary([&] { return StartElement(std::u16string(qName, static_cast<size_t>(cchQName)), attributes); });
}

STDMETHODIMP CFormOverlayRewriter::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  return XDBoundary([&] { return EndElement(std::u16string(qName, static_cast<size_t>(cchQName))); });
}

HRESULT CFormOverlayRewriter::StartElement(const std::u16string& name, ISAXAttributes* attributes) {
  // With a Path holding Path.RenderTransform and MatrixTransform, the depth goes 1, 2, 3 and back
  // to 0 at the Path's end.
  if (m_dropDepth > 0) {  // inside a dropped element: nothing of it is written
    ++m_dropDepth;
    return S_OK;
  }
  // What is written whatever becomes of this element: the parent's start tag closed, and a
  // Back form inserted before the first content of the page.
  std::u16string before;
  if (m_startTagOpen) {
    before = u">";
    m_startTagOpen = false;
  }
  // EndElement compares with this name to decide between "/>" and a full end tag.
  m_element = name;
  if (m_rules.AtStart()) {
    if (name == u"FixedPage.Resources") {
      m_inPageResources = true;
    } else if (!m_inPageResources && m_insertPending) {
      // The Canvas is made before anything of this element is written, so a failure returns with
      // no half-written tag.
      std::u16string canvas;
      HRESULT hr = Canvas(&canvas);
      if (FAILED(hr)) return hr;
      before += u"<Canvas>" + canvas;
      // The wrapper stays open over all the remaining content; EndElement closes it just before
      // the FixedPage end tag.
      m_wrapperOpen = true;
      m_insertPending = false;
    }
  }
  bool candidate = m_rules.OnElementStart(name);
  bool fixedPage = name == u"FixedPage";
  std::u16string text = u"<" + name;
  int count = 0;
  // No attributes object counts as an element without attributes.
  if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
  std::u16string fill, data;
  bool hasFill = false, hasData = false;
  for (int i = 0; i < count; ++i) {
    const WCHAR* n = nullptr;
    const WCHAR* v = nullptr;
    int nl = 0, vl = 0;
    HRESULT hr = attributes->getQName(i, &n, &nl);
    if (SUCCEEDED(hr)) hr = attributes->getValue(i, &v, &vl);
    if (FAILED(hr)) return hr;
    std::u16string attribute(n ? n : u"", n ? static_cast<size_t>(nl) : 0);
    std::u16string value(v ? v : u"", v ? static_cast<size_t>(vl) : 0);
    m_rules.OnAttribute(attribute);
    if (candidate && attribute == u"Fill") {
      fill = value;
      hasFill = true;
    } else if (candidate && attribute == u"Data") {
      data = value;
      hasData = true;
    }
    // A value that does not start with a number gives 0.
    if (fixedPage && attribute == u"Width") m_pageWidth = std::strtod(Utf16ToUtf8(value).c_str(), nullptr);
    if (fixedPage && attribute == u"Height") m_pageHeight = std::strtod(Utf16ToUtf8(value).c_str(), nullptr);
    text += u" " + attribute + u"=\"";
    AppendAttributeValue(&text, value);
    text += u"\"";
  }
  bool drop = false;
  // The white test needs Fill and Data together, so it waits until all attributes are read; that
  // is also why the tag is collected in text rather than written piece by piece.
  if (candidate && WhiteBackgroundRules::QualifiesByAttributes(static_cast<size_t>(count), hasFill, hasData)) {
    BOOL white = FALSE;
    HRESULT hr = m_detector.Test(fill, data, &white);
    if (FAILED(hr)) return hr;
    drop = m_rules.OnTested(white != FALSE);
  }
  // FixedPage is closed at once, never as "/>", since a form may still have to follow inside an
  // otherwise empty page.
  if (fixedPage) {
    text += u">";
    m_rules.OnPageStart();
    if (m_placement == FormPlacementBack) m_insertPending = true;
  } else {
    m_startTagOpen = true;
  }
  // Only the element's own tag is discarded. The text in before is still written: it closes the
  // parent's tag and may hold the form that takes the background's place.
  if (drop) {
    m_startTagOpen = false;
    m_dropDepth = 1;
    return Write(before);
  }
  return Write(before + text);
}

HRESULT CFormOverlayRewriter::EndElement(const std::u16string& name) {
  if (m_dropDepth > 0) {
    --m_dropDepth;
    return S_OK;
  }
  std::u16string text;
  if (name == u"FixedPage") {
    if (m_startTagOpen) text = u">";  // cannot happen for well-nested markup; kept well-formed
    m_startTagOpen = false;
    // A Back insertion is still pending here only if the page had neither resources nor content.
    // FrontTransparent meets neither condition and adds nothing.
    if (m_placement == FormPlacementFront || m_insertPending) {
      std::u16string canvas;
      HRESULT hr = Canvas(&canvas);
      if (FAILED(hr)) return hr;
      text += canvas;
      m_insertPending = false;
    }
    if (m_wrapperOpen) {
      text += u"</Canvas>";
      m_wrapperOpen = false;
    }
    text += u"</FixedPage>";
  } else if (m_startTagOpen && name == m_element) {
    text = u"/>";
  } else {
    if (m_startTagOpen) text = u">";
    text += u"</" + name + u">";
  }
  m_startTagOpen = false;
  // Page resources must stay ahead of the content, so a Back form goes in directly after their end
  // tag, together with the wrapper's start.
  if (name == u"FixedPage.Resources") {
    m_inPageResources = false;
    if (m_insertPending) {
      std::u16string canvas;
      HRESULT hr = Canvas(&canvas);
      if (FAILED(hr)) return hr;
      text += u"<Canvas>" + canvas;
      m_wrapperOpen = true;
      m_insertPending = false;
    }
  }
  return Write(text);
}
