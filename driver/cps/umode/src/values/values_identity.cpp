// Value formatters of who sends the job and how the device authenticates and accounts it: user and
// job names, host, secure print and box, recipient and department, authentication server,
// expense code, copy-protect password and the driver's job ids.
#include <cstdio>
#include <cstring>
#include <string>

#include "joblookups.h"
#include "jobcommands.h"
#include "templateexpand.h"
#include "uicipher.h"
#include "valueformatters.h"

namespace {

// Field offsets of the per-job authentication record.
constexpr size_t kAuthRecipientName = 1;
// The record is packed without padding: the name at 1 takes 81 wide characters, or 162 bytes, so
// the password starts at 163, its 81 bytes end at 244, and its 16-bit length there pushes the
// department name to 246. Resizing one field moves every offset after it.
constexpr size_t kAuthRecipientPassword = 163;
constexpr size_t kAuthRecipientPasswordLen = 244;
constexpr size_t kAuthDepartmentName = 246;
constexpr size_t kAuthDepartmentPassword = 272;
constexpr size_t kAuthDepartmentPasswordLen = 345;
constexpr size_t kAuthServerSetting = 347;
constexpr size_t kAuthTreeDomain = 349;
constexpr size_t kAuthExpenseCode = 511;
constexpr size_t kAuthExpenseCodePassword = 529;
constexpr size_t kAuthExpenseCodePasswordLen = 602;

// Null when no per-job record is loaded, which sends the formatters below to the private block
// from c.Doc() instead.
const BYTE* JobAuth() { return PerJob().loaded ? PerJob().userAuth : nullptr; }

SHORT Read16(const BYTE* p) {
  SHORT v;
  // Several offsets are odd, such as 347, so the value is copied bytewise rather than read through
  // a SHORT pointer.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A wide text of a record, copied out so that it is aligned and ends inside its field.
std::u16string WideField(const BYTE* p, size_t chars) {
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), p, chars * sizeof(WCHAR));
  // The string has its own terminator after the last character, so a field filled to the end
  // without a zero still gives at most `chars` characters.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

int WideValue(ValueCall& c, const BYTE* field, size_t chars) {
  // With c.api set, the value formatters built on this helper return 0 and leave c.out untouched.
  if (c.api) return 0;
  std::u16string text = WideField(field, chars);
  return c.Wide(text.c_str(), (int)text.size());
}
// The same for a text field of the private block, by its declaration.
template <size_t N>
std::u16string WideField(const WCHAR (&field)[N]) {
  // N comes from the array's declaration, so resizing a field of the private block needs no change
  // here, unlike the literal sizes used for the job record.
  return WideField(reinterpret_cast<const BYTE*>(field), N);
}
template <size_t N>
int WideValue(ValueCall& c, const WCHAR (&field)[N]) {
  return WideValue(c, reinterpret_cast<const BYTE*>(field), N);
}

// A decrypted secret through WriteValueText; its own CR LF pairs go back to backslash pairs so
// that a password keeps the backslashes it holds.
int SecretValue(ValueCall& c, const BYTE* field, int fieldSize, LONG storedLength) {
  if (c.api) return 0;
  // The caller passes the field's full size and the separately stored length; the call's
  // secretUnreadable flag goes along by address for the decryption to fill.
  std::string plain = DecryptStoredSecret(c.Printer(), field, fieldSize, storedLength, &c.secretUnreadable);
  int r = c.Text(plain.c_str());
  // The plain text may be wiped only after c.Text has written it to c.out.
  WipeSecret(plain.data(), plain.size());
  // Testing i + 1 against the capacity keeps the look-ahead inside the buffer. Two bytes replace
  // two bytes, so the text keeps its length: a, CR, LF, b becomes a, two backslashes, b.
  for (int i = 0; i + 1 < c.capacity && c.out[i]; ++i)
    if (c.out[i] == '\r' && c.out[i + 1] == '\n') {
      c.out[i] = '\\';
      c.out[i + 1] = '\\';
      ++i;
    }
  return r;
}

int UserName(ValueCall& c) {
  // This formatter and JobName work the other way round from most here: they answer only when
  // c.api is set.
  if (!c.api) return 0;
  OemPdev* pdev = c.Pdev();
  // The encoding is chosen by number, 1 for UTF-8 and 2 otherwise, and a job id of 0 is passed
  // when there is no device.
  return GetUserNameText(c.Printer(), c.out, c.capacity, c.utf8 ? 1 : 2, pdev ? (DWORD)pdev->jobId : 0);
}

int JobName(ValueCall& c) {
  if (!c.api) return 0;
  const DocDMode* d = c.Doc();
  // The stored name is used only if both the model and the job's settings have the name dialog
  // switched on; otherwise the name comes from the device's document name.
  if (c.Model().PopupDocNameDlg && d && d->bPopupDocNameDlg) {
    // The zeroed array is one element longer than the limit passed on, so a name of 256 characters
    // still ends in a zero.
    WCHAR stored[257] = {};
    ReadStoredJobName(c.Printer(), stored, 256);
    WCHAR cut[257] = {};
    CopyWithoutControlChars(stored, cut);
    WideToUtf8(cut, (int)wcslen(cut), c.out, c.capacity);
    return 1;
  }
  OemPdev* pdev = c.Pdev();
  WCHAR cut[200] = {};
  if (pdev) {
    WCHAR name[200] = {};
    // Copies 199 characters and leaves the last element zero, so the text ends even if the source
    // does not. documentName must hold at least that many characters.
    std::memcpy(name, pdev->documentName, sizeof(name) - sizeof(WCHAR));
    CopyWithoutControlChars(name, cut);
  }
  int n = (int)wcslen(cut);
  return c.utf8 ? WideToUtf8(cut, n, c.out, c.capacity) : WideToCodePage(cut, n, c.out, c.capacity, CP_ACP);
}

int SecPassword(ValueCall& c) {
  const DocDMode* d = c.Doc();
  // Without a private block an ordinary call returns 1 with nothing written, and an api call
  // returns 0. The other secrets express the same rule as !c.api.
  if (!d) return c.api ? 0 : 1;
  return SecretValue(c, d->bySecPassword, sizeof d->bySecPassword, d->nSecPasswordLen);
}

int HostName(ValueCall& c) {
  if (c.api) return 0;
  // Takes the capacity before the buffer, the reverse of GetUserNameText, with the same 1 or 2 for
  // the encoding.
  return GetHostNameText(c.Printer(), c.capacity, c.out, c.utf8 ? 1 : 2);
}

// WideValue does its own api check, so an api call returns 0 whether or not the private block
// exists.
int EmailAddress(ValueCall& c) { return c.Doc() ? WideValue(c, c.Doc()->szEmailAddress) : !c.api; }
int SecurePrintId(ValueCall& c) { return c.Doc() ? WideValue(c, c.Doc()->szSecurePrintId) : !c.api; }
int BoxNum(ValueCall& c) { return c.Doc() ? WideValue(c, c.Doc()->szBoxNum) : !c.api; }
int BoxFileName(ValueCall& c) { return c.Doc() ? WideValue(c, c.Doc()->szBoxFileName) : !c.api; }

int AccessNumber(ValueCall& c) {
  if (c.api) return 0;
  // The zeroed buffer supplies the terminator, so szDeptPassword may be at most 8 bytes: 7 copied
  // and one zero left. Without a private block the text stays empty.
  char text[8] = {};
  // The stored number is taken without its last byte, which need not be a terminator.
  if (const DocDMode* d = c.Doc()) std::memcpy(text, d->szDeptPassword, sizeof d->szDeptPassword - 1);
  return c.Text(text);
}

int RecipientUserName(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* auth = JobAuth();
  // This test must come before the next line, which reads the private block whenever the job
  // record is absent.
  if (!auth && !c.Doc()) return 1;
  std::u16string name = auth ? WideField(auth + kAuthRecipientName, 81) : WideField(c.Doc()->szRecipientUserName);
  int n = (int)name.size();
  return c.utf8 ? WideToUtf8(name.c_str(), n, c.out, c.capacity)
                : WideToCodePage(name.c_str(), n, c.out, c.capacity, CP_ACP);
}

int RecipientPassword(ValueCall& c) {
  if (const BYTE* auth = JobAuth())
    return SecretValue(c, auth + kAuthRecipientPassword, 81, Read16(auth + kAuthRecipientPasswordLen));
  const DocDMode* d = c.Doc();
  if (!d) return !c.api;
  return SecretValue(c, d->byRecipientPassword, sizeof d->byRecipientPassword, d->nRecipientPasswordLen);
}

int PublicUser(ValueCall& c) { return c.api ? 0 : c.Text("Public"); }

int DepartmentName(ValueCall& c) {
  // 13 wide characters are 26 bytes, which reach from 246 exactly to the password at 272.
  if (const BYTE* auth = JobAuth()) return WideValue(c, auth + kAuthDepartmentName, 13);
  return c.Doc() ? WideValue(c, c.Doc()->szDepartmentName) : !c.api;
}

int DepartmentPassword(ValueCall& c) {
  if (const BYTE* auth = JobAuth())
    return SecretValue(c, auth + kAuthDepartmentPassword, 73, Read16(auth + kAuthDepartmentPasswordLen));
  const DocDMode* d = c.Doc();
  if (!d) return !c.api;
  return SecretValue(c, d->byDepartmentPassword, sizeof d->byDepartmentPassword, d->nDepartmentPasswordLen);
}

int CsePassword(ValueCall& c) {
  const DocDMode* d = c.Doc();
  if (!d) return !c.api;
  // The job record has no field read for this password, so it comes from the private block alone.
  return SecretValue(c, d->byCopyPassword, sizeof d->byCopyPassword, d->nCopyPasswordLen);
}

int DriverJobId(ValueCall& c) {
  if (c.api) return 0;
  OemPdev* pdev = c.Pdev();
  char text[16] = {};
  // A job id of 0 counts as none and gives an empty text rather than "0".
  if (pdev && pdev->jobId != 0) std::snprintf(text, sizeof text, "%ld", (long)pdev->jobId);
  return c.Text(text);
}

int ServerSetting(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* auth = JobAuth();
  if (auth) return c.Number(Read16(auth + kAuthServerSetting));
  // The cast to SHORT gives the private block's value the same signed 16-bit range as the one read
  // from the job record.
  return c.Doc() ? c.Number((SHORT)c.Doc()->nServerSetting) : 1;
}

int TreeDomainName(ValueCall& c) {
  if (const BYTE* auth = JobAuth()) return WideValue(c, auth + kAuthTreeDomain, 81);
  return c.Doc() ? WideValue(c, c.Doc()->szTreeDomainName) : !c.api;
}

int ExpenseCode(ValueCall& c) {
  // 9 wide characters fill the 18 bytes from 511 to the code's password at 529.
  if (const BYTE* auth = JobAuth()) return WideValue(c, auth + kAuthExpenseCode, 9);
  return c.Doc() ? WideValue(c, c.Doc()->szExpenseCode) : !c.api;
}

int ExpenseCodePassword(ValueCall& c) {
  if (const BYTE* auth = JobAuth())
    return SecretValue(c, auth + kAuthExpenseCodePassword, 73, Read16(auth + kAuthExpenseCodePasswordLen));
  const DocDMode* d = c.Doc();
  if (!d) return !c.api;
  return SecretValue(c, d->byExpenseCodePassword, sizeof d->byExpenseCodePassword, d->nExpenseCodePasswordLen);
}

int DriverJobIdXps(ValueCall& c) {
  if (c.api) return 0;
  WCHAR stored[257] = {};
  // The id is read from storage through the printer, not from the device's jobId as in
  // DriverJobId, and is written as UTF-8.
  ReadStoredJobId(c.Printer(), stored, 256);
  WideToUtf8(stored, (int)wcslen(stored), c.out, c.capacity);
  return 1;
}

// The api flag is handed on, so FormatCurrentDate decides what to do with it.
int DateStamp(ValueCall& c) { return FormatCurrentDate(c.devobj, c.api, c.utf8, c.out, c.capacity); }

}  // namespace

// Only a pointer is returned, so the null row is what marks the end and must stay last. The table
// is static and the pointer stays valid after the call.
const FormatterEntry* IdentityFormatters() {
  static const FormatterEntry table[] = {
      {"UserName", UserName},
      {"JobName", JobName},
      {"SecPassword", SecPassword},
      {"HostName", HostName},
      {"EmailAddress", EmailAddress},
      {"AccessNumber", AccessNumber},
      {"SecurePrintId", SecurePrintId},
      {"BoxNum", BoxNum},
      {"BoxFileName", BoxFileName},
      {"RecipientUserName", RecipientUserName},
      {"RecipientPassword", RecipientPassword},
      {"PublicUser", PublicUser},
      {"DepartmentName", DepartmentName},
      {"DepartmentPassword", DepartmentPassword},
      {"CSE_Password", CsePassword},
      {"DriverJobId", DriverJobId},
      {"ServerSetting", ServerSetting},
      {"TreeDomainName", TreeDomainName},
      {"ExpenseCode", ExpenseCode},
      {"ExpenseCodePassword", ExpenseCodePassword},
      {"DriverJobId_XPS", DriverJobIdXps},
      {"DateStamp", DateStamp},
      {nullptr, nullptr},
  };
  return table;
}
