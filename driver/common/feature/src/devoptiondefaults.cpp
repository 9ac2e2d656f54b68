// The data file's defaults of the device-option block, and the fixed settings.
#include <cstddef>
#include <cstring>

#include "deviceoptions.h"
#include "mediatypes.h"
#include "recordlayout.h"
#include "sectionaccess.h"

namespace {

// The low 16 bits of the value of the section's default option entry; false when the section
// is absent.
bool SectionDefaultValue(DriverDataFile* file, LPCSTR name, SHORT* value) {
  // An absent section leaves *value as the caller had it. A section that is present but has no
  // default entry stores 0 and still returns true.
  feature::SectionInfo section;
  if (!feature::OpenSection(file, name, &section)) return false;
  LONG v = 0;
  if (section.descriptor.defaultEntry != 0)
    ReadDriverDataInt(file, section.descriptor.defaultEntry + offsetof(DriverDataOptionRecord, value), &v);
  *value = static_cast<SHORT>(v);
  return true;
}

// The paper id of the "PaperSize" entry with the given key, or of the section's default entry.
bool DefaultPaperId(DriverDataFile* file, LPCSTR key, SHORT* id) {
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "PaperSize", &section)) return false;
  // The default entry stands unless a key is given and found below, so an unknown key falls back
  // to it.
  DWORD chosen = section.descriptor.defaultEntry;
  if (key && key[0]) {
    DWORD count = feature::EntryCount(file, section);
    for (DWORD i = 0; i < count; ++i) {
      DWORD at = feature::EntryOffset(file, section, i);
      LONG keyOffset = 0;
      CHAR entryKey[128];
      // An entry whose key cannot be read is passed over, and the search goes on.
      if (at == 0 || !ReadDriverDataInt(file, at + offsetof(PaperRecordHead, key), &keyOffset)) continue;
      if (feature::ReadKeyText(file, static_cast<DWORD>(keyOffset), entryKey, sizeof(entryKey)) &&
          feature::KeyEqualsNoCase(entryKey, key)) {
        chosen = at;
        break;
      }
    }
  }
  LONG v = 0;
  if (chosen != 0) ReadDriverDataInt(file, chosen + offsetof(PaperRecordHead, value), &v);
  *id = static_cast<SHORT>(v);
  return true;
}

}  // namespace

// Overwrites the block field by field and leaves alone what the data file says nothing about, so
// target should already hold usable values.
void LoadDevOptionDefaults(DriverDataFile* file, LPCSTR defaultPaperKey,
                           const FeatureRecord* record, DevOption* target) {
  if (!target || !file) return;
  SHORT paper = 0, type = 0, weight = 0, color = 0, punched = 0;
  DefaultPaperId(file, defaultPaperKey, &paper);
  SectionDefaultValue(file, "MediaType", &type);
  SectionDefaultValue(file, "MediaWeight", &weight);
  SectionDefaultValue(file, "MediaColor", &color);
  SectionDefaultValue(file, "MediaPrePunched", &punched);
  // Every tray gets the same defaults. A 0 means the section or its default is missing, and the
  // tray keeps its own value.
  for (TrayRecord& tray : target->Tray) {
    if (paper) tray.PaperSize = paper;
    if (type) tray.PaperType = type;
    if (weight) tray.PaperWeight = weight;
    if (color) tray.PaperColor = color;
    // Writes just the first byte of the field; its other bytes keep what they held.
    if (punched) reinterpret_cast<BYTE*>(&tray.PaperPrePunched)[0] = static_cast<BYTE>(punched);
  }

  CHAR unitKey[128];
  if (ReadSectionDefaultKey(file, "MediaType_WeightUnitDev", unitKey, sizeof(unitKey))) {
    LONG unit = FindWeightUnitIndex(unitKey);
    // An unknown unit key gives a negative index and leaves the unit unchanged.
    if (unit >= 0) target->byWeightUnitDev = static_cast<BYTE>(unit);
  }

  // The block's own field is passed directly, so a present section without a default entry sets it
  // to 0, while an absent section leaves it.
  SectionDefaultValue(file, "AutoAcquisition", &target->nAutoAcquisition);
  SectionDefaultValue(file, "EMFSpool", &target->nEMFSpool);
  SectionDefaultValue(file, "EncryptionKey", &target->nEncryptionKey);
  SectionDefaultValue(file, "ConfirmFaxNumber", &target->nConfirmFaxNumber);
  // In mode 2 the device option "OpFixSecurePrint" carries the setting, so the block's field is
  // cleared. In mode 1 the field itself carries it. IsSecurePrintFixed reads the two modes the
  // same way.
  if (record && record->FixSecurePrint == 2) target->nFixSecurePrint = 0;
  else if (record && record->FixSecurePrint == 1)
    SectionDefaultValue(file, "FixSecurePrint", &target->nFixSecurePrint);
  SectionDefaultValue(file, "PopupUserSettingDlg", &target->nPopupUserSettingDlg);
  if (record && record->Overlay_Shared == 1)
    SectionDefaultValue(file, "Overlay_Shared", &target->nOverlayShared);
}

BOOL IsKeyInFixSetting(const FixSettingList* list, LPCSTR key) {
  if (!list || !key) return FALSE;
  // At most 7 entries are examined, whatever the stored count says: a count of 9 still reads 7.
  DWORD count = list->count < 7 ? list->count : 7;
  for (DWORD i = 0; i < count; ++i) {
    CHAR entryKey[32];
    feature::CopyText(entryKey, sizeof(entryKey), list->entries[i].key, sizeof(entryKey));
    if (feature::KeyEqualsNoCase(entryKey, key)) return TRUE;
  }
  return FALSE;
}

// The table matters in mode 2 alone, and a null table then gives FALSE through IsDeviceOptionSet.
BOOL IsSecurePrintFixed(const FeatureRecord* record, const DevOption* devOption,
                        const DeviceOptionTable* table) {
  if (!record || !devOption) return FALSE;
  if (record->FixSecurePrint == 1) return devOption->nFixSecurePrint == 1;
  if (record->FixSecurePrint == 2)
    return IsDeviceOptionSet(devOption, table, "OpFixSecurePrint", "EnaOpFixSecurePrint");
  return FALSE;
}

BOOL IsSecurePrintFixedUnlessLocked(const FeatureRecord* record, const DevOption* devOption,
                                    const DeviceOptionTable* table, const FixSettingList* list) {
  if (!IsSecurePrintFixed(record, devOption, table)) return FALSE;
  // A null list holds no key, so the answer is then that of IsSecurePrintFixed.
  return IsKeyInFixSetting(list, "OutputMethod") ? FALSE : TRUE;
}

