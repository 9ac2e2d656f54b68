// The per-page setting list: reading it from job tickets as the driver writes them, validation,
// ordering, and the entries that concern a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comref.h"
#include "msxml6.h"
#include "objbase.h"
#include "perpagesettings.h"
#include "perpageticket.h"
#include "printticketaccessor.h"
#include "wstr.h"

namespace {

using perpageticket::Element;
using perpageticket::Ticket;

// COM is set up per thread: a test or thread makes one of these before its first COM object, and
// its scope must enclose the COM references.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

ComRef<IXMLDOMDocument2> Load(const std::string& xml) {
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr text(Utf8ToUtf16(xml).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK) << xml;
  EXPECT_EQ(ok, VARIANT_TRUE) << xml;
  return doc;
}

// The document and the reader are gone when this returns, so what the tests later read from the
// list has to be the list's own.
HRESULT ReadList(const Ticket& t, PerPageSettingList* list) {
  ComRef<IXMLDOMDocument2> doc = Load(t.Xml());
  CPrintTicketReader reader(doc.Get());
  return PerPageSettingList::Read(&reader, list);
}

// Gives the numbers from the ticket's keywords, which start at 1 and are not moved up when an
// element is dropped: {1, 3} means that the second one fell out.
std::vector<int> ElementNumbers(const PerPageSettingList& list) {
  std::vector<int> n;
  for (const auto& e : list.entries) n.push_back(e->elementNumber);
  return n;
}

Element WithText(const std::string& text) {
  Element e;
  e.text = text;
  return e;
}

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490L);

// Which elements a read keeps, over tickets that differ in one thing each.
struct ReadCase {
  const char* name;
  // Edits a default ticket, which is switched on and has two valid papers and no elements, as the
  // case with the empty edit shows.
  std::function<void(Ticket&)> make;
  // S_OK also covers elements skipped because they are OFF or Warn; S_FALSE says that a
  // switched-on element was dropped for a bad or missing value; a failure code says that the read
  // stopped.
  HRESULT result;
  LONG enabled;
  // Papers read before the first bad one: 0 if the first is bad, 1 if the second is.
  size_t papers;
  std::vector<int> elements;
};

