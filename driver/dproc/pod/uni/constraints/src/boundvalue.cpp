#include "featureitems.h"
#include "walkitems.h"

// The width codes are the feature items' own: the item table's reader and writer decide them.
LONG ReadBoundValue(const void* field, LONG widthCode) {
  FeatureItem item{};
  item.widthCode = widthCode;
  return ReadItemValue(field, item);
}

void WriteBoundValue(void* field, LONG widthCode, LONG value) {
  FeatureItem item{};
  item.widthCode = widthCode;
  WriteItemValue(item, field, value);
}

LONG ReadItem(const WalkItems& items, LONG item) {
  return ReadBoundValue(items.BoundField(item), items.WidthCode(item));
}

void WriteItem(const WalkItems& items, LONG item, LONG value) {
  WriteBoundValue(items.BoundField(item), items.WidthCode(item), value);
}
