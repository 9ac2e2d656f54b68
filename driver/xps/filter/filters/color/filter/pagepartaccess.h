// Small helpers of the page conversion: a page's part read by name, and attribute texts trimmed.
#pragma once

#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"

// The read stream of the page's part of that name, which must answer `kind` (IID_IPartImage,
// IID_IPartResourceDictionary, ...): the page's look-up failure, E_NOINTERFACE or E_FAIL else.
HRESULT OpenPagePartStream(IFixedPage* page, const std::u16string& uri, REFIID kind, IPrintReadStream** stream);

// The text without the blanks (space, tab, line ends) at either end.
std::u16string TrimBlanks(std::u16string_view text);
inline bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
