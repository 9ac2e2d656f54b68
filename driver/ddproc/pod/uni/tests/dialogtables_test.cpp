// The tables the library's dialogs read at attach: the colour lists with their built-in rows,
// capacities and value maps, the display strings, the tray list's column captions and the
// single-row lists, from a small data file of edge cases and with no data file at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ddprocstate.h"
#include "dialogtables.h"
#include "wstr.h"

namespace {

std::string Key(const OptionRowS144& row) { return row.head.key; }
std::u16string Name(const OptionRowS144& row) { return row.name; }

// The rows of a list as (key, value) pairs.
std::vector<std::pair<std::string, LONG>> Rows(ColorList list) {
  std::vector<std::pair<std::string, LONG>> out;
  const ColorListRows l = GetColorList(list);
  for (DWORD i = 0; i < l.capacity && l.rows[i].head.key[0]; ++i) out.push_back({Key(l.rows[i]), l.rows[i].head.value});
  return out;
}

class DialogTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("QXV_BIN_DIR");
    const std::string path = std::string(bin ? bin : ".") + "/ddproc_colortables_edge.qdt";
    const std::u16string wide(path.begin(), path.end());
    file_ = OpenDriverDataFileW(wide.c_str());
    ASSERT_NE(file_, nullptr) << path;
    LoadDeviceDialogTablesFrom(file_);
    ASSERT_NE(GetDDProcRecord(), nullptr);
  }
  void TearDown() override {
    if (file_) CloseDriverDataFile(file_);
    FreeDeviceDialogTables();
  }
  DriverDataFile* file_ = nullptr;
};

TEST_F(DialogTables, RgbSourceRowsTakeTheirValueFromTheMapAndTheShortListTheFirstTwo) {
  using Rows_ = std::vector<std::pair<std::string, LONG>>;
  EXPECT_EQ(Rows(ColorList::TextRgbFull), (Rows_{{"Text_sRGB", 1}, {"Text_AdobeRGB1998", 128}, {"Text_Private", 0}}));
  EXPECT_EQ(Rows(ColorList::TextRgbShort), (Rows_{{"Text_sRGB", 1}, {"Text_AdobeRGB1998", 128}}));
  const OptionRowS144& first = GetColorList(ColorList::TextRgbFull).rows[0];
  EXPECT_EQ(Name(first), u"sRGB text");
  EXPECT_EQ(first.head.rowSize, 144);
  EXPECT_EQ(first.head.iconId, 32515);
  EXPECT_EQ(first.head.iconShown, 0);
}

TEST_F(DialogTables, MissingSectionsKeepTheBuiltInsExceptTheGraphicsRgbSource) {
  // No "Img_RGBProf": the sixteen image keys with their values and no names.
  const auto image = Rows(ColorList::ImageRgbFull);
  ASSERT_EQ(image.size(), 16u);
  EXPECT_EQ(image[2], (std::pair<std::string, LONG>{"Img_AdobeRGB1998", 128}));
  EXPECT_EQ(image[15], (std::pair<std::string, LONG>{"Img_BlueAdjust", 141}));
  EXPECT_EQ(Name(GetColorList(ColorList::ImageRgbFull).rows[0]), u"");
  EXPECT_EQ(Rows(ColorList::ImageRgbShort).size(), 2u);
  // No "Graph_RGBProf": nothing to offer at all.
  EXPECT_EQ(ColorListCount(ColorList::GraphRgbFull), 0u);
  EXPECT_EQ(ColorListCount(ColorList::GraphRgbShort), 0u);
  // The graphics halftone list is the one with built-in names.
  const OptionRowS144* sameAsText = FindColorListValue(ColorList::GraphHalftone, 3);
  ASSERT_NE(sameAsText, nullptr);
  EXPECT_EQ(Name(*sameAsText), u"Same as Text Setting");
  EXPECT_EQ(ColorListCount(ColorList::GraphHalftone), 5u);
}

