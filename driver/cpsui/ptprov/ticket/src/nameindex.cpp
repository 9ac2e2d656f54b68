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
  // "//p:Feature | //p:ParameterInit": the union comes back in document order, as each
  // template's own search would find them.
  HeapStringW query;
  for (const WCHAR* e : kIndexedElements) {
    if (query.Length() > 0) query.Append(u" | ");
    query.Append(u"//");
    query.Append(frameworkPrefix ? frameworkPrefix : u"");
    query.Append(e);
  }
  Bstr text(query.Get());
  ComRef<IXMLDOMNodeList> list;
  HRESULT hr = document->selectNodes(text, list.Out());
  if (FAILED(hr)) return hr;
  if (!list) return E_FAIL;
  Bstr nameAttribute(u"name");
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
    if (hr != S_OK || v.vt != VT_BSTR) {
      VariantClear(&v);
      continue;  // no name: no template can find it
    }
    Bstr kind;
    hr = node->get_baseName(kind.Out());
    if (SUCCEEDED(hr) && kind.Get()) byName_[Key(kind.Get(), v.bstrVal)].push_back(node);
    VariantClear(&v);
  }
  return S_OK;
}

const std::vector<ComRef<IXMLDOMNode>>* CTicketNameIndex::Find(const WCHAR* element, const WCHAR* name) const {
  auto found = byName_.find(Key(element, name));
  return found == byName_.end() ? nullptr : &found->second;
}
