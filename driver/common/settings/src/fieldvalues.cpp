/*
 * Moves single values between a settings document and a packed record, using a StoredField (kind,
 * offset, size) to find the bytes. WriteFieldValue turns a field into key text, and ReadFieldValue
 * does the reverse after checking the value against what the field can hold. A missing key or an
 * empty value is no error and leaves the field as it was. Refused integers and ANSI texts that do
 * not fit are noted through NoteKeyProblem before the call fails with the last error set.
 */
#include "fieldvalues.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wstr.h"

// Each char passes through uint8_t first, so a byte above 0x7F becomes 0x0080 to 0x00FF instead of
// being sign-extended to 0xFFxx.
std::u16string WideKey(const std::string& key) {
  std::u16string w;
  for (char c : key) w += (char16_t)(uint8_t)c;
  return w;
}

SettingsRange StoredFieldRange(const StoredField& f) {
  switch (f.kind) {
    case StoredField::kInt8: return {INT8_MIN, INT8_MAX};
    case StoredField::kUInt8: return {0, UINT8_MAX};
    case StoredField::kInt16: return {INT16_MIN, INT16_MAX};
    case StoredField::kUInt16: return {0, UINT16_MAX};
    case StoredField::kInt32: return {INT32_MIN, INT32_MAX};
    // The minimum is negative because WriteFieldValue writes integers as signed 32-bit values: a
    // stored 0xFFFFFFFF goes out as -1 and must be accepted when it comes back.
    case StoredField::kUInt32: return {INT32_MIN, UINT32_MAX};
    default: return {0, 0};
  }
}

void NoteKeyProblem(LPCWSTR section, LPCWSTR key, std::u16string_view value, const std::string& why) {
  if (value.size() > 40) value = value.substr(0, 40);
  NoteSettingsProblem("[" + Utf16ToUtf8(section ? section : u"") + "] " + Utf16ToUtf8(key ? key : u"") + "=" +
                      Utf16ToUtf8(std::u16string(value)) + ": " + why);
}

namespace {

std::string RangeText(const SettingsRange& r) {
  return "out of range (" + std::to_string(r.minimum) + " to " + std::to_string(r.maximum) + ")";
}

// The value of an integer key within a range; false (the problem noted) outside it.
bool CheckedInteger(LPCWSTR section, LPCWSTR key, std::u16string_view raw, const SettingsRange& range,
                    int64_t* value) {
  // Text that is not a number ends in the same range message as a number outside the limits.
  if (ParseSettingsInteger(raw, value) && *value >= range.minimum && *value <= range.maximum) return true;
  NoteKeyProblem(section, key, raw, RangeText(range));
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

}  // namespace

BOOL WriteFieldValue(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, const void* base, const StoredField& f) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + f.offset;
  if (f.IsInteger()) return SetSettingsInt(doc, section, key, (LONG)(int32_t)ReadStoredInt(base, f));
  if (f.kind == StoredField::kWChar) {
    std::u16string text;
    // Characters are put together from byte pairs, low byte first, because a packed field may
    // start at an odd offset. The loop stops at the terminator or at the end of the field, so an
    // unterminated field is not overrun.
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

BOOL ReadFieldValue(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, void* base, const StoredField& f,
                    const SettingsRange* range) {
  uint8_t* p = static_cast<uint8_t*>(base) + f.offset;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One lookup: a missing key or an empty value leaves the field.
  const SettingsLine* line = FindSettingsKey(FindSettingsSection(doc, section), key);
  if (!line || !line->valueLength) return TRUE;
  if (f.IsInteger()) {
    // A caller's range can only narrow the range of the type: 0 to 1000 on a kUInt8 field gives 0
    // to 255.
    SettingsRange allowed = StoredFieldRange(f);
    if (range) {
      allowed.minimum = std::max(allowed.minimum, range->minimum);
      allowed.maximum = std::min(allowed.maximum, range->maximum);
    }
    int64_t value = 0;
    if (!CheckedInteger(section, key, line->Value(), allowed, &value)) return FALSE;
    WriteStoredInt(base, f, value);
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
    UnquoteSettingsValue(line->Value(), text, chars);
    memcpy(p, text, f.size);
    return TRUE;
  }
  if (f.kind == StoredField::kChar) {
    std::vector<char> text(f.size);
    if (!GetSettingsAnsiString(doc, section, key, text.data(), text.size())) {
      // The error is kept across the note, whose own calls could replace it.
      DWORD error = GetLastError();
      NoteKeyProblem(section, key, line->Value(),
                     "the text does not fit its field of " + std::to_string(f.size) + " bytes");
      SetLastError(error);
      return FALSE;
    }
    // Copies the text and its terminator only; field bytes behind the terminator keep their old
    // content.
    memcpy(p, text.data(), strnlen(text.data(), text.size() - 1) + 1);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Returns false both for an absent count and for a refused one, and leaves *count alone in both
// cases. *failed is set on refusal but not cleared here, so the caller must start it as false.
bool ReadSettingsCount(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, uint32_t maximum, uint32_t* count,
                       bool* failed) {
  const SettingsLine* line = FindSettingsKey(FindSettingsSection(doc, section), key);
  if (!line || !line->valueLength) return false;
  int64_t value = 0;
  if (!CheckedInteger(section, key, line->Value(), SettingsRange{0, maximum}, &value)) {
    *failed = true;
    return false;
  }
  *count = (uint32_t)value;
  return true;
}
