#include "builtin_option_lists.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const OptionEntry* SelectViewList() {
  static const OptionEntry* list = FindBuiltinOptionList("SelectViewName");
  return list;
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// FNV-1a over the lower-cased characters, so keywords equal without regard to case hash alike.
uint32_t KeywordHash(const char* s) {
  uint32_t h = 2166136261u;
  for (; *s; ++s) h = (h ^ static_cast<unsigned char>(LowerAscii(*s))) * 16777619u;
  return h;
}

// The table's used pairs by keyword hash, built once: open addressing over a power-of-two
// number of slots holding 1 + the pair's place (0: empty). Pairs are entered in table order
// and probed linearly, so of keywords equal without regard to case the first in the table is
// met first, as a walk of the table finds it. The keywords never change; only the lists do.
class KeywordIndex {
 public:
  KeywordIndex() {
    size_t slots = 16;
    while (slots < g_builtinOptionListCount * 2) slots *= 2;
    slots_.assign(slots, 0);
    hashes_.assign(g_builtinOptionListCount, 0);
    mask_ = slots - 1;
    for (size_t i = 0; g_builtinOptionLists[i].keyword; ++i) {
      if (!*g_builtinOptionLists[i].keyword) continue;  // an unused pair answers no keyword
      if (i >= hashes_.size()) hashes_.resize(i + 1);
      hashes_[i] = KeywordHash(g_builtinOptionLists[i].keyword);
      size_t at = hashes_[i] & mask_;
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  }

  BuiltinOptionListPair* Find(const char* keyword) const {
    const uint32_t hash = KeywordHash(keyword);
    for (size_t at = hash & mask_; slots_[at] != 0; at = (at + 1) & mask_) {
      const size_t i = slots_[at] - 1;
      if (hashes_[i] == hash && _stricmp(g_builtinOptionLists[i].keyword, keyword) == 0) return &g_builtinOptionLists[i];
    }
    return nullptr;
  }

 private:
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> hashes_;
  size_t mask_ = 0;
};

const KeywordIndex& Keywords() {
  static const KeywordIndex index;
  return index;
}

}  // namespace

BuiltinOptionListPair* FindBuiltinOptionListPair(LPCSTR keyword) {
  if (!keyword || !*keyword) return nullptr;
  return Keywords().Find(keyword);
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
