// The settings-import family: a printer's complete settings out to a settings file and back,
// a file as the printer's defaults for new users, the result texts, and (sprinstpersonal) the
// personal-information and fixed-setting imports. Printer names and paths are narrow texts in
// the ANSI code page; every export answers one of the result codes below.
#pragma once

#include "driverdatafile.h"
#include "privatedevmode.h"
#include "settingsrecord.h"
#include "windows.h"
#include "winspool.h"

enum SprinstResult : int {
  kSprinstOk = 0,
  kSprinstOpenPrinter = 1,
  kSprinstNoDevMode = 2,
  kSprinstStoreDevMode = 3,
  kSprinstReadDevOption = 4,
  kSprinstWriteDevOption = 5,
  kSprinstNoMemory = 6,
  kSprinstReadFile = 7,
  kSprinstWriteFile = 8,
  kSprinstWriteDefaults = 9,
  kSprinstOtherDriver = 10,
  kSprinstOtherLanguage = 11,
  kSprinstRecordVersion = 13,
  kSprinstBadValue = 14,
  kSprinstWriteFixSetting = 15,
};

// The per-user value (under the user's store key) and the printer-data value that record the
// checksum of the block an import stored with the automatic-apply flag.
constexpr char16_t kAutoApplyChecksumValue[] = u"AutoApplyChecksum";

void LoadSprinstErrorMessages(DriverDataFile* file);
void FreeSprinstErrorMessages();

int CheckSettingsHeader(const SettingsRecordHeader& header, HANDLE printer);
int ReadDevOptionOrDefault(DevOption* destination, HANDLE printer);
int StoreDefaultDevMode(DEVMODEW* devMode, HANDLE printer, BOOL global);
// A narrow text converted into a 260-character buffer; FALSE when it does not fit whole.
BOOL SprinstWideText(LPCSTR text, LPWSTR wide);

extern "C" {
int SPRINST_SettingExport(LPCSTR printerName, LPCSTR path);
int SPRINST_SettingImport(LPCSTR printerName, LPCSTR path);
int SPRINST_DefaultSetting(LPCSTR printerName, LPCSTR path);
LPCSTR SPRINST_GetErrorMsg(int code);
// Why the thread's last call of the family failed, in words (the file's line or the key and its
// value), or an empty text; owned by the library until the thread's next call.
LPCSTR SPRINST_GetErrorDetail();
int SPRINST_PersonalInfoImport(LPCSTR printerName, LPCSTR path);
int SPRINST_FixSetting(LPCSTR printerName, LPCSTR path);
}
