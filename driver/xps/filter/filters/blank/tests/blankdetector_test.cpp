// The blank-page detector's verdicts over small pages (one row each), with inline and remote
// resource dictionaries and colour profiles given as parts of the page.
#include <gtest/gtest.h>

#include <map>

#include "../../../common/tests/fakeparts.h"
#include "blankdetector.h"
#include "objbase.h"

namespace {

const std::string kXps = "http://schemas.microsoft.com/xps/2005/06";
const std::string kKey = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";
// Relative references in the rows resolve against this name: from /Documents/1/Pages/,
// "../Resources/brushes.dict" becomes /Documents/1/Resources/brushes.dict and
// "../../../Resources/rgb.icc" becomes /Resources/rgb.icc. Another folder depth here would break
// those rows.
const std::u16string kPageUri = u"/Documents/1/Pages/1.fpage";

// Keeps COM initialised for the length of one test. The tests that need it declare it first, so it
// is destroyed last, after the page and the cache.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// A part of the page with content: a resource dictionary or a colour profile.
template <class Interface, const GUID& iid>
struct ContentPart final : fakeparts::Object<Interface, IID_IPartBase, iid> {
  std::u16string uri;
  std::string content;
  // Allocates and checks in one expression: the caller gets a new BSTR to free, or null with
  // E_OUTOFMEMORY.
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    // A new stream per call, so a second reading does not depend on how far the first one got.
    auto* r = new fakeparts::ReadStream();
    r->data = content;
    r->maxChunk = 5;
    *s = r;
    return S_OK;
  }
};
using DictionaryPart = ContentPart<IPartResourceDictionary, IID_IPartResourceDictionary>;
using ProfilePart = ContentPart<IPartColorProfile, IID_IPartColorProfile>;

// A page whose parts are found by name.
struct Page final : fakeparts::Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::string markup;
  // Keyed by the absolute part name and compared exactly, so a relative reference must be resolved
  // before GetPagePart can find its part.
  std::map<std::u16string, ComRef<IUnknown>> parts;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(kPageUri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = markup;
    r->maxChunk = 11;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return XPS_E_NOT_FOUND; }
  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override {
    auto it = parts.find(uri);
    // The row with /Resources/missing.icc ends here, since MakePage adds no part of that name.
    if (it == parts.end()) return XPS_E_NOT_FOUND;
    return it->second.CopyTo(part);
  }
  // The writing calls fail, so a detector that tried to change the page would get an error back.
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  // Hands out the parts in key order, profiles among the dictionaries, so the reader of
  // dictionaries has to tell the two apart.
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator** it) override {
    auto* i = new fakeparts::Iterator();
    for (auto& p : parts) i->parts.push_back(p.second);
    *it = i;
    return S_OK;
  }
};

// An ICC header of 128 bytes with the colour space at bytes 16 to 19.
std::string Profile(const char* space) {
  std::string header(128, '\0');
  // The replacement takes the whole string, so the colour space must have exactly four characters,
  // padded with a space as in "RGB ". With three the header would shrink to 127 bytes.
  header.replace(16, 4, space);
  header.replace(36, 4, "acsp");
  return header;
}

// The x prefix is declared on the root so that inline resources can use x:Key. Without resources
// the FixedPage.Resources element is left out altogether. Both strings go in as raw markup, so the
// caller does any escaping.
std::string PageMarkup(const std::string& body, const std::string& resources = "") {
  std::string res = resources.empty() ? "" : "<FixedPage.Resources>" + resources + "</FixedPage.Resources>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"" + kXps + "\" xmlns:x=\"" + kKey +
         "\" Width=\"816\" Height=\"1056\">" + res + body + "</FixedPage>";
}

// A remote dictionary is parsed apart from the page and inherits no namespaces from it, so its
// root declares both itself.
std::string Dictionary(const std::string& body) {
  return "<ResourceDictionary xmlns=\"" + kXps + "\" xmlns:x=\"" + kKey + "\">" + body + "</ResourceDictionary>";
}

// The leading space lets this follow "<Path" or another attribute directly. It must stay above
// kPath, because strings at this level are initialised in the order of their definitions.
const std::string kBox = " Data=\"M 10,10 L 300,10 300,100 10,100 Z\"";
const std::string kPath = "<Path Fill=\"#FF000000\"" + kBox + "/>";

