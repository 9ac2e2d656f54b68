/*
 * Finds the resource dictionaries among a page's parts and gives parts their absolute names, with
 * a leading slash, so that names can be compared as strings.
 */
#include "pageparts.h"

#include "partreference.h"
#include "xdexception.h"

HRESULT AbsolutePartName(IPartBase* part, std::u16string* uri) {
  if (!part || !uri) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr name;
    HRESULT hr = part->GetUri(name.Out());
    if (FAILED(hr)) return hr;
    uri->assign(name.Get() ? name.Get() : u"", name.Length());
    return EnsureLeadingSlash(uri);
  });
}

HRESULT PageResourceDictionaries(IFixedPage* page, std::vector<ComRef<IPartBase>>* dictionaries) {
  if (!page || !dictionaries) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // Old content is dropped first; a failure midway leaves the dictionaries found so far.
    dictionaries->clear();
    ComRef<IXpsPartIterator> parts;
    HRESULT hr = page->GetXpsPartIterator(parts.Out());
    if (FAILED(hr)) return hr;
    for (; parts && !parts->IsDone(); parts->Next()) {
      Bstr name;
      ComRef<IUnknown> part;
      hr = parts->Current(name.Out(), part.Out());
      if (FAILED(hr)) return hr;
      ComRef<IPartResourceDictionary> dictionary;
      // Parts of other kinds, and entries without an object, are passed over; only a failing
      // iterator or a dictionary without IPartBase ends the search.
      if (!part || FAILED(part->QueryInterface(IID_IPartResourceDictionary, dictionary.OutVoid()))) continue;
      ComRef<IPartBase> base;
      hr = dictionary.As(base, IID_IPartBase);
      if (FAILED(hr)) return hr;
      dictionaries->push_back(base);
    }
    return S_OK;
  });
}
