// Tables that name their parameters by index instead of by pointer, so that they hold no
// pointer and stay in read-only data: the parameters are written as named constants, listed
// once by address, and copied by constant evaluation into one array the rows index.
#pragma once

#include <cstddef>

#include "windows.h"

namespace feature {

// The place of `item` in `list` plus one, 0 for none; N + 1 for one the list lacks, which a
// check over the rows (IndexesListed) turns into a build error.
template <class T, size_t N>
constexpr BYTE IndexPlusOne(const T* const (&list)[N], const T* item) {
  static_assert(N < 255, "the indexes fit in a BYTE");
  if (!item) return 0;
  for (size_t i = 0; i < N; ++i)
    if (list[i] == item) return static_cast<BYTE>(i + 1);
  return static_cast<BYTE>(N + 1);
}

// The listed items by index: at[0] is the zero item that index 0 names.
template <class T, size_t N>
struct IndexedItems {
  T at[N + 1];
};
template <class T, size_t N>
constexpr IndexedItems<T, N> CopyListed(const T* const (&list)[N]) {
  IndexedItems<T, N> items{};
  for (size_t i = 0; i < N; ++i) items.at[i + 1] = *list[i];
  return items;
}

// Whether every row's index (the member `index` points at) names a listed item.
template <class Row, size_t Rows>
constexpr bool IndexesListed(const Row (&rows)[Rows], BYTE Row::*index, size_t listed) {
  for (const Row& row : rows)
    if (row.*index > listed) return false;
  return true;
}

}  // namespace feature
