/*
 * Text crosses between UTF-8 and UTF-16 here, with every BSTR allocated by the one NewBstr
 * overload that the others convert for.
 */
#include "xmltext.h"

#include "wstr.h"

namespace qxvxml {

BSTR NewBstr(const std::u16string& text) { return SysAllocStringLen(text.data(), UINT(text.size())); }
BSTR NewBstr(std::string_view text) { return NewBstr(Utf8ToUtf16(text)); }
BSTR NewBstr(const xmlChar* text) { return NewBstr(std::string_view(text ? C(text) : "")); }

std::string Utf8Of(const OLECHAR* text, int chars) {
  if (!text) return std::string();
  if (chars < 0) return Utf16ToUtf8(std::u16string_view(text));
  return Utf16ToUtf8(std::u16string_view(text, size_t(chars)));
}

// The old value of *out is overwritten, not freed; after E_OUTOFMEMORY it is null.
HRESULT PutBstr(BSTR* out, std::string_view text) {
  if (!out) return E_POINTER;
  *out = NewBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutBstr(BSTR* out, const xmlChar* text) { return PutBstr(out, std::string_view(text ? C(text) : "")); }

HRESULT TextOfVariant(const VARIANT& v, std::string& text) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
    text.clear();
    return S_OK;
  }
  if (v.vt == VT_BSTR) {
    text = Utf8Of(v.bstrVal);
    return S_OK;
  }
  // Converting into a local leaves v untouched, so a VT_I4 of 42 yields "42"; s owns that BSTR
  // until VariantClear. On failure text keeps its previous content.
  VARIANT s;
  VariantInit(&s);
  HRESULT hr = VariantChangeType(&s, &v, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  text = Utf8Of(s.bstrVal);
  VariantClear(&s);
  return S_OK;
}

}  // namespace qxvxml
