// Whole-key equality with the ASCII letters folded, as the tables' lookups compare a data-file
// key with a row's key. Inline, because a lookup passes over many rows and most differ in their
// first character.
#pragma once

#include "windows.h"

inline CHAR FoldKeyChar(CHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<CHAR>(c + 32) : c; }

inline bool KeysMatch(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    if (FoldKeyChar(*a) != FoldKeyChar(*b)) return false;
    if (*a == 0) return true;
  }
}
