// Pages composed with a form: where the form Canvas goes for each placement, the wrapper around
// the page content after a Back form, the white slide background dropped with its content,
// namespace declarations and escaped values kept, and the page sizes the Canvas is made for.
#include <gtest/gtest.h>

#include <vector>

#include "fakeparts.h"
#include "formoverlayrewriter.h"
#include "objbase.h"
#include "pagerewriter.h"

namespace {

// Stands for the form: a Canvas that names the page size it was made for.
struct CanvasSource final : IFormCanvasSource {
  // Each request is recorded here, so a test can check the page size the rewriter read from the
  // FixedPage element.
  std::vector<std::pair<double, double>> sizes;
  HRESULT result = S_OK;
  HRESULT MakeCanvas(double w, double h, std::u16string* markup) override {
    // Recorded before the result is judged, so a request that fails leaves its size here too.
    sizes.emplace_back(w, h);
    if (FAILED(result)) return result;
    *markup = u"<Canvas Name=\"Form\"/>";
    return S_OK;
  }
};

// The page as it goes in, without an XML declaration. The rewriter writes its own at the
// document's start, so kOutStart is this same start tag with the declaration in front.
const char kPageStart[] =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" Width=\"816\" Height=\"1056\" xml:lang=\"en\">";
const char kOutStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" Width=\"816\" Height=\"1056\" xml:lang=\"en\">";
// Must stay the same text as CanvasSource::MakeCanvas returns, or every row that expects the form
// fails.
const char kForm[] = "<Canvas Name=\"Form\"/>";
const char kResources[] =
    "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"b\" Color=\"#FF0000FF\"/></ResourceDictionary></FixedPage.Resources>";
const char kResourcesOut[] =
    "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"b\" Color=\"#FF0000FF\"/></ResourceDictionary></FixedPage.Resources>";
// The background has nested child elements on purpose: dropping it must also swallow the starts
// and ends of Path.RenderTransform and MatrixTransform and resume copying only after the outer
// Path has ended.
const char kWhite[] = "<Path Fill=\"#ffffff\" Data=\"M 0,0 L 816,0 L 816,1056 L 0,1056 Z\"><Path.RenderTransform>"
                      "<MatrixTransform Matrix=\"1,0,0,1,0,0\"/></Path.RenderTransform></Path>";
const char kText[] = "<Glyphs OriginX=\"10\" OriginY=\"20\" UnicodeString=\"Smith &amp; &quot;Sons&quot; &lt;1&gt;\" Fill=\"#FF000000\"/>";
const char kTextOut[] = "<Glyphs OriginX=\"10\" OriginY=\"20\" UnicodeString=\"Smith &amp; &quot;Sons&quot; &lt;1&gt;\" Fill=\"#FF000000\"/>";

// Runs one page body through the real parser and rewriter and returns everything written. Without
// a result pointer the run itself must succeed; with one the caller judges the HRESULT, which the
// failure tests need.
std::string Compose(const std::string& body, int placement, bool remove, CanvasSource* source, HRESULT* result = nullptr) {
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  // The body is spliced in as it stands, so it must be well-formed markup with its values already
  // escaped.
  in->data = std::string(kPageStart) + body + "</FixedPage>";
  ComRef<fakeparts::WriteStream> out(new fakeparts::WriteStream(), false);
  ComRef<CFormOverlayRewriter> rewriter(new CFormOverlayRewriter(out.Get(), source, placement, remove, false), false);
  HRESULT hr = ParseMarkup(in.Get(), rewriter.Get());
  if (result) *result = hr;
  else EXPECT_EQ(S_OK, hr);
  return out->All();
}

// COM is initialized for each test and released after it. The COM references made in Compose are
// locals, so they are gone before TearDown runs.
class OverlayRewriter : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
};

// One row of the placement table. The expected text leaves out the declaration and the FixedPage
// start tag, which the test puts in front from kOutStart.
struct Case {
  const char* what;
  std::string body;
  int placement;
  bool remove;
  std::string expected;  // after the FixedPage start tag
};

