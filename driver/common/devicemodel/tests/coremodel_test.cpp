// The core model alone, as the job ticket generator uses it, over the shipped data file: the
// paper list with its ticket names, the 600-dpi paper geometry and a parameter range, with
// values transcribed from the model's source tables (data/model).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devicemodelcore.h"

namespace {

std::u16string ShippedPath() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  const std::string s = (std::filesystem::path(bin ? bin : ".") / "QXVDDPRC.QDT").string();
  return std::u16string(s.begin(), s.end());
}

const ModelOption* Find(const ModelOptionList& list, const std::string& key) {
  for (const ModelOption& o : list)
    if (o.key == key) return &o;
  return nullptr;
}

TEST(CoreModel, ShippedPaperList) {
  CDeviceModelCore model(ShippedPath().c_str());
  ASSERT_TRUE(model.HasDataFile());
  ModelOptionList papers;
  ASSERT_EQ(model.GetOptionList("PaperSize", &papers), S_OK);
  struct Row {
    const char* key;
    LONG code;
    const char* ticketName;
  };
  for (const Row& r : {Row{"A3", 8, "%s{NS(mspsk)}ISOA3"}, Row{"A4", 9, "%s{NS(mspsk)}ISOA4"}}) {
    const ModelOption* o = Find(papers, r.key);
    ASSERT_NE(o, nullptr) << r.key;
    EXPECT_EQ(o->value, r.code) << r.key;
    EXPECT_EQ(o->valueSet, 1) << r.key;
    EXPECT_EQ(o->ticketName, r.ticketName) << r.key;
  }

  const PaperGeometryList* paper = nullptr;
  ASSERT_EQ(model.GetResolutionTables(&paper, nullptr, nullptr, nullptr, 600), S_OK);
  ASSERT_NE(paper, nullptr);
  const PaperGeometry* a4 = nullptr;
  for (const PaperGeometry& g : *paper)
    if (g.name == "A4") a4 = &g;
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->width, 21000);  // 210.0 mm in 1/100 mm
  EXPECT_EQ(a4->length, 29700);
  EXPECT_EQ(model.GetResolutionTables(&paper, nullptr, nullptr, nullptr, 300), E_FAIL);
}

TEST(CoreModel, ShippedRange) {
  const CDeviceModelCore model(ShippedPath().c_str());
  ParameterRange range;
  LONG found = 0;
  ASSERT_EQ(model.GetParameterRange("ColAdj_Saturation", -2, &range, &found, nullptr), S_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(range.minimum, -9);
  EXPECT_EQ(range.maximum, 9);
  EXPECT_EQ(range.defaultValue, 0);
}

}  // namespace
