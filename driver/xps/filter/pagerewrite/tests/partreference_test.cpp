// Part references resolved against the part that holds them, as a table.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "partreference.h"
#include "wstr.h"

namespace {

// `absolute` is null in the rows that fail and is read only when `hr` is a success.
struct ResolveCase {
  const char16_t* base;
  const char16_t* reference;
  HRESULT hr;
  const char16_t* absolute;
};

// The page's folder, /Documents/1/Pages, has three levels: "../../../x.dict" uses them all up and
// gives /x.dict, and one more ".." is refused. Blanks around a reference are dropped, so a
// reference of blanks alone is refused like an empty one. An empty base is refused too.
const ResolveCase kResolve[] = {
    {u"/Documents/1/Pages/1.fpage", u"Resources/x.dict", S_OK, u"/Documents/1/Pages/Resources/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"../Resources/x.dict", S_OK, u"/Documents/1/Resources/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"/Resources/x.dict", S_OK, u"/Resources/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"  /Resources/x.dict\t", S_OK, u"/Resources/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"./x.dict", S_OK, u"/Documents/1/Pages/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"../../../x.dict", S_OK, u"/x.dict"},
    // Absolute references are resolved from the root, not from the page's folder.
    {u"/Documents/1/Pages/1.fpage", u"/Resources/./x.dict", S_OK, u"/Resources/x.dict"},
    {u"/Documents/1/Pages/1.fpage", u"/Resources/../x.dict", S_OK, u"/x.dict"},
    // Climbing above the root is refused.
    {u"/Documents/1/Pages/1.fpage", u"../../../../x.dict", E_INVALIDARG, nullptr},
    {u"/Documents/1/Pages/1.fpage", u"/../x.dict", E_INVALIDARG, nullptr},
    {u"/1.fpage", u"x.dict", S_OK, u"/x.dict"},
    {u"/1.fpage", u"../x.dict", E_INVALIDARG, nullptr},
    {u"/Documents/1/Pages/1.fpage", u"", E_INVALIDARG, nullptr},
    {u"/Documents/1/Pages/1.fpage", u"   ", E_INVALIDARG, nullptr},
    {u"", u"x.dict", E_INVALIDARG, nullptr},
};

TEST(PartReference, ResolveTable) {
  for (const auto& c : kResolve) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string(c.base) + u" + " + c.reference));
    std::u16string out = u"unchanged";
    EXPECT_EQ(ResolvePartUri(c.base, c.reference, &out), c.hr);
    // The guard is needed because a failing row has a null `absolute`, which must not be compared
    // with a string. What a failed call leaves in `out` is not checked.
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(out, c.absolute);
    }
  }
  EXPECT_EQ(ResolvePartUri(u"/a", u"b", nullptr), E_POINTER);
}

TEST(PartReference, LeadingSlashAndDictionaryNames) {
  std::u16string uri = u"Resources/x.dict";
  ASSERT_EQ(EnsureLeadingSlash(&uri), S_OK);
  EXPECT_EQ(uri, u"/Resources/x.dict");
  // A second call must change nothing, so callers may apply it to a name that already starts with
  // a slash.
  ASSERT_EQ(EnsureLeadingSlash(&uri), S_OK);
  EXPECT_EQ(uri, u"/Resources/x.dict");
  std::u16string empty;
  EXPECT_EQ(EnsureLeadingSlash(&empty), E_INVALIDARG);

  std::u16string first, second;
  ASSERT_EQ(MakeDictionaryPartName(u"Black", &first), S_OK);
  ASSERT_EQ(MakeDictionaryPartName(u"Black", &second), S_OK);
  // The middle number may carry a minus sign, so the pattern allows one there and nowhere else.
  std::regex form("/ZVBlack_RD_[0-9]+_-?[0-9]+_[0-9]+\\.xml");
  EXPECT_TRUE(std::regex_match(Utf16ToUtf8(first), form)) << Utf16ToUtf8(first);
  // Both names were made from the same argument, so the numbers alone have to keep them apart;
  // equal names would make two dictionaries claim one part.
  EXPECT_NE(first, second);
  EXPECT_EQ(MakeDictionaryPartName(u"", &first), E_INVALIDARG);
}

}  // namespace