std::string Path(const std::string& attributes) { return "<Path " + attributes + kBox + "/>"; }
// The text is not escaped. Tabs and line breaks have to be passed as character references such as
// "&#9;", because an XML parser turns raw ones in an attribute into plain spaces.
std::string Glyphs(const std::string& text, const std::string& fill = "#FF000000") {
  return "<Glyphs Fill=\"" + fill + "\" FontUri=\"/f.ttf\" FontRenderingEmSize=\"12\" OriginX=\"10\" OriginY=\"20\" UnicodeString=\"" +
         text + "\"/>";
}

// One page and its expected verdict. The resources text is placed inside FixedPage.Resources, so
// it needs its own ResourceDictionary element; the description is printed when a check fails.
struct Row {
  const char* what;
  std::string body;
  std::string resources;
  bool blank;
};

// Holds one invisible and one visible brush, so a lookup that gave the same answer for both keys
// would fail one of the two remote rows.
const std::string kWhiteBrushes = Dictionary(
    "<SolidColorBrush x:Key=\"Paper\" Color=\"#FFFFFFFF\"/><SolidColorBrush x:Key=\"Ink\" Color=\"#FF000000\"/>");

std::vector<Row> Rows() {
  // Shared by the inline rows. "Drawing" and "Empty" are both visual brushes and differ in the
  // fill of their path, black against white, so the verdict has to come from the content of the
  // brush and not from its type.
  const std::string inlineRes =
      "<ResourceDictionary><SolidColorBrush x:Key=\"White\" Color=\"#FFFFFFFF\"/>"
      "<ImageBrush x:Key=\"Picture\" ImageSource=\"/Resources/p.png\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\"/>"
      "<VisualBrush x:Key=\"Drawing\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\"><VisualBrush.Visual>" + kPath +
      "</VisualBrush.Visual></VisualBrush>"
      "<VisualBrush x:Key=\"Empty\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\"><VisualBrush.Visual>" +
      Path("Fill=\"#FFFFFFFF\"") + "</VisualBrush.Visual></VisualBrush>"
      "<SolidColorBrush x:Key=\"Black\" Color=\"#FF000000\"/></ResourceDictionary>";
  // Where a colour, key, dictionary or profile cannot be resolved, the expected verdict is not
  // blank, so that doubt never costs a printed page. In a ContextColor the first number is alpha
  // and the rest are channels: "1.0,1,1,1" is opaque white in RGB, while CMYK white is
  // "1.0,0,0,0,0", no ink at all. Alpha 0 is blank whatever the channels say.
  return {
      {"nothing at all", "", "", true},
      {"white rectangle", Path("Fill=\"#FFFFFFFF\""), "", true},
      {"near-transparent white is white", Path("Fill=\"#01FFFFFF\""), "", true},
      {"transparent red", Path("Fill=\"#00FF0000\""), "", true},
      {"almost white red", Path("Fill=\"#FFFE0000\""), "", false},
      {"short sRGB white", Path("Fill=\"#FFFFFF\""), "", true},
      {"scRGB white", Path("Fill=\"sc#1,1,1,1\""), "", true},
      {"scRGB grey", Path("Fill=\"sc#1,0.5,0.5,0.5\""), "", false},
      {"a path without fill and stroke", "<Path" + kBox + "/>", "", true},
      {"black stroke", Path("Stroke=\"#FF000000\" StrokeThickness=\"1\""), "", false},
      {"white fill, black stroke", Path("Fill=\"#FFFFFFFF\" Stroke=\"#FF000000\""), "", false},
      {"black fill, white stroke", Path("Fill=\"#FF000000\" Stroke=\"#FFFFFFFF\""), "", false},
      {"a fill that is no colour draws", Path("Fill=\"#GG\""), "", false},
      {"a brush as child element", "<Path" + kBox + "><Path.Fill><SolidColorBrush Color=\"#FF0000FF\"/></Path.Fill></Path>", "", false},
      {"a white brush as child element", "<Path" + kBox + "><Path.Fill><SolidColorBrush Color=\"#FFFFFFFF\"/></Path.Fill></Path>", "", true},
      {"gradient with a visible stop",
       "<Path" + kBox + "><Path.Fill><LinearGradientBrush StartPoint=\"0,0\" EndPoint=\"1,1\"><LinearGradientBrush.GradientStops>"
       "<GradientStop Color=\"#FFFFFFFF\" Offset=\"0\"/><GradientStop Color=\"#FF00FF00\" Offset=\"1\"/>"
       "</LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Fill></Path>", "", false},
      {"zero opacity canvas around black", "<Canvas Opacity=\"0\">" + kPath + Glyphs("Hello") + "</Canvas>", "", true},
      {"zero opacity read as far as it goes", "<Canvas Opacity=\"0.000\"><Canvas>" + kPath + "</Canvas></Canvas>", "", true},
      {"opacity 0.5 prints", "<Canvas Opacity=\"0.5\">" + kPath + "</Canvas>", "", false},
      {"zero opacity path", Path("Opacity=\"0\" Fill=\"#FF000000\""), "", true},
      {"zero opacity ends with its element", "<Canvas Opacity=\"0\">" + kPath + "</Canvas>" + kPath, "", false},
      {"inner opacity takes the watch over", "<Canvas Opacity=\"0\">" + Path("Opacity=\"1\" Fill=\"#FF000000\"") + "</Canvas>", "", false},
      {"an empty opacity is no zero opacity", "<Canvas Opacity=\"\">" + kPath + "</Canvas>", "", false},
      {"opacity mask colours never show",
       "<Canvas><Canvas.OpacityMask><SolidColorBrush Color=\"#FF000000\"/></Canvas.OpacityMask>" + Path("Fill=\"#FFFFFFFF\"") + "</Canvas>",
       "", true},
      {"after the mask colours show again",
       "<Canvas><Canvas.OpacityMask><SolidColorBrush Color=\"#FF000000\"/></Canvas.OpacityMask>" + kPath + "</Canvas>", "", false},
      {"blank text", Glyphs("   "), "", true},
      {"tab and line breaks are blank", Glyphs("&#9;&#10; &#13;"), "", true},
      {"ideographic space is blank", Glyphs("\xE3\x80\x80"), "", true},
      {"zero-width space marks", Glyphs("\xE2\x80\x8B"), "", false},
      {"next line marks", Glyphs("\xC2\x85"), "", false},
      {"text", Glyphs("Hello"), "", false},
      {"white text", Glyphs("Hello", "#FFFFFFFF"), "", true},
      {"an image brush", "<Path" + kBox + "><Path.Fill><ImageBrush ImageSource=\"/Resources/p.png\" Viewbox=\"0,0,1,1\" "
                         "Viewport=\"0,0,1,1\"/></Path.Fill></Path>", "", false},
      {"inline white resource", Path("Fill=\"{StaticResource White}\""), inlineRes, true},
      {"inline image resource", Path("Fill=\"{StaticResource Picture}\""), inlineRes, false},
      {"inline visual brush drawing black", Path("Fill=\"{StaticResource Drawing}\""), inlineRes, false},
      {"inline visual brush drawing white", Path("Fill=\"{StaticResource Empty}\""), inlineRes, true},
      {"defined resources alone draw nothing", "", inlineRes, true},
      {"a key no dictionary defines counts as visible", Path("Fill=\"{StaticResource Nowhere}\""), inlineRes, false},
      {"a key without any dictionary counts as visible", Path("Fill=\"{StaticResource Nowhere}\""), "", false},
      {"a referenced stroke beside a white fill", Path("Fill=\"#FFFFFFFF\" Stroke=\"{StaticResource Black}\""), inlineRes, false},
      {"a dictionary without keys adds no scope", Path("Fill=\"#FFFFFFFF\""), "<ResourceDictionary></ResourceDictionary>", true},
      {"remote white resource", Path("Fill=\"{StaticResource Paper}\""), "<ResourceDictionary Source=\"../Resources/brushes.dict\"/>", true},
      {"remote black resource", Path("Fill=\"{StaticResource Ink}\""), "<ResourceDictionary Source=\"../Resources/brushes.dict\"/>", false},
      {"a remote dictionary that cannot be read", Path("Fill=\"{StaticResource Paper}\""),
       "<ResourceDictionary Source=\"/Documents/1/Resources/broken.dict\"/>", false},
      {"a canvas's resources end with it",
       "<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"Local\" Color=\"#FFFFFFFF\"/></ResourceDictionary>"
       "</Canvas.Resources>" + Path("Fill=\"{StaticResource Local}\"") + "</Canvas>" + Path("Fill=\"{StaticResource Local}\""), "", false},
      {"an inner scope shadows the page's",
       "<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"Black\" Color=\"#FFFFFFFF\"/></ResourceDictionary>"
       "</Canvas.Resources>" + Path("Fill=\"{StaticResource Black}\"") + "</Canvas>", inlineRes, true},
      {"RGB context white", Path("Fill=\"ContextColor /Resources/rgb.icc 1.0,1,1,1\""), "", true},
      {"RGB context black", Path("Fill=\"ContextColor /Resources/rgb.icc 1.0,0,0,0\""), "", false},
      {"RGB context transparent", Path("Fill=\"ContextColor /Resources/rgb.icc 0,0,0,0\""), "", true},
      {"CMYK context white", Path("Fill=\"ContextColor /Resources/cmyk.icc 1.0,0,0,0,0\""), "", true},
      {"CMYK context black", Path("Fill=\"ContextColor /Resources/cmyk.icc 1.0,0,0,0,1\""), "", false},
      {"relative profile reference", Path("Fill=\"ContextColor ../../../Resources/rgb.icc 1.0,1,1,1\""), "", true},
      {"a profile that cannot be read", Path("Fill=\"ContextColor /Resources/missing.icc 1.0,1,1,1\""), "", false},
      {"a Lab profile is never white", Path("Fill=\"ContextColor /Resources/lab.icc 1.0,0,0,0\""), "", false},
      {"a mark after a decided element", kPath + Path("Fill=\"#FFFFFFFF\""), "", false},
  };
}

