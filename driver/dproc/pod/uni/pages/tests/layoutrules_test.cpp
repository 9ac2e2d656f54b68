// The Layout page's rules without windows: the chapter text's normal form and its refusals, the
// entries its lists offer, the derived fields written on leaving, and the pictures of its combos.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "layoutpictures.h"
#include "layoutrules.h"
#include "pagerange.h"

namespace {

// Every byte is cleared, so list pointers start null and flags start off. A test then sets just
// the members its rule depends on. The cast to void* lets memset work on a struct type the
// compiler might otherwise warn about.
std::unique_ptr<FeatureRecord> ZeroRecord() {
  auto record = std::make_unique<FeatureRecord>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(FeatureRecord));
  return record;
}

// Works like ZeroRecord. Each field a case does not set reads as 0, so a result can be traced to
// the values in that case.
std::unique_ptr<DocDMode> ZeroDoc() {
  auto doc = std::make_unique<DocDMode>();
  std::memset(static_cast<void*>(doc.get()), 0, sizeof(DocDMode));
  return doc;
}

// The entry starts zeroed and strncpy stops one short of the array's size, so the key stays
// terminated even when a long name is cut.
OptionEntry Row(const char* key) {
  OptionEntry row{};
  row.rowSize = sizeof(OptionEntry);
  std::strncpy(row.key, key, sizeof row.key - 1);
  return row;
}

// Holds copies made by Normalize, so a test can inspect the outcome after the parser's own text
// has been released. An empty offending string means that no offending text was handed back.
struct ChapterOutcome {
  int result;
  std::u16string text;
  std::u16string offending;
};

// NormalizeChapterText rewrites the text in place, so the input is first copied into a zeroed
// buffer, whose remaining zeros terminate it. The input must therefore stay below 256 characters.
// The default limits are page 9999 and 30 ranges.
ChapterOutcome Normalize(const std::u16string& input, LONG maxPage = 9999, LONG maxRanges = 30) {
  WCHAR buffer[256] = {};
  std::copy(input.begin(), input.end(), buffer);
  LPWSTR offending = nullptr;
  ChapterOutcome out;
  out.result = NormalizeChapterText(buffer, 256, maxPage, maxRanges, &offending);
  out.text = buffer;
  if (offending) {
    // The text must be copied before FreePageRangeText, because the pointer belongs to the
    // parser's allocation and may not be used after that call.
    out.offending = offending;
    FreePageRangeText(offending);
  }
  return out;
}

// Ranges are ordered by page and neighbouring pages join: in "7,2,3,4" the pages 2, 3 and 4 become
// "2-4", and 7 moves behind them. An accepted text maps to message 0, which stands for no message.
TEST(LayoutChapterText, AcceptedTextIsSortedAndMerged) {
  const struct {
    std::u16string input, normal;
  } cases[] = {
      {u"5,1-3", u"1-3,5"},
      {u"7,2,3,4", u"2-4,7"},
      {u"9999", u"9999"},
  };
  for (const auto& c : cases) {
    const ChapterOutcome out = Normalize(c.input);
    EXPECT_EQ(out.result, kPageRangeOk) << std::string(c.input.begin(), c.input.end());
    EXPECT_EQ(out.text, c.normal) << std::string(c.input.begin(), c.input.end());
    EXPECT_EQ(ChapterMessageForResult(out.result), 0);
  }
}

