// The markup copy rules of the page rewriter, over small pages and dictionaries.
#include <gtest/gtest.h>

#include "../../common/tests/fakeparts.h"
#include "filterclassids.h"
#include "filterentry.h"
#include "pagerewriter.h"
#include "xpsfilterbase.h"

// The framework is linked whole; these tests have no filter of their own to serve.
const CLSID g_FilterClassId = CLSID_BlackFilter;
// The linked framework needs this function to be defined; the null means that no filter object can
// be made in this test program.
IPrintPipelineFilter* CreateFilterObject() { return nullptr; }

namespace {

const char kXps[] = "http://schemas.microsoft.com/xps/2005/06";

// Keeps COM initialised for a scope. Declare it before the ComRef objects there: locals are
// destroyed in reverse order, so the references are released while COM is still up.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// Turns the Fill of every Path into "#FF000000" and every Name into a text that needs escapes;
// fails on "Stroke" to show that a failing rule leaves the value.
class TestRewriter final : public CPageMarkupRewriter {
 public:
  using CPageMarkupRewriter::CPageMarkupRewriter;

 protected:
  // `changed` tells the rewriter whether to take `newValue` or to write the value it read, so it
  // is cleared before any return. Fill is changed only on Path, while Name is changed on whatever
  // element carries it.
  HRESULT RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string&,
                           std::u16string* newValue, bool* changed) override {
    *changed = false;
    if (name == u"Stroke") return E_FAIL;
    if (element == u"Path" && name == u"Fill") {
      *newValue = u"#FF000000";
      *changed = true;
    }
    if (name == u"Name") {
      *newValue = u"\u00e9<&\"'\t\n>";
      *changed = true;
    }
    return S_OK;
  }
};

// `text` holds whatever reached the output stream, also when `hr` is a failure, so the tests look
// at `hr` first.
struct Result {
  HRESULT hr;
  std::string text;
};

// Runs one markup text through ParseMarkup into a TestRewriter and collects what it wrote. The
// page name is fixed; `part` names the part the markup itself comes from. By default the two are
// equal, which stands for the page's own markup; a different `part` stands for a dictionary being
// copied for that page.
Result Rewrite(const std::string& markup, const DictionaryRenameTable* renames = nullptr,
               const std::u16string& part = u"/Documents/1/Pages/1.fpage") {
  Com com;
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = markup;
  in->maxChunk = 7;  // the reader gets the markup in small pieces
  ComRef<fakeparts::WriteStream> out(new fakeparts::WriteStream(), false);
  ComRef<TestRewriter> rewriter(new TestRewriter(out.Get(), u"/Documents/1/Pages/1.fpage", part, renames), false);
  HRESULT hr = ParseMarkup(in.Get(), rewriter.Get());
  return {hr, out->All()};
}

// Expected at the start of the output although the test inputs carry no declaration.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

TEST(PageRewriter, FixedPageIsNeverEmptyAndEmptyElementsClose) {
  Result r = Rewrite(std::string("<FixedPage xmlns=\"") + kXps + "\" Width=\"10\" Height=\"20\"/>");
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.text, kDecl + "<FixedPage xmlns=\"" + kXps + "\" Width=\"10\" Height=\"20\"></FixedPage>");

  // Indentation between elements is dropped, and `<Canvas></Canvas>` is shortened to `<Canvas/>`.
  // Only the form of the output counts, not how the source closed the element; FixedPage keeps its
  // separate end tag even when empty, as the first page shows.
  r = Rewrite(std::string("<FixedPage xmlns=\"") + kXps + "\">\n  <Canvas>\n    <Path Data=\"M 0,0 L 1,1\"/>\n  </Canvas>\n  <Canvas></Canvas>\n</FixedPage>");
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.text, kDecl + "<FixedPage xmlns=\"" + kXps + "\"><Canvas><Path Data=\"M 0,0 L 1,1\"/></Canvas><Canvas/></FixedPage>");
}

