// The per-page settings: the list in page order with both renumbering rules and the front
// entries, the per-page values of the entry being written, and the writer of "Embeded_1" over the
// shipped templates, from a per-page list stored for the user as the dialogs store it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "intersheetlists.h"
#include "joblookups.h"
#include "perpagewriter.h"
#include "qxvtestprinter.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "userkey.h"
#include "valueformatters.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

using namespace jobcmdtest;

namespace {

// One list entry of a test case. tab and tabText default to none, so {u"4-5", 1} is a plain range
// of mode 1, and {u"3", 0, 1} is a tab without text.
struct EntrySpec {
  const char16_t* pages;
  LONG mode;
  LONG tab = 0;                  // tab-paper number
  const char16_t* tabText = u"";
};

// Builds an entry as it would be stored. The zero fill matters: the texts are copied without their
// terminators, and the fields not set here must read as off.
PerPageEntry MakeEntry(const EntrySpec& s) {
  PerPageEntry e;
  std::memset(&e, 0, sizeof e);
  std::u16string pages(s.pages);
  // A page text is cut at 32 characters; the longest one in these tests has 27. The zero fill ends
  // the shorter ones, which the reading in Prepare relies on.
  std::memcpy(e.szPageRange, pages.c_str(), std::min<size_t>(pages.size(), 32) * 2);
  e.nPrintType = s.mode;
  e.bEntrySet = s.tab;
  std::u16string text(s.tabText);
  // The tab text is not cut, so it must fit szEntryText.
  std::memcpy(e.szEntryText, text.c_str(), text.size() * 2);
  // 0x7FFF means the document's own tray, not a tray of the entry.
  e.nPaperSource = 0x7FFF;
  return e;
}

// The texts and kinds of the list after preparation, in the new order, with each entry's first
// page text before preparation to show where it went.
struct Prepared {
  std::vector<std::string> texts;
  std::vector<LONG> modes;
  std::vector<std::u16string> from;
};

// Runs the preparation on a fresh list. It reorders the entries in place: those whose text comes
// out beginning with F go to the head and the others keep their stored order, so a list of 4-5 and
// then 3 stays that way. The check is an EXPECT because a function that returns a value cannot use
// ASSERT.
Prepared Prepare(const std::vector<EntrySpec>& specs, LONG rule) {
  std::vector<PerPageEntry> entries;
  for (const EntrySpec& s : specs) entries.push_back(MakeEntry(s));
  Prepared p;
  EXPECT_TRUE(PreparePerPageList(entries.data(), (LONG)entries.size(), rule, &p.texts, &p.modes));
  // The stored page text is not rewritten by the preparation, only moved with its entry, so it
  // still tells which entry landed at which place.
  for (const PerPageEntry& e : entries) p.from.push_back(std::u16string(e.szPageRange));
  return p;
}

TEST(PerPageList, SortingRenumberingAndFrontEntries) {
  struct Case {
    const char* what;
    LONG rule;
    std::vector<EntrySpec> entries;
    std::vector<std::string> texts;  // in the new order
    std::vector<LONG> modes;
    std::vector<std::u16string> from;
  };
  // Worked case, two tabs with text: the tab at 3 becomes 4, the one at 5 becomes 5 + 1 for the
  // earlier tab + 1 for itself = 7, and 6-7 becomes 8-9. Under rule 0 a tab with text comes out as
  // kind 1, whether its mode was 0 or 4. Rule 2 asks only for the tab number, not for a text.
  const std::vector<Case> cases = {
      {"tab with text at 3 moves later ranges 4-5 to 5-6", 0,
       {{u"4-5", 1}, {u"3", 0, 1, u"Part A"}},
       {"5-6", "4"}, {1, 1}, {u"4-5", u"3"}},
      {"a tab without text moves nothing under the first rule", 1,
       {{u"4-5", 1}, {u"3", 0, 1}},
       {"4-5", "3"}, {1, 0}, {u"4-5", u"3"}},
      {"two tabs with text: each moves the pages after it", 0,
       {{u"3", 0, 1, u"A"}, {u"5", 0, 2, u"B"}, {u"6-7", 2}},
       {"4", "7", "8-9"}, {1, 1, 2}, {u"3", u"5", u"6-7"}},
      {"mode 4 without tab goes one page back; page 1 becomes the front", 0,
       {{u"3-4", 1}, {u"3", 4}, {u"1", 4}},
       {"F", "3-4", "2"}, {4, 1, 4}, {u"1", u"3-4", u"3"}},
      {"mode 4 with tab text at 1 stays, is marked and moves the pages from 1 on", 0,
       {{u"1-2", 0}, {u"1", 4, 1, u"Cover"}, {u"5", 0}},
       {"F", "2-3", "6"}, {1, 0, 0}, {u"1", u"1-2", u"5"}},
      {"items of one entry keep their order, a tab before them moves them all", 0,
       {{u"5,2-3", 0}, {u"1", 0, 1, u"Index"}},
       {"6,3-4", "2"}, {0, 1}, {u"5,2-3", u"1"}},
      {"second rule: page 0 with mode 4 and no tab is the front", 2,
       {{u"3-4", 0}, {u"0", 4}},
       {"F", "3-4"}, {4, 0}, {u"0", u"3-4"}},
      {"second rule: a tab number without text moves the tab and the pages after it", 2,
       {{u"4-5", 1}, {u"3", 0, 2}},
       {"5-6", "4"}, {1, 1}, {u"4-5", u"3"}},
      {"second rule: mode 4 with a tab stays and moves the pages from its own on", 2,
       {{u"3", 0}, {u"3", 4, 1}, {u"6", 1}},
       {"4", "3", "7"}, {0, 1, 1}, {u"3", u"3", u"6"}},
      {"second rule: mode 4 without tab at 1 is the front", 2,
       {{u"2", 0}, {u"1", 4}, {u"1-3", 4}},
       {"F", "F-2", "2"}, {4, 4, 0}, {u"1", u"1-3", u"2"}},
      {"an empty or unreadable text gives an empty text and kind 0", 0,
       {{u"", 3}, {u",,", 2}, {u"7", 3}},
       {"", "", "7"}, {0, 0, 3}, {u"", u",,", u"7"}},
      {"texts longer than 20 characters are kept whole (page 1 of the list sorts before the tab at 1)", 0,
       {{u"1,3,5,7,9,11,13,15,17,19,21", 1}, {u"1", 0, 1, u"T"}},
       {"1,4,6,8,10,12,14,16,18,20,22", "2"}, {1, 1}, {u"1,3,5,7,9,11,13,15,17,19,21", u"1"}},
      {"numbers saturate instead of wrapping", 0,
       {{u"99999999999", 0, 1, u"T"}, {u"2147483647", 1}},
       {"2147483647", "2147483647"}, {1, 1}, {u"99999999999", u"2147483647"}},
  };
  for (const Case& c : cases) {
    Prepared p = Prepare(c.entries, c.rule);
    EXPECT_EQ(p.texts, c.texts) << c.what;
    EXPECT_EQ(p.modes, c.modes) << c.what;
    EXPECT_EQ(p.from, c.from) << c.what;
  }
}

// The last page is compared before the first: 2-5 comes after 4 because it ends at 5, and before
// the plain 5s because it begins earlier. For equal ranges the mode decides, so the three entries
// for page 5 come out as modes 4, 2, 0. Renumbering depends on this, since a range must be seen
// before or after a tab on the same page.
TEST(PerPageList, EqualRangesSortModeFourFirstThenOtherModesThenModeZero) {
  std::vector<PerPageEntry> entries = {MakeEntry({u"5", 0}), MakeEntry({u"5", 2}), MakeEntry({u"5", 4}),
                                       MakeEntry({u"2-5", 1}), MakeEntry({u"4", 0})};
  std::vector<PageRangeRecord> records = ParseAllPageRanges(entries.data(), (LONG)entries.size());
  // The sort moves pointers, not records, so the vector of records must stay unchanged while they
  // are in use. entryIndex leads back to the stored entry.
  std::vector<PageRangeRecord*> sorted;
  for (PageRangeRecord& r : records) sorted.push_back(&r);
  SortPageRangeRecords(sorted);
  std::vector<LONG> order;
  for (const PageRangeRecord* r : sorted) order.push_back(r->entryIndex);
  EXPECT_EQ(order, (std::vector<LONG>{4, 3, 2, 1, 0}));
}

TEST(PerPageList, ItemTexts) {
  struct Case {
    LONG first, last, mode, tab, rule;
    bool comma;
    const char* text;
  };
  // Under rule 0 page 0 is written as F, and so is page 1 of a mode 4 entry with a tab; without
  // the tab, page 1 stays 1. Under rule 2 page 0 is F only for mode 4 without a tab, otherwise 0.
  // A first page below 0 counts as the front too, so -1 to 2 gives F-2.
  const Case cases[] = {
      {3, 3, 0, 0, 0, false, "3"},     {3, 5, 0, 0, 0, true, ",3-5"}, {0, 0, 0, 0, 0, false, "F"},
      {0, 4, 1, 0, 1, false, "F-4"},   {1, 1, 4, 1, 0, false, "F"},   {1, 1, 4, 0, 0, false, "1"},
      {1, 1, 0, 1, 0, false, "1"},     {0, 0, 4, 0, 2, false, "F"},   {0, 0, 0, 0, 2, false, "0"},
      {0, 0, 4, 1, 2, false, "0"},     {-1, 2, 4, 0, 2, true, ",F-2"},
  };
  for (const Case& c : cases) {
    // The text starts non-empty to show that the formatter appends. Its result counts only the
    // characters added, the leading comma included.
    std::string text = "x";
    int n = FormatPageRange(text, c.first, c.last, c.mode, c.tab, c.comma, c.rule);
    EXPECT_EQ(text, std::string("x") + c.text) << c.first << "-" << c.last << " mode " << c.mode << " rule " << c.rule;
    EXPECT_EQ(n, (int)std::strlen(c.text));
  }
}

// The per-page values over the shipped model, with the writer's state set by hand.
class PerPageValues : public DocumentCallTest {
 protected:
  // Builds a list of one entry and makes it the current one. texts and modes run parallel to the
  // entries and are all read at state.index, so the three must keep the same length and order.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BeginCall());
    std::memset(&header, 0, sizeof header);
    entry = MakeEntry({u"3-4", 1});
    header.nCount = 1;
    header.pEntries = &entry;
    texts = {"3-4"};
    modes = {1};
    state.list = &header;
    state.index = 0;
    state.texts = &texts;
    state.modes = &modes;
    SetCurrentPerPage(&state);
  }
  void TearDown() override {
    // The current state is a pointer into this fixture, so it has to be taken back before the
    // fixture is destroyed.
    SetCurrentPerPage(nullptr);
    EndCall();
  }
  // The record number counts from 1. The tab count is a LONG at byte 16 of the record, the same
  // place StoreList writes it for the registry.
  void SetTabs(int record, LONG tabs) { std::memcpy(header.byTabSetting[record - 1] + 16, &tabs, sizeof tabs); }
  std::pair<std::string, int> Format(const std::string& name, const char* head = "UI") {
    std::vector<char> out(JOBCMD_VALUE_BYTES, 0);
    int length = 0;
    BYTE cipher = 0;
    // Set again on each call, so a test that has cleared the current entry gets it back here. A
    // check without an entry must therefore call the formatter directly.
    SetCurrentPerPage(&state);
    std::string text = std::string("%s{") + head + "(" + name + "),255,,}";
    int result = FormatUiPlaceholder(&devobj, text.c_str(), out.data(), (int)out.size(), &length, &cipher, nullptr);
    out.back() = 0;
    return {out.data(), result};
  }
  std::string Ui(const std::string& name) { return Format(name).first; }
  // Word n (from 1) of a comma-separated composite.
  static std::string Word(const std::string& text, int n) {
    // The text must have at least n words: a failed find gives npos, and npos + 1 is 0, which
    // would start over at the first word.
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = text.find(',', start) + 1;
    return text.substr(start, text.find(',', start) - start);
  }

