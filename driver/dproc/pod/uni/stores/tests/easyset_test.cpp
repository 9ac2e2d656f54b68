// The easy-set store and the built-in presets: stored sets laid out by the tests' own writer
// (792-byte headers, texts, 16,384-byte chunks), damaged records, the per-user order, and the
// installation from the shipped model's "EasySet" section and preset files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "driverdatafile.h"
#include "easysetstore.h"
#include "featurerecord.h"
#include "presetinstall.h"
#include "presets.h"
#include "privatedevmode.h"
#include "qxvtestprinter.h"
#include "storebytes.h"
#include "storekey.h"

namespace {

constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"QX-C9500 Series PS";
constexpr char16_t kPrinter[] = u"Preset Printer";

std::u16string UserKey() { return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + kPrinter; }

// tag at 0, version at 4, name at 8 (32 units), comment at 72, model at 584, protect at 778,
// text length at 788; the text follows.
Bytes PresetRecord(const std::u16string& name, const std::u16string& text, const char* tag = "ZVES",
                   uint32_t version = 1) {
  Bytes b(792, 0);
  PutAnsi(b, 0, tag);
  PutU32(b, 4, version);
  PutWide(b, 8, name);
  PutWide(b, 584, kDriver);
  PutU32(b, 788, static_cast<uint32_t>(text.size() * 2));
  for (char16_t c : text) {
    b.push_back(c & 0xFF);
    b.push_back(c >> 8);
  }
  return b;
}

std::u16string Text(size_t bytes) { return std::u16string(bytes / 2, u'x'); }

class EasySet : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    file_ = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
    model_ = file_ ? LoadFeatureRecord(file_) : nullptr;
    UseDialogModel(model_, nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    UseDialogModel(nullptr, nullptr, nullptr);
    if (model_) FreeFeatureRecord(model_);
    if (file_) CloseDriverDataFile(file_);
  }
  void SetUp() override {
    ASSERT_NE(model_, nullptr);
    printer_ = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    for (const char16_t* v : {u"EasySetDataCnt", u"EasySetData0001", u"EasySetData0002", u"EasySetData0003",
                              u"EasySetData0004", u"SetEasySetPreset", u"EasySetFirstOEMDev"}) {
      std::u16string n = v;
      DeletePrinterDataW(printer_, n.data());
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
  }
  void TearDown() override { ClosePrinter(printer_); }
  // Stores a set as the tests' writer lays it out.
  void PutSet(const Bytes& set, bool user) {
    DWORD chunks = 0;
    for (size_t at = 0; at < set.size(); at += 16384, ++chunks) {
      WCHAR name[32];
      swprintf(name, 32, u"EasySetData%04d", static_cast<int>(chunks + 1));
      DWORD size = static_cast<DWORD>(std::min<size_t>(16384, set.size() - at));
      if (user)
        PutUserValue(UserKey(), name, REG_BINARY, set.data() + at, size);
      else
        PutPrinterValue(printer_, name, REG_BINARY, set.data() + at, size);
    }
    if (user)
      PutUserValue(UserKey(), u"EasySetDataCnt", REG_DWORD, &chunks, 4);
    else
      PutDword(printer_, u"EasySetDataCnt", chunks);
  }
  std::vector<std::u16string> Names(const EasySetStore* store) {
    std::vector<std::u16string> names;
    for (PresetNode* n = GetFirstEasySet(store); n; n = GetNextEasySet(n))
      names.push_back((n->isPrivate ? u"p:" : u"s:") + std::u16string(n->header.name));
    return names;
  }
  static DriverDataFile* file_;
  static FeatureRecord* model_;
  HANDLE printer_ = nullptr;
};
DriverDataFile* EasySet::file_ = nullptr;
FeatureRecord* EasySet::model_ = nullptr;

TEST_F(EasySet, SetsAreStoredInChunksAndShrinkingSavesDeleteTheRest) {
  EasySetStore* store = CreateEmptyEasySetStore();
  SettingsRecordHeader header{};
  memcpy(header.tag, "ZVES", 4);
  header.versionNum = 1;
  std::u16string big = Text(40000 - 792);
  ASSERT_TRUE(AddEasySet(store, NewPresetNode(header, big.data(), static_cast<DWORD>(big.size() * 2)), 0));
  PresetNode* defaults = NewPresetNode(header, nullptr, 0);
  defaults->isDefaultEntry = 1;
  ASSERT_TRUE(AddEasySet(store, defaults, 0));
  ASSERT_TRUE(SaveSharedEasySets(store, printer_));
  Bytes v;
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetDataCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 3u);
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetData0001", &v));
  EXPECT_EQ(v.size(), 16384u);
  EXPECT_EQ(std::string(v.begin(), v.begin() + 4), "ZVES");
  EXPECT_EQ(GetU32(v, 788), 40000u - 792);
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetData0003", &v));
  EXPECT_EQ(v.size(), 7232u);  // the default entry is never written
  ClearEasySets(store);

