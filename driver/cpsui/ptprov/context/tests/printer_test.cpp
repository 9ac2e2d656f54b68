// The context bound to a printer installed with qxvadmin: the printer key, user papers from
// CustomPaperData and from the spooler's forms, their capability and ticket property sets,
// watermarks from printer data and the user's key, paper profiles and per-page tab values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>

#include "contextfixture.h"
#include "contextutil.h"
#include "featurefixture.h"
#include "fixture.h"
#include "ptfeaturemodel.h"
#include "qxvroot.h"
#include "userpaper.h"
#include "winreg.h"
#include "winspool.h"

namespace {

namespace fs = std::filesystem;
using ctxutil::Property;

// Installs a printer through the admin tool and checks what the driver context, the user paper
// source and the paper size table make of it. The suite sets up the printer and the ticket feature
// record once, and the fixture opens a fresh handle for each test. Tests write printer data,
// spooler forms or values under the user's key and read them back. The fixture clears no stored
// values between tests, so a test must write what it relies on. The user's key contains the
// printer key, so a context must be bound before that key is built.
const char16_t kPrinter[] = u"Context P";
const char16_t kDriver[] = u"Context Driver";

// Runs the tool through the shell with its output dropped, and returns its exit code, or -1 when
// it did not exit normally. The arguments reach the shell as they are, so names with spaces need
// their own quotes. QXV_BIN_DIR must be set.
int Admin(const std::string& args) {
  const std::string cmd = std::string(getenv("QXV_BIN_DIR")) + "/qxvadmin " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns null when the printer cannot be opened. The caller owns the handle and must close it
// with ClosePrinter. The name is copied because OpenPrinterW takes a writable string.
HANDLE OpenWith(ACCESS_MASK access) {
  std::u16string n = kPrinter;
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
}

// The size is in bytes. A failed ASSERT leaves only this helper: the test is marked as failed but
// runs on, so later failures may be mere consequences of this one.
void SetData(HANDLE printer, const char16_t* name, DWORD type, const void* data, DWORD size) {
  std::u16string n = name;
  ASSERT_EQ(SetPrinterDataW(printer, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
            DWORD(ERROR_SUCCESS))
      << std::string(n.begin(), n.end());
}

// Creates the key under HKEY_CURRENT_USER if it is not there and otherwise opens it, so several
// values can go into one key. The size is in bytes, and for REG_SZ the callers count the
// terminator too.
void PutUser(const std::u16string& key, const char16_t* name, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}

// The context's per-printer per-user key.
std::u16string UserKeyOf(const CDriverContext& context) {
  const std::string vendor = context.VendorName() && *context.VendorName() ? context.VendorName() : "TERVANE";
  // For the suite's printer the result is Software, the vendor, "Context Driver" and "Context P",
  // joined by backslashes. The last two come from PrinterKey, which is filled by BindPrinter.
  return u"Software\\" + std::u16string(vendor.begin(), vendor.end()) + u"\\" + context.PrinterKey();
}

// Width and length are in micrometres, so 210000 is 210 mm. The name is copied without its
// terminator, which the zero fill supplies, so it must be shorter than the name field.
void Entry(CustomPaperEntry* e, const char16_t* name, LONG width, LONG length, SHORT id) {
  std::memset(e, 0, sizeof(*e));
  std::memcpy(e->name, name, std::char_traits<char16_t>::length(name) * 2);
  e->width = width;
  e->length = length;
  e->paperId = id;
}

// The printer and the feature record belong to the whole suite, while the handle belongs to one
// test. Tests that take the shared record away must put it back before they end.
class BoundPrinter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string drv = QxvRootDir() + "/context-driver";
    fs::create_directories(drv);
    fs::copy_file(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT", drv + "/QXVDDPRC.QDT",
                  fs::copy_options::overwrite_existing);
    std::ofstream(drv + "/QXVPSUIP.DLL") << "x";
    // The exit code is ignored: the call only clears a printer left by an earlier run, and on a
    // first run there is none.
    Admin("remove-printer 'Context P'");
    ASSERT_EQ(Admin("add-printer 'Context P' --driver-dir '" + drv +
                    "' --driver 'Context Driver' --config-file QXVPSUIP.DLL --driver-file QXVPSUIP.DLL"
                    " --data-file QXVDDPRC.QDT --file '" + QxvRootDir() + "/context.prn'"),
              0);
    record_ = LoadTestFeatureRecord(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT");
    ASSERT_NE(record_, nullptr);
    SetTicketFeatureRecord(record_);
  }
  static void TearDownTestSuite() {
    // The record is withdrawn before it is freed, so the ticket code is never left with a pointer
    // to freed memory.
    SetTicketFeatureRecord(nullptr);
    FreeTestFeatureRecord(record_);
  }
  void SetUp() override {
    printer_ = OpenWith(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer_, nullptr) << GetLastError();
  }
  void TearDown() override {
    // googletest runs TearDown even when the ASSERT in SetUp failed, so the handle can be null
    // here.
    if (printer_) ClosePrinter(printer_);
  }
  // Two user papers (an A4-size banner and a 100 x 150 mm card) and one device paper.
  void WriteCustomPaperData() {
    auto record = std::make_unique<CustomPaperData>();
    std::memset(record.get(), 0, sizeof(CustomPaperData));
    record->userCount = 2;
    record->deviceCount = 1;
    Entry(&record->entries[0], u"Banner A", 210000, 297000, 0x1001);
    Entry(&record->entries[1], u"Card", 100000, 150000, 0x1002);
    // Device papers follow the user papers in the same array. With userCount 2 the first device
    // paper is entry 2, so changing the number of user papers moves it.
    Entry(&record->entries[2], u"Ctx Device Paper", 200000, 300000, 0x1003);
    SetData(printer_, u"CustomPaperData", REG_BINARY, record.get(), sizeof(CustomPaperData));
  }

  static FeatureRecord* record_;
  HANDLE printer_ = nullptr;
};
FeatureRecord* BoundPrinter::record_ = nullptr;

TEST_F(BoundPrinter, PrinterKeyNamesDriverAndPrinter) {
  CDriverContext context(nullptr);
  EXPECT_EQ(context.BindPrinter(nullptr), E_INVALIDARG);
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  EXPECT_EQ(std::u16string(context.PrinterKey()), std::u16string(kDriver) + u"\\" + kPrinter);
}

TEST_F(BoundPrinter, KeyThatDoesNotFitIsRefusedNotCut) {
  const std::string drv = QxvRootDir() + "/context-driver";
  // 255 letters, a backslash and the ten characters of "Long Key P" make a key of 266 characters.
  // The driver name alone is not what breaks the limit; the joined key has to be checked.
  const std::string longDriver(255, 'D');
  Admin("remove-printer 'Long Key P'");
  ASSERT_EQ(Admin("add-printer 'Long Key P' --driver-dir '" + drv + "' --driver '" + longDriver +
                  "' --config-file QXVPSUIP.DLL --driver-file QXVPSUIP.DLL --file '" + QxvRootDir() + "/long.prn'"),
            0);
  std::u16string name = u"Long Key P";
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &d));
  CDriverContext context(nullptr);
  EXPECT_TRUE(FAILED(context.BindPrinter(h)));
  EXPECT_EQ(context.PrinterKey()[0], 0);  // two printers never share a cut key
  ClosePrinter(h);
}

