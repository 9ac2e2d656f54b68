// Range getters over their static defaults, the data file and the model record; the
// check-state image list cut from its strips.
#include <gtest/gtest.h>

#include "driverdatafile.h"
#include "rangegetters.h"
#include "testsupport.h"
#include "wingdi.h"
#include "wstr.h"

namespace {

// Loads the ranges of the test's edge-case data file.
bool LoadEdgeModelRanges() {
  const std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") +
                           "/uiprc_dialogs_edge.qdt";
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
  if (!file) return false;
  LoadRangeGlobals(file);
  CloseDriverDataFile(file);
  return true;
}

TEST(RangeGetters, StaticDefaultsThenTheDataFile) {
  ModelFixture model;
  ResetRangeGlobals();
  EXPECT_EQ(GetBindShiftFrontMin(), 0);
  EXPECT_EQ(GetBindShiftFrontMax(), 50);
  EXPECT_EQ(GetDivideFinishMax(), 9999);
  EXPECT_EQ(GetImgShiftMFPFrontOMax(), 500);
  EXPECT_EQ(GetImgShiftMFPBackHMax(), 2500);
  ASSERT_TRUE(LoadEdgeModelRanges());
  EXPECT_EQ(GetDivideFinishMin(), 2);
  EXPECT_EQ(GetDivideFinishMax(), 500);
  EXPECT_EQ(GetImgShiftMFPFrontOMax(), 400);  // the data file's value times ten
  EXPECT_EQ(GetBindShiftFrontMax(), 50);  // the field's edit-rule section doubles as its range
  EXPECT_EQ(GetTABImageShiftMin(), 100);       // absent: the default stays
  ResetRangeGlobals();
}

// A shift range beyond what its two stored fields hold would wrap on store: it is held to the
// last value both fields keep (832.2 mm in 0.1 mm beside 0.001 inch, 327.67 mm in 0.01 mm).
TEST(RangeGetters, ShiftRangesHeldToWhatTheirFieldsStore) {
  ModelFixture model;
  ResetRangeGlobals();
  struct Case {
    LPCSTR key;
    LONG low, high;  // before the data file, then after it
    LONG fileLow, fileHigh;
  } cases[] = {
      {"ImgShiftMFP_FrontH", 0, 2500, 0, 8322},           // 900 mm
      {"ImgShiftPOD_FrontV", -2500, 2500, -8322, 8322},   // 5,000,000 mm, past 32 bits when scaled
      {"ImgShiftPOD_FrontI", -25000, 25000, -32767, 30000},
      {"ImgShiftPOD_BackH", -2500, 2500, -2500, 2500},    // ends crossed: the default stays
      {"ImgShiftMFP_FrontO", 0, 500, 0, 400},              // inside what the fields hold: as given
  };
  for (const Case& c : cases) {
    LONG low = 1, high = 1;
    ASSERT_TRUE(GetShiftRangeByKey(c.key, &low, &high)) << c.key;
    EXPECT_EQ(low, c.low) << c.key;
    EXPECT_EQ(high, c.high) << c.key;
  }
  ASSERT_TRUE(LoadEdgeModelRanges());
  for (const Case& c : cases) {
    LONG low = 1, high = 1;
    GetShiftRangeByKey(c.key, &low, &high);
    EXPECT_EQ(low, c.fileLow) << c.key;
    EXPECT_EQ(high, c.fileHigh) << c.key;
  }
  EXPECT_EQ(GetImgShiftPODFrontIMax(), 30000);
  EXPECT_FALSE(GetShiftRangeByKey("BindShift_Front", nullptr, nullptr));
  ResetRangeGlobals();
}

TEST(RangeGetters, FixedAndRecordRanges) {
  ModelFixture model;
  EXPECT_EQ(GetColMatchingSaturationMin(), -9);
  EXPECT_EQ(GetOffsetSortOnSheetsMax(), 65535);
  EXPECT_EQ(GetDevOvlBackDensityMin(), 20);
  model.record->ColAdj_BrightnessRange = {12, -12};
  EXPECT_EQ(GetColAdjBrightnessMin(5), -10);
  EXPECT_EQ(GetColAdjBrightnessMin(0), -12);
  EXPECT_EQ(GetColAdjBrightnessMax(5), 10);
  model.record->ZoomRange = {400, 25};
  EXPECT_EQ(GetZoomMin(), 25);
  EXPECT_EQ(GetZoomMax(), 400);
  // The page-number ranges take their defaults while the model has none.
  EXPECT_EQ(GetDPEPageNumStartPageMax(), 99999);
  model.record->DateTimePage_DlgType = 2;
  EXPECT_EQ(GetDPEPageNumStartNumMax(), 9999);
  model.record->DPE_PageNumStartNumRange = {500, 3};
  EXPECT_EQ(GetDPEPageNumStartNumMin(), 3);
  // The second dialog type holds the data file's range to 9999; another type takes it whole.
  EXPECT_EQ(GetDPEPageNumStartNumMax(), 9999);
  model.record->DateTimePage_DlgType = 1;
  EXPECT_EQ(GetDPEPageNumStartNumMax(), 500);
  EXPECT_EQ(GetDPEChapterNumMax(), 100);
  model.record->NME_StartNumber = {999, 1};
  EXPECT_EQ(GetNMEStartNumberMax(), 999);
}

TEST(StateImages, ThreeStripsTopToBottom) {
  ModelFixture model;
  HIMAGELIST list = CreateStateImageList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(ImageList_GetImageCount(list), 3);
  const COLORREF greys[] = {RGB(40, 40, 40), RGB(120, 120, 120), RGB(200, 200, 200)};
  for (int i = 0; i < 3; ++i) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 15, 15);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 15, 15};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(dc, 7, 7), greys[i]) << i;
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
  }
  ImageList_Destroy(list);
}

}  // namespace
