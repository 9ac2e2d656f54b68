// The personal-information and fixed-setting imports of the settings-import family.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "authstore.h"
#include "dialogmodel.h"
#include "editrules.h"
#include "exportdecl.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "personalinfoini.h"
#include "sprinstcommon.h"
#include "storekey.h"
#include "uicipher.h"
#include "winnls.h"
#include "winprofile.h"
#include "wstr.h"

namespace {

// The volatile pointer keeps the compiler from dropping the clearing of a buffer that is not read
// again.
void Wipe(void* data, size_t size) {
  volatile BYTE* p = static_cast<volatile BYTE*>(data);
  while (size--) *p++ = 0;
}

// The key names of a section, one after another, each terminated; grown while the answer fills
// the buffer to within two characters. Empty on memory shortage (*failed set).
std::vector<WCHAR> SectionKeys(LPCWSTR file, LPCWSTR section, bool* failed) {
  std::vector<WCHAR> keys;
  // A null key asks for the names of all keys. A list that does not fit is cut and reported as
  // size - 2, so with 260 characters an answer of 258 means another round with 520, while 257 is
  // complete.
  for (DWORD size = 260;; size += 260) {
    try {
      keys.assign(size, 0);
    } catch (...) {
      *failed = true;
      return {};
    }
    DWORD got = GetPrivateProfileStringW(section, nullptr, u"", keys.data(), size, file);
    if (got + 2 < size) return keys;
  }
}

// What each known "PersonalInfo" key becomes.
enum class Kind { kText, kPassword, kServer, kUserName };
// Describes one key by its checking rule and by offsets into DocDMode, so that the import loop can
// store the text and password fields without a branch for each key.
struct PersonalKey {
  const char16_t* key;
  const char* rule;
  int maxLength;
  Kind kind;
  size_t text;     // wide text field (kText, kUserName) or cipher field (kPassword)
  size_t room;     // characters or bytes of that field
  size_t length;   // the cipher length field (kPassword)
  LONG FeatureRecord::*feature;  // the switch the key needs, or null
};

#define DOCF(m) offsetof(DocDMode, m)
// The order matters: SPRINST_PersonalInfoImport refers to the first four rows by their index (user
// name, user password, department name, department password), and SelectKey returns the first
// match. New keys belong at the end.
const PersonalKey kPersonalKeys[] = {
    {u"ZVUserName", "RecipientUserName", 80, Kind::kUserName, DOCF(szRecipientUserName), 81, 0, nullptr},
    {u"ZVUserKey", "RecipientPassword", 64, Kind::kPassword, DOCF(byRecipientPassword), 81, DOCF(nRecipientPasswordLen), nullptr},
    {u"ZVSectionName", "DepartmentName", 12, Kind::kText, DOCF(szDepartmentName), 13, 0, nullptr},
    {u"ZVSectionKey", "DepartmentPassword", 8, Kind::kPassword, DOCF(byDepartmentPassword), 73, DOCF(nDepartmentPasswordLen), nullptr},
    {u"ServerSetting", nullptr, 0, Kind::kServer, DOCF(nServerSetting), 0, 0, nullptr},
    {u"TreeDomainName", "TreeDomainName", 80, Kind::kText, DOCF(szTreeDomainName), 81, 0, &FeatureRecord::TreeDomainName},
    {u"ExpenseCode", "ExpenseCode", 8, Kind::kText, DOCF(szExpenseCode), 9, 0, &FeatureRecord::ExpenseCode},
    {u"ExpenseCodePassword", "ExpenseCodePassword", 8, Kind::kPassword, DOCF(byExpenseCodePassword), 73,
     DOCF(nExpenseCodePasswordLen), &FeatureRecord::ExpenseCodePassword},
    {u"SecurePrintId", "SecurePrintId", 16, Kind::kText, DOCF(szSecurePrintId), 17, 0, nullptr},
    {u"SecPassword", "SecPassword", 16, Kind::kPassword, DOCF(bySecPassword), 73, DOCF(nSecPasswordLen), nullptr},
    {u"BoxFileName", "BoxFileName", 30, Kind::kText, DOCF(szBoxFileName), 31, 0, nullptr},
    {u"BoxNum", "BoxNum", 16, Kind::kText, DOCF(szBoxNum), 17, 0, nullptr},
};
#undef DOCF
constexpr size_t kPersonalKeyCount = sizeof kPersonalKeys / sizeof kPersonalKeys[0];

// The known key a listed name selects: the first whose leading characters equal it.
int SelectKey(LPCWSTR listed) {
  size_t length = wcslen(listed);
  // An empty name would match the first row, since a comparison of no characters succeeds.
  if (!length) return -1;
  for (size_t i = 0; i < kPersonalKeyCount; ++i)
    if (wcslen(kPersonalKeys[i].key) >= length && _wcsnicmp(kPersonalKeys[i].key, listed, length) == 0)
      return static_cast<int>(i);
  // The listed name may be shorter than the known key but not longer, and case is ignored:
  // "zvuserk" selects ZVUserKey, while "BoxNumber" selects nothing.
  return -1;
}

void StoreText(DocDMode* block, const PersonalKey& k, LPCWSTR value) {
  WCHAR* field = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(block) + k.text);
  // The whole field is cleared first, so that no tail of a longer old value remains behind the new
  // one.
  memset(field, 0, k.room * sizeof(WCHAR));
  size_t keep = wcsnlen(value, static_cast<size_t>(k.maxLength));
  // The room includes the terminator: a field of 13 characters takes at most 12, and the cleared
  // last one ends the string.
  if (keep > k.room - 1) keep = k.room - 1;
  memcpy(field, value, keep * sizeof(WCHAR));
}

