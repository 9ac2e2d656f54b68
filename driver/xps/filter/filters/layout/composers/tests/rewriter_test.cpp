// The page markup rewriters over fixed-page markup as applications write it: prefixes declared
// on the page, FixedPage.Resources, a BleedBox, a Glyphs text holding "&" and "<", nested
// canvases of one name, empty elements and white space between elements. The reader reports
// namespace declarations ahead of the other attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutfakes.h"
#include "objbase.h"
#include "pagemarkuprewriter.h"
#include "sheetcomposer.h"
#include "wstr.h"

namespace {

// Declared first in each test, so it is destroyed last: COM stays initialised until the composers
// and streams are gone, also when an ASSERT leaves the test early.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// Holds things the rewriters must change as well as keep: line breaks and indents between
// elements, a space before "/>", and a Glyphs element with a separate end tag but no content.
const char kPage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" "
    "Width=\"816\" Height=\"1056\" xml:lang=\"en-US\" BleedBox=\"-10,-10,836,1076\">\r\n"
    "  <FixedPage.Resources>\r\n"
    "    <ResourceDictionary><SolidColorBrush x:Key=\"red\" Color=\"#FFFF0000\" /></ResourceDictionary>\r\n"
    "  </FixedPage.Resources>\r\n"
    "  <Canvas><Canvas><Path Data=\"M 0,0 L 10,10\" Stroke=\"{StaticResource red}\" /></Canvas></Canvas>\r\n"
    "  <Glyphs FontUri=\"/Resources/a&amp;b.ttf\" UnicodeString=\"A &amp; &lt;B&gt; &quot;q&quot;\" OriginX=\"1\" "
    "OriginY=\"2\" FontRenderingEmSize=\"12\"></Glyphs>\r\n"
    "</FixedPage>\r\n";

// What both rewriters make of the inside of kPage: FixedPage.Resources becomes Canvas.Resources,
// the white space between elements is gone, the empty Glyphs shrinks to one tag, and "&", "<" and
// quotes in values stay escaped.
const std::string kContent =
    "<Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"red\" Color=\"#FFFF0000\"/></ResourceDictionary>"
    "</Canvas.Resources><Canvas><Canvas><Path Data=\"M 0,0 L 10,10\" Stroke=\"{StaticResource red}\"/></Canvas></Canvas>"
    "<Glyphs FontUri=\"/Resources/a&amp;b.ttf\" UnicodeString=\"A &amp; &lt;B&gt; &quot;q&quot;\" OriginX=\"1\" "
    "OriginY=\"2\" FontRenderingEmSize=\"12\"/>";

// Runs one rewriter from memory to memory. *out is set on failure too and then holds whatever was
// written before it. The target has no closeInto, so its bytes are read whether or not the
// rewriter closes it.
HRESULT Rewrite(bool asCanvas, CSheetComposer* composer, const std::string& markup, std::string* out) {
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = markup;
  ComRef<layoutfakes::PageWriteStream> target(new layoutfakes::PageWriteStream(), false);
  HRESULT hr = asCanvas ? RewritePageAsCanvas(composer, in.Get(), target.Get())
                        : RewritePageAsFixedPage(composer, in.Get(), target.Get());
  *out = target->bytes;
  return hr;
}

// The clip is given in the canvas's own coordinates, before the shift by 5,6. The right edge is 10
// + 180 - 5 = 185 and the bottom 20 + 60 - 6 = 74, while left and top stay at 10 and 20. Width and
// Height are replaced where they stand, BleedBox is kept and the missing ContentBox comes last.
TEST(PageMarkupRewriter, KeepsThePageWithTheComposersSizesAroundATransformedClippedCanvas) {
  Com com;
  CPageComposer c(200, 100, {10, 20, 180, 60}, nullptr);
  c.Translate(5, 6);
  // Extra markup belongs after the canvas, outside its transform and clip, but still inside the
  // page.
  c.AppendExtraMarkup(u"<Path Data=\"M 1,1 L 2,2\"/>");
  std::string out;
  ASSERT_EQ(Rewrite(false, &c, kPage, &out), S_OK);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
            "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" "
            "Width=\"200.000000\" Height=\"100.000000\" xml:lang=\"en-US\" BleedBox=\"-10,-10,836,1076\" "
            "ContentBox=\"10.000000,20.000000,180.000000,60.000000\">"
            "<Canvas RenderTransform=\"1.000000,0.000000,0.000000,1.000000,5.000000,6.000000\" "
            "Clip=\"M 10.000000,20.000000 L 185.000000,20.000000 L 185.000000,74.000000 L 10.000000,74.000000 z\">" +
                kContent + "</Canvas>\n<Path Data=\"M 1,1 L 2,2\"/></FixedPage>");
}

