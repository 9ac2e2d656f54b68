/*
 * Finds the name for a location value in the record's profile list; without a match a usable
 * buffer holds an empty string.
 */
#include "profilelocation.h"

#include "sectionaccess.h"

BOOL GetProfileLocationName(const FeatureRecord* record, DWORD location, LPWSTR buffer, int length) {
  if (!buffer || length <= 0) return FALSE;
  buffer[0] = 0;
  if (!record || !record->Prof_LocationList) return FALSE;
  // The row with an empty key ends the list.
  for (const OptionRowS272* row = record->Prof_LocationList; row->head.key[0]; ++row) {
    if (static_cast<DWORD>(row->head.value) != location) continue;
    feature::CopyWText(buffer, static_cast<DWORD>(length), row->name);
    return TRUE;
  }
  return FALSE;
}
