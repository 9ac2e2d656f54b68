/*
 * Checks GUIDs as text and as freshly created values. A known GUID is written out, parsed back and
 * compared, malformed texts must be refused by both parsers, and created GUIDs are examined for
 * their version and variant bits and for repeats.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "objbase.h"

namespace {

TEST(Guid, TextRoundTrip) {
  const GUID g = {0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
  // 32 digits, 4 hyphens and 2 braces make 38 characters; the terminator makes 39, which is also
  // the count StringFromGUID2 returns.
  OLECHAR text[39];
  ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{88D96A05-F192-11D4-A65F-0040963251E5}");
  EXPECT_EQ(StringFromGUID2(g, text, 38), 0);  // no room for the terminator

  LPOLESTR alloc = nullptr;
  ASSERT_EQ(StringFromCLSID(g, &alloc), S_OK);
  EXPECT_EQ(std::u16string(alloc), u"{88D96A05-F192-11D4-A65F-0040963251E5}");
  CLSID back{};
  ASSERT_EQ(CLSIDFromString(alloc, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, g));
  // StringFromCLSID allocated the text and left it to the caller to free.
  CoTaskMemFree(alloc);
  // Lower-case digits parse as well.
  ASSERT_EQ(IIDFromString(u"{88d96a05-f192-11d4-a65f-0040963251e5}", &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, g));
}

TEST(Guid, MalformedTextRefused) {
  const char16_t* bad[] = {
      u"",
      u"88D96A05-F192-11D4-A65F-0040963251E5",     // no braces
      u"{88D96A05-F192-11D4-A65F-0040963251E}",    // short
      u"{88D96A05-F192-11D4-A65F-0040963251E5}x",  // trailing text
      u"{88D96A05F192-11D4-A65F-0040963251E5-}",   // hyphen misplaced
      u"{88D96A05-F192-11D4-A65G-0040963251E5}",   // not hexadecimal
  };
  for (const char16_t* t : bad) {
    CLSID c{};
    IID i{};
    // The same bad text gives a different code from each parser, so callers cannot test for one
    // code alone.
    EXPECT_EQ(CLSIDFromString(t, &c), CO_E_CLASSSTRING) << std::string(t, t + std::char_traits<char16_t>::length(t));
    EXPECT_EQ(IIDFromString(t, &i), E_INVALIDARG);
  }
  CLSID c{};
  EXPECT_EQ(CLSIDFromString(nullptr, &c), CO_E_CLASSSTRING);
}

TEST(Guid, CreatedGuidsAreRandomVersionFour) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The version is the top four bits of Data3.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits must be binary 10, which puts this byte between 0x80 and 0xBF.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    OLECHAR text[39];
    StringFromGUID2(g, text, 39);
    seen.insert(text);
  }
  // A set drops duplicates, so 64 entries mean that no GUID came twice.
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
