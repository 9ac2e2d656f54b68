// A faster building interface of the DOM documents of this layer, beside IXMLDOMDocument: a
// document answers IID_IQxvDomBuilder, and each call does what the generic calls named beside it
// do, on texts given as they stand (null-terminated UTF-16, null meaning empty), with no BSTR,
// VARIANT or extra wrapper in between. Builders of many small elements (tickets, capabilities)
// use it; anything else keeps to the generic interface. A node passed in that is not one of this
// document's is answered with E_NOINTERFACE: the caller then takes the generic calls.
#pragma once

#include "msxml6.h"

QXV_DEFINE_GUID(IID_IQxvDomBuilder, 0x7c1e58a2, 0x43d9, 0x4b6f, 0xa8, 0x0e, 0x15, 0x9d, 0x62, 0xf4, 0x3b, 0xc7);

interface IQxvDomBuilder : public IUnknown {
  // createNode(NODE_ELEMENT, qualifiedName, uri): a new element, not yet in the tree.
  STDMETHOD(CreateElement)(const WCHAR* qualifiedName, const WCHAR* uri, IXMLDOMElement** out) PURE;
  // Without a URI, setAttribute(qualifiedName, value); with one, createNode(NODE_ATTRIBUTE,
  // qualifiedName, uri), put_nodeValue(value) and setAttributeNode on the element.
  STDMETHOD(SetAttribute)(IXMLDOMElement* element, const WCHAR* qualifiedName, const WCHAR* uri,
                          const WCHAR* value) PURE;
  // put_text(text) on the element.
  STDMETHOD(SetText)(IXMLDOMElement* element, const WCHAR* text) PURE;
  // parent->appendChild(child), without handing the child back.
  STDMETHOD(Append)(IXMLDOMNode* parent, IXMLDOMNode* child) PURE;
  // CreateElement(qnameStart + qnameEnd, uri), then, when nameEnd is not empty,
  // SetAttribute(element, "name", null, nameStart + nameEnd): a named element (as tickets are
  // made of) in one call, its names given in the two parts they are kept in ("psf:" and
  // "Feature"). On a failing name attribute the element is still handed out.
  STDMETHOD(CreateNamedElement)(const WCHAR* qnameStart, const WCHAR* qnameEnd, const WCHAR* uri,
                                const WCHAR* nameStart, const WCHAR* nameEnd, IXMLDOMElement** out) PURE;
  // The name (as get_nodeName gives it) of the element's first attribute, in the order
  // get_attributes shows them (declarations first), whose value (as get_nodeValue gives it) is
  // the text: a new BSTR into name on S_OK; S_FALSE when no attribute holds it. A text that is
  // not ASCII is left to the generic calls (E_NOINTERFACE), as a foreign element is.
  STDMETHOD(FindAttributeHolding)(IXMLDOMElement* element, const WCHAR* value, BSTR* name) PURE;
  // get_documentElement, then its get_namespaceURI and get_baseName compared with uri and
  // localName: S_OK with the document element when both are the same; S_FALSE, and nothing
  // handed out, when either differs or the document has no element.
  STDMETHOD(DocumentElementNamed)(const WCHAR* uri, const WCHAR* localName, IXMLDOMElement** out) PURE;
  // get_nodeType, get_namespaceURI and get_baseName of the node compared with an element of the
  // namespace uri named by one of the `count` local names: S_OK with the first such name's
  // index; S_FALSE (and -1) when the node is no element, is in another namespace or has none of
  // the names. Readers that tell elements apart by name (a ticket's Feature, Option, Value)
  // ask it for every node they pass.
  STDMETHOD(ElementNameIndex)(IXMLDOMNode* node, const WCHAR* uri, const WCHAR* const* localNames, int count,
                              int* index) PURE;
 protected:
  ~IQxvDomBuilder() = default;
};
