// Ticket access by name for the filters. CTicketDomBase finds the prefixes one ticket document
// uses for the Print Schema namespaces and the driver's two private ones (declaring the private
// ones when the ticket has none) and sets XPath up for it; CPrintTicketAccessor reads and writes
// Features, Options, ScoredProperties, ParameterInits and Properties by name; CPrintTicketReader
// is the accessor the chain and the setting readers make.
//
// Every selection is built with the ticket side's CXPathBuilder, which refuses a name that is not
// a QName, so no name taken from a ticket or a caller can change what is selected. A setting the
// ticket does not hold is reported as 0x80070490, the caller's cue to use its default.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "comref.h"
#include "msxml6.h"
#include "printschemadoc.h"

// The namespace kinds of the filters: 0 framework (psf), 1 keywords (psk), 2 the private Devmode
// namespace (zvdm), 3 the second private namespace (zv).
enum PrintSchemaNamespaceKind {
  kNsFramework = 0,
  kNsKeywords = 1,
  kNsDevmode = 2,
  kNsSecondPrivate = 3,
};

// A setting the ticket does not hold.
constexpr HRESULT kTicketNotFound = static_cast<HRESULT>(0x80070490L);

// The first "xmlns:ns%.4X" name (i from 0 up) that neither list of root attributes declares and
// that is not one of the reserved names; empty when all 65535 are taken.
std::u16string FreeNamespaceName(const std::vector<std::pair<Bstr, Bstr>>& first,
                                 const std::vector<std::pair<Bstr, Bstr>>* second = nullptr,
                                 const std::vector<std::u16string>& reserved = {});

class CTicketDomBase {
 public:
  // Throws CXDException: E_UNEXPECTED without a document, the failing code otherwise.
  CTicketDomBase(const WCHAR* rootName, IXMLDOMDocument2* document);
  virtual ~CTicketDomBase();
  CTicketDomBase(const CTicketDomBase&) = delete;
  CTicketDomBase& operator=(const CTicketDomBase&) = delete;

  IXMLDOMDocument2* Document() const { return m_document.Get(); }
  // Prefixes with their colon ("psf:"); empty when the document has none for that namespace.
  const std::u16string& FrameworkPrefix() const { return m_framework; }
  const std::u16string& KeywordsPrefix() const { return m_keywords; }
  const std::u16string& DevmodePrefix() const { return m_devmode; }
  const std::u16string& SecondPrivatePrefix() const { return m_secondPrivate; }
  const std::u16string& XsdPrefix() const { return m_xsd; }
  const std::u16string& XsiPrefix() const { return m_xsi; }
  const std::u16string& FallbackPrefix() const { return m_fallback; }
  // The prefix of a namespace kind (0 to 3); empty for another.
  const std::u16string& PrefixOfKind(int kind) const;

  // The prefix (with its colon) the root declares for the URI; S_FALSE when none.
  HRESULT FindPrefixForUri(const WCHAR* uri, BSTR* prefix);
  // Declares "xmlns:" + prefix = uri on the root.
  HRESULT AddNamespaceDeclaration(const WCHAR* prefix, const WCHAR* uri);

 protected:
  CPrintSchemaDocument& Schema() { return m_schema; }

 private:
  // Declares a private namespace the root lacks under the wanted prefix, or, when the root uses
  // that name for another namespace, under the first free "ns%.4X" name; gives the prefix used.
  std::u16string DeclarePrivate(const WCHAR* uri, const WCHAR* wanted);

  ComRef<IXMLDOMDocument2> m_document;
  CPrintSchemaDocument m_schema;
  std::u16string m_rootName;
  std::u16string m_xsd, m_xsi, m_framework, m_devmode, m_fallback, m_keywords, m_secondPrivate;
};

class CPrintTicketAccessor : public CTicketDomBase {
 public:
  explicit CPrintTicketAccessor(IXMLDOMDocument2* document);
  ~CPrintTicketAccessor() override;

