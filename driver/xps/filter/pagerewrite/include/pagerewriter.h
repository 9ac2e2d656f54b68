// CPageMarkupRewriter: the SAX content handler that copies the markup of a fixed page or of a
// resource dictionary element by element while the reader parses it, so that a filter changes
// only the attribute values it cares about. Every attribute value is written escaped; the
// Source of a ResourceDictionary is pointed at the dictionary's re-created part; a FixedPage is
// never written as an empty element. Character data is not copied: XPS markup carries its
// content in attributes. The copy takes the reader's UTF-8 events: an attribute the filter does
// not examine (ExaminesAttribute) is copied as UTF-8 bytes, and only the ones it examines are
// handed to its rules as UTF-16.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"
#include "markupwriter.h"

// Old dictionary part name (with its leading "/") to the name of its re-created part.
using DictionaryRenameTable = std::map<std::u16string, std::u16string>;

class CPageMarkupRewriter : public CSaxUtf8MarkupWriter {
 public:
  // target: the stream the copy goes to (null: startDocument fails with E_FAIL). pageUri: the page
  // being processed, against which Source references are resolved. partUri: the part being
  // copied (the page itself, or the old name of a dictionary); relative image and font references
  // of a dictionary are made absolute against it, since its copy lives under another name.
  // renames: the job's table as the filter has it (not owned, may be null).
  CPageMarkupRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                      const DictionaryRenameTable* renames);

  STDMETHODIMP startDocument() override;
  STDMETHODIMP startElementUtf8(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) override;
  STDMETHODIMP endElementUtf8(const SaxUtf8Name& element) override;

  // What went wrong when an element failed (the part name or reference), for the job's report.
  const std::u16string& FailureDetail() const { return m_failure; }

 protected:
  // Whether the filter's rules (RewriteAttribute, HoldAttribute) look at the attribute of the
  // element (qualified names): one they do not look at is copied as it was read, and its rules
  // are not called. By default every attribute is examined.
  virtual bool ExaminesAttribute(std::string_view element, std::string_view name);
  // The filter's attribute rule: may give a new value for the attribute of the element. A
  // failure leaves the value as it was read; it never fails the element.
  virtual HRESULT RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                                   std::u16string* newValue, bool* changed);
  // Whether the attribute (with its value as it would be written) is held back from its place;
  // the filter writes it with TrailingAttributes. The default holds nothing back.
  virtual bool HoldAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value);
  // Text appended after the element's attributes (" name=\"value\"" pieces, values escaped with
  // AppendAttributeValue); called once for every element. A failure fails the element.
  virtual HRESULT TrailingAttributes(std::u16string_view element, std::u16string* text);
  // The value a ResourceDictionary's Source is written with: by default the re-created part the
  // rename table gives for the dictionary it names. A failure fails the element.
  virtual HRESULT RewriteDictionarySource(const std::u16string& value, std::u16string* newValue);
  // When on, a failing RewriteAttribute fails the element (and so the parse) instead of leaving
  // the value as it was read: for rules that must not leave any value unconverted.
  void SetRewriteFailuresFailElement(bool on) { m_strictRewrite = on; }
  const std::u16string& PageUri() const { return m_pageUri; }
  const std::u16string& PartUri() const { return m_partUri; }

 private:
  HRESULT WriteStartTag(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count);
  // One attribute through the filter's rules, as UTF-16: false in *write when it is held back,
  // true in *changed when the value is no longer the one read.
  HRESULT RuleAttribute(std::u16string_view element, std::u16string_view name, bool dictionarySource, std::u16string* value,
                        bool* write, bool* changed);

  ComRef<IPrintWriteStream> m_target;
  std::u16string m_pageUri, m_partUri;
  const DictionaryRenameTable* m_renames;
  std::string m_current;     // the element last started
  std::string m_text;        // the tag being written
  std::string m_element;     // the name of the element last written, and as UTF-16
  std::u16string m_element16;
  bool m_open = false;       // its start tag still waits for ">" or "/>"
  bool m_strictRewrite = false;
  std::u16string m_failure;
};

// Appends the value escaped for a double-quoted attribute: the five XML special characters and
// tab, line feed and carriage return, which a reader would otherwise turn into blanks.
void AppendAttributeValue(std::u16string* out, std::u16string_view value);
void AppendAttributeValue(std::string* out, std::string_view value);

// Parses the read stream with a new SAX reader into the handler (the reader reports namespace
// declarations as attributes, so they are copied).
HRESULT ParseMarkup(IPrintReadStream* markup, ISAXContentHandler* handler);
