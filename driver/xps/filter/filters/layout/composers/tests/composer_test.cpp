// Writing output pages: a single page rewritten in place with its ticket, the blank sheet, the
// N-in-1 sheet and the poster tiles, over in-memory parts; tickets as applications write them
// (other prefixes than the usual ones).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "layoutfakes.h"
#include "nupsheetcomposer.h"
#include "objbase.h"
#include "pageplacement.h"
#include "postercomposer.h"
#include "printticketaccessor.h"
#include "printticketchain.h"
#include "qxv_namespaces.h"
#include "xdexception.h"

namespace {

// Ties COM to a scope, because the tickets are read through MSXML interfaces.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// One page of 793.6 x 1122.4 units filled with a single path. The colour tells pages apart, and
// extra goes in behind the path, inside the root.
std::string Page(const char* color, const char* extra = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                     "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" Width=\"793.6\" "
                     "Height=\"1122.4\" xml:lang=\"en-US\"><Path Fill=\"") +
         color + "\" Data=\"M 0,0 L 793.6,0 793.6,1122.4 0,1122.4 z\"/>" + extra + "</FixedPage>";
}

// A ticket as an application writes it: keywords under "ns0000", the device's private ones under
// prefixes of its own.
const char kTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:ns0000=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:dev=\"urn:qxv:printschema:device:1\" xmlns:kw=\"urn:qxv:printschema:keywords:1\" version=\"1\">"
    "<psf:Feature name=\"ns0000:PageOrientation\"><psf:Option name=\"ns0000:Portrait\"/></psf:Feature>"
    "<psf:Feature name=\"kw:PageDuplex\"><psf:Option name=\"kw:TwoSidedLongEdge\"/></psf:Feature>"
    "<psf:Feature name=\"dev:PageZVdmDuplexType\"><psf:Option name=\"dev:Duplex\"/></psf:Feature>"
    "</psf:PrintTicket>";

// Gives the text a part of its own, so a test can hand the same ticket to several pages without
// one rewrite showing in another.
ComRef<layoutfakes::TicketPart> TicketOf(const char* text) {
  ComRef<layoutfakes::TicketPart> t(new layoutfakes::TicketPart(), false);
  t->uri = u"/Documents/1/Metadata/Page1_PT.xml";
  t->content = text;
  return t;
}

// The top-level Features of the ticket with their options, prefixes dropped, in document order
// ("PageOrientation=Landscape"); the ticket must read back as XML.
std::vector<std::string> Features(const std::string& ticket) {
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = ticket;
  ComRef<IXMLDOMDocument2> doc;
  // The pattern below would also match in broken XML, so the ticket is parsed first only to prove
  // that it is well formed.
  EXPECT_EQ(CPrintTicketChain::LoadDocument(in.Get(), doc.Out()), S_OK);
  std::vector<std::string> out;
  // Matches a Feature directly followed by its first Option. The namespace prefixes are matched
  // but not captured, so the tests do not depend on which prefix the accessor chose.
  static const std::regex kFeature("<[A-Za-z0-9]+:Feature name=\"[^:\"]*:([^\"]+)\"><[A-Za-z0-9]+:Option name=\"[^:\"]*:([^\"]+)\"");
  for (std::sregex_iterator it(ticket.begin(), ticket.end(), kFeature), e; it != e; ++it)
    out.push_back((*it)[1].str() + "=" + (*it)[2].str());
  return out;
}

// The two names differ on purpose: a test can see from "ISOA4" or "A4" which of them a writer
// used.
PaperSizeInfo A4() {
  PaperSizeInfo p;
  p.optionName = Bstr(u"A4");
  p.deviceName = Bstr(u"ISOA4");
  return p;
}

// Page and output paper are the same, so no test gets a scale from a change of paper.
LayoutSettings Settings(LONG orientation = kPortrait) {
  LayoutSettings s;
  s.paper.page = A4();
  s.paper.output = A4();
  s.orientation = orientation;
  return s;
}

