// The spooler record of an installed printer as the driver reads it: each level by its own
// fields, the raw-only attribute as the printer is set, and handles or levels that have none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerrecord.h"
#include "qxvtestprinter.h"

namespace {

const char16_t kPrinter[] = u"Record Printer";

// Reads the level 2 record, changes the attribute bits in place and writes the whole record back.
// The clear mask is applied first, so a bit in both masks ends up set. A failed ASSERT here leaves
// only this helper, not the calling test.
void SetAttributes(HANDLE printer, DWORD set, DWORD clear) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  pi->Attributes = (pi->Attributes & ~clear) | set;
  pi->pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
}

class PrinterRecord : public testing::Test {
 protected:
  // The printer is installed once for the suite, while each test opens its own handle to it.
  static void SetUpTestSuite() { InstallTestPrinter(kPrinter, u"Record Test Driver", u"RecordPort"); }
  void SetUp() override {
    printer = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer, nullptr);
  }
  void TearDown() override {
    // The printer outlives the single test, so a raw-only bit left set would carry over into the
    // next one.
    SetAttributes(printer, 0, PRINTER_ATTRIBUTE_RAW_ONLY);
    ClosePrinter(printer);
  }
  HANDLE printer = nullptr;
};

TEST_F(PrinterRecord, ReadsTheLevelsOfAnInstalledPrinter) {
  // A buffer that held a longer record before is sized to the new one.
  std::vector<BYTE> info(8192, 0xCD);
  ASSERT_TRUE(FetchPrinterRecord(printer, 1, &info));
  ASSERT_GE(info.size(), sizeof(PRINTER_INFO_1W));
  ASSERT_LT(info.size(), 8192u);
  const auto* one = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
  ASSERT_NE(one->pName, nullptr);
  EXPECT_EQ(std::u16string(one->pName), kPrinter);

  // Refilling info overwrites the level 1 record, so the pointer one must not be used from here
  // on.
  ASSERT_TRUE(FetchPrinterRecord(printer, 2, &info));
  ASSERT_GE(info.size(), sizeof(PRINTER_INFO_2W));
  const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  // The pointers are checked first because building a u16string from null is undefined.
  ASSERT_NE(two->pPrinterName, nullptr);
  ASSERT_NE(two->pPortName, nullptr);
  ASSERT_NE(two->pDriverName, nullptr);
  EXPECT_EQ(std::u16string(two->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(two->pPortName), u"RecordPort");
  EXPECT_EQ(std::u16string(two->pDriverName), u"Record Test Driver");
}

TEST_F(PrinterRecord, AnswersFalseWithoutARecord) {
  std::vector<BYTE> info;
  // Both null cases return before the spooler is asked; the level case below does reach it.
  EXPECT_FALSE(FetchPrinterRecord(nullptr, 2, &info));
  EXPECT_FALSE(FetchPrinterRecord(printer, 2, nullptr));
  EXPECT_FALSE(FetchPrinterRecord(printer, 97, &info)) << "a level the spooler does not keep";
}

TEST_F(PrinterRecord, RawOnlyFollowsThePrinterAttributes) {
  // Rows run in order on the same printer, each starting from the attributes the row before left.
  // The third row therefore has to clear the raw-only bit that the first two set.
  const struct {
    const char* what;
    DWORD set;
    DWORD clear;
    int rawOnly;
  } cases[] = {
      {"raw only", PRINTER_ATTRIBUTE_RAW_ONLY, 0, 1},
      {"raw only beside other attributes", PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_SHARED, 0, 1},
      {"other attributes only", PRINTER_ATTRIBUTE_SHARED, PRINTER_ATTRIBUTE_RAW_ONLY, 0},
      {"none", 0, PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_SHARED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetAttributes(printer, c.set, c.clear);
    EXPECT_EQ(IsPrinterRawOnly(printer), c.rawOnly);
  }
  EXPECT_EQ(IsPrinterRawOnly(nullptr), 0);
}

TEST_F(PrinterRecord, AnInstalledPrinterHasItsMachineKey) {
  // The name holds no backslash, so the key looked up ends in Printers\Record Printer unchanged.
  EXPECT_EQ(IsPrinterKeyMissing(printer), 0);
  EXPECT_EQ(IsPrinterKeyMissing(nullptr), 0) << "an unreadable printer is no connection";
}

}  // namespace
