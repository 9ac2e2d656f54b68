// The option-list builder: sections and their renamings, page fall-backs, display texts without
// accelerators, setting-driven adjustments, tray lists and the merge into keyword records.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "modeltables.h"
#include "qdt_binary.h"

namespace {

std::vector<std::string> Keys(const ModelOptionList& list) {
  std::vector<std::string> out;
  for (const ModelOption& o : list) out.push_back(o.key);
  return out;
}

const char kModel[] = R"QDT(
section FeatureSetting settings
BindingEdge "4Bind"
Collate "Disable"
2Color "Disable"
WatermarkColor "TypeMono"
CopyProtect "TYPE2"
section Collate extoption
CollateOFF "Off" value=0
section BindingEdge_PRN_Portrait options
PortLeft "Left"
section BindingEdge_PRN_Landscape options
LandTop "Top"
section BindingEdge_MFP options
MfpLeft "Left"
section SelectColor options
FullColor "Colour" value=0
2Color "Two colours" value=2
Mono "Mono" value=1
section WM_Color keytext
WM_Red "Red"
WM_ColorSetting "Custom"
WM_TextDensity "Density"
section CSE_TextSize keytext
CSE_TextSize_Small "Small"
CSE_TextSize_Large "Large"
section CSE_String options
CSE_COPY "Copy" value=2
CSE_MachineSetting3 "Machine 3" value=9
section Smoothing_op options
Smooth_TYPE12x "Type 12"
Smooth_None "None"
section Property_1 keytext
Orientation "&Orientation:"
Copies "Cop&ies:"
Paper "Paper(&P)"
OnlyKey "(&K)"
section Property_2 keytext
Chapter "C&hapter"
section Chapter options
ChapterOFF "Off" value=0
section InTray extoption
InTrayAuto "Auto" value=7 text="AUTO"
InTray1 "Tray 1" value=257 text="TRAY1"
InTray2 "Tray 2" value=258 text="TRAY2"
InTray3 "Tray 3" value=259 text="TRAY3"
section FCoverTray options
FCover_Auto "Auto"
FCover_Tray3 "Tray 3"
FCover_Strange "Unknown tray"
)QDT";

TEST(ModelOptionLists, SectionsRenamingsAndAdjustments) {
  auto m = ModelFrom("options.QDT", kModel);
  struct Case {
    const char* feature;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"Collate", {}},                              // switched off although its section exists
      {"BindingEdge", {"PortLeft", "LandTop"}},     // portrait list, then the landscape one
      {"SelectColor", {"FullColor", "Mono"}},       // 2Color is disabled
      {"SelectColor", {"FullColor", "Mono"}},       // the kept list answers the same
      {"WM_Color", {"WM_TextDensity"}},             // mono watermarks keep only the density
      {"CPE_TextSize", {"CPE_TextSize_Small", "CPE_TextSize_Large"}},  // copy-security names
      {"CPE_String", {"CPE_COPY", "CPE_MachineSetting3"}},
      {"Chapter", {"Chapter"}},                     // never its own section: the page's rows
  };
  for (const Case& c : cases) {
    ModelOptionList list;
    m->GetOptionList(c.feature, &list);
    EXPECT_EQ(Keys(list), c.keys) << c.feature;
  }
  ModelOptionList cs;
  m->GetOptionList("CPE_String", &cs);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].valueSet, 0);  // a page-kind section carries no values
  EXPECT_EQ(cs[1].value, 103);
  EXPECT_EQ(cs[1].valueSet, 1);
  ModelOptionList smooth;
  m->GetOptionList("Smoothing_op", &smooth);
  ASSERT_EQ(smooth.size(), 2u);
  EXPECT_EQ(smooth[0].value, 12);
  EXPECT_EQ(smooth[0].valueSet, 1);
  EXPECT_EQ(smooth[1].valueSet, 0);
  ModelOptionList none;
  EXPECT_EQ(m->GetOptionList("", &none), E_INVALIDARG);
}

