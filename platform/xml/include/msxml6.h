// The XML document object model and SAX reader of the platform, in the shape the system calls:
// DOM documents with XPath selection and selection namespaces, and a SAX2 reader with content
// handlers. Objects are created with CoCreateInstance (CLSID_DOMDocument60, CLSID_SAXXMLReader60).
//
// Parsing is always secure: no network, no DTD loading, no external entities; a document that
// carries a document type declaration (DOCTYPE) is refused with XMLPARSE_E_DTD_PROHIBITED, so
// no entity is ever declared, expanded or fetched. ProhibitDTD / "prohibit-dtd" cannot be
// turned off.
#pragma once

#include "objbase.h"

// The values 1 to 12 are the nodeType numbers of the W3C DOM, so they must not be renumbered; 0
// stands outside that range. Code that creates nodes passes them to createNode in a VARIANT. As a
// DOCTYPE is refused, parsing yields no document type, entity or notation node.
enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

// Parse failures reported by load, loadXML and parse.
#define XMLPARSE_E_MALFORMED _HRESULT_TYPEDEF_(0xC00CE501L)
// The top bit is set, so FAILED() holds for these codes. Read as a signed 32-bit number, as
// get_errorCode returns it, 0xC00CE502 is -1072896766; compare with the constant, not with a test
// for a positive value.
#define XMLPARSE_E_DTD_PROHIBITED _HRESULT_TYPEDEF_(0xC00CE502L)
#define XMLPARSE_E_EMPTY _HRESULT_TYPEDEF_(0xC00CE503L)
// An XPath expression that does not compile or evaluate.
#define XPATH_E_INVALID _HRESULT_TYPEDEF_(0xC00CE504L)

// A CLSID picks the object that CoCreateInstance makes, and an IID picks the interface asked of
// it; the two are passed side by side and have the same type, so the compiler does not notice a
// swap.
QXV_DEFINE_GUID(CLSID_DOMDocument60, 0x75242271, 0x552c, 0x4fa6, 0x8b, 0xd3, 0x35, 0xbd, 0x89, 0xf6, 0x4f, 0x19);
QXV_DEFINE_GUID(CLSID_SAXXMLReader60, 0x6fbba5c0, 0xebc1, 0x4fa0, 0x83, 0x87, 0x84, 0x11, 0xd3, 0x58, 0x1c, 0x76);