// Gives each page the same two dictionaries and three profiles, whatever its markup refers to, so
// a row needs no setup of its own.
ComRef<Page> MakePage(const std::string& markup) {
  ComRef<Page> page(new Page(), false);
  page->markup = markup;
  // Generic because dictionaries and profiles are separate types. The name is stored both in the
  // part and as its key, so GetUri and GetPagePart agree.
  auto add = [&](auto* part, const std::u16string& uri, std::string content) {
    part->uri = uri;
    part->content = std::move(content);
    page->parts[uri] = ComRef<IUnknown>(static_cast<IUnknown*>(part), false);
  };
  add(new DictionaryPart(), u"/Documents/1/Resources/brushes.dict", kWhiteBrushes);
  // The elements are never closed, so parsing fails. This is the part behind the unreadable
  // dictionary row and the failure mark checked below.
  add(new DictionaryPart(), u"/Documents/1/Resources/broken.dict", "<ResourceDictionary><Unclosed>");
  add(new ProfilePart(), u"/Resources/rgb.icc", Profile("RGB "));
  add(new ProfilePart(), u"/Resources/cmyk.icc", Profile("CMYK"));
  add(new ProfilePart(), u"/Resources/lab.icc", Profile("Lab "));
  return page;
}

TEST(BlankDetector, VerdictPerPage) {
  Com com;
  for (const Row& row : Rows()) {
    ComRef<Page> page = MakePage(PageMarkup(row.body, row.resources));
    // A new cache per row, since it remembers tables and failures by part name and would carry
    // them into the next row.
    ResourceKeyCache cache;
    // S_OK although broken.dict is on each of these pages: one unreadable dictionary does not fail
    // the whole pass.
    EXPECT_EQ(AnalyzePageDictionaries(page.Get(), &cache), S_OK) << row.what;
    // Starts as the opposite of the expected verdict, so an AnalyzePage that never wrote its
    // result would be noticed.
    bool blank = !row.blank;
    // A failed analysis ends the test at this row; a merely wrong verdict, checked next, lets the
    // remaining rows run.
    ASSERT_EQ(AnalyzePage(page.Get(), &cache, &blank), S_OK) << row.what;
    EXPECT_EQ(blank, row.blank) << row.what;
  }
}

