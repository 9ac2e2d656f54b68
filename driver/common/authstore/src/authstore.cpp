// The per-user store of a printer's personal information: sub-keys, single values, the value
// groups over a PersonalInfoRecord and its exchange with the private block.
#include "authstore.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "deviceoptions.h"
#include "privatedevmode.h"
#include "storevalues.h"
#include "uicipher.h"

using authstore::OpenStoreKey;

namespace {

// How a value is kept and where it lies in the record.
enum class Kind {
  kText,       // REG_SZ into a UTF-16 field of `size` bytes
  kCipher,     // REG_BINARY of at most `size` bytes; its length at `lengthAt`
  kByteDword,  // REG_DWORD holding a byte
  kShortDword, // REG_DWORD holding a 16-bit signed number (sign-extended)
  kByte,       // REG_BINARY of one byte
};

// One registry value tied to one record field. LoadValue and SaveValue work from this row alone,
// so a new stored value needs a table row and no code of its own.
struct StoreValue {
  LPCWSTR subKey;
  LPCWSTR name;
  Kind kind;
  // Byte offset of the field from the start of the record.
  size_t at;
  // Field size in bytes, also for text. Only kText and kCipher rows use it; the other kinds have a
  // fixed width.
  DWORD size;
  // Offset of the 16-bit length that goes with a cipher; read for kCipher rows only.
  size_t lengthAt;
};

#define PI_FIELD(f) offsetof(PersonalInfoRecord, f)
// Zero is also the offset of the record's start, so this placeholder is right only for kinds that
// do not use lengthAt. A kCipher row carrying it would write its length over the record's first
// bytes.
constexpr size_t kNoLength = 0;

// Sizes must agree with the fields of PersonalInfoRecord, since nothing here checks them: 162
// bytes of UserName are 81 UTF-16 units. Rows of one sub-key stay next to each other so that the
// key is opened once.
const StoreValue kAuthenticationValues[] = {
    {u"Authentication", u"UserType", Kind::kByteDword, PI_FIELD(userKind), 1, kNoLength},
    {u"Authentication", u"UserName", Kind::kText, PI_FIELD(userName), 162, kNoLength},
    {u"Authentication", u"UserPass", Kind::kCipher, PI_FIELD(userPass), 81, PI_FIELD(userPassLen)},
    {u"Authentication", u"UserServerSetting", Kind::kShortDword, PI_FIELD(authServerNumber), 2, kNoLength},
};
const StoreValue kAccountTrackValues[] = {
    {u"AccountTrack", u"DepartmentName", Kind::kText, PI_FIELD(departmentName), 26, kNoLength},
    {u"AccountTrack", u"DepartmentPass", Kind::kCipher, PI_FIELD(departmentPass), 73, PI_FIELD(departmentPassLen)},
};
const StoreValue kSecurePrintValues[] = {
    {u"SecurePrint", u"ID", Kind::kText, PI_FIELD(securePrintId), 34, kNoLength},
    {u"SecurePrint", u"Pass", Kind::kCipher, PI_FIELD(securePrintPass), 73, PI_FIELD(securePrintPassLen)},
};
// Three sub-keys with one value each. OutputMethodValue is a single binary byte, not a DWORD like
// the other small numbers.
const StoreValue kBoxValues[] = {
    {u"BoxFileName", u"BoxFileNameValue", Kind::kText, PI_FIELD(boxFileName), 62, kNoLength},
    {u"BoxNumber", u"BoxNumberValue", Kind::kText, PI_FIELD(boxNumber), 34, kNoLength},
    {u"OutputMethod", u"OutputMethodValue", Kind::kByte, PI_FIELD(outputMethod), 1, kNoLength},
};
const StoreValue kPassCopyValues[] = {
    {u"PassCopy", u"Pass", Kind::kCipher, PI_FIELD(passCopyPass), 73, PI_FIELD(passCopyPassLen)},
};
// Kept out of the groups, as is the document-name prompt, because LoadPersonalInfo gives each its
// own fallback when it cannot be read.
const StoreValue kHddSaveValue = {u"HDDSave", u"HDDSave", Kind::kByteDword, PI_FIELD(hddSave), 1, kNoLength};
const StoreValue kPopupDocNameValue = {u"PopupDocNameDlg", u"PopupDocNameDlg", Kind::kByteDword,
                                       PI_FIELD(popupDocNameDlg), 1, kNoLength};

BYTE* At(PersonalInfoRecord* record, size_t offset) { return reinterpret_cast<BYTE*>(record) + offset; }
const BYTE* At(const PersonalInfoRecord* record, size_t offset) {
  return reinterpret_cast<const BYTE*>(record) + offset;
}

// Moves one value from the open key into its field. The number kinds go through a local variable,
// so a failed read leaves their fields as they were.
bool LoadValue(HKEY key, const StoreValue& v, PersonalInfoRecord* record) {
  BYTE* field = At(record, v.at);
  switch (v.kind) {
    case Kind::kText:
      return authstore::ReadText(key, v.name, reinterpret_cast<WCHAR*>(field), v.size);
    case Kind::kCipher: {
      DWORD got = 0;
      if (!authstore::ReadValue(key, v.name, field, v.size, &got)) return false;
      // The largest cipher in the tables is 81 bytes, so the length fits 16 bits.
      int16_t length = static_cast<int16_t>(got);
      // The field is known only by its byte offset, so memcpy stores the two bytes without
      // assuming alignment or type.
      std::memcpy(At(record, v.lengthAt), &length, sizeof length);
      return true;
    }
    case Kind::kByteDword: {
      DWORD value = 0;
      if (!authstore::ReadDword(key, v.name, &value)) return false;
      *field = static_cast<BYTE>(value);
      return true;
    }
    case Kind::kShortDword: {
      DWORD value = 0;
      if (!authstore::ReadDword(key, v.name, &value)) return false;
      // Keeps the low 16 bits: a stored 0xFFFFFFFF comes back as -1, the counterpart of the sign
      // extension in SaveValue.
      int16_t number = static_cast<int16_t>(value);
      std::memcpy(field, &number, sizeof number);
      return true;
    }
    case Kind::kByte:
      // A value of another length than one byte counts as a failure.
      return authstore::ReadExactValue(key, v.name, field, 1);
  }
  return false;
}

// The reverse of LoadValue. Both must treat a kind alike, or a saved value would not load again.
bool SaveValue(HKEY key, const StoreValue& v, const PersonalInfoRecord* record) {
  const BYTE* field = At(record, v.at);
  switch (v.kind) {
    case Kind::kText:
      // WriteText is given the field's size in characters, hence the halving: 162 bytes become 81.
      return authstore::WriteText(key, v.name, reinterpret_cast<const WCHAR*>(field), v.size / 2);
    case Kind::kCipher: {
      int16_t length = 0;
      std::memcpy(&length, At(record, v.lengthAt), sizeof length);
      // Keeps the write inside the field whatever length the record carries: for UserPass -5 gives
      // 0, 40 gives 40 and 200 gives 81. The sign is tested before the cast, since a negative
      // number cast to DWORD would be huge and be cut to the whole field instead of 0.
      DWORD size = length < 0 ? 0 : static_cast<DWORD>(length) > v.size ? v.size : static_cast<DWORD>(length);
      return authstore::WriteValue(key, v.name, REG_BINARY, field, size);
    }
    case Kind::kByteDword:
      return authstore::WriteDword(key, v.name, *field);
    case Kind::kShortDword: {
      int16_t number = 0;
      std::memcpy(&number, field, sizeof number);
      // Widened through int32_t so that the sign survives: -1 is stored as 0xFFFFFFFF, not
      // 0x0000FFFF.
      return authstore::WriteDword(key, v.name, static_cast<DWORD>(static_cast<int32_t>(number)));
    }
    case Kind::kByte:
      return authstore::WriteValue(key, v.name, REG_BINARY, field, 1);
  }
  return false;
}

// Every value of the group is tried, in the table's order, each sub-key opened once for the
// values that follow one another in it; TRUE only when all succeeded.
template <size_t N>
bool LoadGroup(authstore::StoreKeys& keys, const StoreValue (&values)[N], PersonalInfoRecord* record) {
  if (!record) return false;
  bool all = true;
  for (const StoreValue& v : values) {
    // The key comes from keys and is not closed here, as the next row may use the same one.
    HKEY key = keys.Open(v.subKey);
    // The running result stands last on purpose. With it first, the && would skip LoadValue for
    // the rows after the first failure.
    all = key && LoadValue(key, v, record) && all;
  }
  return all;
}

template <size_t N>
bool SaveGroup(authstore::StoreKeys& keys, const StoreValue (&values)[N], const PersonalInfoRecord* record) {
  if (!record) return false;
  bool all = true;
  for (const StoreValue& v : values) {
    HKEY key = keys.Open(v.subKey);
    // Same order as in LoadGroup: the result so far comes last, so one failed write does not keep
    // later values from being written.
    all = key && SaveValue(key, v, record) && all;
  }
  return all;
}

template <size_t N>
BOOL LoadGroup(HANDLE printer, LPCWSTR company, const StoreValue (&values)[N], PersonalInfoRecord* record) {
  // A null record is refused before StoreKeys is built. This overload suits a single group; a
  // caller with several groups builds one StoreKeys and passes it to the overload above.
  if (!record) return FALSE;
  authstore::StoreKeys keys(printer, company);
  return LoadGroup(keys, values, record);
}

template <size_t N>
BOOL SaveGroup(HANDLE printer, LPCWSTR company, const StoreValue (&values)[N], const PersonalInfoRecord* record) {
  if (!record) return FALSE;
  authstore::StoreKeys keys(printer, company);
  return SaveGroup(keys, values, record);
}

bool LoadOne(authstore::StoreKeys& keys, const StoreValue& value, PersonalInfoRecord* record) {
  // Wraps the row in an array of one, so that single values follow the same path and null check as
  // the groups.
  const StoreValue values[1] = {value};
  return LoadGroup(keys, values, record);
}

bool SaveOne(authstore::StoreKeys& keys, const StoreValue& value, const PersonalInfoRecord* record) {
  const StoreValue values[1] = {value};
  return SaveGroup(keys, values, record);
}

BOOL LoadOne(HANDLE printer, LPCWSTR company, const StoreValue& value, PersonalInfoRecord* record) {
  // No null check here: a null record is refused further down, in LoadGroup.
  authstore::StoreKeys keys(printer, company);
  return LoadOne(keys, value, record);
}

BOOL SaveOne(HANDLE printer, LPCWSTR company, const StoreValue& value, const PersonalInfoRecord* record) {
  authstore::StoreKeys keys(printer, company);
  return SaveOne(keys, value, record);
}

BOOL ReadByteDword(HANDLE printer, LPCWSTR company, LPCWSTR sub, LPCWSTR name, BYTE* out) {
  HKEY key = nullptr;
  // out is tested first, so a null pointer fails without a key being opened that would then need
  // closing.
  if (!out || !OpenStoreKey(printer, company, sub, &key)) return FALSE;
  DWORD value = 0;
  bool ok = authstore::ReadDword(key, name, &value);
  RegCloseKey(key);
  // Only the low byte is kept, and only after a good read; on failure the caller's byte is
  // unchanged.
  if (ok) *out = static_cast<BYTE>(value);
  return ok;
}

// Opens the sub-key, writes one DWORD and closes the key whether or not the write succeeded.
BOOL WriteDwordValue(HANDLE printer, LPCWSTR company, LPCWSTR sub, LPCWSTR name, DWORD value) {
  HKEY key = nullptr;
  if (!OpenStoreKey(printer, company, sub, &key)) return FALSE;
  bool ok = authstore::WriteDword(key, name, value);
  RegCloseKey(key);
  return ok;
}

}  // namespace