// QueryInterface compares all 16 bytes. Callers and objects must be built with the same values:
// with one byte changed, an object built with the old value no longer recognises the request. A
// new interface needs a value of its own.
QXV_DEFINE_GUID(IID_IXMLDOMNode, 0xb2697f01, 0x9471, 0x4a2b, 0x87, 0xcc, 0x86, 0xe2, 0x6c, 0x94, 0x17, 0xfb);
QXV_DEFINE_GUID(IID_IXMLDOMDocument, 0x436e2a04, 0x69d2, 0x4728, 0xaa, 0x85, 0x0d, 0x7b, 0xab, 0x9a, 0x36, 0x6d);
QXV_DEFINE_GUID(IID_IXMLDOMDocument2, 0x8f2c378d, 0x45bd, 0x498d, 0x9a, 0x4e, 0x19, 0xce, 0xb9, 0xff, 0xc1, 0x74);
QXV_DEFINE_GUID(IID_IXMLDOMElement, 0xad051bf1, 0xfdd0, 0x4c86, 0xa5, 0x30, 0xe8, 0xf3, 0x49, 0xbd, 0x12, 0xf6);
QXV_DEFINE_GUID(IID_IXMLDOMAttribute, 0x374823c3, 0xc542, 0x478e, 0xba, 0xf7, 0xcd, 0x68, 0xe6, 0x6d, 0xa4, 0x27);
QXV_DEFINE_GUID(IID_IXMLDOMCharacterData, 0x562e6748, 0xb81c, 0x48a8, 0xba, 0x89, 0x9e, 0x85, 0x4f, 0xa0, 0xa8, 0x25);
QXV_DEFINE_GUID(IID_IXMLDOMText, 0x78f6955e, 0x92e5, 0x4ab2, 0x89, 0x5b, 0xb0, 0x1c, 0xff, 0x19, 0x98, 0xf0);
QXV_DEFINE_GUID(IID_IXMLDOMComment, 0x41a8dccc, 0x1d56, 0x4c67, 0x9d, 0x85, 0x71, 0xec, 0x57, 0x2a, 0xf3, 0xca);
QXV_DEFINE_GUID(IID_IXMLDOMCDATASection, 0x7dd4ad52, 0xe92c, 0x4e35, 0xa1, 0x86, 0xdd, 0x4a, 0x7d, 0x75, 0x1c, 0xd4);
QXV_DEFINE_GUID(IID_IXMLDOMProcessingInstruction, 0x67369745, 0xb9e3, 0x4d9f, 0xa5, 0x40, 0x46, 0x3e, 0xdf, 0x78, 0x1b, 0x2b);
QXV_DEFINE_GUID(IID_IXMLDOMDocumentFragment, 0x86c77c8e, 0xad77, 0x4f94, 0xb5, 0x94, 0x3e, 0x4b, 0x3f, 0xe3, 0xa1, 0x11);
QXV_DEFINE_GUID(IID_IXMLDOMNodeList, 0x6645b294, 0xa276, 0x4b32, 0x94, 0x12, 0x08, 0x75, 0x54, 0x08, 0x6f, 0x10);
QXV_DEFINE_GUID(IID_IXMLDOMNamedNodeMap, 0x949442ba, 0xae16, 0x4cd5, 0xb4, 0x07, 0x9c, 0x1a, 0xa2, 0xf0, 0x99, 0x95);
QXV_DEFINE_GUID(IID_IXMLDOMParseError, 0x12c73ed5, 0x5369, 0x45b0, 0x97, 0xcd, 0xf4, 0x60, 0xce, 0x76, 0x8e, 0x1a);
QXV_DEFINE_GUID(IID_ISAXXMLReader, 0xead96d73, 0xf50b, 0x403d, 0xa5, 0x5d, 0x3e, 0x84, 0xb1, 0xa1, 0xe3, 0x3e);
QXV_DEFINE_GUID(IID_ISAXContentHandler, 0x41bff456, 0x4941, 0x444c, 0xa3, 0x00, 0xfb, 0xa8, 0x98, 0xe5, 0xd4, 0x22);
QXV_DEFINE_GUID(IID_ISAXAttributes, 0x1e72637e, 0x7792, 0x404c, 0x97, 0x14, 0x03, 0x74, 0x27, 0xeb, 0xe3, 0xe1);
QXV_DEFINE_GUID(IID_ISAXLocator, 0x1c8f9752, 0xbe4b, 0x41f1, 0xb9, 0x23, 0x63, 0x12, 0x54, 0x54, 0x9d, 0x59);
QXV_DEFINE_GUID(IID_ISAXErrorHandler, 0x796c5a98, 0x52b4, 0x4633, 0x9e, 0x45, 0xa5, 0xa6, 0xa3, 0x59, 0x0e, 0xa3);

// The interfaces refer to each other in circles: a node hands out a list, and the list hands out
// nodes. Pointers to incomplete types are enough for the signatures, so these declarations let the
// definitions follow in any order that puts base interfaces first.
interface IXMLDOMNode;
interface IXMLDOMNodeList;
interface IXMLDOMNamedNodeMap;
interface IXMLDOMDocument;
interface IXMLDOMElement;
interface IXMLDOMAttribute;
interface IXMLDOMText;
interface IXMLDOMComment;
interface IXMLDOMCDATASection;
interface IXMLDOMProcessingInstruction;
interface IXMLDOMDocumentFragment;
interface IXMLDOMParseError;
// Interfaces the DOM names in its slots but that this layer never hands out.
interface IXMLDOMDocumentType;
// These stay incomplete in this header: a pointer to one can be declared and passed on, but
// calling a method through it, Release included, does not compile.
interface IXMLDOMImplementation;
interface IXMLDOMEntityReference;
interface IXMLDOMSchemaCollection;

