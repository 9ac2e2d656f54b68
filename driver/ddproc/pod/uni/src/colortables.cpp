/*
 * Holds the option lists for colour settings in one static row array, each list a fixed slice of
 * it with a zeroed end row. A definition table gives each list its capacity, its built-in rows and
 * the way loaded entries get their values. Built-in rows are written during static initialization
 * and again on each reset; loading a data file then replaces a list whose section opens and mostly
 * leaves the others as they were. Lookups hand out pointers into the shared array, so a later
 * reset or load changes the rows a caller still holds.
 */
#include "colortables.h"

#include <cstring>
#include <vector>

#include "sectionaccess.h"

namespace {

constexpr LONG kRowSize = sizeof(OptionRowS144);
// The size is stored in every row that SetRow writes, so a change to the structure's layout has to
// stop the build here.
static_assert(sizeof(OptionRowS144) == 144);

// The object a map column belongs to.
enum Column { kText, kImage, kGraph };

// A key map row: the value and the key of each object; an empty key: the object has no such
// option.
struct KeyMapRow {
  LONG value;
  LPCSTR keys[3];
};

// The key order must match Column, which indexes the array. OBJECTS(1, "sRGB") gives value 1 with
// the keys Text_sRGB, Img_sRGB and Graph_sRGB. The row with value -1 ends a map; its keys are
// null, so loops must test the value before they touch a key.
#define OBJECTS(value, suffix) {value, {"Text_" suffix, "Img_" suffix, "Graph_" suffix}}
const KeyMapRow kRgbSourceMap[] = {
    OBJECTS(0, "DeviceRGB"),      OBJECTS(1, "sRGB"),        OBJECTS(128, "AdobeRGB1998"),
    OBJECTS(129, "AppleRGB"),     OBJECTS(130, "CIERGB"),    OBJECTS(131, "ColorMatchRGB"),
    OBJECTS(132, "NTSC1953"),     OBJECTS(133, "PAL"),       OBJECTS(134, "SMPTE_C"),
    OBJECTS(135, "sRGB_MS"),      OBJECTS(136, "WideGamutRGB"), OBJECTS(137, "SMPTE_240M"),
    OBJECTS(138, "EFIRGB"),       OBJECTS(139, "sRGB_Standard"), OBJECTS(140, "ProPhotoRGB"),
    OBJECTS(141, "BlueAdjust"),   {-1, {}},
};
const KeyMapRow kColorMatchMap[] = {
    OBJECTS(0, "Vivid"), OBJECTS(1, "Photographic"), OBJECTS(2, "Proof"), OBJECTS(3, "Match"), {-1, {}},
};
const KeyMapRow kGrayMap[] = {
    OBJECTS(0, "4Color"), OBJECTS(1, "BandG"), OBJECTS(2, "BlackOnly"), {-1, {}},
};
// Values 3 and 4 exist for graphics only. Their empty text and image keys make Restore and
// MapValue pass over them, which is why the text and image lists need 4 rows and the graphics list
// 6.
const KeyMapRow kHalftoneMap[] = {
    OBJECTS(0, "UltraDetail"), OBJECTS(1, "Detail"), OBJECTS(2, "Smooth"),
    {3, {"", "", "Graph_HalftoneText"}}, {4, {"", "", "Graph_HalftoneImage"}}, {-1, {}},
};
#undef OBJECTS

// A built-in row: key, value and (only the graphics halftone list has them) display name.
struct BuiltinRow {
  LPCSTR key;
  LONG value;
  LPCWSTR name;
};

const BuiltinRow kCommonRgbRows[] = {{"DeviceRGB", 0, u""}, {"sRGB", 1, u""}, {}};
// The order differs from the map's: the two "same as" choices come first. The values must still
// agree with kHalftoneMap, because rows loaded from a section take their values from there.
const BuiltinRow kGraphHalftoneRows[] = {{"Graph_HalftoneText", 3, u"Same as Text Setting"},
                                         {"Graph_HalftoneImage", 4, u"Same as Image Setting"},
                                         {"Graph_UltraDetail", 0, u"UltraDetail"},
                                         {"Graph_Detail", 1, u"Detail"},
                                         {"Graph_Smooth", 2, u"Smooth"},
                                         {}};
const BuiltinRow kSimulationRows[] = {{"Simu_None", 0, u""},      {"Simu_SWOP", 1, u""},
                                      {"Simu_Euroscale", 2, u""}, {"Simu_CommercialPress", 3, u""},
                                      {"Simu_TOYO", 4, u""},      {"Simu_DIC", 5, u""},
                                      {"Simu_JapanColor", 6, u""}, {}};
const BuiltinRow kDestinationRows[] = {{"Dest_Auto", 0, u""}, {}};
const BuiltinRow kCmykGrayRows[] = {{"Simu_4Color", 0, u""}, {"Simu_BandG", 1, u""}, {"Simu_BlackOnly", 2, u""}, {}};
const BuiltinRow kTextDestRows[] = {{"Text_DestAuto", 0, u""}, {}};
const BuiltinRow kImageDestRows[] = {{"Img_DestAuto", 0, u""}, {}};
const BuiltinRow kGraphDestRows[] = {{"Graph_DestAuto", 0, u""}, {}};

// How a loaded row gets its value.
enum class ValueBy { Map, Position, SimulationKey };

// A list: capacity with its end row, built-in rows (from a map column, up to `mapRows` rows of
// it, or from a row table), and how loading sets values.
struct ListDef {
  // Must equal the entry's index in kLists: Def finds a list by index, RowsOf by this field.
  ColorList list;
  // Counts the end row, so a capacity of 17 holds the 16 RGB sources and one zeroed row.
  DWORD capacity;
  // Used for the built-in rows when builtins is null, and for the values of loaded entries under
  // ValueBy::Map, so a list can need both.
  const KeyMapRow* map;
  Column column;
  DWORD mapRows;  // the built-ins: the first rows of the map that the column has a key for
  const BuiltinRow* builtins;
  ValueBy valueBy;
};

// Larger than any map here, so the map's end row or the capacity stops the copy instead.
constexpr DWORD kAll = 0xFFFF;
const ListDef kLists[] = {
    {ColorList::CommonRgb, 3, nullptr, kText, 0, kCommonRgbRows, ValueBy::Position},
    {ColorList::TextRgbShort, 3, kRgbSourceMap, kText, 2, nullptr, ValueBy::Map},
    {ColorList::TextRgbFull, 17, kRgbSourceMap, kText, kAll, nullptr, ValueBy::Map},
    {ColorList::ImageRgbShort, 3, kRgbSourceMap, kImage, 2, nullptr, ValueBy::Map},
    {ColorList::ImageRgbFull, 17, kRgbSourceMap, kImage, kAll, nullptr, ValueBy::Map},
    {ColorList::GraphRgbShort, 3, kRgbSourceMap, kGraph, 2, nullptr, ValueBy::Map},
    {ColorList::GraphRgbFull, 17, kRgbSourceMap, kGraph, kAll, nullptr, ValueBy::Map},
    {ColorList::TextMatch, 5, kColorMatchMap, kText, kAll, nullptr, ValueBy::Map},
    {ColorList::ImageMatch, 5, kColorMatchMap, kImage, kAll, nullptr, ValueBy::Map},
    {ColorList::GraphMatch, 5, kColorMatchMap, kGraph, kAll, nullptr, ValueBy::Map},
    {ColorList::TextGray, 4, kGrayMap, kText, kAll, nullptr, ValueBy::Map},
    {ColorList::ImageGray, 4, kGrayMap, kImage, kAll, nullptr, ValueBy::Map},
    {ColorList::GraphGray, 4, kGrayMap, kGraph, kAll, nullptr, ValueBy::Map},
    {ColorList::TextHalftone, 4, kHalftoneMap, kText, kAll, nullptr, ValueBy::Map},
    {ColorList::ImageHalftone, 4, kHalftoneMap, kImage, kAll, nullptr, ValueBy::Map},
    {ColorList::GraphHalftone, 6, kHalftoneMap, kGraph, 0, kGraphHalftoneRows, ValueBy::Map},
    {ColorList::Simulation, 8, nullptr, kText, 0, kSimulationRows, ValueBy::SimulationKey},
    {ColorList::DestinationProfile, 2, nullptr, kText, 0, kDestinationRows, ValueBy::Position},
    {ColorList::CmykGray, 4, nullptr, kText, 0, kCmykGrayRows, ValueBy::Position},
    {ColorList::TextDestination, 2, nullptr, kText, 0, kTextDestRows, ValueBy::Position},
    {ColorList::ImageDestination, 2, nullptr, kText, 0, kImageDestRows, ValueBy::Position},
    {ColorList::GraphDestination, 2, nullptr, kText, 0, kGraphDestRows, ValueBy::Position},
};
// Checks the number of entries only. Their order must follow the enum as well, or Def would return
// another list's capacity and map.
static_assert(sizeof kLists / sizeof kLists[0] == static_cast<size_t>(ColorList::Count));

// The sum of all capacities, end rows included. A new list or a larger capacity resizes the array
// without further edits.
constexpr DWORD kTotalRows = [] {
  DWORD n = 0;
  for (const ListDef& d : kLists) n += d.capacity;
  return n;
}();
OptionRowS144 g_rows[kTotalRows];

const ListDef& Def(ColorList list) { return kLists[static_cast<size_t>(list)]; }

// A list starts after the capacities of those before it: TextRgbFull follows two lists of 3 rows,
// so it starts at g_rows + 6. Changing one capacity moves every later list.
OptionRowS144* RowsOf(ColorList list) {
  DWORD at = 0;
  for (const ListDef& d : kLists) {
    if (d.list == list) return g_rows + at;
    at += d.capacity;
  }
  return nullptr;
}

// The row is zeroed before the copy, so key and name must not point into that same row. A null
// name leaves the name empty for the caller to fill.
void SetRow(OptionRowS144* row, LPCSTR key, LONG value, LPCWSTR name) {
  *row = {};
  row->head.rowSize = kRowSize;
  feature::CopyText(row->head.key, sizeof row->head.key, key, static_cast<DWORD>(std::strlen(key)));
  row->head.value = value;
  row->head.iconId = OPTION_ICON_WARNING;
  if (name) feature::CopyWText(row->name, 48, name);
}

void Clear(ColorList list) {
  OptionRowS144* rows = RowsOf(list);
  for (DWORD i = 0; i < Def(list).capacity; ++i) rows[i] = {};
}

// Both loops stop one row short of the capacity, which keeps the last row zeroed as the end mark.
// The rows written depend only on the tables, so this can be repeated at any time.
void Restore(const ListDef& d) {
  Clear(d.list);
  OptionRowS144* rows = RowsOf(d.list);
  DWORD n = 0;
  if (d.builtins) {
    for (const BuiltinRow* b = d.builtins; b->key && n + 1 < d.capacity; ++b) SetRow(&rows[n++], b->key, b->value, b->name);
  } else {
    // The limit mapRows counts rows written, not map rows passed. With 2, the short RGB lists get
    // DeviceRGB and sRGB.
    for (const KeyMapRow* m = d.map; m->value != -1 && n < d.mapRows && n + 1 < d.capacity; ++m)
      if (m->keys[d.column][0]) SetRow(&rows[n++], m->keys[d.column], m->value, nullptr);
  }
}

// Compares without regard to case within one object's column: Text_AdobeRGB1998 gives 128. A key
// that is not in the map gives 0, the same value as the map's first row.
LONG MapValue(const KeyMapRow* map, Column column, LPCSTR key) {
  for (const KeyMapRow* m = map; m->value != -1; ++m)
    if (m->keys[column][0] && feature::KeyEqualsNoCase(m->keys[column], key)) return m->value;
  return 0;
}

const BuiltinRow* SimulationKey(LPCSTR key) {
  for (const BuiltinRow* b = kSimulationRows; b->key; ++b)
    if (feature::KeyEqualsNoCase(b->key, key)) return b;
  return nullptr;
}

// A colour section and the lists it fills: RGB source sections fill a full list and, with
// their first two entries, a short one.
struct SectionLoad {
  LPCSTR section;
  ColorList list;
  ColorList shortList;  // Count: none
};
const SectionLoad kSectionOrder[] = {
    {"RGBProf", ColorList::CommonRgb, ColorList::Count},
    {"Text_RGBProf", ColorList::TextRgbFull, ColorList::TextRgbShort},
    {"Text_RGBColorMatch", ColorList::TextMatch, ColorList::Count},
    {"Text_RGBGray", ColorList::TextGray, ColorList::Count},
    {"Text_Halftone", ColorList::TextHalftone, ColorList::Count},
    {"Img_RGBProf", ColorList::ImageRgbFull, ColorList::ImageRgbShort},
    {"Img_RGBColorMatch", ColorList::ImageMatch, ColorList::Count},
    {"Img_RGBGray", ColorList::ImageGray, ColorList::Count},
    {"Img_Halftone", ColorList::ImageHalftone, ColorList::Count},
    {"Graph_RGBProf", ColorList::GraphRgbFull, ColorList::GraphRgbShort},
    {"Graph_RGBColorMatch", ColorList::GraphMatch, ColorList::Count},
    {"Graph_RGBGray", ColorList::GraphGray, ColorList::Count},
    {"Graph_Halftone", ColorList::GraphHalftone, ColorList::Count},
    {"SimulationProf", ColorList::Simulation, ColorList::Count},
    {"DestinationProf", ColorList::DestinationProfile, ColorList::Count},
    {"Simu_CMYKGray", ColorList::CmykGray, ColorList::Count},
};

// One entry of a section: its key (read through a 128-byte buffer) and the offset of its text.
struct SectionEntry {
  CHAR key[128];
  DWORD text;
};

// The section's entries in their order by the descriptor's entry offsets; an entry that cannot
// be read counts with an empty key.
std::vector<SectionEntry> ReadEntries(DriverDataFile* file, const feature::SectionInfo& info) {
  const DWORD count = feature::EntryCount(file, info);
  std::vector<SectionEntry> entries(count);
  for (DWORD i = 0; i < count; ++i) {
    // An unreadable entry still takes its place in the vector, so the entries after it keep their
    // index, which Position lists use as the value.
    DriverDataListNode node{};
    const DWORD at = feature::EntryOffset(file, info, i);
    entries[i] = {};
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    feature::ReadKeyText(file, node.key, entries[i].key, sizeof entries[i].key);
    entries[i].text = node.value;
  }
  return entries;
}

// Writes the entry into the next free row of the list; false when the list is full.
bool Append(DriverDataFile* file, ColorList list, DWORD* filled, const SectionEntry& entry, LONG value) {
  // Leaves the last row untouched as the end mark: a list of capacity 5 takes four entries and
  // refuses the fifth.
  if (*filled + 1 >= Def(list).capacity) return false;
  OptionRowS144* row = RowsOf(list) + (*filled)++;
  SetRow(row, entry.key, value, nullptr);
  feature::ReadNameText(file, entry.text, row->name, 48);
  return true;
}

// Replaces a list only once its section has opened; otherwise the rows already there stay, apart
// from the graphics RGB case. A section that opens but has no entries leaves the list empty.
void LoadSection(DriverDataFile* file, const SectionLoad& load) {
  feature::SectionInfo info;
  if (!feature::OpenSection(file, load.section, &info)) {
    // Without its section the graphics RGB source offers nothing at all.
    if (load.list == ColorList::GraphRgbFull) {
      Clear(ColorList::GraphRgbFull);
      Clear(ColorList::GraphRgbShort);
    }
    return;
  }
  const ListDef& d = Def(load.list);
  Clear(load.list);
  if (load.shortList != ColorList::Count) Clear(load.shortList);
  const std::vector<SectionEntry> entries = ReadEntries(file, info);
  DWORD filled = 0, shortFilled = 0;
  for (DWORD i = 0; i < entries.size(); ++i) {
    const SectionEntry& e = entries[i];
    LONG value = 0;
    switch (d.valueBy) {
      case ValueBy::Map: value = MapValue(d.map, d.column, e.key); break;
      // The index within the section, starting at 0, whatever the key says.
      case ValueBy::Position: value = static_cast<LONG>(i); break;
      case ValueBy::SimulationKey: {
        const BuiltinRow* known = SimulationKey(e.key);
        // Continues the loop over the entries, so a skipped simulation uses no row and the next
        // known one closes the gap.
        if (!known) continue;  // only the simulations the printer knows
        value = known->value;
        break;
      }
    }
    // The short list is filled first, because a full main list ends the loop on the next line.
    if (load.shortList != ColorList::Count && i < 2) Append(file, load.shortList, &shortFilled, e, value);
    if (!Append(file, load.list, &filled, e, value)) break;
  }
}

}  // namespace

