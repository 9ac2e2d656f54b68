// CPrintSchemaDocument: the base of the PrintTicket and PrintCapabilities document classes over
// a caller's DOM document. It learns the prefixes the document uses for the six namespaces of
// this driver's tickets, and finds, creates and removes Print Schema elements with them.
// Objects live for one operation; construction fixes the prefixes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comref.h"
#include "dombuilder.h"
#include "msxml6.h"
#include "qxv_namespaces.h"

class CTicketNameIndex;

// Prefix kinds of GetPrefix.
enum PrintSchemaPrefixKind {
  kPrefixXsi = 0,
  kPrefixXsd = 1,
  kPrefixFramework = 2,
  kPrefixKeywords = 3,
  kPrefixPrivateDevice = 4,
  kPrefixPrivateKeyword = 5,
};

class CPrintSchemaDocument {
 public:
  // Throws CXDException when the document cannot be set up (E_PENDING without a document; the
  // failing code of a property or of a public namespace declared as default namespace).
  CPrintSchemaDocument(const WCHAR* rootName, IXMLDOMDocument2* document);
  virtual ~CPrintSchemaDocument();
  CPrintSchemaDocument(const CPrintSchemaDocument&) = delete;
  CPrintSchemaDocument& operator=(const CPrintSchemaDocument&) = delete;

  HRESULT GetPrefix(int kind, BSTR* out) const;
  HRESULT GetXsdPrefix(BSTR* out) const { return GetPrefix(kPrefixXsd, out); }
  HRESULT GetPskPrefix(BSTR* out) const { return GetPrefix(kPrefixKeywords, out); }
  // The prefix (with its colon) that the root element declares for the URI; S_FALSE when it
  // declares none, E_FAIL when it declares the URI as its default namespace.
  HRESULT FindNamespacePrefix(const WCHAR* uri, BSTR* out);
  HRESULT DeclareNamespace(const WCHAR* uri, const WCHAR* wantedPrefix);
  HRESULT ExpandNamespaceMarker(const WCHAR* text, BSTR* out) const;
  HRESULT ExpandNamespaceMarker(const char* text, BSTR* out) const;