// The attributes keep the page's order apart from the namespace declaration, which moves to the
// front. With no transform set, the canvas has no RenderTransform, and its clip ends at 1 + 3 = 4
// and 2 + 4 = 6. The XML declaration is written although the input has none.
TEST(PageMarkupRewriter, AContentBoxOfThePageIsReplacedInPlace) {
  Com com;
  CPageComposer c(300, 400, {1, 2, 3, 4}, nullptr);
  std::string out;
  ASSERT_EQ(Rewrite(false, &c,
                "<FixedPage ContentBox=\"0,0,5,5\" Height=\"9\" Width=\"8\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                "<Path Data=\"M 0,0\"/></FixedPage>",
                &out),
            S_OK);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
            "ContentBox=\"1.000000,2.000000,3.000000,4.000000\" Height=\"400.000000\" Width=\"300.000000\">"
            "<Canvas Clip=\"M 1.000000,2.000000 L 4.000000,2.000000 L 4.000000,6.000000 L 1.000000,6.000000 z\">"
            "<Path Data=\"M 0,0\"/></Canvas>\n</FixedPage>");
}

// A page closed in its own start tag has no end tag to hang the canvas on, so the rewriter must
// open the page, write the canvas and close both.
TEST(PageMarkupRewriter, AnEmptyPageStillGetsItsCanvas) {
  Com com;
  CPageComposer c(10, 20, {0, 0, 10, 20}, nullptr);
  std::string out;
  ASSERT_EQ(Rewrite(false, &c, "<FixedPage Width=\"1\" Height=\"2\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\"/>", &out), S_OK);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
            "Width=\"10.000000\" Height=\"20.000000\" ContentBox=\"0.000000,0.000000,10.000000,20.000000\">"
            "<Canvas Clip=\"M 0.000000,0.000000 L 10.000000,0.000000 L 10.000000,20.000000 L 0.000000,20.000000 z\">"
            "</Canvas>\n</FixedPage>");
}

TEST(PageCanvasRewriter, TurnsThePageIntoACanvasThatCarriesItsPrefixes) {
  Com com;
  CPageComposer c(200, 100, {10, 20, 180, 60}, nullptr);
  // The point is where the page's origin lands, not a point that stays fixed: the offsets come out
  // as 10 and 20, where a fixed point would give 5 and 10. The clip keeps the unscaled region, up
  // to 10 + 180 = 190 and 20 + 60 = 80.
  c.ScaleAt(0.5, {10, 20});
  std::string out;
  // The result is a fragment: it starts with the ">" of a tag left open before it and ends without
  // its own, so it is well formed only between an open tag and a closing ">".
  ASSERT_EQ(Rewrite(true, &c, kPage, &out), S_OK);
  // No declaration, no size, no language, no default namespace; the tag left without ">".
  EXPECT_EQ(out,
            "><Canvas RenderTransform=\"0.500000,0.000000,0.000000,0.500000,10.000000,20.000000\" "
            "Clip=\"M 10.000000,20.000000 L 190.000000,20.000000 L 190.000000,80.000000 L 10.000000,80.000000 z\" "
            "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">" +
                kContent + "</Canvas");
}

