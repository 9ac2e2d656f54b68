// Why a layout step cannot be done, in words: the composers and the layout filter refuse a
// placement, a sheet or a page they cannot make through this one function, with what is wrong
// and the value that is wrong. The words go to the debug trace ("layout: ...", shown with
// QXV_DEBUG_TRACE) and are posted as the reason the job's failure carries to the user.
#pragma once

#include "winerror.h"
#include "wintypes.h"

// Answers hr (E_INVALIDARG for a value the layout cannot use) after saying why.
HRESULT LayoutRefuses(HRESULT hr, const WCHAR* why, double value);
inline HRESULT LayoutRefuses(const WCHAR* why, double value) { return LayoutRefuses(E_INVALIDARG, why, value); }
