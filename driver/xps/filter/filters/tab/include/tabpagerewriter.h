// Rewrites a page's FixedPage markup while the SAX reader parses it: the page gets the tab
// paper's Width, Height and ContentBox, its own content is clipped off the tab strip (after its
// resources, which must stay the first child of the page) and the tab canvas is appended last.
#pragma once

#include <string>

#include "markupwriter.h"
#include "tabrenderer.h"

class CTabPageRewriter : public CSaxMarkupWriter {
 public:
  // A null stream or tab throws CXDException (E_POINTER).
  CTabPageRewriter(IPrintWriteStream* target, CTabRenderer* tab);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                          int cchQName) override;

 private:
  // The content clip's start tag.
  HRESULT ClipStartTag(std::u16string* text);

  ComRef<IPrintWriteStream> m_target;
  std::u16string m_elementName;
  LONG m_startTagOpen = 0;
  CTabRenderer* m_tab;
  int m_depth = 0;            // elements open, FixedPage being 1
  bool m_clipPending = false;  // the content clip is still to be opened
  bool m_clipOpen = false;
};