// The new canvas has no prefix, but the elements inside keep theirs, also where
// FixedPage.Resources is renamed. The xps declaration therefore has to move to the canvas, or
// those prefixes would be unbound.
TEST(PageCanvasRewriter, APrefixedPageElementIsRecognisedByItsNamespace) {
  Com com;
  CPageComposer c(10, 10, {0, 0, 10, 10}, nullptr);
  std::string out;
  ASSERT_EQ(Rewrite(true, &c,
                "<xps:FixedPage xmlns:xps=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"5\" Height=\"5\">"
                "<xps:Path Data=\"M 0,0\"/><xps:FixedPage.Resources/></xps:FixedPage>",
                &out),
            S_OK);
  EXPECT_EQ(out,
            "><Canvas Clip=\"M 0.000000,0.000000 L 10.000000,0.000000 L 10.000000,10.000000 L 0.000000,10.000000 z\" "
            "xmlns:xps=\"http://schemas.microsoft.com/xps/2005/06\"><xps:Path Data=\"M 0,0\"/><xps:Canvas.Resources/></Canvas");
}

// The page declares only the xps prefix, while the canvas added around its content is written
// without one. Without the added xmlns that canvas would be in no namespace. The page's own tags
// keep their prefix, the end tag included.
TEST(PageMarkupRewriter, APrefixedPageGetsTheDefaultNamespaceForItsCanvas) {
  Com com;
  CPageComposer c(10, 10, {0, 0, 10, 10}, nullptr);
  std::string out;
  ASSERT_EQ(Rewrite(false, &c,
                    "<xps:FixedPage xmlns:xps=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"5\" Height=\"5\">"
                    "<xps:Path Data=\"M 0,0\"/></xps:FixedPage>",
                    &out),
            S_OK);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><xps:FixedPage xmlns:xps=\"http://schemas.microsoft.com/xps/2005/06\" "
            "Width=\"10.000000\" Height=\"10.000000\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
            "ContentBox=\"0.000000,0.000000,10.000000,10.000000\">"
            "<Canvas Clip=\"M 0.000000,0.000000 L 10.000000,0.000000 L 10.000000,10.000000 L 0.000000,10.000000 z\">"
            "<xps:Path Data=\"M 0,0\"/></Canvas>\n</xps:FixedPage>");
}

// The first markup starts well and breaks off with open elements, the second fails at once. Only
// failure is checked there, not the code, since part of the output may already be written.
TEST(PageRewriters, MarkupThatDoesNotParseOrAFailingStreamFailsTheRewrite) {
  Com com;
  CPageComposer c(10, 10, {0, 0, 10, 10}, nullptr);
  std::string out;
  EXPECT_TRUE(FAILED(Rewrite(false, &c, "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><Path>", &out)));
  EXPECT_TRUE(FAILED(Rewrite(true, &c, "not markup", &out)));
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = kPage;
  ComRef<layoutfakes::PageWriteStream> target(new layoutfakes::PageWriteStream(), false);
  // The very first write fails, so a rewrite of good markup must report the stream's error.
  target->failFrom = 0;
  EXPECT_TRUE(FAILED(RewritePageAsFixedPage(&c, in.Get(), target.Get())));
  // A null composer has a fixed result, unlike the failures above. The input was already used by
  // the call before, which does not matter for this check.
  EXPECT_EQ(RewritePageAsCanvas(nullptr, in.Get(), target.Get()), E_POINTER);
}