ColorListRows GetColorList(ColorList list) {
  // Count and anything above it would index past kLists, so they give null rows with capacity 0,
  // and the loops below then end before reading a row.
  if (list >= ColorList::Count) return {nullptr, 0};
  return {RowsOf(list), Def(list).capacity};
}

DWORD ColorListCount(ColorList list) {
  const ColorListRows l = GetColorList(list);
  DWORD n = 0;
  while (n < l.capacity && l.rows[n].head.key[0]) ++n;
  return n;
}

// Returns the first match. Values need not be unique, since each loaded key missing from its map
// gets 0.
const OptionRowS144* FindColorListValue(ColorList list, LONG value) {
  const ColorListRows l = GetColorList(list);
  for (DWORD i = 0; i < l.capacity && l.rows && l.rows[i].head.key[0]; ++i)
    if (l.rows[i].head.value == value) return &l.rows[i];
  return nullptr;
}

void ResetColorLists() {
  for (const ListDef& d : kLists) Restore(d);
}

// Does not reset first: a section missing from this file keeps the rows of an earlier load. Call
// ResetColorLists beforehand to fall back to the built-in rows. The per-object destination lists
// are filled by LoadDestinationTable instead.
void LoadColorSections(DriverDataFile* file) {
  if (!file) return;
  for (const SectionLoad& load : kSectionOrder) LoadSection(file, load);
}