// A view gives what a copy gives, from the first read on; a list the model keeps is seen where
// the model keeps it (the scratch list stays empty and a second view finds the same list).
TEST(ModelOptionLists, ViewAnswersAsTheCopyAndSeesTheKeptList) {
  auto viewed = ModelFrom("view.QDT", kModel);
  auto copied = ModelFrom("copy.QDT", kModel);
  for (const char* feature : {"Collate", "BindingEdge", "SelectColor", "WM_Color", "CPE_TextSize", "CPE_String",
                              "Chapter", "Smoothing_op", "Orientation", "InTray", "FCoverTray", "NoSuchFeature"}) {
    ModelOptionList scratch, copy;
    const ModelOptionList* view = nullptr;
    const HRESULT viewHr = viewed->ViewOptionList(feature, &scratch, &view);
    EXPECT_EQ(viewHr, copied->GetOptionList(feature, &copy)) << feature;
    ASSERT_NE(view, nullptr) << feature;
    EXPECT_EQ(Keys(*view), Keys(copy)) << feature;
    for (size_t i = 0; i < copy.size() && i < view->size(); ++i) {
      EXPECT_EQ((*view)[i].displayName, copy[i].displayName) << feature;
      EXPECT_EQ((*view)[i].value, copy[i].value) << feature;
      EXPECT_EQ((*view)[i].valueSet, copy[i].valueSet) << feature;
    }
    if (view != &scratch) {
      EXPECT_TRUE(scratch.empty()) << feature;
      ModelOptionList again;
      const ModelOptionList* second = nullptr;
      viewed->ViewOptionList(feature, &again, &second);
      EXPECT_EQ(second, view) << feature;
    }
  }
  // The trays are a kept list: seen in place, and counted on every request as a copy is.
  ModelOptionList scratch;
  const ModelOptionList* trays = nullptr;
  viewed->ViewOptionList("InTray", &scratch, &trays);
  EXPECT_NE(trays, &scratch);
  LONG viewedTrays = 0, copiedTrays = 0;
  viewed->GetTrayCount(&viewedTrays);
  copied->GetTrayCount(&copiedTrays);
  EXPECT_EQ(copiedTrays, 3);                // one request: the three trays other than automatic
  EXPECT_EQ(viewedTrays, 3 * copiedTrays);  // three requests: the sweep, its second view and this one
  const ModelOptionList* none = nullptr;
  EXPECT_EQ(viewed->ViewOptionList("", &scratch, &none), E_INVALIDARG);
  EXPECT_EQ(none, &scratch);
}

TEST(ModelOptionLists, PageFallbackStripsAcceleratorsAndIsKept) {
  auto m = ModelFrom("pages.QDT", kModel);
  ModelOptionList orientation, copies;
  m->GetOptionList("Orientation", &orientation);
  m->GetOptionList("Copies", &copies);  // answered from the kept page texts
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Orientation", "Orientation:"}, {"Copies", "Copies:"}, {"Paper", "Paper"}, {"OnlyKey", "OnlyKey"}};
  for (const ModelOptionList* list : {&orientation, &copies}) {
    ASSERT_EQ(list->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ((*list)[i].key, want[i].first);
      EXPECT_EQ((*list)[i].displayName, want[i].second);
      EXPECT_EQ((*list)[i].valueSet, 0);
    }
  }
  EXPECT_EQ(m->DisplayNameTables().count("Property_1"), 1u);
  // A later feature on the page sees the kept texts in place; a caller's own list gets them
  // after its entries.
  ModelOptionList scratch;
  const ModelOptionList* view = nullptr;
  ASSERT_EQ(m->ViewOptionList("Copies", &scratch, &view), S_OK);
  EXPECT_NE(view, &scratch);
  EXPECT_TRUE(scratch.empty());
  EXPECT_EQ(view, &m->DisplayNameTables().at("Property_1"));
  ModelOptionList own(1);
  own[0].key = "Mine";
  ASSERT_EQ(m->ViewOptionList("Copies", &own, &view), S_OK);
  EXPECT_EQ(view, &own);
  ASSERT_EQ(own.size(), want.size() + 1);
  EXPECT_EQ(own[0].key, "Mine");
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(own[i + 1].displayName, want[i].second);
}

