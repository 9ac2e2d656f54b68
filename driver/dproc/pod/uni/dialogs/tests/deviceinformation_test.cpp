// The device's answers written into a DevOption: option answers found among their option's
// values, tray answers looked up in the media-type lists, and the limits on both.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deviceinformation.h"
#include "wstr.h"

namespace {

OptionRowS144 Row(const char* key, LONG value) {
  OptionRowS144 r;
  std::memset(&r, 0, sizeof r);
  r.head.rowSize = sizeof r;
  lstrcpynA(r.head.key, key, sizeof r.head.key);
  r.head.value = value;
  return r;
}

// Options "Finisher" (None, Staple, Booklet) and "Deck" (None, LCT).
struct Options {
  std::vector<OptionRowS144> finisher{Row("None", 0), Row("Staple", 1), Row("Booklet", 2), Row("", 0)};
  std::vector<OptionRowS144> deck{Row("None", 0), Row("LCT", 1), Row("", 0)};
  DeviceOptionRow table[3] = {};
  Options() {
    for (DeviceOptionRow& r : table) r.rowSize = sizeof r;
    lstrcpynA(table[0].key, "Finisher", 32);
    table[0].values = finisher.data();
    lstrcpynA(table[1].key, "Deck", 32);
    table[1].index = 1;
    table[1].values = deck.data();
  }
};

OptionRequestEntry Answer(const char* feature, const char* value) {
  OptionRequestEntry e{};
  lstrcpynA(e.feature, feature, sizeof e.feature);
  std::memcpy(e.value, value, std::min(std::strlen(value), sizeof e.value));
  return e;
}

std::unique_ptr<DevOption> Dev() {
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof *dev);
  return dev;
}

TEST(DeviceOptionAnswers, AnAnswerBecomesThePositionOfItsValue) {
  Options o;
  struct Case {
    const char* finisher;
    const char* deck;
    int16_t finisherBefore;
    int16_t finisherAfter, deckAfter;
    BOOL changed;
  } cases[] = {
      {"Booklet", "LCT", 0, 2, 1, TRUE},
      {"staple", "", 0, 1, 0, TRUE},          // case does not matter; an empty answer is no answer
      {"Punch", "None", 2, 2, 0, FALSE},      // a value the option does not have changes nothing
      {"Booklet", "None", 2, 2, 0, FALSE},    // already there: nothing moved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.finisher << "/" << c.deck);
    auto dev = Dev();
    dev->nDeviceOptionValue[0] = c.finisherBefore;
    const OptionRequestEntry answers[] = {Answer("Finisher", c.finisher), Answer("Deck", c.deck)};
    EXPECT_EQ(ApplyOptionAnswers(o.table, answers, 2, dev.get()), c.changed);
    EXPECT_EQ(dev->nDeviceOptionValue[0], c.finisherAfter);
    EXPECT_EQ(dev->nDeviceOptionValue[1], c.deckAfter);
  }
}

TEST(DeviceOptionAnswers, AnAnswerFillingItsWholeFieldIsRead) {
  // 32 characters without an end: the whole field is the answer.
  const std::string longKey(31, 'L');
  std::vector<OptionRowS144> values{Row("None", 0), Row((longKey).c_str(), 1), Row("", 0)};
  DeviceOptionRow table[2] = {};
  for (DeviceOptionRow& r : table) r.rowSize = sizeof r;
  lstrcpynA(table[0].key, "Long", 32);
  table[0].values = values.data();
  auto dev = Dev();
  const OptionRequestEntry answers[] = {Answer("Long", (longKey + "X").c_str())};
  // The value key holds at most 31 characters, so a 32-character answer matches none.
  EXPECT_FALSE(ApplyOptionAnswers(table, answers, 1, dev.get()));
  const OptionRequestEntry fitting[] = {Answer("Long", longKey.c_str())};
  EXPECT_TRUE(ApplyOptionAnswers(table, fitting, 1, dev.get()));
  EXPECT_EQ(dev->nDeviceOptionValue[0], 1);
}

