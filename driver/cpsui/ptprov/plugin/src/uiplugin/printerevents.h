// The printer, driver and upgrade events of the user-interface object, the printer's first
// set-up (printer data, device query, print processor) that the events and the printer's
// property sheet share, and the colour-profile query.
#pragma once

#include "windows.h"
#include "privatedevmode.h"
#include "winddi.h"

// The bodies of COemUI's methods of the same names.
HRESULT HandlePrinterEvent(PWSTR printerName, INT event, DWORD flags, LPARAM lParam);
HRESULT HandleDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam);
HRESULT HandleUpgradePrinter(DWORD level, PBYTE upgradeInfo);
HRESULT HandleQueryColorProfile(ULONG queryMode, VOID* profile, ULONG* profileSize, FLONG* profileFlags);

// Sets a printer up: its network address, the device query over the default settings, the
// default watermarks, presets and key information of the user-interface library, and the
// printer data "LDCol", "SPLUserModePrinterDriver" and "DevOption"; its print processor.
// Stops silently when the printer cannot be opened for administration.
void InitializePrinterSettings(LPCWSTR printerName);
// Stores the printer's network address as printer data "IPAddress"; TRUE when written.
BOOL SavePrinterIPAddress(LPCWSTR printerName);

// The device query of a printer event: when the device-option block allows device
// communication and the user-interface library offers the device link, asks the device for its
// options into `devOption`; with `writeBack` the updated block is stored as "DevOption".
void PrinterEventBidiInit(HANDLE printer, LPCWSTR printerName, DocDMode* block, DevOption* devOption,
                          BOOL writeBack);
// Copies a file of the module's folder into the system folder unless the copy there is newer;
// TRUE when copied or not needed.
BOOL CopyModuleFileIfNewer(HMODULE module, LPCWSTR fileName);

// The names the events use.
constexpr char16_t kPrintProcessorName[] = u"QXVLIBWP";
constexpr char16_t kPrintProcessorFile[] = u"QXVLIBWP.DLL";
constexpr char16_t kDriverApiLibrary[] = u"QXVDRVIF.DLL";
constexpr char16_t kUserModePrinterDriver[] = u"QXVLIBEY.dll";
constexpr char16_t kDeviceColorProfile[] = u"QXVDRVR_.ICM";
// The room the colour-profile answer asks for, in bytes.
constexpr ULONG kColorProfileBytes = 28;
