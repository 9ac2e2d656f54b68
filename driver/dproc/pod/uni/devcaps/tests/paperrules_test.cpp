// The effective output paper, the country default paper, the custom papers a form may stand
// beside, and the layout adjusters with the automatic zoom.
#include <gtest/gtest.h>

#include <cstring>

#include "adjusters.h"
#include "caps_fixture.h"
#include "custompaper.h"
#include "featureswitches.h"
#include "outpaper.h"

namespace {

class PaperRules : public testing::Test {
 protected:
  void SetUp() override {
    ResetSwitches();
    doc = DefaultDoc();
  }
  FeatureRecord* rec() { return Model().record; }
  std::unique_ptr<DocDMode> doc;
};

TEST_F(PaperRules, EffectiveOutputPaperCode) {
  struct Row {
    LONG input, output, profileIndex, profilePaper, effective;
  } rows[] = {
      {9, 357, 0, 0, 9},       {9, 356, 0, 0, 9},        {9, 358, 0, 0, 8},     // A4 doubled is A3
      {1, 358, 0, 0, 1},       {256, 358, 0, 0, 256},    {0x1003, 358, 0, 0, 0x1003},
      {3000, 358, 0, 0, 3000}, {9, 2359, 3, 256, 512},   {9, 2359, 3, 11, 11},
      {9, 2359, 0, 11, 9},     {9, 11, 0, 0, 11},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ResolveOutPaperCode(rec(), r.input, r.output, r.profileIndex, r.profilePaper), r.effective)
        << r.input << " " << r.output;
}

TEST_F(PaperRules, EffectiveOutputPaperSize) {
  LONG w = 0, l = 0;
  doc->nPaperSize = 9, doc->nOutPaperSize = 8;
  ASSERT_TRUE(GetEffectiveOutPaperSize(rec(), doc.get(), &w, &l));
  EXPECT_EQ(w, 2970);
  EXPECT_EQ(l, 4200);
  // A custom input doubled: the server size turned and doubled.
  doc->nPaperSize = 0x1002, doc->nOutPaperSize = 358;
  doc->sizServerPaper_cx = 2100, doc->sizServerPaper_cy = 2970;
  ASSERT_TRUE(GetEffectiveOutPaperSize(rec(), doc.get(), &w, &l));
  EXPECT_EQ(w, 2970);
  EXPECT_EQ(l, 4200);
  doc->nPaperSize = 9, doc->nOutPaperSize = 0x1002;
  doc->sizOutPaper_cx = 1000, doc->sizOutPaper_cy = 1500;
  ASSERT_TRUE(GetEffectiveOutPaperSize(rec(), doc.get(), &w, &l));
  EXPECT_EQ(w, 1000);
  doc->nOutPaperSize = 256, doc->sizOutUserDefPaperMM_cx = 1234, doc->sizOutUserDefPaperMM_cy = 2345;
  ASSERT_TRUE(GetEffectiveOutPaperSize(rec(), doc.get(), &w, &l));
  EXPECT_EQ(l, 2345);
  doc->nOutPaperSize = 3000;
  EXPECT_FALSE(GetEffectiveOutPaperSize(rec(), doc.get(), &w, &l));
}

TEST_F(PaperRules, LayoutPagePaper) {
  LayoutPaperRecord paper;
  doc->nPaperSize = 9, doc->nOutPaperSize = 357, doc->nDuplex = 3;
  rec()->BookletPrint = 1;  // the driver makes the booklet: no page paper
  EXPECT_FALSE(GetLayoutOutPaperRecord(rec(), doc.get(), &paper));
  rec()->BookletPrint = 0;
  ASSERT_TRUE(GetLayoutOutPaperRecord(rec(), doc.get(), &paper));
  EXPECT_EQ(paper.width, 1480);  // A4's half-size link
  EXPECT_EQ(paper.length, 2100);
  EXPECT_EQ(paper.margins[1], 43);  // the margins of A4's own row
  doc->nPaperSize = 11;  // A5 has no half-size link
  EXPECT_FALSE(GetLayoutOutPaperRecord(rec(), doc.get(), &paper));
  doc->nPaperSize = 256, doc->sizPaper_cx = 2000, doc->sizPaper_cy = 3001;
  ASSERT_TRUE(GetLayoutOutPaperRecord(rec(), doc.get(), &paper));
  EXPECT_EQ(paper.width, 1500);
  EXPECT_EQ(paper.length, 2000);
  EXPECT_EQ(paper.margins[3], 33);  // the user paper's row
}

TEST_F(PaperRules, CountryDefaultPaper) {
  CHAR key[32];
  FindDefaultPaperKeyByCountry(rec(), Model().file, key, sizeof(key));
  LONG country = GetUserCountryCode();
  EXPECT_STREQ(key, country == 1 ? "Letter" : "A4") << country;  // A4 is the file's default

  // A model whose papers name no country and whose list has no default: no key, and the
  // defaults keep their paper while the user sizes and units are rewritten.
  DriverDataFile* bare = CompileToFile("bare.qdt",
                                       "section PaperSize paper\n"
                                       "B5 \"B5\" id=13 size=1820,2570 margins=1,1,1,1 marginflag=1 command=\"B5\"\n");
  FeatureRecord* record = LoadFeatureRecord(bare);
  ASSERT_TRUE(record);
  EXPECT_EQ(GetDataFileDefaultPaperCode(bare), -1);
  FindDefaultPaperKeyByCountry(record, bare, key, sizeof(key));
  EXPECT_STREQ(key, "");
  auto image = DefaultDoc();
  image->nPaperSize = 1, image->sizPaper_cx = 2159, image->sizPaper_cy = 2794;
  image->sizInUserDefPaperMM_cx = 1;
  BOOL inches = 7;
  SetDefaultPaperGlobals(record, &inches, bare, image.get());
  EXPECT_EQ(image->nPaperSize, 1);
  EXPECT_EQ(image->sizInUserDefPaperMM_cx, 2159);
  EXPECT_EQ(image->sizOutUserDefPaperMM_cy, 2794);
  EXPECT_EQ(image->sizInUserDefPaperIN_cx, (2159 * 100 + 127) / 254);  // not an "MFP" figure model
  EXPECT_EQ(inches, IsUserMeasureInch());
  EXPECT_EQ(GetDefaultPaperCode(), 1);
  FreeFeatureRecord(record);
  CloseDriverDataFile(bare);

  // The fixture's default A4 (code from the data file) is laid over the image.
  if (country != 1) {
    auto a4 = DefaultDoc();
    a4->nPaperSize = 1;
    SetDefaultPaperGlobals(rec(), nullptr, Model().file, a4.get());
    EXPECT_EQ(a4->nPaperSize, 9);
    EXPECT_EQ(a4->rcMargin_bottom, 45);
  }
}

FORM_INFO_1W Form(const char16_t* name, LONG w, LONG l) {
  FORM_INFO_1W f{};
  f.pName = const_cast<LPWSTR>(name);
  f.Size = {w, l};
  return f;
}

TEST_F(PaperRules, FormsAdmittedAsPapers) {
  auto list = std::make_unique<CustomPaperData>();
  std::memset(list.get(), 0, sizeof(CustomPaperData));
  list->userCount = 1;
  std::memcpy(list->entries[0].name, u"My Banner", 20);
  list->deviceCount = 1;
  std::memcpy(list->entries[1].name, u"Device Card", 24);
  struct Row {
    const char16_t* name;
    LONG w, l;
    LONG largerThanW, storedDevicePapers;
    BOOL accepted;
    LONG fits;
  } rows[] = {
      {u"Form 200x300", 200000, 300000, 0, 0, 1, 1},   // user range
      {u"A4", 210000, 297000, 0, 0, 0, 0},             // the name of a data-file paper
      {u"Wide", 297000, 210000, 1, 0, 0, 0},           // length below width refused
      {u"Wide", 297000, 210000, 0, 0, 1, 1},
      {u"Small A5", 148000, 210000, 0, 0, 1, 1},
      {u"Tiny", 90000, 100000, 0, 0, 0, 0},            // outside every range and no listed size
      {u"Banner", 300000, 900000, 0, 0, 1, 1},         // long-length range
      {u"My Banner", 300000, 900000, 0, 0, 0, 0},      // a user custom paper's name
      {u"Device Card", 200000, 300000, 0, 0, 1, 1},    // device papers count only with type 2
      {u"Device Card", 200000, 300000, 0, 1, 0, 0},
  };
  for (const Row& r : rows) {
    rec()->Paper_L_LargerThan_W = r.largerThanW;
    rec()->DeviceCustomPaperDlgOpen = r.storedDevicePapers ? 2 : 1;
    FORM_INFO_1W form = Form(r.name, r.w, r.l);
    LONG fits = -1;
    EXPECT_EQ(IsCustomPaperAcceptable(rec(), list.get(), &form, &fits), r.accepted) << Utf16ToUtf8(r.name);
    EXPECT_EQ(fits, r.fits) << Utf16ToUtf8(r.name);
  }
  // A form exactly the size of a data-file paper outside every custom range is admitted by the
  // listed size, without the fits flag.
  rec()->UserPaper_Width = {2200, 3300};
  FORM_INFO_1W a5 = Form(u"Like A5", 148000, 210000);
  LONG fits = -1;
  EXPECT_TRUE(IsCustomPaperAcceptable(rec(), nullptr, &a5, &fits));
  EXPECT_EQ(fits, 0);
}

TEST_F(PaperRules, DevicePapersMergedBehindTheUserPapers) {
  auto list = std::make_unique<CustomPaperData>();
  std::memset(list.get(), 0, sizeof(CustomPaperData));
  list->userCount = 2;
  auto device = std::make_unique<DeviceCustomPaperData>();
  std::memset(device.get(), 0, sizeof(DeviceCustomPaperData));
  device->count = 300;  // more than the block holds: only its 20 entries are read
  for (int i = 0; i < DEVICE_CUSTOM_PAPER_COUNT; ++i) {
    std::snprintf(device->entries[i].name, 48, "Card %c 12345678901234567890123456789012345", 'A' + i);
    device->entries[i].width = 1000 + i;
    device->entries[i].length = 2000;
    device->entries[i].paperId = static_cast<WORD>(521 + i);
  }
  MergeDeviceCustomPapers(rec(), list.get(), device.get());
  EXPECT_EQ(list->deviceCount, 20);
  const CustomPaperEntry& e = list->entries[2 + 19];
  EXPECT_EQ(e.paperId, 540);
  EXPECT_EQ(e.width, 101900);
  EXPECT_EQ(e.areaRight, 101900);
  EXPECT_EQ(e.areaLeft, 0);
  EXPECT_EQ(std::u16string(e.name).size(), 34u);  // names cut to 34 characters
  EXPECT_EQ(e.name[5], u'T');
  // With type 2 the stored list is the device's own and stays as it is.
  rec()->DeviceCustomPaperDlgOpen = 2;
  list->deviceCount = 0;
  MergeDeviceCustomPapers(rec(), list.get(), device.get());
  EXPECT_EQ(list->deviceCount, 0);
  // Counts beyond the 509 entries are cut when read.
  list->userCount = 600;
  list->deviceCount = 5;
  EXPECT_EQ(CustomPaperUserCount(list.get()), 509u);
  EXPECT_EQ(CustomPaperDeviceCount(list.get()), 0u);
  list->userCount = -3;
  EXPECT_EQ(CustomPaperUserCount(list.get()), 0u);
}

TEST_F(PaperRules, LayoutAdjusters) {
  struct NupRow {
    LONG orientation, nNup, before, after;
  } nupRows[] = {
      {1, 1, 3, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}, {1, 1, 5, 0}, {2, 1, 3, 3}, {2, 1, 1, 3},
      {2, 1, 0, 2}, {1, 2, 6, 6}, {1, 2, 1, 4}, {1, 7, 3, 3}, {1, 6, 3, 3},
  };
  for (const NupRow& r : nupRows) {
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bNup = 1;
    doc->nNup = static_cast<uint8_t>(r.nNup);
    doc->nPageLayout = static_cast<uint8_t>(r.before);
    EXPECT_EQ(ConvertNupLayoutForSheet(doc.get()), r.before != r.after);
    EXPECT_EQ(doc->nPageLayout, r.after) << r.orientation << " " << r.nNup << " " << r.before;
  }
  struct OrderRow {
    LONG orientation, before, after;
  } orderRows[] = {{1, 3, 1}, {1, 4, 2}, {1, 2, 2}, {1, 0, 1}, {2, 1, 3}, {2, 2, 4}, {2, 0, 3}, {2, 4, 4}};
  for (const OrderRow& r : orderRows) {
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->nBookletOrder = static_cast<uint8_t>(r.before);
    ConvertBookletOrderForSheet(doc.get());
    EXPECT_EQ(doc->nBookletOrder, r.after) << r.orientation << " " << r.before;
  }
  doc->bNup = 0;
  struct ModeRow {
    LONG orientation, before, after;
  } modeRows[] = {{1, 2, 4}, {1, 3, 5}, {1, 4, 4}, {2, 4, 2}, {2, 5, 3}, {2, 2, 2}, {1, 7, 7}};
  for (const ModeRow& r : modeRows) {
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bLayout = 0;
    doc->nLayoutMode = static_cast<uint8_t>(r.before);
    ConvertLayoutModeForSheet(rec(), doc.get());
    EXPECT_EQ(doc->nLayoutMode, r.after) << r.orientation << " " << r.before;
  }
}

TEST_F(PaperRules, StapleFollowsTheBindingEdge) {
  OptionRowS288 staples[3] = {};
  staples[0].head.rowSize = staples[1].head.rowSize = staples[2].head.rowSize = sizeof(OptionRowS288);
  std::strcpy(staples[0].head.key, "OneStapleLeft");
  staples[0].head.value = 2;
  LONG groups[12] = {0, 0, 0, 0, 1, 0, 5, 0, 1, 0, 6, 0};  // edge 16 gives 5, edge 17 gives 6
  std::memcpy(staples[0].finishingPositions, groups, sizeof(groups));
  std::strcpy(staples[1].head.key, "Other");
  staples[1].head.value = 9;
  rec()->StapleList = staples;
  doc->nOrientation = 1, doc->bNup = 0, doc->nStapleMode = 2;
  doc->nBinding = 15;
  EXPECT_FALSE(ConvertStaplePositionForSheet(rec(), doc.get()));
  doc->nBinding = 17;
  EXPECT_TRUE(ConvertStaplePositionForSheet(rec(), doc.get()));
  EXPECT_EQ(doc->nStapleMode, 6);
  doc->nStapleMode = 9;
  EXPECT_FALSE(ConvertStaplePositionForSheet(rec(), doc.get()));
}

TEST_F(PaperRules, FitZoom) {
  doc->nPaperSize = 9;  // A4: 2100 x 2970, margins 42, 43, 44, 45
  doc->bLayout = 0, doc->nDuplex = 1, doc->bMusenToji = 0;
  doc->nOutPaperSize = 358;
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 100);
  doc->nOutPaperSize = 357;
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 100);
  doc->nOutPaperSize = 8;  // A3: (2970 - 84) / (2100 - 86) and (4200 - 84) / (2970 - 88)
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 143);
  doc->nOutPaperSize = 11;  // A5
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 70);
  doc->bLayout = 1, doc->nLayoutMode = 7;  // half the A4 sheet
  doc->nOutPaperSize = 357;
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 48);
  doc->nPaperSize = 3000;  // an unknown paper
  EXPECT_EQ(ComputeFitZoom(rec(), doc.get()), 100);
  EXPECT_EQ(ScaleToFitPercent(100, 100, 0, 50), 100);
}

}  // namespace
