/*
 * Copies a page's markup from reader events to the target and puts the form's Canvas behind or in
 * front of the content. The public handlers check their input and run StartElement or EndElement
 * inside XDBoundary. A start tag is written without its closing bracket, and the next event
 * decides between ">" and "/>", so events must come in document order. The size read from
 * FixedPage is what Canvas later passes to the form. While an element is dropped, a depth counter
 * swallows events until its own end.
 */
#include "formoverlayrewriter.h"

#include <cstdlib>

#include "pagerewriter.h"
#include "wstr.h"
#include "xdexception.h"

CFormOverlayRewriter::CFormOverlayRewriter(IPrintWriteStream* target, IFormCanvasSource* form, int placement,
                                           bool removeWhiteBackground, bool version12)
    : m_target(target), m_form(form), m_placement(placement), m_rules(removeWhiteBackground, version12) {
  if (!target || !form) ThrowXD(E_POINTER);
}

HRESULT CFormOverlayRewriter::Write(const std::string& text) {
  if (text.empty()) return S_OK;
  return WriteUtf8(text, m_target);
}

HRESULT CFormOverlayRewriter::Canvas(std::string* markup) {
  std::u16string canvas;
  HRESULT hr = m_form->MakeCanvas(m_pageWidth, m_pageHeight, &canvas);
  if (SUCCEEDED(hr)) markup->append(Utf16ToUtf8(canvas));
  return hr;
}

STDMETHODIMP CFormOverlayRewriter::startDocument() { return WriteText(kXmlDeclaration, m_target); }

STDMETHODIMP CFormOverlayRewriter::startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) {
  if (element.qName.empty()) return E_INVALIDARG;
  if (count > 0 && !attributes) return E_POINTER;
  return XDBoundary([&] { return StartElement(element.qName, attributes, count); });
}

STDMETHODIMP CFormOverlayRewriter::endElementUtf8(const SaxUtf8Name& element) {
  if (element.qName.empty()) return E_INVALIDARG;
  return XDBoundary([&] { return EndElement(element.qName); });
}

HRESULT CFormOverlayRewriter::StartElement(std::string_view name, const SaxUtf8Attribute* attributes, int count) {
  if (m_dropDepth > 0) {  // inside a dropped element: nothing of it is written
    // Children are counted so that the right end tag stops the dropping: a dropped Path with one
    // Path.Fill child goes 1, 2, 1, 0, and writing resumes at 0.
    ++m_dropDepth;
    return S_OK;
  }
  // What is written whatever becomes of this element: the parent's start tag closed, and a
  // Back form inserted before the first content of the page.
  std::string before;
  if (m_startTagOpen) {
    before = ">";
    m_startTagOpen = false;
  }
  m_element.assign(name);
  if (m_rules.AtStart()) {
    if (name == "FixedPage.Resources") {
      m_inPageResources = true;
    } else if (!m_inPageResources && m_insertPending) {
      // Markup paints in document order, so the form must come before this element to lie behind
      // it. FixedPage itself cannot get here, because the insert becomes pending only later in its
      // own call.
      before += "<Canvas>";
      HRESULT hr = Canvas(&before);
      if (FAILED(hr)) return hr;
      m_wrapperOpen = true;
      m_insertPending = false;
    }
  }
  bool candidate = m_rules.OnElementStart(Utf8ToUtf16(name));
  bool fixedPage = name == "FixedPage";
  std::string text = "<";
  text.append(name);
  std::u16string fill, data;
  bool hasFill = false, hasData = false;
  for (int i = 0; i < count; ++i) {
    const std::string_view attribute = attributes[i].qName, value = attributes[i].value;
    m_rules.OnAttribute(Utf8ToUtf16(attribute));
    if (candidate && attribute == "Fill") {
      fill = Utf8ToUtf16(value);
      hasFill = true;
    } else if (candidate && attribute == "Data") {
      data = Utf8ToUtf16(value);
      hasData = true;
    }
    if (fixedPage && attribute == "Width") m_pageWidth = std::strtod(std::string(value).c_str(), nullptr);
    if (fixedPage && attribute == "Height") m_pageHeight = std::strtod(std::string(value).c_str(), nullptr);
    text.append(" ").append(attribute).append("=\"");
    AppendAttributeValue(&text, value);
    text.append("\"");
  }
  bool drop = false;
  if (candidate && WhiteBackgroundRules::QualifiesByAttributes(static_cast<size_t>(count), hasFill, hasData)) {
    // The test needs both Fill and Data, so it waits until the attribute loop has seen them all.
    BOOL white = FALSE;
    HRESULT hr = m_detector.Test(fill, data, &white);
    if (FAILED(hr)) return hr;
    drop = m_rules.OnTested(white != FALSE);
  }
  if (fixedPage) {
    // FixedPage is closed at once instead of left open, so that a form Canvas can follow it
    // directly.
    text += ">";
    m_rules.OnPageStart();
    if (m_placement == FormPlacementBack) m_insertPending = true;
  } else {
    m_startTagOpen = true;
  }
  if (drop) {
    // The parent's ">" or a form placed before this element must still go out, so "before" is
    // written without the element's own tag.
    m_startTagOpen = false;
    m_dropDepth = 1;
    return Write(before);
  }
  return Write(before + text);
}

HRESULT CFormOverlayRewriter::EndElement(std::string_view name) {
  if (m_dropDepth > 0) {
    --m_dropDepth;
    return S_OK;
  }
  std::string text;
  if (name == "FixedPage") {
    if (m_startTagOpen) text = ">";  // cannot happen for well-nested markup; kept well-formed
    m_startTagOpen = false;
    // A Back form still pending here was placed neither by a start tag nor by the end of the
    // resources, as on a page without elements. It goes in now, without a wrapper.
    if (m_placement == FormPlacementFront || m_insertPending) {
      HRESULT hr = Canvas(&text);
      if (FAILED(hr)) return hr;
      m_insertPending = false;
    }
    if (m_wrapperOpen) {
      text += "</Canvas>";
      m_wrapperOpen = false;
    }
    text += "</FixedPage>";
  } else if (m_startTagOpen && name == m_element) {
    // Nothing came between start and end, so "<Path" is finished as "<Path/>".
    text = "/>";
  } else {
    if (m_startTagOpen) text = ">";
    text.append("</").append(name).append(">");
  }
  m_startTagOpen = false;
  if (name == "FixedPage.Resources") {
    m_inPageResources = false;
    // The form goes in right after the resources, which must stay the first child of the page.
    // Clearing the flag keeps the next start tag from adding it again.
    if (m_insertPending) {
      text += "<Canvas>";
      HRESULT hr = Canvas(&text);
      if (FAILED(hr)) return hr;
      m_wrapperOpen = true;
      m_insertPending = false;
    }
  }
  return Write(text);
}