  std::u16string small = Text(10000 - 792);
  ASSERT_TRUE(AddEasySet(store, NewPresetNode(header, small.data(), static_cast<DWORD>(small.size() * 2)), 0));
  ASSERT_TRUE(SaveSharedEasySets(store, printer_));
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetDataCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 1u);
  EXPECT_FALSE(GetPrinterValue(printer_, u"EasySetData0002", nullptr));
  EXPECT_FALSE(GetPrinterValue(printer_, u"EasySetData0003", nullptr));

  // An empty private set: count 0, no chunk.
  ClearEasySets(store);
  PutSet(PresetRecord(u"Mine", u"abc"), true);
  ASSERT_TRUE(SavePrivateEasySets(store, kCompany, kPrinter, kDriver));
  ASSERT_TRUE(GetUserValue(UserKey(), u"EasySetDataCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 0u);
  EXPECT_FALSE(GetUserValue(UserKey(), u"EasySetData0001", nullptr));
  FreeEasySetStore(store);
}

TEST_F(EasySet, LoadingStopsAtADamagedRecordAndKeepsTheOnesBefore) {
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    size_t cut;  // bytes cut from the end of the set
    std::vector<std::u16string> expected;
  } cases[] = {
      {"three good records over two chunks", {PresetRecord(u"A", Text(9000)), PresetRecord(u"B", Text(9000)),
                                              PresetRecord(u"C", u"c")}, 0, {u"s:A", u"s:B", u"s:C"}},
      {"a wrong tag ends the load", {PresetRecord(u"A", u"a"), PresetRecord(u"B", u"b", "ZVEX"),
                                     PresetRecord(u"C", u"c")}, 0, {u"s:A"}},
      {"a wrong version ends the load", {PresetRecord(u"A", u"a"), PresetRecord(u"B", u"b", "ZVES", 2)}, 0,
       {u"s:A"}},
      {"a text running past the data ends the load", {PresetRecord(u"A", u"a"), PresetRecord(u"B", Text(100))}, 10,
       {u"s:A"}},
      {"a header cut short ends the load", {PresetRecord(u"A", u"a"), PresetRecord(u"B", u"")}, 400, {u"s:A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes set;
    for (const Bytes& r : c.records) set.insert(set.end(), r.begin(), r.end());
    set.resize(set.size() - c.cut);
    PutSet(set, false);
    EasySetStore* store = CreateEmptyEasySetStore();
    LoadSharedEasySets(store, printer_, TRUE);
    EXPECT_EQ(Names(store), c.expected);
    FreeEasySetStore(store);
  }
  // A chunk count far beyond any set is refused before allocation; a missing chunk ends the set.
  PutDword(printer_, u"EasySetDataCnt", 0x40000000);
  EasySetStore* store = CreateEmptyEasySetStore();
  LoadSharedEasySets(store, printer_, TRUE);
  EXPECT_EQ(CountEasySets(store), 0u);
  FreeEasySetStore(store);
}

TEST_F(EasySet, TheUsersOrderPlacesPresetsByNameAndKind) {
  Bytes shared = PresetRecord(u"Same", u"1"), second = PresetRecord(u"Other", u"2");
  shared.insert(shared.end(), second.begin(), second.end());
  PutSet(shared, false);
  Bytes own = PresetRecord(u"Same", u"3"), last = PresetRecord(u"Mine", u"4");
  own.insert(own.end(), last.begin(), last.end());
  PutSet(own, true);
  for (auto [n, text] : {std::pair{1, u"1,Same"}, {2, u"bad"}, {3, u"0,Other"}}) {
    WCHAR name[32];
    swprintf(name, 32, u"EasySetOrder%02d", n);
    std::u16string t = text;
    PutUserValue(UserKey(), name, REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * 2));
  }
  DWORD count = 4;  // the fourth is missing: skipped
  PutUserValue(UserKey(), u"EasySetOrderCnt", REG_DWORD, &count, 4);
  EasySetStore* store = CreateEmptyEasySetStore();
  LoadSharedEasySets(store, printer_, TRUE);
  LoadPrivateEasySets(kCompany, kDriver, kPrinter, store);
  EXPECT_EQ(CountSharedEasySets(store), 2u);
  EXPECT_EQ(CountPrivateEasySets(store), 2u);
  EasySetOrderList order;
  LoadEasySetOrder(kCompany, kDriver, kPrinter, &order);
  EXPECT_EQ(order.count, 3);
  ApplyEasySetOrder(&order, store);
  EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"p:Same", u"s:Other", u"s:Same", u"p:Mine"}));
  EXPECT_NE(FindEasySet(store, u"Same", 1), FindEasySet(store, u"Same", 0));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(FindEasySet(store, u"Same", 1)->text), 1), u"3");
  EXPECT_EQ(SelectEasySetByIndex(store, 1), FindEasySet(store, u"Other", 0));
  EXPECT_EQ(SelectEasySetByIndex(store, 9), nullptr);

  // Saving the order: every node with its kind; values past the count go.
  ASSERT_TRUE(SaveEasySetOrder(store, kCompany, kPrinter, kDriver));
  Bytes v;
  ASSERT_TRUE(GetUserValue(UserKey(), u"EasySetOrder01", &v));
  EXPECT_EQ(GetWide(v, 0, v.size() / 2), u"1,Same");
  ASSERT_TRUE(GetUserValue(UserKey(), u"EasySetOrder04", &v));
  EXPECT_EQ(GetWide(v, 0, v.size() / 2), u"1,Mine");
  ASSERT_TRUE(GetUserValue(UserKey(), u"EasySetOrderCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 4u);
  // More than fifty presets keep fifty stored positions.
  SettingsRecordHeader header{};
  memcpy(header.tag, "ZVES", 4);
  header.versionNum = 1;
  for (int i = 0; i < 60; ++i) AddEasySet(store, NewPresetNode(header, nullptr, 0), 1);
  ASSERT_TRUE(SaveEasySetOrder(store, kCompany, kPrinter, kDriver));
  ASSERT_TRUE(GetUserValue(UserKey(), u"EasySetOrderCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 50u);
  EXPECT_FALSE(GetUserValue(UserKey(), u"EasySetOrder51", nullptr));
  FreeEasySetStore(store);
}

// The order holds fifty positions: a stored count beyond them names values that were never
// written and is held to fifty, so a count of 0xFFFFFFFF costs fifty reads, not four billion.
TEST_F(EasySet, TheOrderCountIsHeldToFiftyPositions) {
  Bytes shared = PresetRecord(u"Listed", u"1"), second = PresetRecord(u"Late", u"2");
  shared.insert(shared.end(), second.begin(), second.end());
  PutSet(shared, false);
  for (auto [n, text] : {std::pair{50, u"0,Listed"}, {51, u"0,Late"}, {60, u"0,Late"}}) {
    WCHAR name[32];
    swprintf(name, 32, u"EasySetOrder%02d", n);
    std::u16string t = text;
    PutUserValue(UserKey(), name, REG_SZ, t.c_str(), static_cast<DWORD>((t.size() + 1) * 2));
  }
  for (DWORD count : {DWORD(60), DWORD(0xFFFFFFFF)}) {
    SCOPED_TRACE(count);
    PutUserValue(UserKey(), u"EasySetOrderCnt", REG_DWORD, &count, 4);
    EasySetOrderList order;
    LoadEasySetOrder(kCompany, kDriver, kPrinter, &order);
    ASSERT_EQ(order.count, 1);  // positions past the fiftieth are not read
    EXPECT_EQ(std::u16string(order.entries[0].name), u"Listed");
  }
}

TEST_F(EasySet, BuiltInPresetsInstallFromTheShippedModel) {
  std::string bin = getenv("QXV_BIN_DIR");
  std::u16string folder = QxvWindowsPath(bin + "/");
  ASSERT_EQ(InstallBuiltInPresets(printer_, file_, folder.c_str(), kDriver, u"EN"), 1);
  Bytes v;
  ASSERT_TRUE(GetPrinterValue(printer_, u"SetEasySetPreset", &v));
  EXPECT_EQ(GetU32(v, 0), 1u);
  EasySetStore* store = CreateEmptyEasySetStore();
  LoadSharedEasySets(store, printer_, FALSE);
  ASSERT_EQ(Names(store), (std::vector<std::u16string>{u"s:2-Sided", u"s:Black and White", u"s:Draft"}));
  PresetNode* duplex = GetFirstEasySet(store);
  EXPECT_EQ(duplex->header.protect, 1);
  EXPECT_EQ(std::u16string(duplex->header.comment), u"Prints on both sides of the paper.\r\nLong edge binding.");
  EXPECT_EQ(std::u16string(duplex->header.language), u"EN");  // a default was taken
  PresetNode* gray = GetNextEasySet(duplex);
  EXPECT_EQ(std::u16string(gray->header.language), u"");      // the file's own name: its language stays
  // The preset's text holds the header sections and "OEMDEV" only; applying it reads nDuplex.
  auto block = std::make_unique<DocDMode>(DefaultDocDMode());
  SettingsRecord* record = LoadPresetRecord(printer_, duplex, block.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(block->nDuplex, 2);
  FreeSettingsRecord(record);
  // Draft took its name from the data file: its watermark texts are the built-in ones.
  PresetNode* draft = GetNextEasySet(gray);
  *block = DefaultDocDMode();
  record = LoadPresetRecord(printer_, draft, block.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::u16string(block->WmkInfo_szWmkTitle), u"DRAFT");
  EXPECT_EQ(std::u16string(block->WmkInfo_szWmkStr), u"Draft");
  EXPECT_EQ(block->nNup, 1);  // 2 pages per side, as its description says
  EXPECT_EQ(block->wWmkListPos, 4);  // the list's WM_005
  FreeSettingsRecord(record);
  // The default entry's block, marked as the shared preset it came from.
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetFirstOEMDev", &v));
  ASSERT_EQ(v.size(), 11312u);
  EXPECT_EQ(v[9544], 1);
  EXPECT_EQ(GetWide(v, 9546, 32), u"2-Sided");
  const DocDMode* first = reinterpret_cast<const DocDMode*>(v.data());
  EXPECT_EQ(first->nDuplex, 2);
  EXPECT_TRUE(VerifyDModeChecksum(v.data()));
  FreeEasySetStore(store);

  // Another driver's name installs nothing (an empty shared set); the mono driver of the family
  // takes the colour driver's files; a language other than the files' is refused only when set.
  ASSERT_EQ(InstallBuiltInPresets(printer_, file_, folder.c_str(), u"QX-C7000 Series PS", u"EN"), 1);
  ASSERT_TRUE(GetPrinterValue(printer_, u"EasySetDataCnt", &v));
  EXPECT_EQ(GetU32(v, 0), 0u);
  ASSERT_EQ(InstallBuiltInPresets(printer_, file_, folder.c_str(), u"QX-C9500 Series PS Mono", u"EN"), 1);
  store = CreateEmptyEasySetStore();
  LoadSharedEasySets(store, printer_, FALSE);
  EXPECT_EQ(CountEasySets(store), 3u);
  FreeEasySetStore(store);
  SettingsRecordHeader h{};
  h.versionNum = 1;
  CopyPackedWide(h.model, 37, kDriver);
  CopyPackedWide(h.language, 8, u"EN");
  EXPECT_FALSE(IsPresetForDriver(h, kDriver, u"EN-US"));
  EXPECT_TRUE(IsPresetForDriver(h, kDriver, u"en"));
  h.versionNum = 2;
  EXPECT_FALSE(IsPresetForDriver(h, kDriver, u"EN"));
}

TEST_F(EasySet, CommentEscapesAndPresetsWithoutASheet) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"one\\ntwo", u"one\r\ntwo"}, {u"a\\\\b", u"a\\b"}, {u"\\yes", u"yes"}, {u"cr\\r", u"cr"}, {u"end\\", u"end\\"},
  };
  for (auto& c : cases) {
    WCHAR out[256];
    DecodePresetComment(c.in, out);
    EXPECT_EQ(std::u16string(out), c.out) << Utf16ToUtf8(c.in);
  }
  std::u16string longText(400, u'z');
  WCHAR out[256];
  DecodePresetComment(longText.c_str(), out);
  EXPECT_EQ(wcslen(out), 255u);

  auto block = std::make_unique<DocDMode>(DefaultDocDMode());
  PresetNode* node = CreatePresetFromSettings(u"Mine", nullptr, 0x00010101, 0x01010101, 0, 1, 3, printer_, block.get(),
                                              nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text, reinterpret_cast<BYTE*>(node) + kPresetNodeBytes);
  EXPECT_EQ(node->header.iconNumber, 3);
  EXPECT_EQ(std::u16string(node->header.model), kDriver);
  SettingsRecord* record = LoadPresetRecord(printer_, node, block.get());
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->sharedWatermarkCount, 6u);
  EXPECT_STREQ(record->sharedWatermarks[0].szKey, "WM_001");
  for (size_t i = 0; i < kInterSheetLists; ++i) {
    ASSERT_NE(record->interSheet[i], nullptr) << i;
    EXPECT_NE(record->interSheet[i]->szListName[0], 0) << i;
  }
  FreeSettingsRecord(record);
  // Rebuilding after a rename carries the new name into the text.
  CopyPackedWide(node->header.name, 32, u"Renamed");
  node = RebuildPresetText(node);
  ASSERT_NE(node, nullptr);
  std::u16string text(reinterpret_cast<char16_t*>(node->text), node->header.textLength / 2);
  EXPECT_NE(text.find(u"name=\"Renamed\""), std::u16string::npos);
  FreePresetNode(node);
  // No "DefaultEasySet": no default preset; a stored one gives "Default", protected.
  EXPECT_EQ(CreateDefaultPreset(printer_), nullptr);
  std::u16string doc = u"[DriverInfo]\r\nmodel=\"x\"\r\n[OEMDEV]\r\nnDuplex=2\r\n";
  PutPrinterValue(printer_, u"DefaultEasySet", REG_BINARY, doc.data(), static_cast<DWORD>(doc.size() * 2));
  node = CreateDefaultPreset(printer_);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::u16string(node->header.name), u"Default");
  EXPECT_EQ(node->header.protect, 1);
  FreePresetNode(node);
  PutPrinterValue(printer_, u"DefaultEasySet", REG_BINARY, doc.data(), 0);
  EXPECT_EQ(CreateDefaultPreset(printer_), nullptr);
}

