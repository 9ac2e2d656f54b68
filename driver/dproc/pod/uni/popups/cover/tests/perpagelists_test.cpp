// The per-page lists' rules without a dialog: the element check's page ranges, the tab-position
// numbering, the row icons and the document an element's preview draws, the tab's outline and
// text places, the tab text font, the tab paper picture and gap rules, the perfect binding rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "optiondisplay.h"
#include "docdefaults.h"
#include "pagerange.h"
#include "perfectbinding.h"
#include "perpagelists.h"
#include "tabdrawing.h"
#include "tabpaperrules.h"
#include "wstr.h"

namespace {

// Calls the per-page list, tab drawing, tab paper and perfect binding functions directly and
// compares what they return or write with fixed expectations, so most tests need only hand-built
// data. Element starts each entry from the built-in defaults and sets just the pages, print type
// and tab paper, where tab 0 means no tab paper. List puts such entries behind the
// PerPageEntryList that the numbering and output paper functions take. The last test instead loads
// a real feature record from the driver data file, and its steps build on each other because the
// marks stay in the record.
PerPageEntry Element(const char16_t* pages, int32_t printType = kPerPagePrintSingle, int32_t tab = 0) {
  PerPageEntry e;
  InitBuiltInPerPageEntry(&e);
  lstrcpynW(e.szPageRange, pages, 33);
  e.nPrintType = printType;
  e.bEntrySet = tab;
  return e;
}

// Zeroed as raw bytes too, so the range check runs with no option list attached and the outcome
// depends on the elements alone.
struct Record {
  FeatureRecord r{};
  Record() { std::memset(&r, 0, sizeof r); }
};

// A passing check rewrites the texts in page order with neighbours joined, so "1-3,4-5" becomes
// "1-5" and "3-1" becomes "1-3". The last case fails on the sum alone: 600 + 399 + 1 = 1000 pages,
// although no number in it is above 999 and the blank sheet on page 1 does not conflict with the
// one-sided range.
TEST(PerPageRanges, TheElementCheckNormalisesOrReportsTheFirstFault) {
  Record model;
  struct Case {
    std::vector<PerPageEntry> elements;
    uint32_t max;
    int32_t code;
    std::vector<std::u16string> normal;  // every element's text afterwards (only when passed)
    // The pages two ranges have in common, expected only with the conflict code: "2-4,3-6" share
    // "3-4", even inside one element.
    std::u16string shared;
  } cases[] = {
      {{Element(u"1-3,5")}, 999, kPageRangeOk, {u"1-3,5"}, u""},
      {{Element(u"5,1-3")}, 999, kPageRangeOk, {u"1-3,5"}, u""},
      {{Element(u"1-3,4-5")}, 999, kPageRangeOk, {u"1-5"}, u""},
      {{Element(u"3-1")}, 999, kPageRangeOk, {u"1-3"}, u""},
      {{Element(u"0")}, 999, kPageRangeZero, {}, u""},
      {{Element(u"01")}, 999, kPageRangeZero, {}, u""},
      {{Element(u"1,,3")}, 999, kPageRangeEmptyItem, {}, u""},
      {{Element(u"1-")}, 999, kPageRangeEmptyNumber, {}, u""},
      {{Element(u"1a")}, 999, kPageRangeBadCharacter, {}, u""},
      {{Element(u"3-4", kPerPagePrintSingle, 1)}, 999, kPageRangeSinglePageOnly, {}, u""},
      {{Element(u"3", kPerPagePrintSingle, 1)}, 999, kPageRangeOk, {u"3"}, u""},
      {{Element(u"2-4,3-6")}, 999, kPageRangeConflict, {}, u"3-4"},
      {{Element(u"1-3"), Element(u"3-5")}, 999, kPageRangeConflict, {}, u"3"},
      // A one-sided range and a blank sheet inserted on one of its pages are of other kinds.
      {{Element(u"1-3"), Element(u"3", kPerPagePrintBlank)}, 999, kPageRangeOk, {u"1-3", u"3"}, u""},
      {{Element(u"998-999")}, 999, kPageRangeOk, {u"998-999"}, u""},
      {{Element(u"1000")}, 999, kPageRangeAboveMax, {}, u""},
      {{Element(u"1-600"), Element(u"601-999"), Element(u"1", kPerPagePrintBlank)}, 999, kPageRangeTooManyPages, {},
       u""},
  };
  // The case is taken by non-const reference because the check changes the page texts in place.
  for (Case& c : cases) {
    // Taken before the check can rewrite the text. Eight characters are copied whatever the
    // length, and c_str() ends the message at the first terminator.
    SCOPED_TRACE(testing::Message() << std::string(c.elements[0].szPageRange, c.elements[0].szPageRange + 8).c_str());
    WCHAR shared[64];
    EXPECT_EQ(CheckPerPageListRanges(model.r, c.elements.data(), static_cast<uint32_t>(c.elements.size()), c.max,
                                     shared, 64),
              c.code);
    // Failing cases leave the list of normal texts empty, so the loop does not run and nothing is
    // claimed about the texts after a fault.
    for (size_t i = 0; i < c.normal.size(); ++i) EXPECT_EQ(std::u16string(c.elements[i].szPageRange), c.normal[i]);
    if (c.code == kPageRangeConflict) {
      EXPECT_EQ(std::u16string(shared), c.shared);
    }
  }
  // A list without elements passes.
  EXPECT_EQ(CheckPerPageListRanges(model.r, nullptr, 0, 999, nullptr, 0), kPageRangeOk);
}

// A list of the given elements with five-tab papers.
struct List {
  // The list below points into this vector. Changing an element here is seen by the functions
  // under test, but adding elements or copying the whole List would leave pEntries pointing at the
  // wrong storage.
  std::vector<PerPageEntry> entries;
  PerPageEntryList list{};
  explicit List(std::vector<PerPageEntry> e) : entries(std::move(e)) {
    list.nCount = static_cast<uint32_t>(entries.size());
    list.pEntries = entries.data();
    // Every tab setting gets the same paper, so the results differ by element and setting, not by
    // paper. The settings are plain byte arrays in the list, hence the copy by bytes.
    for (auto& tab : list.byTabSetting) {
      TabPaperSetting paper{9, 2230, 2970, 130, 5, 34, 34, 10, 0};
      std::memcpy(tab, &paper, sizeof paper);
    }
  }
  // Numbers the tabs under the given setting and returns one text per element, in list order
  // rather than page order. The arrays have room for 258 elements.
  std::vector<std::u16string> Positions(LONG setting) {
    // Zeroed so that an element the numbering leaves alone has no position, which formats as an
    // empty text.
    int32_t positions[258] = {}, first[258] = {};
    BOOL explicitPositions[258] = {};
    NumberPerPageTabs(list, setting, positions, first, explicitPositions);
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < list.nCount; ++i) {
      WCHAR text[16];
      // The 5 must agree with the tab count of the papers set in the constructor. A counted
      // position gets a star ("*5/5"), an element's own position none ("4/5").
      FormatPerPageTabPosition(positions[i], explicitPositions[i], 5, text, 16);
      out.push_back(text);
    }
    return out;
  }
};

