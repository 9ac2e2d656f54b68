// The language-code table, the paper size lookup by paper id and the small number and bitmap
// helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "featurerecord.h"
#include "smallutils.h"
#include "waitcursor.h"
#include "wingdi.h"

namespace {

// Lookup goes by the whole id, not by its primary language: 1033 is 0x409, whose low ten bits are
// 9, yet it must give "EN-US" while plain 9 gives "EN".
TEST(LanguageCodes, ExactIdsInTableOrder) {
  const struct {
    LONG id;
    const char* code;
  } cases[] = {{1033, "EN-US"}, {9, "EN"}, {2057, "EN-GB"}, {17, "JA"}, {2052, "ZH-CN"},
               {1028, "ZH-TW"}, {1046, "PT-BR"}, {2070, "PT-PT"}, {22, "PT"}, {15, "IS"},
               {1, "AR"}, {80, "MN"}};
  for (const auto& c : cases) {
    ASSERT_NE(GetLanguageCodeText(c.id), nullptr) << c.id;
    EXPECT_STREQ(GetLanguageCodeText(c.id), c.code) << c.id;
  }
  // Absent ids, and full ids whose primary language is in the table, find nothing.
  for (LONG id : {4, 0, -1, 1031, 1036, 65535}) EXPECT_EQ(GetLanguageCodeText(id), nullptr) << id;

  // The sets drop repeats, so sizes equal to the count prove that no id and no code stands in the
  // table twice. A row added to the table changes all three numbers.
  DWORD count = 0;
  const LanguageCode* table = LanguageCodeTable(&count);
  EXPECT_EQ(count, 49u);
  std::set<LONG> ids;
  std::set<std::string> codes;
  for (DWORD i = 0; i < count; ++i) {
    ids.insert(table[i].id);
    codes.insert(table[i].code);
  }
  EXPECT_EQ(ids.size(), 49u);
  EXPECT_EQ(codes.size(), 49u);
}

// The answer is the length of the longer of the two decimal texts: -50 takes three characters and
// 7 takes one, so 3.
TEST(MaxDigits, CountsTheMinusSign) {
  EXPECT_EQ(GetMaxDigits(-5, 12), 2);
  EXPECT_EQ(GetMaxDigits(-50, 7), 3);
  EXPECT_EQ(GetMaxDigits(0, 0), 1);
  EXPECT_EQ(GetMaxDigits(99999, -1), 5);
  // The lowest 32-bit value is ten digits and a sign, 11 in all. It has no positive counterpart in
  // 32 bits, so a plain negation before counting would overflow.
  EXPECT_EQ(GetMaxDigits(-2147483647 - 1, 1), 11);
}

class PaperLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroing leaves the third row blank behind the two filled ones; the record gets only a
    // pointer to the rows and no count.
    std::memset(papers_, 0, sizeof papers_);
    std::strcpy(papers_[0].head.key, "A4");
    papers_[0].head.value = 9;
    papers_[0].width = 2100;
    papers_[0].length = 2970;
    papers_[0].marginLeft = 42;
    papers_[0].marginBottom = 43;
    // This row keeps zero margins, so a lookup of 1022 that fell back to the user margins 1 to 4
    // would show.
    std::strcpy(papers_[1].head.key, "Odd");
    papers_[1].head.value = 1022;
    papers_[1].width = 1000;
    papers_[1].length = 2000;
    record_.PaperSizeList = papers_;
    record_.UserPaperMarginLeft = 1;
    record_.UserPaperMarginTop = 2;
    record_.UserPaperMarginRight = 3;
    record_.UserPaperMarginBottom = 4;
    std::memset(&doc_, 0, sizeof doc_);
    // Each size pair has numbers of its own, so a result tells which pair it was read from.
    doc_.sizInUserDefPaperMM_cx = 1111;
    doc_.sizInUserDefPaperMM_cy = 2222;
    doc_.sizOutUserDefPaperMM_cx = -300;  // a negative width stays negative
    doc_.sizOutUserDefPaperMM_cy = 3333;
    doc_.sizServerPaper_cx = 555;
    doc_.sizServerPaper_cy = 666;
    doc_.sizOutPaper_cx = 777;
    doc_.sizOutPaper_cy = 888;
  }
  bool Look(LONG id, BOOL output) {
    // No case expects -7, so an output that still holds it was not written.
    size_[0] = size_[1] = -7;
    std::fill(margins_, margins_ + 4, -7);
    return GetPaperSizeAndMarginsOf(&record_, &doc_, id, output, size_, margins_);
  }
  PaperSizeRow papers_[3];
  FeatureRecord record_{};
  DocDMode doc_;
  LONG size_[2];
  LONG margins_[4];
};

// 256 picks the input or output user size by the flag. 0x1009 is not in the list, yet succeeds
// with the server paper size. Only sizes from the list bring their row's margins; the others take
// the user margins.
TEST_F(PaperLookup, ByPaperId) {
  const struct {
    LONG id;
    BOOL output;
    LONG w, l;
    LONG left, bottom;
  } cases[] = {
      {256, FALSE, 1111, 2222, 1, 4}, {256, TRUE, -300, 3333, 1, 4},
      {512, FALSE, 555, 666, 1, 4},   {1021, TRUE, 777, 888, 1, 4},
      {0x1009, FALSE, 555, 666, 1, 4}, {9, FALSE, 2100, 2970, 42, 43},
      {1022, TRUE, 1000, 2000, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Look(c.id, c.output)) << c.id;
    EXPECT_EQ(size_[0], c.w) << c.id;
    EXPECT_EQ(size_[1], c.l) << c.id;
    EXPECT_EQ(margins_[0], c.left) << c.id;
    EXPECT_EQ(margins_[3], c.bottom) << c.id;
  }
  // An id neither the document nor the list knows leaves the outputs untouched.
  EXPECT_FALSE(Look(511, FALSE));
  EXPECT_EQ(size_[0], -7);
  EXPECT_EQ(margins_[2], -7);
  // No model: nothing is known.
  EXPECT_FALSE(GetPaperSizeAndMarginsOf(nullptr, &doc_, 9, FALSE, size_, margins_));
}

TEST(BitmapSize, WidthLowHeightHigh) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 37, 21);
  ASSERT_NE(bitmap, nullptr);
  // The height is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  EXPECT_EQ(GetBitmapSize(bitmap), (21ull << 32) | 37u);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(GetBitmapSize(nullptr), 0u);
  // A brush is a live GDI handle of the wrong kind, so a null check alone would not give the 0
  // expected here.
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(GetBitmapSize(reinterpret_cast<HBITMAP>(brush)), 0u);
  DeleteObject(brush);
}

}  // namespace

// The wait cursor: nested adds keep it, the last remove puts back the cursor shown before the
// first add, and an object that goes while counting puts it back too.
TEST(WaitCursorNesting, RestoresTheCursorShownBefore) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, wait);
  SetCursor(arrow);
  {
    WaitCursor cursor;
    cursor.Add(1);
    cursor.Add(1);
    EXPECT_EQ(GetCursor(), wait);
    cursor.Add(-1);
    EXPECT_EQ(GetCursor(), wait);
    cursor.Add(-1);
    EXPECT_EQ(GetCursor(), arrow);
    // The count itself has to be checked: from -1, the later add of 2 would reach 1 and still show
    // the wait cursor.
    cursor.Add(-1);  // below 0: stays 0
    EXPECT_EQ(cursor.Count(), 0);
    EXPECT_EQ(GetCursor(), arrow);
    // The count is still 2 when the scope closes, so only the destructor can bring the arrow back.
    cursor.Add(2);
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
}