TEST(PageRewriter, EveryValueIsWrittenEscaped) {
  Result r = Rewrite(std::string("<FixedPage xmlns=\"") + kXps +
                     "\"><Glyphs UnicodeString=\"a&lt;b &amp; &quot;c&apos; \xC3\xA9\xE2\x82\xAC&#x20AC;\" Name=\"n\" "
                     "FixedPage.NavigateUri=\"http://h/?a=1&amp;b=&lt;2&gt;\" Indices=\"&#9;1&#10;\"/></FixedPage>");
  ASSERT_EQ(r.hr, S_OK);
  // Values the rule leaves and values it makes are escaped alike; other characters are UTF-8.
  EXPECT_NE(r.text.find("UnicodeString=\"a&lt;b &amp; &quot;c&apos; \xC3\xA9\xE2\x82\xAC\xE2\x82\xAC\""), std::string::npos)
      << r.text;
  // This value was made by TestRewriter in place of "n", so it shows that a rule returns plain
  // text and must not escape it itself.
  EXPECT_NE(r.text.find("Name=\"\xC3\xA9&lt;&amp;&quot;&apos;&#9;&#10;&gt;\""), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("NavigateUri=\"http://h/?a=1&amp;b=&lt;2&gt;\""), std::string::npos) << r.text;
  // Tab and line feed have to be written as character references: an XML reader turns the raw
  // characters in an attribute into blanks, and the value would change on the next read.
  EXPECT_NE(r.text.find("Indices=\"&#9;1&#10;\""), std::string::npos) << r.text;
  // What was written reads back as the same values.
  Result again = Rewrite(r.text.substr(kDecl.size()));
  // The second pass applies the Name rule again, but it yields the same text, so the two outputs
  // can be compared whole.
  ASSERT_EQ(again.hr, S_OK);
  EXPECT_EQ(again.text, r.text);
}

TEST(PageRewriter, AttributeRuleAndItsFailure) {
  Result r = Rewrite(std::string("<FixedPage xmlns=\"") + kXps +
                     "\"><Path Fill=\"#FFFF0000\" Stroke=\"#FF00FF00\"/><Glyphs Fill=\"#FF0000FF\"/></FixedPage>");
  // The rule returned E_FAIL for Stroke, yet the rewrite as a whole succeeds.
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_NE(r.text.find("<Path Fill=\"#FF000000\" Stroke=\"#FF00FF00\"/>"), std::string::npos) << r.text;
  // Same attribute name on another element: the rule goes by element and attribute together.
  EXPECT_NE(r.text.find("<Glyphs Fill=\"#FF0000FF\"/>"), std::string::npos) << r.text;
}

TEST(PageRewriter, DictionarySourcePointsToTheNewPart) {
  // The table is keyed by absolute part names. "../Resources/shared.dict", held by
  // /Documents/1/Pages/1.fpage, is first resolved to /Documents/1/Resources/shared.dict and only
  // then looked up.
  DictionaryRenameTable renames = {{u"/Documents/1/Resources/shared.dict", u"/ZVBlack_RD_1_2_3.xml"}};
  std::string page = std::string("<FixedPage xmlns=\"") + kXps +
                     "\"><FixedPage.Resources><ResourceDictionary Source=\"../Resources/shared.dict\" "
                     "xmlns:q=\"urn:q\" q:Note=\"kept\"/></FixedPage.Resources></FixedPage>";
  Result r = Rewrite(page, &renames);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_NE(r.text.find("Source=\"/ZVBlack_RD_1_2_3.xml\""), std::string::npos) << r.text;
  // Every attribute of the element is written, those after Source included.
  EXPECT_NE(r.text.find("xmlns:q=\"urn:q\""), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("q:Note=\"kept\""), std::string::npos) << r.text;

  // A Source that the table lacks fails the whole rewrite, unlike a failing attribute rule, which
  // merely leaves its value.
  DictionaryRenameTable other = {{u"/Other.dict", u"/ZVBlack_RD_9_9_9.xml"}};
  EXPECT_EQ(Rewrite(page, &other).hr, E_FAIL);  // a Source that was not re-created
  // The page's folder is three levels deep, so the fourth ".." climbs above the root. The error is
  // then E_INVALIDARG from resolving the name, not the E_FAIL of a lookup that finds nothing.
  std::string climbing = std::string("<FixedPage xmlns=\"") + kXps +
                         "\"><FixedPage.Resources><ResourceDictionary Source=\"../../../../x.dict\"/></FixedPage.Resources></FixedPage>";
  EXPECT_EQ(Rewrite(climbing, &renames).hr, E_INVALIDARG);
}