TEST_F(BoundPrinter, CountryDefaultPaperFromTheInstalledDataFile) {
  // qxvadmin installed the driver's data file in the "3" folder of the driver directory.
  auto model = ShippedModel();
  CDriverContext context(model.get());
  // The starting value makes a call that reports success without writing a result fail the search
  // below.
  LONG value = -77;
  ASSERT_EQ(context.GetDefaultPaperValue(&value), S_OK);
  bool known = false;
  // The exact paper depends on the data file, so the test asks only that the value belongs to a
  // paper size option with a non-empty uiOptionName.
  for (const KeywordOptionRecord& r : context.TypeMap().at("PageZVdmPaperSize").options)
    if (r.value == value && !r.uiOptionName.empty()) known = true;
  EXPECT_TRUE(known) << value;
  EXPECT_EQ(context.GetDefaultPaperValue(nullptr), E_INVALIDARG);
  // Without the shared feature record there is no source for the default, and the call fails with
  // E_FAIL. The record is set again at once because the other tests in the suite use it.
  SetTicketFeatureRecord(nullptr);
  EXPECT_EQ(context.GetDefaultPaperValue(&value), E_FAIL);
  SetTicketFeatureRecord(record_);
}

TEST_F(BoundPrinter, UserPapersFromCustomPaperData) {
  WriteCustomPaperData();
  CDriverContext context(nullptr);
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  UserPaperSource source(printer_, context.PrinterKey(), nullptr, record_);
  // With "PCL" the papers come from the CustomPaperData value. The forms test further down sets
  // "PS" to reach the spooler's forms instead.
  ASSERT_EQ(source.SetPdlName("PCL"), S_OK);
  EXPECT_FALSE(source.UsesSpoolerForms());
  UserPaperList list;
  ASSERT_EQ(source.CollectUserPapers(&list, false), S_OK);
  ASSERT_EQ(list.size(), 2u);  // the device-defined entry is matched by name, never listed
  // The option name carries the paper id in decimal: 0x1001 is 4097 and 0x1002 is 4098.
  EXPECT_EQ(list[0].optionName, "UserPaper4097");
  EXPECT_EQ(list[0].displayName, "Banner A");
  EXPECT_EQ(list[1].width, 100000);
  EXPECT_TRUE(source.IsCustomPaperName(u"Ctx Device Paper"));
  EXPECT_FALSE(source.IsCustomPaperName(u"Nothing"));
  UserPaperList half;
  ASSERT_EQ(source.CollectUserPapers(&half, true), S_OK);
  // Half of the 297 mm side becomes the width, 148.5 mm, and the old 210 mm width becomes the
  // length. The list stays in micrometres, and half papers carry no display name.
  EXPECT_EQ(half[0].width, 148500);
  EXPECT_EQ(half[0].length, 210000);
  EXPECT_EQ(half[0].displayName, "");
  LONG size[4] = {};
  // Unlike the list, this call answers in hundredths of a millimetre. The 100x150 mm card gives
  // 7500x10000 as a half sheet and 5000x7500 as a quarter.
  ASSERT_EQ(source.GetUserPaperSize(0x1002, size, USER_PAPER_HALF, 600), S_OK);
  EXPECT_EQ(size[0], 7500);
  EXPECT_EQ(size[1], 10000);
  ASSERT_EQ(source.GetUserPaperSize(0x1002, size, USER_PAPER_QUARTER, 600), S_OK);
  EXPECT_EQ(size[0], 5000);
  EXPECT_EQ(size[1], 7500);
  EXPECT_EQ(source.GetUserPaperSize(0x1003, size, USER_PAPER_WHOLE, 600), E_FAIL);  // device-defined
}

