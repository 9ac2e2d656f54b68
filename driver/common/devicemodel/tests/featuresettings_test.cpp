// The feature settings read alone from a data file, as the entry removal reads them, against the
// same lookups answered by the whole model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devicemodelcore.h"
#include "featuresettings.h"
#include "qdt_binary.h"

namespace {

std::u16string Wide(const std::filesystem::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Compiles `source` into the test's root folder and answers the file's path.
std::u16string DataFileFrom(const std::string& name, const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &bytes, &error)) << error;
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::filesystem::path p = dir / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return Wide(p);
}

std::u16string ShippedDataFile() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Wide(std::filesystem::path(bin ? bin : ".") / "QXVDDPRC.QDT");
}

const char kSettings[] = R"(
section FeatureSetting settings
Zeta "Enable"
PPS_LVEditLines "48 lines"
Dup "first"
OHPPrint "Disable"
Dup "second"
Alpha "disable"
)";

TEST(FeatureSettings, LookupsOfACompiledFile) {
  const CDeviceFeatureSettings s(DataFileFrom("settings.QDT", kSettings).c_str());
  ASSERT_EQ(s.Entries().size(), 6u);
  // Sorted by key, equal keys in the file's order.
  const std::vector<std::pair<std::string, std::string>> sorted = {
      {"Alpha", "disable"}, {"Dup", "first"},        {"Dup", "second"},
      {"OHPPrint", "Disable"}, {"PPS_LVEditLines", "48 lines"}, {"Zeta", "Enable"}};
  EXPECT_EQ(s.Entries(), sorted);
  LPCSTR v = nullptr;
  ASSERT_EQ(s.GetFeatureSetting("Dup", &v), S_OK);
  EXPECT_STREQ(v, "first");  // the first in the file answers
  ASSERT_EQ(s.GetFeatureSetting("Absent", &v), S_OK);
  EXPECT_EQ(v, nullptr);
  ASSERT_EQ(s.GetFeatureSetting("Dupe", &v), S_OK);  // no prefix match
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(s.GetFeatureSetting(nullptr, &v), E_INVALIDARG);

  struct Case {
    const char* key;
    LONG enabled;
  };
  // Only the exact text "Disable" turns a feature off.
  for (const Case& c : {Case{"OHPPrint", 0}, Case{"Alpha", 1}, Case{"Zeta", 1}, Case{"Absent", 1}}) {
    LONG e = -1;
    EXPECT_EQ(s.IsFeatureEnabled(c.key, &e), S_OK) << c.key;
    EXPECT_EQ(e, c.enabled) << c.key;
  }
  EXPECT_EQ(s.FeatureSettingEquals("Zeta", "Enable"), 1);
  EXPECT_EQ(s.FeatureSettingEquals("Zeta", "enable"), 0);
  EXPECT_EQ(s.FeatureSettingEquals("Absent", "Enable"), 0);
  LONG lines = -1;
  EXPECT_EQ(s.GetPerPageListEditLines(&lines), S_OK);
  EXPECT_EQ(lines, 48);
}

TEST(FeatureSettings, NoSettingsToRead) {
  struct Case {
    const char* what;
    std::u16string path;
  };
  const Case cases[] = {
      {"missing file", u"/nonexistent/QXVDDPRC.QDT"},
      {"no settings section", DataFileFrom("other.QDT", "section DevInfo settings\nPDLType \"PS\"\n")},
  };
  for (const Case& c : cases) {
    const CDeviceFeatureSettings s(c.path.c_str());
    LPCSTR v = nullptr;
    LONG n = 7;
    EXPECT_TRUE(s.Entries().empty()) << c.what;
    EXPECT_EQ(s.GetFeatureSetting("OHPPrint", &v), E_FAIL) << c.what;
    EXPECT_EQ(s.IsFeatureEnabled("OHPPrint", &n), E_FAIL) << c.what;
    EXPECT_EQ(s.GetPerPageListEditLines(&n), E_FAIL) << c.what;
    EXPECT_EQ(n, 7) << c.what;
  }
  // A settings section without the line count answers 0 lines.
  const CDeviceFeatureSettings s(DataFileFrom("nolines.QDT", "section FeatureSetting settings\nA \"B\"\n").c_str());
  LONG n = 7;
  EXPECT_EQ(s.GetPerPageListEditLines(&n), S_OK);
  EXPECT_EQ(n, 0);
}

