#include "builtin_option_lists.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

const OptionEntry* SelectViewList() {
  static const OptionEntry* list = FindBuiltinOptionList("SelectViewName");
  return list;
}

// A keyword folded as _stricmp compares it (ASCII letters to lower case).
std::string Folded(const char* keyword) {
  std::string out(keyword);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

// The table's used pairs by folded keyword, built once; of keywords equal without regard to
// case the first in the table answers, as a walk of the table finds it. The keywords never
// change; only the lists do.
const std::unordered_map<std::string, BuiltinOptionListPair*>& Keywords() {
  static const auto index = [] {
    std::unordered_map<std::string, BuiltinOptionListPair*> out;
    for (BuiltinOptionListPair* p = g_builtinOptionLists; p->keyword; ++p)
      if (*p->keyword) out.emplace(Folded(p->keyword), p);  // an unused pair answers no keyword
    return out;
  }();
  return index;
}

}  // namespace

BuiltinOptionListPair* FindBuiltinOptionListPair(LPCSTR keyword) {
  if (!keyword || !*keyword) return nullptr;
  auto found = Keywords().find(Folded(keyword));
  return found == Keywords().end() ? nullptr : found->second;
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
