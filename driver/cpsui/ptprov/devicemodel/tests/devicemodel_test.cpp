// The device model's load, feature settings, single values, parameter ranges, separator-page
// defaults and feature-owner properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// Also serves as the model without a SeparatorPage section further down, so adding one here would
// defeat that test. The doubled Dup key and the lower-case "disable" are deliberate inputs for the
// order and case checks.
const char kSettings[] = R"(
section FeatureSetting settings
PPS_LVEditLines "12lines"
BoxSave "Enable"
Dup "first"
HDDSave "disable"
Dup "second"
OHPPrint "Disable"
WatermarkColor "TypeColor"
)";

TEST(DeviceModel, FeatureSettings) {
  auto m = ModelFrom("settings.QDT", kSettings);
  LPCSTR v = nullptr;
  ASSERT_EQ(m->GetFeatureSetting("Dup", &v), S_OK);
  EXPECT_STREQ(v, "first");  // equal keys keep the file order
  // An absent key is a success with a null text, so callers have to test the pointer and not just
  // the result.
  ASSERT_EQ(m->GetFeatureSetting("Absent", &v), S_OK);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(m->GetFeatureSetting(nullptr, &v), E_INVALIDARG);

  struct Case {
    const char* key;
    LONG enabled;
  };
  // Only the exact text "Disable" switches a feature off. HDDSave holds "disable" and still counts
  // as enabled, and so does a key the file lacks.
  for (const Case& c : {Case{"OHPPrint", 0}, Case{"HDDSave", 1}, Case{"Absent", 1}, Case{"BoxSave", 1}}) {
    // Starts at -1, which is neither answer, so a call that returns S_OK without writing the flag
    // is caught.
    LONG e = -1;
    EXPECT_EQ(m->IsFeatureEnabled(c.key, &e), S_OK) << c.key;
    EXPECT_EQ(e, c.enabled) << c.key;
  }
  LONG e = 0;
  EXPECT_EQ(m->IsFeatureEnabled("", &e), E_INVALIDARG);
  // The answer is a plain 1 or 0 and not an HRESULT. The comparison is case-sensitive, and an
  // absent key equals nothing.
  EXPECT_EQ(m->FeatureSettingEquals("BoxSave", "Enable"), 1);
  EXPECT_EQ(m->FeatureSettingEquals("BoxSave", "enable"), 0);
  EXPECT_EQ(m->FeatureSettingEquals("Absent", "Enable"), 0);
  EXPECT_EQ(m->FeatureSettingEquals("BoxSave", ""), 0);
  LONG lines = -1;
  EXPECT_EQ(m->GetPerPageListEditLines(&lines), S_OK);
  // The stored text is "12lines", so the number is taken from the leading digits and the suffix is
  // ignored.
  EXPECT_EQ(lines, 12);
}