// Enciphers a password into its field; FALSE (nothing stored) when the cipher does not fit.
bool StorePassword(HANDLE printer, DocDMode* block, const PersonalKey& k, LPCWSTR value) {
  char text[512] = {};
  // At most 256 bytes of plain text go into the 512-byte buffer, because the cipher replaces the
  // text in place and may be longer.
  WideCharToMultiByte(1252, 0, value, -1, text, 256, nullptr, nullptr);
  int length = EncryptUiText(printer, text, sizeof text);
  // A result of 0 or less counts as failure. For a room of 73 bytes a cipher of 73 still fits and
  // one of 74 is refused, which leaves the old password and its length in place.
  bool fits = length > 0 && static_cast<size_t>(length) <= k.room;
  if (fits) {
    BYTE* field = reinterpret_cast<BYTE*>(block) + k.text;
    memset(field, 0, k.room);
    memcpy(field, text, static_cast<size_t>(length));
    int16_t stored = static_cast<int16_t>(length);
    memcpy(reinterpret_cast<BYTE*>(block) + k.length, &stored, sizeof stored);
  }
  // The buffer held the plain password, so it is wiped on success and failure alike.
  Wipe(text, sizeof text);
  return fits;
}

// Reads the 16-bit length the way StorePassword writes it, by offset and through memcpy.
int16_t PasswordLength(const DocDMode* block, size_t offset) {
  int16_t v = 0;
  memcpy(&v, reinterpret_cast<const BYTE*>(block) + offset, sizeof v);
  return v;
}

// The INI file the profile functions are to read: the full path of the file the caller names (a
// bare name is a file of the current folder, as for the other imports, not of the Windows
// folder), which must exist and be readable. The profile functions read a missing file as an
// empty one, which would store empty values over the stored ones. 0 or 7.
int ResolveIniFile(LPCSTR path, WCHAR* file) {
  WCHAR named[MAX_PATH];
  if (!SprinstWideText(path, named) || !named[0]) {
    NoteSettingsProblem("no file named");
    return kSprinstReadFile;
  }
  DWORD n = GetFullPathNameW(named, MAX_PATH, file, nullptr);
  // When the buffer is too small the function returns the size it needs, so a result of MAX_PATH
  // or more means that file was not filled.
  if (!n || n >= MAX_PATH) {
    NoteSettingsProblem("the file's path is too long");
    return kSprinstReadFile;
  }
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Taken before the message is built, because the calls made for that could change the last
    // error.
    DWORD error = GetLastError();
    NoteSettingsProblem("the file cannot be read (error " + std::to_string(error) + ")");
    return kSprinstReadFile;
  }
  CloseHandle(h);
  return kSprinstOk;
}

}  // namespace

