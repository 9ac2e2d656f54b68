// The per-user key under the calling identity and the printer's spooler names.
#include "userkey.h"

#include <cstring>
#include <vector>

#include "printerrecord.h"
#include "winspool.h"
#include "winformat.h"
#include "wstr.h"

// Finds the registry root that belongs to the identity of the calling thread, and asks the spooler
// for the names that make up a printer's store path. OpenUserRegKey takes the user's SID text from
// the thread token and opens below HKEY_USERS, or uses HKEY_CURRENT_USER when there is no such
// token. The two name getters go through AnswerName, which takes a name from the thread's
// innermost PrinterNamesScope when that scope was made for the same handle. Outside such a scope
// each call asks the spooler again.
void FormatSidText(PSID sid, LPWSTR buffer, DWORD count) {
  if (!buffer || !count) return;
  buffer[0] = 0;
  if (!sid) return;
  const SID_IDENTIFIER_AUTHORITY* auth = GetSidIdentifierAuthority(sid);
  WCHAR text[256];
  int used = swprintf(text, 256, u"S-%u-", 1u);
  // An authority that needs more than 32 bits is written as twelve hex digits, and a smaller one
  // in decimal. Authority bytes 0,0,0,0,0,5 with the sub-authorities 21, 7 and 1001 give
  // "S-1-5-21-7-1001".
  if (auth->Value[0] || auth->Value[1]) {
    used += swprintf(text + used, 256 - used, u"0x%02hx%02hx%02hx%02hx%02hx%02hx", auth->Value[0], auth->Value[1],
                     auth->Value[2], auth->Value[3], auth->Value[4], auth->Value[5]);
  } else {
    unsigned long value = (static_cast<unsigned long>(auth->Value[2]) << 24) |
                          (static_cast<unsigned long>(auth->Value[3]) << 16) |
                          (static_cast<unsigned long>(auth->Value[4]) << 8) | auth->Value[5];
    used += swprintf(text + used, 256 - used, u"%lu", value);
  }
  UCHAR subCount = *GetSidSubAuthorityCount(sid);
  // One more part takes at most 11 characters, a dash and ten digits, so starting below 240 leaves
  // room for it and the terminator in 256.
  for (UCHAR i = 0; i < subCount && used > 0 && used < 240; ++i)
    used += swprintf(text + used, 256 - used, u"-%lu", static_cast<unsigned long>(*GetSidSubAuthority(sid, i)));
  lstrcpynW(buffer, text, count);
}

BOOL ConvertSidToText(PSID sid, LPWSTR* text) {
  // The platform's conversion is linked into the security family; no library is bound by name.
  return ConvertSidToStringSidW(sid, text);
}

// *length counts characters with the terminator. It goes in as the room in buffer and comes out as
// the room needed, both on success and on ERROR_INSUFFICIENT_BUFFER. A null buffer asks for the
// size alone.
DWORD GetTokenUserSidText(HANDLE token, LPWSTR buffer, DWORD* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  DWORD size = 0;
  // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and to report the
  // size. Another error means the token cannot be queried.
  if (!GetTokenInformation(token, TokenUser, nullptr, 0, &size)) {
    DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) return error;
  }
  BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, size ? size : 1));
  if (!info) return GetLastError();
  DWORD result = ERROR_SUCCESS;
  if (!GetTokenInformation(token, TokenUser, info, size, &size)) {
    result = GetLastError();
  } else {
    PSID sid = reinterpret_cast<TOKEN_USER*>(info)->User.Sid;
    if (!IsValidSid(sid)) {
      result = ERROR_INVALID_SID;
    } else {
      WCHAR built[256];
      LPWSTR converted = nullptr;
      LPCWSTR text = built;
      if (ConvertSidToText(sid, &converted))
        text = converted;
      else
        FormatSidText(sid, built, 256);
      DWORD needed = static_cast<DWORD>(lstrlenW(text)) + 1;
      if (!buffer || *length < needed)
        result = ERROR_INSUFFICIENT_BUFFER;
      else
        lstrcpynW(buffer, text, needed);
      *length = needed;
      // text may point at converted, so it is freed only after the copy.
      if (converted) LocalFree(converted);
    }
  }
  LocalFree(info);
  return result;
}