TEST(ModelOptionLists, DisplayTextsBeyondAsciiReadAsUtf8) {
  // The data file gives these texts only as UTF-16; the lists keep them as UTF-8, read over the
  // whole-file buffer and through the handle alike.
  struct Case {
    const char* key;
    const char* utf8;
  };
  const Case cases[] = {{"Plain", "Plain"},
                        {"Latin", "Caf\xc3\xa9"},
                        {"Wide", "\xe4\xb8\xad\xe6\x96\x87"},
                        {"Mixed", "A\xc3\xa4" "B"},
                        {"Marked", "\xc3\x84nderung"}};
  auto m = ModelFrom("widetexts.QDT", "section FeatureSetting settings\n"
                                      "WatermarkColor \"TypeColor\"\n"
                                      "section WM_Color keytext\n"
                                      "Plain \"Plain\"\n"
                                      "Latin \"Caf\\u00E9\"\n"
                                      "Wide \"\\u4E2D\\u6587\"\n"
                                      "Mixed \"A\\u00E4B\"\n"
                                      "Marked \"&\\u00C4nderung\"\n");
  ModelOptionList buffered;
  ASSERT_EQ(m->GetOptionList("WM_Color", &buffered), S_OK);
  ASSERT_EQ(buffered.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(buffered[i].key, cases[i].key);
    EXPECT_EQ(buffered[i].displayName, cases[i].utf8) << cases[i].key;
  }
  const char* root = std::getenv("QXV_ROOT");
  const std::string path = (std::filesystem::path(root ? root : "/tmp") / "widetexts.QDT").string();
  DriverDataFile* direct = OpenDriverDataFileW(std::u16string(path.begin(), path.end()).c_str());
  ASSERT_NE(direct, nullptr);
  ReleaseDriverDataBuffer(direct);
  {
    CDeviceModel model(direct);
    ModelOptionList handled;
    ASSERT_EQ(model.GetOptionList("WM_Color", &handled), S_OK);
    ASSERT_EQ(handled.size(), buffered.size());
    for (size_t i = 0; i < handled.size(); ++i) EXPECT_EQ(handled[i].displayName, buffered[i].displayName);
  }
  CloseDriverDataFile(direct);
}

TEST(ModelOptionLists, AcceleratorForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"Paper(&P)", "Paper"}, Case{"&Paper", "Paper"}, Case{"Pa&per", "Paper"},
                        Case{"(&P)", ""}, Case{"Paper", "Paper"}, Case{"A(&B", "A(B"}})
    EXPECT_EQ(StripAccelerator(c.in), c.out) << c.in;
}

TEST(ModelOptionLists, TrayListsTakeTrayCodesAndTicketTexts) {
  auto m = ModelFrom("trays.QDT", kModel);
  ASSERT_EQ(m->OptionLists().count("FCoverTray"), 1u);
  const ModelOptionList& fc = m->OptionLists().at("FCoverTray");
  ASSERT_EQ(fc.size(), 3u);
  EXPECT_EQ(fc[0].value, 32767);  // same as body: the automatic tray's ticket text
  EXPECT_EQ(fc[0].valueSet, 1);
  EXPECT_EQ(fc[1].value, 259);
  EXPECT_EQ(fc[1].valueSet, 1);
  EXPECT_EQ(fc[2].valueSet, 0);  // a tray the table does not know keeps its fields
  EXPECT_EQ(fc[2].value, 0);
  // Every request for the input trays counts the trays other than the automatic one.
  LONG before = 0, after = 0;
  m->GetTrayCount(&before);
  ModelOptionList trays;
  m->GetOptionList("InTray", &trays);
  trays.clear();
  m->GetOptionList("InTray", &trays);
  m->GetTrayCount(&after);
  EXPECT_EQ(after - before, 6);
}

