// The settings record and its sections over documents laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settingsrecord.h"
#include "wstr.h"

namespace {

struct DocDeleter {
  void operator()(SettingsDocument* d) const { FreeSettingsDocument(d); }
};
using Doc = std::unique_ptr<SettingsDocument, DocDeleter>;
Doc Parse(std::u16string_view text) { return Doc(ParseSettingsText(text.data(), text.size())); }

// A zero-filled record with its own block, freed with its lists.
struct Record {
  // The zero fill leaves null list pointers and zero counts. docDMode points into this same
  // object, which holds because a Record is neither copied nor moved: the unique_ptr rules out
  // copying, and the declared destructor keeps the compiler from adding a move.
  Record() {
    r = std::make_unique<SettingsRecord>();
    memset(r.get(), 0, sizeof(SettingsRecord));
    memcpy(&block, kDocDModeDefaultImage, sizeof block);
    r->docDMode = &block;
  }
  // Frees the lists the record points at, so a test that hangs a local array into the record must
  // set that pointer back to null before the Record goes away.
  ~Record() { FreeSettingsRecordLists(r.get()); }
  std::unique_ptr<SettingsRecord> r;
  DocDMode block;
};

// Returns the stored text with its quotes, and "<missing>" for an absent key. The buffer starts
// zeroed, so a lookup that writes nothing reads as empty.
std::u16string Raw(const SettingsDocument* doc, const char16_t* section, const char16_t* key) {
  WCHAR buf[1100] = {};
  GetSettingsString(doc, section, key, u"<missing>", buf, 1100);
  return buf;
}

const BYTE kAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const BYTE kNone[8] = {};

TEST(SettingsRecordLayout, HeaderAndRecordsAreByteExact) {
  // An independent view of the header: the tag and texts at the documented byte offsets.
  SettingsRecordHeader h{};
  memcpy(h.tag, "ZVES", 4);
  h.versionNum = 1;
  h.flags[7] = 9;
  h.textLength = 0x01020304;
  // The bytes are read as they lie in memory, so a change of packing or of a field's size shows
  // here. 0x01020304 is stored low byte first, with 04 at byte 788 and 01 at 791.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(0, memcmp(b, "ZVES", 4));
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[777], 9);
  EXPECT_EQ(b[788], 4);
  EXPECT_EQ(b[791], 1);
}

TEST(SettingsRecord, HeaderOnlyDocumentReadsEmptyListsAndKeepsTheRest) {
  Doc doc = Parse(
      u"[DriverInfo]\r\nmodel=\"QXV Colour 5200\"\r\nversion=\"1.2.6\"\r\nversionnum=1\r\nsystem=\"Windows NT x86 "
      u"Version-3\"\r\nlanguage=\"EN-US\"\r\n\r\n[EasySetName]\r\nname=\"Weekly report\"\r\ncomment=\"two-sided\"\r\n");
  Record rec;
  // The document has no sections for these values, so they must come through the read unchanged. A
  // reader that cleared the record or filled in defaults first would lose them.
  rec.r->devOption.nDeviceOptionCount = 3;
  rec.r->customPapers.count = 2;
  rec.r->excelJobCtrl = 77;
  WatermarkOrderEntry order[2] = {};
  rec.r->watermarkOrder = order;
  rec.r->watermarkOrderCount = 2;
  DocDMode before = rec.block;
  ASSERT_TRUE(SerializeSettingsRecord(FALSE, doc.get(), {}, rec.r.get()));
  EXPECT_EQ(std::u16string(rec.r->header.model), u"QXV Colour 5200");
  EXPECT_EQ(std::u16string(rec.r->header.language), u"EN-US");
  EXPECT_EQ(std::u16string(rec.r->header.name), u"Weekly report");
  EXPECT_EQ(rec.r->header.versionNum, 1);
  EXPECT_EQ(0, memcmp(&before, &rec.block, sizeof before));
  EXPECT_EQ(rec.r->devOption.nDeviceOptionCount, 3);
  EXPECT_EQ(rec.r->customPapers.count, 2);
  EXPECT_EQ(rec.r->excelJobCtrl, 77u);
  EXPECT_EQ(rec.r->watermarkOrder, order);  // no "WMOrderCnt": the order stays
  // FreeSettingsRecordLists runs when rec goes away and must not be given an array that lives on
  // the stack.
  rec.r->watermarkOrder = nullptr;          // the caller's array
  // List slots differ from the fields above: without an [InterSheet] section this read still puts
  // an empty list into each slot, where the zero fill had left null.
  for (PerPageEntryList* list : rec.r->interSheet) {
    ASSERT_TRUE(list);
    EXPECT_EQ(list->nCount, 0u);
  }
  EXPECT_EQ(rec.r->userWatermarkCount, 0u);
  EXPECT_EQ(rec.r->sharedWatermarks, nullptr);
}