// The list is checked after failed reads too, since what was read up to the failure stays in it:
// "element state not in the list" fails and still keeps element 1 and both papers.
TEST(PerPageSettingList, ReadTable) {
  Com com;
  const std::vector<ReadCase> cases = {
      {"no per-page feature", [](Ticket& t) { t.setting = ""; }, kNotFound, 0, 0, {}},
      {"OFF", [](Ticket& t) { t.setting = "OFF"; t.elements = {Element{}}; }, S_OK, 0, 0, {}},
      {"other switch option", [](Ticket& t) { t.setting = "Maybe"; }, E_FAIL, 0, 0, {}},
      {"ON without elements", [](Ticket&) {}, S_OK, 1, 2, {}},
      {"element 1 absent stops the read", [](Ticket& t) { t.elements = {Element{}, Element{}}; t.numbers = {2, 3}; },
       S_OK, 1, 2, {}},
      // Elements 1 to 99 switched off keep the ticket small; 100 is read, 101 never.
      {"elements after 100 are never read",
       [](Ticket& t) {
         Element off;
         off.state = "OFF";
         off.omit = {"Tray", "Mode", "TabText", "TabTextFontSize", "TabTextFontName", "PageNumberText"};
         off.tab = "";
         // The copies fill numbers 1 to 99, so the two added next are 100 and 101. Both are valid
         // on their own, which makes the limit the one reason for 101 to be left out.
         t.elements.assign(99, off);
         t.elements.push_back(Element{});
         t.elements.push_back(Element{});
       },
       S_OK, 1, 2, {100}},
      {"ON, Warn, ON", [](Ticket& t) { Element w; w.state = "Warn"; t.elements = {Element{}, w, Element{}}; }, S_OK, 1,
       2, {1, 3}},
      {"OFF element", [](Ticket& t) { Element o; o.state = "OFF"; t.elements = {o, Element{}}; }, S_OK, 1, 2, {2}},
      {"element state not in the list", [](Ticket& t) { Element o; o.state = "Maybe"; t.elements = {Element{}, o}; },
       E_FAIL, 1, 2, {1}},
      {"space above 51", [](Ticket& t) { t.papers[0].above = 51; t.elements = {Element{}}; }, kNotFound, 1, 0, {}},
      {"space below -1 on the second paper", [](Ticket& t) { t.papers[1].below = -1; }, kNotFound, 1, 1, {}},
      {"gap 21", [](Ticket& t) { t.papers[0].gap = 21; }, kNotFound, 1, 0, {}},
      {"text shift -11", [](Ticket& t) { t.papers[1].shift = -11; }, kNotFound, 1, 1, {}},
      {"tab count 16", [](Ticket& t) { t.papers[0].count = "16"; }, kNotFound, 1, 0, {}},
      {"unknown tab paper", [](Ticket& t) { t.papers[0].kind = "A4"; }, kNotFound, 1, 0, {}},
      {"PrintDuplex with a tab is dropped, the rest read",
       [](Ticket& t) { Element d; d.mode = "PrintDuplex"; t.elements = {d, Element{}}; }, S_FALSE, 1, 2, {2}},
      {"PrintDuplex without a tab stays", [](Ticket& t) { Element d; d.mode = "PrintDuplex"; d.tab = ""; t.elements = {d}; },
       S_OK, 1, 2, {1}},
      {"mode not in the table", [](Ticket& t) { Element m; m.mode = "Sideways"; t.elements = {m, Element{}}; }, S_FALSE,
       1, 2, {2}},
      {"tray not in the list, with a device name",
       [](Ticket& t) { Element m; m.tray = "TRAY42"; m.trayDevice = "zv:Tray42"; t.elements = {Element{}, m}; }, S_FALSE,
       1, 2, {1}},
      // A switched-on element missing one keyword is dropped on its own.
      {"tray missing", [](Ticket& t) { Element m; m.omit = {"Tray"}; t.elements = {Element{}, m, Element{}}; }, S_FALSE, 1,
       2, {1, 3}},
      {"tray not in the list, no device name",
       [](Ticket& t) { Element m; m.tray = "TRAY42"; t.elements = {m, Element{}}; }, S_FALSE, 1, 2, {2}},
      {"mode missing", [](Ticket& t) { Element m; m.omit = {"Mode"}; t.elements = {m, Element{}}; }, S_FALSE, 1, 2, {2}},
      {"page number missing", [](Ticket& t) { Element m; m.omit = {"PageNumberText"}; t.elements = {m, Element{}}; },
       S_FALSE, 1, 2, {2}},
      {"font name missing", [](Ticket& t) { Element m; m.omit = {"TabTextFontName"}; t.elements = {Element{}, m}; },
       S_FALSE, 1, 2, {1}},
      {"font colour missing", [](Ticket& t) { Element m; m.omit = {"TabTextFontColor"}; t.elements = {m, Element{}}; },
       S_FALSE, 1, 2, {2}},
      {"text orientation missing",
       [](Ticket& t) { Element m; m.omit = {"TabTextOrientation"}; t.elements = {m, Element{}}; }, S_FALSE, 1, 2, {2}},
      {"font settings not needed without text",
       [](Ticket& t) {
         // Blanks alone count as no text, so the seven text settings omitted here are not asked
         // for. With the default text, leaving out just the font name drops the element.
         Element m = WithText("   ");
         m.omit = {"TabTextFontName", "TabTextFontSize", "TabTextFontColor", "TabTextFontStyle", "TabTextOrientation",
                   "TabTextPositionV", "TabTextPositionH"};
         t.elements = {m};
       },
       S_OK, 1, 2, {1}},
      {"no tab text at all", [](Ticket& t) { Element m; m.omit = {"TabText", "TabTextFontName", "TabTextFontSize"}; t.elements = {m}; },
       S_OK, 1, 2, {1}},
      {"other prefixes, values through parameters",
       [](Ticket& t) {
         t.framework = "f";
         t.device = "ns0000";
         t.second = "k2";
         t.parameterRefs = true;
         t.elements = {Element{}, Element{}};
       },
       S_OK, 1, 2, {1, 2}},
  };
  for (const ReadCase& c : cases) {
    Ticket t;
    c.make(t);
    PerPageSettingList list;
    EXPECT_EQ(ReadList(t, &list), c.result) << c.name;
    EXPECT_EQ(list.enabled, c.enabled) << c.name;
    EXPECT_EQ(list.tabPapers.size(), c.papers) << c.name;
    EXPECT_EQ(ElementNumbers(list), c.elements) << c.name;
  }
}

