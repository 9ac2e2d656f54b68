// The "OEMDEV" section: its key table against the block's field table and the transcribed key
// list, and the serialiser's rules over documents laid out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "oemdevsection.h"
#include "wstr.h"

namespace {

// Ties a parsed or created document to its scope, so it is freed even when a failing ASSERT leaves
// the test early.
struct DocDeleter {
  void operator()(SettingsDocument* d) const { FreeSettingsDocument(d); }
};
using Doc = std::unique_ptr<SettingsDocument, DocDeleter>;

Doc Parse(std::u16string_view text) { return Doc(ParseSettingsText(text.data(), text.size())); }

// Looks the key up in the block's full field table, not in the section's key table, so it also
// finds fields that the section does not carry, such as the two password fields. An unknown key
// fails the test but still returns an empty field, so the caller has a valid reference.
const StoredField& Field(const char* key) {
  const StoredField* f = FindStoredFieldByKey(kDocDModeFields, kDocDModeFieldCount, key);
  EXPECT_TRUE(f) << key;
  static const StoredField none{};
  return f ? *f : none;
}
// Goes through the field's stored offset and kind and returns 64 bits, so an unsigned 65535 and a
// signed -3 both compare as plain numbers.
int64_t Int(const DocDMode& b, const char* key) { return ReadStoredInt(&b, Field(key)); }
void SetInt(DocDMode& b, const char* key, int64_t v) { WriteStoredInt(&b, Field(key), v); }

// Each call gives a separate copy of the default image, so one test can change its block and
// compare it with a fresh one.
std::unique_ptr<DocDMode> DefaultBlock() {
  auto b = std::make_unique<DocDMode>();
  memcpy(b.get(), kDocDModeDefaultImage, sizeof(DocDMode));
  return b;
}

// An absent key comes back as <missing>, which keeps it apart from a key with an empty value.
// Quotes around a text stay in the result. The buffer of 1100 is larger than the 1023 characters
// expected in the chapter test, so it is not what cuts that value.
std::u16string Value(const SettingsDocument* doc, const char* key) {
  WCHAR buf[1100] = {};
  GetSettingsString(doc, kOEMDevSectionName, Utf8ToUtf16(key).c_str(), u"<missing>", buf, 1100);
  return buf;
}

// Follows the section's linked lines in document order and skips those that are not settings. A
// document without the section gives an empty list.
std::vector<std::string> KeysInOrder(const SettingsDocument* doc) {
  std::vector<std::string> keys;
  const SettingsSection* s = FindSettingsSection(doc, kOEMDevSectionName);
  for (const SettingsLine* l = s ? s->first : nullptr; l; l = l->next)
    if (l->kind == kSettingsSetting) keys.push_back(Utf16ToUtf8(std::u16string(l->Key())));
  return keys;
}

const BYTE kAllFlags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const BYTE kNoFlags[8] = {};

struct LayoutRow {
  std::string key, kind, rule;
  int offset;
};

// Reads rows of the form key | kind | offset | rule, skipping blank lines and lines that start
// with #. If the file cannot be opened the result is empty, and the row count check in the table
// test then fails.
std::vector<LayoutRow> TranscribedRows() {
  std::ifstream in(std::string(QXV_SETTINGS_TEST_DATA) + "/oemdev_key_layout.txt");
  std::vector<LayoutRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '|')) {
      // Trims spaces on both sides. A cell of nothing but spaces has no first character to find
      // and becomes an empty string.
      size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    // A row with no rule may end in a bar, and getline returns no cell after it. For "a | int16 |
    // 12 |" there are three cells, and the resize adds the empty fourth.
    cells.resize(4);
    // The rule is the fourth cell but the third member, and the offset the other way round, hence
    // the order 0, 1, 3, 2.
    rows.push_back({cells[0], cells[1], cells[3], std::stoi(cells[2])});
  }
  return rows;
}

