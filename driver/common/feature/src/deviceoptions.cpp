// The device-option table and the queries on a device-option block.
#include "deviceoptions.h"

#include <cstring>

#include "sectionaccess.h"

using feature::KeyEquals;
using feature::KeyEqualsNoCase;

namespace {

// The value an option currently selects: its row in the value list, or null when the block's
// choice lies outside the list or the option has no slot in the block.
const OptionRowS144* SelectedValue(const DeviceOptionRow& row, DWORD place,
                                   const DevOption* devOption) {
  // An option placed beyond the block's slots has nowhere to keep a choice, and this test also
  // keeps the array read below within bounds.
  if (!row.values || place >= DEVICE_OPTION_SLOTS) return nullptr;
  LONG choice = devOption->nDeviceOptionValue[place];
  if (choice < 0) return nullptr;
  // The walk stops at the row with the empty key, so a stored choice past the end gives null and
  // no row beyond the list is read. With two values, choice 1 gives the second row and choice 2
  // gives null.
  for (LONG i = 0; row.values[i].head.key[0]; ++i)
    if (i == choice) return &row.values[i];
  return nullptr;
}

// A value of an option left out of its list.
bool IsDroppedValue(LPCSTR optionKey, LPCSTR valueKey, const FeatureRecord* record) {
  // The server value stays in the list only when a record exists and its InterimAuthenticSetting
  // is not 0. A null record counts as the setting being off.
  if (KeyEqualsNoCase(optionKey, "DevUserAuthentication") &&
      KeyEqualsNoCase(valueKey, "DevUserAuthentic_InterSV") &&
      (!record || record->InterimAuthenticSetting == 0))
    return true;
  // This test ignores the value key, so unless FixSecurePrint is 2 the option loses all its
  // values. Its row stays in the table with an empty list, and SelectedValue then gives null for
  // it.
  return KeyEqualsNoCase(optionKey, "OpFixSecurePrint") && (!record || record->FixSecurePrint != 2);
}

// Compares without regard to case, and the first option that matches within the block's count
// settles the answer. IsDeviceOptionSet differs on both points: it uses KeyEquals and goes on to
// later rows when a match does not hold the value.
BOOL IsInstalled(const DeviceOptionTable* table, const DevOption* devOption, LPCSTR option,
                 LPCSTR enabled) {
  if (!table || !devOption) return FALSE;
  for (DWORD place = 0; table[place].key[0]; ++place) {
    if (!KeyEqualsNoCase(table[place].key, option)) continue;
    // Slots at or above the block's own count are not consulted. With a count of 3, places 0 to 2
    // can match.
    if (static_cast<LONG>(place) >= devOption->nDeviceOptionCount) continue;
    const OptionRowS144* value = SelectedValue(table[place], place, devOption);
    return value && KeyEqualsNoCase(value->head.key, enabled);
  }
  return FALSE;
}

}  // namespace

// Builds one option's value list, which the caller must release with FreeRows. A missing section
// gives a list holding just its end row; null means the allocation failed. When defaultSlot is
// given it receives the position of the section's default value.
OptionRowS144* LoadDeviceOptionValues(LPCSTR optionKey, DriverDataFile* file,
                                      const FeatureRecord* record, LONG* defaultSlot) {
  feature::SectionInfo section;
  bool present = feature::OpenSection(file, optionKey, &section);
  DWORD count = present ? feature::EntryCount(file, section) : 0;
  // One row more than the entries leaves room for the end row even when no value is dropped.
  auto* rows = static_cast<OptionRowS144*>(feature::AllocRows(count + 1, sizeof(OptionRowS144)));
  if (!rows) return nullptr;
  // Position 0 stands when the section has no default entry, or when the default value is itself
  // dropped from the list.
  if (defaultSlot) *defaultSlot = 0;
  CHAR defaultKey[32] = {};
  DriverDataListNode node{};
  // The default is remembered by its key, not by its place in the file, because dropped entries
  // shift the places of those after them.
  if (present && section.descriptor.defaultEntry != 0 &&
      ReadEntryNode(file, section.descriptor.defaultEntry, &node))
    feature::ReadKeyText(file, node.key, defaultKey, sizeof(defaultKey));
  LONG kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD at = feature::EntryOffset(file, section, i);
    std::memset(&node, 0, sizeof(node));
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    OptionRowS144& row = rows[kept];
    feature::ReadKeyText(file, node.key, row.head.key, sizeof(row.head.key));
    // The row is cleared and kept is not advanced, so the next entry reuses it and the list has no
    // gap that would end it early.
    if (!row.head.key[0] || IsDroppedValue(optionKey, row.head.key, record)) {
      std::memset(&row, 0, sizeof(row));
      continue;
    }
    row.head.rowSize = sizeof(OptionRowS144);
    // The value is the position in the finished list, which is what SelectedValue compares with
    // the stored choice. If the second of three entries is dropped, the third gets value 1.
    row.head.value = kept;
    row.head.iconId = OPTION_ICON_WARNING;
    feature::ReadNameText(file, node.value, row.name, 48);
    if (defaultSlot && defaultKey[0] && KeyEqualsNoCase(row.head.key, defaultKey))
      *defaultSlot = kept;
    ++kept;
  }
  // The end row gets its size but no key, so the walks over the list rely on AllocRows having
  // zeroed it.
  rows[kept].head.rowSize = sizeof(OptionRowS144);
  return rows;
}