  HRESULT SelectNode(const WCHAR* xpath, IXMLDOMNode** out);
  // For an object that only reads: while nobody else changes the document, lookups of Feature
  // and ParameterInit elements by name use an index gathered with one search (on the first
  // lookup) instead of searching the whole document each time. Every change made through this
  // object drops the index, and the next lookup gathers it anew.
  void UseNameIndex() { m_useIndex = true; }
  // As UseNameIndex for an object that reads much and seldom writes: its first change through
  // this object ends its use of the index (each later change would drop one gathered anew), and
  // its lookups after it search the whole document.
  void UseNameIndexUntilChanged() {
    m_useIndex = true;
    m_indexUntilChanged = true;
  }
  // The first node that an element of the kind (Feature, ParameterInit) named prefix + name
  // anywhere in the document, followed by the steps of rest (empty for the element itself),
  // selects. Answers as SelectNode does for that whole path, which is only built for a search
  // of the whole document: with the index, only a name that more than one element has goes
  // through that search. E_INVALIDARG for a name that cannot stand in a selection.
  HRESULT SelectNamed(const WCHAR* element, const WCHAR* prefix, const WCHAR* name, const WCHAR* rest,
                      IXMLDOMNode** out);
  // SelectNamed with the rest one step down to a framework child of that local name ("Option" of
  // a Feature, "Value" of a ParameterInit): the first such child, in document order, of the
  // elements so named. With the index, the one element of a name is asked for its children
  // directly: no selection text is made and parsed for it. E_INVALIDARG also when the document
  // has no framework prefix: no selection can be made in it.
  HRESULT SelectNamedChild(const WCHAR* element, const WCHAR* prefix, const WCHAR* name, const WCHAR* childName,
                           IXMLDOMNode** out);
  HRESULT SelectElementsByName(const WCHAR* uri, const WCHAR* localName, const WCHAR* elementName,
                               IXMLDOMNodeList** out);
  HRESULT GetAttributeText(IXMLDOMNode* node, const WCHAR* name, BSTR* out);
  // The element the keywords go under: the private page Feature when the document has one, else
  // the root. A caller that knows no element of the document is named so passes false and
  // spares the search of the whole document.
  HRESULT GetRootElement(IXMLDOMElement** out, bool ticket, bool pageFeatureMayExist = true);
  HRESULT AppendToRoot(IXMLDOMNode* element, bool ticket);
  HRESULT RemoveNode(IXMLDOMNode* node);
  // Removes every node the path selects, selected with one search of the document (the nodes
  // are gathered first, then removed). S_OK when at least one was removed, S_FALSE when the path
  // selects nothing.
  HRESULT RemoveSelected(const WCHAR* xpath);
  HRESULT RemoveElementsByName(const WCHAR* uri, const WCHAR* localName, const WCHAR* elementName);
  HRESULT RemoveFeaturesContaining(const WCHAR* partialName);
  HRESULT RemoveParameterInitsContaining(const WCHAR* partialName);
  HRESULT RemoveParameterDefsContaining(const WCHAR* partialName);
  // Removes a private keyword's feature and its parameter elements (parameterElement names them:
  // "ParameterInit" in tickets, "ParameterDef" in capabilities); the per-page element list and
  // the watermark font colour take their whole families. S_OK also when nothing was there.
  HRESULT RemoveKeywordNodes(const WCHAR* name, const WCHAR* parameterElement);
  // Removes every descendant whose name attribute is written under the prefix (given without
  // its colon), children before their parents.
  HRESULT RemoveNodesWithNamePrefix(IXMLDOMNode* node, const WCHAR* prefix);

