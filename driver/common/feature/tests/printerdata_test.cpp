// The feature values kept in printer data: the fixed-setting list and the device custom
// papers, each accepted only at its exact size.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "devicecustompaper.h"
#include "deviceoptions.h"
#include "model_fixture.h"
#include "qxvtestprinter.h"
#include "winreg.h"
#include "winspool.h"

namespace {

// The printer is installed once for the suite, while each test opens its own handle. Both values
// are deleted before a test starts, so data stored by an earlier test cannot answer for a missing
// value.
class PrinterData : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(u"Feature Printer", u"Feature Test Driver", u"FeaturePort"); }
  void SetUp() override {
    printer = OpenTestPrinter(u"Feature Printer");
    ASSERT_NE(printer, nullptr) << GetLastError();
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DD-FixSetting"));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"));
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }
  // Stores raw bytes at whatever size the caller names, which lets tests write blocks of the wrong
  // length. The casts are needed because the spooler call takes non-const pointers.
  void Put(LPCWSTR value, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(value), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  HANDLE printer = nullptr;
};

TEST_F(PrinterData, FixedSettingsAreReadOnlyAtTheirExactSize) {
  FixSettingList list;
  // The list is filled with junk first, so a count of 0 shows that a failed read clears it.
  std::memset(&list, 0xAB, sizeof(list));
  EXPECT_FALSE(ReadFixSetting(printer, &list));  // absent
  EXPECT_EQ(list.count, 0u);

  FixSettingList stored{};
  stored.count = 2;
  std::strcpy(stored.entries[0].key, "Staple");
  std::strcpy(stored.entries[1].key, "OutputMethod");
  // The content is valid and only the length is wrong, so the refusal comes from the size check
  // alone. The same block is accepted below at its full size.
  Put(u"DD-FixSetting", &stored, 450);
  EXPECT_FALSE(ReadFixSetting(printer, &list));
  EXPECT_EQ(list.count, 0u);
  Put(u"DD-FixSetting", &stored, sizeof(stored));
  ASSERT_TRUE(ReadFixSetting(printer, &list));
  // The stored key is "OutputMethod"; the lookup ignores case.
  EXPECT_TRUE(IsKeyInFixSetting(&list, "outputmethod"));
}

TEST_F(PrinterData, SecurePrintForcedUnlessTheOutputMethodIsLocked) {
  RecordPtr record = LoadModel(FeatureSettings({{"FixSecurePrint", "Enable"}}));
  ASSERT_TRUE(record);
  DevOption block = BuiltinDevOption();
  block.nFixSecurePrint = 1;
  EXPECT_TRUE(IsSecurePrintForced(record.get(), &block, nullptr, printer));  // no list stored
  FixSettingList stored{};
  // The record and the option block are unchanged from the first check. Locking the output method
  // is the one difference, and it turns the answer around.
  stored.count = 1;
  std::strcpy(stored.entries[0].key, "OutputMethod");
  Put(u"DD-FixSetting", &stored, sizeof(stored));
  EXPECT_FALSE(IsSecurePrintForced(record.get(), &block, nullptr, printer));
}

// The load returns 0 on success and -1 for a missing or wrongly sized value. The tray is added
// before saving so that the byte comparison covers the tray assignment as well.
TEST_F(PrinterData, DeviceCustomPapersRoundTripThroughPrinterData) {
  DeviceCustomPaperData block{};
  EXPECT_EQ(LoadDeviceCustomPaperData(printer, &block), -1);
  DeviceCustomPaperItem items[DEVICE_CUSTOM_PAPER_COUNT] = {};
  std::strcpy(items[0].name, "Banner");
  items[0].width = 3300;
  items[0].length = 12000;
  BuildDeviceCustomPaperData(items);
  ASSERT_TRUE(AddTrayToDeviceCustomPaper(3, "Banner"));
  ASSERT_TRUE(SaveDeviceCustomPaperData(printer));
  ASSERT_EQ(LoadDeviceCustomPaperData(printer, &block), 0);
  EXPECT_EQ(std::memcmp(&block, GetDeviceCustomPaperData(), sizeof(block)), 0);
  Put(u"M-CustomPaperData", &block, sizeof(block) - 4);  // damaged size
  DeviceCustomPaperData again{};
  // A nonzero mark set beforehand shows that a refused load still clears the caller's block.
  again.reserved = 7;
  EXPECT_EQ(LoadDeviceCustomPaperData(printer, &again), -1);
  EXPECT_EQ(again.reserved, 0u);
}

}  // namespace
