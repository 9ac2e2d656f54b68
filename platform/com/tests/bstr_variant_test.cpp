/*
 * Checks who owns what in BSTRs, VARIANTs and the holders ComRef and Bstr, and the results of
 * converting between variant types. Ownership of objects is made visible by a counting stub on the
 * stack, whose count is compared after each copy, move and clear. Ownership of strings shows in
 * distinct pointers and in text that outlives its source. Conversions run from a table, and each
 * successful result is converted once more to text so that one comparison serves all target types.
 */
#include <gtest/gtest.h>

#include <string>

#include "comref.h"
#include "objbase.h"

namespace {

// An object that only counts its references.
struct Counted : IUnknown {
  // The test's own reference. Release never deletes, so the object can live on the stack and its
  // count can still be read after the holders let go.
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = this;
    // Any interface is granted, with a reference for the caller.
    ++refs;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

// Covers null arguments, the difference between character and byte lengths, the terminator, and
// re-allocation, which replaces the pointer held in s.
TEST(Bstr, AllocationAndLengths) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);

  BSTR s = SysAllocString(u"Ticket");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 6u);
  // Six characters of two bytes each, without the terminator.
  EXPECT_EQ(SysStringByteLen(s), 12u);
  EXPECT_EQ(std::u16string(s), u"Ticket");

  // A length-given string may hold NULs and is terminated behind its length.
  BSTR n = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(n), 3u);
  EXPECT_EQ(n[1], 0);
  EXPECT_EQ(n[3], 0);
  // Without text the characters are zero.
  BSTR z = SysAllocStringLen(nullptr, 4);
  // Index 4 is the terminator behind the four characters.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(z[i], 0);
  BSTR b = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(b), 3u);
  // Three bytes hold one whole two-byte character; the odd byte is not counted.
  EXPECT_EQ(SysStringLen(b), 1u);

  // Re-allocating from the string's own text is safe.
  EXPECT_TRUE(SysReAllocString(&s, s + 3));
  EXPECT_EQ(std::u16string(s), u"ket");
  // Only the first two of the three characters are taken.
  EXPECT_TRUE(SysReAllocStringLen(&s, u"xyz", 2));
  EXPECT_EQ(std::u16string(s), u"xy");
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  for (BSTR x : {s, n, z, b}) SysFreeString(x);
}

// Follows one object and then one string through copy, overwrite and clear, with b as the target
// of both copies.
TEST(Variant, CopyAndClearOwnWhatTheyHold) {
  Counted obj;
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_UNKNOWN;
  a.punkVal = &obj;
  // The variant was filled by hand, so the reference that VariantClear will release has to be
  // added by hand too.
  obj.AddRef();
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  // One for the test, one for a and one for b.
  EXPECT_EQ(obj.refs, 3u);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(obj.refs, 2u);

  // Copying a BSTR makes a string of its own; copying over releases the old content.
  VARIANT s;
  VariantInit(&s);
  s.vt = VT_BSTR;
  s.bstrVal = SysAllocString(u"psf:PrintTicket");
  ASSERT_EQ(VariantCopy(&b, &s), S_OK);
  // Storing the string in b released b's object reference, leaving the test's own.
  EXPECT_EQ(obj.refs, 1u);
  EXPECT_NE(b.bstrVal, s.bstrVal);
  EXPECT_EQ(std::u16string(b.bstrVal), u"psf:PrintTicket");
  // Frees the source string; b must still read its own text afterwards.
  VariantClear(&s);
  EXPECT_EQ(std::u16string(b.bstrVal), u"psf:PrintTicket");
  VariantClear(&b);
}