TEST(BlankDetector, DictionariesAreReadOnceAndFailuresMarked) {
  Com com;
  // The markup refers to no dictionary, so the tables found below must come from the parts of the
  // page and not from its references.
  ComRef<Page> page = MakePage(PageMarkup(""));
  ResourceKeyCache cache;
  ASSERT_EQ(AnalyzePageDictionaries(page.Get(), &cache), S_OK);
  const ResourceKeyTable* table = cache.Find(u"/Documents/1/Resources/brushes.dict");
  ASSERT_NE(table, nullptr);
  // The flag tells whether the brush shows: black Ink is true, white Paper is false.
  EXPECT_EQ(*table, (ResourceKeyTable{{u"Ink", true}, {u"Paper", false}}));
  // Find gives null for a failed part, so Failed is what tells that the part was tried and could
  // not be read.
  EXPECT_EQ(cache.Find(u"/Documents/1/Resources/broken.dict"), nullptr);
  EXPECT_TRUE(cache.Failed(u"/Documents/1/Resources/broken.dict"));
  // A second page with the same parts leaves the tables as they were.
  ASSERT_EQ(AnalyzePageDictionaries(page.Get(), &cache), S_OK);
  // Compares addresses: the second pass must keep the same table object and not put an equal one
  // in its place.
  EXPECT_EQ(cache.Find(u"/Documents/1/Resources/brushes.dict"), table);
  // A name that already has a table is refused rather than replaced.
  EXPECT_EQ(cache.Add(u"/Documents/1/Resources/brushes.dict", std::make_unique<ResourceKeyTable>()), E_INVALIDARG);
}

