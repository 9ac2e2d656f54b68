// Option keywords of rules turned into option numbers, with the per-run lookup cache.
#include <cstring>
#include <new>

#include "optionrows.h"
#include "ruleevaluation.h"
#include "wstr.h"

namespace {

struct SpecialOption {
  const WCHAR* keyword;
  LONG number;
};
// On items that are not numeric edits these keywords match, with their case, before the option
// list is consulted, so a list row with the same key does not answer for them.
const SpecialOption kSpecialOptions[] = {
    {u"DefaultPaper", OPTION_NUMBER_DEFAULT_PAPER},
    {u"UserPaper", OPTION_NUMBER_USER},
    {u"UserLongLengthPaper", OPTION_NUMBER_USER_LONG},
    {u"UserLargePaper", OPTION_NUMBER_USER_LARGE},
};

#define NUMERIC_EDIT_CONTROL 4

// The number written in a numeric-edit option keyword (leading decimal digits, optional sign).
LONG ParseOptionNumber(LPCWSTR keyword) { return static_cast<LONG>(wcstol(keyword, nullptr, 10)); }

size_t KeywordLength(LPCWSTR keyword) { return wcslen(keyword); }

// Anagrams share a slot, so SlotAnswers has to confirm a hit. For "A4" on item 10 the sum is 65 +
// 52 + 10 = 127, taken modulo OPTION_CACHE_MODULUS.
size_t SlotOf(LPCWSTR keyword, LONG item) {
  DWORD sum = 0;
  for (size_t i = 0; i < RULE_KEYWORD_CHARS && keyword[i]; ++i) sum += keyword[i];
  return (static_cast<DWORD>(item) + sum) % OPTION_CACHE_MODULUS;
}

bool SlotAnswers(const OptionLookupSlot& slot, LPCWSTR keyword, LONG item, LONG length) {
  if (!slot.keyword[0] || slot.item != item || slot.length != length) return false;
  // The slot keeps only 32 characters; a longer keyword matches on those and its length.
  return wcsncmp(slot.keyword, keyword, RULE_KEYWORD_CHARS) == 0;
}

// The answer is the zero-based position of the row whose key matches without regard to case; the
// row with an empty key ends the walk.
LONG WalkOptionList(const ConstraintItems& items, LPCWSTR keyword, LONG item) {
  DWORD rowSize = 0;
  const void* list = items.OptionList(item, &rowSize);
  if (!list || rowSize < sizeof(OptionEntry)) return OPTION_NUMBER_UNKNOWN;
  // The conversion gets an explicit length and so writes no terminator; the extra zeroed byte
  // supplies it.
  CHAR narrow[RULE_KEYWORD_CHARS + 1] = {};
  const int chars = static_cast<int>(std::min<size_t>(KeywordLength(keyword), RULE_KEYWORD_CHARS));
  if (WideCharToMultiByte(CP_ACP, 0, keyword, chars, narrow, RULE_KEYWORD_CHARS, nullptr, nullptr) <= 0)
    return OPTION_NUMBER_UNKNOWN;
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = OptionListRow(list, rowSize, i);
    if (!row->key[0]) return OPTION_NUMBER_UNKNOWN;
    // A key may fill its field without a terminator, so it is compared from a copy one byte
    // longer.
    CHAR key[sizeof(row->key) + 1] = {};
    std::memcpy(key, row->key, sizeof(row->key));
    if (lstrcmpiA(key, narrow) == 0) return static_cast<LONG>(i);
  }
}

}  // namespace

BOOL CreateOptionLookupCache(OptionLookupCache* cache) {
  if (!cache) return FALSE;
  try {
    // LookupOptionNumber indexes by SlotOf alone, so OPTION_CACHE_SLOTS must not be below
    // OPTION_CACHE_MODULUS.
    cache->slots.assign(OPTION_CACHE_SLOTS, OptionLookupSlot{});
  } catch (const std::bad_alloc&) {
    cache->slots.clear();
    return FALSE;
  }
  return TRUE;
}

LONG LookupOptionNumber(const ConstraintItems& items, OptionLookupCache* cache, LPCWSTR keyword, LONG item) {
  if (!keyword || !keyword[0]) return OPTION_NUMBER_EMPTY;
  if (item < 0 || item >= items.ItemCount()) return OPTION_NUMBER_UNKNOWN;
  if (items.ControlType(item) == NUMERIC_EDIT_CONTROL) return ParseOptionNumber(keyword);
  for (const SpecialOption& s : kSpecialOptions)
    if (wcsncmp(keyword, s.keyword, RULE_KEYWORD_CHARS) == 0) return s.number;
  DWORD rowSize = 0;
  if (!items.OptionList(item, &rowSize)) return OPTION_NUMBER_UNKNOWN;

  const LONG length = static_cast<LONG>(KeywordLength(keyword));
  OptionLookupSlot* slot = nullptr;
  // The cache is optional: with null or no slots each lookup walks the list.
  if (cache && !cache->slots.empty()) {
    slot = &cache->slots[SlotOf(keyword, item)];
    if (SlotAnswers(*slot, keyword, item, length)) return slot->optionNumber;
  }
  const LONG number = WalkOptionList(items, keyword, item);
  // The first keyword to fill a slot keeps it; a colliding one walks the list each time. Unknown
  // numbers are not stored.
  if (number != OPTION_NUMBER_UNKNOWN && slot && !slot->keyword[0]) {
    std::memcpy(slot->keyword, keyword, sizeof(WCHAR) * std::min<LONG>(length, RULE_KEYWORD_CHARS));
    slot->item = item;
    slot->optionNumber = number;
    slot->length = length;
  }
  return number;
}
