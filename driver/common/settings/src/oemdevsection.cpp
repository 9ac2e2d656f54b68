/*
 * Carries the private document block to or from its section of a settings document, driven by a
 * key table that is resolved once against the DocDMode fields. For each table row, Carried decides
 * from the mode and the model whether the key travels; when reading, Readable also consults the
 * section flags and the fixed settings. A failing key is recorded and the loop goes on, so one bad
 * value does not stop the rest. Writing may alter the block for a moment, so it needs a writable
 * block that no other thread is using.
 */
#include "oemdevsection.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fieldvalues.h"
#include "wstr.h"

namespace {

struct KeyRow {
  uint16_t keyAt;  // offset of the key in kKeyText
  OEMDevKeyRule rule;
  OEMDevKeyRange range;
  int32_t minimum, maximum;
};

#include "oemdev_keys.inc"

std::vector<OEMDevKey> ResolveKeys() {
  // The keys handed out point into these strings. The reserve above the row count keeps the vector
  // from reallocating, which could move short strings and leave earlier wideKey pointers dangling.
  static std::vector<std::u16string> wide;  // lives as long as the table
  wide.reserve(std::size(kKeyRows));
  std::vector<OEMDevKey> keys;
  for (const KeyRow& row : kKeyRows) {
    const char* key = kKeyText + row.keyAt;
    const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, key);
    // A key without a field is a fault of the two tables, caught by the tests; it is skipped.
    if (!f) continue;
    wide.push_back(WideKey(key));
    keys.push_back({key, row.rule, f, wide.back().c_str(), row.range, row.minimum, row.maximum});
  }
  return keys;
}

// For a known key this returns the table's own element, not a copy, so its address can be compared
// with OEMDevKey::field. An unknown key gives an empty field.
const StoredField& FieldOf(const char* key) {
  static const StoredField kNone{};
  const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, key);
  return f ? *f : kNone;
}

bool Type2(LONG v) { return v == 2; }

struct Switches {
  bool copyProtectType2 = false;
  bool imageShiftType2 = false;
  bool colorAdjustType2 = false;
  bool mediaTypeDetail = false;
  bool paperSourceTraySetting = false;
};

// Without a feature record every switch stays false: the kOEMDevShift1 keys are carried, while the
// kOEMDevShift2 and kOEMDevEtcType2 keys are not.
Switches SwitchesOf(const FeatureRecord* r) {
  Switches s;
  if (!r) return s;
  s.copyProtectType2 = Type2(r->CopyProtect);
  s.imageShiftType2 = Type2(r->ImageShiftType);
  s.colorAdjustType2 = r->Dlg_ColorAdjust != 0 && Type2(r->Dlg_ColorAdjust_Type);
  s.mediaTypeDetail = r->MediaTypeDetail != 0;
  s.paperSourceTraySetting = r->PaperSourceTraySetting != 0;
  return s;
}

// Whether the key travels at all in this mode with this model.
bool Carried(const OEMDevKey& k, bool settingsMode, const Switches& s) {
  // The two shift rules exclude each other, so one of the two key sets travels for a given model.
  // Rules that depend on flags fall to the default here, which means they are always written and
  // are filtered only on reading.
  switch (k.rule) {
    case kOEMDevPresetOnly: return !settingsMode;
    case kOEMDevSettingsOnly: return settingsMode;
    case kOEMDevEtcType2: return s.colorAdjustType2;
    case kOEMDevShift1: return !s.imageShiftType2;
    case kOEMDevShift2: return s.imageShiftType2;
    default: return true;
  }
}

// Whether a carried key is read in this call.
bool Readable(const OEMDevKey& k, const BYTE* flags, const FixSettingList* fix) {
  switch (k.rule) {
    case kOEMDevFlag0: return flags[0] != 0;
    case kOEMDevFlag1: return flags[1] != 0;
    case kOEMDevFlag2: return flags[2] != 0;
    // A colour choice named in the fixed settings keeps its value in the block, whatever the
    // document says.
    case kOEMDevSelectColor: return !(fix && IsKeyInFixSetting(fix, "SelectColor"));
    default: return true;
  }
}

BOOL WriteKey(SettingsDocument* doc, const DocDMode* block, const OEMDevKey& k) {
  return WriteFieldValue(doc, kOEMDevSectionName, k.wideKey, block, *k.field);
}

BOOL ReadKey(const SettingsDocument* doc, DocDMode* block, const OEMDevKey& k, const FeatureRecord* model) {
  SettingsRange range{};
  switch (k.range) {
    // No range is passed, so only the limits of the field's type apply.
    case kOEMDevRangeOfType: return ReadFieldValue(doc, kOEMDevSectionName, k.wideKey, block, *k.field);
    case kOEMDevRangeFixed: range = {k.minimum, k.maximum}; break;
    case kOEMDevRangeCopies: {
      LONG low = 0, high = 0;
      GetModelCopiesRange(model, &low, &high);
      range = {low, high};
      break;
    }
  }
  return ReadFieldValue(doc, kOEMDevSectionName, k.wideKey, block, *k.field, &range);
}