// Turns a kind name into the field kind and its size in bytes. Integers are looked up by name; the
// number after wchar counts 2-byte characters and the number after char counts bytes, so wchar32
// gives 64 and char32 gives 32. A name that is neither an integer nor wchar is treated as char.
StoredField::Kind KindOf(const std::string& kind, size_t* size) {
  struct {
    const char* name;
    StoredField::Kind kind;
    size_t size;
  } const ints[] = {{"int8", StoredField::kInt8, 1},   {"uint8", StoredField::kUInt8, 1},
                    {"int16", StoredField::kInt16, 2}, {"uint16", StoredField::kUInt16, 2},
                    {"int32", StoredField::kInt32, 4}, {"uint32", StoredField::kUInt32, 4}};
  for (const auto& i : ints)
    if (kind == i.name) return *size = i.size, i.kind;
  if (kind.rfind("wchar", 0) == 0) return *size = 2 * std::stoul(kind.substr(5)), StoredField::kWChar;
  *size = std::stoul(kind.substr(4));
  return StoredField::kChar;
}

const char* RuleName(OEMDevKeyRule r) {
  // Indexed by the value of the rule, so the names must stay in the order of the enumerators. A
  // new rule needs its name at the same position, spelt as in the list.
  static const char* const names[] = {"",         "preset", "settings", "flag0",  "flag1",      "flag2",
                                      "selectcolor", "etctype2", "shift1", "shift2", "copyprotect"};
  return names[r];
}

// Password fields the list names but no document carries.
bool IsPassword(const std::string& key) { return key == "szZVUserKey" || key == "szZVSectionKey"; }

// Compares the two lists row by row at the same index, so it checks the order of the keys as well
// as their content. Inserting or moving a key means changing the list file at the same place.
TEST(OEMDevKeyTable, EveryRowMatchesTheFieldTableAndTheTranscribedList) {
  std::vector<LayoutRow> rows = TranscribedRows();
  ASSERT_EQ(rows.size(), 738u);
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const LayoutRow& r) { return IsPassword(r.key); }),
             rows.end());
  // The two password rows are taken out of the list, 738 - 2 = 736, because the key table does not
  // have them.
  ASSERT_EQ(rows.size(), 736u);
  size_t count = 0;
  const OEMDevKey* keys = OEMDevKeyTable(&count);
  // This has to stop the test, not just fail it, because the loop uses the index of one list to
  // reach into the other.
  ASSERT_EQ(count, rows.size()) << "a key of the table names no field of the block";
  for (size_t i = 0; i < count; ++i) {
    const LayoutRow& r = rows[i];
    SCOPED_TRACE(r.key);
    EXPECT_EQ(keys[i].key, r.key) << "row " << i;
    EXPECT_EQ(RuleName(keys[i].rule), r.rule);
    size_t size = 0;
    StoredField::Kind kind = KindOf(r.kind, &size);
    EXPECT_EQ(keys[i].field->offset, r.offset);
    EXPECT_EQ(keys[i].field->size, size);
    // The section writes every 32-bit field as signed; the field table may call one unsigned.
    if (size == 4 && keys[i].field->IsInteger())
      EXPECT_TRUE(keys[i].field->kind == StoredField::kInt32 || keys[i].field->kind == StoredField::kUInt32);
    else
      EXPECT_EQ(keys[i].field->kind, kind);
  }
}

