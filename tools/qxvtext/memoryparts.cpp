/*
 * Holds font parts in memory until the package is written: Writer makes one shared content per
 * part and hands out a part object and a stream on it, and Page collects the contents attached to
 * it.
 */
#include "memoryparts.h"

#include "oleauto.h"
#include "wstr.h"
#include "xpspackage.h"

namespace qxvtext {

namespace {
HRESULT Name(const std::string& name, BSTR* uri) {
  if (!uri) return E_POINTER;
  std::u16string n = Utf8ToUtf16(name);
  *uri = SysAllocStringLen(n.data(), UINT(n.size()));
  return *uri ? S_OK : E_OUTOFMEMORY;
}
}  // namespace

STDMETHODIMP FontPart::GetUri(BSTR* uri) { return Name(content->name, uri); }

STDMETHODIMP FontPart::SetFontOptions(XpsFontOptions options) {
  if (options != XpsFontNormal && options != XpsFontObfuscate) return E_INVALIDARG;
  if (options == XpsFontObfuscate && !xpspkg::IsGuidFontName(content->name)) return E_INVALIDARG;
  content->obfuscate = options == XpsFontObfuscate;
  return S_OK;
}

STDMETHODIMP Page::GetUri(BSTR* uri) { return Name(name, uri); }

STDMETHODIMP Page::SetPagePart(IUnknown* part) {
  if (!part) return E_POINTER;
  IPartFont* font = nullptr;
  if (FAILED(part->QueryInterface(IID_IPartFont, reinterpret_cast<void**>(&font)))) return E_NOINTERFACE;
  // The downcast is unchecked: the part has to be one made by Writer.
  auto* mine = static_cast<FontPart*>(font);
  bool known = false;
  // Compared by content and not by interface pointer, so a font attached for several runs is
  // listed once.
  for (const auto& f : fonts) known = known || f == mine->content;
  if (!known) fonts.push_back(mine->content);
  font->Release();
  return S_OK;
}

STDMETHODIMP Writer::GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) {
  if (!uri || !part || !stream) return E_POINTER;
  if (!IsEqualIID(riid, IID_IPartFont)) return E_NOINTERFACE;
  auto content = std::make_shared<Content>();
  content->name = Utf16ToUtf8(uri);
  parts.push_back(content);
  *part = static_cast<IPartFont*>(new FontPart(content));
  *stream = new WriteStream(content);
  return S_OK;
}

}  // namespace qxvtext
