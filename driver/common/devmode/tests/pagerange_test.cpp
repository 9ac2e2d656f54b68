/*
 * Exercises page-range handling: normalising one text, checking characters and numbers, finding
 * conflicts between per-page entries, and the list that holds those entries. All but the list test
 * run in a fixture that first restores the shared limits and conflict rule, since tests change
 * them. Normalize and Entry build the inputs; conflict texts and range arrays returned by the
 * calls are handed back through FreePageRangeText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pagerange.h"

namespace {

struct Normalized {
  int32_t code;
  std::u16string text;       // the normal form on success
  std::u16string conflicts;  // the conflicting pages on code 5
};

// Works on a local copy because the function writes the normal form back into the buffer it is
// given. Input beyond 63 characters would be cut by lstrcpynW.
Normalized Normalize(const char16_t* in, int32_t printType = 0, int32_t source = 0) {
  WCHAR buf[64];
  lstrcpynW(buf, in, 64);
  LPWSTR conflicts = nullptr;
  Normalized n;
  n.code = NormalizePageRangeText(buf, 64, printType, source, &conflicts);
  n.text = n.code == 0 ? buf : u"";
  if (conflicts) {
    n.conflicts = conflicts;
    FreePageRangeText(conflicts);
  }
  return n;
}

class PageRanges : public ::testing::Test {
 protected:
  // The setters change state that outlives the call, so a limit such as 50 set by one test could
  // otherwise reach the next.
  void SetUp() override {
    SetPageRangeMaxPage(9999);
    SetPageRangeMaxCount(9999);
    SetPageRangeConflictRule({0, {0, 0, 0, 0, 0}});
  }
};

// Fields not set here are zero. The page text holds at most 32 characters, as the 33 includes the
// terminator.
PerPageEntry Entry(const char16_t* pages, int32_t printType, int32_t source, int32_t set = 0) {
  PerPageEntry e;
  memset(&e, 0, sizeof(e));
  lstrcpynW(e.szPageRange, pages, 33);
  e.nPrintType = printType;
  e.nPaperSource = source;
  e.bEntrySet = set;
  return e;
}

}  // namespace

TEST_F(PageRanges, GrammarAndResultCodes) {
  // On success normal holds the rewritten text: ends are put in order (5-3 gives 3-5), ranges are
  // sorted, and touching ones join (1-3,4 gives 1-4). A page named twice gives code 5 with just
  // the shared pages, so 1-5,4-8 reports 4-5. A trailing comma is accepted, a leading or doubled
  // one is code 10.
  struct Case {
    const char16_t* in;
    int32_t code;
    const char16_t* normal;
    const char16_t* conflicts;
  } cases[] = {
      {u"5-3", 0, u"3-5", u""},      {u"3,1", 0, u"1,3", u""},       {u"1-3,4", 0, u"1-4", u""},
      {u"7-7", 0, u"7", u""},        {u"1,", 0, u"1", u""},          {u"1-3,4-6", 0, u"1-6", u""},
      {u"1,3,5", 0, u"1,3,5", u""},  {u",1", 10, u"", u""},          {u"1,,2", 10, u"", u""},
      {u"05", 7, u"", u""},          {u"0", 7, u"", u""},            {u"-5", 8, u"", u""},
      {u"5-", 8, u"", u""},          {u"1-2-3", 11, u"", u""},       {u"1, 2", 9, u"", u""},
      {u"10000", 6, u"", u""},       {u"99999999999", 6, u"", u""},  {u"1-5,3", 5, u"", u"3"},
      {u"3,3", 5, u"", u"3"},        {u"1-5,4-8", 5, u"", u"4-5"},   {u"", 2, u"", u""},
  };
  for (const auto& c : cases) {
    Normalized n = Normalize(c.in);
    std::string label(c.in, c.in + std::char_traits<char16_t>::length(c.in));
    EXPECT_EQ(n.code, c.code) << label;
    EXPECT_EQ(n.text, c.normal) << label;
    EXPECT_EQ(n.conflicts, c.conflicts) << label;
  }
}

TEST_F(PageRanges, LimitsAndSinglePageEntries) {
  SetPageRangeMaxCount(99);
  EXPECT_EQ(Normalize(u"1-100").code, kPageRangeTooManyPages);
  EXPECT_EQ(Normalize(u"1-99").code, 0);
  SetPageRangeMaxPage(50);
  EXPECT_EQ(Normalize(u"51").code, kPageRangeAboveMax);

  PageRange* r = nullptr;
  uint32_t n = 0;
  // The third argument comes back as paperSource and the fourth, 1, marks a single-page entry,
  // which accepts one page and refuses a list or a range.
  EXPECT_EQ(ParsePageRangeText(u"4", 1, 2, 1, &r, &n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(r[0].singlePage, 1);
  EXPECT_EQ(r[0].paperSource, 2);
  FreePageRangeText(r);
  r = nullptr;
  EXPECT_EQ(ParsePageRangeText(u"4,5", 1, 2, 1, &r, &n), kPageRangeSinglePageOnly);
  EXPECT_EQ(ParsePageRangeText(u"4-5", 1, 2, 1, &r, &n), kPageRangeSinglePageOnly);
  EXPECT_EQ(r, nullptr);
}

TEST_F(PageRanges, CharacterAndNumberChecks) {
  EXPECT_EQ(CheckPageRangeCharacters(nullptr, u"1"), 2);
  EXPECT_EQ(CheckPageRangeCharacters(u"", u"1"), 8);
  // A comma or hyphen outside the allowed set gets its own code, 10 or 11, and another character
  // such as x gets 9.
  EXPECT_EQ(CheckPageRangeCharacters(u"12,", u"0123456789"), 10);
  EXPECT_EQ(CheckPageRangeCharacters(u"1-", u"0123456789"), 11);
  EXPECT_EQ(CheckPageRangeCharacters(u"1x", u"0123456789"), 9);
  EXPECT_EQ(CheckPageNumberText(u"012"), 7);
  EXPECT_EQ(CheckPageNumberText(u"120"), 0);
  EXPECT_EQ(SortPageRanges(nullptr, 3), 2);
}

TEST_F(PageRanges, PerPageEntriesConflictByClass) {
  // Same print type and source, overlapping pages: conflict on the shared pages.
  PerPageEntry two[] = {Entry(u"1-4", 1, 3), Entry(u"3-6", 1, 3)};
  LPWSTR conflicts = nullptr;
  EXPECT_EQ(NormalizePerPageRanges(two, 2, &conflicts), kPageRangeConflict);
  ASSERT_NE(conflicts, nullptr);
  EXPECT_EQ(std::u16string(conflicts), u"3-4");
  FreePageRangeText(conflicts);
  EXPECT_EQ(std::u16string(two[0].szPageRange), u"1-4");  // left unchanged on failure

  // Different print-type classes share pages without conflict; each text is normalised.
  PerPageEntry mixed[] = {Entry(u"4-1", 0, 3), Entry(u"3,2", 1, 3)};
  EXPECT_EQ(NormalizePerPageRanges(mixed, 2, &conflicts), 0);
  // The pointer still held the address freed above, so this also shows that success stores null.
  EXPECT_EQ(conflicts, nullptr);
  EXPECT_EQ(std::u16string(mixed[0].szPageRange), u"1-4");
  EXPECT_EQ(std::u16string(mixed[1].szPageRange), u"2-3");  // touching pages join

  PerPageEntry empty[] = {Entry(u"1", 0, 0), Entry(u"", 0, 0)};
  EXPECT_EQ(NormalizePerPageRanges(empty, 2, &conflicts), kPageRangeBadArgument);
}

TEST_F(PageRanges, SwitchTwoUsesTheClassTable) {
  // Rule 2 compares class numbers, written below as (type A, type B, source A, source B). Print
  // type 0 is class 1, type 1 is class 2 and type 4 is class 3; sources 21 and 22, listed in the
  // rule, are class 2 and source 1 is class 1.
  SetPageRangeConflictRule({2, {21, 22, 0, 0, 0}});
  struct Case {
    int32_t typeA, srcA, setA, typeB, srcB, setB;
    bool conflict;
  } cases[] = {
      {1, 1, 0, 0, 1, 0, true},    // classes (2,1,1,1)
      {1, 21, 0, 1, 22, 0, true},  // (2,2,2,2)
      {1, 21, 0, 1, 1, 0, false},  // (2,2,2,1) is not listed
      {0, 1, 0, 0, 1, 0, true},    // (1,1,1,1)
      {0, 1, 1, 0, 1, 1, false},   // both single-page, neither of class 2
      {4, 1, 0, 4, 1, 0, true},    // (3,3,1,1)
      {4, 1, 0, 0, 1, 0, false},   // (3,1,...) not listed
  };
  for (const auto& c : cases) {
    // Both entries name page 2, so the classes alone decide.
    PerPageEntry e[] = {Entry(u"2", c.typeA, c.srcA, c.setA), Entry(u"2", c.typeB, c.srcB, c.setB)};
    LPWSTR conflicts = nullptr;
    int32_t code = NormalizePerPageRanges(e, 2, &conflicts);
    EXPECT_EQ(code == kPageRangeConflict, c.conflict) << c.typeA << "/" << c.srcA << " vs " << c.typeB << "/" << c.srcB;
    FreePageRangeText(conflicts);
  }
  SetPageRangeConflictRule({7, {0, 0, 0, 0, 0}});
  PerPageEntry any[] = {Entry(u"2", 0, 1), Entry(u"2", 4, 21)};
  LPWSTR conflicts = nullptr;
  EXPECT_EQ(NormalizePerPageRanges(any, 2, &conflicts), kPageRangeConflict);
  FreePageRangeText(conflicts);
}

TEST(PerPageList, ContainerOperations) {
  PerPageEntryList* list = CreatePerPageEntryList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(HasPerPageEntries(list, 0), 0);
  PerPageEntry a = Entry(u"1", 0, 0), b = Entry(u"2", 0, 0, 1), c = Entry(u"3", 0, 0, 1);
  // Only c gets an entry text, so the query with 1 turns true when c joins.
  lstrcpyW(c.szEntryText, u"Tab text");
  ASSERT_EQ(AppendPerPageEntry(list, &a), 1);
  ASSERT_EQ(AppendPerPageEntry(list, &b), 1);
  EXPECT_EQ(HasPerPageEntries(list, 0), 1);
  EXPECT_EQ(HasPerPageEntries(list, 1), 0);  // the set entry has no text
  ASSERT_EQ(AppendPerPageEntry(list, &c), 1);
  EXPECT_EQ(HasPerPageEntries(list, 1), 1);

  SwapPerPageEntries(list, 0, 2);
  EXPECT_EQ(std::u16string(list->pEntries[0].szPageRange), u"3");
  SwapPerPageEntries(list, 1, 1);
  SwapPerPageEntries(list, 0, 3);  // out of range: nothing
  EXPECT_EQ(std::u16string(list->pEntries[2].szPageRange), u"1");

  // The copy has its own array: removing from the original later leaves the copy's count at 3.
  PerPageEntryList* copy = ClonePerPageEntryList(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pEntries, list->pEntries);
  EXPECT_EQ(memcmp(copy->pEntries, list->pEntries, 3 * sizeof(PerPageEntry)), 0);

  RemovePerPageEntry(list, 3);
  RemovePerPageEntry(list, -1);
  EXPECT_EQ(list->nCount, 3u);
  // Removal closes the gap: 3, 2, 1 becomes 2, 1.
  RemovePerPageEntry(list, 0);
  EXPECT_EQ(list->nCount, 2u);
  EXPECT_EQ(std::u16string(list->pEntries[0].szPageRange), u"2");
  EXPECT_EQ(copy->nCount, 3u);

  PerPageEntryList* none = CreatePerPageEntryList();
  PerPageEntryList* noneCopy = ClonePerPageEntryList(none);
  ASSERT_NE(noneCopy, nullptr);
  EXPECT_EQ(noneCopy->nCount, 0u);
  FreePerPageEntryList(noneCopy);
  FreePerPageEntryList(none);
  FreePerPageEntryList(copy);
  FreePerPageEntryList(list);
  FreePerPageEntryList(nullptr);
}