// Writes a block whose fields hold distinctive values, reads the document into a block full of a
// marker byte, and then checks both sides: every field that should travel arrived, and no byte
// outside those fields was touched.
TEST(OEMDevSection, SettingsRoundTripCarriesEveryFieldAndKeepsTheRest) {
  auto source = DefaultBlock();
  // Give every carried field a value of its own.
  size_t count = 0;
  const OEMDevKey* keys = OEMDevKeyTable(&count);
  uint8_t* raw = reinterpret_cast<uint8_t*>(source.get());
  for (size_t i = 0; i < count; ++i) {
    // Integers without a range get -1 to -97, which fits even a signed byte: for i = 100, 100 % 97
    // is 3 and the value is -4. Keys with a range need a value inside it, or reading them back
    // would fail.
    const StoredField& f = *keys[i].field;
    // A value of the key's own range where it has one.
    if (f.IsInteger() && keys[i].range == kOEMDevRangeFixed) WriteStoredInt(raw, f, keys[i].maximum);
    else if (f.IsInteger() && keys[i].range == kOEMDevRangeCopies) WriteStoredInt(raw, f, 99);
    else if (f.IsInteger()) WriteStoredInt(raw, f, -(int64_t)(i % 97) - 1);
    else if (f.kind == StoredField::kChar) snprintf(reinterpret_cast<char*>(raw + f.offset), f.size, "k%zu", i);
    else {
      // Mixes a character outside ASCII with a quote and a backslash, so the round trip also tests
      // encoding and quoting. The copy stops one character before the end of the field.
      std::u16string t = u"\u6587" + Utf8ToUtf16(std::to_string(i)) + u"\"\\";
      memcpy(raw + f.offset, t.data(), std::min(t.size() * 2, (size_t)f.size - 2));
    }
  }
  SetInt(*source, "nOutPaperSize", 9);  // not one of the sizes that follow the input paper
  SetInt(*source, "bCopyProtect", 1);
  Doc doc(CreateSettingsDocument());
  OEMDevModel model;
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), source.get(), TRUE, TRUE, nullptr, nullptr, model));

  auto target = std::make_unique<DocDMode>();
  // A marker instead of zeros or defaults, so that a write of either to a field that should not
  // travel is noticed.
  memset(target.get(), 0xA5, sizeof(DocDMode));
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), target.get(), FALSE, TRUE, kAllFlags, nullptr, model));
  std::vector<bool> carried(sizeof(DocDMode));
  for (size_t i = 0; i < count; ++i) {
    const StoredField& f = *keys[i].field;
    // Preset keys stay out because this is settings mode. The other two rules depend on model
    // features, and this model has no feature record.
    bool travels = keys[i].rule != kOEMDevPresetOnly && keys[i].rule != kOEMDevEtcType2 && keys[i].rule != kOEMDevShift2;
    if (!travels) continue;
    for (size_t b = 0; b < f.size; ++b) carried[f.offset + b] = true;
    const uint8_t* got = reinterpret_cast<uint8_t*>(target.get()) + f.offset;
    if (f.kind == StoredField::kChar) {
      EXPECT_STREQ(reinterpret_cast<const char*>(got), reinterpret_cast<const char*>(raw + f.offset)) << keys[i].key;
    } else if (f.kind == StoredField::kWChar) {
      // Texts are compared only up to their terminator, since what follows it in the field is not
      // part of the value. Integers are compared byte for byte.
      std::u16string a(reinterpret_cast<const char16_t*>(raw + f.offset), f.size / 2);
      std::u16string b(reinterpret_cast<const char16_t*>(got), f.size / 2);
      EXPECT_EQ(a.substr(0, a.find(u'\0')), b.substr(0, b.find(u'\0'))) << keys[i].key;
    } else {
      EXPECT_EQ(0, memcmp(raw + f.offset, got, f.size)) << keys[i].key;
    }
  }
  const uint8_t* t = reinterpret_cast<const uint8_t*>(target.get());
  // Marks were set byte by byte for each field that travels, so this also catches a write that
  // runs over the end of a field into its neighbour.
  for (size_t b = 0; b < sizeof(DocDMode); ++b)
    if (!carried[b]) {
      ASSERT_EQ(t[b], 0xA5) << "byte " << b << " is not carried but was changed";
    }
  // Settings mode: no bPassthruOff, nOutputMethod right after nPrintPosition.
  std::vector<std::string> order = KeysInOrder(doc.get());
  EXPECT_EQ(order.front(), "nOrientation");
  auto at = std::find(order.begin(), order.end(), "nPrintPosition");
  ASSERT_NE(at, order.end());
  EXPECT_EQ(*(at + 1), "nOutputMethod");
  EXPECT_EQ(std::count(order.begin(), order.end(), "bPassthruOff"), 0);
  EXPECT_EQ(order.back(), "sizServerPaper.cy");
}