TEST(DeviceModel, MissingDataFileLeavesAnEmptyModel) {
  CDeviceModel m(u"/nonexistent/QXVDDPRC.QDT");
  EXPECT_FALSE(m.HasDataFile());
  LPCSTR v = nullptr;
  // 7 is a marker: the failing calls below must leave the output as it was, which the check for 7
  // proves after two of them have been handed this variable.
  LONG n = 7;
  EXPECT_EQ(m.GetFeatureSetting("BoxSave", &v), E_FAIL);
  EXPECT_EQ(m.IsFeatureEnabled("BoxSave", &n), E_FAIL);
  EXPECT_EQ(m.GetPerPageListEditLines(&n), E_FAIL);
  EXPECT_EQ(n, 7);
  // With no file the comparison can't report an error, so it gives the same 0 as a mismatch.
  EXPECT_EQ(m.FeatureSettingEquals("BoxSave", "Enable"), 0);
  EXPECT_EQ(m.GetVendorName(&v), E_FAIL);
  // The figure type is the exception among these getters: it succeeds without a file and answers
  // 2, the same value a file without a recognised figure type gives.
  EXPECT_EQ(m.GetFigureType(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m.CloseDataFile(), E_FAIL);
  ModelOptionList list;
  EXPECT_EQ(m.GetOptionList("Staple", &list), E_FAIL);
  EXPECT_EQ(m.WriteFeatureOwnerProperties([](const char*, const char*) { return S_OK; }), E_FAIL);
}

TEST(DeviceModel, FigureTypeAndResolutionFlag) {
  struct Case {
    const char* source;
    LONG figure;
    LONG has1200;
  };
  // The figure texts are case-sensitive: "Printer" gives 0 and "MFP" gives 1, while "printer"
  // falls to 2 just as a missing section does. In the first row the unknown "Other" does not stop
  // the following "MFP" from counting. The 1200 flag needs 1200 in both directions, so
  // dpi=1200,600 alone leaves it 0.
  const Case cases[] = {
      {"section PaperSizeFigure settings\nFigureType \"Other\"\nFigureType \"MFP\"\n", 1, 0},
      {"section PaperSizeFigure settings\nFigureType \"printer\"\n", 2, 0},
      {"section PaperSizeFigure settings\nFigureType \"Printer\"\n", 0, 0},
      {"section Resolution resolution\nR1 \"a\" dpi=600,600\nR2 \"b\" dpi=1200,600\nR3 \"c\" dpi=1200,1200\n", 2, 1},
      {"section Resolution resolution\nR2 \"b\" dpi=1200,600\n", 2, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    // The counter gives each row a data file of its own, since ModelFrom writes to a path built
    // from the name and would otherwise overwrite the previous row's file.
    auto m = ModelFrom("figure" + std::to_string(i++) + ".QDT", c.source);
    LONG f = -1;
    m->GetFigureType(&f);
    EXPECT_EQ(f, c.figure) << c.source;
    EXPECT_EQ(m->Has1200Dpi(), c.has1200) << c.source;
  }
}

TEST(DeviceModel, ShippedModelIsAMultifunctionFigure) {
  auto m = ShippedModel();
  ASSERT_TRUE(m->HasDataFile());
  LONG f = -1;
  ASSERT_EQ(m->GetFigureType(&f), S_OK);
  EXPECT_EQ(f, 1);
}

TEST(DeviceModel, DeviceValuesAndLimits) {
  // UserLargePaper has a length section but no width section, whereas UserLongLengthPaper has
  // both. That contrast drives the two limit checks below.
  auto m = ModelFrom("values.QDT", R"(
section DevInfo settings
PDLType "PS"
PrintableWidth "320mm"
PrintableWidth "330"
section RegistryKeySetting longsettings
VendorName "VENDOR"
section UserLargePaper_Length pair
minimum 1000
maximum 2000
section UserLongLengthPaper_Width pair
minimum 2100
maximum 3300
section UserLongLengthPaper_Length pair
minimum 4000
maximum 12000
)");
  LPCSTR t = nullptr;
  LONG n = 0;
  ASSERT_EQ(m->GetPdlType(&t), S_OK);
  EXPECT_STREQ(t, "PS");
  // Here the last PrintableWidth counts, 330 over "320mm", which is the reverse of
  // GetFeatureSetting, where the first of two equal keys is returned.
  ASSERT_EQ(m->GetPrintableWidth(&n), S_OK);
  EXPECT_EQ(n, 330);  // a later entry wins
  ASSERT_EQ(m->GetVendorName(&t), S_OK);
  EXPECT_STREQ(t, "VENDOR");
  LimitPair w, l;
  // Half a definition still gives S_OK, but the length maximum stays 0 although the file says
  // 2000, so callers can't rely on the result alone to know that limits exist.
  ASSERT_EQ(m->GetUserLargePaperLimits(&w, &l), S_OK);
  EXPECT_EQ(w.maximum, 0);  // no width section: neither pair is read
  EXPECT_EQ(l.maximum, 0);
  ASSERT_EQ(m->GetUserLongPaperLimits(&w, &l), S_OK);
  EXPECT_EQ(w.minimum, 2100);
  EXPECT_EQ(w.maximum, 3300);
  EXPECT_EQ(l.minimum, 4000);
  EXPECT_EQ(l.maximum, 12000);
  EXPECT_EQ(m->GetUserLongPaperLimits(nullptr, &l), E_INVALIDARG);
}

TEST(DeviceModel, ParameterRanges) {
  auto m = ModelFrom("ranges.QDT", R"(
section FeatureSetting settings
WatermarkColor "TypeMono"
section ImgShiftMFP_FrontH range
minimum 0
maximum 5
default 1
section BindShift_Front range
minimum 0
maximum 30
default 0
section UserPaper_Width range
minimum 900
maximum 3300
default 2100
section Dense300 range
default 300
section TextKind100 range
reserved 000000000000000000000000000000000000000000000000640000000100000010000000
section TextKind101 range
reserved 000000000000000000000000000000000000000000000000650000000100000010000000
)");
  struct Case {
    const char* section;
    LONG type;
    const char* keyword;
    HRESULT hr;
    LONG found;
    ParameterRange want;
  };
  // The value -5 appears in no expected range, so a row that wants this constant proves that the
  // call wrote none of the three fields.
  const ParameterRange untouched{-5, -5, -5};
  // Shift sections hold millimetres and are answered in thousandths of an inch, cut to whole
  // numbers: 5 mm is 196.85 and gives 196, 30 mm gives 1181. ImgShiftMFP_FrontH also mirrors its
  // maximum into the minimum, -196. UserPaper_Width holds tenths of a millimetre and is rounded:
  // 2100 is 8267.7 and gives 8268. With the keyword ending in MM the stored 2100 comes back
  // unconverted. Types -9 and -1 are refused, as is an empty section name.
  const Case cases[] = {
      {"ImgShiftMFP_FrontH", -7, nullptr, S_OK, 1, {39, -196, 196}},
      {"BindShift_Front", -7, nullptr, S_OK, 1, {0, 0, 1181}},
      {"UserPaper_Width", -7, "PageZVdmOrgUserPaperSettingWidthMM", S_OK, 1, {2100, 900, 3300}},
      {"UserPaper_Width", -7, "PageZVdmOrgUserPaperSettingWidth", S_OK, 1, {8268, 3543, 12992}},
      {"UserPaper_Width", -7, nullptr, S_OK, 1, {8268, 3543, 12992}},
      // The mono watermark reads the density section, which this model lacks.
      {"WM_ColorSetting", -2, nullptr, S_OK, 1, {127, 0, 255}},
      {"NoSuchSection", -8, nullptr, S_OK, 1, {127, 0, 255}},
      {"NoSuchSection", -6, nullptr, S_OK, 0, untouched},
      {"Dense300", -7, nullptr, S_OK, 1, {300, 0, 0}},
      {"TextKind100", -6, nullptr, S_OK, 0, untouched},
      {"TextKind101", -5, nullptr, S_OK, 1, {0, 1, 16}},
      {"BindShift_Front", -4, nullptr, S_OK, 0, untouched},
      {"BindShift_Front", -9, nullptr, E_INVALIDARG, -3, untouched},
      {"BindShift_Front", -1, nullptr, E_INVALIDARG, -3, untouched},
      {"", -7, nullptr, E_INVALIDARG, -3, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.type));
    ParameterRange r = untouched;
    // Three outcomes are told apart: 1 for a range, 0 for a valid request that finds none, and -3
    // left standing when the arguments are refused before the flag is written.
    LONG found = -3;
    EXPECT_EQ(m->GetParameterRange(c.section, c.type, &r, &found, c.keyword), c.hr);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(r.defaultValue, c.want.defaultValue);
    EXPECT_EQ(r.minimum, c.want.minimum);
    EXPECT_EQ(r.maximum, c.want.maximum);
  }
  // The same request succeeded in the table above, so the E_FAIL that follows can only come from
  // the closed file.
  m->CloseDataFile();
  ParameterRange r{};
  LONG found = 0;
  EXPECT_EQ(m->GetParameterRange("BindShift_Front", -7, &r, &found, nullptr), E_FAIL);
}

TEST(DeviceModel, WatermarkDensityIsInverted) {
  struct Case {
    LONG stored, answered;
  };
  int i = 0;
  // Only a stored value within range is mirrored: 55 becomes 255 - 55 = 200. Values outside are
  // pinned to the end they overshoot without mirroring, so 300 gives 255 and -1 gives 0.
  for (const Case& c : {Case{300, 255}, Case{-1, 0}, Case{55, 200}}) {
    auto m = ModelFrom("density" + std::to_string(i++) + ".QDT",
                       "section FeatureSetting settings\nWatermarkColor \"TypeMono\"\n"
                       "section WM_TextDensity range\nminimum 0\nmaximum 100\ndefault " +
                           std::to_string(c.stored) + "\n");
    ParameterRange r{};
    LONG found = 0;
    EXPECT_EQ(m->GetParameterRange("WM_ColorSetting", -2, &r, &found, nullptr), S_OK);
    EXPECT_EQ(found, 1);
    // The stored minimum 0 and maximum 100 are not passed on; the answered range is 0 to 255 for
    // all three densities.
    EXPECT_EQ(r.defaultValue, c.answered) << c.stored;
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 255);
  }
}

