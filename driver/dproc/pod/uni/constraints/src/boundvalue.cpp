#include <cstring>

#include "walkitems.h"

LONG ReadBoundValue(const void* field, LONG widthCode) {
  if (!field) return 0;
  switch (widthCode) {
    case 4: return *static_cast<const BYTE*>(field);
    case 9: return *static_cast<const signed char*>(field);
    case 5: { int16_t v; std::memcpy(&v, field, 2); return v; }
    case 6: { uint16_t v; std::memcpy(&v, field, 2); return v; }
    case 1: case 2: case 3: case 7: case 8: case 10: { int32_t v; std::memcpy(&v, field, 4); return v; }
    default: return 0;
  }
}

void WriteBoundValue(void* field, LONG widthCode, LONG value) {
  if (!field) return;
  switch (widthCode) {
    case 4: case 9: *static_cast<BYTE*>(field) = static_cast<BYTE>(value); break;
    case 5: case 6: { int16_t v = static_cast<int16_t>(value); std::memcpy(field, &v, 2); break; }
    case 1: case 2: case 3: case 7: case 8: { int32_t v = value; std::memcpy(field, &v, 4); break; }
    default: break;
  }
}

LONG ReadItem(const WalkItems& items, LONG item) {
  return ReadBoundValue(items.BoundField(item), items.WidthCode(item));
}

void WriteItem(const WalkItems& items, LONG item, LONG value) {
  WriteBoundValue(items.BoundField(item), items.WidthCode(item), value);
}
