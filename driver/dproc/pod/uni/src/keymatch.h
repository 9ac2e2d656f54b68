// Whole-key equality with the ASCII letters folded, as the tables' lookups compare a data-file
// key with a row's key. A lookup passes over many rows whose keys share long beginnings, so a
// probe first tests the three bytes that tell most keys apart (the byte after the key's length,
// its last and its first character) and compares in full only the rows that pass.
#pragma once

#include <cstring>

#include "builtin_option_lists.h"  // FoldedKeyHash
#include "windows.h"

inline CHAR FoldKeyChar(CHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<CHAR>(c + 32) : c; }

inline bool KeysMatch(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    const CHAR x = *a, y = *b;
    if (x != y && FoldKeyChar(x) != FoldKeyChar(y)) return false;
    if (x == 0) return true;
  }
}

class KeyProbe {
 public:
  explicit KeyProbe(LPCSTR key) : key_(key), length_(std::strlen(key)) {}
  LPCSTR key() const { return key_; }
  size_t length() const { return length_; }

  // Whether the key equals the text held in an array of `capacity` bytes. A text of another
  // length has no terminator right after the key's length, or differs in the key's last or
  // first character; any of these settles it without the full comparison.
  bool Matches(const CHAR* text, size_t capacity) const {
    if (length_ != 0 && length_ < capacity &&
        (text[length_] != 0 || FoldKeyChar(text[length_ - 1]) != FoldKeyChar(key_[length_ - 1]) ||
         FoldKeyChar(text[0]) != FoldKeyChar(key_[0])))
      return false;
    return KeysMatch(text, key_);
  }

 private:
  LPCSTR key_;
  size_t length_;
};
