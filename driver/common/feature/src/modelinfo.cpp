// The model information of the feature record: "DevInfo", "MachineInfo", "PaperSizeFigure".
#include <cstring>

#include "featurerecord.h"
#include "sectionaccess.h"

using feature::KeyEqualsNoCase;

namespace {

#pragma pack(push, 1)
// Mirrors the bytes in the file: 32 for the name and 4 for each number make 40. ReadMachineInfo
// reads it as one block, so packing and field order must not change; the assert catches only a
// change of size.
struct MachineRecord {  // one machine of "MachineInfo" in the data file
  CHAR name[32];
  LONG itemCount;
  DWORD items;  // file offset of itemCount consecutive MachineInfoItem records
};
#pragma pack(pop)
static_assert(sizeof(MachineRecord) == 40);

// Text that is none of the three named units gives PPM.
BYTE PrintRateUnit(LPCSTR value) {
  if (KeyEqualsNoCase(value, "CPS")) return PRINT_RATE_UNIT_CPS;
  if (KeyEqualsNoCase(value, "LPM")) return PRINT_RATE_UNIT_LPM;
  if (KeyEqualsNoCase(value, "IPM")) return PRINT_RATE_UNIT_IPM;
  return PRINT_RATE_UNIT_PPM;
}

}  // namespace

// A key that does not occur leaves its field as it was, so defaults have to be set before this
// call. If a key occurs twice, the later value wins.
void ReadDevInfo(FeatureRecord* record, DriverDataFile* file) {
  if (!record) return;
  feature::ForEachSetting(file, "DevInfo", [&](LPCSTR key, LPCSTR value) {
    if (KeyEqualsNoCase(key, "PrintRatePPM")) record->PrintRatePPM = ParseSignedDecimal(value);
    else if (KeyEqualsNoCase(key, "PrintRate")) record->PrintRate = ParseSignedDecimal(value);
    else if (KeyEqualsNoCase(key, "PrintableWidth"))
      record->PrintableWidth = ParseSignedDecimal(value);
    else if (KeyEqualsNoCase(key, "PrintRateUnit")) record->PrintRateUnit = PrintRateUnit(value);
    else if (KeyEqualsNoCase(key, "MachineEncryption"))
      record->MachineEncryption = KeyEqualsNoCase(value, "AES") ? 1 : 2;
    else if (KeyEqualsNoCase(key, "dmColor"))
      record->ColorKind = KeyEqualsNoCase(value, "DMCOLOR_COLOR") ? 1 : 2;
    else if (KeyEqualsNoCase(key, "Staple")) record->DevStaple = KeyEqualsNoCase(value, "TRUE");
    else if (KeyEqualsNoCase(key, "ColorDevice"))
      record->ColorDevice = KeyEqualsNoCase(value, "TRUE");
    else if (KeyEqualsNoCase(key, "PDLType")) {
      // Both parts are cleared first, so a part that ParseNumberPair does not write reads 0 and
      // not an earlier version.
      record->PdlVersionMajor = 0;
      record->PdlVersionMinor = 0;
      ParseNumberPair(value, &record->PdlVersionMajor, &record->PdlVersionMinor);
    }
  });
}

void ReadMachineInfo(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "MachineInfo", &section)) return;
  DWORD count = feature::EntryCount(file, section);
  auto* machines =
      static_cast<MachineInfoEntry*>(feature::AllocRows(count + 1, sizeof(MachineInfoEntry)));
  if (!machines) return;
  record->Machines = machines;
  // The count includes the end row: three machines in the file give 4. Code that walks the rows
  // stops at the empty name.
  record->MachineCount = static_cast<LONG>(count + 1);
  for (DWORD i = 0; i < count; ++i) {
    MachineRecord m{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at == 0 || !ReadDriverDataBlock(file, at, sizeof(m), &m)) continue;
    feature::CopyText(machines[i].name, sizeof(machines[i].name), m.name, sizeof(m.name));
    // A negative count is taken as 0 first. The count comes from the file, so it is bounded
    // against the items' offset and record size before it decides how much is allocated.
    DWORD items = feature::BoundedCount(file, m.itemCount < 0 ? 0 : m.itemCount, m.items,
                                        sizeof(MachineInfoItem));
    auto* block =
        static_cast<MachineInfoItem*>(feature::AllocRows(items + 1, sizeof(MachineInfoItem)));
    if (!block) continue;  // the machine keeps no items and a count of 0
    machines[i].items = block;
    // As with the machines, the end row is counted, so two items give 3.
    machines[i].itemCount = static_cast<LONG>(items + 1);
    for (DWORD k = 0; k < items; ++k) {
      MachineInfoItem item{};
      // After a failed read the items already copied stay, and the empty key of the next row ends
      // the list there.
      if (!ReadDriverDataBlock(file, m.items + k * sizeof(item), sizeof(item), &item)) break;
      feature::CopyText(block[k].key, sizeof(block[k].key), item.key, sizeof(item.key));
      feature::CopyText(block[k].value, sizeof(block[k].value), item.value, sizeof(item.value));
    }
  }
}

void ReadPaperSizeFigure(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  // Reset first, so a missing section or a missing "FigureType" gives 0.
  record->MfpFigure = 0;
  feature::ForEachSetting(file, "PaperSizeFigure", [&](LPCSTR key, LPCSTR value) {
    if (KeyEqualsNoCase(key, "FigureType")) record->MfpFigure = KeyEqualsNoCase(value, "MFP");
  });
}

// Needs the rows of ReadMachineInfo. It overwrites the width that ReadDevInfo may have set, so it
// has to run after both.
BOOL ApplyMachinePrintableWidth(FeatureRecord* record, LPCSTR machineName) {
  if (!record || !record->Machines || !machineName) return FALSE;
  for (const MachineInfoEntry* m = record->Machines; m->name[0]; ++m) {
    // A machine of the right name but without items is passed over, and a later one with the same
    // name can still match.
    if (!KeyEqualsNoCase(m->name, machineName) || !m->items) continue;
    for (const MachineInfoItem* item = m->items; item->key[0]; ++item) {
      if (!KeyEqualsNoCase(item->key, "PrintableWidth")) continue;
      record->PrintableWidth = ParseSignedDecimal(item->value);
      return TRUE;
    }
    // The first matching machine that has items decides. If it lists no width, the record keeps
    // its value and FALSE is returned.
    return FALSE;
  }
  return FALSE;
}
