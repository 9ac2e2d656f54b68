// The copy of one page with a form: the SAX content handler that writes the page's markup again,
// inserting the form Canvas behind the page content (after the page's leading resources, the
// two wrapped together in one Canvas) or in front of it (as the page's last child), and
// dropping the white slide background of a presentation page, with everything inside it, when
// the job asks for that. Every attribute value is written escaped; namespace declarations are
// copied as the attributes the reader reports them as.
#pragma once

#include <string>

#include "formarchive.h"
#include "markupwriter.h"
#include "whitebackground.h"

class CFormOverlayRewriter : public CSaxMarkupWriter {
 public:
  // target: the page's new content (not owned; a null one throws CXDException E_POINTER).
  CFormOverlayRewriter(IPrintWriteStream* target, IFormCanvasSource* form, int placement, bool removeWhiteBackground,
                       bool version12);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                          int cchQName) override;

 private:
  HRESULT StartElement(const std::u16string& name, ISAXAttributes* attributes);
  HRESULT EndElement(const std::u16string& name);
  HRESULT Canvas(std::u16string* markup);
  HRESULT Write(const std::u16string& text);

  IPrintWriteStream* m_target;
  IFormCanvasSource* m_form;
  int m_placement;
  std::u16string m_element;  // the element last started
  bool m_startTagOpen = false;
  bool m_insertPending = false;
  bool m_wrapperOpen = false;
  bool m_inPageResources = false;
  double m_pageWidth = 0, m_pageHeight = 0;
  int m_dropDepth = 0;  // inside a dropped element
  WhiteBackgroundRules m_rules;
  WhiteBackgroundDetector m_detector;
};