  PerPageEntryList header;
  PerPageEntry entry;
  std::vector<std::string> texts;
  std::vector<LONG> modes;
  PerPageState state;
};

TEST_F(PerPageValues, IndexTabPassInsertCountsAndTheApiForm) {
  // The index is written counting from 1, so 0 gives 1. A number in the name is written instead of
  // the state's index: PPSIndex3 gives 3 while the state is still at 0.
  state.index = 0;
  EXPECT_EQ(Ui("PPSIndex"), "1");
  EXPECT_EQ(Ui("PPSIndex0"), "1");
  EXPECT_EQ(Ui("PPSIndex1"), "1");
  EXPECT_EQ(Ui("PPSIndex3"), "3");
  state.pass = 2;
  EXPECT_EQ(Ui("PPSTABIndex"), "2");
  // A count of 1 separates the two names: PPSInsertPages writes nothing and answers 0, while
  // PPSInsertPage still writes 1.
  entry.nInsertPageNumber = 1;
  EXPECT_EQ(Format("PPSInsertPages"), (std::pair<std::string, int>{"", 0}));
  EXPECT_EQ(Ui("PPSInsertPage"), "1");  // the count whatever its value
  entry.nInsertPageNumber = 7;
  EXPECT_EQ(Ui("PPSInsertPages"), "7");
  EXPECT_EQ(Ui("PPSInsertPage"), "7");
  // These values serve only the UI head, so the API head answers 0. PPSParam2 differs: it is a
  // known name with an empty value, hence result 1.
  EXPECT_EQ(Format("PPSInsertPage", "API"), (std::pair<std::string, int>{"", 0}));
  EXPECT_EQ(Format("PPSParam", "API"), (std::pair<std::string, int>{"", 0}));
  EXPECT_EQ(Format("PPSParam2"), (std::pair<std::string, int>{"", 1}));
  // Entry paper name of the entry.
  std::u16string name = u"Blue paper";
  // reserved796 holds the entry paper name in UTF-16. The terminator is not copied; the zero fill
  // of MakeEntry provides it.
  std::memcpy(entry.reserved796, name.c_str(), name.size() * 2);
  EXPECT_EQ(Ui("PPSUserMediaName"), "Blue paper");
  // Outside the writer there is no entry.
  SetCurrentPerPage(nullptr);
  std::vector<char> out(64, 0);
  int length = 0;
  BYTE cipher = 0;
  EXPECT_EQ(FormatUiPlaceholder(&devobj, "%s{UI(PPSIndex),255,,}", out.data(), 64, &length, &cipher, nullptr), 0);
  EXPECT_EQ(length, 0);
}

