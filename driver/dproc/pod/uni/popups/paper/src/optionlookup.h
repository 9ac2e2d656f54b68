// Lookups of the model's option lists by key and by code, shared by the entry-paper and
// paper-profile lists.
#pragma once

#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

// The code of the first option of the feature's list whose key equals `key` without regard to
// case; 0 when the list has none (or the key is empty).
int16_t OptionCodeOfKey(const FeatureRecord* record, LPCSTR feature, const CHAR* key, size_t keyRoom);
// The row of the feature's list with that code, or null.
const OptionEntry* OptionRowOfCode(const FeatureRecord* record, LPCSTR feature, LONG code);
// The display name of an option row (at +48), copied into `out` (at most room - 1 characters);
// empty for a null row.
void CopyOptionName(const OptionEntry* row, LPWSTR out, int room);
// The display name of the first row of an option display table (the "none" texts), or empty.
void CopyDisplayTableText(LPCSTR table, LPWSTR out, int room);
// Copies a fixed-width narrow text (not necessarily terminated) into a terminated buffer.
void CopyFixedText(const CHAR* text, size_t room, CHAR* out, size_t outRoom);
