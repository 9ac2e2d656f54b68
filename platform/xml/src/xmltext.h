// Text conversions between libxml2's UTF-8 strings and the layer's UTF-16 BSTRs.
#pragma once

#include <libxml/xmlstring.h>

#include <string>
#include <string_view>

#include "oleauto.h"

namespace qxvxml {

// A new BSTR of a UTF-8 text; null text gives an empty (but allocated) BSTR.
BSTR NewBstr(const xmlChar* text);
BSTR NewBstr(std::string_view text);
BSTR NewBstr(const std::u16string& text);
// UTF-8 of a UTF-16 text (null gives empty); chars < 0 means up to the terminator.
std::string Utf8Of(const OLECHAR* text, int chars = -1);
// Stores a new BSTR into an out parameter, answering E_POINTER or E_OUTOFMEMORY on failure.
HRESULT PutBstr(BSTR* out, const xmlChar* text);
HRESULT PutBstr(BSTR* out, std::string_view text);
// The text of a VARIANT (converted to a BSTR); empty for VT_EMPTY and VT_NULL.
HRESULT TextOfVariant(const VARIANT& v, std::string& text);

inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
inline const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

}  // namespace qxvxml
