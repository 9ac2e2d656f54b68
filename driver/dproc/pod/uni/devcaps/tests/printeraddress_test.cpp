// The printer's address from each kind of port configuration: the port monitor, the WSD device
// keys before and from Windows 8, the registry values of the known monitors, the port name and
// the address stored in printer data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printeraddress.h"
#include "testprinter.h"
#include "qxvroot.h"
#include "winbase.h"
#include "winmodule.h"
#include "winreg.h"
#include "winspool.h"
#include "winversion.h"
#include "wstr.h"

namespace {

constexpr char16_t kDriver[] = u"Address Test Driver";
// Ends in a backslash, so a monitor name is appended directly, followed by "\\Ports\\" and the
// port name.
constexpr char16_t kPortsKey[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";

// Creates the key when it is absent, so tests can write to a path without preparing its parents. A
// failed ASSERT leaves only this helper; the calling test runs on.
void SetText(const std::u16string& path, const char16_t* value, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << Utf16ToUtf8(path);
  // The registry wants the size in bytes with the terminator counted: "Other" is 5 characters, so
  // (5 + 1) * 2 = 12.
  RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

// Opens the key but does not create it, so the port must already have been added through
// AddPrinter; otherwise the ASSERT fails.
void DeleteValue(const std::u16string& path, const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, value);
  RegCloseKey(key);
}

// 6.2 is Windows 8 and 6.1 is Windows 7. The build number stays 9200 for both, so the code under
// test can tell them apart only by major and minor.
void SetOs(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  v.dwMajorVersion = major, v.dwMinorVersion = minor, v.dwBuildNumber = 9200, v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.wProductType = VER_NT_WORKSTATION;
  QxvSetOsVersion(&v);
}

// Only the OS version is put back around each test. Printers and registry keys are set up on one
// shared root, so the tests keep to printer and port names of their own.
class PrinterAddress : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSystemRoot();
    // The spooler's transceiver query is bound by name from the system library, as on Windows.
    QxvRegisterSystemModule(u"winspool.drv", reinterpret_cast<const void*>(&XcvDataW));
    InstallTestDriver(kDriver);
  }
  void SetUp() override { QxvSetOsVersion(nullptr); }
  void TearDown() override { QxvSetOsVersion(nullptr); }

  // A null tcpAddress is used for ports that get no address here, such as the MON ports and
  // USB001; their address, if there is one, has to come from a later source.
  static void AddPrinter(const char16_t* printer, const char16_t* port, const char16_t* tcpAddress,
                         const char16_t* deviceId = nullptr) {
    AddTestPrinter(printer, port, kDriver, tcpAddress, deviceId);
  }
  static void SetStoredAddress(const char16_t* printer, const char16_t* address) {
    std::u16string p = printer;
    HANDLE h = nullptr;
    // Writing printer data needs administer rights on the handle, which the default access of a
    // null PRINTER_DEFAULTSW would not request.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(p.data(), &h, &admin));
    std::u16string text = address;
    SetPrinterDataW(h, const_cast<LPWSTR>(u"IPAddress"), REG_SZ,
                    reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>((text.size() + 1) * 2));
    ClosePrinter(h);
  }
  // Returns "(none)" on failure, so a failed lookup differs from an empty address. Expected
  // addresses must fit 64 bytes with their terminator, because a short buffer also returns TRUE
  // and leaves the 0x5A fill in place.
  static std::string Address(const char16_t* printer, BOOL* found = nullptr) {
    CHAR buffer[64];
    std::memset(buffer, 0x5A, sizeof buffer);
    DWORD length = 0;
    BOOL ok = GetPrinterIPAddressByName(printer, buffer, sizeof buffer, &length);
    if (found) *found = ok;
    return ok ? std::string(buffer) : std::string("(none)");
  }
};

TEST_F(PrinterAddress, PortMonitorAnswers) {
  AddPrinter(u"Addr Tcp", u"IP_192.0.2.15", u"192.0.2.15:9100");
  AddPrinter(u"Addr Tcp6", u"IP_v6", u"[2001:db8::15]:9100");
  EXPECT_EQ(Address(u"Addr Tcp"), "192.0.2.15");
  EXPECT_EQ(Address(u"Addr Tcp6"), "2001:db8::15");
  // Starts as TRUE so that the FALSE checked below can only come from the lookup.
  BOOL found = TRUE;
  EXPECT_EQ(Address(u"No Such Printer", &found), "(none)");
  EXPECT_FALSE(found);
}