TEST(PerPageTabNumbering, ContinuedPositionsCountOnAndAnOwnPositionRestartsTheCount) {
  using V = std::vector<std::u16string>;
  List noTabs({Element(u"2"), Element(u"5")});
  EXPECT_EQ(noTabs.Positions(1), (V{u"", u""}));

  // Listed out of page order: the numbering follows the first pages.
  List tabs({Element(u"9", 1, 1), Element(u"2", 1, 1), Element(u"5", 1, 1)});
  // Sorted by first page the elements are 2, 5 and 9 and get 1, 2 and 3; the answers come back in
  // list order, so page 9 leads with 3.
  EXPECT_EQ(tabs.Positions(1), (V{u"*3/5", u"*1/5", u"*2/5"}));
  // Page 5 now has its own position 4, so page 9 after it continues with 5, while page 2 before it
  // keeps 1.
  tabs.entries[2].nTabPosition = 4;
  EXPECT_EQ(tabs.Positions(1), (V{u"*5/5", u"*1/5", u"4/5"}));
  // Past the last tab the count starts again.
  List wrap({Element(u"1", 1, 1), Element(u"2", 1, 1), Element(u"3", 1, 1), Element(u"4", 1, 1), Element(u"5", 1, 1),
             Element(u"6", 1, 1)});
  EXPECT_EQ(wrap.Positions(1).back(), u"*1/5");

  // Each tab paper keeps its own count; with the second setting a blank sheet in front comes
  // first on its page, then one-sided, then a blank sheet.
  List two({Element(u"3", kPerPagePrintBlank, 1), Element(u"3", kPerPagePrintSingle, 1),
            Element(u"3", kPerPagePrintBlankFront, 1), Element(u"4", kPerPagePrintSingle, 2)});
  // On page 3 the front blank sheet takes 1, the one-sided element 2 and the blank sheet 3. Page 4
  // is on the second tab paper, so its count begins at 1 instead of continuing with 4.
  EXPECT_EQ(two.Positions(2), (V{u"*3/5", u"*2/5", u"*1/5", u"*1/5"}));
}