TEST(PerPageSettingList, ValuesOfPapersAndEntries) {
  Com com;
  Ticket t;
  // The ticket's lengths are held a hundred times as large: 10 becomes 1000 and -3 becomes -300.
  // The tab count "5" becomes the zero-based index 4.
  t.papers[0] = {"FBA4TAB", "5", 10, 12, 2, -3, 22300, 29700, 5268, 7015, 5068, 6815, 100, 100, ""};
  // Several values sit on their limit: 15 tabs, 50 below, a gap of 20 and a shift of 10 pass here,
  // while ReadTable shows 16 tabs, 51 above and a gap of 21 refused.
  t.papers[1] = {"FBLETTERTAB", "15", 0, 50, 20, 10, 22990, 27940, 5432, 6600, 5232, 6400, 100, 100, "zv:LetterTab"};
  Element a;
  a.page = "7";
  a.tray = "TRAY3";
  a.trayDevice = "ns9:BigTray";
  a.mode = "PrintSimplex";
  a.tab = "Index2";
  // Empty lines are skipped and three lines are the most a tab holds, so A, B and C are kept and D
  // is lost.
  a.text = "A\n\nB\nC\nD";
  a.position = "Continue";
  a.fontSize = 18;
  a.orientation = "Flipped";
  a.positionV = "Bottom";
  a.positionH = "Left";
  a.font = "DejaVu Serif";
  a.style = "BoldItalic";
  a.r = 255;
  a.g = 0;
  a.b = 16;
  Element b;
  b.page = " 12";
  b.tray = "PITRAY2";
  b.mode = "Print";
  b.position = "15";
  b.orientation = "Upside";  // outside its table: the initial value stays
  b.style = "Heavy";
  b.r = 300;                 // outside a byte: held at the largest
  b.fontSize = -5;           // no size: the initial one stays
  Element c;
  c.tab = "None";
  c.mode = "BlankFront";
  t.elements = {a, b, c};
  PerPageSettingList list;
  ASSERT_EQ(ReadList(t, &list), S_OK);
  ASSERT_EQ(list.tabPapers.size(), 2u);
  const TabPaperSetting& p0 = *list.tabPapers[0];
  EXPECT_EQ(p0.paperKind, 0);
  EXPECT_EQ(p0.tabCountIndex, 4);
  EXPECT_EQ(p0.spaceAbove, 1000);
  EXPECT_EQ(p0.spaceBelow, 1200);
  EXPECT_EQ(p0.gap, 200);
  EXPECT_EQ(p0.textShift, -300);
  EXPECT_EQ(p0.paper.width, 22300);
  EXPECT_EQ(p0.paper.printableHeightDots, 6815);
  EXPECT_EQ(p0.paper.rightMarginDots, 100);
  EXPECT_EQ(p0.paper.bottomMarginDots, 100);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(p0.paper.optionName.Get())), "FBA4TAB");
  EXPECT_TRUE(p0.paper.deviceName.Empty());
  const TabPaperSetting& p1 = *list.tabPapers[1];
  EXPECT_EQ(p1.paperKind, 1);
  EXPECT_EQ(p1.tabCountIndex, 14);
  EXPECT_EQ(p1.spaceBelow, 5000);
  EXPECT_EQ(p1.gap, 2000);
  EXPECT_EQ(p1.textShift, 1000);
  EXPECT_EQ(p1.paper.rightMarginDots, 5432 - 5232 - 100);
  // The prefix is cut off the name and kept as a kind instead, so "zv:LetterTab" gives both values
  // checked here.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(p1.paper.deviceName.Get())), "LetterTab");
  EXPECT_EQ(p1.paper.deviceNameKind, kNsSecondPrivate);

  ASSERT_EQ(list.entries.size(), 3u);
  const PerPageSettingEntry& ea = *list.entries[0];
  EXPECT_EQ(Utf16ToUtf8(ea.pageNumberText), "7");
  EXPECT_EQ(ea.tray.trayIndex, 4);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(ea.tray.deviceName.Get())), "BigTray");
  EXPECT_EQ(ea.mode, kPerPagePrintSimplex);
  ASSERT_TRUE(ea.tab);
  EXPECT_EQ(ea.tab->tabPaperIndex, 1);
  EXPECT_EQ(ea.tab->lineCount, 3);
  ASSERT_EQ(ea.tab->lines.size(), 3u);
  EXPECT_EQ(Utf16ToUtf8(ea.tab->lines[0]), "A");
  EXPECT_EQ(Utf16ToUtf8(ea.tab->lines[1]), "B");
  EXPECT_EQ(Utf16ToUtf8(ea.tab->lines[2]), "C");
  // Continue is stored as 0, so the numbered tab positions start at 1.
  EXPECT_EQ(ea.tab->position, 0);
  EXPECT_EQ(ea.tab->fontSize, 18);
  EXPECT_EQ(ea.tab->textOrientation, kTabTextFlipped);
  EXPECT_EQ(ea.tab->verticalPosition, 2);
  EXPECT_EQ(ea.tab->horizontalPosition, 2);
  EXPECT_EQ(Utf16ToUtf8(ea.tab->fontName), "DejaVu Serif");
  EXPECT_EQ(ea.tab->fontStyle, 3);
  EXPECT_EQ(Utf16ToUtf8(ea.tab->colour), "#FF0010");

  const PerPageSettingEntry& eb = *list.entries[1];
  EXPECT_EQ(Utf16ToUtf8(eb.pageNumberText), " 12");
  EXPECT_EQ(eb.tray.trayIndex, 12);
  EXPECT_TRUE(eb.tray.deviceName.Empty());
  EXPECT_EQ(eb.mode, kPerPagePrint);
  ASSERT_TRUE(eb.tab);
  EXPECT_EQ(eb.tab->position, 15);
  EXPECT_EQ(eb.tab->textOrientation, kTabTextNormal);
  EXPECT_EQ(eb.tab->fontStyle, 0);
  EXPECT_EQ(eb.tab->fontSize, 12);
  EXPECT_EQ(Utf16ToUtf8(eb.tab->colour), "#FF0000");
  EXPECT_EQ(eb.tab->lineCount, 1);

  // A tab of "None" leaves the pointer null, so code that reads an entry's tab has to test it
  // first.
  EXPECT_FALSE(list.entries[2]->tab);
  EXPECT_EQ(list.entries[2]->mode, kPerPageBlankFront);
}