TEST(SettingsRecord, HeaderDefaults) {
  Doc doc = Parse(u"[EasySetName]\r\ncomment=\"kept\"\r\n");
  SettingsRecordHeader h{};
  std::u16string forty(40, u'd');
  // The defaults hold bare pointers, so forty must outlive the call. Only the name is missing from
  // the document: its default is cut to 31 characters and a terminator, while "kept" wins over
  // "unused".
  SettingsHeaderDefaults defaults{forty.c_str(), u"unused"};
  // Starts at a number that is neither BOOL value, so the TRUE checked below must have been
  // written by the call.
  BOOL took = 7;
  ASSERT_TRUE(ReadPresetHeader(doc.get(), &defaults, &h, &took));
  EXPECT_EQ(0, memcmp(h.tag, "ZVES", 4));
  EXPECT_EQ(std::u16string(h.name), std::u16string(31, u'd'));
  EXPECT_EQ(std::u16string(h.comment), u"kept");
  EXPECT_EQ(took, TRUE);
}

// One record is written to an empty document and read back into a second one. The stored texts are
// checked in between, because a writer and a reader that share the same mistake would still agree
// with each other.
TEST(SettingsRecord, WriteAndReadBackEverySection) {
  Record src;
  SettingsRecord& r = *src.r;
  wcscpy(r.header.name, u"\u9031\u6b21");
  r.header.versionNum = 1;
  r.excelJobCtrl = 5;
  PerPageEntryList* list = CreatePerPageEntryList();
  wcscpy(list->szListName, u"Tabs");
  PerPageEntry entry{};
  wcscpy(entry.szPageRange, u"1-3");
  entry.nStaple = -2;
  entry.nPPFHole = 200;
  entry.szPPFPaperSize[1] = 2970;
  wcscpy(entry.szEntryText, u"Chapter \"one\"");
  AppendPerPageEntry(list, &entry);
  // The 18 numbers all differ, so a swapped row or column shows in the comparison.
  int32_t tabs[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}};
  memcpy(list->byTabSetting, tabs, sizeof tabs);
  // From here the slot owns the list and the Record frees it. Slot 2 is written as [InterSheet3],
  // since the section numbers start at 1.
  r.interSheet[2] = list;
  WatermarkRecord marks[2] = {};
  strcpy(marks[0].szKey, "WM1");
  wcscpy(marks[0].szWmkStr, u"CONFIDENTIAL");
  marks[0].nAngle = -45;
  marks[1].wSize = 65535;
  r.userWatermarks = marks;
  r.userWatermarkCount = 2;
  SettingsFormEntry forms[1] = {};
  wcscpy(forms[0].szPath, u"C:\\Forms\\letter.qfm");
  r.forms = forms;
  r.formCount = 1;
  r.devOption.nDeviceOptionCount = 2;
  r.devOption.nDeviceOptionValue[1] = 4;
  r.devOption.Tray[2].PaperPrePunched = 1;
  wcscpy(r.devOption.szDestAddress, u"192.0.2.7");
  r.devOption.nHardSecurityMode = 1;
  r.customPapers.count = 1;
  wcscpy(r.customPapers.entries[0].name, u"Postcard");
  r.customPapers.entries[0].width = 100000;
  r.driverUserPass.count = 3;
  // The middle byte stays 00 from the zero fill. Each byte is written as two upper-case digits
  // with its leading zero, so AB, 00 and 0F give "AB000F".
  r.driverUserPass.bytes[0] = 0xAB, r.driverUserPass.bytes[2] = 0x0F;
  r.driverUserPassSet = true;

  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SerializeSettingsRecord(TRUE, doc.get(), {}, &r));
  EXPECT_EQ(Raw(doc.get(), u"AcquistionSetting", u"VexlinkDrvUserPass"), u"\"AB000F\"");
  // The bracket holds the letter j itself. This shared key ends with the second row's first
  // number, 11, and the numbered key holds the first row's 1; with the shared key alone the first
  // row would be lost.
  EXPECT_EQ(Raw(doc.get(), u"InterSheet3", u"TabPaper[j].nPaperSize"), u"11");
  EXPECT_EQ(Raw(doc.get(), u"InterSheet3", u"TabPaper[0].nPaperSize"), u"1");
  EXPECT_EQ(Raw(doc.get(), u"Watermark_Private", u"WMInfo2.wSize"), u"65535");
  EXPECT_EQ(Raw(doc.get(), u"InterSheet1", u"ISPerPageNum"), u"<missing>");  // no list 1

  Record dst;
  SettingsRecord& d = *dst.r;
  ASSERT_TRUE(SerializeSettingsRecord(FALSE, doc.get(), {}, &d));
  // Both arrays are local, so they are taken out before the source Record frees its lists. The
  // list in slot 2 stays, because the record owns that one.
  r.forms = nullptr;  // the source's arrays stay with the test
  r.userWatermarks = nullptr;
  EXPECT_EQ(std::u16string(d.header.name), u"\u9031\u6b21");
  EXPECT_EQ(d.excelJobCtrl, 5u);
  ASSERT_TRUE(d.interSheet[2]);
  ASSERT_EQ(d.interSheet[2]->nCount, 1u);
  const PerPageEntry& e = d.interSheet[2]->pEntries[0];
  EXPECT_EQ(std::u16string(e.szPageRange), u"1-3");
  EXPECT_EQ(e.nStaple, -2);
  EXPECT_EQ(e.nPPFHole, 200);
  EXPECT_EQ(e.szPPFPaperSize[1], 2970);
  EXPECT_EQ(std::u16string(e.szEntryText), u"Chapter \"one\"");
  EXPECT_EQ(0, memcmp(d.interSheet[2]->byTabSetting, tabs, sizeof tabs));
  EXPECT_EQ(d.interSheet[0]->nCount, 0u);
  ASSERT_EQ(d.userWatermarkCount, 2u);
  EXPECT_STREQ(d.userWatermarks[0].szKey, "WM1");
  EXPECT_EQ(d.userWatermarks[0].nAngle, -45);
  EXPECT_EQ(d.userWatermarks[1].wSize, 65535);
  ASSERT_EQ(d.formCount, 1u);
  EXPECT_EQ(std::u16string(d.forms[0].szPath), u"C:\\Forms\\letter.qfm");
  EXPECT_EQ(d.devOption.nDeviceOptionCount, 2);
  EXPECT_EQ(d.devOption.nDeviceOptionValue[1], 4);
  EXPECT_EQ(d.devOption.Tray[2].PaperPrePunched, 1);
  EXPECT_EQ(std::u16string(d.devOption.szDestAddress), u"192.0.2.7");
  EXPECT_EQ(d.devOption.nHardSecurityMode, 1);
  EXPECT_EQ(d.customPapers.count, 1);
  EXPECT_EQ(std::u16string(d.customPapers.entries[0].name), u"Postcard");
  EXPECT_EQ(d.customPapers.entries[0].width, 100000);
  EXPECT_TRUE(d.driverUserPassRead);
  EXPECT_EQ(d.driverUserPass.count, 3);
  // Compares the unused bytes too: behind the three that were read, the second record must still
  // hold zeros like the first.
  EXPECT_EQ(0, memcmp(&d.driverUserPass, &r.driverUserPass, 76));
}