TEST(PerPageRows, IconsFollowThePrintTypeTabPaperAndDuplex) {
  struct Case {
    // An image of -1 stands for no icon, as for two-sided printing on tab paper. The document's
    // duplex matters only to an element printed as the document: one-sided stays picture 1 even
    // with duplex 2.
    int32_t printType, tab, duplex, image;
  } cases[] = {
      {kPerPagePrintBlank, 0, 1, 0},      {kPerPagePrintBlankFront, 1, 1, 3}, {kPerPagePrintSingle, 0, 2, 1},
      {kPerPagePrintSingle, 1, 2, 4},     {kPerPagePrintDouble, 0, 1, 2},     {kPerPagePrintDouble, 1, 1, -1},
      {kPerPagePrintAsDocument, 0, 1, 1}, {kPerPagePrintAsDocument, 0, 2, 2}, {kPerPagePrintAsDocument, 0, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PerPageRowImage(Element(u"1", c.printType, c.tab), c.duplex), c.image)
        << c.printType << " " << c.tab << " " << c.duplex;
  EXPECT_EQ(PerPageFixedRowImage(1), 1);
  EXPECT_EQ(PerPageFixedRowImage(2), 2);
}

TEST(PerPagePreview, TheDrawnDocumentCarriesTheElementsFinishingAndTheDocumentStaysAsItWas) {
  DocDMode doc{};
  doc.bStaple = 1, doc.nStapleMode = 2, doc.bPunch = 1, doc.nPunchNum = 5, doc.nDuplex = 1, doc.nOutPaperSize = 9;
  const DocDMode before = doc;
  struct Case {
    // 255 keeps the document's setting and 0 switches the finishing off. Other staple values
    // select a mode: 259 gives mode 3 and 262 gives mode 4.
    int16_t staple, punch;
    int32_t printType;
    // With staple 0 only the switch is cleared, and the mode still reads the document's 2.
    uint8_t bStaple, mode, bPunch, duplex;
    BOOL blank;
  } cases[] = {
      {255, 255, kPerPagePrintAsDocument, 1, 2, 1, 1, FALSE},  // as the document
      {259, 0, kPerPagePrintDouble, 1, 3, 0, 2, FALSE},
      {262, 1, kPerPagePrintSingle, 1, 4, 1, 1, FALSE},
      {0, 255, kPerPagePrintBlank, 0, 2, 1, 1, TRUE},
      {266, 255, kPerPagePrintBlankFront, 1, 8, 1, 1, TRUE},
  };
  for (const Case& c : cases) {
    PerPageEntry e = Element(u"1", c.printType);
    e.nStaple = c.staple, e.nHolePunch = c.punch;
    DocDMode drawn;
    // Neither TRUE nor FALSE, so a call that never writes the answer fails in every case.
    BOOL blank = -1;
    PerPagePreviewDocument(doc, e, &drawn, &blank);
    EXPECT_EQ(drawn.bStaple, c.bStaple) << c.staple;
    EXPECT_EQ(drawn.nStapleMode, c.mode) << c.staple;
    EXPECT_EQ(drawn.bPunch, c.bPunch) << c.punch;
    EXPECT_EQ(drawn.nPunchNum, 5) << "the punch position stays the document's";
    EXPECT_EQ(drawn.nDuplex, c.duplex) << c.printType;
    EXPECT_EQ(blank, c.blank) << c.printType;
  }
  // An element with its own output paper brings its feed direction along.
  PerPageEntry sized = Element(u"1");
  sized.nTabOutPaperSize = 8, sized.nFeedDirection = 2;
  DocDMode drawn;
  // The blank answer is optional: null is passed where only the drawn document matters.
  PerPagePreviewDocument(doc, sized, &drawn, nullptr);
  EXPECT_EQ(drawn.nOutPaperSize, 8);
  EXPECT_EQ(drawn.nFeedDirection, 2);
  // Compared as bytes over the whole block, so a change to any field of the source document by one
  // of the calls above shows, not just to the fields tested here.
  EXPECT_EQ(std::memcmp(&doc, &before, sizeof doc), 0);
}

TEST(PerPageTab, TheOutlineFitsTheStripAndTheLinesSitByOrientationAndPosition) {
  // A letter tab paper of five tabs: (2794 - 10 * 83 - 4) / 5 = 392 tenths of a millimetre a tab.
  const TabPaperSetting paper{1, 2286, 2794, 127, 5, 34, 34, 15, 0};
  const RECT strip = {105, 3, 186, 160};
  PerPageTabLayout l{};
  ASSERT_TRUE(ComputePerPageTabLayout(strip, 2794, paper, 12, &l));
  // The outline is the straight body plus a slant and a margin at both ends, and all of it must
  // fit the strip's height of 160 - 3 = 157 pixels.
  EXPECT_LE(l.body + 2 * (l.slant + l.margin), strip.bottom - strip.top);
  EXPECT_GE(l.top, strip.top);
  EXPECT_EQ(l.straight.bottom - l.straight.top, l.body);
  EXPECT_EQ(l.straight.right - l.straight.left, l.tab);
  EXPECT_GT(l.outer, l.tab);
  // 12 points are 42 tenths of a millimetre; the text keeps that share of the tab.
  EXPECT_EQ(l.textHeight, static_cast<int>(42.0 / 392 * l.body + 0.5));
  // Nothing to draw without a text size, a paper length, or room for a tab.
  EXPECT_FALSE(ComputePerPageTabLayout(strip, 2794, paper, 0, &l));
  EXPECT_FALSE(ComputePerPageTabLayout(strip, 0, paper, 12, &l));
  TabPaperSetting crowded = paper;
  // Ten gaps of 300 alone take 3000 tenths of a millimetre, more than the 2794 of the sheet, so no
  // width is left for a tab.
  crowded.nGap = 300;
  EXPECT_FALSE(ComputePerPageTabLayout(strip, 2794, crowded, 12, &l));

  // Computed again because the refused calls above were given the same layout, and the expected
  // places below are read from it.
  ASSERT_TRUE(ComputePerPageTabLayout(strip, 2794, paper, 12, &l));
  const RECT& r = l.straight;
  const int h = 10, middle = (r.top + r.bottom) / 2;
  struct Case {
    int32_t orient, posH, posV;
    int line;
    int x, y;
    // Orientation 1 runs upwards, so text placed at the top ends there and is right-aligned, while
    // the same place in orientation 0 is where the text begins and is left-aligned.
    UINT align;
  } cases[] = {
      {0, 0, 0, 0, r.left + 2 * h, r.top + l.margin, TA_LEFT},
      {0, 0, 0, 1, r.left + h, r.top + l.margin, TA_LEFT},
      {0, 2, 2, 0, r.right, r.bottom - l.margin, TA_RIGHT},
      {2, 1, 1, 0, static_cast<int>((r.left + r.right) / 2.0 + h + 0.5), middle, TA_CENTER},
      {1, 0, 0, 0, r.left, r.top + l.margin, TA_RIGHT},
      {1, 2, 2, 1, r.right - h, r.bottom - l.margin, TA_LEFT},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    // 99 is none of the expected alignments, so a call that leaves it unset is caught even where
    // TA_LEFT, which is 0, is expected.
    UINT align = 99;
    PlacePerPageTabLine(l, c.orient, c.posH, c.posV, 2, h, c.line, &x, &y, &align);
    EXPECT_EQ(x, c.x) << c.orient << c.posH << c.posV << " line " << c.line;
    EXPECT_EQ(y, c.y) << c.orient << c.posH << c.posV;
    EXPECT_EQ(align, c.align) << c.orient << c.posH << c.posV;
  }
}

TEST(TabTextFont, OrientationStyleAndTheVerticalFaceWithItsTerminator) {
  HDC dc = CreateCompatibleDC(nullptr);
  PerPageEntry t = Element(u"1");
  lstrcpynW(t.szTabTextFontName, u"Arial", 32);
  // Escapement counts in tenths of a degree: orientation 1 turns the text up by 90 degrees, 0 and
  // 2 turn it by 270. In the style, 1 adds bold and 2 adds italic, so 3 is both.
  struct Case {
    int32_t orient, style;
    LONG escapement, weight;
    BYTE italic;
  } cases[] = {{0, 0, 2700, 400, 0}, {1, 1, 900, 700, 0}, {2, 2, 2700, 400, 1}, {0, 3, 2700, 700, 1}};
  for (const Case& c : cases) {
    t.nTabTextOrientation = c.orient, t.nTabTextFontStyle = c.style;
    LOGFONTW f{};
    BuildTabTextFont(&f, t, dc, -20);
    EXPECT_EQ(f.lfHeight, -20);
    EXPECT_EQ(f.lfEscapement, c.escapement) << c.orient;
    // GDI in its compatible graphics mode expects the character orientation to equal the
    // escapement, so both must be set together.
    EXPECT_EQ(f.lfOrientation, c.escapement) << c.orient;
    EXPECT_EQ(f.lfWeight, c.weight) << c.style;
    EXPECT_EQ(f.lfItalic, c.italic) << c.style;
    // A leading "@" asks Windows for the vertical form of a face; only orientation 2 uses it.
    EXPECT_EQ(std::u16string(f.lfFaceName), c.orient == 2 ? u"@Arial" : u"Arial");
  }
  // A face of 31 characters and its terminator fill the record; "@" before it keeps the
  // terminator and drops the last character.
  std::u16string longFace(31, u'F');
  // A different last letter shows which character was dropped; with 31 equal letters the expected
  // text would not tell.
  longFace.back() = u'Z';
  lstrcpynW(t.szTabTextFontName, longFace.c_str(), 32);
  t.nTabTextOrientation = 2;
  LOGFONTW f{};
  // Filled with non-zero bytes so that a terminator left unwritten at index 31 cannot pass as one.
  std::memset(&f, 0x55, sizeof f);
  BuildTabTextFont(&f, t, dc, 10);
  EXPECT_EQ(f.lfFaceName[31], 0);
  EXPECT_EQ(std::u16string(f.lfFaceName), u"@" + longFace.substr(0, 30));
  DeleteDC(dc);

  // Pure red keeps about three tenths of its value, 255 * 0.299 = 76.2, while white must stay 255,
  // so the weights of the three colours add up to one.
  EXPECT_EQ(TabTextGrey(RGB(255, 0, 0)), RGB(76, 76, 76));
  EXPECT_EQ(TabTextGrey(RGB(255, 255, 255)), RGB(255, 255, 255));
}

TEST(TabPaperRules, GapLimitsPicturesAndCaptionPlaces) {
  // The first argument is the paper size (1 letter, 9 A4), the second the tab count. The limit
  // falls as tabs are added, from 20 to 19 to 17 for 9, 10 and 12 tabs on letter, and the longer
  // A4 sheet allows 18 at 12 tabs.
  EXPECT_EQ(MaxTabPaperGap(1, 12), 17);
  EXPECT_EQ(MaxTabPaperGap(9, 12), 18);
  EXPECT_EQ(MaxTabPaperGap(1, 10), 19);
  EXPECT_EQ(MaxTabPaperGap(9, 15), 15);
  EXPECT_EQ(MaxTabPaperGap(1, 9), 20);
  // The picture numbers do not rise with the argument, 5 giving 468 and 7 giving 464, so they
  // cannot be worked out from it by counting.
  EXPECT_EQ(TabPaperSheetBitmap(1), 11140);
  EXPECT_EQ(TabPaperSheetBitmap(5), 468);
  EXPECT_EQ(TabPaperSheetBitmap(7), 464);

  TabPaperPictureText places[5];
  // The picture has five places. With more tabs than that the first two and the last two are named
  // and the middle text stays empty. The assert guards the loop, which reads all five.
  ASSERT_EQ(LayoutTabPaperCaptions(7, places), 5);
  const char16_t* seven[] = {u"1/7", u"2/7", u"", u"6/7", u"7/7"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::u16string(places[i].text), seven[i]) << i;
    EXPECT_EQ(places[i].x, 57);
    EXPECT_EQ(places[i].y, 37 + 18 * i);
    EXPECT_FALSE(places[i].alignToFirst);
  }
  ASSERT_EQ(LayoutTabPaperCaptions(3, places), 3);
  EXPECT_EQ(std::u16string(places[2].text), u"3/3");
  // Three captions are spread wider than five: the third is at 97 here but at 37 + 36 = 73 above.
  EXPECT_EQ(places[2].y, 37 + 60);
  // From ten tabs the wider captions end where the first one ends.
  LayoutTabPaperCaptions(10, places);
  // With ten tabs the fourth caption is "9/10", no wider than the first, and only "10/10" needs
  // the alignment. With twelve the fourth is already "11/12".
  EXPECT_FALSE(places[3].alignToFirst);
  EXPECT_TRUE(places[4].alignToFirst);
  LayoutTabPaperCaptions(12, places);
  EXPECT_TRUE(places[3].alignToFirst);
  EXPECT_EQ(std::u16string(places[3].text), u"11/12");
}