// Callers reach methods by their place in the vtable, so the order of declaration is part of the
// binary contract: inserting, removing or reordering a method here shifts the later ones and those
// of every derived interface. After the 3 slots of IUnknown and 4 of IDispatch, get_nodeName has
// index 7; with the 36 methods here, a derived interface starts at index 43. By the COM rules, the
// caller releases interface pointers handed out and frees returned BSTRs with SysFreeString, while
// BSTRs passed in stay the caller's.
interface IXMLDOMNode : public IDispatch {
  STDMETHOD(get_nodeName)(BSTR* name) PURE;
  STDMETHOD(get_nodeValue)(VARIANT* value) PURE;
  STDMETHOD(put_nodeValue)(VARIANT value) PURE;
  STDMETHOD(get_nodeType)(DOMNodeType* type) PURE;
  STDMETHOD(get_parentNode)(IXMLDOMNode** parent) PURE;
  STDMETHOD(get_childNodes)(IXMLDOMNodeList** children) PURE;
  STDMETHOD(get_firstChild)(IXMLDOMNode** child) PURE;
  STDMETHOD(get_lastChild)(IXMLDOMNode** child) PURE;
  STDMETHOD(get_previousSibling)(IXMLDOMNode** sibling) PURE;
  STDMETHOD(get_nextSibling)(IXMLDOMNode** sibling) PURE;
  STDMETHOD(get_attributes)(IXMLDOMNamedNodeMap** attributes) PURE;
  STDMETHOD(insertBefore)(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** inserted) PURE;
  STDMETHOD(replaceChild)(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced) PURE;
  STDMETHOD(removeChild)(IXMLDOMNode* child, IXMLDOMNode** removed) PURE;
  STDMETHOD(appendChild)(IXMLDOMNode* newChild, IXMLDOMNode** appended) PURE;
  STDMETHOD(hasChildNodes)(VARIANT_BOOL* has) PURE;
  STDMETHOD(get_ownerDocument)(IXMLDOMDocument** document) PURE;
  STDMETHOD(cloneNode)(VARIANT_BOOL deep, IXMLDOMNode** clone) PURE;
  STDMETHOD(get_nodeTypeString)(BSTR* type) PURE;
  STDMETHOD(get_text)(BSTR* text) PURE;
  STDMETHOD(put_text)(BSTR text) PURE;
  STDMETHOD(get_specified)(VARIANT_BOOL* specified) PURE;
  STDMETHOD(get_definition)(IXMLDOMNode** definition) PURE;
  STDMETHOD(get_nodeTypedValue)(VARIANT* value) PURE;
  STDMETHOD(put_nodeTypedValue)(VARIANT value) PURE;
  STDMETHOD(get_dataType)(VARIANT* type) PURE;
  STDMETHOD(put_dataType)(BSTR type) PURE;
  STDMETHOD(get_xml)(BSTR* xml) PURE;
  STDMETHOD(transformNode)(IXMLDOMNode* stylesheet, BSTR* result) PURE;
  STDMETHOD(selectNodes)(BSTR query, IXMLDOMNodeList** nodes) PURE;
  STDMETHOD(selectSingleNode)(BSTR query, IXMLDOMNode** node) PURE;
  STDMETHOD(get_parsed)(VARIANT_BOOL* parsed) PURE;
  STDMETHOD(get_namespaceURI)(BSTR* uri) PURE;
  STDMETHOD(get_prefix)(BSTR* prefix) PURE;
  STDMETHOD(get_baseName)(BSTR* name) PURE;
  STDMETHOD(transformNodeToObject)(IXMLDOMNode* stylesheet, VARIANT output) PURE;
 protected:
  ~IXMLDOMNode() = default;
};