// Takes over the known keys of the file's "PersonalInfo" section into the user's default DEVMODE.
// A refused value does not stop the import: the other values are still stored, and
// kSprinstBadValue is returned at the end.
QXVUIPRC_EXPORT int SPRINST_PersonalInfoImport(LPCSTR printerName, LPCSTR path) {
  ClearSettingsProblem();
  WCHAR file[MAX_PATH];
  if (int code = ResolveIniFile(path, file)) return code;
  bool failed = false;
  std::vector<WCHAR> keys = SectionKeys(file, u"PersonalInfo", &failed);
  if (failed) return kSprinstNoMemory;
  bool selected[kPersonalKeyCount] = {};
  // The names lie one after another and an empty one ends the list. Values are then handled in the
  // table's order, not the file's.
  for (const WCHAR* k = keys.data(); *k; k += wcslen(k) + 1) {
    int index = SelectKey(k);
    if (index >= 0) selected[index] = true;
  }
  SprinstPrinter p;
  if (int code = p.Open(printerName, 0)) return code;
  if (int code = p.LoadDefaultDevMode()) return code;
  const FeatureRecord* model = DialogRecord();
  int result = kSprinstOk;
  std::vector<WCHAR> value(keys.size() + 1, 0);
  for (size_t i = 0; i < kPersonalKeyCount; ++i) {
    if (!selected[i]) continue;
    const PersonalKey& k = kPersonalKeys[i];
    // A key whose feature the model lacks is passed over without an error.
    if (k.feature && (!model || !(model->*k.feature))) continue;
    // Cleared for each key, since a reader that cannot load the file writes nothing and the
    // previous value would otherwise be used again.
    std::fill(value.begin(), value.end(), 0);
    if (i == 1) {
      // The user password keeps every byte of code page 1252 through the program's own reader.
      PersonalInfoIniReader reader;
      if (reader.LoadFile(file, 1252))
        reader.GetString(u"PersonalInfo", k.key, u"", value.data(), static_cast<int>(value.size() - 1));
    } else {
      GetPrivateProfileStringW(u"PersonalInfo", k.key, u"", value.data(), static_cast<DWORD>(value.size() - 1), file);
    }
    // An empty value leaves the stored field as it is.
    if (!value[0]) continue;
    bool ok = true;
    switch (k.kind) {
      case Kind::kServer: {
        LONG number = wcstol(value.data(), nullptr, 10);
        // Text without a leading number gives 0 and is refused like 21; both 1 and 20 are
        // accepted.
        ok = number >= 1 && number <= 20;
        if (ok) p.block->nServerSetting = static_cast<uint16_t>(number);
        break;
      }
      case Kind::kUserName:
        // "Public", in any case, is not a name to be checked: it switches the recipient user off
        // and clears the stored name.
        if (_wcsicmp(value.data(), u"Public") == 0) {
          p.block->bRecipientUser = 0;
          memset(p.block->szRecipientUserName, 0, sizeof p.block->szRecipientUserName);
          break;
        }
        ok = ValidateImportedEditValue(k.rule, value.data(), k.maxLength) != 0;
        if (ok) {
          StoreText(p.block, k, value.data());
          p.block->bRecipientUser = 1;
        }
        break;
      case Kind::kText:
        ok = ValidateImportedEditValue(k.rule, value.data(), k.maxLength) != 0;
        if (ok) StoreText(p.block, k, value.data());
        break;
      case Kind::kPassword:
        ok = ValidateImportedEditValue(k.rule, value.data(), k.maxLength) != 0 &&
             StorePassword(p.handle, p.block, k, value.data());
        break;
    }
    // The buffer may have held a plain password, so it is wiped after each value that was used.
    Wipe(value.data(), value.size() * sizeof(WCHAR));
    if (!ok) result = kSprinstBadValue;
  }
  // Readiness is judged anew only if the file lists the user name. A public user is ready without
  // a password; for a named one the password must be listed too, and the block must then hold a
  // name and a cipher. Otherwise the old state stays.
  if (selected[0]) {
    if (!p.block->bRecipientUser)
      p.block->bUserAuthReady = 1;
    else if (selected[1])
      p.block->bUserAuthReady = p.block->szRecipientUserName[0] && p.block->nRecipientPasswordLen > 0;
  }
  // The same test for the department, made only when the file lists both its name and its
  // password.
  if (selected[2] && selected[3])
    p.block->bAccountTrackReady = p.block->szDepartmentName[0] && PasswordLength(p.block, offsetof(DocDMode, nDepartmentPasswordLen)) > 0;
  // Comes after the last change to the block, as both stores below take the block with its
  // checksum.
  UpdateDModeChecksum(p.block);
  if (!SavePersonalInfo(p.handle, SprinstCompany(), p.block)) return kSprinstStoreDevMode;
  // Level 9 sets the default of the current user alone, which fits the default access the printer
  // was opened with.
  PRINTER_INFO_9W user{p.devMode};
  if (!SetPrinterW(p.handle, 9, reinterpret_cast<BYTE*>(&user), 0)) return kSprinstStoreDevMode;
  return result;
}