TEST(LayoutChapterText, RefusedTextNamesItsMessage) {
  const struct {
    std::u16string input;
    LONG maxPage, maxRanges;
    int message;
  } cases[] = {
      {u"", 9999, 30, 232},       // refused before the parser, not accepted as "no chapters"
      {u"0", 9999, 30, 232},      // page 0
      {u"1,,3", 9999, 30, 232},   // an empty item
      {u"1-x", 9999, 30, 232},    // a character that is no page
      {u"120", 100, 30, 235},     // above the highest page
      {u"1,3,5", 9999, 2, 234},   // more ranges than the parser allows
  };
  for (const auto& c : cases) {
    const ChapterOutcome out = Normalize(c.input, c.maxPage, c.maxRanges);
    EXPECT_NE(out.result, kPageRangeOk) << std::string(c.input.begin(), c.input.end());
    EXPECT_EQ(ChapterMessageForResult(out.result), c.message) << std::string(c.input.begin(), c.input.end());
  }
  // The loop accepts any result other than success, so the exact code for empty text is pinned
  // here.
  EXPECT_EQ(Normalize(u"").result, kPageRangeBadArgument);
  // Results no chapter text above gives: pages another range holds, and a parser that failed.
  EXPECT_EQ(ChapterMessageForResult(kPageRangeConflict), 230);
  EXPECT_EQ(ChapterMessageForResult(kPageRangeNoMemory), 232);
}

// The first call is refused because page 50 exceeds its limit of 10, so the limits have to be put
// back on the failure path too. If the 10 stayed in force, page 500 in the second call would be
// refused.
TEST(LayoutChapterText, ParserLimitsAreRestoredAfterTheCheck) {
  // A strict chapter check must not leave its limits to the next page-range user.
  ASSERT_NE(Normalize(u"50", 10, 30).result, kPageRangeOk);
  WCHAR text[32] = u"500,1-3";
  LPWSTR offending = nullptr;
  EXPECT_EQ(NormalizePageRangeText(text, 32, 0, 32767, &offending), kPageRangeOk);
  EXPECT_EQ(std::u16string(text), u"1-3,500");
}

// A model count is kept from 30 up to 99. Zero, a negative count and 100 fall back to 30, so 99
// and 100 mark the upper edge.
TEST(LayoutChapterText, LimitsFollowTheModel) {
  const struct {
    LONG model, ranges;
  } counts[] = {{0, 30}, {30, 30}, {31, 31}, {99, 99}, {100, 30}, {-5, 30}};
  for (const auto& c : counts) EXPECT_EQ(GetChapterRangeCount(c.model), c.ranges) << c.model;
  // Thirty ranges of four-digit pages with their separators.
  EXPECT_EQ(GetChapterTextLimit(30, 9999), 154);
  // One range of one-digit pages, such as "1-9", needs three characters. Both expected limits
  // equal ranges * (digits + 1) + digits: 30 * 5 + 4 = 154 and 1 * 2 + 1 = 3.
  EXPECT_EQ(GetChapterTextLimit(1, 9), 3);
}

// The three arrays are read by the same index, so a new key needs an entry in each. The lower-case
// last key must behave like "TwoRepeatR_L", which shows that keys are compared without regard to
// case.
TEST(LayoutLists, CombinationEntriesFollowTheSheet) {
  const char* keys[] = {"Normal", "TwoRepeatR_L", "TwoRepeatR_R", "TwoRepeatR_U", "TwoRepeatR_D", "tworepeatr_l"};
  const BOOL portrait[] = {TRUE, FALSE, FALSE, TRUE, TRUE, FALSE};
  const BOOL landscape[] = {TRUE, TRUE, TRUE, FALSE, FALSE, TRUE};
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(IsCombinationRowOffered(Row(keys[i]), SHEET_PORTRAIT), portrait[i]) << keys[i];
    EXPECT_EQ(IsCombinationRowOffered(Row(keys[i]), SHEET_LANDSCAPE), landscape[i]) << keys[i];
  }
}

TEST(LayoutLists, BookletIsNotOfferedOnTheOldestSystem) {
  EXPECT_FALSE(IsDuplexRowOffered(Row("Booklet"), 0));
  EXPECT_TRUE(IsDuplexRowOffered(Row("Booklet"), 1));
  EXPECT_TRUE(IsDuplexRowOffered(Row("Duplex"), 0));
}

