// GetListCount and GetFuncStatus as a program outside the driver calls them: through the
// plug-in's exports, over the printer of the shipped model.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "queryexports.h"
#include "winbase.h"
#include "winmodule.h"

namespace {

typedef LONG (*GetListCountProc)(HANDLE, LONG);
typedef LONG (*GetFuncStatusProc)(HANDLE, void*, LONG);

class QueryExports : public PluginTest {
 protected:
  void SetUp() override {
    HMODULE plugin = GetModuleHandleW(u"QXVPSUIP.so");
    ASSERT_NE(plugin, nullptr);
    count_ = reinterpret_cast<GetListCountProc>(GetProcAddress(plugin, "GetListCount"));
    status_ = reinterpret_cast<GetFuncStatusProc>(GetProcAddress(plugin, "GetFuncStatus"));
    ASSERT_TRUE(count_ && status_);
  }
  LONG Count(LONG code) { return count_(core->Printer(), code); }
  LONG Status(void* block, LONG code) { return status_(core->Printer(), block, code); }
  GetListCountProc count_ = nullptr;
  GetFuncStatusProc status_ = nullptr;
};

constexpr BYTE kUntouched = 0xA5;

TEST_F(QueryExports, NullBlockAndUnknownCodes) {
  for (LONG code : {32, 35, 52, 53, 513, 514, 515, 522, 528, 529, 530, 531, 532, 600, 0, -1})
    EXPECT_EQ(Status(nullptr, code), kQueryNoBlock) << code;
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
    ASSERT_GT(listed, 3) << r.code;
    // The whole list (the Part's caller leaves the count 0).
    std::vector<BYTE> all(size_t(listed) * r.entrySize, kUntouched);
    FuncStatusBlock whole{0, 0, 0, all.data()};
    EXPECT_EQ(Status(&whole, r.code), kQueryOk) << r.code;
    EXPECT_EQ(whole.size, 16u);
    EXPECT_EQ(whole.entrySize, r.entrySize);
    EXPECT_GE(whole.count, uint32_t(listed - 1)) << r.code;
    EXPECT_LE(whole.count, uint32_t(listed)) << r.code;
    // Room for three: three written, the byte after them untouched, the same first three.
    std::vector<BYTE> three(3 * r.entrySize + 16, kUntouched);
    FuncStatusBlock bounded{0, 3, 0, three.data()};
    EXPECT_EQ(Status(&bounded, r.code), kQueryOk) << r.code;
    EXPECT_EQ(bounded.count, 3u) << r.code;
    for (size_t i = 3 * r.entrySize; i < three.size(); ++i) ASSERT_EQ(three[i], kUntouched) << r.code;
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
    EXPECT_EQ(entries[i].list, i + 1);
    EXPECT_EQ(std::memcmp(entries[i].values, entries[i].valuesAgain, sizeof entries[i].values), 0) << i;
  }
}

TEST_F(QueryExports, DeviceOptionBlockIsZeroedAroundItsValue) {
  DeviceOptionStatus status;
  std::memset(&status, kUntouched, sizeof status);
  LONG r = Status(&status, QUERY_FIRST_DEVICE_OPTION);  // "OpDuplex", in the shipped model
  EXPECT_EQ(r, kQueryOk);
  EXPECT_EQ(status.size, 44u);
  for (uint32_t z : status.zero) EXPECT_EQ(z, 0u);
  // "OpMailBinKit" is not one of the shipped model's options.
  std::memset(&status, kUntouched, sizeof status);
  EXPECT_EQ(Status(&status, 518), kQueryUnknownOption);
  EXPECT_EQ(status.size, 44u);
  EXPECT_EQ(status.value, 0);
}

}  // namespace
