// The export surface of the loaded library: every export by name, the constant hooks, the
// device capabilities over the shipped model and the printer's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddproclib.h"
#include "deviceoptions.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "qxvtestprinter.h"
#include "wstr.h"

namespace {

// Loads the built library and calls its exports by name, the way a host program would, through
// function types declared here. The first tests need nothing but the library; the capability tests
// add ShippedModel, which reads the model's data file and lets a test change the installed options
// between two calls. The address test works on a DevOption of its own and on a port and printer
// that it registers itself. Many checks place marker values in or behind a buffer first, so that a
// write where none belongs shows up.
typedef LONG (*Fn1)(LPVOID);
typedef LONG (*Fn2)(LPVOID, LPVOID);
typedef LONG (*Fn4)(LPVOID, LPVOID, LPVOID, LPVOID);
typedef LONG (*Fn5)(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID);
typedef LONG (*Fn6)(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID, LPVOID);
typedef LONG (*Fn7)(LPVOID, LPVOID, LPVOID, LPVOID, LONG*, LPVOID, LPVOID);
// The LONG pointers are typed apart from the opaque arguments, so the test can pass separate probe
// elements for them.
typedef LONG (*Fn13)(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID, LONG*, LONG*, LONG*, LONG*, LONG*, LONG*, LPVOID,
                     LPVOID);
typedef LPVOID (*Ptr4)(LPVOID, LPVOID, LPVOID, LPVOID);
typedef LPVOID (*Ptr1)(LPVOID);
typedef LONG (*Fn0)();
typedef BOOL (*CapsProc)(const FeatureRecord*, const DeviceOptionTable*, LPVOID, const DevOption*, DWORD, LPVOID,
                         LONG*);
typedef BOOL (*AddressProc)(LPCWSTR, const DevOption*, LPSTR, DWORD, LPDWORD);

// The same numbers as the DC_ constants that Windows' DeviceCapabilities takes.
constexpr DWORD kBins = 6, kDuplex = 7, kBinNames = 12, kStaple = 30, kCopies = 18;

// The shipped model's feature record and device options, read as QXVUIPRC reads them.
struct ShippedModel {
  DriverDataFile* file = nullptr;
  FeatureRecord* record = nullptr;
  DeviceOptionTable* options = nullptr;
  std::unique_ptr<DevOption> devOption = std::make_unique<DevOption>();
  // The order is fixed: the record is read from the file, and the option table needs the file, the
  // record and an already cleared DevOption. If the file does not open, all three pointers stay
  // null, which a test can check before using them.
  ShippedModel() {
    const char* bin = std::getenv("QXV_BIN_DIR");
    file = OpenDriverDataFileW(Utf8ToUtf16(std::string(bin ? bin : ".") + "/QXVDDPRC.QDT").c_str());
    if (!file) return;
    record = LoadFeatureRecord(file);
    std::memset(devOption.get(), 0, sizeof(DevOption));
    options = LoadDeviceOptionTable(file, record, devOption.get());
  }
  // Releases in the reverse order of loading. Both free functions are called with null when the
  // file did not open; only the close is guarded.
  ~ShippedModel() {
    FreeDeviceOptionTable(options);
    FreeFeatureRecord(record);
    if (file) CloseDriverDataFile(file);
  }
  // Selects a value of an option by its key; false when either is not in the model.
  bool Select(const char* option, const char* value) {
    LONG place = FindDeviceOptionRow(options, option);
    if (place < 0) return false;
    for (LONG i = 0; options[place].values[i].head.key[0]; ++i) {
      if (std::strcmp(options[place].values[i].head.key, value) == 0) {
        devOption->nDeviceOptionValue[place] = i;
        return true;
      }
    }
    return false;
  }
};

}  // namespace

TEST(Surface, EveryExportIsThere) {
  DDProcLibrary lib;
  ASSERT_NE(lib.Module(), nullptr);
  const char* names[] = {
      "DrawPrinterView", "DrawLogoImage", "DrawLogoVersionTab", "MIB_IsAccessOK", "MIB_IsModelOK",
      "MIB_OptionRequest", "MIB_MrkSupRequest", "MIB_OverlayRequest", "MIB_FreeOverlayInfo", "MIB_ProfileRequest",
      "MIB_FreeProfileInfo", "MIB_ModelCheckInfo", "MIB_OptionReqInfo", "MIB_MrkSupReqInfo", "MIB_OvlReqInfo",
      "MIB_CMProfReqInfo", "GET_MrkSupItemList", "DDProc_DeviceCapabilities", "DDProc_GetPrinterIPAddress",
      "DDProc_DlgProc", "DDProc_GetPrinterStatus_USB", "DDProc_DeletePrinterStatus_USB", "DDProc_IsSupportModel_USB",
      "DDProc_OptionRequest_USB", "DDProc_InputTrayStatus_USB", "DDProc_IsEnableBdcLib", "DDProc_GetPrinterInfo_MIB",
      "DDProc_GetPrinterInfo_MIB2", "DDProc_EntryPaperNameStatus", "DDProc_PaperProFileStatus",
      "DDProc_InfinitePaperStatus", "DDProc_FBPostCardStatus", "DDProc_ColorConfigStatus",
      "DDProc_FeatureNameValuePtr", "DDProc_FeatureNameItemTable", "DDProc_CheckPPSSettingChangeCBTray",
      "DDProc_CheckStopEntryPaper", "DDProc_CheckStopPBCoverTray", "DDProc_Chk_AvailablePunch",
      "DDProc_Chk_AvailableStaple", "DDProc_Chk_ChangeMessage_Punch", "DDProc_Chk_ChangeMessage_Staple",
      "DDProc_lGetMaxCheckValue", "SetChildInfo"};
  // Stops the build when a name is added or dropped without the count being changed as well.
  static_assert(sizeof names / sizeof names[0] == 44);
  for (const char* n : names) EXPECT_NE(GetProcAddress(lib.Module(), n), nullptr) << n;
}

