// The watermark list read from a "Watermark" section of 80-byte entries, built here byte by
// byte, and the no-watermark record completed from the default document block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "featurerecord.h"
#include "model_texts.h"
#include "privatedevmode.h"
#include "watermarklists.h"
#include "wstr.h"

namespace {

// Values of one entry before layout. An empty title, text or font is stored as offset 0, with no
// text behind it; the key is always written.
struct Entry {
  std::string key;
  std::u16string title, text, font;
  SHORT style, size, angle;
  LONG x, y;
  SHORT frame;
  BYTE background, firstPage, multiStamp;
};

// A data file with one section "Watermark": head, section header, descriptor, entry offsets,
// entries, then the texts.
std::vector<BYTE> WatermarkFile(const std::vector<Entry>& entries) {
  // The fixed part takes 72 bytes, then come 4 bytes of offset and 80 bytes of entry for each
  // item. With three entries the texts start at 72 + 12 + 240 = 324.
  std::vector<BYTE> f(72 + 4 * entries.size() + 80 * entries.size(), 0);
  // Positions are indexes, not kept pointers, because appending a text can move the vector's
  // storage. A text offset passed as the argument is worked out before the address is taken here.
  auto put32 = [&](size_t at, DWORD v) { std::memcpy(&f[at], &v, 4); };
  auto put16 = [&](size_t at, SHORT v) { std::memcpy(&f[at], &v, 2); };
  auto narrow = [&](const std::string& s) {
    const DWORD at = static_cast<DWORD>(f.size());
    f.insert(f.end(), s.begin(), s.end());
    f.push_back(0);
    return at;
  };
  // The added zero unit becomes a two-byte terminator. Nothing aligns the texts: after the key
  // "WM_A" at 324 with its terminator, the first title starts at the odd offset 329.
  auto wide = [&](const std::u16string& s) {
    const DWORD at = static_cast<DWORD>(f.size());
    for (char16_t c : s + u'\0') {
      f.push_back(static_cast<BYTE>(c & 0xFF));
      f.push_back(static_cast<BYTE>(c >> 8));
    }
    return at;
  };
  // Offset 4 points to the descriptor at 60, which holds the entry count and, at 68, the position
  // of the offset table. The name's terminator comes from the zero fill.
  put32(4, 60);
  std::memcpy(&f[8], "Watermark", 9);
  put32(60, static_cast<DWORD>(entries.size()));
  put32(68, 72);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const size_t at = 72 + 4 * entries.size() + 80 * i;
    put32(72 + 4 * i, static_cast<DWORD>(at));
    put32(at + 0, narrow(e.key));
    put32(at + 20, e.title.empty() ? 0 : wide(e.title));
    put32(at + 32, e.text.empty() ? 0 : wide(e.text));
    put32(at + 44, e.font.empty() ? 0 : wide(e.font));
    put16(at + 48, e.style);
    put16(at + 52, e.size);
    put16(at + 60, e.angle);
    put32(at + 64, static_cast<DWORD>(e.x));
    put32(at + 68, static_cast<DWORD>(e.y));
    put16(at + 72, e.frame);
    f[at + 76] = e.background;
    f[at + 77] = e.firstPage;
    f[at + 78] = e.multiStamp;
  }
  return f;
}

// Answers null when the file can't be written; otherwise the caller closes what the open call
// gives. The stream is closed first so that the buffered bytes are on disk before the driver's
// reader opens the file.
DriverDataFile* OpenBytes(const std::vector<BYTE>& bytes, const char* name) {
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path dir = std::filesystem::path(root ? root : "/tmp") / "watermarks";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
}

class WatermarkList : public ::testing::Test {
 protected:
  // The default document block and the watermark lists outlive a test, so the block is saved here
  // and put back in TearDown, and the lists are reset on both sides.
  void SetUp() override {
    saved_ = DefaultDocDMode();
    ResetWatermarkLists();
  }
  void TearDown() override {
    DefaultDocDMode() = saved_;
    ResetWatermarkLists();
  }
  DocDMode saved_;
};