// Empty lines vanish, but blanks at the ends of a kept line stay, as "  lead" shows. The text with
// & and < also has to come back unchanged from the ticket's XML.
TEST(PerPageSettingList, TabTextSplitting) {
  Com com;
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Chapter 2", {"Chapter 2"}},
      {"A\n\nB\nC\nD", {"A", "B", "C"}},
      {"\nA\n", {"A"}},
      {" \t ", {}},
      {"R&D <1>", {"R&D <1>"}},
      {"  lead\ntrail  ", {"  lead", "trail  "}},
  };
  for (const auto& [text, lines] : cases) {
    Ticket t;
    t.elements = {WithText(text)};
    PerPageSettingList list;
    ASSERT_EQ(ReadList(t, &list), S_OK) << text;
    ASSERT_EQ(list.entries.size(), 1u) << text;
    const TabSetting& tab = *list.entries[0]->tab;
    std::vector<std::string> got;
    for (const auto& l : tab.lines) got.push_back(Utf16ToUtf8(l));
    EXPECT_EQ(got, lines) << text;
    EXPECT_EQ(tab.lineCount, static_cast<LONG>(lines.size())) << text;
  }
}

std::unique_ptr<PerPageSettingEntry> Entry(int number, const char* page, LONG mode, LONG position = 1, int paper = 0) {
  auto e = std::make_unique<PerPageSettingEntry>();
  e->elementNumber = number;
  e->pageNumberText = Utf8ToUtf16(page);
  e->mode = mode;
  if (position >= 0) {
    e->tab = std::make_unique<TabSetting>();
    e->tab->position = position;
    e->tab->tabPaperIndex = paper;
  }
  return e;
}

// Two papers with five tabs each, as a tab count index of 4 stands for five. Tests change paper 0,
// and paper index 2 is the first that does not exist.
PerPageSettingList FiveTabList() {
  PerPageSettingList list;
  list.enabled = 1;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<TabPaperSetting>();
    p->tabCountIndex = 4;
    p->spaceAbove = p->spaceBelow = 1000;
    p->gap = 200;
    list.tabPapers.push_back(std::move(p));
  }
  return list;
}