namespace {


// The destination must hold 32 bytes; the conversion may use 31, which leaves one for the
// terminator.
void Narrow(LPCWSTR text, CHAR* dest) {
  memset(dest, 0, 32);
  WideCharToMultiByte(CP_ACP, 0, text, -1, dest, 31, nullptr, nullptr);
  dest[31] = 0;
}

// Clears only the key, so the entry keeps its slot and neither the count nor the other positions
// change.
void Disable(FixSettingEntry& e) { memset(e.key, 0, sizeof e.key); }

}  // namespace

// Stores up to seven settings from the file's "FixSetting" section in the printer's
// "DD-FixSetting" value and applies those it knows to the default DEVMODE. Full access is
// required, as both are printer-wide.
QXVUIPRC_EXPORT int SPRINST_FixSetting(LPCSTR printerName, LPCSTR path) {
  ClearSettingsProblem();
  WCHAR file[MAX_PATH];
  SprinstPrinter p;
  if (int code = p.Open(printerName, 1)) return code;
  if (int code = ResolveIniFile(path, file)) return code;
  if (int code = p.LoadDefaultDevMode()) return code;
  auto list = std::make_unique<FixSettingList>();
  memset(list.get(), 0, sizeof *list);
  bool failed = false;
  std::vector<WCHAR> keys = SectionKeys(file, u"FixSetting", &failed);
  if (failed) return kSprinstNoMemory;
  for (const WCHAR* k = keys.data(); *k && list->count < 7u; k += wcslen(k) + 1) {
    WCHAR key[260] = {}, value[259] = {};
    lstrcpynW(key, k, 260);
    GetPrivateProfileStringW(u"FixSetting", key, u"", value, 259, file);
    // A key without a value takes up no slot.
    if (!value[0]) continue;
    Narrow(key, list->entries[list->count].key);
    Narrow(value, list->entries[list->count].value);
    ++list->count;
    // SelectColor brings a second entry with the same value, if there is room: as the seventh
    // entry it fills the list and the companion is left out.
    if (_wcsicmp(key, u"SelectColor") == 0 && list->count < 7u) {
      Narrow(u"SelectColor_RB", list->entries[list->count].key);
      Narrow(value, list->entries[list->count].value);
      ++list->count;
    }
  }
  // Nothing listed is a success that leaves the printer's stored list and DEVMODE unchanged.
  if (!list->count) return kSprinstOk;
  const FeatureRecord* model = DialogRecord();
  for (DWORD i = 0; i < list->count; ++i) {
    FixSettingEntry& e = list->entries[i];
    if (_stricmp(e.key, "OutputMethod") == 0) {
      bool found = false;
      // The model's rows end at an empty key. Without a model or a list the loop does not run, so
      // the entry is disabled like one with an unknown method.
      for (const OptionRowS272* row = model ? model->OutputMethodList : nullptr; row && row->head.key[0] && !found; ++row)
        if (_stricmp(row->head.key, e.value) == 0) {
          p.block->nOutputMethod = static_cast<uint8_t>(row->head.value);
          found = true;
        }
      if (!found) Disable(e);
    } else if (_stricmp(e.key, "SelectColor") == 0) {
      // "Grayscale" is the one value accepted, and it also changes the block; the companion entry
      // below is checked alike but changes nothing there.
      if (_stricmp(e.value, "Grayscale") == 0) p.block->nColorMode = 1;
      else Disable(e);
    } else if (_stricmp(e.key, "SelectColor_RB") == 0) {
      if (_stricmp(e.value, "Grayscale") != 0) Disable(e);
    }
  }
  UpdateDModeChecksum(p.block);
  // The DEVMODE goes first: if it cannot be stored, the old list of fixed settings stays on the
  // printer.
  if (StoreDefaultDevMode(p.devMode, p.handle, TRUE)) return kSprinstStoreDevMode;
  std::u16string name = u"DD-FixSetting";
  if (SetPrinterDataW(p.handle, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(list.get()), sizeof *list) !=
      ERROR_SUCCESS)
    return kSprinstWriteFixSetting;
  return kSprinstOk;
}
