// The eleven media-weight units and the weights' names per unit.
#include <cstring>

#include "mediatypes.h"
#include "sectionaccess.h"

namespace {

struct WeightUnitDef {
  LPCSTR unitKey;
  LPCSTR displayKey;
  LPCSTR suffix;
};
// The position in this table is the unit's index everywhere: in the display rows, the suffixes and
// the units array of a weight. "WeightUnit_Lb_Bookx500" is 6, for example, so a new order would
// change the meaning of indexes already in use.
const WeightUnitDef kUnits[WEIGHT_UNIT_COUNT] = {
    {"WeightUnit_g_m2", "WeightUnitTxt_g_m2", "_g_m2"},
    {"WeightUnit_kg_46x1000", "WeightUnitTxt_kg_46x1000", "_kg_46x1000"},
    {"WeightUnit_kg_Ax1000", "WeightUnitTxt_kg_Ax1000", "_kg_Ax1000"},
    {"WeightUnit_kg_Bx1000", "WeightUnitTxt_kg_Bx1000", "_kg_Bx1000"},
    {"WeightUnit_kg_kikux1000", "WeightUnitTxt_kg_kikux1000", "_kg_kikux1000"},
    {"WeightUnit_Lb_Bondx500", "WeightUnitTxt_Lb_Bondx500", "_Lb_Bondx500"},
    {"WeightUnit_Lb_Bookx500", "WeightUnitTxt_Lb_Bookx500", "_Lb_Bookx500"},
    {"WeightUnit_Lb_Brstlx500", "WeightUnitTxt_Lb_Brstlx500", "_Lb_Brstlx500"},
    {"WeightUnit_Lb_Cvrxl500", "WeightUnitTxt_Lb_Cvrxl500", "_Lb_Cvrxl500"},
    {"WeightUnit_Lb_Indexx500", "WeightUnitTxt_Lb_Indexx500", "_Lb_Indexx500"},
    {"WeightUnit_Lb_Tagx500", "WeightUnitTxt_Lb_Tagx500", "_Lb_Tagx500"},
};

// The additional row stays zeroed, so a walk that stops at an empty unitKey ends there.
WeightUnitRow g_units[WEIGHT_UNIT_COUNT + 1];
bool g_unitsReady = false;

// The keys are copied on the first call. After that everyone gets the same writable table, display
// texts included.
WeightUnitRow* Units() {
  if (!g_unitsReady) {
    std::memset(g_units, 0, sizeof(g_units));
    for (LONG i = 0; i < WEIGHT_UNIT_COUNT; ++i) {
      feature::CopyText(g_units[i].unitKey, 32, kUnits[i].unitKey, 32);
      feature::CopyText(g_units[i].displayKey, 32, kUnits[i].displayKey, 32);
    }
    g_unitsReady = true;
  }
  return g_units;
}

}  // namespace

WeightUnitRow* WeightUnitTable() { return Units(); }

LONG FindWeightUnitIndex(LPCSTR key) {
  for (LONG i = 0; i < WEIGHT_UNIT_COUNT; ++i)
    if (key && feature::KeyEquals(Units()[i].unitKey, key)) return i;
  return -1;
}

LPCSTR WeightUnitSuffix(LONG index) {
  return index >= 0 && index < WEIGHT_UNIT_COUNT ? kUnits[index].suffix : "";
}

void LoadWeightUnitNames(DriverDataFile* file, LPCSTR section) {
  WeightUnitRow* units = Units();
  // The table is shared between files, so a text from an earlier load would otherwise survive when
  // this section lacks its key.
  for (LONG i = 0; i < WEIGHT_UNIT_COUNT; ++i) units[i].displayText[0] = 0;
  feature::ForEachNode(file, section, [&](LPCSTR key, DWORD text) {
    for (LONG i = 0; i < WEIGHT_UNIT_COUNT; ++i)
      if (feature::KeyEquals(key, units[i].displayKey))
        feature::ReadNameText(file, text, units[i].displayText, 48);
  });
}

// The first pass gives each section entry to the first slot with its key, the second fills the
// slots left without a name.
void LoadMediaWeightUnitNames(DriverDataFile* file, LPCSTR section, MediaWeightRow* weights) {
  if (!weights) return;
  feature::ForEachNode(file, section, [&](LPCSTR key, DWORD text) {
    for (MediaWeightRow* row = weights; row->head.key[0]; ++row)
      for (MediaWeightUnitSlot& slot : row->units)
        if (feature::KeyEquals(key, slot.unitKey)) {
          feature::ReadNameText(file, text, slot.unitName, 48);
          // Ends the callback for this entry only; the walk goes on with the next one.
          return;
        }
  });
  // Must come after the section walk, since an empty unitName is the sign that the file gave no
  // name for that unit.
  for (MediaWeightRow* row = weights; row->head.key[0]; ++row)
    for (MediaWeightUnitSlot& slot : row->units)
      if (!slot.unitName[0]) feature::CopyWText(slot.unitName, 48, row->name);
}

LPCWSTR GetMediaWeightName(const FeatureRecord* record, const MediaWeightRow* weight, LONG unit) {
  if (!weight) return u"";
  // Only the low byte of the unit counts: -1 becomes 255, fails the range check and gives the
  // weight's plain name, while 258 is read as unit 2.
  BYTE index = static_cast<BYTE>(unit);
  if (!record || !record->MediaType_WeightUnit || index >= WEIGHT_UNIT_COUNT) return weight->name;
  return weight->units[index].unitName;
}

LPCWSTR GetMediaWeightNameByKey(const FeatureRecord* record, const OptionRowS144* entry,
                                LONG unit) {
  if (!entry) return u"";
  if (!record || !record->MediaType_WeightUnit || !record->MediaWeightList) return entry->name;
  // Starts at the first row, so an entry whose key is not in the list gets the name of the first
  // weight.
  const MediaWeightRow* found = record->MediaWeightList;
  for (const MediaWeightRow* row = record->MediaWeightList; row->head.key[0]; ++row)
    if (feature::KeyEquals(row->head.key, entry->head.key)) {
      found = row;
      break;
    }
  return GetMediaWeightName(record, found, unit);
}
