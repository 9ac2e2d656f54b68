// Device setup calls over a registry fixture of the Enum tree: USB printers, another USB
// device with a port-like value, and a device without a device key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setupapi.h"
#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

namespace {

// Ends in a separator because SetUpTestSuite appends the instance path directly, giving
// enumerator, device and instance levels below Enum.
const char16_t kEnum[] = u"SYSTEM\\CurrentControlSet\\Enum\\";
// The `printers` GUID in SetsFilterByEnumeratorAndClass is the binary form of this text, so the
// two must change together.
const char16_t kPrinterClass[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";

struct FixtureDevice {
  const char16_t* instance;  // below Enum
  const char16_t* classGuid;
  const char16_t* portName;  // in "Device Parameters"; null: no device key
  // Only labels the value: SetString writes the same UTF-16 bytes whatever the type, so the USB007
  // row differs from a matching printer by its type alone.
  DWORD portType;
};

// The tests count these rows: four have "QXV_" in the instance path, and all four share the
// USBPRINT enumerator and the printer class. Adding or removing such a row changes the expected 4.
const FixtureDevice kDevices[] = {
    {u"USBPRINT\\QXV_Office_C3\\7&2A1&0&USB001", kPrinterClass, u"USB001", REG_SZ},
    {u"USBPRINT\\QXV_Production\\7&3B2&0&USB003", kPrinterClass, u"USB003", REG_SZ},
    {u"USBPRINT\\QXV_Broken\\7&4C3&0&USB009", kPrinterClass, nullptr, 0},
    {u"USBPRINT\\QXV_Odd\\7&5D4&0&USB007", kPrinterClass, u"USB007", REG_BINARY},
    {u"USB\\VID_1234&PID_5678\\SERIAL1", u"{36FC9E60-C465-11CF-8056-444553540000}", u"USB005", REG_SZ},
};

// The size is in bytes and includes the terminator: "USB001" is stored as (6 + 1) * 2 = 14 bytes.
void SetString(HKEY k, const char16_t* name, const std::u16string& v, DWORD type = REG_SZ) {
  RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
}

class DeviceSetup : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the tests share these keys and only read them.
  static void SetUpTestSuite() {
    for (const FixtureDevice& d : kDevices) {
      HKEY k;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kEnum) + d.instance).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &k, nullptr),
                ERROR_SUCCESS);
      SetString(k, u"ClassGUID", d.classGuid);
      SetString(k, u"DeviceDesc", std::u16string(u"Device ") + d.instance);
      if (d.portName) {
        HKEY p;
        RegCreateKeyExW(k, u"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &p, nullptr);
        SetString(p, u"PortName", d.portName, d.portType);
        RegCloseKey(p);
      }
      RegCloseKey(k);
    }
  }
};