TEST_F(PerPageValues, PaperSizesProfilesAndGloss) {
  EXPECT_EQ(Ui("PerPageListOutPaperSize"), "AUTO");
  entry.nPPFPaper = 9;  // the profile's paper when the entry names none
  // The shipped A4 row: its command without the namespace placeholder, sizes x 100.
  EXPECT_EQ(Ui("PerPageListOutPaperSize"), "ISOA4,210000,297000");
  // The entry's own paper goes before the profile's: nPPFPaper is still 9 here, yet the unknown
  // code decides the value.
  entry.nTabOutPaperSize = 0x0777;  // no row: empty name and zero sizes
  EXPECT_EQ(Ui("PerPageListOutPaperSize"), ",0,0");
  entry.nTabOutPaperSize = 256;
  // The fields hold tenths of a millimetre and the value is 100 times that, so 2100 becomes
  // 210000. Only paper 256 uses them; with paper 9 the user size is empty.
  entry.nTabUserPaperWidthMM = 2100;
  entry.nTabUserPaperHeightMM = 2970;
  EXPECT_EQ(Ui("PPSOutPaperSizeUserPaper"), "210000,297000");
  entry.nTabUserPaperWidthMM = 0x7FFFFFFF;  // saturates
  EXPECT_EQ(Ui("PPSOutPaperSizeUserPaper"), "2147483647,297000");
  entry.nTabOutPaperSize = 9;
  EXPECT_EQ(Ui("PPSOutPaperSizeUserPaper"), "");

  EXPECT_EQ(Ui("PerPageListPaperProFile"), "");
  entry.nTabPaperProfile = 12;
  EXPECT_EQ(Ui("PerPageListPaperProFile"), "12");

  model.PPS_GlossyMode = 1;
  struct Gloss {
    LONG entry;
    BYTE doc;
    const char* word;
  };
  // An entry value of -1 follows the document's setting. 0 and 2 give OFF even though the document
  // has gloss on, and 1 gives ON although it is off there.
  for (Gloss g : std::vector<Gloss>{{0, 1, "OFF"}, {1, 0, "ON"}, {-1, 1, "ON"}, {-1, 0, "OFF"}, {2, 1, "OFF"},
                                    {3, 1, "ON"}}) {
    entry.nGlossyMode = g.entry;
    doc.bGlossyMode = g.doc;
    EXPECT_EQ(Ui("PPSGlossyMode"), g.word) << g.entry << " " << (int)g.doc;
  }
  model.PPS_GlossyMode = 0;
  EXPECT_EQ(Ui("PPSGlossyMode"), "");
}