// Restores the copy-protect pair however the write ends.
struct CopyProtectGuard {
  DocDMode* block;
  uint8_t protect, operation;
  // Runs at the end of the write branch, also when an exception leaves it, so the caller gets its
  // block back with both values unchanged.
  ~CopyProtectGuard() {
    WriteStoredInt(block, FieldOf("bCopyProtect"), protect);
    WriteStoredInt(block, FieldOf("nCSE_CopyProtectOp"), operation);
  }
};

}  // namespace

const OEMDevKey* OEMDevKeyTable(size_t* count) {
  static const std::vector<OEMDevKey> keys = ResolveKeys();
  if (count) *count = keys.size();
  return keys.data();
}

// Returns the first matching record, or 10, one past the last, when there is none; the caller has
// to test the index before using it.
LONG FindPaperTypeRecord(const FeatureRecord*, LONG trayCode, const DocDMode* doc) {
  for (LONG i = 0; i < 10; ++i) {
    if (doc->PTInfoEach[i].nValue == trayCode) return i;
  }
  return 10;
}

BOOL SerializeOEMDevSection(SettingsDocument* doc, DocDMode* block, BOOL write, BOOL settingsMode, const BYTE* flags,
                            const FixSettingList* fixSettings, const OEMDevModel& model) {
  if (!doc || !block || (!write && !flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t count = 0;
  const OEMDevKey* keys = OEMDevKeyTable(&count);
  Switches sw = SwitchesOf(model.features);
  SectionOutcome outcome;
  if (write) {
    const StoredField& protect = FieldOf("bCopyProtect");
    const StoredField& operation = FieldOf("nCSE_CopyProtectOp");
    CopyProtectGuard guard{block, (uint8_t)ReadStoredInt(block, protect), (uint8_t)ReadStoredInt(block, operation)};
    // With type 2 copy protection, an active bCopyProtect whose operation is 2 is written as 0.
    // The operation itself is still written as 2, and the guard puts bCopyProtect back afterwards.
    if (sw.copyProtectType2 && guard.protect != 0 && guard.operation == 2) WriteStoredInt(block, protect, 0);
    for (size_t i = 0; i < count; ++i) {
      if (!Carried(keys[i], settingsMode != 0, sw)) continue;
      BOOL ok;
      // Building key and value text can run out of memory. Catching that here turns it into a
      // failure of this one key instead of an exception out of the serialiser.
      try {
        ok = WriteKey(doc, block, keys[i]);
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ok = FALSE;
      }
      outcome.Record(ok);
    }
  } else {
    const StoredField& defaultSource = FieldOf("nDefaultSource");
    for (size_t i = 0; i < count; ++i) {
      const OEMDevKey& k = keys[i];
      if (!Carried(k, settingsMode != 0, sw) || !Readable(k, flags, fixSettings)) continue;
      BOOL ok;
      try {
        ok = ReadKey(doc, block, k, model.features);
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ok = FALSE;
      }
      outcome.Record(ok);
      // Without the paper types of the sources, the paper type follows the chosen source.
      if (k.field == &defaultSource && !flags[2] && !sw.mediaTypeDetail && sw.paperSourceTraySetting) {
        // Uses the source now in the block, even if its key was missing or refused. If source 4 is
        // found in record 2, "PTInfoEach[2].nPaperType2" is copied to nMediaType. As this happens
        // in the middle of the loop, an nMediaType key later in the table would still replace it.
        LONG source = (LONG)ReadStoredInt(block, defaultSource);
        if (source != 7) {
          OEMDevTrayIndexFunction find = model.trayIndex ? model.trayIndex : FindPaperTypeRecord;
          LONG index = find(model.features, source, block);
          if (index >= 0 && index < 10) {
            std::string key = "PTInfoEach[" + std::to_string(index) + "].nPaperType2";
            const StoredField& type = FieldOf(key.c_str());
            WriteStoredInt(block, FieldOf("nMediaType"), ReadStoredInt(block, type));
          }
        }
      }
    }
    // The two output sizes that follow the input paper take its size.
    LONG out = (LONG)(uint16_t)ReadStoredInt(block, FieldOf("nOutPaperSize"));
    // Must come after the loop, when sizPaper has its final value: with code 356 and a sizPaper of
    // 2100 by 2970, sizOutPaper becomes 2100 by 2970 whatever its own keys held.
    if (out == 356 || out == 357) {
      WriteStoredInt(block, FieldOf("sizOutPaper.cx"), ReadStoredInt(block, FieldOf("sizPaper.cx")));
      WriteStoredInt(block, FieldOf("sizOutPaper.cy"), ReadStoredInt(block, FieldOf("sizPaper.cy")));
    }
  }
  return outcome.Result();
}
