// The separator sheet: its numbers on the output paper, its canvas and FixedPage, and its ticket
// read back with xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "comref.h"
#include "fakeparts.h"
#include "gdiplussession.h"
#include "msxml6.h"
#include "objbase.h"
#include "separatorsheet.h"
#include "separatortickets.h"
#include "testpackages.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// Must come before the other locals of a test, so that CoUninitialize runs after the documents and
// the GDI+ session are gone.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// The applied paper and the sizes of the last three texts stay at their defaults, and the numbers
// expected below depend on that. The texts are complete lines, with the subject already joined to
// its value.
SeparatorPageSettings Settings(LONG type, const char16_t* title = u"Job title") {
  SeparatorPageSettings s;
  s.enabled = 1;
  s.type = type;
  // Needed for each of the four texts, even those a sheet does not draw: a missing name makes the
  // CSheetMarkup constructor throw.
  for (auto& t : s.texts) t.fontName = Bstr(u"DejaVu Sans");
  s.texts[0].size = 72;
  s.texts[0].text = Bstr(title);
  s.texts[1].text = Bstr(u"User :alice");
  s.texts[2].text = Bstr(u"Sheets Printed :15");
  s.texts[3].text = Bstr(u"QXV Demo");
  return s;
}

// Sets the names alone. The dot sizes are the defaults of PaperSizePair, which the first test
// shows to have margins of 100 and a printable area of 4760 by 6815 dots at 600 dpi.
PaperSizePair A4() {
  PaperSizePair p;
  p.output.optionName = Bstr(u"A4");
  p.output.deviceName = Bstr(u"ISOA4");
  return p;
}