TEST_F(PerPageValues, CompositesOfTheEntry) {
  // The lookup answers -1 for a key it does not find, which the next check catches before it could
  // be used as a tray.
  LONG pi1 = GetTraySourceByKey(&model, "PITray1");
  ASSERT_GT(pi1, 0);
  entry.nPaperSource = pi1;
  std::string param = Ui("PPSParam");
  // A post-inserter tray keeps the media defaults.
  EXPECT_EQ(Word(param, 1), "PRINT");
  EXPECT_EQ(Word(param, 5) + "," + Word(param, 6) + "," + Word(param, 7) + "," + Word(param, 8), "Plain,NOSET,WHITE,OFF");
  EXPECT_EQ(Word(param, 9), "NONE");
  EXPECT_EQ(Word(param, 12), "CONT");
  EXPECT_EQ(Word(param, 13), "3-4");  // the page text closes the composite
  std::string zv = Ui("PerPageZVIndexInfo");
  EXPECT_EQ(Word(zv, 2), "AUTO");
  EXPECT_EQ(Word(zv, 3), "NONE");
  EXPECT_FALSE(Word(zv, 1).empty()) << zv;

  // Tab words: five tabs in record 1, sixteen in record 2.
  SetTabs(1, 5);
  SetTabs(2, 16);
  // bEntrySet chooses the tab record as well as marking the entry as a tab. A count of 16 has no
  // word of its own: PPSParam then writes NONE and the index info OTHER. A count of 1 is written
  // as TAB without a number.
  entry.bEntrySet = 1;
  EXPECT_EQ(Word(Ui("PPSParam"), 9), "TAB5");
  EXPECT_EQ(Word(Ui("PerPageZVIndexInfo"), 3), "TAB5");
  entry.bEntrySet = 2;
  EXPECT_EQ(Word(Ui("PPSParam"), 9), "NONE");
  EXPECT_EQ(Word(Ui("PerPageZVIndexInfo"), 3), "OTHER");
  SetTabs(2, 1);
  EXPECT_EQ(Word(Ui("PerPageZVIndexInfo"), 3), "TAB");

  // Page kinds: print and duplex words.
  struct Kind {
    LONG kind;
    BYTE duplex;
    const char* print;
    const char* side;
  };
  // Kind 1 is one-sided and kind 2 two-sided whatever the document says; kind 3 follows nDuplex,
  // where 1 is OFF and 2 is ON. Kinds 0 and 4 are blank sheets with the side OFF.
  for (Kind k : std::vector<Kind>{{1, 2, "PRINT", "OFF"}, {2, 1, "PRINT", "ON"}, {3, 1, "PRINT", "OFF"},
                                  {3, 2, "PRINT", "ON"}, {0, 2, "BLANK", "OFF"}, {4, 2, "BLANK", "OFF"}}) {
    // The kind is taken from the prepared list, not from the entry's nPrintType, which stays 1
    // throughout.
    modes[0] = k.kind;
    doc.nDuplex = k.duplex;
    std::string p = Ui("PPSParam");
    EXPECT_EQ(Word(p, 1) + " " + Word(p, 3), std::string(k.print) + " " + k.side) << k.kind;
  }

  // Staple and punch words, the stop word.
  struct Finish {
    SHORT staple;
    SHORT punch;
    BYTE docPunchNumber;
    const char* stapleWord;
    const char* punchWord;
  };
  model.PPS_HolePunch = 1;
  doc.bStaple = 0;
  doc.nStapleMode = 4;
  doc.bPunch = 0;
  // Staple 1 takes the position from the document's nStapleMode, so 4 gives RIGHT1POINT even with
  // bStaple off; 255 and the unlisted 7 give OFF. Punch 1 takes its word from nPunchNum, also with
  // bPunch off: 8 gives 3 and 14 gives 10, while 2 has no word here.
  for (Finish f : std::vector<Finish>{{264, 1, 8, "ANY2POINT", "3"}, {261, 1, 5, "LEFT1POINT", "2"},
                                      {262, 255, 8, "RIGHT1POINT", "OFF"}, {266, 0, 8, "CENTER", "OFF"},
                                      {1, 1, 14, "RIGHT1POINT", "10"}, {255, 1, 11, "OFF", "4"},
                                      {7, 1, 2, "OFF", "OFF"}}) {
    entry.nStaple = f.staple;
    entry.nHolePunch = f.punch;
    doc.nPunchNum = f.docPunchNumber;
    std::string p = Ui("PPSParam");
    EXPECT_EQ(Word(p, 10) + " " + Word(p, 11), std::string(f.stapleWord) + " " + f.punchWord) << f.staple;
  }
  // The document's centre fold goes before the entry: 255 gave OFF above and now gives CENTER.
  doc.bCenterStapleFold = 1;
  entry.nStaple = 255;
  EXPECT_EQ(Word(Ui("PPSParam"), 10), "CENTER");
  model.PPS_HolePunch = 0;
  entry.nHolePunch = 1;
  EXPECT_EQ(Word(Ui("PPSParam"), 11), "OFF");
  entry.nStapleStop = 1;
  EXPECT_EQ(Word(Ui("PPSParam"), 12), "END");
  // Twelve commas make thirteen words, so an empty word still keeps its place and the page text
  // stays the last one.
  EXPECT_EQ(std::count(param.begin(), param.end(), ','), 12) << param;
}