  HRESULT CreateElement(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** out);
  HRESULT AddAttribute(IXMLDOMElement* element, const WCHAR* qualifiedName, const WCHAR* uri, const WCHAR* value);
  HRESULT CreateFeature(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateOption(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateScoredProperty(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateParameterRef(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateParameterInit(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateParameterDef(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreateProperty(const WCHAR* localName, IXMLDOMElement** out);
  HRESULT CreatePrivateProperty(const WCHAR* localName, const WCHAR* uri, IXMLDOMElement** out);
  HRESULT CreateStringValue(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateQNameValue(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateIntegerValue(LONG value, IXMLDOMElement** out);
  HRESULT CreateDecimalValue(FLOAT value, IXMLDOMElement** out, int decimals);
  HRESULT CreateParameterFeature(const WCHAR* localName, IXMLDOMElement** out);

 protected:
  IXMLDOMDocument2* Document() const { return m_document.Get(); }
  const WCHAR* Prefix(int kind) const;
  // Appends child as the last child of parent.
  HRESULT Append(IXMLDOMNode* parent, IXMLDOMNode* child);
  HRESULT Append(IXMLDOMElement* parent, IXMLDOMElement* child);

 private:
  void Setup();
  HRESULT SelectRootElement(IXMLDOMElement** out);
  // The root element's attributes (declarations first) as name and value; S_FALSE: no root.
  HRESULT ReadRootAttributes(std::vector<std::pair<Bstr, Bstr>>& out);
  // The prefix (with its colon) that the first of the attributes holding uri declares.
  static HRESULT PrefixAmong(const std::vector<std::pair<Bstr, Bstr>>& attributes, const WCHAR* uri, BSTR* out);
  // The prefix (with its colon) that the attribute of that name declares; E_FAIL when the
  // attribute is not a prefix declaration.
  static HRESULT DeclaredPrefix(const Bstr& name, BSTR* out);
  // The whole-document search for an element of the kind named qualifiedName, then rest.
  HRESULT SelectNamedInDocument(const WCHAR* element, const WCHAR* qualifiedName, const WCHAR* rest,
                                IXMLDOMNode** out);
  // The document element when it is the framework element of that local name.
  bool DocumentElementIs(const WCHAR* localName, IXMLDOMElement** out);
  // Declares the prefix "psf" on a root whose framework namespace is the default one; false when
  // the root is not such an element or the declaration cannot be made.
  bool DeclareFrameworkPrefix();
  // What the selection of the framework element of that name from the document finds (S_FALSE: none).
  HRESULT SelectTopElement(const WCHAR* localName, IXMLDOMNode** out);
  // An element named framework prefix + element name with a name attribute of prefix + local.
  HRESULT CreateNamed(const WCHAR* elementName, const WCHAR* namePrefix, const WCHAR* localName,
                      IXMLDOMElement** out, bool allowEmpty);
  HRESULT CreateValue(const WCHAR* type, const WCHAR* text, IXMLDOMElement** out);
  HRESULT RemoveContaining(int kind, const WCHAR* partialName);
  HRESULT SetSelectionNamespaces(const WCHAR* frameworkPrefixNoColon);
  void DocumentChanged();
  HRESULT SelectIndexed(const CTicketNameIndex& index, const WCHAR* element, const WCHAR* name, const WCHAR* rest,
                        IXMLDOMNode** out);
  // The index the lookups of the kind go through, gathered on the first lookup; null when they
  // search the whole document (no index used, a kind it does not hold, or gathering failed).
  std::shared_ptr<CTicketNameIndex> NameIndexFor(const WCHAR* element);
  // The first child of the parent that is a framework element of that local name; S_FALSE: none.
  static HRESULT FirstFrameworkChild(IXMLDOMNode* parent, const WCHAR* localName, IXMLDOMNode** out);

  bool m_useIndex = false;
  bool m_indexUntilChanged = false;
  std::shared_ptr<CTicketNameIndex> m_index;  // used outside a scope

  ComRef<IXMLDOMDocument2> m_document;
  // The document's building interface when it has one (a document of the platform's DOM): new
  // elements, attributes and texts go through it in one call each.
  ComRef<IQxvDomBuilder> m_builder;
  Bstr m_rootName;
  Bstr m_prefixes[6];
};

// While a scope lives on this thread, the documents over its DOM document that use the name
// index share one index instead of gathering one each (several readers of one ticket in turn).
// A change made through any document over it drops the shared index as well.
class CTicketNameIndexScope {
 public:
  explicit CTicketNameIndexScope(IXMLDOMDocument2* document);
  ~CTicketNameIndexScope();
  CTicketNameIndexScope(const CTicketNameIndexScope&) = delete;
  CTicketNameIndexScope& operator=(const CTicketNameIndexScope&) = delete;

  // The scope of this thread for the document, or null.
  static CTicketNameIndexScope* For(IXMLDOMDocument2* document);
  std::shared_ptr<CTicketNameIndex> index;
  std::u16string prefix;  // the framework prefix the index was gathered with

 private:
  IXMLDOMDocument2* document_;
  CTicketNameIndexScope* previous_;
};

// The attributes of an element (namespace declarations among them) as name and value, in the
// element's order. The one reader of a ticket root's declarations: the prefix lookups above and
// the filters' ticket merge both read them through it.
HRESULT ReadElementAttributes(IXMLDOMElement* element, std::vector<std::pair<Bstr, Bstr>>& out);

// Removes the prefix from the front of the text; E_INVALIDARG when either is empty, E_FAIL when
// the text does not begin with it or nothing would remain (the text is then unchanged).
HRESULT StripNamespacePrefix(BSTR* text, const WCHAR* prefix);
// Removes everything up to and including the first colon; a text without one stays; E_INVALIDARG
// for an empty text, E_FAIL when nothing would remain.
HRESULT StripQNamePrefix(BSTR* text);