TEST(DeviceModel, FeatureOwnerProperties) {
  struct Case {
    const char* settings;
    std::vector<std::pair<std::string, std::string>> want;
  };
  // A non-empty FltCtrl setting beats the feature's own one: the first row gives "Printer"
  // although its SoftOverlay text is also present. An empty FltCtrlBookletPrint counts as unset,
  // so BookletPrint decides. An unknown overlay type writes nothing. The last row shows that the
  // write order is fixed by the model and not by the file, since FltCtrlSeparatePagePrint stands
  // last in the source but is written first.
  const Case cases[] = {
      {"FltCtrlOverlay \"Printer\"\nOverlay_DlgType \"SoftOverlay\"\n", {{"ZVdmOverlay", "Printer"}}},
      {"Overlay_DlgType \"SoftAndPrinter2Overlay\"\n", {{"ZVdmOverlay", "Driver"}}},
      {"Overlay_DlgType \"PrinterOverlay\"\n", {{"ZVdmOverlay", "Printer"}}},
      {"Overlay_DlgType \"Other\"\n", {}},
      {"FltCtrlBookletPrint \"\"\nBookletPrint \"Printer\"\n", {{"ZVdmFeatureBookletPrint", "Printer"}}},
      {"FltCtrlDeletePageZVdm \"Driver\"\nRotate180 \"Printer\"\nFltCtrlSeparatePagePrint \"Driver\"\n",
       {{"ZVdmSeparatePagePrint", "Driver"}, {"ZVdmDeletePageZVdm", "Driver"}, {"ZVdmRotate180", "Printer"}}},
  };
  int i = 0;
  for (const Case& c : cases) {
    auto m = ModelFrom("owners" + std::to_string(i++) + ".QDT", std::string("section FeatureSetting settings\n") + c.settings);
    std::vector<std::pair<std::string, std::string>> written;
    HRESULT hr = m->WriteFeatureOwnerProperties([&](const char* name, const char* value) {
      // The vector comparison below checks order and count as well as content, so a property
      // written twice would fail too.
      written.emplace_back(name, value);
      return S_OK;
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(written, c.want) << c.settings;
  }
  // The result is that of the last row written.
  auto m = ModelFrom("owners_fail.QDT", "section FeatureSetting settings\nRotate180 \"Driver\"\n");
  EXPECT_EQ(m->WriteFeatureOwnerProperties([](const char*, const char*) { return E_INVALIDARG; }), E_INVALIDARG);
}

// The order matters to the callers: index 2 must stay TitleFontSizePoint, and NotARecordField must
// stay last because the shipped-model test removes it with pop_back. The second TitleText checks
// that duplicates are filled.
std::vector<SeparatorPageDefault> SeparatorPageTableDefaults() {
  return {{"TitleText", "SeparatePage(Start)"}, {"TitleFontName", "Courier"}, {"TitleFontSizePoint", "40"},
          {"UserSubjectText", "User"},          {"UserFontName", "Courier"},  {"UserFontSizePoint", "20"},
          {"ModelFontName", "Courier"},         {"ModelFontSizePoint", "20"}, {"CopyCountSubjectText", "Copy"},
          {"CopyCountFontName", "Courier"},     {"CopyCountFontSizePoint", "20"}, {"TitleText", "again"},
          {"NotARecordField", "kept"}};
}

TEST(DeviceModel, SeparatorPageDefaultsComeFromTheRecord) {
  // The user size and the copy-count subject are left out on purpose, while the user subject is
  // present but empty. Together they cover the ways a field can fail to supply a value.
  auto m = ModelFrom("sep.QDT", R"(
section SeparatorPage separatorpage
titletext "Job Start"
titlefont "Arial"
titlesize 12
trailertitle "Job End"
usersubject ""
userfont "Times New Roman"
modelfont "Arial Narrow"
modelsize 9
copycountfont "Arial"
copycountsize 10
)");
  std::vector<SeparatorPageDefault> list = SeparatorPageTableDefaults();
  ASSERT_EQ(m->ReadSeparatorPageDefaults(&list), S_OK);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"TitleText", "Job Start"},
      {"TitleFontName", "Arial"},
      {"TitleFontSizePoint", "12"},
      {"UserSubjectText", "User"},        // an empty text keeps the default
      {"UserFontName", "Times New Roman"},
      {"UserFontSizePoint", "20"},        // size 0 keeps the default
      {"ModelFontName", "Arial Narrow"},
      {"ModelFontSizePoint", "9"},
      {"CopyCountSubjectText", "Copy"},   // no text at all keeps the default
      {"CopyCountFontName", "Arial"},
      {"CopyCountFontSizePoint", "10"},
      {"TitleText", "Job Start"},         // every entry of a name is filled
      {"NotARecordField", "kept"},
  };
  ASSERT_EQ(list.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i].name, want[i].first);
    EXPECT_EQ(list[i].value, want[i].second) << want[i].first;
  }
  // GetTrailerTitleText is asked only after ReadSeparatorPageDefaults, because that call is what
  // stores the trailer text in the model.
  LPCSTR trailer = nullptr;
  ASSERT_EQ(m->GetTrailerTitleText(&trailer), S_OK);
  EXPECT_STREQ(trailer, "Job End");
}

