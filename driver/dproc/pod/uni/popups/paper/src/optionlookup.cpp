// Lookups of the model's option lists by key and by code.
#include "optionlookup.h"

#include <cstring>

#include "featureitems.h"
#include "optiondisplay.h"
#include "wstr.h"

namespace {

// A list's rows end at the first empty key; a row-size field that cannot be a stride ends it too.
template <class Visit>
void WalkRows(const OptionEntry* list, Visit visit) {
  if (!list || list->rowSize < static_cast<LONG>(sizeof(OptionEntry))) return;
  const DWORD stride = static_cast<DWORD>(list->rowSize);
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = OptionListRow(list, stride, i);
    if (row->key[0] == 0) return;
    if (visit(row)) return;
  }
}

}  // namespace

void CopyFixedText(const CHAR* text, size_t room, CHAR* out, size_t outRoom) {
  if (!out || outRoom == 0) return;
  size_t n = 0;
  if (text)
    while (n < room && n + 1 < outRoom && text[n]) ++n;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

int16_t OptionCodeOfKey(const FeatureRecord* record, LPCSTR feature, const CHAR* key, size_t keyRoom) {
  CHAR wanted[33];
  CopyFixedText(key, keyRoom, wanted, sizeof wanted);
  if (!wanted[0]) return 0;
  int16_t code = 0;
  WalkRows(FeatureOptionList(record, feature), [&](const OptionEntry* row) {
    CHAR own[33];
    CopyFixedText(row->key, sizeof row->key, own, sizeof own);
    if (_stricmp(own, wanted) != 0) return false;
    code = static_cast<int16_t>(row->value);
    return true;
  });
  return code;
}

const OptionEntry* OptionRowOfCode(const FeatureRecord* record, LPCSTR feature, LONG code) {
  const OptionEntry* found = nullptr;
  WalkRows(FeatureOptionList(record, feature), [&](const OptionEntry* row) {
    if (row->value != code) return false;
    found = row;
    return true;
  });
  return found;
}

void CopyOptionName(const OptionEntry* row, LPWSTR out, int room) {
  if (!out || room <= 0) return;
  out[0] = 0;
  if (!row) return;
  const WCHAR* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + OPTION_NAME_OFFSET);
  // Every shape keeps at least 32 characters of name; none is longer than the display room.
  int limit = room < OPTION_NAME_CHARS ? room : OPTION_NAME_CHARS;
  lstrcpynW(out, name, limit);
}

void CopyDisplayTableText(LPCSTR table, LPWSTR out, int room) {
  if (!out || room <= 0) return;
  out[0] = 0;
  const OptionDisplayTable* t = FindOptionDisplayTable(table);
  if (!t) return;
  if (OptionEntry* row = OptionTableRow(*t, 0)) CopyOptionName(row, out, room);
}
