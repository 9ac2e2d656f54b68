// The URL cracker over the kinds of address a device's location text holds.
#include <gtest/gtest.h>

#include <string>

#include "winbase.h"
#include "winfile.h"
#include "winmodule.h"
#include "wininet.h"
#include "wstr.h"

namespace {

struct Cracked {
  BOOL ok;
  std::u16string scheme, host, path, extra, user;
  INTERNET_PORT port;
};

// Each length goes in as the capacity of its buffer in WCHARs. Components left out, such as the
// password, keep the null pointer and zero length of c{} and so are not asked for.
Cracked Crack(const char16_t* url, DWORD flags = ICU_DECODE) {
  WCHAR scheme[16], host[260], path[260], extra[260], user[64];
  URL_COMPONENTSW c{};
  c.dwStructSize = sizeof(c);
  c.lpszScheme = scheme, c.dwSchemeLength = 16;
  c.lpszHostName = host, c.dwHostNameLength = 260;
  c.lpszUrlPath = path, c.dwUrlPathLength = 260;
  c.lpszExtraInfo = extra, c.dwExtraInfoLength = 260;
  c.lpszUserName = user, c.dwUserNameLength = 64;
  Cracked r{InternetCrackUrlW(url, 0, flags, &c), {}, {}, {}, {}, {}, 0};
  // The buffers start uninitialised, so they are read only after success; a refused URL gives
  // empty strings and port 0.
  if (r.ok) r = {TRUE, scheme, host, path, extra, user, c.nPort};
  return r;
}

// A row without a port expects the scheme's default, 80 for http. IPv6 hosts come back without
// their brackets, and ICU_DECODE turns %2D into "-" and %20 into a space.
TEST(CrackUrl, SplitsTheKindsOfDeviceLocation) {
  struct Row {
    const char16_t* url;
    const char16_t* host;
    INTERNET_PORT port;
    const char16_t* path;
  } rows[] = {
      {u"http://192.168.10.5:5357/2f4e-7a", u"192.168.10.5", 5357, u"/2f4e-7a"},
      {u"http://printer.example.net/", u"printer.example.net", 80, u"/"},
      {u"https://[fe80::20c:29ff:fe12:3456]:443/ws", u"fe80::20c:29ff:fe12:3456", 443, u"/ws"},
      {u"http://[2001:db8::7]/", u"2001:db8::7", 80, u"/"},
      {u"http://host%2Dname:8080/a%20b?x=1", u"host-name", 8080, u"/a b"},
      {u"http://user@device", u"device", 80, u""},
  };
  for (const Row& r : rows) {
    Cracked c = Crack(r.url);
    ASSERT_TRUE(c.ok) << Utf16ToUtf8(r.url);
    EXPECT_EQ(c.host, r.host) << Utf16ToUtf8(r.url);
    EXPECT_EQ(c.port, r.port) << Utf16ToUtf8(r.url);
    EXPECT_EQ(c.path, r.path) << Utf16ToUtf8(r.url);
  }
  EXPECT_EQ(Crack(u"http://host%2Dname:8080/a?x=1").extra, u"?x=1");
  EXPECT_EQ(Crack(u"http://user@device").user, u"user");
}

TEST(CrackUrl, RefusesBadUrlsAndShortBuffers) {
  for (const char16_t* bad : {u"no scheme here", u"http://[fe80::1/", u"http://host:99999/", u"http://host:/x",
                              u"http://[::1]x/"}) {
    // Clears the code left by the previous round, which could otherwise satisfy the non-zero check
    // below.
    SetLastError(0);
    EXPECT_FALSE(Crack(bad).ok) << Utf16ToUtf8(bad);
    EXPECT_NE(GetLastError(), 0u);
  }
  WCHAR host[4];
  URL_COMPONENTSW c{};
  c.dwStructSize = sizeof(c);
  c.lpszHostName = host, c.dwHostNameLength = 4;
  EXPECT_FALSE(InternetCrackUrlW(u"http://longhost/", 0, 0, &c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The length comes back as the size needed: "longhost" is 8 characters, plus 1 for the
  // terminator.
  EXPECT_EQ(c.dwHostNameLength, 9u);
}

TEST(CrackUrl, ComponentsWithoutBuffersPointIntoTheUrl) {
  URL_COMPONENTSW c{};
  c.dwStructSize = sizeof(c);
  // A null pointer with a non-zero length asks for a pointer into the URL; the 1 is a request, not
  // a capacity.
  c.dwHostNameLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(u"http://10.0.0.9:80/x", 0, 0, &c));
  // ":80/x" follows the host in the URL with no terminator between, so the returned length must
  // bound the string.
  EXPECT_EQ(std::u16string(c.lpszHostName, c.dwHostNameLength), u"10.0.0.9");
}

TEST(CrackUrl, IsBoundByNameFromTheSystemFolder) {
  WCHAR path[260];
  GetSystemDirectoryW(path, 260);
  std::u16string lib = std::u16string(path) + u"\\wininet.dll";
  HMODULE m = LoadLibraryW(lib.c_str());
  ASSERT_TRUE(m);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "InternetCrackUrlW")),
            reinterpret_cast<void*>(&InternetCrackUrlW));
  FreeLibrary(m);
}

}  // namespace