// The result points at the caller's own rows, not at a copy, so the list must outlive its use. A
// row with an empty key ends the list: both rows start zeroed, and once the first is named the
// second still serves as the end.
TEST(LayoutLists, BindingEdgesComeFromTheModelListWithoutFourEdgeBinding) {
  auto record = ZeroRecord();
  EXPECT_EQ(GetBindingEdgeRows(nullptr, 0), nullptr);
  EXPECT_EQ(GetBindingEdgeRows(record.get(), 0), nullptr);  // no list
  OptionRowS144 rows[2] = {};
  record->BindingEdge_MFPList = rows;
  EXPECT_EQ(GetBindingEdgeRows(record.get(), 0), nullptr);  // a list with only its end row
  std::strcpy(rows[0].head.key, "LongEdgeLeft");
  EXPECT_EQ(GetBindingEdgeRows(record.get(), 0), &rows[0].head);
  EXPECT_EQ(GetBindingEdgeRows(record.get(), 2), &rows[0].head);
  // The model list is still set at this point, yet the result is null: with BindingEdge on, that
  // list is not a fallback for an orientation outside the tables.
  record->BindingEdge = 1;  // the data file's tables by orientation, none outside the two classes
  EXPECT_EQ(GetBindingEdgeRows(record.get(), 2), nullptr);
  EXPECT_EQ(GetBindingEdgeRows(record.get(), -1), nullptr);
}

// A booklet takes its border from bBookletBorder, sets byNupPages to 0 and passes nBookletOrder
// on. With system class 0 or BookletPrint off, the N-in-1 rules apply instead. A poster ignores
// bNupBorder_ui and follows nPosterMarginLine: 3x3 with the line gives bNupBorder 2 and
// bPosterBorder 1. A border flag of 7 is stored as 1.
TEST(LayoutDerivedFields, WrittenFromTheStyleChoices) {
  struct Case {
    const char* what;
    LONG bNup, nNup, bNupBorder_ui, nPosterMarginLine, nDuplex, nBookletOrder, bBookletBorder;
    BOOL bookletPrint;
    int osClass;
    LONG bNupBorder, byNupPages, byBookletOrder, bPosterBorder;
  };
  const Case cases[] = {
      {"no layout", 0, NUP_4_IN_1, 1, 1, DUPLEX_ONE_SIDED, 2, 1, TRUE, 1, 0, 1, 1, 0},
      {"4-in-1 with border", 1, NUP_4_IN_1, 1, 0, DUPLEX_ONE_SIDED, 2, 1, TRUE, 1, 1, 1, 1, 0},
      {"N-in-1 flag not 0 or 1", 1, NUP_2_IN_1, 7, 0, DUPLEX_TWO_SIDED, 0, 0, TRUE, 1, 1, 1, 1, 0},
      {"N-in-1 code none", 1, NUP_NONE, 1, 0, DUPLEX_ONE_SIDED, 0, 0, TRUE, 1, 0, 1, 1, 0},
      {"booklet", 0, NUP_NONE, 1, 0, DUPLEX_BOOKLET, 2, 1, TRUE, 1, 1, 0, 2, 0},
      {"booklet without reduction", 1, NUP_2_IN_1, 1, 0, DUPLEX_BOOKLET_NO_REDUCTION, 3, 0, TRUE, 2, 0, 0, 3, 0},
      {"booklet on the oldest system", 1, NUP_2_IN_1, 1, 0, DUPLEX_BOOKLET, 2, 0, TRUE, 0, 1, 1, 1, 0},
      {"booklet the model does not make", 0, NUP_NONE, 0, 0, DUPLEX_BOOKLET, 2, 1, FALSE, 1, 0, 1, 1, 0},
      {"poster with margin line", 1, NUP_POSTER_3X3, 1, 1, DUPLEX_ONE_SIDED, 0, 0, TRUE, 1, 2, 1, 1, 1},
      {"poster without margin line", 1, NUP_POSTER_2X2, 1, 0, DUPLEX_ONE_SIDED, 0, 0, TRUE, 1, 0, 1, 1, 0},
      {"poster while the flag is off", 0, NUP_POSTER_4X4, 1, 1, DUPLEX_ONE_SIDED, 0, 0, TRUE, 1, 0, 1, 1, 0},
  };
  auto record = ZeroRecord();
  for (const Case& c : cases) {
    auto doc = ZeroDoc();
    // No case expects 9, so a derived field that the call leaves unwritten fails its check.
    doc->bNupBorder = doc->byNupPages = doc->byBookletOrder = doc->bPosterBorder = 9;  // stale values
    doc->bNup = c.bNup;
    doc->nNup = c.nNup;
    doc->bNupBorder_ui = c.bNupBorder_ui;
    doc->nPosterMarginLine = c.nPosterMarginLine;
    doc->nDuplex = c.nDuplex;
    doc->nBookletOrder = c.nBookletOrder;
    doc->bBookletBorder = c.bBookletBorder;
    // The record is shared by all cases, so this member is set on each pass, while the document is
    // built anew.
    record->BookletPrint = c.bookletPrint;
    SetLayoutDerivedFields(doc.get(), record.get(), c.osClass);
    EXPECT_EQ(doc->bNupBorder, c.bNupBorder) << c.what;
    EXPECT_EQ(doc->byNupPages, c.byNupPages) << c.what;
    EXPECT_EQ(doc->byBookletOrder, c.byBookletOrder) << c.what;
    EXPECT_EQ(doc->bPosterBorder, c.bPosterBorder) << c.what;
  }
}

