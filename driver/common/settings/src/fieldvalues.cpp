#include "fieldvalues.h"

#include <cstring>
#include <vector>

std::u16string WideKey(const std::string& key) {
  std::u16string w;
  for (char c : key) w += (char16_t)(uint8_t)c;
  return w;
}

BOOL WriteFieldValue(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, const void* base, const StoredField& f) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + f.offset;
  if (f.IsInteger()) return SetSettingsInt(doc, section, key, (LONG)(int32_t)ReadStoredInt(base, f));
  if (f.kind == StoredField::kWChar) {
    std::u16string text;
    for (size_t i = 0; i + 1 < f.size; i += 2) {
      char16_t c = (char16_t)(p[i] | (p[i + 1] << 8));
      if (!c) break;
      text += c;
    }
    return SetSettingsQuotedString(doc, section, key, text.c_str());
  }
  if (f.kind == StoredField::kChar) {
    std::string text(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), f.size));
    return SetSettingsAnsiString(doc, section, key, text.c_str());
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL ReadFieldValue(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, void* base, const StoredField& f) {
  uint8_t* p = static_cast<uint8_t*>(base) + f.offset;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One lookup: a missing key or an empty value leaves the field.
  const SettingsLine* line = FindSettingsKey(FindSettingsSection(doc, section), key);
  if (!line || line->value.empty()) return TRUE;
  if (f.IsInteger()) {
    WriteStoredInt(base, f, SettingsValueToInt(line->value));
    return TRUE;
  }
  if (f.kind == StoredField::kWChar) {
    // Through an aligned buffer: the field may start at an odd offset.
    WCHAR text[kSettingsKeyValueMax + 1];
    size_t chars = f.size / 2;
    if (chars == 0 || chars > kSettingsKeyValueMax + 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    UnquoteSettingsValue(line->value, text, chars);
    memcpy(p, text, f.size);
    return TRUE;
  }
  if (f.kind == StoredField::kChar) {
    std::vector<char> text(f.size);
    if (!GetSettingsAnsiString(doc, section, key, text.data(), text.size())) return FALSE;
    memcpy(p, text.data(), strnlen(text.data(), text.size() - 1) + 1);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
