// One field of a byte-packed record moved to or from a settings document key, by the field's
// kind: integers widened by their signedness (32-bit ones as signed) and cut back to their
// width, wide texts as quoted texts cut to the field, narrow texts through the ANSI code page.
#pragma once

#include <string>

#include "settingsdocument.h"
#include "storedfield.h"

BOOL WriteFieldValue(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, const void* base, const StoredField& field);
// A missing key, or one with an empty value, leaves the field and succeeds. A narrow text that
// does not fit fails with ERROR_INSUFFICIENT_BUFFER and keeps the field's bytes.
BOOL ReadFieldValue(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, void* base, const StoredField& field);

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
