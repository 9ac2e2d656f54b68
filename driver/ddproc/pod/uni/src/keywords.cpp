/*
 * Fills the fixed-size keyword fields of the device records, zeroing the unused tail, and returns
 * a tray record to its unknown state.
 */
#include "keywords.h"

#include <cstddef>
#include <cstring>

#include "wstr.h"

void CopyKeyword(CHAR (&field)[32], LPCSTR keyword) {
  std::memset(field, 0, sizeof field);
  if (keyword) lstrcpynA(field, keyword, sizeof field);
}

void ResetTrayRecord(InputTrayRecord* tray) {
  // Clearing starts at the offset of size, so the members before it keep their values.
  std::memset(reinterpret_cast<BYTE*>(tray) + offsetof(InputTrayRecord, size), 0,
              sizeof(InputTrayRecord) - offsetof(InputTrayRecord, size));
  CopyKeyword(tray->size, TRAY_SIZE_UNKNOWN);
  CopyKeyword(tray->orientation, TRAY_ORIENT_UNKNOWN);
  CopyKeyword(tray->mediaType, TRAY_TYPE_UNKNOWN);
  CopyKeyword(tray->weight, TRAY_WEIGHT_UNKNOWN);
  CopyKeyword(tray->colour, TRAY_COLOR_UNKNOWN);
  CopyKeyword(tray->hole, TRAY_HOLE_UNKNOWN);
}