TEST(DeviceModel, ShippedModelGivesEverySeparatorPageDefault) {
  auto m = ShippedModel();
  ASSERT_TRUE(m->HasDataFile());
  std::vector<SeparatorPageDefault> list = SeparatorPageTableDefaults();
  list.pop_back();  // only the record's own fields
  const std::vector<SeparatorPageDefault> before = list;
  ASSERT_EQ(m->ReadSeparatorPageDefaults(&list), S_OK);
  // Requires each shipped value to differ from the fallback in the table, so changing a fallback
  // to the shipped text would fail here even though the reading still works.
  for (size_t i = 0; i < list.size(); ++i) EXPECT_NE(list[i].value, before[i].value) << list[i].name;
  // The fallback at this index is 40, so 36 must have come from the record.
  EXPECT_EQ(list[2].value, "36");
  LPCSTR trailer = nullptr;
  ASSERT_EQ(m->GetTrailerTitleText(&trailer), S_OK);
  EXPECT_STRNE(trailer, "");
}

TEST(DeviceModel, SeparatorPageDefaultsKeepDefaultsWithoutTheSection) {
  auto m = ModelFrom("nosep.QDT", kSettings);
  // The entries are compared after a successful call, which shows that a missing section leaves
  // the caller's values standing.
  std::vector<SeparatorPageDefault> list = {{"TitleText", "SeparatePage(Start)"}, {"TitleFontSizePoint", "36"}};
  EXPECT_EQ(m->ReadSeparatorPageDefaults(&list), S_OK);
  EXPECT_EQ(list[0].value, "SeparatePage(Start)");
  EXPECT_EQ(list[1].value, "36");
  std::vector<SeparatorPageDefault> empty;
  EXPECT_EQ(m->ReadSeparatorPageDefaults(&empty), E_INVALIDARG);
  // Closing turns the outcome for the same non-empty list from S_OK into E_FAIL: no file is an
  // error, a file without the section is not.
  m->CloseDataFile();
  EXPECT_EQ(m->ReadSeparatorPageDefaults(&list), E_FAIL);
}

}  // namespace

