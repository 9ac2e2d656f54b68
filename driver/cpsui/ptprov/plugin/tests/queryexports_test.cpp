// GetListCount and GetFuncStatus as a program outside the driver calls them: through the
// plug-in's exports, over the printer of the shipped model.
#include <cstring>
#include <memory>
#include <vector>

#include "fixture.h"
#include "privatedevmode.h"
#include "queryexports.h"
#include "winbase.h"
#include "winmodule.h"
#include "winreg.h"

namespace {

// Calls two functions exported by the loaded plug-in and checks both what they return and which
// bytes they write. The usual path is to ask GetListCount how many entries a query code has, size
// a buffer from that, and let GetFuncStatus fill the buffer through a block that points to it.
// Buffers are filled beforehand with one known byte, so a field left alone can be told from a
// field written as zero. The last two tests first store their own registry or printer data, and
// remove or restore it at the end.
typedef LONG (*GetListCountProc)(HANDLE, LONG);
typedef LONG (*GetFuncStatusProc)(HANDLE, void*, LONG);

// Each test gets both entry points resolved afresh and runs them on the printer handle that the
// fixture's core holds open.
class QueryExports : public PluginTest {
 protected:
  void SetUp() override {
    // GetModuleHandleW finds a module already loaded in the process and takes no reference, so
    // there is nothing to free afterwards. The plug-in must therefore be loaded before SetUp runs.
    HMODULE plugin = GetModuleHandleW(u"QXVPSUIP.so");
    ASSERT_NE(plugin, nullptr);
    count_ = reinterpret_cast<GetListCountProc>(GetProcAddress(plugin, "GetListCount"));
    status_ = reinterpret_cast<GetFuncStatusProc>(GetProcAddress(plugin, "GetFuncStatus"));
    // A fatal failure in SetUp makes the test framework skip the test body, so a null function
    // pointer is not called.
    ASSERT_TRUE(count_ && status_);
  }
  LONG Count(LONG code) { return count_(core->Printer(), code); }
  LONG Status(void* block, LONG code) { return status_(core->Printer(), block, code); }
  GetListCountProc count_ = nullptr;
  GetFuncStatusProc status_ = nullptr;
};

// Not zero, so a zero written by the query shows up against it.
constexpr BYTE kUntouched = 0xA5;

TEST_F(QueryExports, NullBlockAndUnknownCodes) {
  // The list mixes known codes with unknown ones such as 600 and -1. All give the same result, so
  // a missing block is reported whether or not the code is known.
  for (LONG code : {32, 35, 52, 53, 513, 514, 515, 522, 528, 529, 530, 531, 532, 600, 0, -1})
    EXPECT_EQ(Status(nullptr, code), kQueryNoBlock) << code;
  // With a block present, an unknown code is no error: the call returns kQueryOk, writes nothing,
  // and the list count is 0. A caller cannot recognise an unsupported code by the result alone.
  for (LONG code : {532, 600, 0, 31, 54, 512, -1}) {
    BYTE block[64];
    std::memset(block, kUntouched, sizeof block);
    EXPECT_EQ(Status(block, code), kQueryOk) << code;
    for (BYTE b : block) ASSERT_EQ(b, kUntouched) << code;
    EXPECT_EQ(Count(code), 0) << code;
  }
}

// A caller's capacity in the block's count bounds what is written; 0 writes the whole list.
TEST_F(QueryExports, CapacityInTheCountBoundsTheEntries) {
  struct Row {
    LONG code;
    size_t entrySize;
  };
  const Row rows[] = {{QUERY_TAB_SETTINGS, sizeof(TabStatusEntry)},
                      {QUERY_PAPER_SIZE_NAMES, sizeof(NameStatusEntry)},
                      {QUERY_OUTPUT_SIZE_NAMES, sizeof(NameStatusEntry)},
                      {QUERY_MEDIA_TYPE_NAMES, sizeof(NameStatusEntry)}};
  for (const Row& r : rows) {
    LONG listed = Count(r.code);
    // The list must be longer than three, or the capacity of three used below would cut nothing
    // off.
    ASSERT_GT(listed, 3) << r.code;
    // The whole list (the Part's caller leaves the count 0).
    std::vector<BYTE> all(size_t(listed) * r.entrySize, kUntouched);
    // The second member is the count. Its 0 means no bound, so the buffer has to hold as many
    // entries as GetListCount announced.
    FuncStatusBlock whole{0, 0, 0, all.data()};
    EXPECT_EQ(Status(&whole, r.code), kQueryOk) << r.code;
    EXPECT_EQ(whole.size, 16u);
    EXPECT_EQ(whole.entrySize, r.entrySize);
    // The number written may be one less than the number announced: for a count of 10, both 9 and
    // 10 pass. Callers should loop to the count in the block, not to the one they sized the buffer
    // with.
    EXPECT_GE(whole.count, uint32_t(listed - 1)) << r.code;
    EXPECT_LE(whole.count, uint32_t(listed)) << r.code;
    // Room for three: three written, the byte after them untouched, the same first three.
    std::vector<BYTE> three(3 * r.entrySize + 16, kUntouched);
    // The count works both ways: it goes in as the capacity and comes back as the number of
    // entries written.
    FuncStatusBlock bounded{0, 3, 0, three.data()};
    EXPECT_EQ(Status(&bounded, r.code), kQueryOk) << r.code;
    EXPECT_EQ(bounded.count, 3u) << r.code;
    // Checks the 16 guard bytes behind the third entry. With 68-byte entries these are bytes 204
    // to 219.
    for (size_t i = 3 * r.entrySize; i < three.size(); ++i) ASSERT_EQ(three[i], kUntouched) << r.code;
    // Both buffers started with the same fill, so bytes that the query leaves alone inside an
    // entry compare equal too.
    EXPECT_EQ(std::memcmp(three.data(), all.data(), 3 * r.entrySize), 0) << r.code;
  }
}

TEST_F(QueryExports, TabSettingsAlwaysTen) {
  EXPECT_EQ(Count(QUERY_TAB_SETTINGS), 10);
  std::vector<TabStatusEntry> entries(10);
  std::memset(entries.data(), kUntouched, entries.size() * sizeof(TabStatusEntry));
  FuncStatusBlock block{0, 0, 0, entries.data()};
  EXPECT_EQ(Status(&block, QUERY_TAB_SETTINGS), kQueryOk);
  EXPECT_EQ(block.count, 10u);
  EXPECT_EQ(block.entrySize, 68u);
  for (int i = 0; i < 10; ++i) {
    // List numbers start at 1, so entries[0] carries list 1 and entries[9] list 10.
    EXPECT_EQ(entries[i].list, i + 1);
    EXPECT_EQ(std::memcmp(entries[i].values, entries[i].valuesAgain, sizeof entries[i].values), 0) << i;
  }
}

TEST_F(QueryExports, DeviceOptionBlockIsZeroedAroundItsValue) {
  // This query takes its own structure in place of a FuncStatusBlock. The block parameter is a
  // void pointer, and the code decides which layout the caller must pass.
  DeviceOptionStatus status;
  std::memset(&status, kUntouched, sizeof status);
  LONG r = Status(&status, QUERY_FIRST_DEVICE_OPTION);  // "OpDuplex", in the shipped model
  EXPECT_EQ(r, kQueryOk);
  EXPECT_EQ(status.size, 44u);
  for (uint32_t z : status.zero) EXPECT_EQ(z, 0u);
  // "OpMailBinKit" is not one of the shipped model's options.
  std::memset(&status, kUntouched, sizeof status);
  // Even when the option is unknown, the size is filled in and the value set to 0, so the caller's
  // old bytes do not pass for an answer.
  EXPECT_EQ(Status(&status, 518), kQueryUnknownOption);
  EXPECT_EQ(status.size, 44u);
  EXPECT_EQ(status.value, 0);
}

// Pages of an inter-sheet list stored as the user-interface library stores them, translated into
// the entry's numbers.
TEST_F(QueryExports, InterSheetPagesTranslated) {
  const char16_t* key = u"Software\\TERVANE\\pt-driver\\PT Printer\\InterSheetList1";
  HKEY list = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr),
            (LONG)ERROR_SUCCESS);
  // The stored record is packed: offsets such as 66 and 70 are not multiples of four, so values
  // are copied bytewise instead of through a typed pointer.
  auto put16 = [](BYTE* p, size_t at, uint16_t v) { std::memcpy(p + at, &v, 2); };
  auto put32 = [](BYTE* p, size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); };
  // Copies the terminating zero as well: "1-3" takes 8 bytes.
  auto putText = [](BYTE* p, size_t at, const char16_t* t) { std::memcpy(p + at, t, (wcslen(t) + 1) * 2); };
  BYTE first[1232] = {}, second[1232] = {};
  putText(first, 0, u"1-3");
  put32(first, 66, 2);
  put32(first, 70, 0x7FFF);  // same as the body
  put16(first, 78, 261);
  put16(first, 80, 255);
  put32(first, 82, 1);
  put32(first, 86, 2);
  putText(first, 90, u"Chapter");
  put32(first, 692, 7);
  put32(first, 696, 1);
  put32(first, 700, 2);
  put32(first, 704, 0);
  putText(first, 708, u"Arial");
  put32(first, 772, 3);
  put32(first, 776, 12);
  put32(first, 784, 0x0000FF);
  put16(first, 792, 0xFFFF);
  put16(first, 794, 0);
  putText(second, 0, u"5");
  put32(second, 66, 9);       // not a mode: left
  put32(second, 70, 1000);    // the large-capacity tray, per-page key "PPSLCT"
  put16(second, 78, 999);     // not a staple: left
  put32(second, 784, 0x123456);
  put16(second, 794, 3);      // not 0: left
  // The number of pages is stored apart from the records, whose value names are numbered from 1.
  DWORD two = 2;
  ASSERT_EQ(RegSetValueExW(list, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), (LONG)ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(list, u"ISPageListData1", 0, REG_BINARY, first, sizeof first), (LONG)ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(list, u"ISPageListData2", 0, REG_BINARY, second, sizeof second), (LONG)ERROR_SUCCESS);
  RegCloseKey(list);

  EXPECT_EQ(Count(QUERY_INTER_SHEET_PAGES), 2);
  std::vector<PageStatusEntry> pages(2);
  std::memset(pages.data(), kUntouched, pages.size() * sizeof(PageStatusEntry));
  FuncStatusBlock block{0, 0, 0, pages.data()};
  EXPECT_EQ(Status(&block, QUERY_INTER_SHEET_PAGES), kQueryOk);
  EXPECT_EQ(block.count, 2u);
  EXPECT_EQ(block.entrySize, 800u);
  // The fill pattern read as a 32-bit number, which is what a field holds when the query skips it.
  int32_t left;
  std::memset(&left, kUntouched, 4);
  const PageStatusEntry& a = pages[0];
  EXPECT_EQ(a.list, 1);
  EXPECT_EQ(std::u16string(a.pageNumbers), u"1-3");
  struct Field {
    const char* name;
    int32_t got, want;
  };
  // Stored numbers are mapped, not copied: staple 261 becomes 3, tray 0x7FFF becomes 0, tray 1000
  // becomes 14 and colour 0x0000FF becomes 4. Unknown values differ by field: mode 9, staple 999
  // and entry tray 3 leave the field unwritten, while the unlisted colour 0x123456 is written as
  // 0.
  const Field fields[] = {
      {"mode", a.mode, 2},           {"tray", a.tray, 0},          {"staple", a.staple, 3},
      {"punch", a.punch, 0},         {"stop", a.stapleStop, 1},    {"tab", a.tab, 3},
      {"insert", a.insertPageNumber, -1}, {"position", a.tabPosition, 7}, {"orientation", a.tabTextOrientation, 1},
      {"vertical", a.tabTextVertical, 2}, {"horizontal", a.tabTextHorizontal, 2}, {"style", a.tabFontStyle, 3},
      {"size", a.tabFontSize, 12},   {"colour", a.tabFontColor, 4}, {"entry tray", a.tabEntryTray, 0},
      {"mode 9", pages[1].mode, left}, {"LCT", pages[1].tray, 14}, {"staple 999", pages[1].staple, left},
      {"odd colour", pages[1].tabFontColor, 0}, {"entry tray 3", pages[1].tabEntryTray, left},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_EQ(std::u16string(a.tabText), u"Chapter");
  EXPECT_EQ(std::u16string(a.tabFontName), u"Arial");
  // Removes the key with its values, so the two pages do not stay behind in the user's settings.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, key), (LONG)ERROR_SUCCESS);
}