// Keys found through the hash table answer what a walk of the sorted entries answers: the first
// entry in the file of an equal key, case kept, no prefix or extension of a key.
TEST(FeatureSettings, LookupsAnswerAsTheWalkOfTheEntries) {
  const CDeviceFeatureSettings small(DataFileFrom("cases.QDT", R"(
section FeatureSetting settings
Key "upper"
key "lower"
Key "again"
KEY "shout"
K "short"
Keys "long"
)").c_str());
  struct Case {
    const char* key;
    const char* value;  // null: not listed
  };
  const Case cases[] = {{"Key", "upper"}, {"key", "lower"}, {"KEY", "shout"}, {"kEY", nullptr},
                        {"K", "short"},   {"Keys", "long"}, {"Ke", nullptr},   {"", nullptr}};
  for (const Case& c : cases) {
    LPCSTR v = "unset";
    ASSERT_EQ(small.GetFeatureSetting(c.key, &v), S_OK) << c.key;
    if (c.value)
      EXPECT_STREQ(v, c.value) << c.key;
    else
      EXPECT_EQ(v, nullptr) << c.key;
  }

  // Every key of the shipped model, and each key with a changed letter, against the first
  // entry of that key in the sorted list (equal keys keep the file order).
  const CDeviceFeatureSettings shipped(ShippedDataFile().c_str());
  const auto& entries = shipped.Entries();
  ASSERT_GT(entries.size(), 16u);
  auto walk = [&](const std::string& key) -> const char* {
    for (const auto& e : entries)
      if (e.first == key) return e.second.c_str();
    return nullptr;
  };
  for (const auto& e : entries) {
    for (const std::string& key : {e.first, e.first + "x", e.first.substr(0, e.first.size() - 1)}) {
      LPCSTR v = "unset";
      ASSERT_EQ(shipped.GetFeatureSetting(key.c_str(), &v), S_OK) << key;
      EXPECT_EQ(v, walk(key)) << key;
    }
  }
}

TEST(FeatureSettings, ShippedModelAlone) {
  const CDeviceFeatureSettings s(ShippedDataFile().c_str());
  ASSERT_FALSE(s.Entries().empty());
  LONG lines = 0;
  EXPECT_EQ(s.GetPerPageListEditLines(&lines), S_OK);
  EXPECT_EQ(lines, 64);
  LPCSTR v = nullptr;
  ASSERT_EQ(s.GetFeatureSetting("SeparatePagePrint", &v), S_OK);
  EXPECT_STREQ(v, "Driver");
  LONG e = -1;
  EXPECT_EQ(s.IsFeatureEnabled("TonerSave", &e), S_OK);
  EXPECT_EQ(e, 0);

  // The whole model answers from the same settings.
  const CDeviceModelCore model(ShippedDataFile().c_str());
  EXPECT_EQ(model.FeatureSettings(), s.Entries());
  LONG modelLines = 0;
  EXPECT_EQ(model.GetPerPageListEditLines(&modelLines), S_OK);
  EXPECT_EQ(modelLines, lines);
}

}  // namespace

// A copy answers from its own entries: reloading or dropping the settings it was copied from (whose
// entries then hold other keys in the same places) leaves the copy's answers as they were.
TEST(FeatureSettings, CopiesKeepTheirOwnAnswers) {
  const std::u16string first = DataFileFrom("copied.QDT", kSettings);
  const std::u16string other = DataFileFrom("reloaded.QDT", R"(
section FeatureSetting settings
Alpha "other"
Beta "1"
Dup "none"
Gamma "2"
OHPPrint "Enable"
Zeta "Disable"
)");
  auto source = std::make_unique<CDeviceFeatureSettings>(first.c_str());
  const CDeviceFeatureSettings copy(*source);
  CDeviceFeatureSettings assigned;
  assigned = *source;
  CDeviceFeatureSettings taken(first.c_str());
  const CDeviceFeatureSettings moved(std::move(taken));
  DriverDataFile* file = OpenDriverDataFileW(other.c_str());
  ASSERT_NE(file, nullptr);
  source->Load(file);
  CloseDriverDataFile(file);
  LPCSTR v = nullptr;
  ASSERT_EQ(source->GetFeatureSetting("Dup", &v), S_OK);
  EXPECT_STREQ(v, "none");
  const CDeviceFeatureSettings* const kept[] = {&copy, &assigned, &moved};
  for (const CDeviceFeatureSettings* s : kept) {
    ASSERT_EQ(s->GetFeatureSetting("Dup", &v), S_OK);
    EXPECT_STREQ(v, "first");
    ASSERT_EQ(s->GetFeatureSetting("Alpha", &v), S_OK);
    EXPECT_STREQ(v, "disable");
    ASSERT_EQ(s->GetFeatureSetting("Beta", &v), S_OK);
    EXPECT_EQ(v, nullptr);
    LONG enabled = 1;
    ASSERT_EQ(s->IsFeatureEnabled("OHPPrint", &enabled), S_OK);
    EXPECT_EQ(enabled, 0);
  }
  source.reset();
  ASSERT_EQ(copy.GetFeatureSetting("Zeta", &v), S_OK);
  EXPECT_STREQ(v, "Enable");
}