BOOL BuildAuthStoreKeyPath(HANDLE printer, LPCWSTR company, LPWSTR path) {
  // A null sub-key asks for the printer's own key, the parent of the sub-keys used below.
  return authstore::BuildPath(printer, company, nullptr, path);
}

// These openers differ only in the sub-key name, which must match the one in the value tables. On
// success the caller owns the handle and closes it with RegCloseKey, as the functions here do with
// theirs.
BOOL OpenAuthenticationKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"Authentication", k); }
BOOL OpenAccountTrackKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"AccountTrack", k); }
BOOL OpenSecurePrintKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"SecurePrint", k); }
BOOL OpenOutputMethodKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"OutputMethod", k); }
BOOL OpenBoxFileNameKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"BoxFileName", k); }
BOOL OpenBoxNumberKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"BoxNumber", k); }
BOOL OpenPassCopyKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"PassCopy", k); }
BOOL OpenHddSaveKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"HDDSave", k); }
BOOL OpenPopupDocNameDlgKey(HANDLE p, LPCWSTR c, HKEY* k) { return OpenStoreKey(p, c, u"PopupDocNameDlg", k); }

BOOL ReadAuthUserType(HANDLE printer, LPCWSTR company, BYTE* type) {
  return ReadByteDword(printer, company, u"Authentication", u"UserType", type);
}
BOOL WriteAuthUserType(HANDLE printer, LPCWSTR company, BYTE type) {
  return WriteDwordValue(printer, company, u"Authentication", u"UserType", type);
}
// AuthType has no row in kAuthenticationValues, so loading or saving the authentication group
// neither reads nor changes it; it travels only through this pair of functions.
BOOL ReadAuthType(HANDLE printer, LPCWSTR company, BYTE* type) {
  return ReadByteDword(printer, company, u"Authentication", u"AuthType", type);
}
BOOL WriteAuthType(HANDLE printer, LPCWSTR company, DWORD type) {
  // Masked to the byte that ReadAuthType can give back: 0x101 is stored as 1.
  return WriteDwordValue(printer, company, u"Authentication", u"AuthType", type & 0xFF);
}