TEST(SeparatorSheet, NumbersOnTheOutputPaper) {
  SeparatorSheetLayout layout(Settings(kSeparatorJobHeader), A4(), 0);
  SheetRect r;
  ASSERT_EQ(layout.GetPrintableRectPx(&r), S_OK);
  // 100 margin dots at 600 dpi are 100 * 96 / 600 = 16 XPS units.
  EXPECT_DOUBLE_EQ(r.x, 16);
  EXPECT_DOUBLE_EQ(r.y, 16);
  // 4760 dots * 96 / 600 = 761.6, and 6815 dots give the height of 1090.4.
  EXPECT_NEAR(r.width, 761.6, 1e-9);
  EXPECT_NEAR(r.height, 1090.4, 1e-9);
  ASSERT_EQ(layout.GetFrameRectPx(&r), S_OK);
  // The frame lies half a line width inside the printable area, so that the 0.64 stroke does not
  // spill over it: 16 + 0.32 = 16.32 here, and 16 + 761.6 - 0.32 = 777.28 on the right.
  EXPECT_NEAR(r.x, 16.32, 1e-9);
  EXPECT_NEAR(r.y, 16.32, 1e-9);
  EXPECT_NEAR(r.x + r.width, 777.28, 1e-9);
  EXPECT_NEAR(r.y + r.height, 1106.08, 1e-9);
  LONG v = 0;
  // Indexes run from 0 to 3, one for each text, so 4 is the first one refused.
  EXPECT_EQ(layout.GetFontSize(4, &v), E_INVALIDARG);
  EXPECT_EQ(layout.GetFontSizePx(0, &v), S_OK);  // the applied paper is near enough A4: 72 stays 71
  // Points become pixels at 96 per 72: 71 * 96 / 72 = 94.67, which MulDiv rounds to 95.
  EXPECT_EQ(v, MulDiv(71, 96, 72));

  // Half the applied paper: 72, 36, 36, 36 become 35, 17, 17, 17.
  SeparatorPageSettings s = Settings(kSeparatorJobHeader);
  s.texts[1].size = s.texts[2].size = s.texts[3].size = 36;
  PaperSizePair half = A4();
  half.output.widthDots = 2479;
  half.output.heightDots = 3508;
  SeparatorSheetLayout scaled(s, half, 0);
  // One less than the exact halves, 36 and 18, so a change in how the scaling rounds shows up
  // here.
  const LONG want[4] = {35, 17, 17, 17};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(scaled.GetFontSize(i, &v), S_OK);
    EXPECT_EQ(v, want[i]) << i;
  }
  // An applied paper without dots keeps the sizes.
  s.appliedPaper.widthDots = 0;
  SeparatorSheetLayout unscaled(s, half, 0);
  EXPECT_EQ(unscaled.GetFontSize(0, &v), S_OK);
  EXPECT_EQ(v, 72);
  // 1200 dpi halves every length in XPS units.
  SeparatorSheetLayout fine(Settings(kSeparatorJobHeader), A4(), 1);
  ASSERT_EQ(fine.GetPrintableRectPx(&r), S_OK);
  EXPECT_DOUBLE_EQ(r.x, 8);
  // Not enabled: the texts are refused, an empty printable area fails.
  SeparatorPageSettings off = Settings(kSeparatorJobHeader);
  // Clears the flag and nothing else, so the refusal comes from the flag and not from missing
  // texts or fonts.
  off.enabled = 0;
  SeparatorSheetLayout disabled(off, A4(), 0);
  EXPECT_EQ(disabled.GetFontSize(0, &v), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  PaperSizePair empty = A4();
  empty.output.printableWidthDots = 0;
  SeparatorSheetLayout none(Settings(kSeparatorJobHeader), empty, 0);
  EXPECT_EQ(none.GetFrameRectPx(&r), E_FAIL);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Composes one canvas on A4 at 600 dpi. The run store is declared before the markup that gets its
// address, so it is also destroyed after it.
std::string Canvas(const SeparatorPageSettings& settings) {
  CTextRunStore runs;
  SeparatorSheetLayout layout(settings, A4(), 0);
  CSheetMarkup markup(layout, &runs);
  std::u16string canvas;
  EXPECT_EQ(markup.ComposeSheetCanvas(&canvas), S_OK);
  return Utf16ToUtf8(canvas);
}

TEST(SeparatorSheet, CanvasLines) {
  Com com;
  CGdiplusSession gdiplus;
  const std::string header = Canvas(Settings(kSeparatorJobHeader));
  // The points are the corners of the frame rectangle from the first test, clockwise from the top
  // left; IsClosed draws the fourth side. The match is exact, so it also fixes the six decimals.
  EXPECT_NE(header.find("<Path Stroke=\"#000000\" StrokeThickness=\"0.640000\" StrokeLineJoin=\"Miter\" "
                        "StrokeMiterLimit=\"2.0\"><Path.Data><PathGeometry><PathFigure StartPoint=\"16.320000,16.320000\" "
                        "IsClosed=\"true\"><PolyLineSegment Points=\"777.280000,16.320000 777.280000,1106.080000 "
                        "16.320000,1106.080000\" /></PathFigure></PathGeometry></Path.Data></Path>"),
            std::string::npos)
      << header;
  EXPECT_EQ(Count(header, "<Glyphs "), 3u) << header;  // title, user, printer: no copy count
  EXPECT_EQ(header.find("Sheets Printed"), std::string::npos);
  EXPECT_NE(header.find("UnicodeString=\"QXV Demo\""), std::string::npos);
  // The user line a third of the way down, the printer near the bottom.
  std::smatch m;
  // Each line is placed by its render transform.
  std::regex origin("RenderTransform=\"[-0-9.]+,[-0-9.]+,[-0-9.]+,[-0-9.]+,[-0-9.]+,([-0-9.]+)\"");
  // Collects the sixth number of each matrix, the vertical offset, in drawing order: title, user,
  // printer.
  std::vector<double> ys;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), origin); it != std::sregex_iterator(); ++it)
    ys.push_back(std::stod((*it)[1]));
  // Fatal, because the checks below index into the vector.
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_LT(ys[0], 1122.5 / 5);  // the title's baseline in the top fifth
  // The user line's top at a third of the printable height: its baseline within one line below.
  EXPECT_GT(ys[1], 16 + 1090.4 / 3);
  // In numbers: the third starts at 16 + 363.47 = 379.47, and 36 points are 48 pixels, so the
  // baseline must lie between 379.47 and 427.47.
  EXPECT_LT(ys[1], 16 + 1090.4 / 3 + MulDiv(36, 96, 72));
  EXPECT_GT(ys[2], 1000);

  const std::string trailer = Canvas(Settings(kSeparatorCopyTrailer));
  // The copy trailer has the three lines of the job header and the copy count as a fourth.
  EXPECT_EQ(Count(trailer, "<Glyphs "), 4u);
  EXPECT_NE(trailer.find("UnicodeString=\"Sheets Printed :15\""), std::string::npos);

  // An empty title leaves its line out; the rest is still drawn.
  const std::string untitled = Canvas(Settings(kSeparatorJobHeader, u""));
  EXPECT_EQ(Count(untitled, "<Glyphs "), 2u) << untitled;

  // Texts from the ticket print literally and the markup stays well-formed.
  const std::string odd = Canvas(Settings(kSeparatorJobHeader, u"{Q&A} <draft> \"1\""));
  // In a UnicodeString a leading "{" would start a markup extension, so "{}" goes in front to make
  // it literal. The entities for &, <, > and the quotes are needed on top of that for the XML.
  EXPECT_NE(odd.find("UnicodeString=\"{}{Q&amp;A} &lt;draft&gt; &quot;1&quot;\""), std::string::npos) << odd;
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  VARIANT_BOOL ok = VARIANT_FALSE;
  // The canvas is loaded by itself without a page around it, so it must be a well-formed document
  // with a single root.
  Bstr text(Utf8ToUtf16(odd).c_str());
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);

  // A missing font name fails the sheet.
  SeparatorPageSettings noFont = Settings(kSeparatorJobHeader);
  // The layout accepts the empty name; the exception comes when the markup object is built, before
  // a canvas is composed.
  noFont.texts[3].fontName = Bstr(u"");
  SeparatorSheetLayout layout(noFont, A4(), 0);
  CTextRunStore runs;
  EXPECT_THROW(CSheetMarkup markup(layout, &runs), CXDException);
}

