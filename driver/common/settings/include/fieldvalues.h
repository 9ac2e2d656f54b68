// One field of a byte-packed record moved to or from a settings document key, by the field's
// kind: integers widened by their signedness (32-bit ones as signed), wide texts as quoted texts
// cut to the field, narrow texts through the ANSI code page.
#pragma once

#include <cstdint>
#include <string>

#include "settingsdocument.h"
#include "storedfield.h"

// The values an integer key may hold.
struct SettingsRange {
  int64_t minimum;
  int64_t maximum;
};

// What an integer field holds: its type's values (a 32-bit unsigned field also takes the
// negative form in which documents write it).
SettingsRange StoredFieldRange(const StoredField& field);

BOOL WriteFieldValue(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, const void* base, const StoredField& field);
// A missing key, or one with an empty value, leaves the field and succeeds. An integer beyond
// the field's type, or beyond `range` when one is given, fails with ERROR_INVALID_DATA and
// leaves the field; a narrow text that does not fit fails with ERROR_INSUFFICIENT_BUFFER and
// keeps the field's bytes. Each failure names the key in SettingsProblem.
BOOL ReadFieldValue(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, void* base, const StoredField& field,
                    const SettingsRange* range = nullptr);

// A count key of a list: false when the key is missing or empty. A value outside 0 to
// `maximum` fails the key (ERROR_INVALID_DATA, the key named in SettingsProblem, *failed set)
// and reads as missing.
bool ReadSettingsCount(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, uint32_t maximum, uint32_t* count,
                       bool* failed);

// Records that a key's value was refused: "[section] key=value: why".
void NoteKeyProblem(LPCWSTR section, LPCWSTR key, std::u16string_view value, const std::string& why);

// A settings-document key and the field of a record that it carries.
struct SettingsField {
  const char* key;
  StoredField field;
};

// The key of a member of a record known to the compiler (records under 64 KiB).
#define SETTINGS_FIELD(Type, member, key, kind)                                                       \
  SettingsField {                                                                                     \
    key, StoredField {                                                                                \
      (uint16_t)offsetof(Type, member), (uint16_t)sizeof(((Type*)nullptr)->member), StoredField::kind, 0, 0 \
    }                                                                                                 \
  }

// Collects the outcome of many keys: the section fails with the last failing key's error.
struct SectionOutcome {
  bool failed = false;
  DWORD lastError = 0;
  void Record(BOOL ok) {
    if (ok) return;
    failed = true;
    lastError = GetLastError();
    if (!lastError) lastError = ERROR_INVALID_DATA;
  }
  void Fail(DWORD error) {
    failed = true;
    lastError = error;
  }
  BOOL Result() const {
    if (failed) SetLastError(lastError);
    return !failed;
  }
};

std::u16string WideKey(const std::string& key);
