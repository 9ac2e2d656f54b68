// Internal helpers of the security family.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxvsec {

// Memory handed to callers who free it with LocalFree.
void* AllocForCaller(size_t bytes);
std::vector<BYTE> SidFromParts(uint64_t authority, const std::vector<DWORD>& subAuthorities);
std::string SidToText(const BYTE* sid);
bool SidFromText(const std::string& text, std::vector<BYTE>* out);

}  // namespace qxvsec
