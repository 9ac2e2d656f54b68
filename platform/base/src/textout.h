// The Windows rule for texts given back in a caller's buffer. Internal to the base family.
#pragma once

#include "wintypes.h"

#include <algorithm>
#include <string>

namespace qxv {
// The length without the terminator when text fits, else the size needed with the terminator.
inline DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return (DWORD)text.size() + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return (DWORD)text.size();
}
}  // namespace qxv
