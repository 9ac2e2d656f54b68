// The parts of a fixed page the page-content filters walk: part names with their leading "/" and
// the resource dictionaries a page uses.
#pragma once

#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"

// The part's name with a leading "/". null: E_POINTER.
HRESULT AbsolutePartName(IPartBase* part, std::u16string* uri);
// Every part of the page that answers the resource-dictionary interface, in the page's order;
// failures of the page's part list are returned.
HRESULT PageResourceDictionaries(IFixedPage* page, std::vector<ComRef<IPartBase>>* dictionaries);