// Tags spelled in the other ways XML allows come out as the rewriter writes them: a tag already
// written that way is copied from the page as it stands, any other is put together again.
TEST(PageCanvasRewriter, EverySpellingOfATagComesOutTheSame) {
  Com com;
  // No transform is set on the composer, so the canvas carries only its clip.
  const std::string open =
      "><Canvas Clip=\"M 0.000000,0.000000 L 10.000000,0.000000 L 10.000000,10.000000 L 0.000000,10.000000 z\">";
  struct Case {
    const char* what;
    std::string body, expected;
  };
  const std::string plain = "<Path Data=\"M 0,0\" Fill=\"#F00\"/>";
  // Some results follow from XML itself: a tab in an attribute value is read as a space, and
  // "&#32;" is a space. Others are the rewriter's own form: double quotes, single spaces, "&gt;"
  // and "&apos;" in values, namespace declarations first, and one tag for an element without
  // content.
  const std::vector<Case> cases = {
      {"as written", plain, plain},
      {"single quotes, space before the close", "<Path Data='M 0,0' Fill='#F00' />", plain},
      {"spaces around the equals sign", "<Path Data = \"M 0,0\"  Fill=\"#F00\"></Path>", plain},
      {"line breaks between attributes", "<Path\r\n Data=\"M 0,0\"\r\n Fill=\"#F00\"\r\n/>", plain},
      {"a character reference", "<Path Data=\"M&#32;0,0\" Fill=\"#F00\"/>", plain},
      {"a tab in a value", "<Path Data=\"M\t0,0\" Fill=\"#F00\"/>", plain},
      {"a raw > in a value", "<Path Data=\"M 0,0\" Name=\"a>b\"/>", "<Path Data=\"M 0,0\" Name=\"a&gt;b\"/>"},
      {"an apostrophe in a value", "<Path Name=\"it's\"/>", "<Path Name=\"it&apos;s\"/>"},
      {"a declaration after an attribute", "<Canvas Opacity=\"1\" xmlns:q=\"urn:q\"><q:Path/></Canvas>",
       "<Canvas xmlns:q=\"urn:q\" Opacity=\"1\"><q:Path/></Canvas>"},
      {"page resources renamed", "<FixedPage.Resources Tag=\"r\"></FixedPage.Resources>",
       "<Canvas.Resources Tag=\"r\"/>"},
      {"non-ASCII as it stands", "<Glyphs UnicodeString=\"caf\xC3\xA9\"/>", "<Glyphs UnicodeString=\"caf\xC3\xA9\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The line breaks around the body are white space between elements and must not show up in the
    // result.
    const std::string page =
        "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"10\" Height=\"10\">\n" + c.body +
        "\n</FixedPage>";
    // The same page as UTF-16, which the reader converts: every tag is put together again.
    std::string utf16 = "\xFF\xFE";
    // Writes the low byte first, as the FF FE mark announces: "<" becomes 3C 00. A character
    // outside the 16-bit range would go out as its two surrogates, one after the other.
    for (char16_t ch : Utf8ToUtf16(page)) {
      utf16 += char(ch & 0xFF);
      utf16 += char(ch >> 8);
    }
    // Both encodings must give the same UTF-8 text, so the é of the last case, E9 00 in UTF-16,
    // has to come out as C3 A9 again.
    for (const std::string& markup : {page, utf16}) {
      // A new composer for each run, so nothing one rewrite leaves in it can reach the next.
      CPageComposer composer(10, 10, {0, 0, 10, 10}, nullptr);
      std::string out;
      ASSERT_EQ(Rewrite(true, &composer, markup, &out), S_OK);
      EXPECT_EQ(out, open + c.expected + "</Canvas");
    }
  }
}

TEST(PageMarkupRewriter, APageAsWrittenAndAsUtf16GiveTheSameMarkup) {
  Com com;
  std::string utf16 = "\xFF\xFE";
  // The XML declaration is cut off because it names UTF-8, which would contradict the UTF-16
  // bytes. The first "<FixedPage" found is the page's own tag, as FixedPage.Resources comes later.
  for (char16_t ch : Utf8ToUtf16(std::string(kPage).substr(std::string(kPage).find("<FixedPage")))) {
    utf16 += char(ch & 0xFF);
    utf16 += char(ch >> 8);
  }
  std::string asWritten, converted;
  // Two composers with equal values, so a difference in the output can come only from the input's
  // encoding.
  CPageComposer first(200, 100, {10, 20, 180, 60}, nullptr), second(200, 100, {10, 20, 180, 60}, nullptr);
  ASSERT_EQ(Rewrite(false, &first, kPage, &asWritten), S_OK);
  ASSERT_EQ(Rewrite(false, &second, utf16, &converted), S_OK);
  EXPECT_EQ(asWritten, converted);
  // Equal outputs could both be wrong in the same way, so the content is also checked against the
  // expected text.
  EXPECT_NE(asWritten.find(kContent), std::string::npos);
}

}  // namespace
