// The authentication store: per printer and per user, the values a user types once (user and
// department names and passwords, secure print, pass copy, output method, box, HDD save, the
// document-name prompt) and the middle-server values, under the user's hive:
//   "Software\<company>\<driver>\<printer>[\<sub-key>]" and "...\<printer>\Middle Server Setting".
// The printer name is taken without the leading backslashes of a connection name, as every other
// per-user key of the driver, so a printer has one key. Passwords are kept only as the UI
// cipher's bytes with their length; the store itself never enciphers or deciphers.
// QXVUIPRC, QXVPSUIP and QXVPSRND link this one code. Every operation takes the printer handle and
// the registry company name first, opens, reads or writes and closes; none shows a message.
#pragma once

#include "authrecords.h"
#include "userkey.h"
#include "windows.h"
#include "winreg.h"

struct DocDMode;
struct DevOption;
struct FeatureRecord;
struct DeviceOptionRow;

constexpr DWORD kAuthPathChars = 520;

// "Software\<company>\<driver>\<printer>" into path (kAuthPathChars); FALSE when a name cannot
// be read or a pointer is null.
BOOL BuildAuthStoreKeyPath(HANDLE printer, LPCWSTR company, LPWSTR path);

BOOL OpenAuthenticationKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenAccountTrackKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenSecurePrintKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenOutputMethodKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenBoxFileNameKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenBoxNumberKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenPassCopyKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenHddSaveKey(HANDLE printer, LPCWSTR company, HKEY* key);
BOOL OpenPopupDocNameDlgKey(HANDLE printer, LPCWSTR company, HKEY* key);

// Single values.
BOOL ReadAuthUserType(HANDLE printer, LPCWSTR company, BYTE* type);
BOOL WriteAuthUserType(HANDLE printer, LPCWSTR company, BYTE type);
BOOL ReadAuthType(HANDLE printer, LPCWSTR company, BYTE* type);
BOOL WriteAuthType(HANDLE printer, LPCWSTR company, DWORD type);
BOOL ReadOutputMethodValue(HANDLE printer, LPCWSTR company, BYTE* buffer, DWORD size);
BOOL WriteOutputMethodValue(HANDLE printer, LPCWSTR company, const BYTE* value);
BOOL ReadHddSave(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL WriteHddSave(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
BOOL ReadPopupDocNameDlg(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL WritePopupDocNameDlg(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);

// Groups over a PersonalInfoRecord: TRUE only when every value of the group succeeded (a failed
// value does not stop the others).
BOOL LoadAuthenticationValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL SaveAuthenticationValues(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
BOOL LoadAccountTrackValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL SaveAccountTrackValues(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
BOOL LoadSecurePrintValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL SaveSecurePrintValues(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
BOOL LoadBoxValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL SaveBoxValues(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
BOOL LoadPassCopyValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record);
BOOL SavePassCopyValues(HANDLE printer, LPCWSTR company, const PersonalInfoRecord* record);
// LoadBoxValues, then output method 3 when secure print is forced for the printer.
BOOL LoadOutputMethodAndBoxValues(HANDLE printer, LPCWSTR company, PersonalInfoRecord* record,
                                  const FeatureRecord* feature, const DocDMode* block,
                                  const DevOption* devOption, const DeviceOptionRow* table);

// Zero-fills, then authentication-server number 1 and the default document's output method.
void InitPersonalInfo(PersonalInfoRecord* record);
void ApplyPersonalInfoToDMode(DocDMode* block, const PersonalInfoRecord* record);
void CopyPersonalInfoFromDMode(PersonalInfoRecord* record, const DocDMode* block);

// Loads the user's stored personal information of the printer into the private block; FALSE
// when a value is missing (the block then holds the record's defaults for it). middleServer,
// featureSwitch and work are accepted for the callers' sake and not used.
BOOL LoadPersonalInfo(HANDLE printer, LPCWSTR company, DocDMode* block, BOOL middleServer, int featureSwitch,
                      void* work, const FeatureRecord* feature, const DevOption* devOption,
                      const DeviceOptionRow* table);
BOOL SavePersonalInfo(HANDLE printer, LPCWSTR company, const DocDMode* block);

// The middle-server key.
BOOL OpenMiddleServerSettingKey(HANDLE printer, LPCWSTR company, HKEY* key);
INT_PTR OpenMiddleServerSettingKeyForFlags(HANDLE printer, LPCWSTR company);

// 4,472-byte input records: a read succeeds only at exactly that size.
BOOL ReadInterimUi(HANDLE printer, LPCWSTR company, InterimUiRecord* record);
BOOL WriteInterimUi(HANDLE printer, LPCWSTR company, const InterimUiRecord* record);
void DeleteInterimUi(HANDLE printer, LPCWSTR company);
BOOL ReadInterimUiTmp(HANDLE printer, LPCWSTR company, InterimUiRecord* record);
BOOL WriteInterimUiTmp(HANDLE printer, LPCWSTR company, const InterimUiRecord* record);
void DeleteInterimUiTmp(HANDLE printer, LPCWSTR company);

// 32-bit values: a read succeeds only at exactly 4 bytes; value may be null (success only).
// A write replaces the value in one registry call.
BOOL ReadMiddleServerUpdateFlag(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL WriteMiddleServerUpdateFlag(HANDLE printer, LPCWSTR company, DWORD value);
BOOL ReadMiddleServerUpdateCount(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL WriteMiddleServerUpdateCount(HANDLE printer, LPCWSTR company, DWORD value);
BOOL ReadMiddleServerLastUpdateCount(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL WriteMiddleServerLastUpdateCount(HANDLE printer, LPCWSTR company, DWORD value);
BOOL ReadMiddleServerResetFlag(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL WriteMiddleServerResetFlag(HANDLE printer, LPCWSTR company, DWORD value);
BOOL ReadMiddleServerRenewalFlag(HANDLE printer, LPCWSTR company, DWORD* value);
BOOL WriteMiddleServerRenewalFlag(HANDLE printer, LPCWSTR company, DWORD value);
void DeleteMiddleServerRenewalFlag(HANDLE printer, LPCWSTR company);
