// Small helpers of the host information functions.
#pragma once

#include <cstring>

#include "objbase.h"

namespace hostutil {

// Copies the text with its terminator when it fits the capacity; false (nothing copied) else.
inline bool CopyIfFits(LPWSTR buffer, DWORD capacity, const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  if (n + 1 > capacity) return false;
  std::memcpy(buffer, text, (n + 1) * sizeof(WCHAR));
  return true;
}

// A block of the COM task allocator, freed on every way out.
struct TaskBlock {
  BYTE* p = nullptr;
  explicit TaskBlock(DWORD size) : p(static_cast<BYTE*>(CoTaskMemAlloc(size))) {}
  ~TaskBlock() { CoTaskMemFree(p); }
  TaskBlock(const TaskBlock&) = delete;
  TaskBlock& operator=(const TaskBlock&) = delete;
};

}  // namespace hostutil
