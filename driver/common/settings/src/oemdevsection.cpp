#include "oemdevsection.h"

#include <cstring>
#include <string>
#include <vector>

#include "wstr.h"

namespace {

const struct {
  const char* key;
  OEMDevKeyRule rule;
} kKeyRows[] = {
#include "oemdev_keys.inc"
};

std::vector<OEMDevKey> ResolveKeys() {
  std::vector<OEMDevKey> keys;
  for (const auto& row : kKeyRows) {
    const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, row.key);
    // A key without a field is a fault of the two tables, caught by the tests; it is skipped.
    if (f) keys.push_back({row.key, row.rule, f});
  }
  return keys;
}

const StoredField& FieldOf(const char* key) {
  static const StoredField kNone{};
  const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, key);
  return f ? *f : kNone;
}

std::u16string Wide(const char* s) {
  std::u16string w;
  while (*s) w += (char16_t)(uint8_t)*s++;
  return w;
}

bool Type2(LONG v) { return v == 2; }

struct Switches {
  bool copyProtectType2 = false;
  bool imageShiftType2 = false;
  bool colorAdjustType2 = false;
  bool mediaTypeDetail = false;
  bool paperSourceTraySetting = false;
};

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
    case kOEMDevSelectColor: return !(fix && IsKeyInFixSetting(fix, "SelectColor"));
    default: return true;
  }
}

struct Outcome {
  DWORD lastError = 0;
  bool failed = false;
  void Record(BOOL ok) {
    if (ok) return;
    failed = true;
    lastError = GetLastError();
    if (lastError == 0) lastError = ERROR_INVALID_DATA;
  }
};

BOOL WriteKey(SettingsDocument* doc, const DocDMode* block, const OEMDevKey& k) {
  const StoredField& f = *k.field;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(block) + f.offset;
  std::u16string key = Wide(k.key);
  if (f.IsInteger()) {
    return SetSettingsInt(doc, kOEMDevSectionName, key.c_str(), (LONG)(int32_t)ReadStoredInt(block, f));
  }
  if (f.kind == StoredField::kWChar) {
    std::u16string text;
    for (size_t i = 0; i + 1 < f.size; i += 2) {
      char16_t c = (char16_t)(p[i] | (p[i + 1] << 8));
      if (!c) break;
      text += c;
    }
    return SetSettingsQuotedString(doc, kOEMDevSectionName, key.c_str(), text.c_str());
  }
  std::string text(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), f.size));
  return SetSettingsAnsiString(doc, kOEMDevSectionName, key.c_str(), text.c_str());
}

BOOL ReadKey(const SettingsDocument* doc, DocDMode* block, const OEMDevKey& k) {
  const StoredField& f = *k.field;
  uint8_t* p = reinterpret_cast<uint8_t*>(block) + f.offset;
  std::u16string key = Wide(k.key);
  if (!HasSettingsKey(doc, kOEMDevSectionName, key.c_str())) return TRUE;
  if (f.IsInteger()) {
    LONG v = 0;
    if (!GetSettingsInt(doc, kOEMDevSectionName, key.c_str(), &v)) return FALSE;
    WriteStoredInt(block, f, v);
    return TRUE;
  }
  if (f.kind == StoredField::kWChar) {
    // Read into an aligned buffer first: the field may start at an odd offset.
    std::vector<WCHAR> text(f.size / 2);
    memcpy(text.data(), p, f.size);
    if (!GetSettingsQuotedString(doc, kOEMDevSectionName, key.c_str(), text.data(), text.size())) return FALSE;
    memcpy(p, text.data(), f.size);
    return TRUE;
  }
  // An ANSI text that does not fit keeps the field's old bytes.
  std::vector<char> text(f.size);
  if (!GetSettingsAnsiString(doc, kOEMDevSectionName, key.c_str(), text.data(), text.size())) return FALSE;
  memcpy(p, text.data(), strnlen(text.data(), text.size() - 1) + 1);
  return TRUE;
}

// Restores the copy-protect pair however the write ends.
struct CopyProtectGuard {
  DocDMode* block;
  uint8_t protect, operation;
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
  Outcome outcome;
  if (write) {
    const StoredField& protect = FieldOf("bCopyProtect");
    const StoredField& operation = FieldOf("nCSE_CopyProtectOp");
    CopyProtectGuard guard{block, (uint8_t)ReadStoredInt(block, protect), (uint8_t)ReadStoredInt(block, operation)};
    if (sw.copyProtectType2 && guard.protect != 0 && guard.operation == 2) WriteStoredInt(block, protect, 0);
    for (size_t i = 0; i < count; ++i) {
      if (!Carried(keys[i], settingsMode != 0, sw)) continue;
      BOOL ok;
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
        ok = ReadKey(doc, block, k);
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ok = FALSE;
      }
      outcome.Record(ok);
      // Without the paper types of the sources, the paper type follows the chosen source.
      if (k.field == &defaultSource && !flags[2] && !sw.mediaTypeDetail && sw.paperSourceTraySetting) {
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
    if (out == 356 || out == 357) {
      WriteStoredInt(block, FieldOf("sizOutPaper.cx"), ReadStoredInt(block, FieldOf("sizPaper.cx")));
      WriteStoredInt(block, FieldOf("sizOutPaper.cy"), ReadStoredInt(block, FieldOf("sizPaper.cy")));
    }
  }
  if (outcome.failed) {
    SetLastError(outcome.lastError);
    return FALSE;
  }
  return TRUE;
}