TEST(Surface, ConstantHooksAnswerTheirValueAndWriteNothing) {
  DDProcLibrary lib;
  LONG probe[8];
  // The hooks get this array both as opaque pointers and as LONG outputs, so a write to its
  // elements through either breaks the pattern checked at the end.
  for (LONG& v : probe) v = 0x5A5A;
  LPVOID p = probe;
  EXPECT_EQ(lib.Get<Ptr4>("DDProc_FeatureNameValuePtr")(p, p, p, p), nullptr);
  EXPECT_EQ(lib.Get<Ptr4>("DDProc_FeatureNameValuePtr")(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(lib.Get<Ptr1>("DDProc_FeatureNameItemTable")(nullptr), nullptr);
  EXPECT_EQ(lib.Get<Fn1>("DDProc_CheckPPSSettingChangeCBTray")(p), 0);
  EXPECT_EQ(lib.Get<Fn7>("DDProc_CheckStopEntryPaper")(p, p, p, p, &probe[0], p, p), 0);
  // With null everywhere the hook must give the same answer, which it can do only without touching
  // its arguments.
  EXPECT_EQ(lib.Get<Fn7>("DDProc_CheckStopEntryPaper")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(lib.Get<Fn13>("DDProc_CheckStopPBCoverTray")(p, p, p, p, p, &probe[1], &probe[2], &probe[3], &probe[4],
                                                          &probe[5], &probe[6], p, p),
            0);
  EXPECT_EQ(lib.Get<Fn13>("DDProc_CheckStopPBCoverTray")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(lib.Get<Fn6>("DDProc_Chk_AvailablePunch")(p, p, p, p, p, p), 1);
  EXPECT_EQ(lib.Get<Fn4>("DDProc_Chk_AvailableStaple")(nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(lib.Get<Fn4>("DDProc_Chk_ChangeMessage_Punch")(p, p, p, p), 1);
  EXPECT_EQ(lib.Get<Fn5>("DDProc_Chk_ChangeMessage_Staple")(p, p, p, p, p), 1);
  EXPECT_EQ(lib.Get<Fn2>("DDProc_lGetMaxCheckValue")(p, nullptr), 0);
  EXPECT_EQ(lib.Get<Fn0>("SetChildInfo")(), 0);
  // Returns nothing, so the unchanged probe is the only result to check.
  lib.Get<void (*)(LPVOID, LPVOID, LPVOID, LPVOID)>("DrawLogoVersionTab")(p, p, p, p);
  for (LONG v : probe) EXPECT_EQ(v, 0x5A5A);
}

TEST(Surface, BinsFollowTheInstalledTrays) {
  DDProcLibrary lib;
  ShippedModel m;
  ASSERT_TRUE(m.record && m.options);
  auto caps = lib.Get<CapsProc>("DDProc_DeviceCapabilities");
  LONG all = -1;
  // With a null buffer the call only counts, and the count sizes the buffer for the second call.
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBins, nullptr, &all));
  // The one extra element is a guard: it must still hold 0xEEEE after the bins are written.
  std::vector<WORD> bins(static_cast<size_t>(all) + 1, 0xEEEE);
  LONG n = -1;
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBins, bins.data(), &n));
  EXPECT_EQ(n, all);
  EXPECT_EQ(bins[static_cast<size_t>(all)], 0xEEEE);
  EXPECT_NE(std::find(bins.begin(), bins.end(), 259), bins.end());  // InTray3's bin

  ASSERT_TRUE(m.Select("OpInTray3", "DisOpInTray3"));
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBins, bins.data(), &n));
  EXPECT_EQ(n, all - 1);
  // Only the first n entries belong to this answer. The vector is reused, so old values may still
  // stand behind them and the search must stop at n.
  EXPECT_EQ(std::find(bins.begin(), bins.begin() + n, 259), bins.begin() + n);
  // A choice outside the option's values selects nothing: the tray is not there either.
  LONG place = FindDeviceOptionRow(m.options, "OpInTray2");
  m.devOption->nDeviceOptionValue[place] = 77;
  // The bits above the low word do not change which capability is meant: the answer is still the
  // count of bins. It is two short now, for tray 3 switched off and tray 2 without a valid choice.
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBins | 0x30000, nullptr, &n));
  EXPECT_EQ(n, all - 2);

  // Sized for all bins although two are gone, which leaves marked space behind the last name for
  // the check at the end.
  std::vector<WCHAR> names(24 * static_cast<size_t>(all), 0x7777);
  LONG count = -1;
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBinNames, nullptr, &count));
  EXPECT_EQ(count, all - 2);
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kBinNames, names.data(), &count));
  EXPECT_EQ(std::u16string(&names[0]), u"Auto Select");
  // Names of 24 characters: "Large Capacity Tray" and longer ones cut to 23.
  for (LONG i = 0; i < count; ++i) EXPECT_EQ(names[24 * static_cast<size_t>(i) + 23], 0);
  // The first character behind the last name is untouched, so no more than count names were
  // written.
  EXPECT_EQ(names[24 * static_cast<size_t>(count)], 0x7777);
}

