// The "OEMDEV" section of a settings document: one key per carried field of the private
// document block, in a fixed order (oemdev_keys.txt), each key naming its field in the block's
// field table. Presets and settings files both use it; the mode, the section flags, the
// fixed-setting list and the model's feature switches decide which keys travel and how.
#pragma once

#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "settingsdocument.h"

enum OEMDevKeyRule : uint8_t {
  kOEMDevAlways,
  kOEMDevPresetOnly,
  kOEMDevSettingsOnly,
  kOEMDevFlag0,
  kOEMDevFlag1,
  kOEMDevFlag2,
  kOEMDevSelectColor,
  kOEMDevEtcType2,
  kOEMDevShift1,
  kOEMDevShift2,
  kOEMDevCopyProtect,
};

// The values an integer key may hold besides its field's type.
enum OEMDevKeyRange : uint8_t {
  kOEMDevRangeOfType,  // any value of the field's type
  kOEMDevRangeFixed,   // the row's own minimum and maximum
  kOEMDevRangeCopies,  // the model's copies range
};

struct OEMDevKey {
  const char* key;
  OEMDevKeyRule rule;
  const StoredField* field;  // the block field the key names
  const WCHAR* wideKey;      // the key as the document holds it
  OEMDevKeyRange range;
  int32_t minimum, maximum;  // kOEMDevRangeFixed
};

// The key table in writing order, resolved against the block's field table once.
const OEMDevKey* OEMDevKeyTable(size_t* count);

// The tray index of a tray code (0 to 9, or 10 when no paper-type record has it): the sheet's
// GetTrayIndex, given by the caller so that this library stays free of the dialogs.
typedef LONG (*OEMDevTrayIndexFunction)(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);

// What of the model steers the section.
struct OEMDevModel {
  const FeatureRecord* features = nullptr;  // null: every switch off
  OEMDevTrayIndexFunction trayIndex = nullptr;  // null: the paper-type records searched directly
};

// The index in PTInfoEach whose nValue equals the tray code, or 10.
LONG FindPaperTypeRecord(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);

constexpr const WCHAR kOEMDevSectionName[] = u"OEMDEV";

// Writes the block into the document's "OEMDEV" section (write nonzero) or reads the section
// into the block. settingsMode nonzero for settings files, zero for presets. flags: at least
// three section-flag bytes, used when reading. fixSettings: the printer's locked settings or
// null, used when reading. Every key is tried; the result is FALSE with the last failure's
// error when any key failed. An integer beyond its field's type or its key's range fails its
// key (the field keeps its value) and is named in SettingsProblem.
BOOL SerializeOEMDevSection(SettingsDocument* doc, DocDMode* block, BOOL write, BOOL settingsMode, const BYTE* flags,
                            const FixSettingList* fixSettings, const OEMDevModel& model);