TEST(TabPaperRules, TabElementsWhoseOutputPaperDoesNotGoWithTheirTabPaper) {
  List list({Element(u"1", 1, 1), Element(u"2", 1, 2), Element(u"3", 1, 0)});
  // Changes the second tab paper in place from size 9 to size 1, so the two tab papers ask for
  // different output papers.
  reinterpret_cast<TabPaperSetting*>(list.list.byTabSetting[1])->nPaperSize = 1;
  // The answer has one bit per tab paper: 1 for the first and 2 for the second, so 3 means both
  // conflict. Setting 2500 on the first element clears bit 1 and leaves 2.
  EXPECT_EQ(TabPaperOutputConflicts(list.list), 3);
  list.entries[0].nTabOutPaperSize = 2500;
  EXPECT_EQ(TabPaperOutputConflicts(list.list), 2);
  // Writes through the list's pointer into the entries, which is why the vector shows the new
  // values. The second element gets 2499, the output paper that goes with tab paper size 1.
  FitTabElementsOutputPapers(&list.list);
  EXPECT_EQ(list.entries[1].nTabOutPaperSize, 2499);
  EXPECT_EQ(list.entries[2].nTabOutPaperSize, 0) << "an element without tab paper keeps its output paper";
  EXPECT_EQ(TabPaperOutputConflicts(list.list), 0);
}