// The fourth argument chooses the mode: FALSE is a preset, TRUE a settings file. Each mode has a
// key that the other neither writes nor reads.
TEST(OEMDevSection, ModesCarryTheirOwnKeys) {
  auto block = DefaultBlock();
  Doc preset(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(preset.get(), block.get(), TRUE, FALSE, nullptr, nullptr, {}));
  std::vector<std::string> order = KeysInOrder(preset.get());
  EXPECT_EQ(order.front(), "bPassthruOff");
  EXPECT_EQ(std::count(order.begin(), order.end(), "nOutputMethod"), 0);
  // PTInfoEach element by element.
  auto first = std::find(order.begin(), order.end(), "PTInfoEach[0].szKey");
  ASSERT_NE(first, order.end());
  // Each element has seven keys: offsets 0 to 6 belong to element 0, and offset 7 starts element
  // 1. The keys are thus grouped by element and not by member.
  EXPECT_EQ(*(first + 6), "PTInfoEach[0].nPaperPrePunched");
  EXPECT_EQ(*(first + 7), "PTInfoEach[1].szKey");

  // A preset that holds nOutputMethod leaves it; a settings file that holds bPassthruOff too.
  Doc text = Parse(u"[OEMDEV]\r\nnOutputMethod=7\r\nbPassthruOff=5\r\n");
  SetInt(*block, "nOutputMethod", 1);
  SetInt(*block, "bPassthruOff", 0);
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, FALSE, kAllFlags, nullptr, {}));
  EXPECT_EQ(Int(*block, "nOutputMethod"), 1);
  EXPECT_EQ(Int(*block, "bPassthruOff"), 5);
  // Put back to 0, because the preset read just before left 5 here and the settings read must be
  // seen not to take it.
  SetInt(*block, "bPassthruOff", 0);
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(Int(*block, "nOutputMethod"), 7);
  EXPECT_EQ(Int(*block, "bPassthruOff"), 0);
}

TEST(OEMDevSection, WideningAndTruncation) {
  auto block = DefaultBlock();
  SetInt(*block, "ColorAdjustMFP.MatchAll.nBrightness", -3);  // 8-bit signed
  SetInt(*block, "WmkInfo.wSize", 65535);                     // 16-bit unsigned
  SetInt(*block, "nAngle", -45);
  SetInt(*block, "nOrientation", 2);
  // Byte 73 is not carried by any key. It gets a non-zero value here, which must not show up in
  // the numbers checked below.
  reinterpret_cast<uint8_t*>(block.get())[73] = 5;
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {}));
  EXPECT_EQ(Value(doc.get(), "ColorAdjustMFP.MatchAll.nBrightness"), u"-3");
  EXPECT_EQ(Value(doc.get(), "WmkInfo.wSize"), u"65535");
  EXPECT_EQ(Value(doc.get(), "nAngle"), u"-45");
  EXPECT_EQ(Value(doc.get(), "nOrientation"), u"2");

  // Read back: the values each field's type holds are taken, byte 73 is not carried.
  Doc text = Parse(
      u"[OEMDEV]\r\nbCollate=255\r\nnCopies=9999\r\nColorAdjustMFP.MatchAll.nContrast=-56\r\n"
      u"sizInUserDefPaperMM.cx=1234\r\nnScale=abc\r\nnOrientation=2\r\nbPassthruOff=-2147483648\r\n");
  auto target = DefaultBlock();
  // A different marker from the one above; it must still be there after the read.
  reinterpret_cast<uint8_t*>(target.get())[73] = 9;
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), target.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(Int(*target, "bCollate"), 255);
  EXPECT_EQ(Int(*target, "nCopies"), 9999);
  EXPECT_EQ(Int(*target, "ColorAdjustMFP.MatchAll.nContrast"), -56);
  EXPECT_EQ(Int(*target, "sizInUserDefPaperMM.cx"), 1234);  // the odd offset 89
  EXPECT_EQ(Int(*target, "nScale"), 0);                       // no digits read as 0
  EXPECT_EQ(reinterpret_cast<uint8_t*>(target.get())[73], 9);
}