TEST(SettingsRecord, SharedTabPaperKeysAloneStillRead) {
  // Only the shared key is present. Its nGap goes to index 7 of both rows, so a document without
  // the numbered keys still sets the two of them.
  Doc doc = Parse(u"[InterSheet1]\r\nISPerPageNum=0\r\nTabPaper[j].nGap=9\r\n");
  Record rec;
  ASSERT_TRUE(SerializeInterSheetSections(FALSE, doc.get(), rec.r.get(), kAll));
  int32_t tabs[2][9];
  memcpy(tabs, rec.r->interSheet[0]->byTabSetting, sizeof tabs);
  EXPECT_EQ(tabs[0][7], 9);
  EXPECT_EQ(tabs[1][7], 9);
}

TEST(SettingsRecord, ListSectionsTruncateAndFlagsGate) {
  Doc doc = Parse(
      u"[InterSheet2]\r\nInterSheetListName=\"twenty characters!!!\"\r\nISPerPageNum=3\r\nISPerPage2.nStaple=-7\r\n"
      u"[Watermark_Private]\r\nWMInfoCnt=2\r\nWMInfo1.szWmkTitle=\"First\"\r\n"
      u"[Overlay]\r\nFormListNum=1\r\nForm1.szFname=\"LETTER.FRM\"\r\nForm1.szFormName=\"" +
      std::u16string(70, u'n') + u"\"\r\nForm1.dwSrcType=2\r\n");
  Record rec;
  SetLastError(0);
  // The form name of 70 characters does not fit its field, so the call fails. The form is still
  // counted, and dwSrcType, which follows the name in the document, is still read: a text that is
  // too long does not end the section.
  EXPECT_FALSE(SerializeOverlaySection(FALSE, doc.get(), rec.r.get(), kAll, 0));  // printer forms
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(rec.r->formCount, 1u);
  EXPECT_STREQ(rec.r->forms[0].printer.szFname, "LETTER.FRM");
  EXPECT_EQ(rec.r->forms[0].printer.dwSrcType, 2);
  ASSERT_TRUE(SerializeInterSheetSections(FALSE, doc.get(), rec.r.get(), kAll));
  PerPageEntryList* list = rec.r->interSheet[1];
  // The 20 characters are cut to 16 and the call still succeeds, unlike the form name above.
  EXPECT_EQ(std::u16string(list->szListName), u"twenty character");
  ASSERT_EQ(list->nCount, 3u);
  // Entries are made by the count and not by the keys: only entry 2 has a key, and the third
  // exists all the same, zeroed.
  EXPECT_EQ(list->pEntries[1].nStaple, -7);
  EXPECT_EQ(list->pEntries[2].nStaple, 0);
  ASSERT_TRUE(SerializeWatermarkSection(FALSE, doc.get(), rec.r.get(), kAll, FALSE));
  ASSERT_EQ(rec.r->userWatermarkCount, 2u);
  EXPECT_EQ(std::u16string(rec.r->userWatermarks[0].szWmkTitle), u"First");
  EXPECT_EQ(rec.r->userWatermarks[1].szWmkTitle[0], 0);

  // Flags clear: nothing is read, the slots stay as they were.
  Record gated;
  PerPageEntryList* mine = CreatePerPageEntryList();
  gated.r->interSheet[1] = mine;
  ASSERT_TRUE(SerializeInterSheetSections(FALSE, doc.get(), gated.r.get(), kNone));
  ASSERT_TRUE(SerializeWatermarkSection(FALSE, doc.get(), gated.r.get(), kNone, FALSE));
  ASSERT_TRUE(SerializeOverlaySection(FALSE, doc.get(), gated.r.get(), kNone, 1));
  EXPECT_EQ(gated.r->interSheet[1], mine);
  // With the flags clear an empty slot stays null; a read with them set would have put an empty
  // list there.
  EXPECT_EQ(gated.r->interSheet[0], nullptr);
  EXPECT_EQ(gated.r->userWatermarkCount, 0u);
  EXPECT_EQ(gated.r->formCount, 0u);
}

