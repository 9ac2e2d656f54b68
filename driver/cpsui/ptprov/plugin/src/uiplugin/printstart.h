// What the plug-in does between the user, the device and the driver core when a job starts: the
// authentication prompt with its check against the device and the fetch of the device's
// encryption key, the secure-print pop-up whose confirmed settings go to the driver core by an
// escape, and the per-user values the driver core reads for the job. The dialogs and the talk
// with the device are QXVUIPRC's; these operations decide when they run and what their answers
// change. They keep no state: every object comes from the caller.
#pragma once

#include "privatedevmode.h"
#include "windows.h"
#include "winreg.h"

struct FeatureRecord;
struct DeviceOptionRow;
struct VxlkComRecord;
struct PrintStartOperations;

// The printer's per-user key, PrinterUserKey ("Software\<vendor>\<driver>\<printer>" of the
// calling user), created when missing.
bool OpenPrinterUserKey(HANDLE printer, HKEY* key);

// Authentication type of the device as a number: 0 none of the four, 1 "None", 2 "Server",
// 3 "Device", 4 "MiddleServer".
DWORD AuthTypeOfText(const char* text, size_t capacity);

// The authentication prompt: 1 (IDOK, the user's entries stand and the key was asked for) or 2
// (IDCANCEL, the job is to be cancelled). The capability buffer is passed along unread.
int RunPrintStartAuthentication(const BYTE* capability, VxlkComRecord* link, const FeatureRecord* record,
                                DevOption* devOption, const DeviceOptionRow* table, HMODULE ui, HANDLE printer,
                                LPCWSTR vendor, DocDMode* block);
// The device's address as ANSI text (at most size - 1 characters): the address found for the
// printer's port (mode 0), the typed one (mode 2), else empty.
void GetPrinterAddressText(HANDLE printer, const DevOption* devOption, char* out, DWORD size);
int ShowUserAuthenticationPopup(HANDLE printer, DocDMode* block, DevOption* devOption, HMODULE ui,
                                BOOL middleServer, VxlkComRecord* link);
int ShowUserSettingSecurityPopup(HANDLE printer, DocDMode* block, DevOption* devOption, HMODULE ui);
BOOL IsUserSettingSecurityNeeded(HANDLE printer, const DevOption* devOption, const DocDMode* block);
// The secure-print pop-up; 5 when nothing was shown, else the pop-up's answer. Confirmed, the
// private block goes to the device context by escape 0x40010.
int PromptUserSettingSecurity(HANDLE printer, HDC dc, DevOption* devOption, DocDMode* block);
BOOL IsEncryptionKeyNeeded(const DocDMode* block, const DevOption* devOption);
// "EncryptionKeyChk", "EncryptionKeyData" and "EncryptionKeyLen" from the device-option
// block's passphrase fields, where the device link stores the device's key.
BOOL StoreEncryptionKeyValues(HANDLE printer, const DevOption* devOption);
// "OptionIdList": the device options' count and chosen value indices, 260 bytes.
BOOL StoreOptionIdList(HANDLE printer, const DevOption* devOption);
LONG GetAuthVerifySwitch(const DevOption* devOption);
LONG GetAuthDialogSwitch(const DevOption* devOption);

// The document events' print-start operations bound to the ones above.
PrintStartOperations DefaultPrintStartOperations();
