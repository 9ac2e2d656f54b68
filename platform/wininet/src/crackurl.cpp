/*
 * Splits a URL from left to right: the scheme up to the first colon, after "//" an optional user
 * and password, host and port, then the path and whatever starts at "?" or "#". The parser only
 * notes offsets into a per-thread copy of the URL, and Give then turns each into a pointer or a
 * buffer copy, as the caller's record asks. Escapes are decoded only after the split, so an
 * escaped delimiter cannot move a boundary. Scheme number and port are stored during parsing and
 * may be set even when the call fails.
 */
#include "wininet.h"

#include <string>

#include "winbase.h"
#include "winmodule.h"
#include "wstr.h"

namespace {

struct SchemeName {
  const char16_t* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};
// Port 0 means that the scheme has no default port.
const SchemeName kSchemes[] = {
    {u"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {u"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {u"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT},
    {u"gopher", INTERNET_SCHEME_GOPHER, 70},
    {u"file", INTERNET_SCHEME_FILE, 0},
};

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// %XX escapes turned into the characters they stand for (bytes below 0x80 only; others stay).
std::u16string Decode(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    // The test on the high digit keeps results below 0x80: %41 becomes 4 * 16 + 1, the letter A,
    // while %C3 stays as written. Output is not scanned again, so %2541 ends as %41.
    if (s[i] == u'%' && i + 2 < s.size() + 0 && (hi = HexValue(s[i + 1])) >= 0 && (lo = HexValue(s[i + 2])) >= 0 &&
        hi < 8) {
      out += static_cast<char16_t>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A component that is absent keeps length 0.
struct Part {
  size_t at = 0, len = 0;
};

// Hands a component to the caller as the component record asks; false when a buffer is short.
bool Give(const std::u16string& url, Part part, bool decode, LPWSTR* buffer, DWORD* length) {
  if (*length == 0) return true;
  // The pointer leads into the undecoded URL and the text is not terminated there, so the caller
  // must use the length.
  if (!*buffer) {
    *buffer = const_cast<LPWSTR>(url.c_str() + part.at);
    *length = static_cast<DWORD>(part.len);
    return true;
  }
  std::u16string text = url.substr(part.at, part.len);
  if (decode) text = Decode(text);
  // The room must include the terminator: 11 characters need 12. A short buffer gets that full
  // need back, whereas success reports the length without the terminator.
  if (text.size() + 1 > *length) {
    *length = static_cast<DWORD>(text.size() + 1);
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) (*buffer)[i] = text[i];
  (*buffer)[text.size()] = 0;
  *length = static_cast<DWORD>(text.size());
  return true;
}

}  // namespace

BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSW c) {
  if (!lpszUrl || !c || c->dwStructSize != sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The component pointers handed back point into this copy, kept per thread.
  static thread_local std::u16string url;
  // The next call on the same thread overwrites this copy and ends the life of pointers handed out
  // before.
  url.assign(lpszUrl, dwUrlLength ? dwUrlLength : wcslen(lpszUrl));
  size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  Part scheme{0, colon};
  const SchemeName* known = nullptr;
  for (const SchemeName& s : kSchemes) {
    if (_wcsicmp(url.substr(0, colon).c_str(), s.name) == 0) known = &s;
  }
  // An unlisted scheme is no error; only a missing or leading colon is.
  c->nScheme = known ? known->scheme : INTERNET_SCHEME_UNKNOWN;
  c->nPort = known ? known->port : 0;
  Part user, password, host, path, extra;
  size_t at = colon + 1;
  // Without "//" there is no host, and all text up to "?" or "#" is path.
  if (url.compare(at, 2, u"//") == 0) {
    at += 2;
    size_t end = url.find_first_of(u"/?#", at);
    if (end == std::u16string::npos) end = url.size();
    // The last "@" counts, so a password may contain one: u:p@ss@host gives the password p@ss.
    size_t atSign = url.rfind(u'@', end);
    if (atSign != std::u16string::npos && atSign >= at) {
      size_t sep = url.find(u':', at);
      if (sep != std::u16string::npos && sep < atSign) {
        user = {at, sep - at};
        password = {sep + 1, atSign - sep - 1};
      } else {
        user = {at, atSign - at};
      }
      at = atSign + 1;
    }
    size_t portSep = std::u16string::npos;
    // Colons inside the brackets belong to the address, so the port is looked for only after the
    // closing one.
    if (at < end && url[at] == u'[') {
      size_t close = url.find(u']', at);
      if (close == std::u16string::npos || close > end) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      host = {at + 1, close - at - 1};
      if (close + 1 < end) {
        if (url[close + 1] != u':') {
          SetLastError(ERROR_INTERNET_INVALID_URL);
          return FALSE;
        }
        portSep = close + 1;
      }
    } else {
      portSep = url.find(u':', at);
      // A colon past the host section belongs to the path or query.
      if (portSep != std::u16string::npos && portSep >= end) portSep = std::u16string::npos;
      host = {at, (portSep == std::u16string::npos ? end : portSep) - at};
    }
    if (portSep != std::u16string::npos) {
      DWORD port = 0;
      size_t i = portSep + 1;
      if (i == end) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      for (; i < end; ++i) {
        // Checking after each digit keeps the value at 655359 or less, so the sum cannot overflow.
        if (url[i] < u'0' || url[i] > u'9' || (port = port * 10 + (url[i] - u'0')) > 65535) {
          SetLastError(ERROR_INTERNET_INVALID_URL);
          return FALSE;
        }
      }
      c->nPort = static_cast<INTERNET_PORT>(port);
    }
    at = end;
  }
  size_t q = url.find_first_of(u"?#", at);
  if (q == std::u16string::npos) q = url.size();
  path = {at, q - at};
  extra = {q, url.size() - q};
  bool decode = (dwFlags & ICU_DECODE) != 0;
  bool ok = true;
  // The non-short-circuit &= lets each component be handed out even after a failure, so one call
  // reports the needed size of each short buffer.
  ok &= Give(url, scheme, false, &c->lpszScheme, &c->dwSchemeLength);
  ok &= Give(url, host, decode, &c->lpszHostName, &c->dwHostNameLength);
  ok &= Give(url, user, decode, &c->lpszUserName, &c->dwUserNameLength);
  ok &= Give(url, password, decode, &c->lpszPassword, &c->dwPasswordLength);
  ok &= Give(url, path, decode, &c->lpszUrlPath, &c->dwUrlPathLength);
  ok &= Give(url, extra, decode, &c->lpszExtraInfo, &c->dwExtraInfoLength);
  if (!ok) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

namespace {
// The family answers for the system library's name.
[[maybe_unused]] const bool g_registered = [] {
  // Runs during static initialization; the constant exists only to trigger it.
  QxvRegisterSystemModule(u"wininet.dll", reinterpret_cast<const void*>(&InternetCrackUrlW));
  return true;
}();
}  // namespace