// Entry 1 goes because "3" is a number other than 1. Entry 6 goes too: an empty text counts as
// numeric with the value 0. "x" is not numeric and " +1" has the value 1, so both stay, as does
// entry 4, which has another mode.
TEST(PerPageSettingList, ValidateDropsBlankFrontOfNumericPagesOtherThanOne) {
  PerPageSettingList list = FiveTabList();
  list.entries.push_back(Entry(1, "3", kPerPageBlankFront));
  list.entries.push_back(Entry(2, "1", kPerPageBlankFront));
  list.entries.push_back(Entry(3, "x", kPerPageBlankFront));
  list.entries.push_back(Entry(4, "3", kPerPageBlank));
  list.entries.push_back(Entry(5, " +1", kPerPageBlankFront));
  list.entries.push_back(Entry(6, "", kPerPageBlankFront));
  ASSERT_EQ(PerPageSettingList::Validate(&list), S_OK);
  EXPECT_EQ(ElementNumbers(list), (std::vector<int>{2, 3, 4, 5}));
}

// Sorting goes by page value first, so "abc" with value 0 leads, and 10 follows 5 though it would
// come before it as text. On page 5 the PrintSimplex entries precede the Blank one; entries 2 and
// 5 rank the same and keep their sequence thanks to stable_sort.
TEST(PerPageSettingList, EntryOrder) {
  std::vector<std::unique_ptr<PerPageSettingEntry>> entries;
  entries.push_back(Entry(1, "5", kPerPageBlank));
  entries.push_back(Entry(2, "5", kPerPagePrintSimplex));
  entries.push_back(Entry(3, "2", kPerPagePrint));
  entries.push_back(Entry(4, "abc", kPerPageBlank));
  entries.push_back(Entry(5, "5", kPerPagePrintSimplex));
  entries.push_back(Entry(6, "10", kPerPageBlankFront));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return EntryOrderLess(*a, *b); });
  std::vector<int> order;
  for (const auto& e : entries) order.push_back(e->elementNumber);
  EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 5, 1, 6}));
}

TEST(PerPageSettingList, DrawableTabs) {
  PerPageSettingList list = FiveTabList();
  // Continue and the paper's five tabs pass; a position past the last tab does not.
  for (LONG position = 0; position <= 7; ++position)
    EXPECT_EQ(HasDrawableTab(*Entry(1, "1", kPerPageBlank, position), list.tabPapers), position <= 5) << position;
  EXPECT_FALSE(HasDrawableTab(*Entry(1, "1", kPerPageBlank, 1, 2), list.tabPapers));
  EXPECT_FALSE(HasDrawableTab(*Entry(1, "1", kPerPagePrintDuplex), list.tabPapers));
  EXPECT_FALSE(HasDrawableTab(*Entry(1, "1", kPerPageBlank, -1 /* no tab */), list.tabPapers));
  // Digits at the start are not enough: the whole text must be numeric, though a leading blank as
  // in " 4" passes.
  EXPECT_FALSE(HasDrawableTab(*Entry(1, "1a", kPerPageBlank), list.tabPapers));
  EXPECT_TRUE(HasDrawableTab(*Entry(1, " 4", kPerPagePrint), list.tabPapers));
  // Free lengths and gaps that take the whole printable height leave the tabs no length.
  list.tabPapers[0]->spaceAbove = list.tabPapers[0]->spaceBelow = 5000;
  list.tabPapers[0]->gap = 2000;
  // Fifteen tabs have 14 gaps, so 5000 + 5000 + 14 * 2000 = 38000 is taken before any tab has a
  // length. Five tabs need 5000 + 5000 + 4 * 2000 = 18000, which still leaves some.
  list.tabPapers[0]->tabCountIndex = 14;
  EXPECT_FALSE(HasDrawableTab(*Entry(1, "1", kPerPageBlank), list.tabPapers));
  list.tabPapers[0]->tabCountIndex = 4;
  EXPECT_TRUE(HasDrawableTab(*Entry(1, "1", kPerPageBlank), list.tabPapers));
}