// The order of the members matters: COM starts before the fakes exist and ends after they are
// gone, and the context is built from the writer above it.
struct Job {
  Com com;
  ComRef<layoutfakes::Writer> writer{new layoutfakes::Writer(), false};
  LayoutPartContext context{writer.Get()};
  LayoutPlacementState state;
};

// Runs the same two steps as the filter does for each page and takes the composer out of the
// state, which leaves job->state.current empty for the next page. The expectations do not stop the
// test, so after a failure the result may be null.
std::unique_ptr<CSheetComposer> Placed(Job* job, IFixedPage* page, const LayoutSettings& s) {
  PagePlacement placement;
  EXPECT_EQ(MakePageComposer(page, s, &job->state), S_OK);
  EXPECT_EQ(PlacePageOnPaper(s, &job->state, &placement), S_OK);
  return std::move(job->state.current);
}

// --- a single page --------------------------------------------------------------------------

TEST(PageComposer, RewritesThePageInPlaceAndWritesTheFlagsInTheirOrder) {
  Job job;
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/Documents/1/Pages/1.fpage", Page("#FFFF0000"));
  page->ticket = ComRef<IPartPrintTicket>(TicketOf(kTicket).Get());
  LayoutSettings s = Settings();
  s.inputTray = MakeInputBinSelection(3, kNsKeywords, nullptr);
  s.mediaType = 3;
  s.outputTray = 4;
  auto c = Placed(&job, page.Get(), s);
  SheetDescriptor d = MakeSheetDescriptor(s);
  // The settings and the page's ticket say portrait, so a landscape result can only come from the
  // descriptor.
  d.portrait = 0;
  c->SetDescriptor(d);
  c->AddFlags(kChangeOrientation | kChangeMediaSize | kChangeMediaType | kChangeInputBin | kChangeOutputBin | kChangeBlankPage |
              kChangeOutputPaperSize | kChangeOneSided);
  ASSERT_EQ(c->WriteSheet(job.writer.Get(), &job.context), S_OK);
  ASSERT_EQ(job.writer->sent.size(), 1u);
  // The very same page object is sent; no new page is made for a single page.
  EXPECT_EQ(job.writer->sent[0].Get(), page.Get());
  EXPECT_EQ(page->markup.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=", 0), 0u);
  EXPECT_NE(page->markup.find("Width=\"793.600000\" Height=\"1122.400000\""), std::string::npos);
  // The content box is the page less 16 units on each side: 793.6 - 32 is 761.6 and 1122.4 - 32 is
  // 1090.4. Clip follows the Canvas name directly because an identity transform writes no
  // RenderTransform.
  EXPECT_NE(page->markup.find("ContentBox=\"16.000000,16.000000,761.600000,1090.400000\"><Canvas Clip="), std::string::npos);
  // A new ticket part of the layout filter's own name, with the writers in flag order after
  // what the page's ticket held.
  ASSERT_EQ(job.writer->tickets.size(), 1u);
  EXPECT_EQ(std::u16string(job.writer->tickets[0]->uri).rfind(u"ZVLayout_PT_", 0), 0u);
  // The page's own orientation and duplex features are replaced, and the new ones stand at the
  // end, so the list shows exactly the order of the blocks in ApplyPageChangeFlags.
  EXPECT_EQ(Features(page->TicketText()),
            (std::vector<std::string>{"PageOrientation=Landscape", "PageZVdmPaperOrientation=Landscape", "PageMediaSize=ISOA4",
                                      "PageMediaType=Thick1", "PageInputBin=TRAY2", "PageOutputBin=Bin2",
                                      "PageFilterInsertPageType=BlankPage", "PageZVdmOutputPaperSize=A4", "PageDuplex=OneSided",
                                      "PageZVdmDuplexType=Simplex"}));
}

TEST(PageComposer, RemovesTheDuplexKeywordsAndLeavesATicketlessPageWithoutFlagsAlone) {
  Job job;
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/Documents/1/Pages/1.fpage", Page("#FFFF0000"));
  page->ticket = ComRef<IPartPrintTicket>(TicketOf(kTicket).Get());
  auto c = Placed(&job, page.Get(), Settings());
  c->AddFlags(kChangeRemoveDuplex);
  ASSERT_EQ(c->WriteSheet(job.writer.Get(), &job.context), S_OK);
  // The two duplex features lie in different namespaces in this ticket, so this also shows that
  // both removals find their own prefix.
  EXPECT_EQ(Features(page->TicketText()), std::vector<std::string>{"PageOrientation=Portrait"});

  // No ticket and no flags: none is made.
  ComRef<layoutfakes::Page> bare = layoutfakes::MakePage(u"/Documents/1/Pages/2.fpage", Page("#FF00FF00"));
  auto b = Placed(&job, bare.Get(), Settings());
  ASSERT_EQ(b->WriteSheet(job.writer.Get(), &job.context), S_OK);
  EXPECT_FALSE(bare->ticket);
  // Still the one ticket of the first page.
  EXPECT_EQ(job.writer->tickets.size(), 1u);

  // No ticket with flags: the template, then the rewritten ticket, under two names.
  ComRef<layoutfakes::Page> turned = layoutfakes::MakePage(u"/Documents/1/Pages/3.fpage", Page("#FF0000FF"));
  auto t = Placed(&job, turned.Get(), Settings());
  SheetDescriptor d = MakeSheetDescriptor(Settings(kLandscape));
  t->SetDescriptor(d);
  t->AddFlags(kChangeOrientation);
  ASSERT_EQ(t->WriteSheet(job.writer.Get(), &job.context), S_OK);
  // One from the first page, then the template and the rewritten ticket for this page.
  ASSERT_EQ(job.writer->tickets.size(), 3u);
  EXPECT_NE(job.writer->tickets[1]->uri, job.writer->tickets[2]->uri);
  // The page must end up with the rewritten ticket, which comes last, and not with the template it
  // was given first.
  EXPECT_EQ(turned->ticket.Get(), static_cast<IPartPrintTicket*>(job.writer->tickets[2].Get()));
  EXPECT_EQ(Features(turned->TicketText()),
            (std::vector<std::string>{"PageOrientation=Landscape", "PageZVdmPaperOrientation=Landscape"}));
}

TEST(PageComposer, AFailedRewriteOrTicketFailsThePageInsteadOfDroppingIt) {
  Job job;
  // Markup that does not parse: the page keeps its markup and is not sent.
  const std::string broken = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><Path>";
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/p1.fpage", broken);
  auto c = Placed(&job, page.Get(), Settings());
  // The parse error comes before anything is written to the page, hence the unchanged markup in
  // the next check.
  EXPECT_TRUE(FAILED(c->WriteSheet(job.writer.Get(), &job.context)));
  EXPECT_EQ(page->markup, broken);
  // A ticket writer that refuses its value (tray index 20).
  ComRef<layoutfakes::Page> second = layoutfakes::MakePage(u"/p2.fpage", Page("#FF00FF00"));
  auto t = Placed(&job, second.Get(), Settings());
  SheetDescriptor d;
  // The rest of the descriptor keeps its defaults; with only the input bin flag set, the tray is
  // the one value that is read.
  d.inputTray.trayIndex = 20;
  t->SetDescriptor(d);
  t->AddFlags(kChangeInputBin);
  // The writer's own error code passes unchanged through the flags, the ticket and the sheet.
  EXPECT_EQ(t->WriteSheet(job.writer.Get(), &job.context), E_INVALIDARG);
  // A page whose write stream fails.
  ComRef<layoutfakes::Page> third = layoutfakes::MakePage(u"/p3.fpage", Page("#FF0000FF"));
  // Counted from 0, so the very first write already fails.
  third->failWritesFrom = 0;
  auto w = Placed(&job, third.Get(), Settings());
  EXPECT_TRUE(FAILED(w->WriteSheet(job.writer.Get(), &job.context)));
  // Checked once at the end for all three pages: whichever step failed, the page was not sent.
  EXPECT_TRUE(job.writer->sent.empty());
}

TEST(BlankSheet, AnEmptyPageOfTheSizeMarkedAsBlank) {
  Job job;
  // At 96 units to the inch this is 8.5 x 11 inches, with the whole page as its region.
  CBlankSheet blank(816, 1056, {0, 0, 816, 1056});
  // The base class calls a composer full when it has a source page. A blank sheet is given none
  // and must still count as ready to be written.
  EXPECT_TRUE(blank.IsFull());
  EXPECT_EQ(blank.Rotate180(), S_OK);
  blank.AddFlags(kChangeBlankPage);
  ASSERT_EQ(blank.WriteSheet(job.writer.Get(), &job.context), S_OK);
  ASSERT_EQ(job.writer->sent.size(), 1u);
  ASSERT_EQ(job.writer->pages.size(), 1u);
  // The root is closed at once with no Canvas inside, so the rotation asked for above leaves no
  // trace in the markup.
  EXPECT_NE(job.writer->pages[0]->markup.find("Width=\"816.000000\" Height=\"1056.000000\"></FixedPage>"), std::string::npos);
  EXPECT_EQ(Features(job.writer->pages[0]->TicketText()), std::vector<std::string>{"PageFilterInsertPageType=BlankPage"});
}

// --- N-in-1 ---------------------------------------------------------------------------------

struct Sheet {
  // The sheet keeps pointers to the context and the resolution index inside job, so job is
  // declared first and is destroyed last.
  Job job;
  std::vector<ComRef<layoutfakes::Page>> pages;
  std::unique_ptr<CNupSheetComposer> sheet;

  Sheet(LONG type, LONG order, LONG border = 0, LONG borderType = kBorderFrame) {
    NupSettings nup;
    nup.on = 1;
    nup.type = type;
    nup.order = order;
    nup.border = border;
    nup.borderType = borderType;
    sheet = std::make_unique<CNupSheetComposer>(nup, &job.context, &job.state.resolutionIndex,
                                                CNupSheetComposer::kOrientationFromFirstPage);
  }
  HRESULT Add(const char* color, LONG orientation = kPortrait, const char* extra = "") {
    // The digit in the name grows with each page, which works for up to nine pages.
    std::u16string uri = u"/Documents/1/Pages/" + std::u16string(1, static_cast<char16_t>(u'1' + pages.size())) + u".fpage";
    pages.push_back(layoutfakes::MakePage(uri, Page(color, extra)));
    LayoutSettings s = Settings(orientation);
    // Taken from the sheet and not from the constructor's arguments, because the first page can
    // change the order the sheet works with.
    s.nup = sheet->Nup();
    return sheet->AddPage(Placed(&job, pages.back().Get(), s), s);
  }
  // Where the page's top-left corner lands on the sheet.
  AffinePoint Origin(size_t i) {
    // The cell position is in the matrix only after LayoutCells has run; before that the point
    // shows just the page's own placement.
    AffineMatrix m;
    sheet->Page(i)->GetTransform(&m);
    return m.Transform({0, 0});
  }
};

TEST(NupSheet, TwoPortraitPagesStandSideBySideOnALandscapeSheet) {
  for (LONG order : {kOrderLeftToRight, kOrderRightToLeft}) {
    Sheet s(kNup2in1, order);
    ASSERT_EQ(s.Add("#FFFF0000"), S_OK);
    ASSERT_EQ(s.Add("#FF00FF00"), S_OK);
    EXPECT_TRUE(s.sheet->IsFull());
    // Both cells are taken, so a third page is refused rather than overwriting one.
    EXPECT_EQ(s.Add("#FF0000FF"), E_FAIL);
    double w, h;
    s.sheet->GetPageSize(&w, &h);
    EXPECT_GT(w, h);
    EXPECT_EQ(s.sheet->SheetSettings().orientation, kLandscape);
    // Cells can be laid out only now, when the sheet knows its orientation from its first page.
    ASSERT_EQ(s.sheet->LayoutCells(), S_OK);
    // Region 16,16 1090.4 x 761.6; each cell 545.2 wide holds a page scaled by 761.6 / 1122.4.
    double k = 761.6 / 1122.4, gap = (1090.4 / 2 - 793.6 * k) / 2;
    // The height limits the scale: k is about 0.6785, the page becomes about 538.5 wide and the
    // gap on each side is about 3.35. The left page thus starts near 19.35. The right one has the
    // left cell's two gaps and its own before it, which puts it near 564.55.
    double left = 16 + gap, right = 16 + 3 * gap + 793.6 * k;
    EXPECT_NEAR(s.Origin(0).x, order == kOrderLeftToRight ? left : right, 1e-9);
    EXPECT_NEAR(s.Origin(1).x, order == kOrderLeftToRight ? right : left, 1e-9);
    EXPECT_NEAR(s.Origin(0).y, 16, 1e-9);
  }
}

TEST(NupSheet, TwoLandscapePagesStackOnAPortraitSheetAndLeftToRightReadsTopToBottom) {
  Sheet s(kNup2in1, kOrderLeftToRight);
  ASSERT_EQ(s.Add("#FFFF0000", kLandscape), S_OK);
  ASSERT_EQ(s.Add("#FF00FF00", kLandscape), S_OK);
  // The pages lie one below the other here, so there is no left and right to follow, and the sheet
  // replaces the order by the matching vertical one.
  EXPECT_EQ(s.sheet->Nup().order, kOrderTopToBottom);
  EXPECT_EQ(s.sheet->Grid().columns, 1);
  EXPECT_EQ(s.sheet->Grid().rows, 2);
  double w, h;
  s.sheet->GetPageSize(&w, &h);
  EXPECT_LT(w, h);
  ASSERT_EQ(s.sheet->LayoutCells(), S_OK);
  EXPECT_LT(s.Origin(0).y, s.Origin(1).y);
}

TEST(NupSheet, APageOfTheOtherOrientationIsTurnedBeforeItIsPlaced) {
  Sheet s(kNup4in1, kOrderUpperLeftRows);
  ASSERT_EQ(s.Add("#FFFF0000"), S_OK);
  ASSERT_EQ(s.Add("#FF00FF00", kLandscape), S_OK);
  double w, h;
  s.sheet->Page(1)->GetPageSize(&w, &h);
  // Its paper was turned to landscape for the page, and turned back upright for the sheet.
  EXPECT_LT(w, h);
  AffineMatrix m;
  s.sheet->Page(1)->GetTransform(&m);
  double e[6];
  AffineElements(m, e);
  // The pair 0 and -1 is the cosine and sine of 270 degrees. It can be compared exactly because
  // Snap turns the tiny cosine into 0, and because LayoutCells has not yet scaled the page.
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], -1);
}

