// Resource parts of the filter's own content in the part cache: made once per job, attached to
// every page that uses them.
#include <new>

#include "fontpartcache.h"

// Looks the source's key up in m_parts and, on a miss, creates, fills and stores a part before
// attaching it to the page. On a hit neither the URI nor the kind is looked at, so sources of
// different kinds that return the same key share the part made first.
HRESULT CFontPartCache::AddResourcePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* source,
                                        REFIID kind) {
  if (!writer || !page || !source) return E_POINTER;
  try {
    std::u16string key;
    HRESULT hr = source->GetPartKey(&key);
    if (FAILED(hr)) return hr;
    if (key.empty()) return E_INVALIDARG;
    auto it = m_parts.find(key);
    if (it == m_parts.end()) {
      std::u16string uri;
      hr = source->GetPartUri(&uri);
      if (FAILED(hr)) return hr;
      if (uri.empty()) return E_INVALIDARG;
      ComRef<IUnknown> part;
      ComRef<IPrintWriteStream> stream;
      hr = writer->GetNewEmptyPart(uri.c_str(), kind, part.OutVoid(), stream.Out());
      if (FAILED(hr)) return hr;
      if (!part || !stream) return E_FAIL;
      hr = source->FillPart(part.Get(), stream.Get());
      // Closed before the result of FillPart is checked, so the stream is closed on the failure
      // path as well.
      stream->Close();
      if (FAILED(hr)) return hr;  // a part filled only in part is never attached
      ComRef<IPartBase> base;
      hr = part.As(base, IID_IPartBase);
      if (FAILED(hr)) return hr;
      // Stored only once filled and converted, so a failure further up leaves no entry and the
      // next call starts afresh. If SetPagePart then fails, the entry stays and a later call
      // attaches it without filling it again.
      it = m_parts.emplace(key, std::make_pair(uri, base)).first;
    }
    return page->SetPagePart(it->second.second.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CFontPartCache::AddFontPart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* font) {
  return AddResourcePart(writer, page, font, IID_IPartFont);
}
HRESULT CFontPartCache::AddImagePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* image) {
  return AddResourcePart(writer, page, image, IID_IPartImage);
}
HRESULT CFontPartCache::AddColorProfilePart(IXpsDocumentConsumer* writer, IFixedPage* page, IResourcePartSource* profile) {
  return AddResourcePart(writer, page, profile, IID_IPartColorProfile);
}
HRESULT CFontPartCache::AddResourceDictionaryPart(IXpsDocumentConsumer* writer, IFixedPage* page,
                                                  IResourcePartSource* dictionary) {
  return AddResourcePart(writer, page, dictionary, IID_IPartResourceDictionary);
}
