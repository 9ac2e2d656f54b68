// Loading the keyword tables into maps over a device model, the keywords each setting value
// withholds, and a listing of every keyword of the shipped model with its options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "keywordloader.h"
#include "qdt_binary.h"

namespace {

// Gives the directory for the files these tests write: QXV_ROOT when set, else /tmp. It is created
// on demand, so callers can open files in it straight away.
std::filesystem::path Root() {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  return dir;
}

std::unique_ptr<CDeviceModel> ModelAt(const std::filesystem::path& p) {
  const std::string s = p.string();
  // Each byte becomes one UTF-16 unit, which is right for ASCII paths only; a multi-byte character
  // would turn into several wrong units.
  std::u16string wide(s.begin(), s.end());
  return std::make_unique<CDeviceModel>(wide.c_str());
}

// Compiles the source text, writes the result under Root() and opens a model on that file. A
// second call with the same name overwrites the first file, so each model needs a name of its own.
std::unique_ptr<CDeviceModel> ModelFrom(const std::string& name, const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  // ASSERT_TRUE cannot be used here because it returns without a value. A compile error is
  // therefore reported and the function still goes on to write the file.
  EXPECT_TRUE(qdt::CompileSources({source}, &bytes, &error)) << error;
  std::filesystem::path p = Root() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // ModelAt opens the same file.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ModelAt(p);
}

// Looks for the data file in QXV_BIN_DIR, or in the current directory when that is unset. Its
// presence is not checked here; a test that depends on it has to ask HasDataFile().
std::unique_ptr<CDeviceModel> ShippedModel() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return ModelAt(std::filesystem::path(bin ? bin : ".") / "QXVDDPRC.QDT");
}

// Returns the option keywords in their stored order. An unknown keyword gives an empty list, just
// like a known one without options, so use Types() to tell the two apart.
std::vector<std::string> OptionKeywords(const KeywordTableMaps& maps, const std::string& keyword) {
  std::vector<std::string> out;
  auto it = maps.Types().find(keyword);
  if (it != maps.Types().end())
    for (const KeywordOptionRecord& r : it->second.options) out.push_back(r.optionKeyword);
  return out;
}

TEST(KeywordMaps, WithoutModelEveryGroupLoadsTableOptions) {
  KeywordTableMaps maps(nullptr);
  // The withheld list needs a model and fails without one, but that failure does not keep the
  // tables from loading in the next step.
  EXPECT_EQ(maps.BuildDisabledKeywordList(), E_FAIL);
  ASSERT_EQ(maps.InitKeywordTables(), S_OK);
  EXPECT_EQ(maps.Locations().size(), 450u);
  EXPECT_EQ(maps.ParameterDefs().size(), 141u);
  EXPECT_EQ(OptionKeywords(maps, "PageZVdmNin1Type").size(), 8u);
  // The watermark colour sets: the duplicate option and the second header are ignored.
  const auto& colours = maps.OptionProperties().at("PageZVdmWatermarkTextFontColor");
  EXPECT_EQ(colours.size(), 8u);
  EXPECT_EQ(colours.at("Yellow")[1].name, "G");
  EXPECT_EQ(colours.at("Yellow")[1].value, 255);
  // ASSERT rather than EXPECT, because the checks below index up to entry 10 and would read past
  // the end of a shorter list.
  ASSERT_EQ(maps.SeparatorPageDefaults().size(), 11u);
  EXPECT_EQ(maps.SeparatorPageDefaults()[0].name, "TitleFontName");
  EXPECT_EQ(maps.SeparatorPageDefaults()[10].name, "ModelFontSizePoint");
  const ParameterDefinition& font = maps.ParameterDefs().at("PageZVdmWatermarkTextFontColor");
  EXPECT_EQ(font.type, -2);
  const ParameterDefinition& box = maps.ParameterDefs().at("JobZVdmBoxFileName");
  EXPECT_EQ(box.defaultText, "_Undefined_");
  EXPECT_EQ(box.maximum, 30);
  EXPECT_EQ(box.mandatory, "Unconditional");
  EXPECT_EQ(box.selectionType, "PickOne");
  EXPECT_EQ(maps.Types().at("JobZVdmBoxFileName").uiFeature, "BoxFileName");
  // Null tables are refused even when their row counts claim a row.
  EXPECT_EQ(maps.RegisterKeywordGroup(nullptr, 1, nullptr, 1, nullptr, 1, nullptr, 1), E_INVALIDARG);
}

