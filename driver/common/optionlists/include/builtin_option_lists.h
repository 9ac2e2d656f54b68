// The option lists that belong to the program rather than to the device data file, and the
// keyed table that tells which list belongs to which feature keyword. Rows share the head of the
// data file's option rows (row size, key, value, restricted mark, icon id); the restricted marks
// change at run time, everything else is constant.
#pragma once

#include <cstddef>

#include "optionrows.h"
#include "windows.h"

#pragma pack(push, 1)
// "DoubleSides": the print type of each option and whether it is available.
struct BuiltinRow53 {
  OptionEntry head;
  LONG printType;
  BYTE available;
};
struct BuiltinRow144 {
  OptionEntry head;
  WCHAR name[48];
};
struct BuiltinRow145 {
  OptionEntry head;
  WCHAR name[48];
  BYTE extra[1];
};
struct BuiltinRow146 {
  OptionEntry head;
  WCHAR name[48];
  BYTE extra[2];
};
// The colour-adjustment profile lists: the keywords of the same profile in the text, image and
// graphics lists.
struct BuiltinRow241 {
  OptionEntry head;
  WCHAR name[48];
  CHAR textKey[32];
  CHAR imageKey[32];
  CHAR graphicsKey[32];
  BYTE flag;
};
// The entry-paper selection list's columns: 240-byte rows whose row-size field says 144; the
// value is the column width and a wide heading stands at byte 144.
struct SelectViewColumnRow {
  OptionEntry head;
  BYTE reserved[96];
  WCHAR heading[48];
};
#pragma pack(pop)
static_assert(sizeof(BuiltinRow53) == 53 && sizeof(BuiltinRow144) == 144 && sizeof(BuiltinRow145) == 145);
static_assert(sizeof(BuiltinRow146) == 146 && sizeof(BuiltinRow241) == 241 && sizeof(SelectViewColumnRow) == 240);
static_assert(offsetof(SelectViewColumnRow, heading) == 144);

struct BuiltinOptionListPair {
  const char* keyword;  // null ends the table; "" marks an unused pair
  void* list;           // the first row, or null for a feature with no built-in list
};

// The table (ended by a null keyword) and its number of pairs before the end mark.
extern BuiltinOptionListPair g_builtinOptionLists[];
extern const size_t g_builtinOptionListCount;

// A hash of a keyword with its ASCII letters folded to lower case (FNV-1a over the folded
// bytes): keywords equal without regard to case hash alike.
constexpr DWORD FoldedKeyHash(LPCSTR key) {
  DWORD h = 2166136261u;
  for (; *key; ++key) {
    const CHAR c = (*key >= 'A' && *key <= 'Z') ? static_cast<CHAR>(*key + 32) : *key;
    h = (h ^ static_cast<BYTE>(c)) * 16777619u;
  }
  return h;
}

// The used pairs by the folded hash of their keywords, in hash order, one per keyword equal
// without regard to case (the first of the table); the generator computes the hashes.
struct BuiltinOptionListKey {
  DWORD hash;  // FoldedKeyHash of the pair's keyword
  WORD pair;   // its position in g_builtinOptionLists
};
extern const BuiltinOptionListKey g_builtinOptionListKeys[];
extern const size_t g_builtinOptionListKeyCount;

// The list of a feature keyword, compared without regard to case; null when the table has no
// list for it (including the features whose options come from the data file).
OptionEntry* FindBuiltinOptionList(LPCSTR keyword);
OptionEntry* FindBuiltinOptionListW(LPCWSTR keyword);
// The pair of a feature keyword (to replace its list), or null.
BuiltinOptionListPair* FindBuiltinOptionListPair(LPCSTR keyword);

// Row access by stride: row i of a list, and the number of rows before the end row.
OptionEntry* BuiltinOptionRow(OptionEntry* list, int index);
int CountBuiltinOptionRows(const OptionEntry* list);
// The stride of a list's rows (the SelectViewName column rows are 240 bytes although their
// row-size field says 144).
int BuiltinOptionRowStride(const OptionEntry* list);