BOOL ReadOutputMethodValue(HANDLE printer, LPCWSTR company, BYTE* buffer, DWORD size) {
  HKEY key = nullptr;
  if (!buffer || !OpenStoreKey(printer, company, u"OutputMethod", &key)) return FALSE;
  DWORD got = 0;
  // Unlike the kByte row for the same value, this passes on the caller's buffer size. The length
  // read stays in got and is not reported.
  bool ok = authstore::ReadValue(key, u"OutputMethodValue", buffer, size, &got);
  RegCloseKey(key);
  return ok;
}

BOOL WriteOutputMethodValue(HANDLE printer, LPCWSTR company, const BYTE* value) {
  HKEY key = nullptr;
  if (!value || !OpenStoreKey(printer, company, u"OutputMethod", &key)) return FALSE;
  // Writes exactly one byte, the length that the box group demands when it loads this value.
  bool ok = authstore::WriteValue(key, u"OutputMethodValue", REG_BINARY, value, 1);
  RegCloseKey(key);
  return ok;
}

// These four touch a single field and leave the rest of the record alone, so a partly filled
// record may be passed.
BOOL ReadHddSave(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadOne(p, c, kHddSaveValue, r); }
BOOL WriteHddSave(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) { return SaveOne(p, c, kHddSaveValue, r); }
BOOL ReadPopupDocNameDlg(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadOne(p, c, kPopupDocNameValue, r); }
BOOL WritePopupDocNameDlg(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) {
  return SaveOne(p, c, kPopupDocNameValue, r);
}