// Builds the option table and, when defaults is given, fills that block with each option's default
// choice. Null means that the section is absent or an allocation failed. The caller releases the
// table with FreeDeviceOptionTable.
DeviceOptionTable* LoadDeviceOptionTable(DriverDataFile* file, const FeatureRecord* record,
                                         DevOption* defaults) {
  // Cleared before anything can fail. The count is written again only at the end, so a load that
  // gives up midway leaves it at 0.
  if (defaults) {
    defaults->nDeviceOptionCount = 0;
    std::memset(defaults->nDeviceOptionValue, 0, sizeof(defaults->nDeviceOptionValue));
  }
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "DeviceOption", &section)) return nullptr;
  DWORD count = feature::EntryCount(file, section);
  auto* table =
      static_cast<DeviceOptionTable*>(feature::AllocRows(count + 1, sizeof(DeviceOptionRow)));
  if (!table) return nullptr;
  DWORD filled = 0;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataTabPaperRecord rec{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at == 0 || !ReadTabPaperSizeRecord(file, at, &rec)) continue;
    DeviceOptionRow& row = table[filled];
    feature::ReadKeyText(file, rec.key, row.key, sizeof(row.key));
    if (!row.key[0]) continue;  // an entry without a key would end the table
    row.rowSize = sizeof(DeviceOptionRow);
    // The index equals the row's place, which is also the option's slot in the block. Skipped
    // entries use up no slot.
    row.index = static_cast<LONG>(filled);
    feature::ReadNameText(file, rec.name, row.name, 48);
    // Options beyond the slots still get a row and a value list, but their default has no place to
    // go.
    LONG* slot = (defaults && filled < DEVICE_OPTION_SLOTS)
                     ? &defaults->nDeviceOptionValue[filled]
                     : nullptr;
    row.values = LoadDeviceOptionValues(row.key, file, record, slot);
    if (!row.values) {
      FreeDeviceOptionTable(table);
      return nullptr;
    }
    ++filled;
  }
  table[filled].rowSize = sizeof(DeviceOptionRow);
  if (defaults)
    defaults->nDeviceOptionCount = static_cast<LONG>(filled < DEVICE_OPTION_SLOTS ? filled
                                                                               : DEVICE_OPTION_SLOTS);
  return table;
}

// Each row's value list goes first, since the rows hold the pointers to them.
void FreeDeviceOptionTable(DeviceOptionTable* table) {
  if (!table) return;
  for (DeviceOptionRow* row = table; row->key[0]; ++row) feature::FreeRows(row->values);
  feature::FreeRows(table);
}

// The place returned is also the option's slot number in nDeviceOptionValue, or -1 when the key is
// not found.
LONG FindDeviceOptionRow(const DeviceOptionTable* table, LPCSTR key) {
  if (!table || !key) return -1;
  for (LONG place = 0; table[place].key[0]; ++place)
    if (KeyEquals(table[place].key, key)) return place;
  return -1;
}

BOOL IsDeviceOptionSet(const DevOption* devOption, const DeviceOptionTable* table,
                       LPCSTR optionKey, LPCSTR valueKey) {
  if (!devOption || !table || !optionKey || !valueKey) return FALSE;
  for (DWORD place = 0; table[place].key[0]; ++place) {
    if (!KeyEquals(table[place].key, optionKey)) continue;
    const OptionRowS144* value = SelectedValue(table[place], place, devOption);
    if (value && KeyEquals(value->head.key, valueKey)) return TRUE;
  }
  return FALSE;
}

BOOL IsMiddleServerAuthEnabled(const FeatureRecord* record, const DevOption* devOption,
                               const DeviceOptionTable* table) {
  return record && record->InterimAuthenticSetting &&
         IsDeviceOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV");
}

// The string returned lies inside the table's value list, so it must not be used after
// FreeDeviceOptionTable.
LPCSTR SelectedDeviceOptionValue(const DeviceOptionTable* table, const DevOption* devOption, LPCSTR optionKey) {
  if (!devOption || !table || !optionKey) return nullptr;
  for (DWORD place = 0; table[place].key[0]; ++place) {
    if (!KeyEqualsNoCase(table[place].key, optionKey)) continue;
    const OptionRowS144* value = SelectedValue(table[place], place, devOption);
    return value ? value->head.key : nullptr;
  }
  return nullptr;
}

const OptionRowS144* SelectedDeviceOptionRowAt(const DeviceOptionTable* table, DWORD place, const DevOption* devOption) {
  if (!table || !devOption) return nullptr;
  // Checks every row before place for the end of the table, so that table[place] is not read past
  // it. With three options and place 5, the empty key at row 3 gives null.
  for (DWORD i = 0; i < place; ++i)
    if (!table[i].key[0]) return nullptr;
  return table[place].key[0] ? SelectedValue(table[place], place, devOption) : nullptr;
}

BOOL IsHddInstalled(const DeviceOptionTable* table, const DevOption* devOption) {
  return IsInstalled(table, devOption, "OpHDD", "EnaOpHDD");
}

BOOL IsMemoryCardInstalled(const DeviceOptionTable* table, const DevOption* devOption) {
  return IsInstalled(table, devOption, "OpMemoryCard1", "EnaOpMemoryCard1COK");
}

int IsCollateOptionAvailable(const FeatureRecord* record, const DeviceOptionTable* table, const DevOption* dev,
                             LONG code) {
  if (!record || !record->CollateList) return 0;
  // The first row with this code decides, and later rows with the same code are not looked at.
  for (const CollateRow* row = record->CollateList; row->head.key[0]; ++row) {
    if (row->head.value != code) continue;
    // An extra of -1 makes the row available on any device, while 1 asks for an installed hard
    // disk or memory card and so needs both the table and the block.
    if (row->extra == -1) return 1;
    if (row->extra == 1)
      return table && dev && (IsHddInstalled(table, dev) || IsMemoryCardInstalled(table, dev)) ? 1 : 0;
    return 0;
  }
  return 0;
}