TEST(PageRewriter, CopiedDictionaryKeepsItsReferences) {
  // The copy lives at the package root, so references relative to the old dictionary are made
  // absolute; absolute ones and resource references stay.
  std::string dict = std::string("<ResourceDictionary xmlns=\"") + kXps +
                     "\" xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                     "<ImageBrush x:Key=\"a\" ImageSource=\"../Images/a.png\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\"/>"
                     "<ImageBrush x:Key=\"b\" ImageSource=\"/Images/b.png\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\"/>"
                     "<Glyphs x:Key=\"g\" FontUri=\"Fonts/f.ttf\"/></ResourceDictionary>";
  // References are resolved against the old dictionary's folder, /Documents/1/Resources, and not
  // the page's: "../Images/a.png" becomes /Documents/1/Images/a.png, and "Fonts/f.ttf" becomes
  // /Documents/1/Resources/Fonts/f.ttf.
  Result r = Rewrite(dict, nullptr, u"/Documents/1/Resources/shared.dict");
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_NE(r.text.find("ImageSource=\"/Documents/1/Images/a.png\""), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("ImageSource=\"/Images/b.png\""), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("FontUri=\"/Documents/1/Resources/Fonts/f.ttf\""), std::string::npos) << r.text;
}

TEST(PageRewriter, MalformedMarkupFails) {
  // Path is left open when FixedPage closes. Any failure code is accepted here.
  EXPECT_TRUE(FAILED(Rewrite(std::string("<FixedPage xmlns=\"") + kXps + "\"><Path></FixedPage>").hr));
  Com com;
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = "<FixedPage/>";
  // The markup is well formed this time, so the failure can only come from the rewriter having no
  // stream to write to.
  ComRef<TestRewriter> noTarget(new TestRewriter(nullptr, u"/p", u"/p", nullptr), false);
  EXPECT_EQ(ParseMarkup(in.Get(), noTarget.Get()), E_FAIL);
}

TEST(DictionaryPartCache, ArgumentsAndConsumerFailures) {
  CFontPartCache cache;
  ComRef<fakeparts::Writer> writer(new fakeparts::Writer(), false);
  ComRef<fakeparts::Page> page(new fakeparts::Page(), false);
  // A null writer and empty names are told apart by their codes, and both are refused before the
  // consumer is asked.
  EXPECT_EQ(cache.BeginResourceDictionary(nullptr, u"/a.dict", u"/ZVBlack_RD_1_1_1.xml"), E_POINTER);
  EXPECT_EQ(cache.BeginResourceDictionary(writer.Get(), u"", u"/ZVBlack_RD_1_1_1.xml"), E_INVALIDARG);
  EXPECT_EQ(cache.BeginResourceDictionary(writer.Get(), u"/a.dict", u""), E_INVALIDARG);
  // The consumer's refusal is returned, and nothing is current afterwards.
  EXPECT_EQ(cache.BeginResourceDictionary(writer.Get(), u"/a.dict", u"/ZVBlack_RD_1_1_1.xml"), E_NOINTERFACE);
  EXPECT_EQ(cache.CurrentDictionaryStream(), nullptr);
  // No dictionary is current at this point either, so E_POINTER shows that the page argument is
  // checked first.
  EXPECT_EQ(cache.AttachResourceDictionary(nullptr), E_POINTER);
  EXPECT_EQ(cache.AttachResourceDictionary(page.Get()), E_FAIL);
  // A refused attach must leave the page's resource list as it was.
  EXPECT_TRUE(page->resources.empty());
}

}  // namespace