// In these rows a known code has an even cell for portrait and an odd one for landscape. Poster
// cells move the landscape 3x3 poster from 19 to 25. The codes 6 and 10 get cell 0, even for
// landscape.
TEST(LayoutPictures, CellsAndPairsByCode) {
  const struct {
    LONG code;
    BOOL landscape, posterCells;
    int cell;
  } nup[] = {{NUP_NONE, FALSE, FALSE, 0}, {NUP_2_IN_1, FALSE, FALSE, 2}, {NUP_4_IN_1, TRUE, FALSE, 5},
             {NUP_16_IN_1, TRUE, TRUE, 11}, {NUP_POSTER_2X2, FALSE, FALSE, 16}, {NUP_POSTER_3X3, TRUE, FALSE, 19},
             {NUP_POSTER_3X3, TRUE, TRUE, 25}, {NUP_POSTER_4X4, FALSE, TRUE, 26}, {6, TRUE, FALSE, 0},
             {10, FALSE, FALSE, 0}};
  for (const auto& c : nup) EXPECT_EQ(NupPictureCell(c.code, c.landscape, c.posterCells), c.cell) << c.code;

  const struct {
    LONG code, sheet, mode;
    int image, mask;
  } combination[] = {
      {0, SHEET_PORTRAIT, 0, 965, 966},   {0, SHEET_PORTRAIT, 7, 963, 964},   {0, SHEET_LANDSCAPE, 0, 963, 964},
      {0, SHEET_LANDSCAPE, 7, 965, 966},  {1, SHEET_PORTRAIT, 2, 973, 974},   {2, SHEET_PORTRAIT, 0, 969, 970},
      {4, SHEET_LANDSCAPE, 0, 978, 977},  {7, SHEET_LANDSCAPE, 7, 1145, 1146}, {7, SHEET_LANDSCAPE, 0, 1143, 1144},
      {6, SHEET_PORTRAIT, 0, 178, 180},   {12, SHEET_LANDSCAPE, 7, 178, 180},
  };
  // Image and mask are checked separately because the mask is not always the next number: code 4
  // has 978 with mask 977. For code 0, mode 7 swaps the portrait and landscape pairs. Codes 6 and
  // 12 share the pair 178 and 180 although their sheets and modes differ.
  for (const auto& c : combination) {
    const StripPicture p = CombinationPicture(c.code, c.sheet, c.mode);
    EXPECT_EQ(p.image, c.image) << c.code << "/" << c.sheet << "/" << c.mode;
    EXPECT_EQ(p.mask, c.mask) << c.code << "/" << c.sheet << "/" << c.mode;
  }
}

}  // namespace
