// The tab page rewrite: page size and content box, the content clip after the page resources,
// the tab canvas last, markup copied as it was (empty elements, escaped values, namespace
// declarations), over a tab read from a ticket as the driver writes it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "comref.h"
#include "fakeparts.h"
#include "gdiplusflat.h"
#include "msxml6.h"
#include "objbase.h"
#include "perpageticket.h"
#include "printreadsequentialstream.h"
#include "printticketaccessor.h"
#include "tabpagerewriter.h"
#include "tabrenderer.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

struct GdiplusSession : ::testing::Environment {
  ULONG_PTR token = 0;
  void SetUp() override {
    GdiplusStartupInput in{1, nullptr, FALSE, FALSE};
    ASSERT_EQ(GdiplusStartup(&token, &in, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token); }
};
[[maybe_unused]] auto* g_gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

const std::string kPageStart =
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" Width=\"793.76\" Height=\"1122.56\" "
    "xml:lang=\"en-US\"";

// A page as writers emit it: resources first, a path using them, a path with a child element.
const std::string kPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kPageStart +
    " ContentBox=\"0,0,793.76,1122.56\">"
    "<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"b\" Color=\"#FF000000\"/></ResourceDictionary>"
    "</FixedPage.Resources>\n  "
    "<Path Fill=\"{StaticResource b}\" Data=\"M 10,10 L 20,10 L 20,20 Z\"/>"
    "<Canvas Name=\"R_D\"><Path Data=\"M 0,0 L 5,5\" FixedPage.NavigateUri=\"http://example.com/?a=1&amp;b=&lt;2&gt;\">"
    "<Path.Fill><SolidColorBrush Color=\"#FF00FF00\"/></Path.Fill></Path></Canvas>"
    "</FixedPage>";

struct Rendered {
  HRESULT hr = E_FAIL;
  std::string markup;
};

// Reads the tab of element 1 from the ticket and rewrites the page for it.
Rendered Rewrite(perpageticket::Ticket ticket, LONG pageOrientation, const std::string& page = kPage) {
  Com com;
  Rendered out;
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr xml(Utf8ToUtf16(ticket.Xml()).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(xml, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  PerPageSettingList list;
  {
    CPrintTicketReader reader(doc.Get());
    EXPECT_EQ(PerPageSettingList::Read(&reader, &list), S_OK);
  }
  EXPECT_EQ(list.entries.size(), 1u);
  if (list.entries.empty()) return out;
  CTextRunStore runs;
  EXPECT_EQ(RegisterTabTextRuns(list, 0, &runs), S_OK);
  CTabLayout layout(pageOrientation, &list, list.entries[0]->tray, 0, 1, list.entries[0]->mode);
  CTabRenderer tab(layout, &runs);
  auto* stream = new fakeparts::WriteStream();
  ComRef<IPrintWriteStream> target(stream, false);
  auto* source = new fakeparts::ReadStream();
  source->data = page;
  ComRef<IPrintReadStream> in(source, false);
  ComRef<CTabPageRewriter> rewriter(new CTabPageRewriter(target.Get(), &tab), false);
  ComRef<ISAXXMLReader> reader;
  CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid());
  reader->putContentHandler(rewriter.Get());
  ComRef<CPrintReadSequentialStream> markup(new CPrintReadSequentialStream(in.Get()), false);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  input.punkVal = static_cast<ISequentialStream*>(markup.Get());
  out.hr = reader->parse(input);
  out.markup = stream->All();
  return out;
}

perpageticket::Ticket OneTab(const std::string& mode, const std::string& text, const std::string& position = "2") {
  perpageticket::Ticket t;
  perpageticket::Element e;
  e.mode = mode;
  e.text = text;
  e.position = position;
  t.elements = {e};
  return t;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Well-formed, read namespace-aware.
bool WellFormed(const std::string& markup) {
  Com com;
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr xml(Utf8ToUtf16(markup).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(xml, &ok);
  return ok == VARIANT_TRUE;
}

TEST(TabPageRewriter, PagePrintedWithItsTab) {
  Rendered r = Rewrite(OneTab("PrintSimplex", "Results"), 1);
  ASSERT_EQ(r.hr, S_OK);
  const std::string& m = r.markup;
  EXPECT_TRUE(WellFormed(m)) << m;
  EXPECT_EQ(m.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage ", 0), 0u) << m;
  // The tab paper's size and content box replace the page's; everything else stays.
  EXPECT_NE(m.find(" Width=\"842.880000\" Height=\"1122.400000\" xml:lang=\"en-US\" "
                   "ContentBox=\"16.000000,16.000000,810.880000,1090.400000\">"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                   "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\""),
            std::string::npos);
  // The resources stay the page's first child; the clip opens after them and holds the content.
  const std::string clip = "<Canvas Clip=\"M 16.000000,16.000000 L 778.880000,16.000000 L 778.880000,1106.400000 L "
                           "16.000000,1106.400000 Z\">";
  const size_t resourcesEnd = m.find("</FixedPage.Resources>");
  ASSERT_NE(resourcesEnd, std::string::npos);
  EXPECT_EQ(m.find(clip), resourcesEnd + std::string("</FixedPage.Resources>").size()) << m;
  EXPECT_LT(m.find("<FixedPage.Resources>"), m.find(clip));
  // Empty elements close themselves, elements with content get their end tag.
  EXPECT_NE(m.find("<SolidColorBrush x:Key=\"b\" Color=\"#FF000000\"/>"), std::string::npos) << m;
  EXPECT_NE(m.find("<Path.Fill><SolidColorBrush Color=\"#FF00FF00\"/></Path.Fill></Path></Canvas>"), std::string::npos) << m;
  EXPECT_NE(m.find("FixedPage.NavigateUri=\"http://example.com/?a=1&amp;b=&lt;2&gt;\""), std::string::npos) << m;
  // The tab canvas comes last, after the clip closed.
  const size_t tabCanvas = m.find("</Canvas></Canvas><Canvas Clip=\"M 778.880000,");
  EXPECT_NE(tabCanvas, std::string::npos) << m;
  EXPECT_NE(m.find("UnicodeString=\"Results\""), std::string::npos);
  EXPECT_EQ(m.substr(m.size() - 12), "</FixedPage>");
  EXPECT_EQ(Count(m, "<Glyphs "), 1u);
}

TEST(TabPageRewriter, InsertedSheetLandscapeAndNoText) {
  const std::string blank = "<?xml version=\"1.0\"?>" + kPageStart + "></FixedPage>";
  // An inserted sheet: no content clip, one tab canvas.
  Rendered sheet = Rewrite(OneTab("Blank", "Chapter 2"), 1, blank);
  ASSERT_EQ(sheet.hr, S_OK);
  EXPECT_TRUE(WellFormed(sheet.markup)) << sheet.markup;
  EXPECT_EQ(Count(sheet.markup, "<Canvas Clip="), 1u) << sheet.markup;
  EXPECT_EQ(sheet.markup.find("ContentBox"), std::string::npos);  // none before, none after
  EXPECT_NE(sheet.markup.find("UnicodeString=\"Chapter 2\""), std::string::npos);

  // A page printed with a tab without text keeps its content clipped; no tab canvas follows.
  Rendered plain = Rewrite(OneTab("Print", "   "), 1);
  ASSERT_EQ(plain.hr, S_OK);
  EXPECT_TRUE(WellFormed(plain.markup)) << plain.markup;
  EXPECT_EQ(Count(plain.markup, "<Canvas Clip="), 1u);
  EXPECT_EQ(plain.markup.find("<Glyphs"), std::string::npos);

  // Landscape: sizes exchanged, content box and clip turned, the tab in a turning canvas.
  Rendered wide = Rewrite(OneTab("PrintSimplex", "Wide"), 0);
  ASSERT_EQ(wide.hr, S_OK);
  const std::string& m = wide.markup;
  EXPECT_TRUE(WellFormed(m)) << m;
  EXPECT_NE(m.find(" Width=\"1122.400000\" Height=\"842.880000\" "), std::string::npos) << m;
  EXPECT_NE(m.find("ContentBox=\"16.000000,16.000000,1090.400000,810.880000\""), std::string::npos) << m;
  EXPECT_NE(m.find("<Canvas Clip=\"M 16.000000,16.000000 L 1106.400000,16.000000 L 1106.400000,778.880000 L "
                   "16.000000,778.880000 Z\">"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("</Canvas></Canvas><Canvas RenderTransform=\"0.000000,1.000000,-1.000000,0.000000,"), std::string::npos)
      << m;
}

TEST(TabPageRewriter, TabTextPrintsAsTyped) {
  const std::string blank = "<?xml version=\"1.0\"?>" + kPageStart + "/>";
  Rendered r = Rewrite(OneTab("BlankFront", "R&D <1>\n\"x\" & 'y'"), 1, blank);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_TRUE(WellFormed(r.markup)) << r.markup;
  EXPECT_NE(r.markup.find("UnicodeString=\"R&amp;D &lt;1&gt;\""), std::string::npos) << r.markup;
  EXPECT_EQ(Count(r.markup, "<Glyphs "), 2u);
}

TEST(TabPageRewriter, NeedsItsStreamAndTab) {
  try {
    CTabPageRewriter r(nullptr, nullptr);
    ADD_FAILURE() << "made without a stream";
  } catch (const CXDException& e) {
    EXPECT_EQ(e.GetHResult(), E_POINTER);
  }
}

TEST(TabRenderer, MatrixAndClipTexts) {
  AffineMatrix m(0, 1, -1, 0, 813.5, 20);
  std::u16string text;
  ASSERT_EQ(MatrixText(m, &text), S_OK);
  EXPECT_EQ(Utf16ToUtf8(text), "0.000000,1.000000,-1.000000,0.000000,813.500000,20.000000");
  const LayoutPoint corners[4] = {{1, 2}, {1, 4}, {3, 4}, {3, 2}};
  EXPECT_EQ(Utf16ToUtf8(ClipPath(corners)),
            "M 1.000000,2.000000 L 1.000000,4.000000 L 3.000000,4.000000 L 3.000000,2.000000 Z");
  EXPECT_EQ(Utf16ToUtf8(TabRunKey(12, 3)), "TAB_12_3");
}

}  // namespace