TEST(PerfectBindingRules, SpineWidthTextAndCoverPictures) {
  WCHAR text[64];
  // The limits are in tenths of a millimetre, so 10 and 300 read as 1.0 and 30.0. With both at
  // zero there is no range to show and the text is empty.
  FormatPerfectBindingSpineRange(10, 300, text, 64);
  EXPECT_EQ(std::u16string(text), u"mm[1.0...30.0]");
  FormatPerfectBindingSpineRange(0, 0, text, 64);
  EXPECT_EQ(std::u16string(text), u"");
  // At most one decimal is accepted, because the value is kept in tenths: "12.5" is 125, while
  // "1.25" is refused rather than rounded. A trailing point is allowed, but a point without any
  // digit is not.
  struct Case {
    const char16_t* text;
    BOOL ok;
    LONG tenths;
  } cases[] = {{u"12", TRUE, 120}, {u"12.5", TRUE, 125}, {u"0.3", TRUE, 3}, {u"12.", TRUE, 120},
               {u"", FALSE, 0},     {u".", FALSE, 0},      {u"1.25", FALSE, 0}, {u"1a", FALSE, 0}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so an accepted text whose number was never written fails.
    LONG tenths = -1;
    EXPECT_EQ(ParsePerfectBindingTenths(c.text, &tenths), c.ok) << std::string(c.text, c.text + 4).c_str();
    if (c.ok) {
      EXPECT_EQ(tenths, c.tenths);
    }
  }
  int image = 0, mask = 0;
  // The mask has the number after its picture. A first argument of 2 or a second of 5 has no
  // picture, and the answer is FALSE.
  EXPECT_TRUE(PerfectBindingCoverPicture(1, 3, &image, &mask));
  EXPECT_EQ(image, 11158);
  EXPECT_EQ(mask, 11159);
  EXPECT_TRUE(PerfectBindingCoverPicture(0, 1, &image, &mask));
  EXPECT_EQ(image, 11150);
  EXPECT_FALSE(PerfectBindingCoverPicture(0, 5, &image, &mask));
  EXPECT_FALSE(PerfectBindingCoverPicture(2, 1, &image, &mask));
}

