// The block's watermark found again in the sheet's lists, or replaced by the entry its position
// names, with the fonts checked on both sides.
#include <gtest/gtest.h>

#include <cstring>

#include "caps_fixture.h"
#include "watermarksync.h"

// Stand-in of the dialog services' font check: one face is not installed.
void EnsureFontAvailable(WCHAR* face) {
  if (std::u16string(face) == u"Missing Face") {
    std::memset(face, 0, 64);
    std::memcpy(face, u"Arial", 10);
  }
}

namespace {

WatermarkRecord Mark(const char* key, const char16_t* text, const char16_t* font, SHORT angle) {
  WatermarkRecord r{};
  std::strncpy(r.szKey, key, sizeof(r.szKey) - 1);
  std::memcpy(r.szWmkStr, text, std::char_traits<char16_t>::length(text) * 2);
  std::memcpy(r.szFontName, font, std::char_traits<char16_t>::length(font) * 2);
  r.nAngle = angle;
  r.wSize = 72;
  return r;
}

WatermarkOrderEntry Entry(const char* key, LONG printer) {
  WatermarkOrderEntry e{};
  std::strncpy(e.szKey, key, sizeof(e.szKey) - 1);
  e.bPublic = printer;
  return e;
}

class WatermarkSync : public testing::Test {
 protected:
  void SetUp() override {
    doc = DefaultDoc();
    printer[0] = Mark("Confidential", u"CONFIDENTIAL", u"Arial", 45);
    printer[1] = Mark("Draft", u"DRAFT", u"Missing Face", 0);
    user[0] = Mark("Mine", u"MY COPY", u"Courier New", 30);
    user[1] = Mark("Mine", u"MY OTHER COPY", u"Courier New", 30);  // two records of one key
    order[0] = Entry("Confidential", 1);
    order[1] = Entry("Draft", 1);
    order[2] = Entry("Mine", 0);
    lists = {2, printer, 2, user, 3, order};
  }
  void SetBlock(const WatermarkRecord& r) {
    std::memcpy(doc->WmkInfo_szKey, &r, sizeof(r));
    doc->bWmk = 1;
  }
  std::unique_ptr<DocDMode> doc;
  WatermarkRecord printer[2], user[2];
  WatermarkOrderEntry order[3];
  SheetWatermarkLists lists;
};

TEST_F(WatermarkSync, FoundAgainSetsThePosition) {
  SetBlock(user[1]);
  doc->wWmkListPos = 0;
  EXPECT_TRUE(SyncDModeWatermarkWithLists(lists, doc.get()));
  EXPECT_EQ(doc->wWmkListPos, 2);
  // Fonts are compared after the check: the block with the missing face matches "Draft" and
  // keeps the checked face.
  SetBlock(printer[1]);
  EXPECT_TRUE(SyncDModeWatermarkWithLists(lists, doc.get()));
  EXPECT_EQ(doc->wWmkListPos, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<WatermarkRecord*>(doc->WmkInfo_szKey)->szFontName), u"Arial");
}

TEST_F(WatermarkSync, ReplacedByThePositionsEntry) {
  WatermarkRecord changed = printer[0];
  changed.nAngle = 46;  // no longer any listed watermark
  SetBlock(changed);
  doc->wWmkListPos = 1;
  EXPECT_FALSE(SyncDModeWatermarkWithLists(lists, doc.get()));
  const WatermarkRecord* now = reinterpret_cast<WatermarkRecord*>(doc->WmkInfo_szKey);
  EXPECT_STREQ(now->szKey, "Draft");
  EXPECT_EQ(std::u16string(now->szFontName), u"Arial");
  // A position beyond the order takes the first entry; without a watermark the block takes
  // the entry too.
  doc->wWmkListPos = 9;
  doc->bWmk = 0;
  EXPECT_FALSE(SyncDModeWatermarkWithLists(lists, doc.get()));
  EXPECT_EQ(doc->wWmkListPos, 0);
  EXPECT_STREQ(now->szKey, "Confidential");
  // An empty order changes nothing.
  SheetWatermarkLists empty{};
  doc->wWmkListPos = 5;
  EXPECT_FALSE(SyncDModeWatermarkWithLists(empty, doc.get()));
  EXPECT_EQ(doc->wWmkListPos, 5);
}

}  // namespace