// The writer over the shipped templates, from a list stored for the user.
class PerPageWriter : public DocumentCallTest {
 protected:
  // This hides the base class's function of the same name, and the framework calls only this one,
  // so the model has to be loaded by an explicit call.
  static void SetUpTestSuite() {
    ShippedModelTest::SetUpTestSuite();
    InstallTestPrinter(u"Per Page Printer", u"Per Page Test Driver", u"PerPagePort");
  }
  void SetUp() override {
    printer = OpenTestPrinter(u"Per Page Printer");
    ASSERT_NE(printer, nullptr);
    ASSERT_NO_FATAL_FAILURE(BeginCall(printer));
    // The public paper wins over the block's when the input paper is looked up, so the two are
    // made to agree.
    publicDM.dmPaperSize = doc.nPaperSize;
  }
  void TearDown() override {
    EndCall();
    ClosePrinter(printer);
  }
  // Stores the entries as list 3 of the user, as the dialogs store a list, with the tab counts.
  void StoreList(const std::vector<PerPageEntry>& entries, LONG tabs1, LONG tabs2) {
    // The list's key is made up of the vendor, driver and printer names and the list number, so
    // the names are read from the handle rather than typed again.
    WCHAR driver[261] = {}, name[261] = {};
    ASSERT_TRUE(GetPrinterDriverName(printer, driver, 261));
    ASSERT_TRUE(GetPrinterNameOfHandle(printer, name, 261));
    HKEY key = OpenInterSheetListKey(Render().vendorName, driver, name, 3);
    ASSERT_NE(key, nullptr);
    DWORD count = (DWORD)entries.size();
    RegSetValueExW(key, INTER_SHEET_COUNT_VALUE, 0, REG_DWORD, (const BYTE*)&count, sizeof count);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::u16string value = u"ISPageListData" + ToU16(std::to_string(i + 1));
      ASSERT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_BINARY, (const BYTE*)&entries[i], sizeof(PerPageEntry)),
                ERROR_SUCCESS);
    }
    // Removes the value right after the last entry, so that a longer list stored by an earlier
    // test does not run on behind this one. For an empty list that is the first value.
    std::u16string next = u"ISPageListData" + ToU16(std::to_string(entries.size() + 1));
    RegDeleteValueW(key, next.c_str());
    for (int t = 1; t <= 2; ++t) {
      BYTE record[36] = {};
      LONG tabs = t == 1 ? tabs1 : tabs2;
      std::memcpy(record + 16, &tabs, sizeof tabs);
      RegSetValueExW(key, t == 1 ? INTER_SHEET_TAB_VALUE_1 : INTER_SHEET_TAB_VALUE_2, 0, REG_BINARY, record,
                     sizeof record);
    }
    RegCloseKey(key);
    // Storing also selects list 3 and turns the switch on. A test that wants the switch off must
    // clear it after this call.
    doc.CoverMFP_nPerPageList = 3;
    doc.CoverMFP_bUsePerPageSet = 1;
  }
  // Widens byte by byte, which is right only for ASCII such as the digits used here.
  static std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // Runs the start commands over an empty ticket and returns the ticket's markup afterwards. A
  // KeyRecording has to exist before the call for the keys to be caught.
  std::string Run() {
    std::string markup =
        "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
        "</psf:PrintTicket>";
    ComRef<IXMLDOMDocument2> ticket = LoadDom(markup);
    EXPECT_TRUE(ticket);
    OutputPJLStartCommand(&devobj, 0, ticket.Get());
    return DomMarkup(ticket.Get());
  }
  // The colon is part of the comparison, so Embeded_1 does not match a group whose name merely
  // begins that way. A group that was not written gives an empty text, while one written without
  // keys reads "-".
  static std::string Line(const KeyRecording& r, const char* group) {
    for (const std::string& l : r.lines)
      if (l.compare(0, std::strlen(group) + 1, std::string(group) + ":") == 0) return l;
    return "";
  }

  HANDLE printer = nullptr;
};