// The hashed lookup answers as the maps do, for every keyword, for none, and after the maps
// were cleared and grown again.
TEST(KeywordMaps, FindAnswersAsTheMaps) {
  KeywordTableMaps maps(nullptr);
  // Compares addresses, not contents: Find must hand out the very entries the maps hold, and null
  // for a part the keyword lacks. A keyword with a location but no type must give one pointer and
  // one null.
  auto agrees = [&](const std::string& keyword) {
    const KeywordSlot slot = maps.Find(keyword);
    auto t = maps.Types().find(keyword);
    auto l = maps.Locations().find(keyword);
    EXPECT_EQ(slot.type, t == maps.Types().end() ? nullptr : &t->second) << keyword;
    EXPECT_EQ(slot.location, l == maps.Locations().end() ? nullptr : &l->second) << keyword;
  };
  agrees("PageZVdmPaperSize");  // nothing loaded yet
  ASSERT_EQ(maps.InitKeywordTables(), S_OK);
  // The union of both maps is taken, since a keyword may stand in only one of them.
  std::set<std::string> keywords;
  for (const auto& [k, e] : maps.Types()) keywords.emplace(k);
  for (const auto& [k, l] : maps.Locations()) keywords.emplace(k);
  ASSERT_GT(keywords.size(), 400u);
  for (const std::string& k : keywords) {
    agrees(k);
    // Near misses, one letter longer and one shorter. A shortened keyword can be a real one, as
    // when a name ending in 10 is cut to end in 1, so the expected answer is again read from the
    // maps.
    agrees(k + "X");
    agrees(k.substr(0, k.size() - 1));
  }
  agrees("");
  EXPECT_EQ(maps.Find("PageZVdmNoSuchKeyword").type, nullptr);

  // Clearing destroys the entries, so a lookup that still held their old addresses would differ
  // from the now empty maps.
  maps.Clear();
  agrees("PageZVdmPaperSize");
  const KeywordGroupTables& paper = kKeywordGroupTables[0];
  ASSERT_EQ(maps.RegisterKeywordGroup(paper.locations, paper.locationRows, paper.options, paper.optionRows, paper.types,
                                      paper.typeRows, paper.parameterDefs, 10 * paper.parameterDefRows),
            S_OK);
  ASSERT_FALSE(maps.Types().empty());
  // Only one group was registered again, so its keywords must be found at their new addresses
  // while those absent from the maps must give null, although all were present before.
  for (const std::string& k : keywords) agrees(k);
}