// A number its field cannot hold, or outside the key's own range, fails its key: the field keeps
// its value, the other keys are still read, and the key is named.
TEST(OEMDevSection, NumbersOutsideTheirFieldFailTheirKey) {
  struct Case {
    const char* key;
    const char16_t* value;
    const char* range;  // as the reason names it
  } const cases[] = {
      {"bCollate", u"300", "0 to 255"},
      {"bCollate", u"-1", "0 to 255"},
      {"ColorAdjustMFP.MatchAll.nContrast", u"200", "-128 to 127"},
      {"nCopies", u"-5", "1 to 9999"},
      {"nCopies", u"0", "1 to 9999"},
      {"nCopies", u"10000", "1 to 9999"},
      {"nCopies", u"99999999999", "1 to 9999"},
      {"nOrientation", u"3", "1 to 2"},
      {"nPaperSize", u"32768", "-32768 to 32767"},
      {"bPassthruOff", u"2147483648", "-2147483648 to 2147483647"},
      {"bPassthruOff", u"4294967297", "-2147483648 to 2147483647"},
      {"bPassthruOff", u"-99999999999999999999", "-2147483648 to 2147483647"},
  };
  // Besides values just past a limit, the cases hold numbers too large for 32 bits. 4294967297 is
  // 2^32 + 1 and would turn into an acceptable 1 if it were cut to 32 bits before the range check.
  // For nCopies the key's own range of 1 to 9999 is the one reported, not the range of its type.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + Utf16ToUtf8(c.value));
    // The good nScale line comes after the bad one, so finding 50 in the block shows that reading
    // went on past the failure.
    std::u16string text = u"[OEMDEV]\r\n" + Utf8ToUtf16(c.key) + u"=" + c.value + u"\r\nnScale=50\r\n";
    Doc doc = Parse(text);
    auto block = DefaultBlock();
    auto before = DefaultBlock();
    // Both the problem text and the last error are reset for each case, so a result left by the
    // case before cannot satisfy the checks.
    ClearSettingsProblem();
    SetLastError(0);
    EXPECT_FALSE(SerializeOEMDevSection(doc.get(), block.get(), FALSE, FALSE, kAllFlags, nullptr, {}));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    EXPECT_EQ(Int(*block, c.key), Int(*before, c.key));
    EXPECT_EQ(Int(*block, "nScale"), 50);
    std::string why = SettingsProblem();
    EXPECT_NE(why.find(std::string("[OEMDEV] ") + c.key + "=" + Utf16ToUtf8(c.value)), std::string::npos) << why;
    EXPECT_NE(why.find(c.range), std::string::npos) << why;
  }
  // The copies range is the model's where its data file gives one.
  auto features = std::make_unique<FeatureRecord>();
  // The maximum comes first in this type, so {250, 2} means 2 to 250, and 251 is one too many. The
  // same number would pass under the default range of 1 to 9999.
  features->Copies = RangeMaxMin16{250, 2};
  Doc doc = Parse(u"[OEMDEV]\r\nnCopies=251\r\n");
  auto block = DefaultBlock();
  ClearSettingsProblem();
  EXPECT_FALSE(SerializeOEMDevSection(doc.get(), block.get(), FALSE, FALSE, kAllFlags, nullptr, {features.get()}));
  EXPECT_NE(SettingsProblem().find("2 to 250"), std::string::npos) << SettingsProblem();
}