BOOL LoadAuthenticationValues(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) {
  // FALSE does not mean that nothing was loaded: with only UserServerSetting missing, the user
  // kind, name and password are in the record all the same.
  return LoadGroup(p, c, kAuthenticationValues, r);
}
BOOL SaveAuthenticationValues(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) {
  return SaveGroup(p, c, kAuthenticationValues, r);
}
BOOL LoadAccountTrackValues(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadGroup(p, c, kAccountTrackValues, r); }
BOOL SaveAccountTrackValues(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) {
  return SaveGroup(p, c, kAccountTrackValues, r);
}
BOOL LoadSecurePrintValues(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadGroup(p, c, kSecurePrintValues, r); }
BOOL SaveSecurePrintValues(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) {
  return SaveGroup(p, c, kSecurePrintValues, r);
}
// The box group also carries the output method, so saving box values rewrites the value that
// WriteOutputMethodValue sets.
BOOL LoadBoxValues(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadGroup(p, c, kBoxValues, r); }
BOOL SaveBoxValues(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) { return SaveGroup(p, c, kBoxValues, r); }
BOOL LoadPassCopyValues(HANDLE p, LPCWSTR c, PersonalInfoRecord* r) { return LoadGroup(p, c, kPassCopyValues, r); }
BOOL SavePassCopyValues(HANDLE p, LPCWSTR c, const PersonalInfoRecord* r) { return SaveGroup(p, c, kPassCopyValues, r); }