// A model over a data file its owner keeps open reads what a model over the path reads, and
// leaves the file open and readable when it lets go of it or is destroyed.
TEST(DeviceModel, LentDataFileReadsTheSameAndStaysOpen) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  const std::string path = std::string(bin ? bin : ".") + "/QXVDDPRC.QDT";
  // Widens byte by byte without decoding, which is right only for an ASCII path.
  const std::u16string wide(path.begin(), path.end());
  DriverDataFile* file = OpenDriverDataFileW(wide.c_str());
  ASSERT_NE(file, nullptr);
  CDeviceModel own(wide.c_str());
  {
    // The inner scope ends this model before the file handle is used again and closed, since a
    // lent model must not outlive its file.
    CDeviceModel lent(file);
    ASSERT_TRUE(lent.HasDataFile());
    EXPECT_EQ(lent.FeatureSettings(), own.FeatureSettings());
    for (const char* feature : {"InTray", "MediaType", "PaperSize", "Staple", "Resolution", "DoubleSides"}) {
      ModelOptionList x, y;
      EXPECT_EQ(lent.GetOptionList(feature, &x), own.GetOptionList(feature, &y)) << feature;
      ASSERT_EQ(x.size(), y.size()) << feature;
      // Two empty lists would also compare equal, so this makes sure that real options were
      // compared.
      EXPECT_FALSE(x.empty()) << feature;
      for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].key, y[i].key) << feature;
        EXPECT_EQ(x[i].ticketName, y[i].ticketName) << feature;
        EXPECT_EQ(x[i].displayName, y[i].displayName) << feature;
        EXPECT_EQ(x[i].value, y[i].value) << feature;
      }
    }
    LONG a = 0, b = 0;  // counted by the input-tray list
    // The counts match only because both models were asked for InTray equally often, once each in
    // the loop above; the tray count grows with each request for that list.
    lent.GetTrayCount(&a);
    own.GetTrayCount(&b);
    EXPECT_EQ(a, b);
    EXPECT_GT(a, 0);
    // Closing a lent file only detaches the model from it. The next block builds a second model on
    // the same handle, which needs the handle to be still open.
    EXPECT_EQ(lent.CloseDataFile(), S_OK);
    EXPECT_FALSE(lent.HasDataFile());
  }
  {
    CDeviceModel lent(file);  // destroyed while it still holds the file
    EXPECT_TRUE(lent.HasDataFile());
  }
  // A lookup through the raw handle after both models are gone, one detached explicitly and one
  // destroyed, proves that neither closed it.
  EXPECT_NE(FindDriverDataSection(file, "FeatureSetting"), 0u);
  // Closing is left to this test, which opened the file.
  CloseDriverDataFile(file);
}