TEST(NupSheet, SixUpUpperLeftColumnsFillsColumnByColumn) {
  Sheet s(kNup6in1, kOrderUpperLeftColumns);
  for (const char* c : {"#FF000001", "#FF000002", "#FF000003", "#FF000004", "#FF000005", "#FF000006"}) ASSERT_EQ(s.Add(c), S_OK);
  ASSERT_EQ(s.sheet->LayoutCells(), S_OK);
  // Portrait pages on a 6in1 sheet: 3 columns x 2 rows on a landscape sheet.
  EXPECT_EQ(s.sheet->Grid().columns, 3);
  // Pages 0 and 1 share the first column, 2 and 3 the second, and 4 starts the third. With filling
  // by rows, pages 0 and 1 would differ in x instead.
  EXPECT_NEAR(s.Origin(0).x, s.Origin(1).x, 1e-9);
  EXPECT_LT(s.Origin(0).y, s.Origin(1).y);
  EXPECT_LT(s.Origin(1).x, s.Origin(2).x);
  EXPECT_NEAR(s.Origin(2).x, s.Origin(3).x, 1e-9);
  EXPECT_LT(s.Origin(3).x, s.Origin(4).x);
}

TEST(NupSheet, WritesOnePageOfCanvasesWithTheFirstPagesTicketAndEveryPagesResources) {
  Sheet s(kNup4in1, kOrderUpperLeftRows, 1, kBorderLine);
  s.Add("#FFFF0000");
  // The entity in the text and the font reference show whether a page's content passes unharmed
  // through the rewriting into the sheet.
  s.Add("#FF00FF00", kPortrait, "<Glyphs UnicodeString=\"a&amp;b\" FontUri=\"/Resources/f.ttf\" OriginX=\"0\" OriginY=\"9\" FontRenderingEmSize=\"9\"/>");
  s.Add("#FF0000FF");
  // Set after the page has been added and still found in the result, so the ticket is read when
  // the sheet is written.
  s.pages[0]->ticket = ComRef<IPartPrintTicket>(TicketOf(kTicket).Get());
  ComRef<fakeparts::Resource> font(new fakeparts::Resource(u"/Resources/f.ttf"), false);
  s.pages[1]->resources.emplace_back(static_cast<IPartFont*>(font.Get()));
  s.sheet->AddFlags(kChangeOrientation);
  // One of the four cells stays empty; WriteSheet has to work for such a sheet, as the last one of
  // a job may be like this.
  ASSERT_FALSE(s.sheet->IsFull());
  ASSERT_EQ(s.sheet->WriteSheet(s.job.writer.Get(), &s.job.context), S_OK);
  ASSERT_EQ(s.job.writer->sent.size(), 1u);
  ASSERT_EQ(s.job.writer->pages.size(), 1u);
  layoutfakes::Page& out = *s.job.writer->pages[0].Get();
  // Beside the first source page, so its relative references hold.
  EXPECT_EQ(out.uri.rfind(u"/Documents/1/Pages/ZVLayout_FP_", 0), 0u);
  const std::string& m = out.markup;
  EXPECT_EQ(m.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage Width=\"793.600000\" Height=\"1122.400000\" "
                    "xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"und\"><Canvas Clip=",
                    0),
            0u);
  size_t canvases = 0;
  for (size_t at = m.find("<Canvas "); at != std::string::npos; at = m.find("<Canvas ", at + 1)) ++canvases;
  // The sheet's own Canvas and three pages; the empty cell adds none.
  EXPECT_EQ(canvases, 4u);  // the sheet's and one per page
  EXPECT_NE(m.find("UnicodeString=\"a&amp;b\""), std::string::npos);
  // Three pages on a Line sheet: the separation lines between the three cells only.
  EXPECT_NE(m.find("<Path Stroke=\"#000000\" StrokeThickness=\"0.320000\" Data=\"M 396.800000,"), std::string::npos);
  // These 24 characters show that a drawn element comes last within the sheet's Canvas, after the
  // pages, and that no page canvas is left open.
  EXPECT_EQ(m.substr(m.size() - 24), "\"/></Canvas></FixedPage>");
  // Only the second page has a resource, and the output page must list it, as its markup now
  // refers to the font.
  ASSERT_EQ(out.resources.size(), 1u);
  EXPECT_EQ(out.resources[0].Get(), static_cast<IUnknown*>(static_cast<IPartFont*>(font.Get())));
  // The first page's ticket, the orientation written anew from the sheet's settings.
  EXPECT_EQ(Features(out.TicketText()), (std::vector<std::string>{"PageDuplex=TwoSidedLongEdge", "PageZVdmDuplexType=Duplex",
                                                                  "PageOrientation=Portrait", "PageZVdmPaperOrientation=Portrait"}));
  // The markup reads back as XML.
  ComRef<fakeparts::ReadStream> in(new fakeparts::ReadStream(), false);
  in->data = m;
  ComRef<IXMLDOMDocument2> doc;
  EXPECT_EQ(CPrintTicketChain::LoadDocument(in.Get(), doc.Out()), S_OK);
}

