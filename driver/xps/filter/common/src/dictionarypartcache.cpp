// The re-created resource dictionaries of a job in the part cache.
#include <new>

#include "fontpartcache.h"

// Re-creates each resource dictionary once per old URI and attaches the result to the pages that
// use it. BeginResourceDictionary opens a new part, AttachResourceDictionary closes it, records it
// and sets it on the page, and AbandonResourceDictionary drops whatever is pending. The m_current
// fields carry the state between Begin and Attach, so the two must be called in pairs.
void CFontPartCache::Clear() {
  AbandonResourceDictionary();
  m_parts.clear();
}

HRESULT CFontPartCache::BeginResourceDictionary(IXpsDocumentConsumer* writer, const std::u16string& oldUri,
                                                const std::u16string& newName) {
  if (!writer) return E_POINTER;
  if (oldUri.empty() || newName.empty()) return E_INVALIDARG;
  AbandonResourceDictionary();
  try {
    // For a URI already recorded no part or stream is opened; Attach then reuses the recorded part
    // and newName has no effect.
    if (m_parts.find(oldUri) == m_parts.end()) {
      ComRef<IPartResourceDictionary> part;
      ComRef<IPrintWriteStream> stream;
      HRESULT hr = writer->GetNewEmptyPart(newName.c_str(), IID_IPartResourceDictionary, part.OutVoid(), stream.Out());
      if (FAILED(hr)) return hr;
      if (!part || !stream) return E_FAIL;
      hr = part.As(m_currentPart, IID_IPartBase);
      if (FAILED(hr)) return hr;
      m_currentStream = stream;
    }
    m_currentOld = oldUri;
    m_currentNew = newName;
    return S_OK;
  } catch (const std::bad_alloc&) {
    AbandonResourceDictionary();
    return E_OUTOFMEMORY;
  }
}

HRESULT CFontPartCache::AttachResourceDictionary(IFixedPage* page) {
  if (!page) return E_POINTER;
  try {
    if (m_currentStream) {
      m_currentStream->Close();
      m_parts[m_currentOld] = std::make_pair(m_currentNew, m_currentPart);
      m_currentStream.Reset();
      m_currentPart.Reset();
    }
    // Without a pending stream this lookup finds the part recorded for an earlier page.
    auto it = m_parts.find(m_currentOld);
    m_currentOld.clear();
    m_currentNew.clear();
    if (it == m_parts.end()) return E_FAIL;
    return page->SetPagePart(it->second.second.Get());
  } catch (...) {
    return E_FAIL;
  }
}

void CFontPartCache::AbandonResourceDictionary() {
  if (m_currentStream) m_currentStream->Close();
  m_currentStream.Reset();
  m_currentPart.Reset();
  m_currentOld.clear();
  m_currentNew.clear();
}
