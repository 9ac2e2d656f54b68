// Forms: the built-in set (one per standard paper size, in the order of the DMPAPER_ values)
// and the forms added by administrators, kept as 32-byte REG_BINARY values under the Forms key.
#include "spoolimpl.h"

#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

using namespace qxvspl;

namespace {

// Lists, finds, adds and deletes paper forms. Built-in forms come from a fixed table and user
// forms from binary values in the machine's store; both are turned into one common record,
// built-in ones first, before a query packs them into the caller's buffer. Adding and deleting
// check the name against the table, since built-in forms are not in the store and may not be
// replaced or removed. Each entry point first requires an open printer or server handle, and
// changes also require an administrator.
struct BuiltinForm {
  const char16_t* name;
  LONG cx, cy;  // thousandths of a millimetre
};

// Index + 1 is the DMPAPER_ value; null names stand for the reserved values.
const BuiltinForm kBuiltin[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 304800, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japanese Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japanese Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japanese Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japanese Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japanese Envelope You #4", 105000, 235000},
    {u"Japanese Envelope You #4 Rotated", 235000, 105000},
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},
};
// The position of a row is its paper number: A4 is the ninth row, index 8, and DMPAPER_A4 is 9.
// This stops the build when a row is added or lost, but it cannot notice two rows that were
// swapped, so the order needs care when editing.
static_assert(sizeof(kBuiltin) / sizeof(kBuiltin[0]) == DMPAPER_LAST, "one built-in form per paper size");

// The stored form of a user form.
struct StoredForm {
  // The structure is copied to and from the store byte for byte, so the order and size of these
  // fields are the stored format. Changing them would make forms already saved unreadable or
  // wrong.
  LONG cx, cy, left, top, right, bottom;
  DWORD index, flags;
};
// Eight fields of four bytes. UserForms recognises a form by this size, so a field added here
// would make it pass over the values stored before.
static_assert(sizeof(StoredForm) == 32, "stored form layout");

// The common shape for built-in and user forms, so listing and lookup need not know where a form
// came from.
struct Form {
  std::u16string name;
  DWORD flags;
  LONG cx, cy;
  RECTL area;
};

// Counted in UTF-16 units without the terminator: a name of 63 passes, one of 64 is refused.
constexpr size_t kMaxFormName = 63;

const BuiltinForm* FindBuiltin(LPCWSTR name) {
  for (const auto& f : kBuiltin) {
    // Reserved rows have no name and must be skipped before the comparison, which needs two
    // strings. Case is ignored, so a4 finds A4.
    if (f.name && _wcsicmp(f.name, name) == 0) return &f;
  }
  return nullptr;
}

std::vector<Form> UserForms(sqlite3* db) {
  std::vector<Form> forms;
  int64_t key;
  std::vector<qxvreg::Value> values;
  // If the key is missing or cannot be listed the result is empty, and callers still get the
  // built-in forms.
  if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kFormsKey, &key) || qxvreg::ListValues(db, key, &values)) return forms;
  for (const auto& v : values) {
    // A value of another size is not a form; it is left alone and not listed.
    if (v.type != REG_BINARY || v.data.size() != sizeof(StoredForm)) continue;
    StoredForm s;
    // Copied out rather than read in place, because the value's bytes need not be aligned for the
    // structure.
    memcpy(&s, v.data.data(), sizeof s);
    // The flags are set here and not taken from the stored value, so whatever was saved is listed
    // as a user form.
    forms.push_back({v.name, FORM_USER, s.cx, s.cy, {s.left, s.top, s.right, s.bottom}});
  }
  return forms;
}

std::vector<Form> AllForms(sqlite3* db) {
  std::vector<Form> forms;
  for (const auto& f : kBuiltin) {
    // A built-in form can be printed on right to its edges: A4 gets the area 0, 0, 210000, 297000.
    if (f.name) forms.push_back({f.name, FORM_BUILTIN, f.cx, f.cy, {0, 0, f.cx, f.cy}});
  }
  for (auto& f : UserForms(db)) forms.push_back(f);
  return forms;
}

void FillForm(Packer& p, FORM_INFO_1W* o, const Form& f) {
  o->Flags = f.flags;
  o->pName = p.Str(f.name);
  o->Size.cx = f.cx;
  o->Size.cy = f.cy;
  o->ImageableArea = f.area;
}

