// The preset dialogs' own rules: the checks an imported preset file passes (made by the tests'
// own header writer for another model, language, environment or settings version), the icons a
// model offers, and the file filter text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "presetdialogs.h"

namespace {

// Exercises the preset dialog helpers through small tables of cases. ModelScope installs a blank
// dialog model, which the icon test then adjusts through the model's feature fields. The header
// test starts each case from a header that is accepted as it stands and applies one change
// function, so the verdict can be traced to that change. TakenName stands in for the lookup of
// existing private preset names.
constexpr char16_t kDriver[] = u"QX-C9500 Series PS";
constexpr char16_t kEnvironment[] = u"Windows NT x86";

// A zero-filled model record used as the dialog model while the scope lives.
struct ModelScope {
  std::unique_ptr<FeatureRecord> record = std::make_unique<FeatureRecord>();
  ModelScope() {
    std::memset(record.get(), 0, sizeof(FeatureRecord));
    UseDialogModel(record.get(), nullptr, nullptr);
  }
  // Removes the pointer from the dialog model before the record is freed. Scopes should not be
  // nested, because the inner one leaves no model installed for the outer one.
  ~ModelScope() { UseDialogModel(nullptr, nullptr, nullptr); }
};

// The room is the field's length in characters, not bytes. Longer text is cut at room - 1, and the
// zero fill supplies the terminator and clears whatever the field held before.
void Put(WCHAR* field, size_t room, const std::u16string& text) {
  std::memset(field, 0, room * sizeof(WCHAR));
  text.copy(field, room - 1);
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// A header as this driver writes it.
SettingsRecordHeader ThisDriversHeader() {
  // The language is read at run time, so the header fits whichever language the driver reports.
  // The version text is fixed and has to follow the driver's settings version, or the accepted
  // cases would fail.
  SettingsRecordHeader h{};
  std::memcpy(h.tag, "ZVES", 4);
  h.versionNum = 1;
  Put(h.name, 32, u"Draft");
  Put(h.model, 37, kDriver);
  Put(h.version, 16, u"1.2.6");
  Put(h.system, 32, kEnvironment);
  Put(h.language, 8, GetDriverLanguageText());
  return h;
}

// The first argument must point to a vector of std::u16string, as the cast cannot check it. The
// comparison is exact, including case.
BOOL TakenName(void* names, LPCWSTR name) {
  for (const std::u16string& n : *static_cast<std::vector<std::u16string>*>(names))
    if (n == name) return TRUE;
  return FALSE;
}

TEST(PresetFileCheck, RefusesEachForeignFileWithItsMessageInOrder) {
  ModelScope model;
  std::vector<std::u16string> privates = {u"Mine"};
  struct Case {
    const char* what;
    void (*change)(SettingsRecordHeader&);
    const char16_t* name;
    const char16_t* driver;
    PresetFileVerdict verdict;
  } cases[] = {
      {"this driver's file", [](SettingsRecordHeader&) {}, u"Draft", kDriver, kPresetFileAccepted},
      {"language in other case", [](SettingsRecordHeader& h) { Put(h.language, 8, Lower(GetDriverLanguageText())); },
       u"Draft", kDriver, kPresetFileAccepted},
      {"a mono driver takes its colour model's file",
       [](SettingsRecordHeader& h) { Put(h.model, 37, u"QX-C9500 Series PS"); }, u"Draft",
       u"QX-C9500 Series PS Mono", kPresetFileAccepted},
      {"no name", [](SettingsRecordHeader&) {}, u"", kDriver, kPresetFileNoName},
      {"a private preset has the name", [](SettingsRecordHeader&) {}, u"Mine", kDriver, kPresetFileDuplicate},
      {"record version 2", [](SettingsRecordHeader& h) { h.versionNum = 2; }, u"Draft", kDriver, kPresetFileUnreadable},
      {"another language, another model too",
       [](SettingsRecordHeader& h) {
         // Both fields are wrong here and the expected verdict is the language one, which pins
         // down that the language is checked before the model.
         Put(h.language, 8, u"XX");
         Put(h.model, 37, u"Other Model");
       },
       u"Draft", kDriver, kPresetFileUnreadable},
      {"another model", [](SettingsRecordHeader& h) { Put(h.model, 37, u"QX-M100 PS"); }, u"Draft", kDriver,
       kPresetFileOtherModel},
      {"a mono file for the colour driver", [](SettingsRecordHeader& h) { Put(h.model, 37, u"QX-C9500 Series PS Mono"); },
       u"Draft", kDriver, kPresetFileOtherModel},
      {"another environment", [](SettingsRecordHeader& h) { Put(h.system, 32, u"Windows x64"); }, u"Draft", kDriver,
       kPresetFileOtherSystem},
      {"another settings version", [](SettingsRecordHeader& h) { Put(h.version, 16, u"1.2.5"); }, u"Draft", kDriver,
       kPresetFileAsk},
  };
  for (const Case& c : cases) {
    // A fresh header per case keeps one case's change from reaching the next.
    SettingsRecordHeader h = ThisDriversHeader();
    c.change(h);
    EXPECT_EQ(CheckPresetFileHeader(h, c.name, c.driver, kEnvironment, TakenName, &privates), c.verdict) << c.what;
  }
}

TEST(PresetIcons, StaplesAndPunchesOnlyWhereTheModelHasThem) {
  // Icons 0 and 56 are offered in all four combinations. Icons 6, 7 and 32 depend on Staple, and
  // 3, 44 and 55 on HolePunch.
  struct Case {
    LONG staple, punch;
    std::vector<int> offered, refused;
  } cases[] = {
      {1, 1, {0, 3, 5, 6, 7, 32, 43, 44, 55, 56, 59}, {}},
      {0, 1, {0, 3, 44, 55, 56}, {6, 7, 32, 43}},
      {1, 0, {0, 6, 7, 32, 43, 56}, {3, 4, 5, 44, 55}},
      {0, 0, {0, 1, 2, 8, 31, 56, 59}, {3, 6, 7, 32, 44, 55}},
  };
  for (const Case& c : cases) {
    // Created inside the loop, so each case starts from a zeroed model and sets just the two
    // fields under test.
    ModelScope model;
    model.record->Staple = c.staple;
    model.record->HolePunch = c.punch;
    for (int icon : c.offered) EXPECT_TRUE(IsPresetIconAllowed(icon)) << icon << " staple " << c.staple << " punch " << c.punch;
    for (int icon : c.refused) EXPECT_FALSE(IsPresetIconAllowed(icon)) << icon << " staple " << c.staple << " punch " << c.punch;
  }
}

TEST(PresetFileFilter, BarsBecomeTerminators) {
  WCHAR filter[64] = u"Favorite Settings File (*.QES)|*.QES|";
  // The description takes indexes 0 to 29 and its bar is at 30, so the pattern starts at 31. The
  // last bar, at 36, becomes a terminator next to the string's own at 37, and the returned length
  // is 36.
  const int length = SplitFilterString(filter, 64);
  EXPECT_EQ(std::u16string(filter), u"Favorite Settings File (*.QES)");
  EXPECT_EQ(std::u16string(filter + 31), u"*.QES");
  EXPECT_EQ(filter[36], 0);
  EXPECT_EQ(filter[37], 0) << "the list ends with two terminators";
  EXPECT_EQ(length, 36);
  WCHAR cut[16] = u"a|b|c|d";
  // The limit covers indexes 0 to 2, so the bar at 1 is replaced and the one at 3 stays.
  SplitFilterString(cut, 3);  // only the first three characters
  EXPECT_EQ(cut[1], 0);
  EXPECT_EQ(cut[3], u'|');
}

}  // namespace