// With all flags off, the gated keys keep the block's values while an ungated one,
// byUnitInUserDefPaper, is still read. The second half checks where the paper type comes from when
// its own key is gated.
TEST(OEMDevSection, SectionFlagsGateTheirGroups) {
  Doc text = Parse(
      u"[OEMDEV]\r\nnPaperSize=11\r\nrcMargin.left=7\r\nbyUnitInUserDefPaper=1\r\nnCopies=5\r\n"
      u"nMediaType=99\r\nPTInfoEach[3].nPaperType2=77\r\nnDefaultSource=261\r\n");
  auto block = DefaultBlock();
  int64_t size = Int(*block, "nPaperSize"), margin = Int(*block, "rcMargin.left"), copies = Int(*block, "nCopies");
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kNoFlags, nullptr, {}));
  EXPECT_EQ(Int(*block, "nPaperSize"), size);
  EXPECT_EQ(Int(*block, "rcMargin.left"), margin);
  EXPECT_EQ(Int(*block, "nCopies"), copies);
  EXPECT_EQ(Int(*block, "byUnitInUserDefPaper"), 1);
  EXPECT_NE(Int(*block, "PTInfoEach[3].nPaperType2"), 77);
  EXPECT_NE(Int(*block, "nMediaType"), 99);

  // Without the paper-type flag the paper type follows the source's record.
  auto features = std::make_unique<FeatureRecord>();
  features->PaperSourceTraySetting = 1;
  OEMDevModel model{features.get(), nullptr};
  auto derived = DefaultBlock();
  // Entry 3 is made to match the source in the text, nDefaultSource=261. Its nPaperType2 of 1234
  // then becomes nMediaType, replacing the 5. The 99 and 77 in the text play no part, as their
  // groups are off.
  SetInt(*derived, "PTInfoEach[3].nValue", 261);
  SetInt(*derived, "PTInfoEach[3].nPaperType2", 1234);
  SetInt(*derived, "nMediaType", 5);
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), derived.get(), FALSE, TRUE, kNoFlags, nullptr, model));
  EXPECT_EQ(Int(*derived, "nMediaType"), 1234);
  // The automatic tray (7) derives nothing; neither does a model with detailed media types.
  Doc autoTray = Parse(u"[OEMDEV]\r\nnDefaultSource=7\r\n");
  // The read before left 1234 here, so 5 is set again to show that this read derives nothing.
  SetInt(*derived, "nMediaType", 5);
  ASSERT_TRUE(SerializeOEMDevSection(autoTray.get(), derived.get(), FALSE, TRUE, kNoFlags, nullptr, model));
  EXPECT_EQ(Int(*derived, "nMediaType"), 5);
  // Uses the text with source 261 again, which did derive a type above, so only the new feature
  // value can explain the unchanged 5.
  features->MediaTypeDetail = 1;
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), derived.get(), FALSE, TRUE, kNoFlags, nullptr, model));
  EXPECT_EQ(Int(*derived, "nMediaType"), 5);
}

// For output size 356 the output dimensions in the text, 1 and 2, give way to those of the input
// paper. The width is the 1111 read from the same text, though its line comes last; the height has
// no key there and stays the block's own.
TEST(OEMDevSection, OutputSizeFollowsInputPaper) {
  Doc text = Parse(u"[OEMDEV]\r\nnOutPaperSize=356\r\nsizOutPaper.cx=1\r\nsizOutPaper.cy=2\r\nsizPaper.cx=1111\r\n");
  auto block = DefaultBlock();
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(Int(*block, "sizOutPaper.cx"), 1111);
  EXPECT_EQ(Int(*block, "sizOutPaper.cy"), Int(*block, "sizPaper.cy"));
}

// With the feature at 2 and the operation at 2, the document gets 0 while the caller's block must
// still hold 1 afterwards. With operation 1 the value is written unchanged, so it takes both
// conditions to switch it off.
TEST(OEMDevSection, CopyProtectIsWrittenOffAndRestored) {
  auto features = std::make_unique<FeatureRecord>();
  features->CopyProtect = 2;
  auto block = DefaultBlock();
  SetInt(*block, "bCopyProtect", 1);
  SetInt(*block, "nCSE_CopyProtectOp", 2);
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {features.get(), nullptr}));
  EXPECT_EQ(Value(doc.get(), "bCopyProtect"), u"0");
  EXPECT_EQ(Int(*block, "bCopyProtect"), 1);
  // Another operation is written as it stands.
  SetInt(*block, "nCSE_CopyProtectOp", 1);
  Doc other(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(other.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {features.get(), nullptr}));
  EXPECT_EQ(Value(other.get(), "bCopyProtect"), u"1");
}

