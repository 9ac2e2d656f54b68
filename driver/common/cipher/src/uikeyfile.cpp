// Reading the key tables of QXVKEYS.INI.
#include "uikeyfile.h"

#include <cstring>
#include <new>

#include "winmodule.h"
#include "winprofile.h"
#include "wstr.h"

namespace {

// Finds a key in an INI file that lies beside the module holding this code, and opens it again at
// every lookup, with nothing kept between calls. The two table lookups share one walk over a
// section's rows and differ in section name and key size; the default key is read as a single
// value. Output counts only when the call returns true, since a failed parse may have written part
// of it.
constexpr DWORD kSectionChars = 32768;

// Gives -1 for anything else, the closing zero included; ParseHex relies on that to stop at the
// end of the text.
int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Exactly 2 * size hex digits (blanks around them ignored) into out.
bool ParseHex(LPCWSTR text, BYTE* out, int size) {
  while (*text == u' ' || *text == u'\t') ++text;
  for (int i = 0; i < size; ++i) {
    int hi = HexDigit(text[2 * i]);
    // The second digit is read only if the first is one, so a text that ends early is not read
    // past its zero.
    int lo = hi < 0 ? -1 : HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<BYTE>(hi << 4 | lo);
  }
  LPCWSTR rest = text + 2 * size;
  while (*rest == u' ' || *rest == u'\t') ++rest;
  // Digits left over make the row invalid: a DES key is 16 digits, and 17 are refused rather than
  // cut.
  return *rest == 0;
}

// A signed decimal number, whole; blanks around it ignored.
bool ParseId(LPCWSTR begin, LPCWSTR end, int* value) {
  while (begin < end && (*begin == u' ' || *begin == u'\t')) ++begin;
  while (end > begin && (end[-1] == u' ' || end[-1] == u'\t')) --end;
  bool negative = begin < end && *begin == u'-';
  if (negative) ++begin;
  // Nine digits at most, so the value can't overflow an int: 999999999 passes and 1000000000 is
  // refused.
  if (begin == end || end - begin > 9) return false;
  int v = 0;
  for (; begin < end; ++begin) {
    if (*begin < u'0' || *begin > u'9') return false;
    v = v * 10 + (*begin - u'0');
  }
  *value = negative ? -v : v;
  return true;
}

// Walks "KEYID,MODELID=hex" rows of the section; picks the row as the key tables are read.
bool LookupTable(LPCWSTR section, int keyId, int modelId, BYTE* out, int size) {
  WCHAR path[MAX_PATH];
  if (!UiKeyFilePath(path, MAX_PATH)) return false;
  // The section buffer is large, so it comes from the heap and not from the caller's stack.
  WCHAR* rows = new (std::nothrow) WCHAR[kSectionChars];
  if (!rows) return false;
  DWORD got = GetPrivateProfileSectionW(section, rows, kSectionChars, path);
  bool found = false, haveEnd = false;
  BYTE* endKey = new (std::nothrow) BYTE[size];
  // The section arrives as zero-ended rows, closed by an empty one. Each step skips a row and its
  // zero, also after a continue.
  for (LPCWSTR row = rows; endKey && got && *row && !found; row += lstrlenW(row) + 1) {
    LPCWSTR eq = row;
    while (*eq && *eq != u'=') ++eq;
    if (!*eq) continue;
    LPCWSTR comma = row;
    while (comma < eq && *comma != u',') ++comma;
    int rowKey = 0, rowModel = 0;
    if (!ParseId(row, comma, &rowKey)) continue;
    // A row without a comma keeps model id 0.
    if (comma < eq && !ParseId(comma + 1, eq, &rowModel)) continue;
    // The end row is only remembered, so rows behind it can still match. The first one with valid
    // digits counts.
    if (rowKey == -1) {
      if (!haveEnd) haveEnd = ParseHex(eq + 1, endKey, size);
      continue;
    }
    // Key id 1 with model 4711 does not fall back to the row "1,0"; without a row of its own it
    // ends at the end row.
    if (rowKey != keyId || (modelId != 0 && rowModel != modelId)) continue;
    // A matching row with bad digits does not end the search; a later match or the end row can
    // still serve.
    found = ParseHex(eq + 1, out, size);
  }
  if (!found && haveEnd) {
    std::memcpy(out, endKey, size);
    found = true;
  }
  if (endKey) WipeSecret(endKey, size);
  delete[] endKey;
  // The buffer held each key of the section, so it is wiped before it is given back.
  WipeSecret(rows, kSectionChars * sizeof(WCHAR));
  delete[] rows;
  return found;
}

}  // namespace

bool UiKeyFilePath(LPWSTR path, DWORD count) {
  HMODULE self = nullptr;
  // The address of this function names the module it was linked into, which need not be the
  // program. The reference count stays as it is, so no release is due.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&UiKeyFilePath), &self))
    return false;
  DWORD length = GetModuleFileNameW(self, path, count);
  // A length equal to count means that the path was cut.
  if (!length || length >= count) return false;
  DWORD slash = length;
  while (slash > 0 && path[slash - 1] != u'\\' && path[slash - 1] != u'/') --slash;
  static const WCHAR kName[] = u"QXVKEYS.INI";
  // The size of kName counts its closing zero, so 12 characters must fit behind the last
  // separator.
  if (slash + sizeof kName / sizeof(WCHAR) > count) return false;
  std::memcpy(path + slash, kName, sizeof kName);
  return true;
}

bool LookupAesTableKey(int keyId, int modelId, BYTE material[kUiKeyMaterialSize]) {
  return LookupTable(u"AES", keyId, modelId, material, kUiKeyMaterialSize);
}

bool LookupDesTableKey(int keyId, int modelId, BYTE key[8]) { return LookupTable(u"DES", keyId, modelId, key, 8); }

bool LookupDefaultKey(BYTE material[kUiKeyMaterialSize]) {
  WCHAR path[MAX_PATH];
  if (!UiKeyFilePath(path, MAX_PATH)) return false;
  WCHAR text[64] = {};
  DWORD got = GetPrivateProfileStringW(u"Default", u"Key", u"", text, 64, path);
  // Exactly 20 characters: the buffer has room for more, so a longer entry shows up as longer and
  // is refused.
  bool ok = got == kUiKeyMaterialSize;
  for (int i = 0; ok && i < kUiKeyMaterialSize; ++i) ok = text[i] >= u'0' && text[i] <= u'9';
  // Stores the character codes, so "0" becomes hex 30. Runs only after all digits passed, so a bad
  // entry leaves material untouched.
  for (int i = 0; ok && i < kUiKeyMaterialSize; ++i) material[i] = static_cast<BYTE>(text[i]);
  WipeSecret(text, sizeof text);
  return ok;
}
