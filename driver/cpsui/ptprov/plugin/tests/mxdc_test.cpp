// The XPS-converter object over the shipped model: the imageable area of a model paper at 600
// dpi in both orientations, resolutions without geometry, and the argument checks.
#include <cstring>

#include "fixture.h"
#include "oemuimxdc.h"
#include "perpageelements.h"
#include "privatedevmode.h"
#include "wstr.h"

namespace {

// Each test gets its own converter object and a fresh default DEVMODE, so edits to the paper,
// orientation or checksum do not reach the next test. Only the driver core is shared by the suite.
class MxdcTest : public PluginTest {
 protected:
  void SetUp() override {
    std::u16string path = Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT");
    // The converter takes ownership of the model through the unique_ptr. The raw pointer is kept
    // for Geometry and must not be deleted here or used after the converter is released.
    model = new CDeviceModel(path.c_str());
    mxdc = new COemUIMXDC(std::unique_ptr<CDeviceModel>(model));
    dm = Default();
  }
  void TearDown() override { mxdc->Release(); }
  HRESULT Area(RECTL* r) {
    return mxdc->AdjustImageableArea(core->Printer(), (ULONG)dm.size(), Public(dm), 11312, Block(dm), r);
  }
  // The model's geometry of the block's paper at 600 dpi.
  const PaperGeometry* Geometry() {
    // Two lookups are joined: the block's paper number picks the option, and the option's key is
    // the name of the geometry entry. Null if either finds nothing.
    ModelOptionList papers;
    model->GetOptionList("PaperSize", &papers);
    const PaperGeometryList* list = nullptr;
    model->GetResolutionTables(&list, nullptr, nullptr, nullptr, 600);
    for (const ModelOption& o : papers) {
      if (o.value != Block(dm)->nPaperSize) continue;
      for (const PaperGeometry& g : *list) {
        if (g.name == o.key) return &g;
      }
    }
    return nullptr;
  }
  CDeviceModel* model = nullptr;
  COemUIMXDC* mxdc = nullptr;
  std::vector<BYTE> dm;
};

TEST_F(MxdcTest, ModelPaperAt600DpiInBothOrientations) {
  Public(dm)->dmPrintQuality = 600;
  const PaperGeometry* g = Geometry();
  ASSERT_TRUE(g);
  RECTL r{};
  ASSERT_EQ(Area(&r), S_OK);
  // An inch is 25400 microns, so a dot at 600 dpi is 254/6 of them. Multiplying first keeps the
  // fraction until the end: 100 dots give 4233.
  auto microns = [](LONG dots) { return dots * 254 / 6; };
  EXPECT_EQ(r.left, microns(g->marginLeft));
  EXPECT_EQ(r.top, microns(g->marginTop));
  // Each term is rounded down by itself before subtracting. For a width of 100 and a margin of 50
  // dots that is 4233 - 2116 = 2117, while converting the difference would give 2116.
  EXPECT_EQ(r.right, microns(g->widthDot) - microns(g->marginRight));
  EXPECT_EQ(r.bottom, microns(g->heightDot) - microns(g->marginBottom));

  // Landscape: top and bottom are mirrored within the paper's length unless they already fit.
  Block(dm)->nOrientation = 2;
  // Without a new checksum the edited block would be refused with E_INVALIDARG, as ArgumentChecks
  // shows.
  UpdateDModeChecksum(Block(dm));
  RECTL l{};
  ASSERT_EQ(Area(&l), S_OK);
  LONG length = g->length * 10;
  EXPECT_EQ(l.left, r.left);
  // With a length of 297000, a top of 5000 and a bottom of 290000 mirror to 7000 and 292000.
  EXPECT_TRUE((l.top == length - r.bottom && l.bottom == length - r.top) || (l.top == r.top && l.bottom == r.bottom));
}

TEST_F(MxdcTest, ResolutionWithoutGeometryLeavesTheRectangle) {
  Public(dm)->dmPrintQuality = 300;
  RECTL r{1, 2, 3, 4};
  EXPECT_TRUE(FAILED(Area(&r)));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
}

TEST_F(MxdcTest, ArgumentChecks) {
  RECTL r{};
  EXPECT_EQ(mxdc->AdjustImageableArea(core->Printer(), (ULONG)dm.size(), Public(dm), 11312, Block(dm), nullptr),
            E_INVALIDARG);
  Block(dm)->nCopies += 1;  // stale checksum
  EXPECT_EQ(Area(&r), E_INVALIDARG);
  ULONG dpi = 600;
  EXPECT_EQ(mxdc->AdjustDPI(core->Printer(), (ULONG)dm.size(), Public(dm), 11312, Block(dm), nullptr), E_INVALIDARG);
  EXPECT_EQ(mxdc->AdjustDPI(core->Printer(), (ULONG)dm.size(), Public(dm), 11312, Block(dm), &dpi), S_OK);
  EXPECT_EQ(dpi, 600u);
  EXpsCompressionOptions c = Compression_Fast;
  EXPECT_EQ(mxdc->AdjustImageCompression(core->Printer(), (ULONG)dm.size(), Public(dm), 11312, Block(dm), &c), S_OK);
  EXPECT_EQ(c, Compression_Fast);
  EXPECT_EQ(mxdc->AdjustImageCompression(nullptr, (ULONG)dm.size(), Public(dm), 11312, Block(dm), &c), E_INVALIDARG);
}

// The number goes in without padding, right after "Element" and before the rest of the name. A
// name outside the list elements gives an empty string.
TEST(PerPageElements, NodeNamesCarryTheElementNumber) {
  EXPECT_EQ(PerPageNodeName("JobZVdmPerPageSettingListElement", 12), "JobZVdmPerPageSettingListElement12");
  EXPECT_EQ(PerPageNodeName("JobZVdmPerPageSettingListElementMode", 3), "JobZVdmPerPageSettingListElement3Mode");
  EXPECT_EQ(PerPageNodeName("JobZVdmPerPageSettingListElementTabTextFontSize", 1),
            "JobZVdmPerPageSettingListElement1TabTextFontSize");
  EXPECT_EQ(PerPageNodeName("JobZVdmCollate", 1), "");
  EXPECT_EQ(PerPageElementLimit(nullptr), 20);
}

}  // namespace
