/*
 * Turns a machine and an optional phase into a numeric version. The machine key finds a
 * comma-separated text in the feature record, the text becomes a linked list of names with
 * numbers, and the phase's position in the "OpMachinePhase" options picks the entry. The keys come
 * from the caller, from the choices in a DevOption or from raw option answers, and these routes
 * all end in GetVxlkVersionForPhase. A lookup that fails gives 0.0, the same number as an invalid
 * version.
 */
#include "vxlkversion.h"

#include <cstdlib>
#include <cstring>


namespace {

struct VersionName {
  const char* name;
  double version;
};
// IsVxlkVersionOutsideKnownSet compares these numbers with kKnownSet by ==, so both tables must
// spell a version with the same literal.
const VersionName kVersions[] = {
    {"VERSION_INVALIDATE", 0.0}, {"VERSION_3_0", 3.0}, {"VERSION_3_1", 3.1}, {"VERSION_3_3", 3.3},
    {"VERSION_4_0", 4.0},        {"VERSION_51_1", 51.1}, {"VERSION_4_2", 4.2}, {"VERSION_5_0", 5.0},
};
// The versions without the driver-password interface.
const double kKnownSet[] = {0.0, 3.0, 3.1, 3.3, 4.0, 51.1};

// The scan ends at the row with an empty key, so the table must have one. The first match wins.
const DeviceOptionRow* FindRowNoCase(const DeviceOptionTable* table, LPCSTR key) {
  if (!table || !key) return nullptr;
  for (const DeviceOptionRow* row = table; row->key[0]; ++row)
    if (lstrcmpiA(row->key, key) == 0) return row;
  return nullptr;
}

// A missing row or list counts as zero options, which lets the callers use the count as their only
// bounds check.
LONG OptionCount(const DeviceOptionRow* row) {
  LONG n = 0;
  if (row && row->values)
    while (row->values[n].head.key[0]) ++n;
  return n;
}

const OptionRowS144* OptionAt(const DeviceOptionRow* row, LONG index) {
  return index >= 0 && index < OptionCount(row) ? &row->values[index] : nullptr;
}

// Two steps: row->index names the slot of the block, and the number in that slot is a position in
// the row's value list. With index 2 and a slot value of 1 the result is the key of the row's
// second value. Both numbers are checked, as a table can have more rows than the block has slots.
LPCSTR SelectedKey(const DeviceOptionTable* table, const DevOption* dev, LPCSTR rowKey) {
  const DeviceOptionRow* row = FindRowNoCase(table, rowKey);
  if (!row || !dev || row->index < 0 || row->index >= DEVICE_OPTION_SLOTS) return nullptr;
  const OptionRowS144* option = OptionAt(row, dev->nDeviceOptionValue[row->index]);
  return option ? option->head.key : nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LONG GetOpMachineOptionCount(const DeviceOptionTable* table) { return OptionCount(FindRowNoCase(table, "OpMachine")); }
LPCSTR GetOpMachineOptionKey(const DeviceOptionTable* table, LONG index) {
  const OptionRowS144* o = OptionAt(FindRowNoCase(table, "OpMachine"), index);
  return o ? o->head.key : nullptr;
}
LPCWSTR GetOpMachineOptionDisplayName(const DeviceOptionTable* table, LONG index) {
  const OptionRowS144* o = OptionAt(FindRowNoCase(table, "OpMachine"), index);
  return o ? o->name : nullptr;
}
LONG GetOpMachinePhaseOptionCount(const DeviceOptionTable* table) {
  return OptionCount(FindRowNoCase(table, "OpMachinePhase"));
}
LPCSTR GetOpMachinePhaseOptionKey(const DeviceOptionTable* table, LONG index) {
  const OptionRowS144* o = OptionAt(FindRowNoCase(table, "OpMachinePhase"), index);
  return o ? o->head.key : nullptr;
}
LPCWSTR GetOpMachinePhaseOptionDisplayName(const DeviceOptionTable* table, LONG index) {
  const OptionRowS144* o = OptionAt(FindRowNoCase(table, "OpMachinePhase"), index);
  return o ? o->name : nullptr;
}
LPCSTR GetSelectedOpMachineOptionKey(const DeviceOptionTable* table, const DevOption* dev) {
  return SelectedKey(table, dev, "OpMachine");
}
LPCSTR GetSelectedOpMachinePhaseOptionKey(const DeviceOptionTable* table, const DevOption* dev) {
  return SelectedKey(table, dev, "OpMachinePhase");
}
// The result also serves as the position in the version list, so the phase options and the
// versions must be in the same order.
LONG FindOpMachinePhaseIndex(const DeviceOptionTable* table, LPCSTR key) {
  const DeviceOptionRow* row = FindRowNoCase(table, "OpMachinePhase");
  if (!key) return -1;
  for (LONG i = 0; i < OptionCount(row); ++i)
    if (lstrcmpiA(row->values[i].head.key, key) == 0) return i;
  return -1;
}

// The result points into the record and lives no longer than it. Machine names match in any case,
// the item key only exactly. The first machine of that name decides, even if it has no version
// item.
LPCSTR FindModelVxlkVersionText(const FeatureRecord* record, LPCSTR machineKey) {
  if (!record || !record->Machines || !machineKey) return nullptr;
  for (LONG m = 0; m < record->MachineCount && record->Machines[m].name[0]; ++m) {
    const MachineInfoEntry& machine = record->Machines[m];
    if (lstrcmpiA(machine.name, machineKey) != 0) continue;
    for (LONG i = 0; machine.items && i < machine.itemCount && machine.items[i].key[0]; ++i)
      if (std::strcmp(machine.items[i].key, "VXLKVersion") == 0) return machine.items[i].value;
    return nullptr;
  }
  return nullptr;
}

double VxlkVersionOfName(LPCSTR name) {
  if (!name) return 0.0;
  for (const VersionName& v : kVersions)
    if (lstrcmpiA(v.name, name) == 0) return v.version;
  return 0.0;
}

// The caller frees the list with FreeVxlkVersionList. Empty text gives a null list, and a name
// that is not in kVersions gives a node with version 0.0.
VxlkVersionNode* ParseVxlkVersionList(LPCSTR text) {
  if (!text) return nullptr;
  VxlkVersionNode* first = nullptr;
  VxlkVersionNode** tail = &first;
  const char* p = text;
  for (;;) {
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (*end && *end != ',') ++end;
    const char* last = end;
    while (last > p && IsBlank(last[-1])) --last;
    const bool more = *end == ',';
    // An empty field before a comma still gets a node, so that later names keep their phase
    // position: "VERSION_3_0,,VERSION_4_0" gives 3.0, 0.0, 4.0. Nothing after the last comma adds
    // no node.
    if (last > p || more) {
      // calloc leaves next null, so the list is terminated after each append, and the extra zero
      // byte of the name ends the text that memcpy copies.
      auto* node = static_cast<VxlkVersionNode*>(std::calloc(1, sizeof(VxlkVersionNode)));
      char* name = node ? static_cast<char*>(std::calloc(static_cast<size_t>(last - p) + 1, 1)) : nullptr;
      if (!name) {  // out of memory: the nodes parsed so far
        std::free(node);
        return first;
      }
      std::memcpy(name, p, static_cast<size_t>(last - p));
      node->name = name;
      node->version = VxlkVersionOfName(name);
      *tail = node;
      tail = &node->next;
    }
    if (!more) break;
    p = end + 1;
  }
  return first;
}

void FreeVxlkVersionList(VxlkVersionNode* list) {
  while (list) {
    VxlkVersionNode* next = list->next;
    std::free(list->name);
    std::free(list);
    list = next;
  }
}

double GetVxlkVersionAt(const VxlkVersionNode* list, LONG index) {
  if (!list) return 0.0;
  if (!list->next || index < 0) return list->version;
  for (LONG i = 0; list; ++i, list = list->next)
    if (i == index) return list->version;
  return 0.0;
}

BOOL HasPerPhaseVxlkVersions(LPCSTR text) {
  VxlkVersionNode* list = ParseVxlkVersionList(text);
  BOOL several = list && list->next;
  FreeVxlkVersionList(list);
  return several;
}

// A null or unknown phase key becomes index -1 and so selects the first version.
double GetVxlkVersionForPhase(const FeatureRecord* record, const DeviceOptionTable* table, LPCSTR machineKey,
                              LPCSTR phaseKey) {
  LONG phase = phaseKey ? FindOpMachinePhaseIndex(table, phaseKey) : -1;
  LPCSTR text = FindModelVxlkVersionText(record, machineKey);
  if (!machineKey || !text) return 0.0;
  VxlkVersionNode* list = ParseVxlkVersionList(text);
  double version = GetVxlkVersionAt(list, phase);
  FreeVxlkVersionList(list);
  return version;
}

double GetDeviceVxlkVersion(const FeatureRecord* record, const DevOption* dev, const DeviceOptionTable* table) {
  return GetVxlkVersionForPhase(record, table, GetSelectedOpMachineOptionKey(table, dev),
                                GetSelectedOpMachinePhaseOptionKey(table, dev));
}

// Each answer takes 64 bytes, the key in the first 32 and the value in the next 32: answer 1 has
// its key at byte 64 and its value at 96. The last answer for a key wins.
double GetVxlkVersionFromOptionAnswers(const FeatureRecord* record, const DeviceOptionTable* table,
                                       const BYTE* answers, LONG count) {
  char machine[33] = {}, phase[33] = {};
  for (LONG i = 0; answers && i < count; ++i) {
    const char* key = reinterpret_cast<const char*>(answers + 64 * i);
    const char* answer = key + 32;
    if (lstrcmpiA(key, "OpMachine") == 0) lstrcpynA(machine, answer, 33);
    if (lstrcmpiA(key, "OpMachinePhase") == 0) lstrcpynA(phase, answer, 33);
  }
  // An empty buffer is passed as null: without a machine the result is 0.0, without a phase the
  // first version.
  return GetVxlkVersionForPhase(record, table, machine[0] ? machine : nullptr, phase[0] ? phase : nullptr);
}

BOOL IsVxlkVersionOutsideKnownSet(double version) {
  for (double known : kKnownSet)
    if (version == known) return FALSE;
  return TRUE;
}
