/*
 * Lets pages share font parts: the first request for a font key creates and fills a part, and
 * later requests with that key attach the same part to their page. The map also keeps each part's
 * name, which GetPartName returns for a key already added.
 */
#include "fontpartcache.h"

HRESULT CFontPartCache::AddFontPart(IXpsDocumentConsumer* writer, IFixedPage* page, IFontPartSource* font) {
  if (!writer || !page || !font) return E_POINTER;
  Bstr key;
  HRESULT hr = font->GetFontKey(key.Out());
  if (FAILED(hr)) return hr;
  std::u16string k(key.Get() ? key.Get() : u"", key.Length());
  auto it = m_parts.find(k);
  if (it == m_parts.end()) {
    Bstr name;
    hr = font->GetPartName(name.Out());
    if (FAILED(hr)) return hr;
    ComRef<IPartFont> part;
    ComRef<IPrintWriteStream> stream;
    hr = writer->GetNewEmptyPart(name.Get(), IID_IPartFont, part.OutVoid(), stream.Out());
    if (FAILED(hr)) return hr;
    hr = font->WriteFontPart(part.Get(), stream.Get());
    // Closed before the result is tested, so a failed write does not leave the stream open.
    stream->Close();
    if (FAILED(hr)) return hr;
    ComRef<IPartBase> base;
    hr = part.As(base, IID_IPartBase);
    if (FAILED(hr)) return hr;
    // Stored only after every step succeeded; after a failure the next call starts again with a
    // new name.
    it = m_parts.emplace(k, std::make_pair(std::u16string(name.Get(), name.Length()), base)).first;
  }
  return page->SetPagePart(it->second.second.Get());
}

HRESULT CFontPartCache::GetPartName(BSTR key, BSTR* name) const {
  if (!key || !*key) return E_INVALIDARG;
  if (!name) return E_POINTER;
  *name = nullptr;
  auto it = m_parts.find(std::u16string(key, SysStringLen(key)));
  if (it == m_parts.end()) return E_FAIL;
  *name = SysAllocStringLen(it->second.first.data(), static_cast<UINT>(it->second.first.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}