// With create set a missing key is made; otherwise it is an error. On success the caller closes
// *key.
LSTATUS OpenUserRegKey(BOOL create, LPCWSTR subKey, HKEY* key, REGSAM access) {
  if (!key) return ERROR_INVALID_PARAMETER;
  *key = nullptr;
  if (!subKey) subKey = u"";
  HKEY root = HKEY_CURRENT_USER;
  LPWSTR path = nullptr;
  HANDLE token = nullptr;
  // While a thread impersonates, HKEY_CURRENT_USER can still stand for the user of the process, so
  // the user's key is named by SID instead.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) {
    DWORD length = 0;
    DWORD error = GetTokenUserSidText(token, nullptr, &length);
    if (error == ERROR_INSUFFICIENT_BUFFER) {
      // length already counts the SID's terminator. A SID of 20 characters and a subKey of 30 give
      // 21 + 1 + 30 + 1 = 53, which covers the 52 units of the joined path.
      DWORD chars = length + 1 + static_cast<DWORD>(lstrlenW(subKey)) + 1;
      path = static_cast<LPWSTR>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
      if (!path) {
        // The error is fetched before the token is closed, since closing could replace it.
        DWORD failure = GetLastError();
        QxvCloseToken(token);
        return failure;
      }
      if (GetTokenUserSidText(token, path, &length) == ERROR_SUCCESS) {
        if (subKey[0]) {
          lstrcatW(path, u"\\");
          lstrcatW(path, subKey);
        }
        // The root changes only once path holds the SID. When the SID cannot be read, root and
        // target both stay those of HKEY_CURRENT_USER.
        root = HKEY_USERS;
      } else {
        LocalFree(path);
        path = nullptr;
      }
    }
    QxvCloseToken(token);
  }
  LPCWSTR target = path ? path : subKey;
  LSTATUS status = create ? RegCreateKeyExW(root, target, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key,
                                            nullptr)
                          : RegOpenKeyExW(root, target, 0, access, key);
  if (path) LocalFree(path);
  return status;
}

namespace {

// The innermost scope of this thread (a plain pointer: nothing to destroy at thread exit).
thread_local PrinterNamesScope* t_namesScope = nullptr;

bool ReadPrinterName(HANDLE printer, std::u16string* text) {
  std::vector<BYTE> info;
  if (!FetchPrinterRecord(printer, 1, &info) || info.size() < sizeof(PRINTER_INFO_1W)) return false;
  // pName points into info, so the name is copied out before info is released.
  LPCWSTR name = reinterpret_cast<const PRINTER_INFO_1W*>(info.data())->pName;
  *text = name ? name : u"";
  return true;
}

bool ReadDriverName(HANDLE printer, std::u16string* text) {
  DWORD needed = 0;
  // Asking without a buffer has to fail for lack of room. Another outcome gives no usable size.
  if (GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (!info) return false;
  bool ok = false;
  if (GetPrinterDriverW(printer, nullptr, 1, info, needed, &needed)) {
    LPCWSTR name = reinterpret_cast<DRIVER_INFO_1W*>(info)->pName;
    *text = name ? name : u"";
    ok = true;
  }
  LocalFree(info);
  return ok;
}

// The answer of `read`, or of the scope that kept it; cut to length - 1 characters.
bool AnswerName(PrinterNamesScope::Kept* kept, bool (*read)(HANDLE, std::u16string*), HANDLE printer,
                LPWSTR buffer, DWORD length) {
  std::u16string text;
  // The scope keeps the full name and each caller's copy is cut afterwards, so a short buffer in
  // the first call does not shorten later answers. A failed read is not kept, and the next call
  // asks again.
  if (kept && kept->known) {
    text = kept->text;
  } else {
    if (!read(printer, &text)) return false;
    if (kept) {
      kept->text = text;
      kept->known = true;
    }
  }
  lstrcpynW(buffer, text.c_str(), length);
  return true;
}

}  // namespace

// Scopes nest as a stack through outer_, so they have to end on the thread that made them and in
// reverse order.
PrinterNamesScope::PrinterNamesScope(HANDLE printer) : printer_(printer), outer_(t_namesScope) {
  t_namesScope = this;
}

PrinterNamesScope::~PrinterNamesScope() { t_namesScope = outer_; }

// Only the innermost scope is looked at, and it matches by handle value. A nested scope for
// another handle hides the outer one, and null means that the name is read without being kept.
PrinterNamesScope::Kept* PrinterNamesScope::PrinterName(HANDLE printer) {
  PrinterNamesScope* scope = t_namesScope;
  return scope && printer && scope->printer_ == printer ? &scope->name_ : nullptr;
}

PrinterNamesScope::Kept* PrinterNamesScope::DriverName(HANDLE printer) {
  PrinterNamesScope* scope = t_namesScope;
  return scope && printer && scope->printer_ == printer ? &scope->driver_ : nullptr;
}

int GetPrinterNameOfHandle(HANDLE printer, LPWSTR buffer, DWORD length) {
  if (!buffer || !length) return 0;
  buffer[length - 1] = 0;
  return AnswerName(PrinterNamesScope::PrinterName(printer), ReadPrinterName, printer, buffer, length) ? 1 : 0;
}

// Unlike GetPrinterNameOfHandle, this clears the whole buffer first, so a failed call leaves an
// empty text.
int GetPrinterDriverName(HANDLE printer, LPWSTR buffer, DWORD length) {
  if (!buffer || !length) return 0;
  std::memset(buffer, 0, length * sizeof(WCHAR));
  return AnswerName(PrinterNamesScope::DriverName(printer), ReadDriverName, printer, buffer, length) ? 1 : 0;
}
