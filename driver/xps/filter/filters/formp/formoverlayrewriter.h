// The copy of one page with a form: the SAX content handler that writes the page's markup again,
// inserting the form Canvas behind the page content (after the page's leading resources, the
// two wrapped together in one Canvas) or in front of it (as the page's last child), and
// dropping the white slide background of a presentation page, with everything inside it, when
// the job asks for that. Every attribute value is written escaped; namespace declarations are
// copied as the attributes the reader reports them as. The copy takes the reader's UTF-8 events
// and writes names and values as UTF-8 bytes; only the names the white-background rules look at
// and a candidate's Fill and Data are handed to them as UTF-16.
#pragma once

#include <string>

#include "formarchive.h"
#include "markupwriter.h"
#include "whitebackground.h"

class CFormOverlayRewriter : public CSaxUtf8MarkupWriter {
 public:
  // target: the page's new content (not owned; a null one throws CXDException E_POINTER).
  CFormOverlayRewriter(IPrintWriteStream* target, IFormCanvasSource* form, int placement, bool removeWhiteBackground,
                       bool version12);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) override;
  STDMETHODIMP endElementUtf8(const SaxUtf8Name& element) override;

 private:
  HRESULT StartElement(std::string_view name, const SaxUtf8Attribute* attributes, int count);
  HRESULT EndElement(std::string_view name);
  // The form's Canvas for the page, appended to the markup as UTF-8.
  HRESULT Canvas(std::string* markup);
  HRESULT Write(const std::string& text);

  IPrintWriteStream* m_target;
  IFormCanvasSource* m_form;
  int m_placement;
  std::string m_element;     // the element last started
  bool m_startTagOpen = false;
  bool m_insertPending = false;
  bool m_wrapperOpen = false;
  bool m_inPageResources = false;
  double m_pageWidth = 0, m_pageHeight = 0;
  int m_dropDepth = 0;  // inside a dropped element
  WhiteBackgroundRules m_rules;
  WhiteBackgroundDetector m_detector;
};
