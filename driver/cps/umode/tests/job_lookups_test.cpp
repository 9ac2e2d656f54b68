// The paper, tray and resolution lookups over the shipped model and hand-set private blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "bindingrules.h"
#include "joblookups.h"
#include "rndmodule.h"
#include "rulesupport.h"

using namespace jobcmdtest;

namespace {

class JobLookups : public ShippedModelTest {
 protected:
  void SetUp() override {
    ASSERT_NE(Render().record, nullptr);
    record = *Render().record;
    doc = DefaultDocDMode();
  }
  FeatureRecord record;
  DocDMode doc;
};

TEST_F(JobLookups, TrayMediaOfTheDocumentsTrayAndOfOthers) {
  std::memset(doc.PTInfoEach, 0, sizeof(doc.PTInfoEach));
  doc.nDefaultSource = 7;  // the automatic tray, first of the tray table
  doc.PTInfoAuto.nPaperWeight = 3;
  doc.PTInfoAuto.nPaperColor = 4;
  doc.PTInfoAuto.nPaperPrePunched = 1;
  doc.PTInfoEach[2].nValue = 258;
  doc.PTInfoEach[2].nPaperWeight = 9;
  doc.PTInfoEach[2].nPaperColor = 8;
  doc.PTInfoEach[7].nValue = 258;  // a later record of the same tray is not looked at
  doc.PTInfoEach[7].nPaperWeight = 1;
  EXPECT_EQ(GetAutoTraySource(&record), 7);
  EXPECT_EQ(GetTrayPaperWeight(&record, 0x7FFF, &doc), 3);
  EXPECT_EQ(GetTrayPaperColor(&record, 0x7FFF, &doc), 4);
  EXPECT_EQ(GetTrayPrePunched(&record, 0x7FFF, &doc), 1);
  EXPECT_EQ(GetTrayPaperWeight(&record, 258, &doc), 9);
  EXPECT_EQ(GetTrayPaperColor(&record, 258, &doc), 8);
  EXPECT_EQ(GetTrayPrePunched(&record, 258, &doc), 0);
  EXPECT_EQ(GetTrayPaperWeight(&record, 999, &doc), 0);
  EXPECT_EQ(GetTraySourceByKey(&record, "PITray2"), 1002);
  EXPECT_EQ(GetTraySourceByKey(&record, "PITray5"), 1005);
  EXPECT_EQ(GetTraySourceByKey(&record, "NoTray"), -1);
}

TEST_F(JobLookups, LayoutBindingEdgeByPaperSheetAndLayout) {
  doc.nDuplex = 1;
  doc.bMusenToji = 0;
  doc.bLayout = 0;
  // A landscape page on a paper without the edge flag binds at the top; with a layout at the left.
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 2, &doc), 17);
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 1, &doc), 15);
  doc.bLayout = 1;
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 2, &doc), 15);
  doc.bLayout = 0;
  // Booklets the driver makes and adhesive binding bind by the sheet alone.
  doc.nDuplex = 3;
  record.BookletPrint = 0;
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 1, &doc), 15);
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 2, &doc), 17);
  doc.nDuplex = 1;
  doc.bMusenToji = 1;
  record.AdhesiveBind = 1;
  EXPECT_EQ(GetLayoutBindingEdge(&record, 9, 2, &doc), 17);
  doc.bMusenToji = 0;
  // A paper the model lacks binds at the left; forms and custom papers count as the user size.
  EXPECT_EQ(GetLayoutBindingEdge(&record, 2000, 2, &doc), 15);
  EXPECT_EQ(GetLayoutBindingEdge(&record, 0x1003, 2, &doc), GetLayoutBindingEdge(&record, 256, 2, &doc));
}

TEST_F(JobLookups, ResolutionIndexByValue) {
  LONG index = -1;
  doc.byResolution = (uint8_t)record.ResolutionList[2].head.value;
  EXPECT_EQ(FindResolutionIndex(&record, &doc, &index), 1);
  EXPECT_EQ(index, 2);
  doc.byResolution = 250;
  EXPECT_EQ(FindResolutionIndex(&record, &doc, &index), 0);
  EXPECT_EQ(index, 0);
}

TEST_F(JobLookups, InputPaperRowOfTheJobCommands) {
  DEVMODEW publicDM{};
  SHORT code = -1;
  const PaperSizeRow* row = nullptr;
  doc.nPaperSize = 9;
  publicDM.dmPaperSize = 8;  // the public paper wins
  ASSERT_TRUE(ResolveInputPaperRow(&record, &doc, &code, &row, &publicDM));
  EXPECT_EQ(code, 8);
  EXPECT_STREQ(row->head.key, "A3");
  publicDM.dmPaperSize = 2000;  // unknown: the block's paper
  ASSERT_TRUE(ResolveInputPaperRow(&record, &doc, &code, &row, &publicDM));
  EXPECT_EQ(code, 9);
  doc.nPaperSize = 2001;
  EXPECT_FALSE(ResolveInputPaperRow(&record, &doc, &code, &row, &publicDM));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(row, nullptr);
  // A spooler form answers itself, without a row.
  doc.nPaperSize = 0x1004;
  ASSERT_TRUE(ResolveInputPaperRow(&record, &doc, &code, &row, &publicDM));
  EXPECT_EQ(code, 0x1004);
  EXPECT_EQ(row, nullptr);
  // Stored custom papers are looked up as the user size.
  doc.nPaperSize = 600;
  publicDM.dmPaperSize = 600;
  ASSERT_TRUE(ResolveInputPaperRow(&record, &doc, &code, nullptr, &publicDM));
  EXPECT_EQ(code, 256);
}

TEST_F(JobLookups, OutputPaperGeometryFallsBackToTheDefaultPaper) {
  doc.nPaperSize = 8;  // A3
  doc.sizPaper_cx = 2970;
  doc.sizPaper_cy = 4200;
  doc.nOutPaperSize = 357;
  doc.nDuplex = 1;
  doc.bLayout = 0;
  doc.bMusenToji = 0;
  doc.nFullBleed = 0;
  LONG size[2] = {}, margins[4] = {};
  ASSERT_TRUE(GetOutputPaperGeometry(&record, &doc, nullptr, 9, size, margins));
  EXPECT_EQ(size[0], 2970);
  EXPECT_EQ(size[1], 4200);
  EXPECT_FALSE(IsInputPaperOverCustomMax(&record, &doc, nullptr));
  // A model whose custom maximum is smaller than A3 prints it on the default paper.
  record.UserPaper_Length.maximum = 3000;
  record.UserPaperMaxLength = 3000;
  record.UseLongLengthPaper = 0;
  EXPECT_TRUE(IsInputPaperOverCustomMax(&record, &doc, nullptr));
  ASSERT_TRUE(GetOutputPaperGeometry(&record, &doc, nullptr, 9, size, margins));
  EXPECT_EQ(size[0], 2100);
  EXPECT_EQ(size[1], 2970);
  // An output paper of its own takes that paper's row; full bleed clears the margins.
  doc.nOutPaperSize = 9;
  record.FullBleed = 1;
  doc.nFullBleed = 1;
  ASSERT_TRUE(GetOutputPaperGeometry(&record, &doc, nullptr, 9, size, margins));
  EXPECT_EQ(size[0], 2100);
  EXPECT_EQ(margins[0] + margins[1] + margins[2] + margins[3], 0);
  doc.nOutPaperSize = 2000;
  EXPECT_FALSE(GetOutputPaperGeometry(&record, &doc, nullptr, 9, size, margins));
}

}  // namespace