TEST(BlankDetector, MalformedPageFailsAndIsNotBlank) {
  Com com;
  // Written out by hand because PageMarkup would close the elements. The one fill seen before the
  // break is white, so a verdict based on what was read so far would wrongly be blank.
  ComRef<Page> page = MakePage("<FixedPage xmlns=\"" + kXps + "\"><Path Fill=\"#FFFFFFFF\">");
  ResourceKeyCache cache;
  // Starts true to show that a failing analysis itself sets the result to false.
  bool blank = true;
  EXPECT_TRUE(FAILED(AnalyzePage(page.Get(), &cache, &blank)));
  EXPECT_FALSE(blank);
  EXPECT_EQ(AnalyzePage(nullptr, &cache, &blank), E_POINTER);
}

// Lookup goes from the deepest scope outwards and stops at the first table that has the key; a key
// found nowhere counts as visible.
TEST(BlankDetector, ScopesOnePerDepthInnermostFirst) {
  // The scopes hold plain pointers to these tables, so they are declared before the stack and
  // outlive it.
  ResourceKeyTable outer{{u"A", true}, {u"B", false}}, inner{{u"A", false}};
  ResourceScopeStack stack;
  EXPECT_TRUE(stack.IsVisible(u"A"));  // found nowhere
  ResourceScope s1, s2, s3;
  s1.table = &outer;
  s2.table = &inner;
  EXPECT_TRUE(stack.Push(1, std::move(s1)));
  EXPECT_TRUE(stack.Push(2, std::move(s2)));
  // Depth 2 is taken, so the push is refused and the table already there stays in force.
  EXPECT_FALSE(stack.Push(2, std::move(s3)));
  // A comes from the inner table, false over the outer true. B is missing there and falls through
  // to the outer false. C is in neither and stays visible.
  EXPECT_FALSE(stack.IsVisible(u"A"));
  EXPECT_FALSE(stack.IsVisible(u"B"));
  EXPECT_TRUE(stack.IsVisible(u"C"));
  // The limit itself is kept: 2 removes nothing from depths 1 and 2, while 1 below removes the
  // inner scope and brings back the outer A, true.
  stack.PopDeeperThan(2);
  EXPECT_EQ(stack.Size(), 2u);
  stack.PopDeeperThan(1);
  EXPECT_TRUE(stack.IsVisible(u"A"));
  ResourceScope unknown;  // a part whose keys are unknown hides what lies under it
  stack.Push(3, std::move(unknown));
  // The outer table says false for B, but the scope at depth 3 has no table and ends the search,
  // so B counts as visible.
  EXPECT_TRUE(stack.IsVisible(u"B"));
}

