// Part references inside page markup: absolute part names, the resolution of a reference against
// the part that holds it, and the names of re-created resource dictionaries.
#pragma once

#include <string>

#include "winerror.h"
#include "wintypes.h"

// Prefixes "/" when the name does not begin with one. Empty name: E_INVALIDARG; null: E_POINTER.
HRESULT EnsureLeadingSlash(std::u16string* uri);

// The absolute part name a reference in the part `base` names. Empty base or reference:
// E_INVALIDARG. A relative reference starts from the base part's folder, an absolute one from
// the root; "." segments are skipped and ".." climbs one folder; a reference that climbs above
// the root is refused with E_INVALIDARG.
HRESULT ResolvePartUri(const std::u16string& base, const std::u16string& reference, std::u16string* absolute);

// "/ZV<tag>_RD_<seconds>_<tick count>_<counter>.xml".
HRESULT MakeDictionaryPartName(LPCWSTR tag, std::u16string* name);