namespace {

// A secure print the model and device options force overrides the stored output method.
void ApplyForcedSecurePrint(PersonalInfoRecord* record, const FeatureRecord* feature, const DevOption* devOption,
                            const DeviceOptionRow* table, HANDLE printer) {
  // Changes the record only; the stored OutputMethodValue stays, so the user's own choice is back
  // once secure print is no longer forced. Without a feature record nothing is overridden.
  if (record && feature && IsSecurePrintForced(feature, devOption, table, printer)) record->outputMethod = 3;
}

}  // namespace

BOOL LoadOutputMethodAndBoxValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record,
                                  const FeatureRecord* feature, const DocDMode*, const DevOption* devOption,
                                  const DeviceOptionRow* table) {
  BOOL result = LoadBoxValues(printer, company, record);
  // Must follow the load, which would otherwise put the stored method back over the forced one. It
  // runs after a failed load too, and result still reports that load alone.
  ApplyForcedSecurePrint(record, feature, devOption, table, printer);
  return result;
}

void InitPersonalInfo(PersonalInfoRecord* record) {
  if (!record) return;
  // Empties the texts and sets the cipher lengths to 0, so a name or password that is not stored
  // reads as not entered.
  std::memset(record, 0, sizeof *record);
  record->authServerNumber = 1;
  record->outputMethod = DefaultDocDMode().nOutputMethod;
}

namespace {

// The record's fields and the private block's fields they travel to and from.
struct FieldPair {
  // Byte offsets from the start of the record and of the private block, then the bytes to copy.
  size_t record;
  size_t block;
  size_t size;
};

// Both sides of a pair have one size.
template <size_t RecordSize, size_t BlockSize>
constexpr size_t SameSize() {
  // Stops the build when the two fields differ in size. One size serves both directions of the
  // copy, so a mismatch would run past the smaller field or leave part of the larger one unset.
  static_assert(RecordSize == BlockSize, "a personal-information field and its block field differ in size");
  return RecordSize;
}

// Builds one row from two member names, taking offsets and size from the types themselves, so a
// changed field size needs no edit here.
#define PAIR(r, b) \
  {offsetof(PersonalInfoRecord, r), offsetof(DocDMode, b), SameSize<sizeof(PersonalInfoRecord::r), sizeof(DocDMode::b)>()}
// One table serves both directions, so a row added here is carried on load and on save. To be kept
// in the registry the field also needs a row in the value tables above; reserved has none and only
// passes between record and block.
const FieldPair kPersonalInfoFields[] = {
    PAIR(userKind, bRecipientUser),
    PAIR(userName, szRecipientUserName),
    PAIR(userPass, byRecipientPassword),
    PAIR(userPassLen, nRecipientPasswordLen),
    PAIR(departmentName, szDepartmentName),
    PAIR(departmentPass, byDepartmentPassword),
    PAIR(departmentPassLen, nDepartmentPasswordLen),
    PAIR(authServerNumber, nServerSetting),
    PAIR(securePrintId, szSecurePrintId),
    PAIR(securePrintPass, bySecPassword),
    PAIR(securePrintPassLen, nSecPasswordLen),
    PAIR(passCopyPass, byCopyPassword),
    PAIR(passCopyPassLen, nCopyPasswordLen),
    PAIR(outputMethod, nOutputMethod),
    PAIR(boxFileName, szBoxFileName),
    PAIR(boxNumber, szBoxNum),
    PAIR(hddSave, bHDDSave),
    PAIR(popupDocNameDlg, bPopupDocNameDlg),
    PAIR(reserved, bAuthReserved),
};
#undef PAIR

}  // namespace

// Overwrites the listed block fields without condition, empty ones included, so the record must be
// complete before the call. Other block fields are untouched.
void ApplyPersonalInfoToDMode(DocDMode* block, const PersonalInfoRecord* record) {
  if (!block || !record) return;
  for (const FieldPair& f : kPersonalInfoFields)
    std::memcpy(reinterpret_cast<BYTE*>(block) + f.block, reinterpret_cast<const BYTE*>(record) + f.record, f.size);
}

