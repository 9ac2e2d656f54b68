/*
 * Expands %NAME% references in a UTF-16 string for the user a token stands for. The token's SID is
 * turned into a Linux uid; if that is the process's own user, the process environment does the
 * work, otherwise only USERPROFILE and USERNAME are known, read from the password database. Both
 * ways build the full text first, so the size check and the copy are shared.
 */
#include "userenv.h"

#include <pwd.h>

#include <algorithm>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qxvidentity.h"
#include "winbase.h"
#include "winenv.h"
#include "winmem.h"
#include "wstr.h"

namespace {

bool TokenUid(HANDLE token, uid_t* uid) {
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> block(needed);
  if (!GetTokenInformation(token, TokenUser, block.data(), needed, &needed)) return false;
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(block.data())->User.Sid, &text)) return false;
  bool ok = QxvUidOfSidText(Utf16ToUtf8(text), uid);
  LocalFree(text);
  return ok;
}

bool UserValue(uid_t uid, const std::string& name, std::string* value) {
  struct passwd pw, *found = nullptr;
  std::vector<char> buffer(16384);
  // A zero return with a null result means there is no such user. The strings found lie in the
  // buffer, so they are copied out before it goes.
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (strcasecmp(name.c_str(), "USERPROFILE") == 0 && found->pw_dir && *found->pw_dir) {
    *value = found->pw_dir;
    return true;
  }
  if (strcasecmp(name.c_str(), "USERNAME") == 0 && found->pw_name) {
    *value = found->pw_name;
    return true;
  }
  return false;
}

}  // namespace

BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize) {
  if (!lpSrc || (!lpDest && dwSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uid_t uid = geteuid();
  if (hToken && !TokenUid(hToken, &uid)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::u16string out;
  if (uid == geteuid()) {
    DWORD n = ExpandEnvironmentStringsW(lpSrc, nullptr, 0);
    if (n == 0) return FALSE;
    out.resize(n);
    ExpandEnvironmentStringsW(lpSrc, out.data(), n);
    // The count includes the terminator, which is dropped here.
    out.resize(n - 1);
  } else {
    std::u16string src = lpSrc;
    size_t at = 0;
    while (at < src.size()) {
      size_t open = src.find(u'%', at);
      size_t close = open == std::u16string::npos ? open : src.find(u'%', open + 1);
      if (close == std::u16string::npos) {
        out += src.substr(at);
        break;
      }
      out += src.substr(at, open - at);
      std::string value;
      if (UserValue(uid, Utf16ToUtf8(src.substr(open + 1, close - open - 1)), &value)) {
        out += Utf8ToUtf16(value);
        at = close + 1;
      } else {
        // With "%FOO%USERNAME%" this adds "%FOO" and moves to the second %, which then opens
        // USERNAME.
        out += src.substr(open, close - open);  // unknown: kept, its closing % may open the next
        at = close;
      }
    }
  }
  // A null lpDest gets past the first check only with dwSize 0, and even empty text needs 1, so it
  // ends here.
  if (out.size() + 1 > dwSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(out.begin(), out.end(), lpDest);
  lpDest[out.size()] = 0;
  return TRUE;
}