// The tables' records refer to texts instead of copying them: the reference compares and orders
// as the text itself, finds keys of maps keyed by strings, and copies refer to the same bytes.
TEST(KeywordMaps, RecordTextsCompareAndOrderAsTheirText) {
  // The pairs cover empty texts, equal texts, differing case, and a text that is the start of the
  // other, in both orders. "JobZVdmTray1" must sort before "JobZVdmTray10" by length alone.
  const struct {
    const char* a;
    const char* b;
  } pairs[] = {{"", ""},         {"", "A"},          {"Letter", "Letter"}, {"Letter", "LetterRotated"},
               {"A4", "a4"},     {"UserPaper", "User"}, {"JobZVdmTray1", "JobZVdmTray10"}};
  for (const auto& p : pairs) {
    const std::string a = p.a, b = p.b;
    // One reference is made from a C string and the other from a std::string, so both constructors
    // are used. The strings a and b must outlive them, as no bytes are copied.
    const KeywordText ta(p.a), tb(b);
    EXPECT_EQ(ta == tb, a == b) << a << " / " << b;
    EXPECT_EQ(ta == b, a == b) << a << " / " << b;
    EXPECT_EQ(b == ta, a == b) << a << " / " << b;
    EXPECT_EQ(ta == p.b, a == b) << a << " / " << b;
    EXPECT_EQ(ta < tb, a < b) << a << " / " << b;
    EXPECT_EQ(tb < ta, b < a) << a << " / " << b;
    EXPECT_EQ(ta < b, a < b) << a << " / " << b;
    EXPECT_EQ(std::string(ta), a);
    EXPECT_EQ(ta.size(), a.size());
    EXPECT_STREQ(ta.c_str(), p.a);
  }
  // Null is the empty text; a copy views the same bytes; a string-keyed map finds by it.
  const KeywordText none(static_cast<const char*>(nullptr));
  EXPECT_TRUE(none.empty());
  EXPECT_STREQ(none.c_str(), "");
  EXPECT_TRUE(KeywordText().empty());
  const std::string owned = "PageZVdmPaperSize";
  const KeywordText view(owned), copy = view;
  // Equal addresses, not just equal texts, show that neither the view nor its copy duplicated the
  // bytes.
  EXPECT_EQ(copy.data(), owned.data());
  // The transparent std::less<> lets find compare the reference with the std::string keys
  // directly.
  const std::map<std::string, int, std::less<>> keyed = {{"Letter", 1}, {"PageZVdmPaperSize", 2}};
  auto found = keyed.find(copy);
  ASSERT_NE(found, keyed.end());
  EXPECT_EQ(found->second, 2);
  std::ostringstream shown;
  shown << copy;
  EXPECT_EQ(shown.str(), owned);
}

// The provider's start-up asks for the tables more than once: they are built once, and a
// second request neither repeats the separator-page defaults nor changes the first result.
TEST(KeywordMaps, SecondInitKeepsTheFirstBuild) {
  auto model = ShippedModel();
  KeywordTableMaps maps(model.get());
  // The first result is kept as the yardstick, whatever it is, because the test is about later
  // calls repeating it.
  const HRESULT first = maps.InitKeywordTables();
  const size_t types = maps.Types().size();
  const size_t defaults = maps.SeparatorPageDefaults().size();
  const std::vector<std::string> papers = OptionKeywords(maps, "PageZVdmPaperSize");
  // With no defaults at all, a doubled list would still have size zero and the comparison below
  // would prove nothing.
  ASSERT_GT(defaults, 0u);
  EXPECT_EQ(maps.InitKeywordTables(), first);
  EXPECT_EQ(maps.Types().size(), types);
  EXPECT_EQ(maps.SeparatorPageDefaults().size(), defaults);
  EXPECT_EQ(OptionKeywords(maps, "PageZVdmPaperSize"), papers);
  std::set<std::string> names;
  // insert reports false for a name already in the set, so a default appended twice fails here by
  // name.
  for (const SeparatorPageDefault& d : maps.SeparatorPageDefaults()) EXPECT_TRUE(names.insert(d.name).second) << d.name;
  // After Clear the tables are built anew.
  maps.Clear();
  EXPECT_TRUE(maps.Types().empty());
  EXPECT_EQ(maps.InitKeywordTables(), first);
  EXPECT_EQ(maps.Types().size(), types);
  EXPECT_EQ(maps.SeparatorPageDefaults().size(), defaults);
}

TEST(KeywordMaps, ModelWithoutDataFileStopsAfterThePaperGroup) {
  CDeviceModel model(u"/nonexistent/QXVDDPRC.QDT");
  KeywordTableMaps maps(&model);
  // Failure does not roll back: the paper group stays loaded with its 61 table options, while
  // PageZVdmNin1, from a later group, never gets an entry.
  EXPECT_EQ(maps.InitKeywordTables(), E_FAIL);
  EXPECT_EQ(maps.Types().count("PageZVdmPaperSize"), 1u);
  EXPECT_EQ(OptionKeywords(maps, "PageZVdmPaperSize").size(), 61u);
  EXPECT_EQ(maps.Types().count("PageZVdmNin1"), 0u);
}