// Fills only the listed fields; what else the record holds is left as it was, which is why
// SavePersonalInfo clears the record first.
void CopyPersonalInfoFromDMode(PersonalInfoRecord* record, const DocDMode* block) {
  if (!block || !record) return;
  for (const FieldPair& f : kPersonalInfoFields)
    std::memcpy(reinterpret_cast<BYTE*>(record) + f.record, reinterpret_cast<const BYTE*>(block) + f.block, f.size);
}

BOOL LoadPersonalInfo(HANDLE printer, LPCWSTR company, DocDMode* block, BOOL, int, void*, const FeatureRecord* feature,
                      const DevOption* devOption, const DeviceOptionRow* table) {
  // A missing block is the one case that ends early; registry failures below only turn the result
  // to FALSE.
  if (!block) return FALSE;
  auto record = std::make_unique<PersonalInfoRecord>();
  // Must come before the groups: what they cannot read keeps these defaults and then replaces what
  // the block held, for example server number 1.
  InitPersonalInfo(record.get());
  // One reading of the printer's names serves every group; each sub-key is opened once.
  authstore::StoreKeys keys(printer, company);
  // Every group is read even when one before it failed.
  bool result = LoadGroup(keys, kAuthenticationValues, record.get());
  // The load stands left of the &&, so it runs whatever the result so far is.
  result = LoadGroup(keys, kAccountTrackValues, record.get()) && result;
  result = LoadGroup(keys, kSecurePrintValues, record.get()) && result;
  result = LoadGroup(keys, kBoxValues, record.get()) && result;
  // Placed after the box group, which loads the output method; any earlier and the stored value
  // would undo the forced one.
  ApplyForcedSecurePrint(record.get(), feature, devOption, table, printer);
  result = LoadGroup(keys, kPassCopyValues, record.get()) && result;
  if (!LoadOne(keys, kHddSaveValue, record.get())) {
    // Here the block's present setting wins over the record's default: the later copy into the
    // block would otherwise turn it to 0 when nothing is stored.
    record->hddSave = block->bHDDSave;
    result = false;
  }
  if (!LoadOne(keys, kPopupDocNameValue, record.get())) {
    // Same fallback as for HDD save, yet the result still becomes FALSE, so a caller cannot tell
    // from it which value was missing.
    record->popupDocNameDlg = block->bPopupDocNameDlg;
    result = false;
  }
  // Has no registry value; the copy below thereby clears bAuthReserved in the block.
  record->reserved = 0;
  // Done even when result is false, so the block receives whatever could be read together with the
  // defaults.
  ApplyPersonalInfoToDMode(block, record.get());
  // The record holds names and password ciphers, so it is wiped before unique_ptr gives the memory
  // back.
  WipeSecret(record.get(), sizeof *record);
  return result;
}

BOOL SavePersonalInfo(HANDLE printer, LPCWSTR company, const DocDMode* block) {
  if (!block) return FALSE;
  auto record = std::make_unique<PersonalInfoRecord>();
  std::memset(record.get(), 0, sizeof *record);
  // Takes the fields as the block has them, passwords already enciphered; SaveValue then limits
  // each cipher length to its field.
  CopyPersonalInfoFromDMode(record.get(), block);
  authstore::StoreKeys keys(printer, company);
  // The elements of a braced list are evaluated in order and in full, so each group is written
  // even when an earlier one failed. Joining the calls with && would stop at the first failure.
  bool results[] = {
      SaveGroup(keys, kAuthenticationValues, record.get()),
      SaveGroup(keys, kAccountTrackValues, record.get()),
      SaveGroup(keys, kSecurePrintValues, record.get()),
      SaveGroup(keys, kBoxValues, record.get()),
      SaveGroup(keys, kPassCopyValues, record.get()),
      SaveOne(keys, kHddSaveValue, record.get()),
      SaveOne(keys, kPopupDocNameValue, record.get()),
  };
  // Wiped only after the last save has read the record, and on failure as well as on success.
  WipeSecret(record.get(), sizeof *record);
  bool result = true;
  // The writes are over by now, so the short circuit of && skips nothing but a test.
  for (bool r : results) result = result && r;
  return result;
}