// What a caller does to learn whether a port belongs to a USB printer: every device of every
// class, its enumerator name read into a buffer grown on ERROR_INSUFFICIENT_BUFFER, its
// device key scanned for a "PortName" string equal to the port.
bool PortIsUsbPrinter(const std::u16string& port, int* growths) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  SP_DEVINFO_DATA d{sizeof d};
  for (DWORD i = 0; !found && SetupDiEnumDeviceInfo(set, i, &d); ++i) {
    // Two bytes hold one WCHAR, so a name with its terminator cannot fit and the growth path has
    // to run; "USBPRINT" takes 18 bytes. The zero fill also makes the buffer read as an empty
    // string if the call fails for another reason without writing to it, and the device is then
    // skipped.
    std::vector<BYTE> buf(2);
    DWORD need = 0, type = 0;
    while (!SetupDiGetDeviceRegistryPropertyW(set, &d, SPDRP_ENUMERATOR_NAME, &type, buf.data(), (DWORD)buf.size(),
                                              &need)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      ++*growths;
      buf.resize(need);
    }
    if (_wcsicmp(reinterpret_cast<const WCHAR*>(buf.data()), u"USBPRINT") != 0) continue;
    HKEY k = SetupDiOpenDevRegKey(set, &d, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // Failure is reported as INVALID_HANDLE_VALUE, not null, and there is then no key to close.
    if (k == (HKEY)INVALID_HANDLE_VALUE) continue;
    for (DWORD v = 0;; ++v) {
      WCHAR name[64], data[64];
      // Both lengths are input and output, so they are set again for each value; otherwise a short
      // value would shrink the room offered to the next. The name length counts characters (64),
      // the data length bytes (128).
      DWORD nameLen = 64, dataLen = sizeof data, vt = 0;
      if (RegEnumValueW(k, v, name, &nameLen, nullptr, &vt, reinterpret_cast<BYTE*>(data), &dataLen) != ERROR_SUCCESS)
        break;
      // The type is tested first, so data is compared as text only when it is a string; this is
      // what rejects USB007, whose bytes would match.
      if (vt == REG_SZ && _wcsicmp(name, u"PortName") == 0 && _wcsicmp(data, port.c_str()) == 0) found = true;
    }
    RegCloseKey(k);
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

TEST_F(DeviceSetup, UsbPrinterPortsAreFoundByTheirDeviceKeys) {
  struct Case {
    const char16_t* port;
    bool usbPrinter;
  } cases[] = {
      {u"USB001", true}, {u"usb003", true},  // any case
      {u"USB005", false},                     // another enumerator's device
      {u"USB007", false},                     // not a string value
      {u"USB009", false},                     // a printer without a device key
      {u"LPT1:", false},
  };
  for (const Case& c : cases) {
    int growths = 0;
    EXPECT_EQ(PortIsUsbPrinter(c.port, &growths), c.usbPrinter) << Utf16ToUtf8(c.port);
    // Holds for the ports that are not found too, since their search still reads the enumerator
    // name of the devices it passes.
    EXPECT_GT(growths, 0) << "the two-byte buffer is too small for every enumerator name";
  }
}

TEST_F(DeviceSetup, SetsFilterByEnumeratorAndClass) {
  // Walks the whole set but returns only the devices with "QXV_" in their instance id, so other
  // devices in the registry do not affect the result. The checks inside are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  auto count = [](const GUID* g, const char16_t* e, DWORD flags) {
    HDEVINFO set = SetupDiGetClassDevsW(g, e, nullptr, flags);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA d{sizeof d};
    int n = 0, ours = 0;
    while (SetupDiEnumDeviceInfo(set, n, &d)) {
      WCHAR id[256];
      DWORD need = 0;
      EXPECT_TRUE(SetupDiGetDeviceInstanceIdW(set, &d, id, 256, &need));
      ours += std::u16string(id).find(u"QXV_") != std::u16string::npos;
      ++n;
    }
    // Read before the set is destroyed, as that call may change the last error. It shows that the
    // loop stopped at the end of the set and not on a failure.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    return ours;
  };
  // The lower-case name checks that the enumerator filter ignores case.
  EXPECT_EQ(count(nullptr, u"usbprint", DIGCF_ALLCLASSES), 4);
  GUID printers{0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  GUID other{0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  EXPECT_EQ(count(&printers, nullptr, DIGCF_PRESENT), 4);
  EXPECT_EQ(count(&other, nullptr, DIGCF_PRESENT), 0);
  // The filter must match the whole enumerator name: taken as a prefix, "USB" would also select
  // the four USBPRINT devices.
  EXPECT_EQ(count(nullptr, u"USB", DIGCF_ALLCLASSES), 0);
}

TEST_F(DeviceSetup, PropertiesAndErrors) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, u"USBPRINT", nullptr, DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA d{sizeof d};
  // An assertion, because the calls below depend on the element filled in here.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
  DWORD need = 0, type = 0;
  // Asks for the size: with no buffer the call fails but leaves the required byte count in need,
  // which sizes the buffer for the second call.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &d, SPDRP_DEVICEDESC, &type, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &d, SPDRP_DEVICEDESC, &type, buf.data(), need, &need));
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; it
  // does not depend on which printer comes first in the set.
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(buf.data())).rfind(u"Device USBPRINT\\", 0), 0u);
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &d, SPDRP_FRIENDLYNAME, &type, buf.data(), need, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA) << "a property the device does not have";
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &d, 0x77, &type, buf.data(), need, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_REG_PROPERTY);
  SP_DEVINFO_DATA wrong{sizeof wrong};
  // The structure size is correct here, so the refusal has to come from the element not belonging
  // to the set.
  wrong.Reserved = 999;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &wrong, SPDRP_DEVICEDESC, &type, buf.data(), need, &need));
  EXPECT_EQ(SetupDiOpenDevRegKey(set, &d, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ), (HKEY)INVALID_HANDLE_VALUE)
      << "no driver key without a Driver value";
  // Sets the size field to 4, less than the structure needs, which the enumeration must refuse
  // even though index 0 exists.
  SP_DEVINFO_DATA small{4};
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &small));
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // The handle is dead after the first call, so destroying it again and enumerating it must both
  // fail.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE)
      << "a class or all classes";
}

}  // namespace