TEST_F(WatermarkList, ReadsTheRecordsAndTheNoWatermarkName) {
  // These must be set before the load, which takes them over. They differ from the entries on
  // purpose: WM_A has background 1 against 0 here, and wm_none has first page 0 against 1, so each
  // check shows its source.
  DefaultDocDMode().WmkInfo_crColor = 0x123456;
  DefaultDocDMode().WmkInfo_bBkGrnd = 0;
  DefaultDocDMode().WmkInfo_bFstPg = 1;
  const std::u16string longText(140, u'x');
  DriverDataFile* file = OpenBytes(
      WatermarkFile({{"WM_A", u"Title A", u"Text A", u"Serif", 2, 60, -30, 5, -6, 3, 1, 1, 0},
                     {"wm_none", u"No Watermark", u"", u"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {"WM_B", u"Title B", longText, u"", 1, 72, 0, 0, 0, 1, 0, 0, 1}}),
      "watermarks.qdt");
  ASSERT_NE(file, nullptr);
  FeatureRecord record{};
  LoadWatermarkList(file, record);
  // Closed before the checks, so the lists must hold their own copies of the texts.
  CloseDriverDataFile(file);

  const WatermarkLists& w = Watermarks();
  EXPECT_EQ(std::u16string(w.noneName), u"No Watermark");
  const WatermarkRecord& a = w.records[0];
  EXPECT_STREQ(a.szKey, "WM_A");
  EXPECT_EQ(std::u16string(a.szWmkTitle), u"Title A");
  EXPECT_EQ(std::u16string(a.szWmkStr), u"Text A");
  EXPECT_EQ(std::u16string(a.szFontName), u"Serif");
  EXPECT_EQ(a.nStyle, 2);
  EXPECT_EQ(a.wSize, 60);
  EXPECT_EQ(a.nAngle, -30);
  EXPECT_EQ(a.ptWmkPosX, 5);
  EXPECT_EQ(a.ptWmkPosY, -6);
  EXPECT_EQ(a.wFrame, 3);
  EXPECT_EQ(a.bBkGrnd, 1);
  EXPECT_EQ(a.bFstPg, 1);
  EXPECT_EQ(a.crColor, 0x123456);  // the colour is the default document's
  // The no-watermark entry takes no record; a long text is cut to the field.
  EXPECT_STREQ(w.records[1].szKey, "WM_B");
  // WM_B is third in the file but second in the records, and its 140 characters come out as 128.
  EXPECT_EQ(std::u16string(w.records[1].szWmkStr), longText.substr(0, 128));
  EXPECT_EQ(w.records[1].bMultiStamp, 1);
  // The record after the last one read has an empty key, which shows that no built-in record
  // remains there.
  EXPECT_EQ(w.records[2].szKey[0], '\0');
  // The no-watermark record takes the default document's colour and switches and the font.
  EXPECT_EQ(w.none.crColor, 0x123456);
  EXPECT_EQ(w.none.bBkGrnd, 0);
  EXPECT_EQ(w.none.bFstPg, 1);
  EXPECT_EQ(std::u16string(w.none.szFontName), u"Arial");
}

TEST_F(WatermarkList, WithoutTheSectionTheBuiltInListStays) {
  FeatureRecord record{};
  record.CopyProtect = 256;  // the driver's copy protect takes the watermark font
  // Cleared first, so that the font name found after the load can only have been put there by it.
  std::memset(DefaultDocDMode().szCPFontName, 0, sizeof DefaultDocDMode().szCPFontName);
  LoadWatermarkList(nullptr, record);
  EXPECT_STREQ(Watermarks().records[0].szKey, "WM_001");
  EXPECT_STREQ(Watermarks().records[5].szKey, "WM_006");
  EXPECT_EQ(std::u16string(Watermarks().noneName), u"<None>");
  EXPECT_EQ(std::u16string(DefaultDocDMode().szCPFontName), u"Arial");

  // A section without entries empties the list.
  DriverDataFile* file = OpenBytes(WatermarkFile({}), "empty.qdt");
  ASSERT_NE(file, nullptr);
  LoadWatermarkList(file, FeatureRecord{});
  CloseDriverDataFile(file);
  EXPECT_EQ(Watermarks().records[0].szKey[0], '\0');
}

}  // namespace