// Media-type lists of one entry each beside the closing entry.
struct Lists {
  std::vector<MediaTypeListEntry> rows[MEDIA_LIST_COUNT];
  MediaTypeLists lists{};
  Lists() {
    const std::pair<const char*, LONG> entries[MEDIA_LIST_COUNT] = {
        {"A4", 9}, {"LEF", 2}, {"Thick1", 5}, {"W106_176", 4}, {"Yellow", 3}, {"PrePunched", 1}};
    for (int k = 0; k < MEDIA_LIST_COUNT; ++k) {
      rows[k] = {Row(entries[k].first, entries[k].second), Row("", 0)};
      lists.lists[k] = rows[k].data();
    }
  }
};

InputTrayRecord TrayAnswer(const char* size, const char* type) {
  InputTrayRecord t;
  std::memset(&t, 0, sizeof t);
  lstrcpynA(t.size, size, 32);
  lstrcpynA(t.orientation, "lef", 32);
  lstrcpynA(t.mediaType, type, 32);
  lstrcpynA(t.weight, "W106_176", 32);
  lstrcpynA(t.colour, "Yellow", 32);
  lstrcpynA(t.hole, "PrePunched", 32);
  t.profileNumber = 12;
  lstrcpynW(t.profileName, u"Coated Gloss", 64);
  return t;
}

TEST(DeviceTrayAnswers, KnownKeysAreStoredUnknownOnesLeaveTheField) {
  Lists l;
  FeatureRecord record{};
  auto dev = Dev();
  dev->Tray[0].PaperType = 77;
  const InputTrayRecord answers[] = {TrayAnswer("a4", "Transparency")};
  EXPECT_TRUE(ApplyTrayAnswers(&record, &l.lists, answers, 1, dev.get()));
  const TrayRecord& t = dev->Tray[0];
  EXPECT_EQ(t.PaperSize, 9);
  EXPECT_EQ(t.PaperDir, 2);
  EXPECT_EQ(t.PaperType, 77);  // "Transparency" is in no list
  EXPECT_EQ(t.PaperWeight, 4);
  EXPECT_EQ(t.PaperColor, 3);
  EXPECT_EQ(t.PaperPrePunched, 1);
  // Profiles are the model's business only where it has them.
  EXPECT_EQ(t.nPaperProfileNumber, 0);
  EXPECT_EQ(std::u16string(t.szPaperProfileName), u"");

  record.MediaPaperProfile = 1;
  EXPECT_TRUE(ApplyTrayAnswers(&record, &l.lists, answers, 1, dev.get()));
  EXPECT_EQ(dev->Tray[0].nPaperProfileNumber, 12);
  EXPECT_EQ(std::u16string(dev->Tray[0].szPaperProfileName), u"Coated Gloss");

  // The weight unit is stored only by the second layout of the default media dialog, and only a
  // unit it knows.
  InputTrayRecord withUnit = answers[0];
  lstrcpynA(withUnit.weightUnit, "WeightUnit_Lb_Bondx500", 32);
  ApplyTrayAnswers(&record, &l.lists, &withUnit, 1, dev.get());
  EXPECT_EQ(dev->Tray[0].byTrayWeightUnit, 0);
  record.Dlg_DefaultMediaType = 2;
  ApplyTrayAnswers(&record, &l.lists, &withUnit, 1, dev.get());
  EXPECT_EQ(dev->Tray[0].byTrayWeightUnit, 5);
  lstrcpynA(withUnit.weightUnit, "WeightUnit_stone", 32);
  ApplyTrayAnswers(&record, &l.lists, &withUnit, 1, dev.get());
  EXPECT_EQ(dev->Tray[0].byTrayWeightUnit, 5);
}

TEST(DeviceTrayAnswers, OnlyTheFirstTenTraysAreWritten) {
  Lists l;
  FeatureRecord record{};
  auto dev = Dev();
  const int16_t sentinel = 55;
  std::vector<InputTrayRecord> answers(12, TrayAnswer("A4", "Thick1"));
  // What lies after the ten trays must not move.
  dev->nEncryptionKey = sentinel;
  EXPECT_TRUE(ApplyTrayAnswers(&record, &l.lists, answers.data(), 12, dev.get()));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dev->Tray[i].PaperSize, 9);
    EXPECT_EQ(dev->Tray[i].PaperType, 5);
  }
  EXPECT_EQ(dev->nEncryptionKey, sentinel);
  // An answer of nothing known stores nothing.
  auto untouched = Dev();
  InputTrayRecord blank;
  std::memset(&blank, 0, sizeof blank);
  EXPECT_FALSE(ApplyTrayAnswers(&record, &l.lists, &blank, 1, untouched.get()));
}

}  // namespace