TEST(SeparatorSheet, PortraitPageWithTheCanvas) {
  Com com;
  CGdiplusSession gdiplus;
  CTextRunStore runs;
  SeparatorSheetLayout layout(Settings(kSeparatorJobHeader), A4(), 0);
  CSheetMarkup markup(layout, &runs);
  ComRef<fakeparts::Page> page(new fakeparts::Page(), false);
  page->uri = u"/Documents/1/Pages/1.fpage";
  // The source page is landscape and the sheet must come out portrait, so width and height are
  // swapped in the result. The &amp; in Name checks that an attribute is escaped again when
  // copied.
  page->markup =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"1122.52\" Height=\"793.7\" "
      "xml:lang=\"de-DE\" Name=\"a&amp;b\"><Canvas><Path Data=\"M 0,0 L 5,5\"/></Canvas><Path Data=\"M 1,1\"/></FixedPage>";
  ComRef<fakeparts::WriteStream> out(new fakeparts::WriteStream(), false);
  ASSERT_EQ(WriteSheetPage(page.Get(), out.Get(), &markup), S_OK);
  const std::string xml = out->All();
  EXPECT_NE(xml.find("Height=\"1122.52\" Width=\"793.7\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("xml:lang=\"de-DE\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Name=\"a&amp;b\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("M 0,0 L 5,5"), std::string::npos) << "the page's own content is not copied";
  EXPECT_EQ(Count(xml, "<Canvas>"), 1u);
  // WriteSheetPage closes the output stream itself; the caller does not do it here.
  EXPECT_GE(out->closed, 1);

  ComRef<fakeparts::Page> flat(new fakeparts::Page(), false);
  // Same call with a page width of 0, which must be reported as a failure and not written out as a
  // sheet without width.
  flat->markup = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"0\" Height=\"793.7\"/>";
  ComRef<fakeparts::WriteStream> out2(new fakeparts::WriteStream(), false);
  EXPECT_TRUE(FAILED(WriteSheetPage(flat.Get(), out2.Get(), &markup)));
}

// The shell gets the expression in single quotes, so it must contain none itself; the callers use
// double quotes inside. Error output is merged in, so a broken expression shows up in the failed
// comparison.
std::string XPath(const std::string& file, const std::string& expression) {
  std::string output;
  xpstest::RunCommand("xmllint --xpath '" + expression + "' " + file + " 2>&1", &output);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(SeparatorSheet, TicketReadBack) {
  Com com;
  using namespace septicket;
  // The neighbouring page's ticket as the provider writes it; the tray names the device's own.
  ComRef<IXMLDOMDocument2> page;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, page.OutVoid());
  VARIANT_BOOL ok = VARIANT_FALSE;
  // The output paper's option is UsePaperSize, which is no media size. The sheet's k:ISOA4 further
  // down therefore has to come from the device name stored with it.
  Bstr text(Utf8ToUtf16(Wrap(Paper("PageZVdmPaperSize") + Paper("PageZVdmOutputPaperSize", "UsePaperSize") +
                             "<psf:Feature name=\"k:PageOutputBin\"><psf:Option name=\"zv:Bin1\"/></psf:Feature>"))
                .c_str());
  ASSERT_EQ(page->loadXML(text, &ok), S_OK);
  CPrintTicketAccessor pageTicket(page.Get());
  SeparatorPageSettings settings = Settings(kSeparatorCopyTrailer);
  // Index 11 with kind 3 is what the reader gives for "zv:PITRAY1", and the writer must turn it
  // back into that prefix and name.
  settings.tray = MakeInputBinSelection(11, 3, u"PITRAY1");
  SeparatorSheetTicket values;
  ASSERT_EQ(MakeSheetTicketValues(&pageTicket, settings, 0, kDuplexKindDuplex, &values), S_OK);
  // One bit for each part of the ticket to be written: eight bits here, matching the eight
  // elements counted below.
  EXPECT_EQ(values.mask, DWORD(0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x80 | 0x100 | 0x200));
  EXPECT_EQ(values.outputBin, 3);

  ComRef<IXMLDOMDocument2> sheet;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, sheet.OutVoid());
  // Written into an empty ticket, so whatever is found afterwards was put there by
  // WriteSheetTicket.
  Bstr empty(Utf8ToUtf16(Wrap("")).c_str());
  ASSERT_EQ(sheet->loadXML(empty, &ok), S_OK);
  CPrintTicketAccessor accessor(sheet.Get());
  ASSERT_EQ(WriteSheetTicket(&accessor, values), S_OK);
  Bstr xml;
  sheet->get_xml(xml.Out());
  const std::string file = xpstest::ScratchDir() + "/sheet-ticket.xml";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before xmllint opens it.
  std::ofstream(file) << Utf16ToUtf8(xml.Get());

  // Matches by local name because xmllint is given no namespace prefixes. The feature's prefix is
  // cut off before comparing but the option's is kept, so the checks below cover it. A missing
  // feature yields an empty string.
  const std::string psf = "*[local-name()=\"PrintTicket\"]/*[local-name()=\"Feature\"]";
  auto option = [&](const std::string& feature) {
    return XPath(file, "string(/" + psf + "[substring-after(@name, \":\")=\"" + feature +
                           "\"]/*[local-name()=\"Option\"]/@name)");
  };
  // One-sided although the job is duplex: the sheet gets its own setting in place of the job's.
  EXPECT_EQ(option("PageDuplex"), "zv:OneSided");
  EXPECT_EQ(option("PageZVdmDuplexType"), "dm:Simplex");
  EXPECT_EQ(option("PageOrientation"), "k:Portrait");
  EXPECT_EQ(option("PageFilterInsertPageType"), "zv:SeparatorPage");
  EXPECT_EQ(option("PageInputBin"), "zv:PITRAY1");
  EXPECT_EQ(option("PageOutputBin"), "zv:Bin1");
  EXPECT_EQ(option("PageMediaSize"), "k:ISOA4");
  EXPECT_EQ(XPath(file, "string(//*[local-name()=\"ParameterInit\"][@name=\"k:PageCopies\"]/*[local-name()=\"Value\"])"),
            "1");
  // The writers' order: duplex, duplex type, copies, orientation, insert type, tray, bin, size.
  EXPECT_EQ(XPath(file, "count(/*/*)"), "8");
  // XPath counts from 1, so [1] is the first element written and [8] the last.
  EXPECT_EQ(XPath(file, "substring-after(/*/*[1]/@name, \":\")"), "PageDuplex");
  EXPECT_EQ(XPath(file, "substring-after(/*/*[3]/@name, \":\")"), "PageCopies");
  EXPECT_EQ(XPath(file, "substring-after(/*/*[8]/@name, \":\")"), "PageMediaSize");

  // Collated, simplex: no copies and one-sided left alone.
  ASSERT_EQ(MakeSheetTicketValues(&pageTicket, settings, 1, kDuplexKindSimplex, &values), S_OK);
  // Compared with the first mask, 0x8, 0x100 and 0x200 are gone and five bits remain. The values
  // object is reused, so the call must also clear bits set earlier.
  EXPECT_EQ(values.mask, DWORD(0x1 | 0x4 | 0x10 | 0x20 | 0x80));
}

}  // namespace
