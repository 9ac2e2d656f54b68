#include "builtin_option_lists.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const OptionEntry* SelectViewList() {
  static const OptionEntry* list = FindBuiltinOptionList("SelectViewName");
  return list;
}

}  // namespace

// The keyword's hash found in the generated rows, then its keyword compared: no index to build
// at load and no copy of the keyword. Of keywords equal without regard to case the rows hold
// the first of the table, as a walk of the table finds it. The keywords never change; only the
// lists do.
BuiltinOptionListPair* FindBuiltinOptionListPair(LPCSTR keyword) {
  if (!keyword || !*keyword) return nullptr;
  const DWORD hash = FoldedKeyHash(keyword);
  const BuiltinOptionListKey* last = g_builtinOptionListKeys + g_builtinOptionListKeyCount;
  const BuiltinOptionListKey* at = std::lower_bound(
      g_builtinOptionListKeys, last, hash, [](const BuiltinOptionListKey& k, DWORD h) { return k.hash < h; });
  for (; at != last && at->hash == hash; ++at)
    if (_stricmp(g_builtinOptionLists[at->pair].keyword, keyword) == 0) return &g_builtinOptionLists[at->pair];
  return nullptr;
}

OptionEntry* FindBuiltinOptionList(LPCSTR keyword) {
  BuiltinOptionListPair* p = FindBuiltinOptionListPair(keyword);
  return p ? static_cast<OptionEntry*>(p->list) : nullptr;
}

OptionEntry* FindBuiltinOptionListW(LPCWSTR keyword) {
  if (!keyword) return nullptr;
  for (BuiltinOptionListPair* p = g_builtinOptionLists; p->keyword; ++p) {
    if (!*p->keyword) continue;
    std::u16string wide(p->keyword, p->keyword + strlen(p->keyword));
    if (_wcsicmp(wide.c_str(), keyword) == 0) return static_cast<OptionEntry*>(p->list);
  }
  return nullptr;
}

int BuiltinOptionRowStride(const OptionEntry* list) {
  if (!list) return 0;
  if (list == SelectViewList()) return (int)sizeof(SelectViewColumnRow);
  return list->rowSize;
}

OptionEntry* BuiltinOptionRow(OptionEntry* list, int index) {
  if (!list || index < 0) return nullptr;
  return reinterpret_cast<OptionEntry*>(reinterpret_cast<BYTE*>(list) + (size_t)index * BuiltinOptionRowStride(list));
}

int CountBuiltinOptionRows(const OptionEntry* list) {
  if (!list) return 0;
  int stride = BuiltinOptionRowStride(list);
  int n = 0;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(list); reinterpret_cast<const OptionEntry*>(p)->key[0];
       p += stride) {
    ++n;
  }
  return n;
}