// The input trays are the printer's leading tray records that name a tray: a record after the
// first unnamed one is not listed, and each listed tray shows its own value, paper size, direction and type.
TEST_F(QueryExports, InputTraysAreTheLeadingNamedTrayRecords) {
  // The printer data is written as an administrator; the queries read through the core's handle.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kTestPrinter), &printer, &all));
  std::vector<BYTE> saved(sizeof(DevOption));
  DWORD type = 0, needed = 0;
  const bool hadBlock = GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, saved.data(),
                                        DWORD(saved.size()), &needed) == ERROR_SUCCESS;
  // Trims the buffer to the stored length, so that the block is put back at its own size even if
  // it was shorter than a DevOption.
  if (hadBlock) saved.resize(needed);
  auto options = std::make_unique<DevOption>();
  // Zeroing leaves the records after the fourth with an empty key, so they count as unnamed.
  std::memset(options.get(), 0, sizeof *options);
  struct Tray {
    const char* key;
    int32_t value;
    int16_t paperSize, direction, paperType;
  };
  // The third record has no key and ends the list. "InTray4" is named but stands behind it, so two
  // trays are expected, not three.
  const Tray trays[] = {{"InTray1", 260, 9, 2, 256}, {"InTray2", 261, 8, 1, 300}, {"", 262, 11, 2, 256},
                        {"InTray4", 263, 12, 1, 256}};
  for (size_t i = 0; i < std::size(trays); ++i) {
    TrayRecord& t = options->Tray[i];
    std::strcpy(t.szTrayKey, trays[i].key);
    t.nTrayValue = trays[i].value;
    t.PaperSize = trays[i].paperSize;
    t.PaperDir = trays[i].direction;
    t.PaperType = trays[i].paperType;
  }
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY,
                            reinterpret_cast<BYTE*>(options.get()), sizeof *options),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(Count(QUERY_INPUT_TRAYS), 2);
  // Room for four entries although two are expected: the count of 0 sets no bound, and a wrongly
  // listed tray would land in the spare ones.
  std::vector<TrayStatusEntry> entries(4);
  std::memset(entries.data(), kUntouched, entries.size() * sizeof(TrayStatusEntry));
  FuncStatusBlock block{0, 0, 0, entries.data()};
  EXPECT_EQ(Status(&block, QUERY_INPUT_TRAYS), kQueryOk);
  ASSERT_EQ(block.count, 2u);
  EXPECT_EQ(block.entrySize, sizeof(TrayStatusEntry));
  // Direction 1 is listed as 0, direction 2 as 1.
  const int32_t directions[] = {1, 0};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i].value, trays[i].value) << i;
    EXPECT_EQ(entries[i].paperSize, trays[i].paperSize) << i;
    EXPECT_EQ(entries[i].direction, directions[i]) << i;
    EXPECT_EQ(entries[i].paperType, trays[i].paperType) << i;
  }
  // The third slot must still hold the fill, which shows that nothing was written past the
  // reported count.
  const BYTE* after = reinterpret_cast<const BYTE*>(&entries[2]);
  for (size_t i = 0; i < sizeof(TrayStatusEntry); ++i) ASSERT_EQ(after[i], kUntouched) << "the unnamed tray";
  // Puts the printer data back as found: the old block if one was read, otherwise no DevOption
  // value at all.
  if (hadBlock)
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, saved.data(), DWORD(saved.size()));
  else
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"));
  ClosePrinter(printer);
}

}  // namespace