TEST(KeywordMaps, ModelPapersReplaceTheTableOptions) {
  auto model = ModelFrom("papers.QDT", R"(
section FeatureSetting settings
BoxSave "Enable"
section PaperSize paper
A4 "A4" id=9 size=2100,2970 command="ISOA4"
A3 "A3" id=8 size=2970,4200 command="ISOA3"
SRA3 "SRA3" id=600 size=3200,4500 command="SRA3"
)");
  KeywordTableMaps maps(model.get());
  // The result is not checked, since only the paper data is of interest here.
  maps.InitKeywordTables();
  const std::vector<std::string> papers = OptionKeywords(maps, "PageZVdmPaperSize");
  // Options are named by the command text, not by the section key, and do not follow the source
  // order: A4 is written first, yet ISOA3 leads. Name order and id order (8, 9, 600) agree for
  // these three.
  EXPECT_EQ(papers, (std::vector<std::string>{"ISOA3", "ISOA4", "SRA3"}));
  const KeywordEntry& e = maps.Types().at("PageZVdmPaperSize");
  EXPECT_EQ(e.options[2].value, 600);
  EXPECT_EQ(e.options[2].printSchemaName, "SRA3");
  EXPECT_EQ(e.type, 3);
  // The model's figures replace the table's properties of its sizes.
  const auto& props = maps.OptionProperties().at("PageZVdmPaperSize");
  EXPECT_EQ(props.at("ISOA4")[2].name, "WidthDot");
  // The width comes from size=2100 in the source: 2100 / 254 * 600 = 4960.6, with the fraction
  // dropped.
  EXPECT_EQ(props.at("ISOA4")[2].value, 4960);
  // Without "PPS_TabPaperSetting" the tab sizes keep records without ticket names.
  for (const KeywordOptionRecord& r : maps.Types().at("JobZVdmPerPageSettingTabPaperSizeIndex1").options)
    EXPECT_EQ(r.printSchemaName, "") << r.optionKeyword;
}