TEST_F(DialogTables, ListsStopAtTheirCapacityAndMatchKeysWithoutCase) {
  using Rows_ = std::vector<std::pair<std::string, LONG>>;
  // Five entries for four options: the last is left out; the lower-case key still maps.
  EXPECT_EQ(Rows(ColorList::ImageMatch),
            (Rows_{{"img_proof", 2}, {"Img_Vivid", 0}, {"Img_Match", 3}, {"Img_Photographic", 1}}));
  // Only the simulations the printer knows, by their fixed values.
  EXPECT_EQ(Rows(ColorList::Simulation), (Rows_{{"Simu_DIC", 5}}));
  // Three destination profiles for a list of one.
  EXPECT_EQ(Rows(ColorList::DestinationProfile), (Rows_{{"Dest_Auto", 0}}));
  // The CMYK gray list takes positions, not the built-ins' values.
  EXPECT_EQ(Rows(ColorList::CmykGray), (Rows_{{"Simu_BlackOnly", 0}, {"Simu_4Color", 1}}));
}

TEST_F(DialogTables, DestinationListsTakeOnlyTheirBuiltInRows) {
  using Rows_ = std::vector<std::pair<std::string, LONG>>;
  EXPECT_EQ(Rows(ColorList::TextDestination), (Rows_{{"Text_DestAuto", 0}}));
  EXPECT_EQ(Name(GetColorList(ColorList::TextDestination).rows[0]), u"Text automatic");
  // An entry that names no built-in row leaves its row empty.
  EXPECT_EQ(ColorListCount(ColorList::ImageDestination), 0u);
  // No section: the built-in row stays.
  EXPECT_EQ(Rows(ColorList::GraphDestination), (Rows_{{"Graph_DestAuto", 0}}));
}

TEST_F(DialogTables, DisplayStringsCaptionsAndSingleRows) {
  const DispStringRow* ok = FindDDProcText(DDProcTexts::CommonItems, "OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(std::u16string(ok->text), u"Accept");
  EXPECT_EQ(ok->ids[0], 1);
  const DispStringRow* cancel = FindDDProcText(DDProcTexts::CommonItems, "Cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(std::u16string(cancel->text).size(), 47u);
  const DispStringRow* caption = FindDDProcText(DDProcTexts::ColorSetting, "Dlg_ColorSetting");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(std::u16string(caption->text), u"Colour settings");
  EXPECT_EQ(caption->ids[0], 122);
  EXPECT_EQ(caption->ids[12], 2590);
  EXPECT_EQ(caption->ids[13], 0);
  const DispStringRow* size = FindDDProcText(DDProcTexts::PaperSourceTray, "MediaType_Size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->ids[0], 1859);
  // A text-only row names its column; an empty text keeps the built-in caption.
  std::vector<std::pair<std::string, std::u16string>> captions;
  for (const ColumnCaption* c = MediaTypeColumnCaptions(); c->key[0]; ++c) captions.push_back({c->key, c->name});
  ASSERT_EQ(captions.size(), 9u);
  EXPECT_EQ(captions[2], (std::pair<std::string, std::u16string>{"MediaTypeList_Size", u"Paper size"}));
  EXPECT_EQ(captions[8], (std::pair<std::string, std::u16string>{"MediaTypeList_Hole", u"Hole"}));
  EXPECT_EQ(std::u16string(PaperProfileUnknownRow()->name), u"Unlisted profile");
  EXPECT_EQ(std::u16string(EntryNameNotSetRow()->name), u"(not set)");
  EXPECT_EQ(GetDDProcRecord()->Dlg_MediaType, 2);
  EXPECT_NE(GetDDProcMediaTypeLists(), nullptr);
}

TEST(DialogTablesWithoutData, TheListsHoldTheirBuiltInRows) {
  FreeDeviceDialogTables();
  EXPECT_EQ(GetDDProcRecord(), nullptr);
  EXPECT_EQ(ColorListCount(ColorList::TextRgbFull), 16u);
  EXPECT_EQ(ColorListCount(ColorList::TextRgbShort), 2u);
  EXPECT_EQ(ColorListCount(ColorList::GraphRgbFull), 16u);
  EXPECT_EQ(ColorListCount(ColorList::TextHalftone), 3u);
  EXPECT_EQ(FindColorListValue(ColorList::TextHalftone, 3), nullptr);
  EXPECT_EQ(ColorListCount(ColorList::Simulation), 7u);
  EXPECT_EQ(Key(*FindColorListValue(ColorList::Simulation, 6)), "Simu_JapanColor");
  EXPECT_EQ(Key(*FindColorListValue(ColorList::CommonRgb, 1)), "sRGB");
  EXPECT_EQ(std::u16string(FindDDProcText(DDProcTexts::CommonItems, "OK")->text), u"");
}

}  // namespace