TEST(ModelOptionLists, MergeOptionRecords) {
  auto m = ModelFrom("merge.QDT", R"(
section Staple options
StapleOFF "Off" value=0 text="OFF"
StapleOne "One" value=1 text="ONE"
StapleNew "New" value=9 text="NEW"
)");
  ModelOptionList model;
  ASSERT_EQ(m->GetOptionList("Staple", &model), S_OK);
  std::vector<KeywordOptionRecord> empty;
  ASSERT_EQ(m->MergeOptionRecords("Staple", &model, &empty), S_OK);
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[2].optionKeyword, "StapleNew");
  EXPECT_EQ(empty[2].uiOptionName, "StapleNew");
  EXPECT_EQ(empty[2].printSchemaName, "NEW");
  EXPECT_EQ(empty[2].displayName, "");

  std::vector<KeywordOptionRecord> records = {{"ON", 5, "StapleOne", "", ""},
                                              {"GONE", 7, "StapleMissing", "", ""},
                                              {"OFF", 4, "StapleOFF", "", ""}};
  ASSERT_EQ(m->MergeOptionRecords("Staple", &model, &records), S_OK);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].optionKeyword, "ON");
  EXPECT_EQ(records[0].value, 1);
  EXPECT_EQ(records[1].optionKeyword, "OFF");
  EXPECT_EQ(records[1].value, 0);
  EXPECT_EQ(records[2].optionKeyword, "StapleNew");  // the model's own option is appended
  EXPECT_EQ(records[2].value, 9);

  std::vector<KeywordOptionRecord> untouched = {{"X", 1, "Y", "", ""}};
  EXPECT_EQ(m->MergeOptionRecords("NotKept", &model, &untouched), S_OK);
  EXPECT_EQ(untouched.size(), 1u);
  ModelOptionList none;
  EXPECT_EQ(m->MergeOptionRecords("Staple", &none, &untouched), E_INVALIDARG);

  // Read straight from table rows: the same merge, and the rows' own options where the model
  // keeps no list.
  const KeywordOptionRow rows[] = {{"ON", 5, "StapleOne"}, {"GONE", 7, "StapleMissing"}, {"OFF", 4, "StapleOFF"}};
  struct Expected {
    const char* keyword;
    int32_t value;
    const char* uiName;
    const char* ticketName;
  };
  const struct {
    const char* feature;
    size_t rowCount;
    std::vector<Expected> expected;
  } cases[] = {
      {"Staple", 3, {{"ON", 1, "StapleOne", "ONE"}, {"OFF", 0, "StapleOFF", "OFF"}, {"StapleNew", 9, "StapleNew", "NEW"}}},
      {"Staple", 0, {{"StapleOFF", 0, "StapleOFF", "OFF"}, {"StapleOne", 1, "StapleOne", "ONE"}, {"StapleNew", 9, "StapleNew", "NEW"}}},
      {"NotKept", 3, {{"ON", 5, "StapleOne", ""}, {"GONE", 7, "StapleMissing", ""}, {"OFF", 4, "StapleOFF", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " with " + std::to_string(c.rowCount) + " rows");
    std::vector<KeywordOptionRecord> merged = {{"STALE", 1, "Stale", "", ""}};
    ASSERT_EQ(m->MergeOptionRows(c.feature, &model, rows, c.rowCount, &merged), S_OK);
    ASSERT_EQ(merged.size(), c.expected.size());
    for (size_t i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(merged[i].optionKeyword, c.expected[i].keyword);
      EXPECT_EQ(merged[i].value, c.expected[i].value);
      EXPECT_EQ(merged[i].uiOptionName, c.expected[i].uiName);
      EXPECT_EQ(merged[i].printSchemaName, c.expected[i].ticketName);
      EXPECT_EQ(merged[i].displayName, "");
    }
  }
  std::vector<KeywordOptionRecord> kept = {{"X", 1, "Y", "", ""}};
  EXPECT_EQ(m->MergeOptionRows("Staple", &none, rows, 3, &kept), E_INVALIDARG);
  EXPECT_EQ(m->MergeOptionRows("Staple", &model, nullptr, 3, &kept), E_INVALIDARG);
  EXPECT_EQ(kept.size(), 1u);
}

TEST(ModelOptionLists, ConstantTables) {
  EXPECT_EQ(SectionKindOf("Collate"), 0);
  EXPECT_EQ(SectionKindOf("PaperSize"), 5);
  EXPECT_EQ(SectionKindOf("ColAdj_ScrTextGraph"), 2);
  EXPECT_EQ(SectionKindOf("HDDSave"), 8);
  EXPECT_EQ(SectionKindOf("Property_1"), 10);
  EXPECT_STREQ(FallbackPageOf("Copies"), "Property_1");
  EXPECT_STREQ(FallbackPageOf("EmailNotificationSetting"), "Property_Other");
  EXPECT_EQ(FallbackPageOf("NoSuchFeature"), nullptr);
  EXPECT_EQ(SectionKindOf(nullptr), 10);
  EXPECT_EQ(FallbackPageOf(nullptr), nullptr);
  // The indexed lookups answer as a walk of the tables from their first row: for every name of
  // both, and for the same names in other case or cut short by a character (which hash alike or
  // nearly so, and are names of neither table unless the walk finds them).
  auto walkKind = [](const std::string& name) {
    for (size_t i = 0; i < kSectionKindRows; ++i)
      if (name == kSectionKindTable[i].name) return kSectionKindTable[i].kind;
    return kSectionKindTable[kSectionKindRows].kind;
  };
  auto walkPage = [](const std::string& name) -> const char* {
    for (const OptionFallbackRow& row : kOptionSectionFallbackTable)
      if (*row.feature && *row.page && name == row.feature) return row.page;
    return nullptr;
  };
  std::vector<std::string> probes;
  auto addProbes = [&probes](std::string name) {
    probes.push_back(name);
    std::string other = name;
    for (char& c : other) {
      const unsigned char u = static_cast<unsigned char>(c);
      c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    probes.push_back(other);
    name.pop_back();
    probes.push_back(name);
  };
  for (size_t i = 0; i < kSectionKindRows; ++i) addProbes(kSectionKindTable[i].name);
  for (const OptionFallbackRow& row : kOptionSectionFallbackTable)
    if (*row.feature) addProbes(row.feature);
  for (const std::string& probe : probes) {
    SCOPED_TRACE(probe);
    EXPECT_EQ(SectionKindOf(probe.c_str()), walkKind(probe));
    EXPECT_EQ(FallbackPageOf(probe.c_str()), walkPage(probe));  // the same row's text
  }
  size_t kinds[11] = {};
  for (size_t i = 0; i < kSectionKindRows; ++i) ++kinds[kSectionKindTable[i].kind];
  const size_t want[11] = {1, 23, 45, 2, 1, 1, 1, 1, 17, 1, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(kinds[k], want[k]) << "kind " << k;
}

TEST(ModelOptionLists, GetMediaWeightCode) {
  LONG code = -1;
  EXPECT_EQ(CDeviceModel::GetMediaWeightCode("", &code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CDeviceModel::GetMediaWeightCode("WeightUnit_Lb_Cvrxl500", &code), S_OK);
  EXPECT_EQ(code, 8);
  EXPECT_EQ(CDeviceModel::GetMediaWeightCode("WeightUnit_Lb_Cvrx500", &code), E_INVALIDARG);
  EXPECT_EQ(CDeviceModel::GetMediaWeightCode("weightunit_g_m2", &code), E_INVALIDARG);
}

}  // namespace

TEST(ModelOptionLists, DamagedCountsAndLoopingChainsEnd) {
  // A key/text chain that turns back on itself and an entry-offset array, both under a count far
  // beyond the file: the lists end at what the file holds.
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(qdt::CompileSources({"section WM_Color keytext\nWM_Red \"Red\"\nWM_Black \"Black\"\n"
                                   "section Smoothing_op options\nSmooth_None \"None\" value=0\nSmooth_TYPE12x \"Type 12\" value=1\n"},
                                  &bytes, &error))
      << error;
  auto put = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  auto get = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const uint32_t keytext = 8, options = get(keytext + 48);
  const uint32_t node = get(keytext + 32);
  put(node + 16 + 12, node);  // the second node names the first as its next
  put(keytext + 52, 0x7FFFFFFF);
  put(options + 52, 0xFFFFFFF0);
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path p = std::filesystem::path(root ? root : "/tmp") / "looping.QDT";
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string path = p.string();
  CDeviceModel model(std::u16string(path.begin(), path.end()).c_str());
  ModelOptionList colours;
  model.GetOptionList("WM_Color", &colours);
  EXPECT_LE(colours.size(), bytes.size() / 16);
  ASSERT_GE(colours.size(), 2u);
  EXPECT_EQ(colours[0].key, "WM_Red");
  EXPECT_EQ(colours[1].key, "WM_Black");
  ModelOptionList smoothing;
  model.GetOptionList("Smoothing_op", &smoothing);
  EXPECT_LE(smoothing.size(), bytes.size() / 4);
  ASSERT_GE(smoothing.size(), 2u);
  EXPECT_EQ(smoothing[0].key, "Smooth_None");
}

namespace {

// Every option list the tables name, with every field, read over `file`; with `keyTextOnly` only
// the lists of key-and-text sections.
std::vector<std::string> AllListsOver(DriverDataFile* file, bool keyTextOnly) {
  CDeviceModel model(file);
  std::vector<std::string> names;
  for (size_t i = 0; i < kSectionKindRows; ++i) names.push_back(kSectionKindTable[i].name);
  for (const OptionFallbackRow& row : kOptionSectionFallbackTable)
    if (*row.feature) names.push_back(row.feature);
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (keyTextOnly && SectionKindOf(name.c_str()) != 10) continue;
    ModelOptionList list;
    const HRESULT hr = model.GetOptionList(name.c_str(), &list);
    std::string line = name + " " + std::to_string(hr) + ":";
    for (const ModelOption& o : list)
      line += " [" + o.key + "|" + o.displayName + "|" + o.ticketName + "|" + o.ticketName2 + "|" +
              std::to_string(o.value) + "|" + std::to_string(o.valueSet) + "]";
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace

TEST(ModelOptionLists, WholeFileBufferReadsAsTheHandle) {
  // The texts of the lists are taken straight from the whole-file buffer when the file has one;
  // the lists must be the ones read through the handle, also over a file cut short, where a
  // text may run into the end of the file. (Over a cut file the record sections' entry counts
  // differ between the two reads before any text is read, so there the key-and-text lists are
  // compared.)
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::ifstream in(std::filesystem::path(bin ? bin : ".") / "QXVDDPRC.QDT", std::ios::binary);
  const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path p = std::filesystem::path(root ? root : "/tmp") / "cut.QDT";
  std::filesystem::create_directories(p.parent_path());
  for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(101), whole.size() / 4, whole.size() / 2}) {
    SCOPED_TRACE(cut);
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(whole.size() - cut));
    const std::string path = p.string();
    const std::u16string wide(path.begin(), path.end());
    DriverDataFile* buffered = OpenDriverDataFileW(wide.c_str());
    DriverDataFile* direct = OpenDriverDataFileW(wide.c_str());
    if (!buffered || !direct) {
      EXPECT_EQ(buffered, direct);
      if (buffered) CloseDriverDataFile(buffered);
      if (direct) CloseDriverDataFile(direct);
      continue;
    }
    ASSERT_NE(GetDriverDataBuffer(buffered), nullptr);
    ReleaseDriverDataBuffer(direct);
    ASSERT_EQ(GetDriverDataBuffer(direct), nullptr);
    const std::vector<std::string> fromBuffer = AllListsOver(buffered, cut != 0);
    const std::vector<std::string> fromHandle = AllListsOver(direct, cut != 0);
    ASSERT_EQ(fromBuffer.size(), fromHandle.size());
    for (size_t i = 0; i < fromBuffer.size(); ++i) EXPECT_EQ(fromBuffer[i], fromHandle[i]);
    if (cut == 0) {
      // The shipped model's lists hold display texts, so the comparison reads real texts.
      size_t texts = 0;
      for (const std::string& line : fromBuffer) texts += line.find('[') != std::string::npos;
      EXPECT_GT(texts, 50u);
    }
    CloseDriverDataFile(buffered);
    CloseDriverDataFile(direct);
  }
}