// Entry 4 names page 2 as well, but its position 9 lies past the five tabs, so it is not selected.
TEST(PerPageSettingList, EntriesForAPage) {
  PerPageSettingList list = FiveTabList();
  list.entries.push_back(Entry(1, "2", kPerPageBlank));
  list.entries.push_back(Entry(2, "2", kPerPagePrint));
  list.entries.push_back(Entry(3, "3", kPerPagePrint));
  list.entries.push_back(Entry(4, "2", kPerPageBlank, 9));
  list.entries.push_back(Entry(5, "0", kPerPageBlank));
  std::vector<PerPageSettingEntry*> selected;
  auto numbers = [&] {
    std::vector<int> n;
    for (auto* e : selected) n.push_back(e->elementNumber);
    return n;
  };
  SelectEntriesForPage(list, 2, 0, &selected);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2}));
  // A call replaces the earlier selection; otherwise 1 would appear twice. With 1 as the third
  // argument the Print entry is left out.
  SelectEntriesForPage(list, 2, 1, &selected);
  EXPECT_EQ(numbers(), (std::vector<int>{1}));
  // Entry 5 has the page value 0, yet page 0 selects nothing.
  SelectEntriesForPage(list, 0, 0, &selected);
  EXPECT_TRUE(selected.empty());
  SelectEntriesForPage(list, 4, 0, &selected);
  EXPECT_TRUE(selected.empty());
}

TEST(PerPageSettingList, TabHeightAndNumbers) {
  TabPaperSetting p;
  p.tabCountIndex = 4;
  p.spaceAbove = p.spaceBelow = 1000;
  p.gap = 200;
  p.paper.printableHeightDots = 6815;
  // The spaces and the four gaps between five tabs take 1000 + 1000 + 4 * 200 = 2800. The
  // printable height of 6815 dots is 28850.17 in the same unit, so a tab gets (28850.17 - 2800) /
  // 5 = 5210.03. With 1 as the second argument half the height is shared out, which gives about
  // 2325.02.
  EXPECT_NEAR(TabHeightOf(p, 0), 5210.03, 0.005);
  EXPECT_NEAR(TabHeightOf(p, 1), (28850.17 / 2 - 2800) / 5, 0.005);
  // The value is read from the leading digits whatever follows, so "4x" gives 4 without being
  // numeric, and an empty text is numeric with the value 0. A caller that needs a real page number
  // has to look at both results.
  const std::vector<std::pair<std::string, std::pair<bool, LONG>>> numbers = {
      {"12", {true, 12}}, {" -3", {true, -3}}, {"+4", {true, 4}}, {"", {true, 0}},
      {"4x", {false, 4}}, {"x4", {false, 0}}, {"1 ", {false, 1}}, {"-", {false, 0}}};
  for (const auto& [text, want] : numbers) {
    EXPECT_EQ(IsFullyNumeric(Utf8ToUtf16(text)), want.first) << text;
    EXPECT_EQ(PageNumberValue(Utf8ToUtf16(text)), want.second) << text;
  }
  EXPECT_EQ(Utf16ToUtf8(FormatElementKeyword(u"JobZVdmPerPageSettingListElement%dTabText", 42)),
            "JobZVdmPerPageSettingListElement42TabText");
  EXPECT_EQ(Utf16ToUtf8(FormatElementKeyword(u"Index1", 7)), "Index1");
}

TEST(PerPageSettingList, ReadersOnManyThreadsKeepTheirOwnKeywords) {
  // Every thread reads its own ticket at once; each keyword is formatted into its caller's text.
  std::vector<std::thread> threads;
  // Sized up front and not resized later, so a thread can write its own string without a lock.
  std::vector<std::string> pages(4);
  for (size_t i = 0; i < pages.size(); ++i) {
    threads.emplace_back([i, &pages] {
      Com com;
      Ticket t;
      for (int n = 0; n < 10; ++n) {
        Element e;
        // Page texts do not overlap between threads: thread 2 writes 200 to 209, so a value mixed
        // up between threads shows.
        e.page = std::to_string(i * 100 + n);
        t.elements.push_back(e);
      }
      PerPageSettingList list;
      // A failed read leaves the string empty, and the comparison after the join reports it.
      if (ReadList(t, &list) != S_OK) return;
      for (const auto& e : list.entries) pages[i] += Utf16ToUtf8(e->pageNumberText) + ",";
    });
  }
  for (auto& th : threads) th.join();
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string want;
    for (int n = 0; n < 10; ++n) want += std::to_string(i * 100 + n) + ",";
    EXPECT_EQ(pages[i], want) << i;
  }
}

}  // namespace