// Nodes are reached either by index, from 0 to length - 1, or with nextNode. As nextNode takes no
// position, the list object itself holds it, so two loops sharing one list pointer disturb each
// other; call reset before a second walk. The protected destructor keeps clients from deleting
// through the interface: they give up their reference with Release.
interface IXMLDOMNodeList : public IDispatch {
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** item) PURE;
  STDMETHOD(get_length)(LONG* length) PURE;
  STDMETHOD(nextNode)(IXMLDOMNode** next) PURE;
  STDMETHOD(reset)() PURE;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) PURE;
 protected:
  ~IXMLDOMNodeList() = default;
};

// An attribute can be looked up by its name as written or by base name and namespace. For p:id
// with p bound to "urn:x", that is getNamedItem("p:id") or getQualifiedItem("id", "urn:x"). The
// second still finds it when another document binds a different prefix to the same namespace.
// Namespace declarations are listed too, ahead of the other attributes, so index 0 need not be an
// ordinary attribute. The walk with nextNode and reset keeps its position in the map.
interface IXMLDOMNamedNodeMap : public IDispatch {
  STDMETHOD(getNamedItem)(BSTR name, IXMLDOMNode** item) PURE;
  STDMETHOD(setNamedItem)(IXMLDOMNode* item, IXMLDOMNode** replaced) PURE;
  STDMETHOD(removeNamedItem)(BSTR name, IXMLDOMNode** removed) PURE;
  STDMETHOD(get_item)(LONG index, IXMLDOMNode** item) PURE;
  STDMETHOD(get_length)(LONG* length) PURE;
  STDMETHOD(getQualifiedItem)(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** item) PURE;
  STDMETHOD(removeQualifiedItem)(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** removed) PURE;
  STDMETHOD(nextNode)(IXMLDOMNode** next) PURE;
  STDMETHOD(reset)() PURE;
  STDMETHOD(get__newEnum)(IUnknown** enumerator) PURE;
 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

// The document is the factory for its nodes: a created node is not in the tree until it is
// inserted, for example with appendChild. createElement takes no namespace, so an element in a
// namespace is made with createNode and its URI. Options that affect parsing, such as put_async
// and put_preserveWhiteSpace, have to be set before load or loadXML. Those two report through both
// the HRESULT and the success flag, so check both; get_parseError then gives the details.
interface IXMLDOMDocument : public IXMLDOMNode {
  STDMETHOD(get_doctype)(IXMLDOMDocumentType** doctype) PURE;
  STDMETHOD(get_implementation)(IXMLDOMImplementation** impl) PURE;
  STDMETHOD(get_documentElement)(IXMLDOMElement** element) PURE;
  STDMETHOD(putref_documentElement)(IXMLDOMElement* element) PURE;
  STDMETHOD(createElement)(BSTR tagName, IXMLDOMElement** element) PURE;
  STDMETHOD(createDocumentFragment)(IXMLDOMDocumentFragment** fragment) PURE;
  STDMETHOD(createTextNode)(BSTR data, IXMLDOMText** text) PURE;
  STDMETHOD(createComment)(BSTR data, IXMLDOMComment** comment) PURE;
  STDMETHOD(createCDATASection)(BSTR data, IXMLDOMCDATASection** cdata) PURE;
  STDMETHOD(createProcessingInstruction)(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) PURE;
  STDMETHOD(createAttribute)(BSTR name, IXMLDOMAttribute** attribute) PURE;
  STDMETHOD(createEntityReference)(BSTR name, IXMLDOMEntityReference** ref) PURE;
  STDMETHOD(getElementsByTagName)(BSTR tagName, IXMLDOMNodeList** elements) PURE;
  STDMETHOD(createNode)(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) PURE;
  STDMETHOD(nodeFromID)(BSTR id, IXMLDOMNode** node) PURE;
  STDMETHOD(load)(VARIANT source, VARIANT_BOOL* success) PURE;
  STDMETHOD(get_readyState)(LONG* state) PURE;
  STDMETHOD(get_parseError)(IXMLDOMParseError** error) PURE;
  STDMETHOD(get_url)(BSTR* url) PURE;
  STDMETHOD(get_async)(VARIANT_BOOL* async) PURE;
  STDMETHOD(put_async)(VARIANT_BOOL async) PURE;
  STDMETHOD(abort)() PURE;
  STDMETHOD(loadXML)(BSTR xml, VARIANT_BOOL* success) PURE;
  STDMETHOD(save)(VARIANT destination) PURE;
  STDMETHOD(get_validateOnParse)(VARIANT_BOOL* validate) PURE;
  STDMETHOD(put_validateOnParse)(VARIANT_BOOL validate) PURE;
  STDMETHOD(get_resolveExternals)(VARIANT_BOOL* resolve) PURE;
  STDMETHOD(put_resolveExternals)(VARIANT_BOOL resolve) PURE;
  STDMETHOD(get_preserveWhiteSpace)(VARIANT_BOOL* preserve) PURE;
  STDMETHOD(put_preserveWhiteSpace)(VARIANT_BOOL preserve) PURE;
  STDMETHOD(put_onreadystatechange)(VARIANT handler) PURE;
  STDMETHOD(put_ondataavailable)(VARIANT handler) PURE;
  STDMETHOD(put_ontransformnode)(VARIANT handler) PURE;
 protected:
  ~IXMLDOMDocument() = default;
};

// The additions sit after the 33 methods of IXMLDOMDocument, from index 76 on, so a pointer to
// this interface also serves as one to the base. setProperty matters for XPath: an unprefixed name
// in a query matches only elements in no namespace. For a document with xmlns="urn:x", //a finds
// nothing; set SelectionNamespaces to xmlns:p='urn:x' first and select //p:a.
interface IXMLDOMDocument2 : public IXMLDOMDocument {
  STDMETHOD(get_namespaces)(IXMLDOMSchemaCollection** namespaces) PURE;
  STDMETHOD(get_schemas)(VARIANT* schemas) PURE;
  STDMETHOD(putref_schemas)(VARIANT schemas) PURE;
  STDMETHOD(validate)(IXMLDOMParseError** error) PURE;
  STDMETHOD(setProperty)(BSTR name, VARIANT value) PURE;
  STDMETHOD(getProperty)(BSTR name, VARIANT* value) PURE;
 protected:
  ~IXMLDOMDocument2() = default;
};

// setAttribute has no parameter for a namespace. An attribute in one is made with the document's
// createNode(NODE_ATTRIBUTE, name, uri), given its value and then attached with setAttributeNode.
// getElementsByTagName is declared here as well as on the document, in a different slot, since
// neither interface derives from the other.
interface IXMLDOMElement : public IXMLDOMNode {
  STDMETHOD(get_tagName)(BSTR* name) PURE;
  STDMETHOD(getAttribute)(BSTR name, VARIANT* value) PURE;
  STDMETHOD(setAttribute)(BSTR name, VARIANT value) PURE;
  STDMETHOD(removeAttribute)(BSTR name) PURE;
  STDMETHOD(getAttributeNode)(BSTR name, IXMLDOMAttribute** attribute) PURE;
  STDMETHOD(setAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) PURE;
  STDMETHOD(removeAttributeNode)(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) PURE;
  STDMETHOD(getElementsByTagName)(BSTR name, IXMLDOMNodeList** elements) PURE;
  STDMETHOD(normalize)() PURE;
 protected:
  ~IXMLDOMElement() = default;
};

// An attribute is a node but not a child of its element: walking get_childNodes does not meet it,
// so use get_attributes or getAttributeNode. Its value comes out as a VARIANT, which the caller
// clears with VariantClear.
interface IXMLDOMAttribute : public IXMLDOMNode {
  STDMETHOD(get_name)(BSTR* name) PURE;
  STDMETHOD(get_value)(VARIANT* value) PURE;
  STDMETHOD(put_value)(VARIANT value) PURE;
 protected:
  ~IXMLDOMAttribute() = default;
};

// Offsets start at 0 and, like counts, are in UTF-16 units, not characters: a character outside
// the basic plane takes 2, and an offset between its halves cuts it apart. On "abc", insertData(1,
// "xy") gives "axybc", and replaceData(1, 1, "Z") gives "aZc".
interface IXMLDOMCharacterData : public IXMLDOMNode {
  STDMETHOD(get_data)(BSTR* data) PURE;
  STDMETHOD(put_data)(BSTR data) PURE;
  STDMETHOD(get_length)(LONG* length) PURE;
  STDMETHOD(substringData)(LONG offset, LONG count, BSTR* data) PURE;
  STDMETHOD(appendData)(BSTR data) PURE;
  STDMETHOD(insertData)(LONG offset, BSTR data) PURE;
  STDMETHOD(deleteData)(LONG offset, LONG count) PURE;
  STDMETHOD(replaceData)(LONG offset, LONG count, BSTR data) PURE;
 protected:
  ~IXMLDOMCharacterData() = default;
};

// splitText(2) on "hello" leaves "he" in this node and hands out a new text node with "llo",
// placed right after it when the node has a parent. The element's normalize joins such neighbours
// again.
interface IXMLDOMText : public IXMLDOMCharacterData {
  STDMETHOD(splitText)(LONG offset, IXMLDOMText** rest) PURE;
 protected:
  ~IXMLDOMText() = default;
};

// Adds no slots, so its vtable layout is that of IXMLDOMCharacterData; what sets it apart is its
// type and its IID.
interface IXMLDOMComment : public IXMLDOMCharacterData {
 protected:
  ~IXMLDOMComment() = default;
};

// Derives from the text interface, so code written for text can work on it, but get_nodeType gives
// NODE_CDATA_SECTION (4), not NODE_TEXT (3). A reader that tests for 3 alone misses content
// written as CDATA.
interface IXMLDOMCDATASection : public IXMLDOMText {
 protected:
  ~IXMLDOMCDATASection() = default;
};

// In <?print page="2"?> the target is print and the data is page="2", one plain string and not
// parsed attributes. There is no setter for the target, so another target takes a new node from
// createProcessingInstruction.
interface IXMLDOMProcessingInstruction : public IXMLDOMNode {
  STDMETHOD(get_target)(BSTR* target) PURE;
  STDMETHOD(get_data)(BSTR* data) PURE;
  STDMETHOD(put_data)(BSTR data) PURE;
 protected:
  ~IXMLDOMProcessingInstruction() = default;
};

// Inserting a fragment moves its children into the tree, not the fragment itself, which is left
// empty. Filling it again is needed before a second insertion adds anything.
interface IXMLDOMDocumentFragment : public IXMLDOMNode {
 protected:
  ~IXMLDOMDocumentFragment() = default;
};

// Describes the document's last parse, so read it before loading again. The strings are BSTRs that
// the caller frees.
interface IXMLDOMParseError : public IDispatch {
  STDMETHOD(get_errorCode)(LONG* code) PURE;
  STDMETHOD(get_url)(BSTR* url) PURE;
  STDMETHOD(get_reason)(BSTR* reason) PURE;
  STDMETHOD(get_srcText)(BSTR* text) PURE;
  STDMETHOD(get_line)(LONG* line) PURE;
  STDMETHOD(get_linepos)(LONG* pos) PURE;
  STDMETHOD(get_filepos)(LONG* pos) PURE;
 protected:
  ~IXMLDOMParseError() = default;
};

// SAX2. Texts are handed over as pointer and length; they are not NUL-terminated.
interface ISAXLocator;
interface ISAXAttributes;

// Handlers this reader accepts and keeps but never calls: no DTD is read and no external
// entity is resolved.
interface ISAXEntityResolver : public IUnknown {
  STDMETHOD(resolveEntity)(const WCHAR* publicId, const WCHAR* systemId, VARIANT* input) PURE;
 protected:
  ~ISAXEntityResolver() = default;
};

// An implementation must still fill both slots for its class to be instantiated, though this
// reader makes no call to them.
interface ISAXDTDHandler : public IUnknown {
  STDMETHOD(notationDecl)(const WCHAR* name, int cchName, const WCHAR* publicId, int cchPublicId,
                          const WCHAR* systemId, int cchSystemId) PURE;
  STDMETHOD(unparsedEntityDecl)(const WCHAR* name, int cchName, const WCHAR* publicId, int cchPublicId,
                                const WCHAR* systemId, int cchSystemId, const WCHAR* notation,
                                int cchNotation) PURE;
 protected:
  ~ISAXDTDHandler() = default;
};

// For <p:a xmlns:p="u">hi</p:a> the calls between startDocument and endDocument are
// startPrefixMapping("p", "u"), startElement("u", "a", "p:a"), characters("hi"), endElement and
// endPrefixMapping. One run of text may arrive in several characters calls, so append the pieces
// and use them at endElement. The pointers are to be used during the call; copy what must outlive
// it, with the given length. A handler that also answers IID_ISaxUtf8ContentHandler gets elements
// and text through that interface instead.
interface ISAXContentHandler : public IUnknown {
  STDMETHOD(putDocumentLocator)(ISAXLocator* locator) PURE;
  STDMETHOD(startDocument)() PURE;
  STDMETHOD(endDocument)() PURE;
  STDMETHOD(startPrefixMapping)(const WCHAR* prefix, int cchPrefix, const WCHAR* uri, int cchUri) PURE;
  STDMETHOD(endPrefixMapping)(const WCHAR* prefix, int cchPrefix) PURE;
  STDMETHOD(startElement)(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                          const WCHAR* qName, int cchQName, ISAXAttributes* attributes) PURE;
  STDMETHOD(endElement)(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                        const WCHAR* qName, int cchQName) PURE;
  STDMETHOD(characters)(const WCHAR* chars, int cchChars) PURE;
  STDMETHOD(ignorableWhitespace)(const WCHAR* chars, int cchChars) PURE;
  STDMETHOD(processingInstruction)(const WCHAR* target, int cchTarget, const WCHAR* data, int cchData) PURE;
  STDMETHOD(skippedEntity)(const WCHAR* name, int cchName) PURE;
 protected:
  ~ISAXContentHandler() = default;
};

// Belongs to the startElement call that passes it, so a handler copies what it needs before
// returning. With namespace-prefixes on, declarations count as attributes: <a xmlns:p="u" p:x="1">
// has length 2. The value 1 can be asked for by index, by ("u", "x") or by "p:x"; the form with
// the URI does not depend on the prefix chosen.
interface ISAXAttributes : public IUnknown {
  STDMETHOD(getLength)(int* length) PURE;
  STDMETHOD(getURI)(int index, const WCHAR** uri, int* cchUri) PURE;
  STDMETHOD(getLocalName)(int index, const WCHAR** localName, int* cchLocalName) PURE;
  STDMETHOD(getQName)(int index, const WCHAR** qName, int* cchQName) PURE;
  STDMETHOD(getName)(int index, const WCHAR** uri, int* cchUri, const WCHAR** localName, int* cchLocalName,
                     const WCHAR** qName, int* cchQName) PURE;
  STDMETHOD(getIndexFromName)(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                              int* index) PURE;
  STDMETHOD(getIndexFromQName)(const WCHAR* qName, int cchQName, int* index) PURE;
  STDMETHOD(getType)(int index, const WCHAR** type, int* cchType) PURE;
  STDMETHOD(getTypeFromName)(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                             const WCHAR** type, int* cchType) PURE;
  STDMETHOD(getTypeFromQName)(const WCHAR* qName, int cchQName, const WCHAR** type, int* cchType) PURE;
  STDMETHOD(getValue)(int index, const WCHAR** value, int* cchValue) PURE;
  STDMETHOD(getValueFromName)(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                              const WCHAR** value, int* cchValue) PURE;
  STDMETHOD(getValueFromQName)(const WCHAR* qName, int cchQName, const WCHAR** value, int* cchValue) PURE;
 protected:
  ~ISAXAttributes() = default;
};

// The reader hands this over once, through putDocumentLocator, and a handler keeps it to ask for
// the position during later events. The numbers move on with the parse, so read them inside the
// event they are meant for. The same object answers IID_ISaxSourceText.
interface ISAXLocator : public IUnknown {
  STDMETHOD(getColumnNumber)(int* column) PURE;
  STDMETHOD(getLineNumber)(int* line) PURE;
  STDMETHOD(getPublicId)(const WCHAR** publicId) PURE;
  STDMETHOD(getSystemId)(const WCHAR** systemId) PURE;
 protected:
  ~ISAXLocator() = default;
};

// Set it with putErrorHandler before parse, or the failure is seen only in the result of parse.
// Unlike the texts of the content handler, message comes without a length, so its end is marked by
// the terminator.
interface ISAXErrorHandler : public IUnknown {
  STDMETHOD(error)(ISAXLocator* locator, const WCHAR* message, HRESULT code) PURE;
  STDMETHOD(fatalError)(ISAXLocator* locator, const WCHAR* message, HRESULT code) PURE;
  STDMETHOD(ignorableWarning)(ISAXLocator* locator, const WCHAR* message, HRESULT code) PURE;
 protected:
  ~ISAXErrorHandler() = default;
};

// Features (names as in SAX2): "http://xml.org/sax/features/namespaces" (on),
// "http://xml.org/sax/features/namespace-prefixes" (on here: namespace declarations are
// delivered as attributes, besides the prefix-mapping events), "prohibit-dtd" (on; cannot be
// turned off: a document with a DOCTYPE is refused), "http://xml.org/sax/features/external-general-entities"
// and "http://xml.org/sax/features/external-parameter-entities" (off; cannot be turned on).
interface ISAXXMLReader : public IUnknown {
  STDMETHOD(getFeature)(const WCHAR* name, VARIANT_BOOL* value) PURE;
  STDMETHOD(putFeature)(const WCHAR* name, VARIANT_BOOL value) PURE;
  STDMETHOD(getProperty)(const WCHAR* name, VARIANT* value) PURE;
  STDMETHOD(putProperty)(const WCHAR* name, VARIANT value) PURE;
  STDMETHOD(getEntityResolver)(ISAXEntityResolver** resolver) PURE;
  STDMETHOD(putEntityResolver)(ISAXEntityResolver* resolver) PURE;
  STDMETHOD(getContentHandler)(ISAXContentHandler** handler) PURE;
  STDMETHOD(putContentHandler)(ISAXContentHandler* handler) PURE;
  STDMETHOD(getDTDHandler)(ISAXDTDHandler** handler) PURE;
  STDMETHOD(putDTDHandler)(ISAXDTDHandler* handler) PURE;
  STDMETHOD(getErrorHandler)(ISAXErrorHandler** handler) PURE;
  STDMETHOD(putErrorHandler)(ISAXErrorHandler* handler) PURE;
  STDMETHOD(getBaseURL)(const WCHAR** url) PURE;
  STDMETHOD(putBaseURL)(const WCHAR* url) PURE;
  STDMETHOD(getSecureBaseURL)(const WCHAR** url) PURE;
  STDMETHOD(putSecureBaseURL)(const WCHAR* url) PURE;
  // The input: a VARIANT holding an ISequentialStream or IStream (VT_UNKNOWN or VT_DISPATCH),
  // or the markup itself as a BSTR.
  STDMETHOD(parse)(VARIANT input) PURE;
  // A local file (a Windows or host path; no network).
  STDMETHOD(parseURL)(const WCHAR* url) PURE;
 protected:
  ~ISAXXMLReader() = default;
};
