/*
 * Finds a page's part by name and opens its content for reading through the interface the caller
 * names, and strips blanks from the ends of text.
 */
#include "pagepartaccess.h"

HRESULT OpenPagePartStream(IFixedPage* page, const std::u16string& uri, REFIID kind, IPrintReadStream** stream) {
  if (!page || !stream) return E_POINTER;
  *stream = nullptr;
  ComRef<IUnknown> part;
  HRESULT hr = page->GetPagePart(uri.c_str(), part.Out());
  if (FAILED(hr)) return hr;
  if (!part) return E_FAIL;
  // Every part interface the page's resources answer begins with IPartBase.
  ComRef<IPartBase> typed;
  hr = part->QueryInterface(kind, typed.OutVoid());
  if (FAILED(hr) || !typed) return E_NOINTERFACE;
  hr = typed->GetStream(stream);
  // A success without a stream becomes a failure, so callers need only test the result.
  if (SUCCEEDED(hr) && !*stream) hr = E_FAIL;
  return hr;
}

std::u16string TrimBlanks(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}
