/*
 * Exercises HeapStringW, HeapStringA and the free search functions beside them, mostly through
 * tables of input and expected result. Capacity counts the terminator and doubles from 128, and
 * the assign, append, format and replace tests check that rule again at its edges. Storage is
 * taken on first need, so asking for the capacity of a string that has none throws. Failures
 * arrive as CXDException, which Thrown turns back into an HRESULT that can be compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "heapstring.h"

namespace {

// S_OK here means that nothing was thrown. An exception of another type passes through to the test
// framework. The parameter is a plain function pointer, so only lambdas without captures can be
// given.
HRESULT Thrown(void (*f)()) {
  try {
    f();
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  return S_OK;
}

TEST(HeapString, CapacityDoublesFrom128) {
  struct Case {
    size_t before;  // characters reserved first (0: no storage)
    size_t reserve;
    DWORD capacity;
  } cases[] = {
      {0, 0, 128},   {0, 1, 128},    {0, 127, 128},   {0, 128, 256}, {0, 300, 512},
      {128, 300, 512}, {1, 127, 128}, {1, 128, 256}, {255, 256, 512}, {0, 1000, 1024},
  };
  for (const Case& c : cases) {
    HeapStringW s;
    // Reserve(0) would itself take 128 characters, so the cases that start without storage must
    // skip this call. In {128, 300, 512} the first call gives 256 and the second doubles that to
    // 512.
    if (c.before) s.Reserve(c.before);
    s.Reserve(c.reserve);
    EXPECT_EQ(s.Capacity(), c.capacity) << c.before << " then " << c.reserve;
  }
}

TEST(HeapString, StorageIsTakenLazily) {
  HeapStringW w;
  EXPECT_FALSE(w.HasStorage());
  EXPECT_EQ(Thrown([] { HeapStringW s; s.Capacity(); }), E_PENDING);
  EXPECT_EQ(w.Length(), 0u);  // takes a buffer
  EXPECT_EQ(w.Capacity(), 128u);
  HeapStringA a(static_cast<const char*>(nullptr));
  EXPECT_FALSE(a.HasStorage());
  w.Free();
  EXPECT_FALSE(w.HasStorage());
}

TEST(HeapString, AssignAtCapacityBoundaries) {
  struct Case {
    size_t length;
    DWORD capacity;
  } cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 256}, {255, 256}, {256, 512}};
  for (const Case& c : cases) {
    // A length of 127 plus the terminator fills 128 exactly; a length of 128 needs 129 and so
    // moves to 256.
    std::string text(c.length, 'x');
    HeapStringA a;
    a.Assign(text.c_str());
    EXPECT_EQ(a.Length(), c.length);
    EXPECT_EQ(a.Capacity(), c.capacity) << c.length;
    EXPECT_EQ(std::string(a.Get()), text);
    // The same text grown by appending one character at a time.
    HeapStringW w;
    w.EnsureBuffer();
    for (size_t i = 0; i < c.length; ++i) w.Append(u"y");
    EXPECT_EQ(w.Length(), c.length);
    EXPECT_EQ(w.Capacity(), c.capacity) << c.length;
  }
  // AssignN takes at most n characters, fewer when the text ends sooner.
  HeapStringW w;
  w.AssignN(u"PrintTicket", 5);
  EXPECT_EQ(std::u16string(w.Get()), u"Print");
  w.AssignN(u"ab", 10);
  EXPECT_EQ(std::u16string(w.Get()), u"ab");
  // Assigning an empty text empties the string; a null text changes nothing.
  w.Assign(u"");
  EXPECT_EQ(w.Length(), 0u);
  w.Assign(u"kept");
  w.Assign(static_cast<const WCHAR*>(nullptr));
  EXPECT_EQ(std::u16string(w.Get()), u"kept");
}

TEST(HeapString, CompareAndEquals) {
  HeapStringW w(u"abc");
  EXPECT_EQ(w.Compare(u"abc"), 0);
  EXPECT_EQ(w.Compare(u"abd"), -1);
  EXPECT_EQ(w.Compare(u"ab"), 1);
  EXPECT_EQ(w.Compare(u"\u00e9"), -1);  // by unsigned units
  EXPECT_TRUE(w.Equals(u"abc"));
  EXPECT_TRUE(w.NotEquals(u"ABC"));  // case counts
  EXPECT_TRUE(w.EqualsNarrow("abc"));
  // A null narrow text counts as equal to an empty string, while Compare below throws E_FAIL for
  // null.
  EXPECT_TRUE(HeapStringW().EqualsNarrow(nullptr));
  EXPECT_EQ(Thrown([] { HeapStringW(u"x").Compare(nullptr); }), E_FAIL);
  HeapStringA a("\xE9");
  EXPECT_EQ(a.Compare("a"), 1);  // 0xE9 above 'a' as an unsigned byte

  w.AssignIfDifferent(u"xyz");
  EXPECT_EQ(std::u16string(w.Get()), u"xyz");
  w.AssignNarrowIfDifferent("narrow");
  EXPECT_EQ(std::u16string(w.Get()), u"narrow");
}

TEST(HeapString, Erase) {
  // A negative start counts as 0, so (-4, 2) removes "ab"; a negative count removes nothing. A
  // range past the end is refused: 5 + 3 is 8, more than the 7 characters, and the text stays
  // whole. Ending exactly at 7 is allowed.
  struct Case {
    const char16_t* text;
    long start, count;
    HRESULT hr;
    const char16_t* result;
  } cases[] = {
      {u"abcdefg", 2, 3, S_OK, u"abfg"},       {u"abcdefg", 5, 3, E_INVALIDARG, u"abcdefg"},
      {u"abcdefg", -4, 2, S_OK, u"cdefg"},     {u"abcdefg", 3, -1, S_OK, u"abcdefg"},
      {u"abcdefg", 0, 7, S_OK, u""},           {u"abcdefg", 7, 0, S_OK, u"abcdefg"},
  };
  for (const Case& c : cases) {
    HeapStringW w(c.text);
    HRESULT hr = S_OK;
    size_t len = 0;
    try {
      len = w.Erase(c.start, c.count);
    } catch (const CXDException& e) {
      hr = e.GetHResult();
    }
    EXPECT_EQ(hr, c.hr) << c.start << "," << c.count;
    EXPECT_EQ(std::u16string(w.Get()), c.result);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(len, std::u16string(c.result).size());
    }
  }
}

TEST(HeapString, FormatGrowsToTheResult) {
  HeapStringW w;
  EXPECT_EQ(w.Format(u"%s", u"x"), 1);
  EXPECT_EQ(w.Capacity(), 128u);
  // 200 characters and the terminator need 201, so one doubling from 128 to 256 is enough.
  std::u16string wide(200, u'w');
  EXPECT_EQ(w.Format(u"%s", wide.c_str()), 200);
  EXPECT_EQ(w.Capacity(), 256u);
  EXPECT_EQ(std::u16string(w.Get()), wide);
  w.Format(u"//%sFeature[@name = \"%s%d\"]", u"psf:", u"zvdm:Job", 7);
  EXPECT_EQ(std::u16string(w.Get()), u"//psf:Feature[@name = \"zvdm:Job7\"]");
  HeapStringA a;
  // One format builds another here: %% becomes a plain percent sign and %d becomes 2.
  a.Format("%%.%df", 2);
  EXPECT_EQ(std::string(a.Get()), "%.2f");
  EXPECT_EQ(Thrown([] { HeapStringW().Format(nullptr); }), E_INVALIDARG);
}

TEST(HeapString, ReplaceAndFind) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    const char16_t* with;
    int count;
    const char16_t* result;
  } cases[] = {
      {u"xax", u"x", u"yy", 2, u"yyayy"},
      {u"abc", u"q", u"zz", 0, u"abc"},
      {u"aaaa", u"aa", u"b", 2, u"bb"},  // occurrences do not overlap
      {u"%s{NS(mspsk)}A4 %s{NS(mspsk)}", u"%s{NS(mspsk)}", u"psk:", 2, u"psk:A4 psk:"},
      {u"%s{NS(zvpsd)}Job", u"%s{NS(zvpsd)}", u"", 1, u"Job"},
  };
  for (const Case& c : cases) {
    HeapStringW w(c.text);
    EXPECT_EQ(w.Replace(c.pattern, c.with), c.count);
    EXPECT_EQ(std::u16string(w.Get()), c.result);
  }
  // A replacement that grows past the capacity.
  HeapStringW big(std::u16string(100, u'a').c_str());
  // Each of the 100 matches adds two characters. The resulting 300 need 301 with the terminator,
  // so the capacity goes from 128 past 256 to 512.
  EXPECT_EQ(big.Replace(u"a", u"bcd"), 100);
  EXPECT_EQ(big.Length(), 300u);
  EXPECT_EQ(big.Capacity(), 512u);

  // The result is an index from the beginning of the text, not from start: "bc" searched from 2 is
  // found at 4. An empty pattern matches at start even when that equals the length, 3; a start of
  // 4 or -1 gives -1.
  struct FindCase {
    const char* text;
    const char* pattern;
    int start;
    int at;
  } finds[] = {
      {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "x", 0, -1}, {"abc", "", 3, 3},
      {"abc", "a", 4, -1},    {"abc", "a", -1, -1},   {nullptr, "a", 0, -1},  {"abc", nullptr, 0, -1},
  };
  for (const FindCase& f : finds) {
    EXPECT_EQ(FindNarrow(f.text, f.pattern, f.start), f.at) << (f.text ? f.text : "null") << " " << f.start;
    std::u16string t, p;
    // A null stays null in the wide call below. Passing an empty string instead would change the
    // case, since an empty pattern can match.
    if (f.text) t.assign(f.text, f.text + strlen(f.text));
    if (f.pattern) p.assign(f.pattern, f.pattern + strlen(f.pattern));
    EXPECT_EQ(FindWide(f.text ? t.c_str() : nullptr, f.pattern ? p.c_str() : nullptr, f.start), f.at);
  }
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(HeapStringW(u"a.b.c").Find(u".", 2), 3);
}

TEST(HeapString, NarrowToWide) {
  HeapStringW w("Watermark");
  EXPECT_EQ(std::u16string(w.Get()), u"Watermark");
  w.AssignNarrowN("abcdef", 3);
  EXPECT_EQ(std::u16string(w.Get()), u"abc");
  // Code page 1252 by default: one byte is one character.
  w.AssignNarrow("caf\xE9");
  EXPECT_EQ(std::u16string(w.Get()), u"caf\u00e9");
  w.AssignNarrow("");
  EXPECT_EQ(w.Length(), 0u);
}

}  // namespace