// Compares the whole output text, so a misplaced form, a lost end tag or a changed attribute order
// shows up as well as a missing Canvas.
TEST_F(OverlayRewriter, PlacesTheFormForEachPlacement) {
  const std::string text = kText, textOut = kTextOut, form = kForm, res = kResources, resOut = kResourcesOut;
  // Two rows to read closely: a Back page with only resources gets a wrapper holding just the
  // form, while an empty Back page gets the bare form, because no element ever opened the wrapper.
  // The row with a first Canvas expects a white rectangle of only 10 by 10 nested inside it to be
  // dropped too.
  const Case cases[] = {
      {"Back: form first, wrapped with the content", text, FormPlacementBack, false,
       "<Canvas>" + form + textOut + "</Canvas></FixedPage>"},
      {"Back after leading resources", res + text, FormPlacementBack, false,
       resOut + "<Canvas>" + form + textOut + "</Canvas></FixedPage>"},
      {"Back on a page of resources only: at its end, no wrapper", res, FormPlacementBack, false,
       resOut + "<Canvas>" + form + "</Canvas></FixedPage>"},
      {"Back on an empty page", "", FormPlacementBack, false, form + "</FixedPage>"},
      {"Front: the last child", res + text, FormPlacementFront, false, resOut + textOut + form + "</FixedPage>"},
      {"Front on an empty page", "", FormPlacementFront, false, form + "</FixedPage>"},
      {"FrontTransparent: no Canvas", res + text, FormPlacementFrontTransparent, false, resOut + textOut + "</FixedPage>"},
      {"Back over a white slide background: dropped with its content, the form in its place", std::string(kWhite) + text,
       FormPlacementBack, true, "<Canvas>" + form + textOut + "</Canvas></FixedPage>"},
      {"the same background kept without the request", std::string(kWhite) + text, FormPlacementBack, false,
       "<Canvas>" + form + kWhite + textOut + "</Canvas></FixedPage>"},
      {"FrontTransparent still drops the background", std::string(kWhite) + text, FormPlacementFrontTransparent, true,
       textOut + "</FixedPage>"},
      {"a white Path after the text stays", text + kWhite, FormPlacementFront, true, textOut + kWhite + form + "</FixedPage>"},
      {"a first Canvas: the form before it; nested content copied",
       "<Canvas RenderTransform=\"1,0,0,1,0,0\"><Path Fill=\"#FFFFFFFF\" Data=\"M 0,0 L 10,0 L 10,10 L 0,10 Z\"/>" + text + "</Canvas>",
       FormPlacementBack, true, "<Canvas>" + form + "<Canvas RenderTransform=\"1,0,0,1,0,0\">" + textOut + "</Canvas></Canvas></FixedPage>"},
      {"namespace declarations on inner elements kept",
       "<Canvas xmlns:mc=\"urn:example:compat\" mc:Ignorable=\"x\"><Path Data=\"M 1,1 L 2,2\" Stroke=\"#FF000000\"/></Canvas>",
       FormPlacementFront, false,
       "<Canvas xmlns:mc=\"urn:example:compat\" mc:Ignorable=\"x\"><Path Data=\"M 1,1 L 2,2\" Stroke=\"#FF000000\"/></Canvas>" + form +
           "</FixedPage>"},
  };
  // A new source for each row keeps the recorded sizes of one row out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasSource source;
    std::string out = Compose(c.body, c.placement, c.remove, &source);
    EXPECT_EQ(std::string(kOutStart) + c.expected, out);
    // For FrontTransparent rows the list is empty and nothing is checked here; that no Canvas was
    // put in follows from the text comparison.
    for (const auto& size : source.sizes) {
      EXPECT_EQ(816.0, size.first);
      EXPECT_EQ(1056.0, size.second);
    }
  }
}

// The two placements ask for the Canvas at different moments: Back when the first content element
// starts, Front when FixedPage ends. Both callbacks must hand the failure back through the parser.
TEST_F(OverlayRewriter, ACanvasThatCannotBeMadeFailsThePage) {
  CanvasSource source;
  source.result = E_FAIL;
  HRESULT hr = S_OK;
  Compose(kText, FormPlacementBack, false, &source, &hr);
  EXPECT_TRUE(FAILED(hr));
  // Reset so that the second check cannot pass on the failure of the first run.
  hr = S_OK;
  Compose(kText, FormPlacementFront, false, &source, &hr);
  EXPECT_TRUE(FAILED(hr));
}

// The parser hands attribute values over decoded, here as a<b&c'd, so copying them unchanged would
// give broken markup. FrontTransparent keeps the form out of the output.
TEST_F(OverlayRewriter, ValuesAreWrittenEscaped) {
  CanvasSource source;
  std::string out = Compose("<Path Data=\"M 0,0 L 1,1\" Fill=\"#FF000000\" Name=\"a&lt;b&amp;c&apos;d\"/>", FormPlacementFrontTransparent,
                            false, &source);
  EXPECT_NE(std::string::npos, out.find("Name=\"a&lt;b&amp;c&apos;d\""));
}

}  // namespace
