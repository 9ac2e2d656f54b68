// Environment variables, user and computer names.
#include "textout.h"
#include "winbase.h"
#include "wstr.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

// Serialises lookups made through Lookup with changes made by SetEnvironmentVariableW. setenv and
// unsetenv may move or replace the environment while another thread is walking it.
std::mutex g_envLock;

// Tries the explicit setting, the account entry of the effective user, USER, and finally a fixed
// name. A variable that is set but empty counts as absent, so the result does not come from an
// empty setting.
std::string UserName() {
  if (const char* u = getenv("QXV_USERNAME"); u && *u) return u;
  if (struct passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  if (const char* u = getenv("USER"); u && *u) return u;
  return "User";
}

std::string ComputerName() {
  std::string n;
  if (const char* c = getenv("QXV_COMPUTERNAME"); c && *c) {
    n = c;
  } else {
    char host[256] = {};
    // One byte is held back because gethostname need not terminate a name it cuts; the zero-filled
    // array then still ends the string.
    gethostname(host, sizeof host - 1);
    n = host;
    // Keeps only the first label of the host name, so "build.local" becomes "build" and, after the
    // next step, "BUILD". Without a dot the whole name stays.
    n = n.substr(0, n.find('.'));
  }
  for (char& ch : n) ch = (char)toupper((unsigned char)ch);
  if (n.size() > MAX_COMPUTERNAME_LENGTH) n.resize(MAX_COMPUTERNAME_LENGTH);
  return n.empty() ? "QXVHOST" : n;
}

// The host variable whose name equals name without regard to case (exact spelling first).
const char* FindHost(const std::string& name, std::string* actual) {
  if (const char* v = getenv(name.c_str())) {
    *actual = name;
    return v;
  }
  for (char** e = environ; e && *e; ++e) {
    const char* eq = strchr(*e, '=');
    // Comparing lengths first prevents prefix matches: a search for "path" must not stop at
    // "PATHEXT".
    if (!eq || (size_t)(eq - *e) != name.size()) continue;
    if (strncasecmp(*e, name.c_str(), name.size()) == 0) {
      actual->assign(*e, eq - *e);
      return eq + 1;
    }
  }
  return nullptr;
}

bool DefaultValue(const std::string& name, std::string* out) {
  // The table is rebuilt on each call, so it follows the current user and computer names. Lookup
  // consults it only after the host environment has no match, which lets a real variable override
  // its default.
  std::string user = UserName(), profile = "C:\\Users\\" + user;
  struct Row {
    const char* name;
    std::string value;
  } rows[] = {
      {"SystemRoot", "C:\\Windows"},
      {"windir", "C:\\Windows"},
      {"SystemDrive", "C:"},
      {"ProgramFiles", "C:\\Program Files"},
      {"ProgramData", "C:\\ProgramData"},
      {"ALLUSERSPROFILE", "C:\\ProgramData"},
      {"PUBLIC", "C:\\Users\\Public"},
      {"USERPROFILE", profile},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", "\\Users\\" + user},
      {"APPDATA", profile + "\\AppData\\Roaming"},
      {"LOCALAPPDATA", profile + "\\AppData\\Local"},
      {"TEMP", profile + "\\AppData\\Local\\Temp"},
      {"TMP", profile + "\\AppData\\Local\\Temp"},
      {"USERNAME", user},
      {"COMPUTERNAME", ComputerName()},
      {"OS", "Windows_NT"},
  };
  for (const auto& r : rows) {
    if (strcasecmp(r.name, name.c_str()) == 0) {
      *out = r.value;
      return true;
    }
  }
  return false;
}

bool Lookup(const std::u16string& name, std::u16string* value) {
  std::string n = Utf16ToUtf8(name), actual, v;
  // Held until the value has been converted into the caller's string, because FindHost returns a
  // pointer into the environment itself.
  std::lock_guard<std::mutex> lock(g_envLock);
  if (const char* h = FindHost(n, &actual)) {
    *value = Utf8ToUtf16(h);
    return true;
  }
  if (DefaultValue(n, &v)) {
    *value = Utf8ToUtf16(v);
    return true;
  }
  return false;
}

}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::u16string value;
  if (!name || !*name || !Lookup(name, &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Clears an older error, so that a caller can tell an existing but empty variable from a missing
  // one.
  SetLastError(ERROR_SUCCESS);
  return qxv::CopyOut(value, buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  // '=' separates name from value in the host environment, so a name containing it could not be
  // stored unambiguously.
  if (!name || !*name || wcschr(name, u'=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string n = Utf16ToUtf8(name), actual;
  std::lock_guard<std::mutex> lock(g_envLock);
  if (FindHost(n, &actual)) n = actual;  // keep the spelling already in use
  // A null value removes the variable, while an empty string keeps it with an empty value.
  int rc = value ? setenv(n.c_str(), Utf16ToUtf8(value).c_str(), 1) : unsetenv(n.c_str());
  if (rc != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string out;
  for (const WCHAR* p = source; *p;) {
    const WCHAR* end = *p == u'%' ? wcschr(p + 1, u'%') : nullptr;
    std::u16string value;
    if (end && end > p + 1 && Lookup(std::u16string(p + 1, end), &value)) {
      out += value;
      p = end + 1;
    } else if (end) {
      // Unknown (or empty) name: kept as written; its closing '%' may open the next name.
      out.append(p, end);
      p = end;
    } else {
      out += p;
      break;
    }
  }
  // The count includes the terminator and is returned whether or not anything was written. A
  // result larger than size tells the caller that the destination was left alone and how much room
  // to provide.
  DWORD needed = (DWORD)out.size() + 1;
  if (destination && size >= needed) {
    std::copy(out.begin(), out.end(), destination);
    destination[out.size()] = 0;
  }
  return needed;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string n = Utf8ToUtf16(UserName());
  // The capacity must cover the terminator: "ann" needs 4. A null buffer takes the same path,
  // which makes it usable as a size query.
  if (!buffer || *size <= n.size()) {
    *size = (DWORD)n.size() + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(n.begin(), n.end(), buffer);
  buffer[n.size()] = 0;
  *size = (DWORD)n.size() + 1;  // the count includes the terminator
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string n = Utf8ToUtf16(ComputerName());
  // Room for the terminator is required here too: "BUILD" needs a capacity of 6 although success
  // reports 5. The error code also differs from the one GetUserNameW sets for a short buffer.
  if (!buffer || *size <= n.size()) {
    *size = (DWORD)n.size() + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::copy(n.begin(), n.end(), buffer);
  buffer[n.size()] = 0;
  *size = (DWORD)n.size();  // the count excludes the terminator
  return TRUE;
}
