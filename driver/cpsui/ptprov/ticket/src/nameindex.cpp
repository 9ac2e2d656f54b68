#include "nameindex.h"

#include "heapstring.h"

namespace {

const WCHAR* const kIndexedElements[] = {u"Feature", u"ParameterInit"};

}  // namespace

bool CTicketNameIndex::Holds(const WCHAR* element) {
  if (!element) return false;
  for (const WCHAR* e : kIndexedElements)
    if (std::u16string(e) == element) return true;
  return false;
}

std::u16string CTicketNameIndex::Key(const WCHAR* element, const WCHAR* name) {
  std::u16string key(element ? element : u"");
  key.push_back(u'\n');  // no element or attribute text read from XML separates them otherwise
  key.append(name ? name : u"");
  return key;
}

HRESULT CTicketNameIndex::Build(IXMLDOMDocument2* document, const WCHAR* frameworkPrefix) {
  byName_.clear();
  if (!document) return E_POINTER;
  Bstr nameAttribute(u"name");
  // One search per kind: each comes back in document order, as the kind's own templates would
  // find its elements, and the kind needs not be read back from every element.
  for (const WCHAR* kind : kIndexedElements) {
    HeapStringW query(u"//");
    query.Append(frameworkPrefix ? frameworkPrefix : u"");
    query.Append(kind);
    Bstr text(query.Get());
    ComRef<IXMLDOMNodeList> list;
    HRESULT hr = document->selectNodes(text, list.Out());
    if (FAILED(hr)) return hr;
    if (!list) return E_FAIL;
    for (;;) {
      ComRef<IXMLDOMNode> node;
      hr = list->nextNode(node.Out());
      if (FAILED(hr)) return hr;
      if (hr != S_OK || !node) break;
      ComRef<IXMLDOMElement> element;
      if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.OutVoid()))) continue;
      VARIANT v;
      VariantInit(&v);
      hr = element->getAttribute(nameAttribute, &v);
      if (hr == S_OK && v.vt == VT_BSTR) byName_[Key(kind, v.bstrVal)].push_back(node);
      VariantClear(&v);  // no name: no template can find it
    }
  }
  return S_OK;
}

const std::vector<ComRef<IXMLDOMNode>>* CTicketNameIndex::Find(const WCHAR* element, const WCHAR* name) const {
  auto found = byName_.find(Key(element, name));
  return found == byName_.end() ? nullptr : &found->second;
}