TEST(OEMDevSection, FixedColourAndModelSwitches) {
  FixSettingList fix{};
  fix.count = 1;
  // The odd capitals show that the name of a fixed setting is matched without regard to case. With
  // this entry nColorMode keeps its value; the same read without the list takes the 3.
  strcpy(fix.entries[0].key, "sElEcTcOlOr");
  Doc text = Parse(u"[OEMDEV]\r\nnColorMode=3\r\nColorAdjustMFP.EachEtcType2.Match.nType=4\r\n");
  auto block = DefaultBlock();
  int64_t mode = Int(*block, "nColorMode");
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, &fix, {}));
  EXPECT_EQ(Int(*block, "nColorMode"), mode);
  EXPECT_NE(Int(*block, "ColorAdjustMFP.EachEtcType2.Match.nType"), 4);
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(Int(*block, "nColorMode"), 3);

  // These values turn on the second kind of colour adjustment and of image shift, so keys that
  // were skipped without features are now carried.
  auto features = std::make_unique<FeatureRecord>();
  features->Dlg_ColorAdjust = 1;
  features->Dlg_ColorAdjust_Type = 2;
  features->ImageShiftType = 2;
  OEMDevModel type2{features.get(), nullptr};
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, type2));
  EXPECT_EQ(Int(*block, "ColorAdjustMFP.EachEtcType2.Match.nType"), 4);

  Doc with(CreateSettingsDocument()), without(CreateSettingsDocument());
  // 70000 is more than 16 bits can hold, so it arrives whole only if the key is carried at full
  // width.
  SetInt(*block, "ImgShiftFronSide.nInterval2_Inch", 70000);
  // The same block is written for two models. The two sets of image shift keys exclude each other:
  // a document has one or the other, never a mix.
  ASSERT_TRUE(SerializeOEMDevSection(with.get(), block.get(), TRUE, TRUE, nullptr, nullptr, type2));
  ASSERT_TRUE(SerializeOEMDevSection(without.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {}));
  EXPECT_EQ(Value(with.get(), "ImgShiftFronSide.nInterval2_Inch"), u"70000");
  EXPECT_EQ(Value(with.get(), "nImgShiftSetting"), u"<missing>");
  EXPECT_EQ(Value(with.get(), "ImgShiftBackSide.byHShift"), u"<missing>");
  EXPECT_NE(Value(with.get(), "ColorAdjustMFP.EachEtcType2.Match.nType"), u"<missing>");
  EXPECT_EQ(Value(without.get(), "ImgShiftFronSide.nInterval2"), u"<missing>");
  EXPECT_NE(Value(without.get(), "ImgShiftBackSide.byHShift"), u"<missing>");
  EXPECT_EQ(Value(without.get(), "ColorAdjustMFP.EachEtcType2.Match.nType"), u"<missing>");
  // The TYPE2 order: front X, X_Inch, Y, Y_Inch first, after byImageShiftUnit.
  std::vector<std::string> order = KeysInOrder(with.get());
  auto unit = std::find(order.begin(), order.end(), "byImageShiftUnit");
  ASSERT_NE(unit, order.end());
  EXPECT_EQ(*(unit + 1), "ImgShiftFronSide.nX");
  EXPECT_EQ(*(unit + 2), "ImgShiftFronSide.nX_Inch");
  // Offset 21 means that twenty keys stand between byImageShiftUnit and nFrontImgShiftGap.
  EXPECT_EQ(*(unit + 21), "nFrontImgShiftGap");
}