// A list the settings and preset code creates gets the name of its number and both tab settings
// from the default tab paper; before the model's default is built, tab paper 9 in A4.
TEST_F(EasySet, ANewPerPageListGetsItsNameAndTheDefaultTabPapers) {
  auto tabs = [](const PerPageEntryList& list, int j) {
    std::vector<int32_t> v(9);
    std::memcpy(v.data(), list.byTabSetting[j], 36);
    return v;
  };
  InitFontAndTabPaperDefaults("NoSuchTabPaper");  // leaves no default
  ASSERT_EQ(GetDefaultTabPaperSetting(), nullptr);
  PerPageEntryList first{};
  ASSERT_EQ(InitPerPageListEntry(&first, 2), 1);
  EXPECT_NE(first.szListName[0], 0);
  const std::vector<int32_t> builtIn{9, 2100, 2970, 1860, 5, 34, 34, 10, 0};
  EXPECT_EQ(tabs(first, 0), builtIn);
  EXPECT_EQ(tabs(first, 1), builtIn);

  // The shipped model's default is the letter tab sheet, tab paper 1, with narrow margins.
  CHAR key[32] = {};
  ASSERT_TRUE(ReadSectionDefaultKey(file_, "TabPaperPaperSize", key, sizeof key));
  InitFontAndTabPaperDefaults(key);
  PerPageEntryList second{};
  ASSERT_EQ(InitPerPageListEntry(&second, 3), 1);
  const std::vector<int32_t> shipped{1, 2286, 2794, 127, 5, 15, 15, 5, 0};
  EXPECT_EQ(tabs(second, 0), shipped);
  EXPECT_EQ(tabs(second, 1), shipped);

  // A list that has a name is left as it is.
  PerPageEntryList named{};
  std::memcpy(named.szListName, u"Mine", 10);
  named.byTabSetting[1][0] = 0x55;
  EXPECT_EQ(InitPerPageListEntry(&named, 4), 0);
  EXPECT_EQ(std::u16string(named.szListName), u"Mine");
  EXPECT_EQ(named.byTabSetting[0][0], 0);
  EXPECT_EQ(named.byTabSetting[1][0], 0x55);
}

}  // namespace