TEST(Surface, DuplexStapleAndTheRest) {
  DDProcLibrary lib;
  ShippedModel m;
  auto caps = lib.Get<CapsProc>("DDProc_DeviceCapabilities");
  LONG n = -1;
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kDuplex, nullptr, &n));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(m.Select("OpStaplerUnit", "DisOpStaplerUnit"));
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kStaple, nullptr, &n));
  // The answer follows the selected value: 0 for the Dis choice, then 1 once a stapler is selected
  // in the same table.
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(m.Select("OpStaplerUnit", "OpStaplerUnit2"));
  ASSERT_TRUE(caps(m.record, m.options, nullptr, m.devOption.get(), kStaple, nullptr, &n));
  EXPECT_EQ(n, 1);
  // No stapler option at all: 0.
  ASSERT_TRUE(caps(m.record, nullptr, nullptr, m.devOption.get(), kStaple, nullptr, &n));
  EXPECT_EQ(n, 0);
  // A capability the library does not handle returns FALSE and leaves the output alone; 42 would
  // be overwritten by any count, 0 included.
  n = 42;
  EXPECT_FALSE(caps(m.record, m.options, nullptr, m.devOption.get(), kCopies, nullptr, &n));
  EXPECT_EQ(n, 42);
}

TEST(Surface, ThePrintersAddress) {
  DDProcLibrary lib;
  auto address = lib.Get<AddressProc>("DDProc_GetPrinterIPAddress");
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof(DevOption));
  CHAR buffer[64] = {};
  DWORD needed = 0;
  // Without a DevOption there is no mode to go by, so the call fails even with a good buffer.
  EXPECT_FALSE(address(u"any", nullptr, buffer, sizeof buffer, &needed));
  dev->byDestCustomize = 2;
  EXPECT_FALSE(address(u"any", dev.get(), buffer, sizeof buffer, &needed));  // nothing typed
  // 26 bytes are twelve two-byte characters and the terminator.
  std::memcpy(dev->szDestAddress, u"printer-0001", 26);  // twelve characters
  CHAR small[8];
  EXPECT_FALSE(address(u"any", dev.get(), small, sizeof small, &needed));
  // The size reported includes the terminator, 12 + 1, and it is given although the call fails, so
  // a caller can enlarge the buffer and try again.
  EXPECT_EQ(needed, 13u);
  // The size pointer may be null; the short buffer is still refused.
  EXPECT_FALSE(address(u"any", dev.get(), small, sizeof small, nullptr));
  // Exactly 13 bytes are enough, the smallest buffer that works.
  ASSERT_TRUE(address(u"any", dev.get(), buffer, 13, &needed));
  EXPECT_STREQ(buffer, "printer-0001");

  // Mode 0 asks the printer's port.
  QxvAddPortW(u"IP_192.0.2.55", QXV_MONITOR_TCPIP, u"192.0.2.55", nullptr);
  // The printer names the port by its text, so the port is added first.
  InstallTestPrinter(u"Address Printer", u"AddressDriver", u"IP_192.0.2.55");
  dev->byDestCustomize = 0;
  // Cleared so that the text of the earlier call cannot pass for an answer. The typed address is
  // still in dev, which shows that mode 0 does not use it.
  std::memset(buffer, 0, sizeof buffer);
  ASSERT_TRUE(address(u"Address Printer", dev.get(), buffer, sizeof buffer, &needed));
  EXPECT_STREQ(buffer, "192.0.2.55");
  // An unknown printer has no port to ask, and the call fails instead of falling back to the typed
  // address.
  EXPECT_FALSE(address(u"No Such Printer", dev.get(), buffer, sizeof buffer, &needed));
}