TEST(KeywordMaps, AvailabilityBySettingValue) {
  struct Case {
    const char* settings;
    std::vector<const char*> withheld;
    std::vector<const char*> kept;
  };
  // The lists are samples, not the full effect of a setting: a keyword named in neither is not
  // checked. For instance, SoftAndPrinter2Overlay withholds JobZVdmOverlayCreate but keeps the
  // file name and mode, which PrinterOverlay withholds too.
  const Case cases[] = {
      {"BoxSave \"Disable\"\n", {"JobZVdmBoxFileName", "JobZVdmBoxNum"}, {}},
      {"Other \"x\"\n", {"JobZVdmBoxFileName", "JobZVdmBoxNum"}, {}},  // absent: the default value
      {"BoxSave \"Enable\"\n", {}, {"JobZVdmBoxFileName", "JobZVdmBoxNum"}},
      {"BoxSave \"Maybe\"\n", {}, {"JobZVdmBoxFileName", "JobZVdmBoxNum"}},  // a value no block lists
      {"Overlay_DlgType \"SoftAndPrinter2Overlay\"\n",
       {"JobZVdmOverlayCreate"},
       {"JobZVdmOverlayPrintPlacement", "JobZVdmOverlayFileName", "JobZVdmOverlayMode", "JobZVdmOverlayDevOvlPages"}},
      {"Overlay_DlgType \"PrinterOverlay\"\n",
       {"JobZVdmOverlayCreate", "JobZVdmOverlayFileName", "JobZVdmOverlayMode"},
       {"JobZVdmOverlayList"}},
      // The colour blocks always read NO_COLOR_SETTING.
      {"Dlg_ColorSetting \"TYPE3\"\nDlg_ColorAdjust \"TYPE2\"\n",
       {"JobZVdmPrintQualityColoradjustObject", "JobZVdmPrintQualityColoradjustImageScreen"},
       // NO_COLOR_SETTING is no value of the colour-adjust blocks: they withhold nothing.
       {"JobZVdmPrintQualityColAdj_ScrImage", "JobZVdmPrintQualityColoradjustMonochromeBrightness",
        "JobZVdmPrintQualityColoradjustBrightnessForGraph"}},
      {"DateTimePage_DlgType \"TYPE1\"\n", {"PageZVdmNumberSkipPagesType", "PageZVdmNumberingType3_Numbering"},
       {"PageZVdmNumberPrintCoverType", "JobZVdmDateTimeColor"}},
      {"Outline \"Enable\"\n", {"JobZVdmThinningType", "JobZVdmSmoothingType"}, {"JobZVdmOutlineArea"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Failure messages below print only the keyword, so the trace adds which settings were in
    // force.
    SCOPED_TRACE(c.settings);
    // The counter gives each case a file of its own: avail0.QDT, avail1.QDT and so on.
    auto model = ModelFrom("avail" + std::to_string(i++) + ".QDT", std::string("section FeatureSetting settings\n") + c.settings);
    KeywordTableMaps maps(model.get());
    // InitKeywordTables is not called: the withheld list is built from the model's settings
    // without the maps being loaded.
    EXPECT_EQ(maps.BuildDisabledKeywordList(), S_OK);
    for (const char* k : c.withheld) EXPECT_TRUE(maps.IsKeywordDisabled(k)) << k;
    for (const char* k : c.kept) EXPECT_FALSE(maps.IsKeywordDisabled(k)) << k;
  }
}

// Lists every keyword of the shipped model with its location, type, options and availability.
TEST(KeywordMaps, ShippedModelListing) {
  auto model = ShippedModel();
  ASSERT_TRUE(model->HasDataFile());
  KeywordTableMaps maps(model.get());
  EXPECT_EQ(maps.BuildDisabledKeywordList(), S_OK);
  EXPECT_EQ(maps.InitKeywordTables(), S_OK);
  std::ofstream listing(Root() / "keywords.txt");
  size_t listed = 0;
  for (const KeywordGroupTables& g : kKeywordGroupTables) {
    listing << "[" << g.handler << "]\n";
    // The type rows end with a row whose keyword is null, so the loop needs no row count.
    for (size_t i = 0; g.types[i].keyword; ++i) {
      const std::string k = g.types[i].keyword;
      auto e = maps.Types().find(k);
      listing << k << (maps.IsKeywordDisabled(k) ? " (withheld)" : "");
      auto loc = maps.Locations().find(k);
      if (loc != maps.Locations().end()) listing << " @" << loc->second.offset << "/" << loc->second.size;
      // A keyword of the tables without a loaded entry is still listed, but skips the count below.
      if (e == maps.Types().end()) {
        listing << " no entry\n";
        continue;
      }
      listing << " kind " << e->second.kind << " type " << e->second.type;
      if (!e->second.uiFeature.empty()) listing << " (" << e->second.uiFeature << ")";
      listing << "\n";
      for (const KeywordOptionRecord& r : e->second.options)
        listing << "    " << r.optionKeyword << " = " << r.value << "  " << r.uiOptionName
                << (r.printSchemaName.empty() ? "" : "  ticket " + std::string(r.printSchemaName)) << "\n";
      ++listed;
    }
  }
  // Closing flushes the listing; otherwise the read that follows could miss its end.
  listing.close();
  std::ifstream in(Root() / "keywords.txt");
  std::cout << in.rdbuf();
  EXPECT_GT(listed, 450u);
  // Every located keyword is there, and the model's trays carry their paper-source codes.
  EXPECT_EQ(maps.Locations().size(), 450u);
  // at() throws if the tray keyword has no entry, which fails the test. Options other than TRAY1
  // pass without a check.
  for (const KeywordOptionRecord& r : maps.Types().at("PageZVdmInputTray").options) {
    if (r.optionKeyword == "TRAY1") {
      EXPECT_EQ(r.value, 257);
    }
  }
}

}  // namespace
