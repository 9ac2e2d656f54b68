// Wide text in the ANSI code page, for callers that hand narrow text to code-page APIs or to
// peers that read it in the system code page.
#pragma once

#include <string>

#include "wintypes.h"

// The text in the ANSI code page (CP_ACP), as WideCharToMultiByte gives it (characters the code
// page lacks become its default character); empty for a null pointer or a failed conversion.
std::string WideToAnsi(const WCHAR* text);