TEST(Variant, ChangeTypeTable) {
  struct Case {
    // Selects which input column is used: text for VT_BSTR, d for VT_R8, and i for the remaining
    // types in the table.
    VARTYPE from;
    LONGLONG i;
    double d;
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    const char16_t* asText;  // the result read back as text, when it succeeds
  } cases[] = {
      {VT_I4, 42, 0, nullptr, VT_BSTR, S_OK, u"42"},
      {VT_I4, -7, 0, nullptr, VT_BSTR, S_OK, u"-7"},
      {VT_UI4, 4000000000, 0, nullptr, VT_BSTR, S_OK, u"4000000000"},
      {VT_BOOL, -1, 0, nullptr, VT_BSTR, S_OK, u"True"},
      {VT_R8, 0, 2.5, nullptr, VT_BSTR, S_OK, u"2.5"},
      {VT_BSTR, 0, 0, u"  17 ", VT_I4, S_OK, u"17"},
      {VT_BSTR, 0, 0, u"abc", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, 0, 0, u"", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, 0, 0, u"99999999999", VT_I4, DISP_E_OVERFLOW, nullptr},
      {VT_BSTR, 0, 0, u"True", VT_BOOL, S_OK, u"True"},
      {VT_BSTR, 0, 0, u"0", VT_BOOL, S_OK, u"False"},
      {VT_R8, 0, 2.5, nullptr, VT_I4, S_OK, u"2"},  // halves go to the even neighbour
      {VT_R8, 0, 3.5, nullptr, VT_I4, S_OK, u"4"},
      {VT_I4, -1, 0, nullptr, VT_UI4, DISP_E_OVERFLOW, nullptr},
      {VT_I4, 70000, 0, nullptr, VT_I2, DISP_E_OVERFLOW, nullptr},
  };
  // Builds the source from its row, converts it, then checks the code and either the value or the
  // untouched target.
  for (const Case& c : cases) {
    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = c.from;
    if (c.from == VT_BSTR) src.bstrVal = SysAllocString(c.text);
    else if (c.from == VT_R8) src.dblVal = c.d;
    else if (c.from == VT_BOOL) src.boolVal = VARIANT_BOOL(c.i);
    else if (c.from == VT_UI4) src.ulVal = ULONG(c.i);
    else src.lVal = LONG(c.i);
    HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
    EXPECT_EQ(hr, c.hr) << int(c.from) << "->" << int(c.to);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(dst.vt, c.to);
      VARIANT text;
      VariantInit(&text);
      // For rows that already target VT_BSTR this is a plain copy; for the others it is a second
      // conversion, so 2.5 becomes 2 and then "2".
      ASSERT_EQ(VariantChangeType(&text, &dst, 0, VT_BSTR), S_OK);
      EXPECT_EQ(std::u16string(text.bstrVal), c.asText);
      VariantClear(&text);
    } else {
      // A failed conversion must leave the target as VariantInit set it.
      EXPECT_EQ(dst.vt, VT_EMPTY);
    }
    VariantClear(&src);
    VariantClear(&dst);
  }
}

// Source and target are the same variant, so the number must be read from "12" before the string
// is freed. The VT_I4 left behind owns nothing and needs no clear.
TEST(Variant, ChangeTypeInPlace) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"12");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 12);
}

// Counts references through construction, copy, move and CopyTo, then checks that leaving the
// scope returns them.
TEST(Holders, ReleaseWhatTheyHold) {
  Counted obj;
  {
    ComRef<IUnknown> a(&obj);
    EXPECT_EQ(obj.refs, 2u);
    ComRef<IUnknown> b = a;
    EXPECT_EQ(obj.refs, 3u);
    ComRef<IUnknown> c = std::move(b);
    // A move hands over b's reference, so the count stays at 3.
    EXPECT_EQ(obj.refs, 3u);
    IUnknown* out = nullptr;
    c.CopyTo(&out);
    EXPECT_EQ(obj.refs, 4u);
    // CopyTo gave out a reference of its own, which the caller has to release.
    out->Release();
  }
  // Down from 3: a and c each released one, and the moved-from b had none.
  EXPECT_EQ(obj.refs, 1u);
  Bstr s(u"abc");
  Bstr t = s;
  // Copying a Bstr allocates a second string, so each holder frees its own.
  EXPECT_NE(s.Get(), t.Get());
  EXPECT_EQ(t.Length(), 3u);
}

}  // namespace