TEST(BlankDetector, ElementTests) {
  bool v = true;
  EXPECT_EQ(IsZeroOpacity(u"Canvas", u"Opacity", u"0", &v), S_OK);
  EXPECT_TRUE(v);
  // The value is read as a number, so an exponent form of zero counts as well.
  EXPECT_EQ(IsZeroOpacity(u"ImageBrush", u"Opacity", u"0.0e0", &v), S_OK);
  EXPECT_TRUE(v);
  EXPECT_EQ(IsZeroOpacity(u"Path", u"Opacity", u"0.01", &v), S_OK);
  EXPECT_FALSE(v);
  // An element that is not accepted for opacity is no error: the call succeeds and answers false,
  // even for "0".
  EXPECT_EQ(IsZeroOpacity(u"GradientStop", u"Opacity", u"0", &v), S_OK);
  EXPECT_FALSE(v);
  EXPECT_EQ(IsZeroOpacity(u"Canvas", u"Opacity", u"", &v), E_INVALIDARG);
  EXPECT_EQ(IsZeroOpacity(u"", u"Opacity", u"0", &v), E_INVALIDARG);

  // Set to true so that the next call, which fails, can be seen to leave it alone.
  v = true;
  EXPECT_EQ(IsBlankGlyphText(u"Glyphs", u"UnicodeString", u"", &v), E_INVALIDARG);
  EXPECT_TRUE(v);
  EXPECT_EQ(IsBlankGlyphText(u"Glyphs", u"UnicodeString", u" \u3000", &v), S_OK);
  EXPECT_TRUE(v);
  // The same blank text on a Path is not glyph text, so the answer is false with S_OK.
  EXPECT_EQ(IsBlankGlyphText(u"Path", u"UnicodeString", u" ", &v), S_OK);
  EXPECT_FALSE(v);

  // Empty text is blank here, although IsBlankGlyphText rejects an empty value as an invalid
  // argument.
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_TRUE(IsBlankText(u" \t\u00A0\u2003"));
  EXPECT_FALSE(IsBlankText(u" \u200B"));
  // U+0085 counts as a mark although Unicode lists it as white space, so a general white space
  // test cannot stand in for this function.
  EXPECT_FALSE(IsBlankText(u"\u0085"));
  EXPECT_FALSE(IsBlankText(u" .")); 

  EXPECT_TRUE(IsInvisibleColor(u"GradientStop", u"Color", u"#FFFFFFFF", nullptr));
  EXPECT_FALSE(IsInvisibleColor(u"Canvas", u"Fill", u"#FFFFFFFF", nullptr));
  EXPECT_FALSE(IsInvisibleColor(u"Path", u"Fill", u"", nullptr));
  // A reference is not looked up here; false means no more than that the text itself is not an
  // invisible colour.
  EXPECT_FALSE(IsInvisibleColor(u"Path", u"Fill", u"{StaticResource A}", nullptr));
  // Without a profile the channels have no known meaning, so 1,1,1 is not taken for white. Alpha 0
  // in the next line decides without one.
  EXPECT_FALSE(IsInvisibleColor(u"Path", u"Fill", u"ContextColor /p.icc 1.0,1,1,1", nullptr));
  EXPECT_TRUE(IsInvisibleColor(u"Path", u"Fill", u"ContextColor /p.icc 0,1,1,1", nullptr));

  const double ones[] = {1.0, 1.0, 1.0}, zeros[] = {0.0, 0.0, 0.0, 0.0};
  // Colour space signatures as four ASCII characters, first one in the high byte: 0x52474220 is 52
  // 'R', 47 'G', 42 'B', 20 space, the same text that Profile writes into the header.
  const DWORD rgb = 0x52474220, gray = 0x47524159, cmyk = 0x434D594B, six = 0x36434C52, lab = 0x4C616220;
  EXPECT_TRUE(IsWhiteInColorSpace(rgb, ones, 3));
  EXPECT_FALSE(IsWhiteInColorSpace(rgb, zeros, 3));
  EXPECT_TRUE(IsWhiteInColorSpace(gray, ones, 1));
  // White is the absence of ink here, all zeros, the reverse of RGB and gray, where it is all
  // ones.
  EXPECT_TRUE(IsWhiteInColorSpace(cmyk, zeros, 4));
  EXPECT_FALSE(IsWhiteInColorSpace(cmyk, ones, 3));
  EXPECT_TRUE(IsWhiteInColorSpace(six, zeros, 4));
  EXPECT_FALSE(IsWhiteInColorSpace(lab, zeros, 3));
}

}  // namespace