// A damaged "CustomPaperData": counts that claim more papers than were written, and a value cut
// inside its second entry. Only the whole, written entries count.
TEST_F(BoundPrinter, DamagedCustomPaperCountsGiveOnlyTheWrittenPapers) {
  auto record = std::make_unique<CustomPaperData>();
  std::memset(record.get(), 0, sizeof(CustomPaperData));
  // The counts claim 500 papers, but only two entries hold data. With the whole value present, the
  // zeroed entries must not be listed; with the cut one, 40 bytes of the second entry do not make
  // a paper.
  record->userCount = 400;
  record->deviceCount = 100;
  Entry(&record->entries[0], u"Banner A", 210000, 297000, 0x1001);
  Entry(&record->entries[1], u"Card", 100000, 150000, 0x1002);
  const struct {
    const char* what;
    size_t bytes;
    size_t papers;
  } cases[] = {
      {"whole value, counts too large", sizeof(CustomPaperData), 2},
      {"cut inside the second entry", offsetof(CustomPaperData, entries) + sizeof(CustomPaperEntry) + 40, 1},
      {"only the counts", offsetof(CustomPaperData, entries), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case leaves only the counts in the printer data, so a later test that needs the
    // papers has to write the whole record again.
    SetData(printer_, u"CustomPaperData", REG_BINARY, record.get(), DWORD(c.bytes));
    CDriverContext context(nullptr);
    ASSERT_EQ(context.BindPrinter(printer_), S_OK);
    UserPaperSource source(printer_, context.PrinterKey(), nullptr, record_);
    ASSERT_EQ(source.SetPdlName("PCL"), S_OK);
    UserPaperList list;
    // The return value is left unchecked on purpose of scope: the test fixes only how many papers
    // come out of the damaged value.
    source.CollectUserPapers(&list, false);
    EXPECT_EQ(list.size(), c.papers);
  }
}

TEST_F(BoundPrinter, UserPapersFromTheSpoolerForms) {
  WriteCustomPaperData();
  // Forms stay in the spooler after a run, and adding one whose name exists would fail. The result
  // is ignored because the forms may not be there yet.
  for (const char16_t* n : {u"Ctx A4 Form", u"Banner A"}) {
    std::u16string name = n;
    DeleteFormW(printer_, name.data());
  }
  auto add = [&](const char16_t* n, LONG w, LONG l) {
    std::u16string name = n;
    // Form sizes are in thousandths of a millimetre, the same unit as CustomPaperData. The
    // printable rectangle covers the full sheet.
    FORM_INFO_1W form{FORM_USER, name.data(), {w, l}, {0, 0, w, l}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  };
  add(u"Ctx A4 Form", 210000, 297000);  // in range, not named in the record
  add(u"Banner A", 210000, 297000);     // in range and named in the record
  // The spooler's own "A4" form is named like a paper of the model.
  CDriverContext context(nullptr);
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  // Writes the word at offset 6116 of DevOption and then builds a new source, so each call
  // collects under its own setting. With 0 only forms also named in CustomPaperData are listed;
  // with 1 the other forms in range are listed too. "A4" stays out both times because the model
  // already has a paper of that name.
  auto names = [&](WORD allForms) {
    BYTE devOption[kDevOptionSize] = {};
    std::memcpy(devOption + 6116, &allForms, 2);
    SetData(printer_, u"DevOption", REG_BINARY, devOption, sizeof(devOption));
    UserPaperSource source(printer_, context.PrinterKey(), nullptr, record_);
    source.SetPdlName("PS");
    UserPaperList list;
    EXPECT_EQ(source.CollectUserPapers(&list, false), S_OK);
    std::vector<std::string> out;
    for (const UserPaperEntry& e : list) out.push_back(e.displayName);
    return out;
  };
  auto has = [](const std::vector<std::string>& v, const char* s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  const std::vector<std::string> named = names(0);
  EXPECT_TRUE(has(named, "Banner A"));
  EXPECT_FALSE(has(named, "Ctx A4 Form"));
  EXPECT_FALSE(has(named, "A4"));
  const std::vector<std::string> all = names(1);
  EXPECT_TRUE(has(all, "Banner A"));
  EXPECT_TRUE(has(all, "Ctx A4 Form"));
  EXPECT_FALSE(has(all, "A4"));
  // Ids past the forms give no size.
  UserPaperSource source(printer_, context.PrinterKey(), nullptr, record_);
  LONG size[4] = {};
  // The ids in CustomPaperData start at 0x1001, so 0x1000 tries the value just below the range and
  // 0x1FFF one far beyond the few forms. Both must fail rather than give the size of some other
  // form.
  EXPECT_EQ(source.GetUserPaperSize(0x1000, size, USER_PAPER_WHOLE, 600), E_FAIL);
  EXPECT_EQ(source.GetUserPaperSize(0x1FFF, size, USER_PAPER_WHOLE, 600), E_FAIL);
}

TEST_F(BoundPrinter, UserPaperCapabilityAndTicketPropertySets) {
  WriteCustomPaperData();
  auto model = ShippedModel();
  CDriverContext context(model.get());
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  Blocks b;
  b.Bind(context);
  TicketOptionPropertyMap map;
  ASSERT_EQ(context.ListOptionProperties("PageZVdmPaperSize", &map, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(map.count("UserPaper4097"), 1u);
  const OptionEntryList& a4 = map.at("UserPaper4097");
  // The record's 210000 micrometres become 21000 hundredths of a millimetre. The banner has the
  // size of A4 and gets the same dots as the ISOA4 set, 4960 wide, of which 4760 are printable.
  EXPECT_EQ(Property(a4, "Width"), 21000);
  EXPECT_EQ(Property(a4, "WidthDot"), 4960);
  EXPECT_EQ(Property(a4, "PrintableWidthDot"), 4760);
  TicketOptionPropertyMap halves;
  ASSERT_EQ(context.ListOptionProperties("PageZVdmOutputHalfPaperSize", &halves, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Property(halves.at("UserPaper4098"), "Width"), 7500);
  EXPECT_EQ(Property(halves.at("UserPaper4098"), "Height"), 10000);
  TicketOptionPropertyMap quarters;
  ASSERT_EQ(context.ListOptionProperties("PageZVdmOutputQuarterPaperSize", &quarters, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Property(quarters.at("UserPaper4098"), "Width"), 5000);
  EXPECT_EQ(Property(quarters.at("UserPaper4098"), "Height"), 7500);
  // The same half paper in a ticket.
  OptionEntryList list;
  LONG count = 0;
  // The name and the number must mean the same paper: 0x1002 is 4098. The property map is optional
  // and may be null.
  ASSERT_EQ(context.GetOptionProperties("PageZVdmOutputHalfPaperSize", "UserPaper4098", 0x1002, &list, &count, nullptr),
            S_OK);
  EXPECT_EQ(Property(list, "Width"), 7500);
  EXPECT_EQ(Property(list, "Height"), 10000);
  // The capability options list the user papers with the custom media size name.
  OptionRecordList entries;
  std::vector<KeywordOptionRecord> records;
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmPaperSize", &entries, &records, &count), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entries[0].name, "UserPaper4097");
  EXPECT_EQ(entries[0].displayName, "Banner A");
  EXPECT_EQ(records.back().optionKeyword, "UserPaper4098");
  // Emptied so that the first entry checked below can only come from the half paper call.
  entries.clear();
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmOutputHalfPaperSize", &entries, nullptr, &count), S_OK);
  EXPECT_EQ(entries[0].displayName, "");
}

TEST_F(BoundPrinter, WatermarksOfPrinterAndUser) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  const std::u16string vendor = UserKeyOf(context);
  BYTE record[kWatermarkRecordSize] = {};
  // Rebuilds the shared record with a name at byte 32. Clearing it first ends the name and keeps
  // the tail of a longer, earlier name out.
  auto named = [&](const char16_t* name) {
    std::memset(record, 0, sizeof(record));
    std::memcpy(record + 32, name, std::char_traits<char16_t>::length(name) * 2);
  };
  DWORD two = 2, one = 1;
  SetData(printer_, u"WMInfoCnt", REG_DWORD, &two, 4);
  named(u"Shared One");
  SetData(printer_, u"WaterMark1", REG_BINARY, record, sizeof(record));
  named(u"Shared Two");
  SetData(printer_, u"WaterMark2", REG_BINARY, record, sizeof(record));
  // The user's watermarks are numbered from 1 again, in a store of their own. The list joins both,
  // the printer's two first and then the user's one, which gives the count of 3.
  PutUser(vendor, u"WMInfoCnt", REG_DWORD, &one, 4);
  named(u"Mine");
  PutUser(vendor, u"WaterMark1", REG_BINARY, record, sizeof(record));

  OptionRecordList entries;
  LONG count = 0;
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmWatermarkList", &entries, nullptr, &count), S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[0].name, "List0001");
  EXPECT_EQ(entries[0].displayName, "Shared One");
  EXPECT_EQ(entries[1].displayName, "Shared Two");
  EXPECT_EQ(entries[2].displayName, "Mine");
  // The sharing state of the selected watermark: printer ones are public ("ON" = 0).
  Blocks b;
  b.Bind(context);
  // The stored index counts from 0 although the option names start at List0001. Printer watermarks
  // fill indexes 0 and 1, so 1 is the last shared one and 2 is the user's own; the pair tests
  // exactly that border.
  for (const auto& [index, state] : {std::pair<int16_t, int32_t>{1, 0}, {2, 1}}) {
    b.Put16(OffsetOf(context, "PageZVdmWatermarkList"), index);
    int32_t v = -1;
    LONG size = 4;
    ASSERT_EQ(context.GetKeywordValue("PageZVdmWatermarkSharing", &v, &size), S_OK);
    EXPECT_EQ(v, state) << index;
  }
}

TEST_F(BoundPrinter, PaperProfileRecordsAndPerPageTabValues) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  const std::u16string key = UserKeyOf(context);
  std::vector<BYTE> list(kPaperProfileListSize, 0);
  const int16_t id = 7;
  // The profile goes into row 1 and row 0 stays zero, since row 0 stands for no profile.
  // PaperProfileNum does not count row 0, which is why one profile gives two options below.
  std::memcpy(list.data() + kPaperProfileRowSize + kPaperProfileIdOffset, &id, 2);
  const char16_t name[] = u"Coated 250";
  std::memcpy(list.data() + kPaperProfileRowSize + kPaperProfileRecordOffset, name, sizeof(name));
  DWORD count1 = 1;
  PutUser(key, u"PaperProfileNum", REG_DWORD, &count1, 4);
  PutUser(key, u"PaperProfileList", REG_BINARY, list.data(), DWORD(list.size()));
  Blocks b;
  b.Bind(context);
  int16_t v = 7;
  // The value set is the profile's id, 7, not its row, 1. Setting it also copies the profile's
  // record into the block, so the first letter of "Coated 250" appears at 652.
  ASSERT_EQ(context.SetKeywordValue("PageZVdmPaperProfile", &v, 2, 0), S_OK);
  EXPECT_EQ(b.I16(780), 7);
  EXPECT_EQ(b.I16(652), u'C');
  OptionRecordList entries;
  LONG count = 0;
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmPaperProfile", &entries, nullptr, &count), S_OK);
  ASSERT_EQ(count, 2);  // row 0 ("none") and the profile
  EXPECT_EQ(entries[1].name, "Id7");
  EXPECT_EQ(entries[1].displayName, "Coated 250");

  // Per-page list 1 with two tab settings; the model tells the tab papers apart.
  int32_t one[9] = {21, 0, 0, 0, 5, 40, 41, 12, 2};
  int32_t two[9] = {22, 0, 0, 0, 6, 50, 51, 13, 1};
  PutUser(key + u"\\InterSheetList1", u"TabSettingData1", REG_BINARY, one, sizeof(one));
  PutUser(key + u"\\InterSheetList1", u"TabSettingData2", REG_BINARY, two, sizeof(two));
  b.Put16(OffsetOf(context, "JobZVdmPerPageSettingList"), 1);
  int32_t value = 0;
  LONG size = 4;
  ASSERT_EQ(context.GetKeywordValue("JobZVdmPerPageSettingTabCountIndex1", &value, &size), S_OK);
  EXPECT_EQ(value, 5);
  ASSERT_EQ(context.GetKeywordValue("JobZVdmPerPageSettingTabCountIndex2", &value, &size), S_OK);
  // Only a model with the TYPE2 tab paper setting reads the second setting for index 2. Other
  // models answer with the first one, so 5 is right there.
  EXPECT_EQ(value, model->FeatureSettingEquals("PPS_TabPaperSetting", "TYPE2") ? 6 : 5);
  // List 0: the store's defaults.
  b.Put16(OffsetOf(context, "JobZVdmPerPageSettingList"), 0);
  ASSERT_EQ(context.GetKeywordValue("JobZVdmPerPageSettingTabAdjustSpaceAboveIndex1", &value, &size), S_OK);
  EXPECT_EQ(value, 34);
}

}  // namespace

namespace {

TEST_F(BoundPrinter, PaperSizeTableLaysThePageOnTheSheet) {
  PaperSizeTable table(nullptr, u"", nullptr, record_);
  LONG w = 0, l = 0;
  MarginQuad m;
  ASSERT_TRUE(table.FindModelPaper(9, &w, &l, &m));  // A4 of the shipped model
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  Blocks b;
  b.Put16(74, 9);
  LONG page[2] = {}, out[2] = {};
  ASSERT_TRUE(table.GetPageSize(b.block(), page, false));
  EXPECT_EQ(page[0], 2100);
  EXPECT_EQ(page[1], 2970);
  ASSERT_TRUE(table.GetPageSize(b.block(), page, true));
  // With the last argument true the page is the printable area, so the left and right margins of
  // the paper come off the 2100.
  EXPECT_EQ(page[0], 2100 - m.left - m.right);
  // Two A4 pages side by side need a sheet of 2970x4200: the page length becomes the width, and
  // twice the page width becomes the length. With 7 at 3235 both sides double, to 4200x5940.
  b.bytes[3234] = 1;  // 2-in-1 combination: the page lies across two
  b.bytes[3235] = 1;
  ASSERT_TRUE(table.GetPageSize(b.block(), page, false));
  EXPECT_EQ(page[0], 2970);
  EXPECT_EQ(page[1], 4200);
  b.bytes[3235] = 7;
  ASSERT_TRUE(table.GetPageSize(b.block(), page, false));
  EXPECT_EQ(page[0], 4200);
  EXPECT_EQ(page[1], 5940);
  // The combination is switched off again, because the output checks below compare against a
  // single A4 page.
  b.bytes[3234] = 0;
  // The output paper: the same paper is not smaller than the page's own printable area only
  // when the page is laid out as it is; A5 output is smaller than an A4 page.
  b.Put16(104, 357);
  ASSERT_TRUE(table.GetOutputPrintableSize(b.block(), out));
  EXPECT_EQ(out[0], 2100 - m.left - m.right);
  EXPECT_TRUE(table.IsOutputSmallerThanPage(b.block()));  // printable area against the full page
  // For this output value there is no printable size, and the call reports that by returning
  // false.
  b.Put16(104, 358);
  EXPECT_FALSE(table.GetOutputPrintableSize(b.block(), out));
  b.Put16(104, 11);
  EXPECT_TRUE(table.IsOutputSmallerThanPage(b.block()));
  // The fallback needs both the full-bleed byte and the last argument. Taking away either one, as
  // the next checks do, gives false.
  b.bytes[2094] = 1;
  EXPECT_TRUE(table.NeedsFullBleedFallback(b.block(), true, true));
  EXPECT_FALSE(table.NeedsFullBleedFallback(b.block(), true, false));
  b.bytes[2094] = 0;
  EXPECT_FALSE(table.NeedsFullBleedFallback(b.block(), true, true));
  // A profile output paper takes the profile's size in micrometres.
  b.Put16(104, 2359);
  b.Put16(780, 3);
  // 420000x594000 micrometres is 4200x5940 in the table's tenths of a millimetre. The margins are
  // not fixed by the test, so it asks only for a width above 4000, which is still far more than
  // the A4 page.
  b.Put32(784, 420000);
  b.Put32(788, 594000);
  ASSERT_TRUE(table.GetOutputPrintableSize(b.block(), out));
  EXPECT_GT(out[0], 4000);
  EXPECT_FALSE(table.IsOutputSmallerThanPage(b.block()));
}

}  // namespace

namespace {

// Reads up to the first zero character, so the buffer must contain one.
std::u16string Text(const std::vector<BYTE>& bytes) { return std::u16string(reinterpret_cast<const char16_t*>(bytes.data())); }

TEST_F(BoundPrinter, OverlayFileNamesFromTheFormStore) {
  auto model = ShippedModel();
  ASSERT_TRUE(model->FeatureSettingEquals("Overlay_DlgType", "SoftAndPrinter2Overlay"));
  CDriverContext context(model.get());
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  const std::u16string key = UserKeyOf(context);
  const std::u16string forms[] = {u"C:\\Forms\\One.QFM", u"C:\\Forms\\Two.QFM", u"C:\\Forms\\Three.QFM"};
  for (int i = 0; i < 3; ++i) {
    const std::u16string name = u"Form" + std::u16string(1, char16_t(u'1' + i));
    // Stored as Form1 to Form3, with the terminator counted in the byte size. FormCount below
    // tells how many there are.
    PutUser(key, name.c_str(), REG_SZ, forms[i].c_str(), DWORD((forms[i].size() + 1) * 2));
  }
  DWORD three = 3;
  PutUser(key, u"FormCount", REG_DWORD, &three, 4);
  const std::u16string created = u"C:\\Forms\\New.QFM", createdName = u"Letterhead";
  PutUser(key, u"CreateFormPath_XPS", REG_SZ, created.c_str(), DWORD((created.size() + 1) * 2));
  PutUser(key, u"CreateFormName_XPS", REG_SZ, createdName.c_str(), DWORD((createdName.size() + 1) * 2));
  Blocks b;
  b.Bind(context);
  auto read = [&](const char* keyword, HRESULT* hr) {
    // The buffer is two bytes longer than the size offered, so even a completely filled field ends
    // in a zero character for Text. The size must come back as 520 however short the name is.
    std::vector<BYTE> buffer(522, 0);
    LONG size = 520;
    *hr = context.GetKeywordValue(keyword, buffer.data(), &size);
    EXPECT_EQ(size, 520) << keyword;
    return Text(buffer);
  };
  HRESULT hr = E_FAIL;
  b.bytes[OffsetOf(context, "JobZVdmOverlayMode")] = 4;  // creating a shared form
  EXPECT_EQ(read("JobZVdmOverlayFileName", &hr), created);
  EXPECT_EQ(read("JobZVdmOverlayOverlayName", &hr), createdName);
  b.bytes[OffsetOf(context, "JobZVdmOverlayMode")] = 2;  // printing a stored form
  // The list value counts from 0, so 2 selects the third form. In this mode the name comes from
  // the stored forms, and the created form's path and name written above must not show.
  b.Put16(OffsetOf(context, "JobZVdmOverlayList"), 2);
  EXPECT_EQ(read("JobZVdmOverlayFileName", &hr), forms[2]);
  EXPECT_EQ(read("JobZVdmOverlayOverlayName", &hr), u"");
  // The other pages' form: only when printed on the other pages of all pages.
  b.bytes[OffsetOf(context, "JobZVdmOtherOverlayPrint")] = 1;
  b.Put16(OffsetOf(context, "JobZVdmOtherOverlayList"), 1);
  b.bytes[OffsetOf(context, "JobZVdmOverlayPrintPages")] = 2;
  EXPECT_EQ(read("JobZVdmOtherOverlayFileName", &hr), forms[1]);
  b.bytes[OffsetOf(context, "JobZVdmOverlayPrintPages")] = 1;
  EXPECT_EQ(read("JobZVdmOtherOverlayFileName", &hr), u"");
  EXPECT_EQ(hr, S_FALSE);
  // The form list as capability options.
  OptionRecordList entries;
  LONG count = 0;
  ASSERT_EQ(context.ListKeywordOptions("JobZVdmOverlayList", &entries, nullptr, &count), S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[2].name, "List0003");
  // The display name is the file name without its folder, and here the option names count from 1.
  EXPECT_EQ(entries[2].displayName, "Three.QFM");
  // "HostPrint" on this model reads as overlay printing on.
  b.bytes[OffsetOf(context, "JobZVdmOverlayPrint")] = 0;
  int32_t v = 0;
  LONG size = 4;
  ASSERT_EQ(context.GetKeywordValue("JobZVdmOverlayPrint", &v, &size), S_OK);
  EXPECT_EQ(v & 0xFF, 1);
}

}  // namespace

namespace {

TEST_F(BoundPrinter, ResidentProfilesEntryNamesAndIcmProfile) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  ASSERT_EQ(context.BindPrinter(printer_), S_OK);
  const std::u16string key = UserKeyOf(context);
  // Two simulation profiles: "<second> (<first>)", or the second text alone.
  BYTE entry[kResidentProfileSize] = {};
  // The first text starts at byte 0 and the second at byte 82. The sizes include the terminator:
  // "Std" is four characters of two bytes, or 8.
  std::memcpy(entry, u"Std", 8);
  std::memcpy(entry + 82, u"Japan Color", 24);
  PutUser(key + u"\\Printer Resident\\Simulation Profiles", u"ICCSm0", REG_BINARY, entry, sizeof(entry));
  // Without this the "Std" of the first profile would remain, and the second would not test the
  // form that has no first text.
  std::memset(entry, 0, sizeof(entry));
  std::memcpy(entry + 82, u"Fogra", 12);
  PutUser(key + u"\\Printer Resident\\Simulation Profiles", u"ICCSm1", REG_BINARY, entry, sizeof(entry));
  DWORD two = 2;
  PutUser(key + u"\\Printer Resident\\Simulation Profiles", u"ICCSmNum", REG_DWORD, &two, 4);
  OptionRecordList entries;
  LONG count = 0;
  ASSERT_EQ(context.ListKeywordOptions("JobZVdmPrintQualityColoradjustSimulationProfileMode", &entries, nullptr, &count),
            S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entries[0].name, "List0000");
  EXPECT_EQ(entries[0].displayName, "Japan Color (Std)");
  EXPECT_EQ(entries[1].displayName, "Fogra");

  // Entry paper names: index 0 to the count, "List%04d" of each entry's id.
  std::vector<BYTE> names(kEntryPaperNameListSize, 0);
  for (int i = 0; i < 2; ++i) {
    const char16_t* text = i == 0 ? u"Plain" : u"Tab Stock";
    std::memcpy(names.data() + i * kEntryPaperNameRowSize + kEntryPaperNameTextOffset, text,
                (std::char_traits<char16_t>::length(text) + 1) * 2);
    const int16_t id = int16_t(10 + i);
    std::memcpy(names.data() + i * kEntryPaperNameRowSize + kEntryPaperNameIdOffset, &id, 2);
  }
  // The stored number is the last index, not the number of rows, so 1 gives the two options
  // checked below. Their names use the ids 10 and 11, not the row numbers.
  DWORD one = 1;
  PutUser(key, u"EntryPaperNameNum", REG_DWORD, &one, 4);
  PutUser(key, u"EntryPaperNameList", REG_BINARY, names.data(), DWORD(names.size()));
  entries.clear();
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmEntryNameInTray", &entries, nullptr, &count), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entries[1].name, "List0011");
  EXPECT_EQ(entries[1].displayName, "Tab Stock");

  // The ICM profile name comes from the printer data "CopyFiles\ICM", kept inside its field.
  const std::u16string files(300, u'f');
  ASSERT_EQ(SetPrinterDataExW(printer_, u"CopyFiles\\ICM", u"Files", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(files.c_str())),
                              DWORD((files.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  Blocks b;
  b.Bind(context);
  // The buffer is longer than the 520 bytes offered and filled with 0xEE, so a write past the
  // field shows up. 520 bytes hold 260 characters: 259 of the 300 stored ones and the terminator.
  std::vector<BYTE> buffer(600, 0xEE);
  LONG size = 520;
  ASSERT_EQ(context.GetKeywordValue("JobZVdmPrintQualityICMProfileName", buffer.data(), &size), S_OK);
  EXPECT_EQ(size, 520);
  const std::u16string got(reinterpret_cast<const char16_t*>(buffer.data()));
  EXPECT_EQ(got, files.substr(0, 259));
  EXPECT_EQ(buffer[520], 0xEE);  // nothing written past the keyword's size
}

}  // namespace