TEST_F(PrinterAddress, BufferTooSmallReportsTheSize) {
  AddPrinter(u"Addr Small", u"IP_198.51.100.200", u"198.51.100.200");
  CHAR buffer[14];
  std::memset(buffer, 0x5A, sizeof buffer);
  DWORD length = 0;
  SetLastError(0);
  // The call succeeds even though nothing is copied, so a caller has to look at the length or the
  // last error before reading the buffer.
  EXPECT_TRUE(GetPrinterIPAddressByName(u"Addr Small", buffer, sizeof buffer, &length));  // needs 15
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  for (CHAR c : buffer) EXPECT_EQ(c, 0x5A);
  CHAR fits[15];
  EXPECT_TRUE(GetPrinterIPAddressByName(u"Addr Small", fits, sizeof fits, &length));
  EXPECT_EQ(length, 15u);
  EXPECT_STREQ(fits, "198.51.100.200");
}

TEST_F(PrinterAddress, WsdDeviceKeys) {
  // A WSD port: the monitor knows the device id but has no address of its own.
  AddPrinter(u"Addr Wsd", u"WSD-1", u"placeholder", u"uuid:5a0c-77e1");
  std::u16string port = std::u16string(kPortsKey) + u"Standard TCP/IP Port\\Ports\\WSD-1";
  // AddPrinter stored the placeholder as the port's address. It has to go, or the port monitor
  // would answer before the device keys are tried.
  DeleteValue(port, u"IPAddress");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\uuid:5a0c-77e1", u"LocationInformation",
          u"http://[fe80::3%25eth0]:5357/5a0c-77e1/");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\uuid:5a0c-77e1\\UMB\\a", u"Class", u"Other");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\uuid:5a0c-77e1\\UMB\\a", u"LocationInformation", u"http://10.9.9.9/");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\uuid:5a0c-77e1\\UMB\\b", u"Class", u"wsdprintdevice");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\uuid:5a0c-77e1\\UMB\\b", u"LocationInformation",
          u"http://192.0.2.77:5357/x");
  // Both sets of keys exist by now, so the version alone decides which one answers. In the URL,
  // %25 decodes to the % before the zone name.
  SetOs(6, 2);
  EXPECT_EQ(Address(u"Addr Wsd"), "fe80::3%eth0");  // cracked with decoding, no brackets or port
  SetOs(6, 1);
  EXPECT_EQ(Address(u"Addr Wsd"), "192.0.2.77");  // the first subkey of the WSD class

  // Before Windows 8 without a class match: the IP bus subkey whose name holds the device id.
  AddPrinter(u"Addr Bus", u"WSD-2", u"placeholder", u"uuid:B17");
  DeleteValue(std::u16string(kPortsKey) + u"Standard TCP/IP Port\\Ports\\WSD-2", u"IPAddress");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB\\2&other", u"LocationInformation",
          u"http://10.1.1.1/");
  // The id was given as uuid:B17 and the key holds UUID:b17, so the match must ignore case. The
  // version is still 6.1 from above.
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB\\3&UUID:b17&0", u"LocationInformation",
          u"http://[2001:db8::b17]:80/dev");
  EXPECT_EQ(Address(u"Addr Bus"), "2001:db8::b17");
}