// Puts several kinds of bad or odd input in one section. A char text that is too long fails and
// leaves the old text, a wide text is cut to what fits, and an empty number leaves its field
// alone. The good keys in between are still read.
TEST(OEMDevSection, FailingKeysAreReportedAndTheRestIsRead) {
  std::u16string longName(40, u'x');
  std::u16string text = u"[OEMDEV]\r\nSubTTFontName[0]=\"" + longName + u"\"\r\nSubTTFontName[1]=\"Arial\"\r\n" +
                        u"WmkInfo.szWmkStr=\"" + std::u16string(200, u'w') + u"\"\r\n" +
                        u"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray=12\r\nnCopies=\r\n";
  Doc doc = Parse(text);
  auto block = DefaultBlock();
  // A known old text, so the test can tell a field left alone from one that was cleared or partly
  // overwritten.
  strcpy(reinterpret_cast<char*>(block.get()) + Field("SubTTFontName[0]").offset, "Old");
  int64_t copies = Int(*block, "nCopies");
  SetLastError(0);
  EXPECT_FALSE(SerializeOEMDevSection(doc.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(reinterpret_cast<char*>(block.get()) + Field("SubTTFontName[0]").offset, "Old");
  EXPECT_STREQ(reinterpret_cast<char*>(block.get()) + Field("SubTTFontName[1]").offset, "Arial");
  const StoredField& str = Field("WmkInfo.szWmkStr");
  std::u16string wm(reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(block.get()) + str.offset),
                    str.size / 2);
  // Of the 200 characters given, the first 128 are kept.
  EXPECT_EQ(wm.substr(0, wm.find(u'\0')), std::u16string(128, u'w'));
  // The [nIndex] in this key is literal text and not an index to be filled in.
  EXPECT_EQ(Int(*block, "TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray"), 12);
  EXPECT_EQ(Int(*block, "nCopies"), copies);
}

// Checks both directions: passwords in the block do not reach the document, and passwords in a
// document do not reach the block. The user name is written as usual, which shows that the
// neighbouring text fields do travel.
TEST(OEMDevSection, PasswordsNeverTravel) {
  auto block = DefaultBlock();
  strcpy(reinterpret_cast<char*>(block.get()) + Field("szZVUserKey").offset, "secret");
  strcpy(reinterpret_cast<char*>(block.get()) + Field("szZVSectionKey").offset, "secret2");
  strcpy(reinterpret_cast<char*>(block.get()) + Field("szZVUserName").offset, "alice");
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {}));
  EXPECT_EQ(Value(doc.get(), "szZVUserKey"), u"<missing>");
  EXPECT_EQ(Value(doc.get(), "szZVSectionKey"), u"<missing>");
  EXPECT_EQ(Value(doc.get(), "szZVUserName"), u"\"alice\"");
  Doc text = Parse(u"[OEMDEV]\r\nszZVUserKey=\"planted\"\r\nszZVSectionKey=\"planted\"\r\n");
  // Success is expected here: the password keys are ignored like unknown ones and do not count as
  // failures.
  ASSERT_TRUE(SerializeOEMDevSection(text.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_STREQ(reinterpret_cast<char*>(block.get()) + Field("szZVUserKey").offset, "secret");
  EXPECT_STREQ(reinterpret_cast<char*>(block.get()) + Field("szZVSectionKey").offset, "secret2");
}

// A document without the section is not an error, and the block stays the same to the last byte.
TEST(OEMDevSection, MissingSectionChangesNothing) {
  Doc doc = Parse(u"[Other]\r\nnCopies=3\r\n");
  auto block = DefaultBlock();
  auto before = DefaultBlock();
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), block.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  EXPECT_EQ(0, memcmp(block.get(), before.get(), sizeof(DocDMode)));
  SetLastError(0);
  // Null flags are refused on reading, even with nothing to read. Writing accepts them, as the
  // other tests do.
  EXPECT_FALSE(SerializeOEMDevSection(doc.get(), block.get(), FALSE, TRUE, nullptr, nullptr, {}));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(OEMDevSection, ChapterTextOfQuotes) {
  auto block = DefaultBlock();
  const StoredField& f = Field("szChapterPage");
  std::u16string quotes(511, u'"');
  // The string's own terminator is copied too: 511 quotes and a zero fill the 512 characters of
  // the field exactly.
  memcpy(reinterpret_cast<uint8_t*>(block.get()) + f.offset, quotes.c_str(), 512 * 2);
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), block.get(), TRUE, TRUE, nullptr, nullptr, {}));
  EXPECT_EQ(Value(doc.get(), "szChapterPage").size(), 1023u);  // the lookup's limit
  auto back = DefaultBlock();
  ASSERT_TRUE(SerializeOEMDevSection(doc.get(), back.get(), FALSE, TRUE, kAllFlags, nullptr, {}));
  std::u16string read(reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(back.get()) + f.offset), 512);
  // One quote fewer than the 511 written. The field has room for all of them, so the loss comes
  // from the limit of 1023 characters on the looked-up value.
  EXPECT_EQ(read.substr(0, read.find(u'\0')), std::u16string(510, u'"'));
}

}  // namespace
