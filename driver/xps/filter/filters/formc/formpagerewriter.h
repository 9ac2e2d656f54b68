// The markup of a page or of one of its resource dictionaries copied into a form archive entry:
// every reference to a page part points to "/Resource/Form/" and the part's archive name. The
// page copy becomes the content of the form dictionary's visual brush: the FixedPage element
// gives way to the dictionary's head and tail, its resources become the Canvas's, and the white
// slide background is dropped (with everything inside it) when the job asks for that.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "formarchivewriter.h"
#include "markupwriter.h"
#include "whitebackground.h"

// Page URI (with its leading "/") to archive name.
class FormPartTable {
 public:
  // The first record of a URI is kept.
  void Insert(const std::u16string& uri, const std::u16string& archiveName, int kind, const std::u16string& contentType);
  // E_INVALIDARG for a URI not in the table.
  HRESULT Lookup(const std::u16string& uri, std::u16string* archiveName) const;
  struct Record {
    std::u16string archiveName;
    int kind;
    std::u16string contentType;
  };
  const std::map<std::u16string, Record>& Records() const { return m_records; }

 private:
  std::map<std::u16string, Record> m_records;
};

// A value of Fill, Stroke or Color: whether it is a ContextColor and its profile URI. A value of
// three characters or fewer: E_INVALIDARG; a ContextColor without a profile: E_FAIL.
HRESULT ParseContextColor(const std::u16string& value, bool* isContext, std::u16string* profileUri);

class CFormMarkupRewriter : public CSaxMarkupWriter {
 public:
  // page: the page copy (otherwise a dictionary copy). baseUri: the part being copied.
  CFormMarkupRewriter(CFormArchiveWriter* writer, const FormPartTable* table, std::u16string baseUri, bool page,
                      bool removeWhiteBackground, bool version12);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                          int cchQName) override;
  STDMETHODIMP endDocument() override { return S_OK; }

 private:
  HRESULT Flush();
  // A reference to a page part as the form stores it; a failure posts the reason.
  HRESULT Reference(const std::u16string& value, std::u16string* out) const;
  // An ImageSource: a part reference, or a ColorConvertedBitmap naming the image and its profile.
  HRESULT ImageReference(const std::u16string& value, std::u16string* out) const;
  HRESULT RewriteValue(std::u16string_view element, std::u16string_view name, std::u16string* value) const;

  CFormArchiveWriter* m_writer;
  const FormPartTable* m_table;
  std::u16string m_base;
  bool m_page;
  std::u16string m_text;     // appended, not yet written
  std::u16string m_element;  // the element last started
  bool m_startTagOpen = false;
  int m_dropDepth = 0;       // inside a dropped element
  double m_width = 0, m_height = 0;
  WhiteBackgroundRules m_rules;
  WhiteBackgroundDetector m_detector;
};