TEST_F(PerPageWriter, EntriesInPageOrderWithTheirKeysAndValues) {
  LONG pi2 = GetTraySourceByKey(&model, "PITray2");
  ASSERT_GT(pi2, 0);
  // Worked pages under the second rule: the tab at 4 becomes 5, the tab at 6 becomes 6 + 1 + 1 =
  // 8, and the mode 4 tab at 7 becomes 9 through the two before it only. Page 9 moves by all three
  // tabs to 12, and the front entry at 1 becomes F.
  PerPageEntry late = MakeEntry({u"9", 1});
  late.nPaperSource = pi2;
  late.nInsertPageNumber = 3;
  late.nFeedDirection = 2;
  PerPageEntry tab1 = MakeEntry({u"4", 0, 1, u"Chapter <1> & \"2\""});
  PerPageEntry tab1again = MakeEntry({u"6", 0, 1, u"Chapter 2"});
  PerPageEntry tab2 = MakeEntry({u"7", 4, 2});
  PerPageEntry front = MakeEntry({u"1", 4});
  front.nTabEntryPaperTray = 5;
  // The ampersand and the angle brackets, here and in the tab text, must reach the ticket escaped;
  // otherwise it would not be well-formed.
  std::u16string media = u"Paper & <Co>";
  std::memcpy(front.reserved796, media.c_str(), media.size() * 2);
  StoreList({late, tab1, tab1again, tab2, front}, 3, 1);
  // The value 2 selects the second renumbering rule. The switches below let their keys be written,
  // but an entry may still leave one out: PPSInsertPage appears only for the entry with a count of
  // 3, and the gloss key is off for the whole list.
  model.PPS_TabPaperSetting = 2;
  model.EntryPaperType = 1;
  model.PPS_OutPaperSize = 1;
  model.PPS_FeedDirection = 1;
  model.PPS_InsertPage = 1;
  model.PPS_GlossyMode = 0;

  KeyRecording recording;
  std::string markup = Run();
  // Pass 1 and pass 2 each once, then every entry in the new order: the front entry first.
  EXPECT_EQ(Line(recording, "Embeded_1"),
            "Embeded_1: PerPageZVIndexInfo PerPageZVIndexInfo "
            "PerPageSet PPSUserMediaName PerPageListOutPaperSize PPSFeedDirection_AUTO "
            "PerPageSet PerPageListOutPaperSize PPSFeedDirection_LEF PPSInsertPage "
            "PerPageSet PerPageListOutPaperSize PPSFeedDirection_AUTO "
            "PerPageSet PerPageListOutPaperSize PPSFeedDirection_AUTO "
            "PerPageSet PerPageListOutPaperSize PPSFeedDirection_AUTO");
  EXPECT_EQ(Xmllint(markup), 0) << markup;
  // Under the second rule the tab at 4 moves to 5 and the later pages one on; the tab at 6 too;
  // the mode-4 tab at 7 stays and moves the pages from it on.
  for (const char* expected :
       {"PerPageZVIndexInfo1\"><psf:Value type=\"string\">", "PerPageZVIndexInfo2\"",
        "PerPageSet1\"><psf:Value type=\"string\">BLANK,", ",F</psf:Value>",
        "PerPageUserMediaName1\"><psf:Value type=\"string\">Paper &amp; &lt;Co&gt;<",
        "PerPageInsertPage2\"><psf:Value type=\"integer\">3<", ",12</psf:Value>", ",5</psf:Value>",
        ",8</psf:Value>", ",9</psf:Value>", "PerPageFeedDirection2\"><psf:Option name=\"zv:LEF\""})
    EXPECT_NE(markup.find(expected), std::string::npos) << expected << "\n" << markup;
  // The index information is written once for each of the two tab records, not once per entry, so
  // there is no third one.
  EXPECT_EQ(markup.find("PerPageZVIndexInfo3"), std::string::npos);
  // The word comes from the count of 3 stored in the first tab record.
  EXPECT_NE(markup.find(",TAB3,"), std::string::npos) << markup;
}

TEST_F(PerPageWriter, NothingWithoutTheSwitchOrEntries) {
  StoreList({MakeEntry({u"2", 1})}, 0, 0);
  // Cleared only now, because StoreList has just turned it on. The stored entry shows that the
  // switch alone is enough to keep the settings out.
  doc.CoverMFP_bUsePerPageSet = 0;
  {
    // The block ends the first recording before the second begins, so their lines do not mix.
    KeyRecording recording;
    std::string markup = Run();
    EXPECT_EQ(Line(recording, "Embeded_1"), "Embeded_1: -");
    EXPECT_EQ(markup.find("PerPageSet1"), std::string::npos);
  }
  // The opposite case: StoreList turns the switch on again, but the list has no entries.
  StoreList({}, 0, 0);
  KeyRecording recording;
  Run();
  EXPECT_EQ(Line(recording, "Embeded_1"), "Embeded_1: -");
  // The writer must leave no current entry behind, or later values would be read from a list that
  // is gone.
  EXPECT_EQ(CurrentPerPageEntry(), nullptr);
}

}  // namespace