  // Reads. An empty name: E_INVALIDARG; a null out pointer: E_POINTER; absent: 0x80070490.
  HRESULT GetPrivateOptionName(const WCHAR* feature, BSTR* name);
  HRESULT GetPrivateSubFeatureOptionName(const WCHAR* feature, const WCHAR* subFeature, BSTR* name);
  // The selected option of the Feature named with the prefix of the kind, without its prefix.
  HRESULT GetOptionName(int kind, const WCHAR* feature, BSTR* name);
  // The same, the option's ScoredProperty "OptionName" looked for under the option kind's prefix.
  HRESULT GetOptionNameOfKind(int featureKind, const WCHAR* feature, int optionKind, BSTR* name);
  HRESULT GetOptionPropertyValue(const WCHAR* feature, const WCHAR* property, BSTR* text);
  HRESULT GetOptionPropertyInt(const WCHAR* feature, const WCHAR* property, LONG* value);
  // The value of the Property named with the prefix of the kind; empty value: text null.
  HRESULT GetPropertyValue(int kind, const WCHAR* property, BSTR* text);
  HRESULT GetPrivatePropertyValue(const WCHAR* property, BSTR* text);
  // The ParameterInit named with the prefix of the kind, read as _wtoi reads it (0 when empty).
  HRESULT GetIntegerParameter(const WCHAR* parameter, int kind, LONG* value);
  // S_OK when the private Feature is there (or the name is empty), 0x80070490 when not.
  HRESULT ProbePrivateFeature(const WCHAR* feature);
  // The value below the node the path selects (its Value, or the ParameterInit its ParameterRef
  // names); an empty value leaves text null; S_FALSE when nothing is selected.
  HRESULT GetNodeValue(const WCHAR* path, BSTR* text);
  // S_FALSE when nothing matches; E_UNEXPECTED without a document.
  HRESULT SelectNode(const WCHAR* path, IXMLDOMNode** node);
  // Every framework element of the local name.
  HRESULT SelectNodes(const WCHAR* localName, IXMLDOMNodeList** list);
  // S_FALSE when the node has no such attribute.
  HRESULT GetAttributeText(IXMLDOMNode* node, const WCHAR* attribute, BSTR* text);
  // A copy of the prefix of kind 0 to 3; kind 4: E_FAIL; another: E_INVALIDARG.
  HRESULT GetNamespacePrefix(int kind, BSTR* prefix);
  // 0 framework, 1 keywords, 2 Devmode, 3 second private, by the prefix the name begins with
  // (tested in that order); any other 1.
  HRESULT GetNamespaceKind(const WCHAR* qualifiedName, int* kind);
  // "Landscape" 0, "Portrait" 1; another option leaves the value and gives E_FAIL unless it is 0 or 1.
  HRESULT ReadPaperOrientation(LONG* value);
  // "Resolution600dpi" 0, "Resolution1200dpi" 1 (also the digit-led names older tickets carry);
  // another option as for ReadPaperOrientation. A ticket without the feature answers with the
  // resolution its page paper is given in (its width in dots against its width), so that the
  // dots of the paper sizes are read at their own resolution; without either, 0x80070490.
  HRESULT ReadResolutionForFilter(LONG* value);

  // Removes everything up to and including the first colon (unchanged without one).
  static HRESULT StripPrefix(BSTR* text);
  // Removes the document's Devmode prefix from the front of a name (unchanged without it).
  HRESULT StripPrivatePrefix(BSTR* text);

