/*
 * Checks how CXPathBuilder assembles XPath text step by step, which names it refuses, and how
 * XDBoundary turns exceptions into HRESULTs. A builder gets the element prefix once, at
 * construction, and the append calls then extend a single path that PathOf reads back. Names are
 * placed inside quoted predicates, so a refused name must leave the path as it was.
 * IsSafeXPathName is also tested directly, with separate expectations for complete names and for
 * parts of names.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "heapstring.h"
#include "ptdocument.h"
#include "wstr.h"
#include "xpathbuilder.h"

namespace {

// A null path becomes an empty string here, so a builder that holds no steps can be compared like
// the others.
std::u16string PathOf(const CXPathBuilder& b) {
  Bstr path;
  EXPECT_EQ(b.GetPath(path.Out()), S_OK);
  return path.Get() ? std::u16string(path.Get()) : std::u16string();
}

TEST(XPathBuilder, StepsFormatTheirTemplates) {
  // Builders that take several steps return only the last result; an earlier step that failed
  // shows up as a gap in the compared path. Option and Value steps are joined with a single slash
  // and so must be direct children, while the other steps use two and match at any depth.
  struct Case {
    const char* what;
    HRESULT (*build)(CXPathBuilder&);
    const char16_t* path;
  } cases[] = {
      {"selected option", [](CXPathBuilder& b) {
         HRESULT hr = b.AppendFeature(u"zvdm:", u"JobZVdmCollate");
         return SUCCEEDED(hr) ? b.AppendOption() : hr;
       }, u"//p1:Feature[@name = \"zvdm:JobZVdmCollate\"]/p1:Option"},
      {"scored property value", [](CXPathBuilder& b) {
         b.AppendFeature(u"zvdm:", u"PageZVdmPaperSize");
         b.AppendOptionNamed(u"zvdm:", u"A4");
         b.AppendScoredProperty(u"zvdm:", u"Width");
         return b.AppendValue();
       }, u"//p1:Feature[@name = \"zvdm:PageZVdmPaperSize\"]/p1:Option[@name = \"zvdm:A4\"]"
          u"//p1:ScoredProperty[@name = \"zvdm:Width\"]/p1:Value"},
      {"parameter", [](CXPathBuilder& b) {
         b.AppendParameterInit(u"zvdm:", u"JobZVdmCopiesRef");
         return b.AppendValue();
       }, u"//p1:ParameterInit[@name = \"zvdm:JobZVdmCopiesRef\"]/p1:Value"},
      {"reference", [](CXPathBuilder& b) { return b.AppendParameterRef(u"zvdm:", u"XRef"); },
       u"//p1:ParameterRef[@name = \"zvdm:XRef\"]"},
      {"bare name without prefix", [](CXPathBuilder& b) { return b.AppendFeature(u"", u"PageZVdmPaperSize"); },
       u"//p1:Feature[@name = \"PageZVdmPaperSize\"]"},
      {"two features in a row", [](CXPathBuilder& b) {
         b.AppendFeature(u"a:", u"F");
         return b.AppendFeature(u"a:", u"G");
       }, u"//p1:Feature[@name = \"a:F\"]//p1:Feature[@name = \"a:G\"]"},
      {"contains", [](CXPathBuilder& b) {
         b.AppendFeatureContains(u"zvdm:", u"JobZVdmPerPageSettingListElement");
         b.AppendParameterDefContains(u"zvdm:", u"X");
         return b.AppendParameterInitContains(u"zvdm:", u"Y");
       }, u"//p1:Feature[contains(@name, \"zvdm:JobZVdmPerPageSettingListElement\")]"
          u"//p1:ParameterDef[contains(@name, \"zvdm:X\")]//p1:ParameterInit[contains(@name, \"zvdm:Y\")]"},
      {"element named", [](CXPathBuilder& b) { return b.AppendElementNamed(u"Property", u"zvdm:ZVdmPrinterName"); },
       u"//p1:Property[@name = \"zvdm:ZVdmPrinterName\"]"},
  };
  for (const Case& c : cases) {
    CXPathBuilder b(u"p1:");
    EXPECT_EQ(c.build(b), S_OK) << c.what;
    EXPECT_EQ(PathOf(b), c.path) << c.what;
  }
}

TEST(XPathBuilder, RefusesWithoutPrefixAndUnsafeNames) {
  // The prefix given here qualifies the element names of the steps. Without one, nothing is
  // appended and the path stays empty.
  CXPathBuilder none(u"");
  EXPECT_EQ(none.AppendFeature(u"zvdm:", u"X"), E_FAIL);
  EXPECT_EQ(none.AppendOption(), E_FAIL);
  EXPECT_EQ(none.AppendValue(), E_FAIL);
  EXPECT_EQ(PathOf(none), u"");
  CXPathBuilder nullPrefix(nullptr);
  EXPECT_EQ(nullPrefix.AppendOption(), E_FAIL);

  // A name that could close the predicate and add a condition of its own.
  const char16_t* hostile[] = {
      u"X\"] | //psf:*[@name = \"", u"X'", u"A B", u"A]", u"a:b:c", u":A", u"A:", u"A(", u"A|B", u"A/B",
  };
  // Placed into [@name = "zvdm:..."], the first name would end the literal and the predicate after
  // X, then join a second path with | that ranges over all psf elements.
  for (const char16_t* name : hostile) {
    CXPathBuilder b(u"psf:");
    b.AppendFeature(u"zvdm:", u"Job");
    // One good step is already in place, so a path left unchanged can be told from one that was
    // emptied.
    const std::u16string before = PathOf(b);
    EXPECT_EQ(b.AppendFeature(u"zvdm:", name), E_INVALIDARG);
    EXPECT_EQ(b.AppendOptionNamed(u"zvdm:", name), E_INVALIDARG);
    EXPECT_EQ(b.AppendFeatureContains(u"zvdm:", name), E_INVALIDARG);
    EXPECT_EQ(b.AppendElementNamed(u"Feature", name), E_INVALIDARG);
    EXPECT_EQ(PathOf(b), before);  // the path is unchanged
  }
  CXPathBuilder b(u"psf:");
  EXPECT_EQ(b.AppendElementNamed(u"psf:Feature", u"x"), E_INVALIDARG);  // the element name is a local name
  // Names with digits, dots and hyphens after the first character are names.
  EXPECT_EQ(b.AppendFeature(u"zvdm:", u"Page1.Size-2"), S_OK);
  EXPECT_EQ(b.AppendFeatureContains(u"zvdm:", u"1stPage"), S_OK);  // a part of a name may start anywhere

  // Characters past ASCII: letters from U+00C0 on are name characters anywhere, the two signs
  // among them are not; the middle dot may follow a first character, never be one.
  struct NameCase {
    const char16_t* text;
    bool name, part;
  } names[] = {
      {u"P\u00e0ge", true, true},   {u"\u00c0B", true, true},     {u"A\u00d7B", false, false},
      {u"A\u00f7B", false, false},  {u"A\u00b7B", true, true},    {u"\u00b7A", false, true},
      {u"A\u00bfB", false, false},  {u"9A", false, true},          {u"_a-b.c", true, true},
      {u"\u4e00\u4e8c", true, true}, {u"a:\u00b7b", false, true}, {u"", true, true},
      // ASCII: the units beside the letters and digits are not name characters; a digit, a
      // hyphen or a dot may not begin a name, nor begin its part after the prefix.
      {u"Az_09", true, true},       {u"A@B", false, false},       {u"A[B", false, false},
      {u"A`B", false, false},       {u"A{B", false, false},       {u"A/B", false, false},
      {u"-A", false, true},         {u".A", false, true},         {u"a:9b", false, true},
      {u"A\tB", false, false},      {u"A\x7f", false, false},
  };
  for (const NameCase& c : names) {
    EXPECT_EQ(IsSafeXPathName(c.text, false), c.name) << Utf16ToUtf8(c.text);
    EXPECT_EQ(IsSafeXPathName(c.text, true), c.part) << Utf16ToUtf8(c.text);
  }
}

TEST(XDException, BoundaryTurnsEveryExceptionIntoAnHResult) {
  // The return after each throw gives the lambda the HRESULT return type it needs to convert to
  // the body pointer. A carried S_OK comes out as E_FAIL because the CXDException constructor
  // replaces codes that are not failures, while an S_FALSE that is returned normally passes
  // through unchanged.
  struct Case {
    const char* what;
    HRESULT (*body)();
    HRESULT expected;
  } cases[] = {
      {"carried code", [] { ThrowXD(E_INVALIDARG); return S_OK; }, E_INVALIDARG},
      {"string failure", [] { HeapStringW().Capacity(); return S_OK; }, E_PENDING},
      {"no document", [] { CPTDocument doc(nullptr); return S_OK; }, E_PENDING},
      {"out of memory", [] { throw std::bad_alloc(); return S_OK; }, E_OUTOFMEMORY},
      {"other exception", [] { throw std::runtime_error("x"); return S_OK; }, E_FAIL},
      {"success code carried", [] { throw CXDException(S_OK); return S_OK; }, E_FAIL},
      {"normal return", [] { return S_FALSE; }, S_FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(XDBoundary(c.body), c.expected) << c.what;
}

}  // namespace