TEST(NupSheet, RefusesPagesWhenItsSettingIsNoSheetType) {
  // The fixture's constructor accepts a poster type, and only adding a page fails.
  Sheet s(kNupPoster22, kOrderUpperLeftRows);
  EXPECT_EQ(s.Add("#FFFF0000"), E_FAIL);
  Job job;
  // The default settings together with a null context make the constructor itself throw, since it
  // has no HRESULT to return.
  NupSettings nup;
  EXPECT_THROW(CNupSheetComposer(nup, nullptr, &job.state.resolutionIndex, CNupSheetComposer::kOrientationFromFirstPage),
               CXDException);
}

// --- poster ---------------------------------------------------------------------------------

TEST(Poster, EveryTileIsAPageOfItsOwnWithMarginLineResourcesAndTicket) {
  Job job;
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/Documents/1/Pages/1.fpage", Page("#FFFF0000"));
  ComRef<fakeparts::Resource> image(new fakeparts::Resource(u"/Resources/i.png"), false);
  page->resources.emplace_back(static_cast<IPartFont*>(image.Get()));
  LayoutSettings s = Settings();
  s.nup.on = 1;
  s.nup.type = kNupPoster22;
  s.nup.posterMarginLine = 1;
  // MakePosterComposer works on the current composer and puts the poster in its place, so the page
  // must be handed back to the state first.
  job.state.current = Placed(&job, page.Get(), s);
  // The page has no ticket of its own, so without a flag the tiles would get none either. Set
  // before the poster is made, the flag has to reach each tile.
  job.state.current->AddFlags(kChangeOrientation);
  ASSERT_EQ(MakePosterComposer(s, &job.context, &job.state), S_OK);
  ASSERT_EQ(job.state.current->WriteSheet(job.writer.Get(), &job.context), S_OK);
  ASSERT_EQ(job.writer->sent.size(), 4u);
  ASSERT_EQ(job.writer->tickets.size(), 8u);  // a template and a ticket per tile
  for (auto& tile : job.writer->pages) {
    // The margin line follows the closing tag of the page's Canvas, so it is neither enlarged nor
    // clipped with the page content.
    EXPECT_NE(tile->markup.find("</Canvas>\n<Path Stroke=\"#000000\" StrokeThickness=\"0.160000\" StrokeDashArray=\"2.400000 4.800000\""),
              std::string::npos);
    EXPECT_EQ(tile->markup.substr(tile->markup.size() - 17), " z\"/></FixedPage>");
    // All four tiles repeat the page's content, so each one needs the image among its own
    // resources.
    EXPECT_EQ(tile->resources.size(), 1u);
    EXPECT_TRUE(tile->ticket);
  }
  // Tile 0 shows the top-left quarter enlarged twice.
  EXPECT_NE(job.writer->pages[0]->markup.find("RenderTransform=\"2.000000,0.000000,0.000000,2.000000,-16.000000,-16.000000\""),
            std::string::npos);
  // The source page itself is not written.
  EXPECT_EQ(page->markup, Page("#FFFF0000"));
  // Not a poster setting: nothing is done.
  LayoutSettings plain = Settings();
  // S_FALSE tells the caller to go on with the composer it has; the filter relies on this for
  // pages that are no poster.
  EXPECT_EQ(MakePosterComposer(plain, &job.context, &job.state), S_FALSE);
}

TEST(Poster, AFailedTileFailsThePosterAndNoLaterTileIsWritten) {
  Job job;
  // Counted from 0, the third new page is the first to fail, in the middle of a poster of nine
  // tiles.
  job.writer->failNewPagesFrom = 2;
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/Documents/1/Pages/1.fpage", Page("#FFFF0000"));
  LayoutSettings s = Settings();
  s.nup.on = 1;
  s.nup.type = kNupPoster33;
  job.state.current = Placed(&job, page.Get(), s);
  ASSERT_EQ(MakePosterComposer(s, &job.context, &job.state), S_OK);
  // The writer's error code reaches the caller as it is.
  EXPECT_EQ(job.state.current->WriteSheet(job.writer.Get(), &job.context), E_OUTOFMEMORY);
  // The two tiles made before the failure had already been sent; they are not taken back, and the
  // loop over the tiles stops there.
  EXPECT_EQ(job.writer->sent.size(), 2u);
}

}  // namespace