  // Writes. Elements are made in the framework namespace under the document's framework prefix
  // and returned unattached unless said otherwise.
  HRESULT CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** element);
  HRESULT SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* uri, const WCHAR* value);
  HRESULT CreatePrivateFeatureElements(const WCHAR* feature, IXMLDOMElement** outFeature, IXMLDOMElement** outOption);
  HRESULT AddPrivateFeature(const WCHAR* feature, const WCHAR* option, IXMLDOMElement** outFeature,
                            IXMLDOMElement** outOption);
  HRESULT CreateKeywordFeatureElements(const WCHAR* feature, IXMLDOMElement** outFeature, IXMLDOMElement** outOption);
  HRESULT AddKeywordFeature(const WCHAR* feature, int optionKind, const WCHAR* option, IXMLDOMElement** outFeature,
                            IXMLDOMElement** outOption);
  // A Feature named with the prefix of one kind holding an Option named with that of another.
  HRESULT AddFeatureOfKinds(int featureKind, const WCHAR* feature, int optionKind, const WCHAR* option,
                            IXMLDOMElement** outFeature, IXMLDOMElement** outOption);
  HRESULT CreateScoredProperty(const WCHAR* name, IXMLDOMElement** element);
  HRESULT CreateScoredPropertyValue(const WCHAR* name, const WCHAR* type, const WCHAR* text, IXMLDOMElement** element);
  HRESULT CreatePrivateScoredProperty(const WCHAR* name, IXMLDOMElement** element);
  HRESULT CreatePrivateScoredPropertyValue(const WCHAR* name, const WCHAR* type, const WCHAR* text,
                                           IXMLDOMElement** element);
  HRESULT CreateParameterInit(const WCHAR* name, const WCHAR* type, const WCHAR* text, IXMLDOMElement** element);
  HRESULT CreateParameterRef(const WCHAR* name, IXMLDOMElement** element);
  HRESULT CreateIntegerParameterInit(const WCHAR* name, LONG value, IXMLDOMElement** element);
  HRESULT CreateIntegerScoredProperty(const WCHAR* name, LONG value, IXMLDOMElement** element);
  HRESULT CreateIntegerPrivateScoredProperty(const WCHAR* name, LONG value, IXMLDOMElement** element);
  // A Value of the XML Schema type ("integer", "decimal", "string", "QName") with the text.
  HRESULT CreateTypedValue(const WCHAR* type, const WCHAR* text, IXMLDOMElement** element);
  // Appends the node under the element framework prefix + local name ("PrintTicket").
  HRESULT AppendToRoot(const WCHAR* localName, IXMLDOMNode* node);
  HRESULT AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child);
  // Removes every Feature named prefix + name (S_OK also when there was none).
  HRESULT RemoveFeatures(const WCHAR* prefix, const WCHAR* name);
  HRESULT RemoveParameterInit(int kind, const WCHAR* name);
  // S_FALSE without parent; E_FAIL when nothing was removed.
  HRESULT RemoveNode(IXMLDOMNode* node);
  // Removes every node the path selects, gathered with one search: S_OK when one or more were
  // removed, S_FALSE when the path selects nothing; E_UNEXPECTED without a document.
  HRESULT RemoveSelected(const WCHAR* path);
  // Replaces every Feature named prefix + name by the feature built (appended under the root).
  // The new Feature is built before anything is removed, so a failed writer leaves the ticket
  // as it was.
  HRESULT ReplaceFeature(const WCHAR* prefix, const WCHAR* name, IXMLDOMNode* feature);

 private:
  HRESULT CreateNamed(const WCHAR* element, const std::u16string& namePrefix, const WCHAR* name,
                      IXMLDOMElement** out);
  // The option of the Feature (or of its sub-feature, when given) named with the prefix.
  HRESULT ReadOptionName(const std::u16string& featurePrefix, const WCHAR* feature, const WCHAR* subFeature,
                         const std::u16string& optionPrefix, bool privateStrip, BSTR* name);
  // The name (or, unless nameOnly, the text) of the node the path selects, without its prefix.
  HRESULT SelectedOption(const WCHAR* path, bool nameOnly, bool privateStrip, BSTR* name);
  // Reads a two-option private setting into 0 or 1.
  HRESULT ReadTwoOptions(const WCHAR* feature, const WCHAR* first, const WCHAR* second, LONG* value);
};

class CPrintTicketReader : public CPrintTicketAccessor {
 public:
  explicit CPrintTicketReader(IXMLDOMDocument2* document) : CPrintTicketAccessor(document) {}
  ~CPrintTicketReader() override;
};