// Accepts 1, 2 or 4 as the object and ignores other values. The section can only select and rename
// rows the list holds at the time of the call; an entry with an unknown key is dropped. Once a
// load has matched nothing the list is empty, and later loads find nothing until ResetColorLists
// restores it.
void LoadDestinationTable(DriverDataFile* file, int object) {
  ColorList list;
  LPCSTR section;
  switch (object) {
    case 1: list = ColorList::TextDestination, section = "Text_Destination"; break;
    case 2: list = ColorList::ImageDestination, section = "Img_Destination"; break;
    case 4: list = ColorList::GraphDestination, section = "Graph_Destination"; break;
    default: return;
  }
  feature::SectionInfo info;
  if (!file || !feature::OpenSection(file, section, &info)) return;
  const ListDef& d = Def(list);
  OptionRowS144* rows = RowsOf(list);
  // A copy is needed because Clear wipes the rows in place, and the matching below still reads
  // their keys, values and names.
  const std::vector<OptionRowS144> kept(rows, rows + d.capacity);
  Clear(list);
  const std::vector<SectionEntry> entries = ReadEntries(file, info);
  // With a capacity of 2 only the section's first entry is considered.
  for (DWORD i = 0; i < entries.size() && i + 1 < d.capacity; ++i) {
    for (DWORD k = 0; k < 2 && k < d.capacity; ++k) {
      const OptionRowS144& from = kept[k];
      if (!from.head.key[0] || !feature::KeyEqualsNoCase(from.head.key, entries[i].key)) continue;
      SetRow(&rows[i], from.head.key, from.head.value, nullptr);
      // When the file gives no name, the row keeps the one it had before the load.
      if (!feature::ReadNameText(file, entries[i].text, rows[i].name, 48)) feature::CopyWText(rows[i].name, 48, from.name);
      break;
    }
  }
}

namespace {
// The lists hold their built-in rows from the start.
const bool g_restored = (ResetColorLists(), true);
}  // namespace