TEST(PerPageDefaults, TheBuiltInElement) {
  PerPageEntry e;
  // The fill makes a field the initialiser skips stand out, since none of the expected values
  // consists of 0x33 bytes.
  std::memset(&e, 0x33, sizeof e);
  InitBuiltInPerPageEntry(&e);
  EXPECT_EQ(e.szPageRange[0], 0);
  EXPECT_EQ(e.nPaperSource, kPerPageSameTray);
  EXPECT_EQ(e.nStaple, 255);
  EXPECT_EQ(e.nHolePunch, 255);
  EXPECT_EQ(e.nGlossyMode, 255);
  EXPECT_EQ(e.nTabTextPositionV, 1);
  EXPECT_EQ(e.nTabTextFontSize, 12);
  EXPECT_EQ(e.nInsertPageNumber, 1);
  // The width is in tenths of a millimetre and the height in hundredths of an inch, and both
  // describe A4: 210.0 mm wide and 11.69 inches, or 297 mm, high.
  EXPECT_EQ(e.nTabUserPaperWidthMM, 2100);
  EXPECT_EQ(e.nTabUserPaperHeightInch, 1169);
  EXPECT_EQ(e.wConflictMark, 0);
  EXPECT_NE(e.szTabTextFontName[0], 0);
}

// The shipped model's per-page staples against the document's staple positions: each binding
// edge marks the per-page positions the document's list rules out for it, no more. The model
// binds on four edges, which leaves the position table out; it is put in here as a two-edge
// model of the same lists has it.
TEST(PerPageRestrictions, TheBindingEdgeMarksTheShippedModelsPerPageStaples) {
  // The directory of the data file comes from the environment, or is the current directory when
  // the variable is not set.
  const char* bin = std::getenv("QXV_BIN_DIR");
  const std::u16string path = Utf8ToUtf16(std::string(bin ? bin : ".") + "/QXVDDPRC.QDT");
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file, nullptr);
  FeatureRecord* record = LoadFeatureRecord(file);
  // The record is used long after this, so it must not depend on the file staying open.
  CloseDriverDataFile(file);
  ASSERT_NE(record, nullptr);
  ApplyFinishingPositions(record);
  for (const OptionRowS288* row = record->StapleList; row && row->head.key[0]; ++row)
    EXPECT_EQ(row->finishingPositions[0], 0) << "four binding edges take no position table: " << row->head.key;
  // The positions were worked out for four edges, so they have to be applied again after this
  // change before any marking.
  record->BindingEdge = 0;
  ApplyFinishingPositions(record);
  // Collects the keys whose iconShown is set, which here means the position is ruled out. A list
  // ends at a row with an empty key, and a missing list yields an empty set.
  auto marked = [&] {
    std::set<std::string> keys;
    for (OptionRowS240* row = record->PerPageListStapleList; row && row->head.key[0]; ++row)
      if (row->head.iconShown) keys.insert(row->head.key);
    return keys;
  };
  auto clear = [&] {
    for (OptionRowS240* row = record->PerPageListStapleList; row && row->head.key[0]; ++row) row->head.iconShown = 0;
  };
  struct Case {
    LONG edge;
    std::set<std::string> marked;
  } cases[] = {
      {15, {"PPSOneStapleRTop", "PPSTwoStaplesR", "PPSTwoStaplesTop"}},
      {16, {"PPSOneStapleLTop", "PPSTwoStaplesL", "PPSTwoStaplesTop"}},
      {17, {"PPSTwoStaplesL", "PPSTwoStaplesR"}},
      {14, {}},  // the automatic edge is resolved before; unresolved it marks nothing
  };
  for (const Case& c : cases) {
    // Marking only adds, so without this each edge would also show the marks of the one before.
    clear();
    MarkPerPageStaplesForEdge(*record, c.edge);
    EXPECT_EQ(marked(), c.marked) << c.edge;
  }
  // The marks of one pass stay for the next.
  clear();
  MarkPerPageStaplesForEdge(*record, 15);
  MarkPerPageStaplesForEdge(*record, 17);
  // Edge 15 marks three keys and edge 17 two, with "PPSTwoStaplesR" in both, so four remain.
  EXPECT_EQ(marked(), (std::set<std::string>{"PPSOneStapleRTop", "PPSTwoStaplesL", "PPSTwoStaplesR", "PPSTwoStaplesTop"}));

  // The blank sheet in front is offered for page 1 alone.
  auto blankFrontMarked = [&] {
    for (OptionRowS240* row = record->PerPageListPrintTypeList; row && row->head.key[0]; ++row)
      if (std::string(row->head.key) == "PPSInsertBlankFront") return row->head.iconShown != 0;
    // Without this a model lacking the row would answer false and look like an unrestricted one.
    ADD_FAILURE() << "no blank sheet in front";
    return false;
  };
  // Only a text of exactly "1" is free of the mark; "1-2" is restricted although it contains page
  // 1, and so is an empty text.
  for (const auto& [text, restricted] : std::vector<std::pair<const char16_t*, bool>>{
           {u"1", false}, {u"12", true}, {u"1-2", true}, {u"", true}, {u"2", true}}) {
    MarkPerPageBlankFront(*record, text);
    EXPECT_EQ(blankFrontMarked(), restricted) << std::string(text, text + std::char_traits<char16_t>::length(text));
  }
  // The loaded record belongs to the test and is freed last, since the lambdas above walk its
  // lists.
  FreeFeatureRecord(record);
}

}  // namespace
