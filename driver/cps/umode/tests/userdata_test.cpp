// The per-printer readers of the start-up state over a printer of the test store: the host name
// of printer data and the per-user registry values of the option-id list and the encryption key.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "qxvroot.h"
#include "rndmodule.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

class PrinterUserData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string drv = QxvRootDir() + "/psrnd-driver";
    std::filesystem::create_directories(drv);
    for (const char* f : {"QXVPSUIP.DLL", "QXVDDPRC.QDT"}) std::ofstream(drv + "/" + f) << f;
    std::u16string name = u"Render Test Driver", env = u"Windows x64";
    std::u16string path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(drv + "/QXVDDPRC.QDT");
    DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), path.data(),
                      nullptr, nullptr, nullptr, nullptr};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
    QxvAddPortW(u"RenderPort", QXV_MONITOR_LOCAL, Utf8ToUtf16(QxvRootDir() + "/render-port.prn").c_str(), nullptr);
    std::u16string printer = u"Render Printer", port = u"RenderPort";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = printer.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (h) ClosePrinter(h);
  }
  void SetUp() override {
    std::u16string name = u"Render Printer";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults)) << GetLastError();
    devobj.hPrinter = printer;
    std::u16string path = PrinterUserKeyPath(printer);
    ASSERT_EQ(path, u"Software\\TERVANE\\Render Test Driver\\Render Printer");
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const char16_t* v : {u"OptionIdList", u"EncryptionKeyChk", u"EncryptionKeyData", u"EncryptionKeyLen"})
      RegDeleteValueW(key, v);
  }
  void TearDown() override {
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  void SetBinary(const char16_t* name, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  HANDLE printer = nullptr;
  HKEY key = nullptr;
  DEVOBJ devobj{};
};

TEST_F(PrinterUserData, OptionIdListIsReadOnlyWhole) {
  struct Case {
    const char* what;
    LONG count;
    DWORD ids;      // ids stored after the count
    DWORD padding;  // extra bytes
    bool taken;
  };
  const Case cases[] = {
      {"three ids", 3, 3, 0, true},       {"sixty-four ids", 64, 64, 0, true},
      {"a count above 64", 65, 64, 0, false}, {"a count above the ids stored", 5, 3, 0, false},
      {"a value above 260 bytes", 64, 64, 16, false}, {"a negative count", -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> value(4 + c.ids * 4 + c.padding, 0);
    std::memcpy(value.data(), &c.count, 4);
    for (DWORD i = 0; i < c.ids; ++i) {
      DWORD id = 100 + i;
      std::memcpy(value.data() + 4 + i * 4, &id, 4);
    }
    SetBinary(u"OptionIdList", value.data(), (DWORD)value.size());
    DevOption block;
    std::memset(&block, 0, sizeof(block));
    block.nDeviceOptionCount = 9;
    EXPECT_EQ(ReadOptionIdList(&devobj, &block), c.taken ? 1 : 0) << c.what;
    if (c.taken) {
      LONG count = block.nDeviceOptionCount;
      EXPECT_EQ(count, c.count) << c.what;
      LONG last = block.nDeviceOptionValue[c.count - 1];
      EXPECT_EQ(last, 100 + c.count - 1) << c.what;
    } else {
      LONG count = block.nDeviceOptionCount;
      EXPECT_EQ(count, 9) << c.what << ": the block keeps its list";
    }
  }
}

TEST_F(PrinterUserData, EncryptionKeyNeedsAllThreeValues) {
  DWORD check = 7;
  BYTE data[73];
  std::memset(data, 0x5A, sizeof(data));
  SetBinary(u"EncryptionKeyChk", &check, 4);
  SetBinary(u"EncryptionKeyData", data, sizeof(data));
  DevOption block;
  std::memset(&block, 0, sizeof(block));
  block.nEncryptionKeyLen = 33;
  LoadEncryptionKeyIntoDevOption(&devobj, &block);
  SHORT length = block.nEncryptionKeyLen, keyCheck = block.nEncryptionKey;
  EXPECT_EQ(length, 33);  // "EncryptionKeyLen" is missing: nothing changes
  EXPECT_EQ(keyCheck, 0);
  DWORD len = 40;
  SetBinary(u"EncryptionKeyLen", &len, 4);
  LoadEncryptionKeyIntoDevOption(&devobj, &block);
  length = block.nEncryptionKeyLen;
  keyCheck = block.nEncryptionKey;
  EXPECT_EQ(length, 40);
  EXPECT_EQ(keyCheck, 7);
  EXPECT_EQ(block.byEncryptionKey[72], 0x5A);
}

TEST_F(PrinterUserData, HostNameOfSixteenCharactersAtMost) {
  struct Case {
    std::u16string host;
    std::string expected;
  };
  const Case cases[] = {{u"host-1", "host-1"}, {u"abcdefghijklmnop", "abcdefghijklmnop"}, {u"abcdefghijklmnopq", ""}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"Host"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(c.host.c_str())),
                              DWORD((c.host.size() + 1) * 2)),
              ERROR_SUCCESS);
    char out[64];
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(GetHostNameText(printer, sizeof(out), out, 1), 1);
    EXPECT_EQ(std::string(out, strnlen(out, sizeof(out))), c.expected);
  }
}

TEST_F(PrinterUserData, UserNameIsTheCallersUnlessTheSpoolerRuns) {
  WCHAR self[260] = {};
  DWORD n = 260;
  ASSERT_TRUE(GetUserNameW(self, &n));
  char out[300] = {};
  GetUserNameText(printer, out, sizeof(out), 1, 0);
  EXPECT_EQ(std::string(out), Utf16ToUtf8(self));
  char untouched[8] = "keep";
  GetUserNameText(printer, untouched, sizeof(untouched), 3, 0);
  EXPECT_STREQ(untouched, "keep");
}

}  // namespace
