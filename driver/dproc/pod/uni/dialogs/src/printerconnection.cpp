// How a printer can be reached for device queries.
#include "printerconnection.h"

#include <cstring>
#include <vector>

#include "setupapi.h"
#include "winreg.h"
#include "winspool.h"
#include "winversion.h"
#include "wstr.h"

namespace {

using GetPrinterIPAddressFn = BOOL (*)(LPCWSTR printerName, const DevOption* dev, LPSTR buffer, DWORD size,
                                       LPDWORD needed);

// Owns the handle that OpenPrinterW fills, so every return of QueryPrinterConnection after the
// open closes it; a handle that is still null is left alone.
struct Printer {
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
};

// Compares the major number only, so 6 holds for 6.0 and 6.1 alike. A failed version query counts
// as too old.
BOOL RunsAtLeast(DWORD major) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) && version.dwMajorVersion >= major;
}

// The port of a printer (PRINTER_INFO_5), empty when it cannot be read.
std::u16string PortOf(HANDLE printer) {
  DWORD needed = 0;
  // This call has no buffer and only serves to learn the size; its own result does not matter.
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return {};
  auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
  // The name lies inside the buffer, so it is copied into a string before the buffer is freed.
  return info->pPortName ? std::u16string(info->pPortName) : std::u16string();
}

// A REG_SZ value "PortName" of the device key equal to the port, without regard to case.
BOOL DeviceKeyNamesPort(HKEY key, LPCWSTR port) {
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Both lengths are overwritten by the call, so they must be set again for each value.
    DWORD nameLength = 256, type = 0;
    BYTE data[512] = {};
    // Registry strings can be stored without a terminator. The call may fill at most 510 of the
    // 512 zeroed bytes, so the last WCHAR stays zero and the comparison ends inside the buffer.
    DWORD dataBytes = sizeof data - sizeof(WCHAR);
    const LONG r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataBytes);
    if (r == ERROR_NO_MORE_ITEMS) return FALSE;
    if (r != ERROR_SUCCESS) continue;
    if (type == REG_SZ && lstrcmpiW(name, u"PortName") == 0 && lstrcmpiW(reinterpret_cast<LPCWSTR>(data), port) == 0)
      return TRUE;
  }
}

}  // namespace

// Walks the devices now present in all setup classes, keeps those enumerated by USBPRINT and looks
// for the port in each one's registry key. The first match ends the walk.
BOOL IsUsbPrinterPort(LPCWSTR port) {
  if (!port || !port[0] || !RunsAtLeast(5)) return FALSE;
  HDEVINFO devices = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return FALSE;
  BOOL found = FALSE;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  std::vector<BYTE> property(64);
  for (DWORD i = 0; !found && SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    DWORD type = 0, needed = 0;
    BOOL read = FALSE;
    // The buffer grows to the size asked for and stays grown for later devices. Asking for more
    // than it holds is a condition of the retry, so the loop cannot repeat at the same size.
    while (!(read = SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_ENUMERATOR_NAME, &type, property.data(),
                                                       static_cast<DWORD>(property.size()), &needed)) &&
           GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > property.size())
      property.resize(needed);
    if (!read || lstrcmpiW(reinterpret_cast<LPCWSTR>(property.data()), u"USBPRINT") != 0) continue;
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE || !key) continue;
    found = DeviceKeyNamesPort(key, port);
    RegCloseKey(key);
  }
  SetupDiDestroyDeviceInfoList(devices);
  return found;
}

// Each output may be null, and none is written unless the printer information was read.
BOOL GetPrinterQueueState(HANDLE printer, DWORD* status, DWORD* attributes, BOOL* hasJobs) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return FALSE;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  if (status) *status = info->Status;
  if (attributes) *attributes = info->Attributes;
  if (hasJobs) {
    // Asks for one job without giving a buffer: a non-zero byte count already shows that a job is
    // queued.
    DWORD jobBytes = 0, jobs = 0;
    EnumJobsW(printer, 0, 1, 1, nullptr, 0, &jobBytes, &jobs);
    *hasJobs = info->cJobs > 0 || jobBytes > 0;
  }
  return TRUE;
}

// Tries the address export first and USB second. The outputs are written only with
// kConnectionFound: usb 0 with the address, or usb 1 with an empty address.
int QueryPrinterConnection(BOOL askUsb, HMODULE ddproc, LPCWSTR printerName, const DevOption* dev, int* usb,
                           LPSTR address, int size) {
  if (!ddproc || !printerName || !dev) return kConnectionMissingArgument;
  auto ask = reinterpret_cast<GetPrinterIPAddressFn>(GetProcAddress(ddproc, "DDProc_GetPrinterIPAddress"));
  if (!ask) return kConnectionNoAddressExport;
  Printer printer;
  WCHAR name[260];
  lstrcpynW(name, printerName, 260);
  if (!OpenPrinterW(name, &printer.handle, nullptr)) return kConnectionCannotOpen;

  CHAR found[64] = {};
  DWORD needed = 0;
  if (ask(printerName, dev, found, sizeof found, &needed)) {
    // Ends the text even if the export filled all 64 bytes.
    found[sizeof found - 1] = 0;
    if (usb) *usb = 0;
    if (address && size > 0) lstrcpynA(address, found, size);
    return kConnectionFound;
  }
  // The USB path is looked for only when the caller asks for it, from NT 6 on.
  if (!askUsb || !RunsAtLeast(6)) return kConnectionNone;
  const std::u16string port = PortOf(printer.handle);
  if (!IsUsbPrinterPort(port.c_str())) return kConnectionNone;
  DWORD status = 0, attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  BOOL jobs = FALSE;
  // The order decides which state is reported: a paused queue with waiting jobs gives
  // kConnectionUsbPaused. If the state cannot be read, the printer still counts as found.
  if (GetPrinterQueueState(printer.handle, &status, &attributes, &jobs)) {
    if (!(attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) return kConnectionUsbNoBidi;
    if ((attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (status & PRINTER_STATUS_OFFLINE)) return kConnectionUsbOffline;
    if (status & PRINTER_STATUS_PAUSED) return kConnectionUsbPaused;
    if (jobs) return kConnectionUsbJobsQueued;
  }
  if (usb) *usb = 1;
  if (address && size > 0) address[0] = 0;
  return kConnectionFound;
}