bool PrinterOrServer(HANDLE h) {
  // Both kinds are tried because forms belong to the machine as a whole, not to one printer. A
  // server handle fails the first test and passes the second.
  if (FindHandle(h, HandleKind::Printer) || FindHandle(h, HandleKind::Server)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!PrinterOrServer(hPrinter)) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::vector<Form> forms;
  DWORD e = QxvStoreRead([&](sqlite3* db) {
    // The list is copied out during the read, so packing works on local data after the store call
    // has ended.
    forms = AllForms(db);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  BOOL ok = PackRecords<FORM_INFO_1W>(forms.size(), pForm, cbBuf, pcbNeeded,
                                      [&](Packer& p, FORM_INFO_1W* o, size_t i) { FillForm(p, o, forms[i]); });
  // The count is set on success alone. A call made just to learn the size fails and leaves it at
  // the zero set above, with the size in pcbNeeded.
  if (ok) *pcReturned = (DWORD)forms.size();
  return ok;
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!PrinterOrServer(hPrinter)) return FALSE;
  if (!pFormName || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::vector<Form> forms;
  DWORD e = QxvStoreRead([&](sqlite3* db) {
    forms = AllForms(db);
    return ERROR_SUCCESS;
  });
  if (e) return Fail(e);
  // Built-in forms come first in the list, so one of them wins if the store holds a value of the
  // same name.
  for (const auto& f : forms) {
    if (_wcsicmp(f.name.c_str(), pFormName) == 0)
      return PackRecords<FORM_INFO_1W>(1, pForm, cbBuf, pcbNeeded,
                                       [&](Packer& p, FORM_INFO_1W* o, size_t) { FillForm(p, o, f); });
  }
  // Reached when no name matched; a form that was found but did not fit the buffer has already
  // returned its own result above.
  return Fail(ERROR_INVALID_FORM_NAME);
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  if (!PrinterOrServer(hPrinter)) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  const FORM_INFO_1W* in = (const FORM_INFO_1W*)pForm;
  // The pointer, the name and its first character are tested in this order, so nothing is read
  // through a null pointer.
  if (!in || !in->pName || !*in->pName || wcslen(in->pName) > kMaxFormName) return Fail(ERROR_INVALID_FORM_NAME);
  // The form's name is used unchanged as the name of a registry value, so it has to be valid as
  // one.
  if (qxvreg::CheckValueName(in->pName)) return Fail(ERROR_INVALID_FORM_NAME);
  // Callers cannot add a form marked as built in or as belonging to a printer.
  if (in->Flags != FORM_USER) return Fail(ERROR_INVALID_PARAMETER);
  const RECTL& a = in->ImageableArea;
  // The printable area must be non-empty and lie within the sheet. For a sheet of 210000 by
  // 297000, the area 5000, 5000, 205000, 292000 passes, while a right edge of 210001 is refused.
  // An area that reaches the edge exactly is allowed.
  if (in->Size.cx <= 0 || in->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
      a.right > in->Size.cx || a.bottom > in->Size.cy)
    return Fail(ERROR_INVALID_FORM_SIZE);
  // Comes after the argument checks, so a caller without the rights still learns first that the
  // form itself is malformed.
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  if (FindBuiltin(in->pName)) return Fail(ERROR_FILE_EXISTS);
  // Filled by position, so the values must follow the field order of StoredForm. The index is
  // stored as zero and is not read back here.
  StoredForm s{in->Size.cx, in->Size.cy, a.left, a.top, a.right, a.bottom, 0, FORM_USER};
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kMachineRoot, kFormsKey, &key)) return f;
    // Looked up within the same write as the change, so adding a name already in use reports an
    // error in place of replacing that form.
    if (qxvreg::GetValue(db, key, in->pName, nullptr, nullptr) == ERROR_SUCCESS) return ERROR_FILE_EXISTS;
    return qxvreg::SetValue(db, key, in->pName, REG_BINARY, &s, sizeof s);
  });
  return e ? Fail(e) : TRUE;
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  if (!PrinterOrServer(hPrinter)) return FALSE;
  if (!pFormName || !*pFormName) return Fail(ERROR_INVALID_FORM_NAME);
  if (!QxvThreadIdentity().administrator) return Fail(ERROR_ACCESS_DENIED);
  // The rights were checked first, so a caller who is not an administrator is denied access here
  // as well, whatever form he names.
  if (FindBuiltin(pFormName)) return Fail(ERROR_INVALID_PARAMETER);  // built-in forms stay
  DWORD e = QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t key;
    // With no Forms key there are no user forms, so the name cannot be one of them.
    if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kFormsKey, &key)) return ERROR_INVALID_FORM_NAME;
    DWORD f = qxvreg::DeleteValue(db, key, pFormName);
    // A missing value means an unknown form; other store errors are passed on as they are.
    return f == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_FORM_NAME : f;
  });
  return e ? Fail(e) : TRUE;
}