struct HugeCountCase {
  std::u16string_view text;
  const char* what;
};

TEST(SettingsRecord, HugeCountsFailTheSectionWithoutAllocating) {
  // Used as an array size, -1 would turn into a huge unsigned number, and 4000000000 does not even
  // fit a signed 32-bit count. Each must fail before memory is asked for.
  const HugeCountCase cases[] = {
      {u"[InterSheet1]\r\nISPerPageNum=2000000000\r\n", "per-page entries"},
      {u"[InterSheet1]\r\nISPerPageNum=-1\r\n", "a negative per-page count"},
      {u"[Watermark_Private]\r\nWMInfoCnt=1000000\r\n", "watermarks"},
      {u"[Watermark_Order]\r\nWMOrderCnt=4000000000\r\n", "watermark order"},
      {u"[Overlay]\r\nFormListNum=99999999\r\n", "forms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc = Parse(c.text);
    Record rec;
    SetLastError(0);
    EXPECT_FALSE(SerializeSettingsRecord(FALSE, doc.get(), {}, rec.r.get()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    // A slot may be null or hold an empty list after the failure; what matters is that it counts
    // no entries it does not have.
    for (PerPageEntryList* list : rec.r->interSheet)
      if (list) {
        EXPECT_EQ(list->nCount, 0u);
      }
    EXPECT_EQ(rec.r->userWatermarkCount, 0u);
    EXPECT_EQ(rec.r->watermarkOrderCount, 0u);
    EXPECT_EQ(rec.r->formCount, 0u);
  }
}

// Counts beyond their arrays and numbers beyond their fields fail their key, named with the
// values it may hold; what the key would have changed stays as it was.
TEST(SettingsRecord, KeysBeyondTheirFieldsOrArraysFailNamed) {
  // Cut to their fields, several of these values would look plausible: 257 as a byte is 1, 65537
  // in 16 bits is 1, 70000 in 16 bits is 4464, and 4294967297 in 32 bits is 1. The range must
  // therefore be checked before the number is narrowed.
  struct Case {
    std::u16string_view text;
    const char* named;  // the section, key and value the reason names
    const char* range;
  } const cases[] = {
      {u"[DeviceOption]\r\nOptionCount=65\r\nOption65=9\r\n", "[DeviceOption] OptionCount=65", "0 to 64"},
      {u"[DeviceOption]\r\nOptionCount=-1\r\n", "[DeviceOption] OptionCount=-1", "0 to 64"},
      {u"[SourceTraySetting]\r\nPaperPrePunched3=257\r\n", "[SourceTraySetting] PaperPrePunched3=257", "0 to 255"},
      {u"[SourceTraySetting]\r\nPaperSize1=70000\r\n", "[SourceTraySetting] PaperSize1=70000", "-32768 to 32767"},
      {u"[CustomPaper]\r\nPaperCount=510\r\nwidth510=5\r\n", "[CustomPaper] PaperCount=510", "0 to 509"},
      {u"[CustomPaper]\r\nPaperCount=32768\r\n", "[CustomPaper] PaperCount=32768", "0 to 509"},
      {u"[CustomPaper]\r\nPaperCount=65535\r\n", "[CustomPaper] PaperCount=65535", "0 to 509"},
      {u"[CustomPaper]\r\nPaperCount=-2\r\n", "[CustomPaper] PaperCount=-2", "0 to 509"},
      {u"[CustomPaper]\r\nPaperCount=1\r\nwidth1=99999999999\r\n", "[CustomPaper] width1=99999999999",
       "-2147483648 to 2147483647"},
      {u"[InterSheet2]\r\nISPerPageNum=2\r\nISPerPage2.nStaple=65537\r\n", "[InterSheet2] ISPerPage2.nStaple=65537",
       "-32768 to 32767"},
      {u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.wSize=70000\r\n", "[Watermark_Private] WMInfo1.wSize=70000",
       "0 to 65535"},
      {u"[ExcelJobCtrl]\r\nExcelJobCtrl=4294967296\r\n", "[ExcelJobCtrl] ExcelJobCtrl=4294967296",
       "-2147483648 to 2147483647"},
      {u"[DriverInfo]\r\nversionnum=4294967297\r\n", "[DriverInfo] versionnum=4294967297",
       "-2147483648 to 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    Doc doc = Parse(c.text);
    Record rec;
    // Values from before the read, which a refused key must leave alone. 0x7700 has a zero low
    // byte, so a 257 stored as its low byte 1 would show.
    rec.r->devOption.nDeviceOptionCount = 3;
    rec.r->devOption.Tray[2].PaperPrePunched = 0x7700;
    rec.r->devOption.Tray[0].PaperSize = 9;
    rec.r->customPapers.count = 2;
    ClearSettingsProblem();
    SetLastError(0);
    EXPECT_FALSE(SerializeSettingsRecord(FALSE, doc.get(), {}, rec.r.get()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    std::string why = SettingsProblem();
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
    EXPECT_NE(why.find(c.range), std::string::npos) << why;
    EXPECT_EQ(rec.r->devOption.nDeviceOptionCount, 3);
    EXPECT_EQ(rec.r->devOption.Tray[2].PaperPrePunched, 0x7700);
    EXPECT_EQ(rec.r->devOption.Tray[0].PaperSize, 9);
    // The case with width1 has a valid count of 1, which is stored even though the width then
    // fails. Where the count itself is refused, the 2 from above stays.
    EXPECT_TRUE(rec.r->customPapers.count == 2 || rec.r->customPapers.count == 1);
    // The array ends with entry 509 at index 508, so width510 would land behind it.
    EXPECT_EQ(rec.r->customPapers.entries[509 - 1].width, 0);
  }

  // At their arrays' ends the counts are read whole, the pre-punched key as its one byte.
  Doc full = Parse(u"[DeviceOption]\r\nOptionCount=64\r\nOption64=7\r\n[SourceTraySetting]\r\nPaperPrePunched3=255\r\n"
                   u"[CustomPaper]\r\nPaperCount=509\r\nwidth509=5\r\nname1=\"" + std::u16string(80, u'p') + u"\"\r\n");
  Record rec;
  rec.r->devOption.Tray[2].PaperPrePunched = 0x7700;
  ASSERT_TRUE(SerializeSettingsRecord(FALSE, full.get(), {}, rec.r.get()));
  EXPECT_EQ(rec.r->devOption.nDeviceOptionCount, 64);
  EXPECT_EQ(rec.r->devOption.nDeviceOptionValue[63], 7);
  // The key replaces only the low byte: 0x7700 with 255 gives 0x77FF, and the high byte survives.
  EXPECT_EQ(rec.r->devOption.Tray[2].PaperPrePunched, 0x77FF);
  EXPECT_EQ(rec.r->customPapers.count, 509);
  EXPECT_EQ(rec.r->customPapers.entries[508].width, 5);
  // A paper name is cut, here from 80 characters to 67, without failing the read.
  EXPECT_EQ(std::u16string(rec.r->customPapers.entries[0].name), std::u16string(67, u'p'));

  // A record whose counts are beyond its arrays is written held to them, as a reader takes it;
  // a count of 0 or below writes no paper keys.
  rec.r->devOption.nDeviceOptionCount = 1000;
  Doc out(CreateSettingsDocument());
  ASSERT_TRUE(SerializeDeviceOptionSection(TRUE, out.get(), rec.r.get()));
  EXPECT_EQ(Raw(out.get(), u"DeviceOption", u"OptionCount"), u"64");
  EXPECT_EQ(Raw(out.get(), u"DeviceOption", u"Option64"), u"7");
  EXPECT_EQ(Raw(out.get(), u"DeviceOption", u"Option65"), u"<missing>");
  for (int16_t count : {int16_t(32767), int16_t(-3)}) {
    rec.r->customPapers.count = count;
    Doc papers(CreateSettingsDocument());
    ASSERT_TRUE(SerializeCustomPaperSection(TRUE, papers.get(), rec.r.get()));
    EXPECT_EQ(Raw(papers.get(), u"CustomPaper", u"PaperCount"), count > 0 ? u"509" : u"0");
    EXPECT_EQ(Raw(papers.get(), u"CustomPaper", u"width510"), u"<missing>");
    // Both sides are truth values: name1 must be missing exactly when the count is negative.
    EXPECT_EQ(Raw(papers.get(), u"CustomPaper", u"name1") == u"<missing>", count < 0);
    // The reader must accept what the writer made of a count out of range, or a record could be
    // saved that cannot be loaded.
    Record back;
    EXPECT_TRUE(SerializeCustomPaperSection(FALSE, papers.get(), back.r.get()));
  }
}

struct HexCase {
  std::u16string_view text;
  bool ok;
  int count;
};

TEST(SettingsRecord, DriverUserPassHex) {
  // Digits come in pairs and in either case, so "0a0B" is two bytes, while the odd "ABC" and the x
  // in "0x12" are refused. The long text gives 73 bytes, the most that is accepted; the 148 digits
  // further down would need 74.
  const HexCase cases[] = {
      {u"", true, 0},       {u"0a0B", true, 2}, {u"ABC", false, 0},
      {u"GG", false, 0},    {u"0x12", false, 0}, {std::u16string_view(u"00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"), true, 73},
  };
  for (const auto& c : cases) {
    SettingsDriverUserPass v{};
    v.count = 99;  // a refused text leaves the value as it was
    EXPECT_EQ(DecodeDriverUserPass(std::u16string(c.text), &v) != 0, c.ok) << Utf16ToUtf8(c.text);
    EXPECT_EQ(v.count, c.ok ? c.count : 99);
  }
  SettingsDriverUserPass tooLong{};
  std::u16string text(148, u'0');
  EXPECT_FALSE(DecodeDriverUserPass(text, &tooLong));

  // A text of odd length fails the section. The count of 5 stays, and driverUserPassRead stays
  // false, which tells a caller that no value came in.
  Doc doc = Parse(u"[AcquistionSetting]\r\nVexlinkDrvUserPass=\"ABC\"\r\n");
  Record rec;
  rec.r->driverUserPass.count = 5;
  SetLastError(0);
  EXPECT_FALSE(SerializeAcquisitionSection(FALSE, doc.get(), rec.r.get(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_FALSE(rec.r->driverUserPassRead);
  EXPECT_EQ(rec.r->driverUserPass.count, 5);

  // Without a printer value the key is written empty, and reads back as no bytes.
  Record blank;
  Doc out(CreateSettingsDocument());
  ASSERT_TRUE(SerializeAcquisitionSection(TRUE, out.get(), blank.r.get(), nullptr));
  EXPECT_EQ(Raw(out.get(), u"AcquistionSetting", u"VexlinkDrvUserPass"), u"\"\"");
}

struct Seen {
  std::vector<std::string> sections;
  std::vector<BOOL> results;
};

TEST(SettingsRecord, EverySectionRunsAfterAFailureInTheFixedOrder) {
  // The font name of 40 characters does not fit, so OEMDEV fails as the second section, while
  // [CustomPaper], the last one, must still be read.
  Doc doc = Parse(u"[OEMDEV]\r\nSubTTFontName[0]=\"" + std::u16string(40, u'f') +
                  u"\"\r\n[CustomPaper]\r\nPaperCount=1\r\nwidth1=42\r\n");
  Record rec;
  Seen seen;
  // The lambda captures nothing, which lets it be passed as a plain function pointer; it reaches
  // seen through the context argument instead.
  auto report = [](void* ctx, const char* section, BOOL ok, DWORD) {
    auto* s = static_cast<Seen*>(ctx);
    s->sections.push_back(section);
    s->results.push_back(ok);
  };
  SetLastError(0);
  EXPECT_FALSE(SerializeSettingsRecord(FALSE, doc.get(), {}, rec.r.get(), report, &seen));
  // Twelve sections run after the one that failed, and the error code must still be that section's
  // when the whole call returns.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  const std::vector<std::string> order = {"DriverInfo",        "OEMDEV",           "ExcelJobCtrl",     "InterSheet",
                                          "Overlay",           "Watermark_Private", "Watermark_Public", "Watermark_Order",
                                          "DeviceOption",      "SourceTraySetting", "AcquistionSetting", "InitialSetting",
                                          "Lumidex",           "CustomPaper"};
  EXPECT_EQ(seen.sections, order);
  EXPECT_FALSE(seen.results[1]);
  EXPECT_EQ(rec.r->customPapers.entries[0].width, 42);

  // A preset with every flag clear leaves the lists alone even when the document holds them.
  Doc preset = Parse(u"[InterSheet1]\r\nISPerPageNum=1\r\n[Watermark_Private]\r\nWMInfoCnt=1\r\n");
  // The zero fill leaves the flags in the record's header clear. The slots then stay null, where
  // the full record read would have given each an empty list.
  Record p;
  ASSERT_TRUE(SerializePresetRecord(FALSE, preset.get(), {}, p.r.get()));
  EXPECT_EQ(p.r->interSheet[0], nullptr);
  EXPECT_EQ(p.r->userWatermarkCount, 0u);
}

}  // namespace