TEST_F(PrinterAddress, DeviceIdsThatWouldLeaveTheirKeyAreRefused) {
  AddPrinter(u"Addr Trap", u"WSD-3", u"placeholder", u"..\\..\\Trap");
  DeleteValue(std::u16string(kPortsKey) + u"Standard TCP/IP Port\\Ports\\WSD-3", u"IPAddress");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\Trap", u"LocationInformation", u"http://10.6.6.6/");
  SetText(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\Trap", u"LocationInformation", u"http://10.6.6.7/");
  SetOs(6, 2);
  EXPECT_EQ(Address(u"Addr Trap"), "(none)");
  SetOs(6, 1);
  EXPECT_EQ(Address(u"Addr Trap"), "(none)");
  // Refused are the empty name, both slashes and control characters, here tab and DEL. Colon and
  // hyphen must stay allowed, since real device ids contain them.
  for (const char16_t* bad : {u"", u"a\\b", u"a/b", u"a\tb", u"a\x7f"}) EXPECT_FALSE(IsSafeKeyName(bad));
  EXPECT_TRUE(IsSafeKeyName(u"uuid:5a0c-77e1"));
}

TEST_F(PrinterAddress, RegistryValuesOfTheKnownMonitors) {
  struct Row {
    const char16_t* monitorKey;
    const char16_t* value;
    const char* address;
  } rows[] = {
      {u"ZPR Port", u"IPAddress", "zpr.example"},
      {u"Kestor Port", u"IPAddress", "198.51.100.3"},
      {u"LPR Port", u"Server Name", "lpr-host"},
      {u"Kestor Port+", u"IPAddress", "198.51.100.4"},
      {u"Digital Network Port", u"TCP/IP Address", "198.51.100.5"},
      {u"HP Standard TCP/IP Port", u"IPAddress", "198.51.100.6"},
  };
  int i = 0;
  for (const Row& r : rows) {
    // The port name must be built before the next line increments i, so that port MON0 goes with
    // printer "Addr Monitor 0".
    std::u16string port = u"MON" + Utf8ToUtf16(std::to_string(i));
    std::u16string printer = u"Addr Monitor " + Utf8ToUtf16(std::to_string(i++));
    AddPrinter(printer.c_str(), port.c_str(), nullptr);
    SetText(std::u16string(kPortsKey) + r.monitorKey + u"\\Ports\\" + port, r.value, Utf8ToUtf16(r.address));
    EXPECT_EQ(Address(printer.c_str()), r.address) << Utf16ToUtf8(r.monitorKey);
  }
  // The first monitor in the table order wins.
  SetText(std::u16string(kPortsKey) + u"ZPR Port\\Ports\\MON5", u"IPAddress", u"first.example");
  EXPECT_EQ(Address(u"Addr Monitor 5"), "first.example");
}

// Unlike the location URLs, a port name keeps its port number (printhost.example:631). A URL
// counts with no path or with an ipp path in either case, while /printers/q gives an empty result.
// For a share the server name is taken.
TEST_F(PrinterAddress, AddressesInPortNames) {
  struct Row {
    const char16_t* port;
    const char16_t* address;
  } rows[] = {
      {u"http://printhost.example:631/ipp/print", u"printhost.example:631"},
      {u"HTTPS://10.0.0.8/IPP", u"10.0.0.8"},
      {u"http://10.0.0.9", u"10.0.0.9"},
      {u"http://10.0.0.9/printers/q", u""},
      {u"\\\\server7\\queue", u"server7"},
      {u"\\\\server8", u"server8"},
      {u"LPT1:", u""},
  };
  for (const Row& r : rows) EXPECT_EQ(AddressOfPortName(r.port), r.address) << Utf16ToUtf8(r.port);
}

TEST_F(PrinterAddress, LocationHostsByHand) {
  struct Row {
    const char16_t* url;
    const char16_t* host;
  } rows[] = {
      {u"http://[fe80::1]:5357/abc", u"fe80::1"},
      {u"http://[2001:db8::1]/", u"2001:db8::1"},
      {u"http://192.0.2.1:80/x", u"192.0.2.1"},
      {u"http://host.example", u"host.example"},
      {u"https://h:1", u"h"},
  };
  for (const Row& r : rows) {
    // The manual parser and the general function must agree on these plain URLs: brackets, port
    // and path are dropped.
    EXPECT_EQ(HostOfUrlByHand(r.url), r.host) << Utf16ToUtf8(r.url);
    EXPECT_EQ(HostOfLocationUrl(r.url), r.host) << Utf16ToUtf8(r.url);
  }
}

TEST_F(PrinterAddress, StoredAddressOnlyForNetworkPorts) {
  // A network port whose monitor, device and registry know nothing: printer data answers.
  AddPrinter(u"Addr Stored", u"NET-1", u"placeholder");
  DeleteValue(std::u16string(kPortsKey) + u"Standard TCP/IP Port\\Ports\\NET-1", u"IPAddress");
  SetStoredAddress(u"Addr Stored", u"203.0.113.9");
  EXPECT_EQ(Address(u"Addr Stored"), "203.0.113.9");
  // A locally attached printer never answers from printer data.
  AddPrinter(u"Addr Usb", u"USB001", nullptr);
  // The address is really stored, so the "(none)" below comes from the kind of port and not from
  // missing data.
  SetStoredAddress(u"Addr Usb", u"203.0.113.10");
  BOOL found = TRUE;
  EXPECT_EQ(Address(u"Addr Usb", &found), "(none)");
  EXPECT_FALSE(found);
  // Nor when the fallback is not asked for.
  std::u16string name = u"Addr Stored";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  CHAR buffer[64];
  // Same printer and stored address as above; only the FALSE argument turns the answer off. The
  // length pointer may be null.
  EXPECT_FALSE(GetPrinterIPAddressByHandle(h, FALSE, buffer, sizeof buffer, nullptr));
  // The stored text is cut to the buffer.
  CHAR small[6];
  EXPECT_TRUE(GetPrinterIPAddressByHandle(h, TRUE, small, sizeof small, nullptr));
  EXPECT_STREQ(small, "203.0");
  ClosePrinter(h);
}

}  // namespace
