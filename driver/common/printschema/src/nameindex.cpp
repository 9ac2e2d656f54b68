#include "nameindex.h"

#include <iterator>

#include "heapstring.h"

namespace {

const WCHAR* const kIndexedElements[] = {u"Feature", u"ParameterInit"};

// The kind's place in the table of kinds; the table's size for any other element.
size_t KindNumber(const WCHAR* element) {
  size_t k = 0;
  while (k < std::size(kIndexedElements) && !(element && std::u16string_view(kIndexedElements[k]) == element)) ++k;
  return k;
}

}  // namespace

bool CTicketNameIndex::Holds(const WCHAR* element) { return KindNumber(element) < std::size(kIndexedElements); }

const CTicketNameIndex::ByName* CTicketNameIndex::Kind(const WCHAR* element) const {
  size_t k = KindNumber(element);
  return k < std::size(kIndexedElements) ? &byName_[k] : nullptr;
}

HRESULT CTicketNameIndex::Build(IXMLDOMDocument2* document, const WCHAR* frameworkPrefix) {
  for (ByName& kind : byName_) kind.clear();
  if (!document) return E_POINTER;
  Bstr nameAttribute(u"name");
  // One search per kind: each comes back in document order, as the kind's own templates would
  // find its elements, and the kind needs not be read back from every element.
  for (size_t k = 0; k < std::size(kIndexedElements); ++k) {
    const WCHAR* kind = kIndexedElements[k];
    HeapStringW query(u"//");
    query.Append(frameworkPrefix ? frameworkPrefix : u"");
    query.Append(kind);
    Bstr text(query.Get());
    ComRef<IXMLDOMNodeList> list;
    HRESULT hr = document->selectNodes(text, list.Out());
    if (FAILED(hr)) return hr;
    if (!list) return E_FAIL;
    LONG count = 0;
    if (SUCCEEDED(list->get_length(&count)) && count > 0) byName_[k].reserve(size_t(count));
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
      if (hr == S_OK && v.vt == VT_BSTR) {
        byName_[k].try_emplace(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))).first->second.push_back(node);
      }
      VariantClear(&v);  // no name: no template can find it
    }
  }
  return S_OK;
}

const std::vector<ComRef<IXMLDOMNode>>* CTicketNameIndex::Find(const WCHAR* element, const WCHAR* name) const {
  const ByName* kind = Kind(element);
  if (!kind) return nullptr;
  auto found = kind->find(std::u16string_view(name ? name : u""));
  return found == kind->end() ? nullptr : &found->second;
}
