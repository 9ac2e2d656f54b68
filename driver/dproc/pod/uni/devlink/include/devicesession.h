// One conversation with the printer through the device-link library QXVDLINK: configuration
// check, access, authentication capability, the middle-server input screen kept current, login,
// queries, logout and end. Each road opens its own session on the calling thread and frees it
// before it returns; what does not change during a property sheet's life (the configuration and
// the capability) is kept in the sheet's VxlkComRecord so later sessions skip those requests.
#pragma once

#include "authrecords.h"
#include "authrules.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "interimui.h"
#include "privatedevmode.h"
#include "qxvdlink.h"
#include "windows.h"

constexpr int kSessionAddressBytes = 260;

struct DeviceSession {
  HMODULE module;         // QXVDLINK; a session is made only while it is bound
  int32_t loggedIn;
  VxlkHandle access;      // 0 until access is opened
  VxlkConfiguration configuration;
  VxlkAuthCapability capability;
  uint16_t port;
  uint8_t connectionFlag;
  int32_t lastResult;     // of the last call into the library
  const char* detail;     // the library's detail text of the last failure, or the empty text
  char address[kSessionAddressBytes];
  double version;         // the model's protocol version, given to every version-taking call
};

// The per-sheet (or per print-start call) device record: one zero-filled block of global memory,
// locked while it lives. The slot pointers are native, so totalSize is this build's size.
struct VxlkComRecord {
  uint32_t totalSize;
  uint32_t configurationHeld;
  VxlkConfiguration* configuration;
  uint32_t capabilityHeld;
  VxlkAuthCapability* capability;
  VxlkConfiguration configurationSlot;
  VxlkAuthCapability capabilitySlot;
};

// Authentication-type and account-track codes of the capability texts.
enum VxlkAuthType : WORD { kAuthUnknown = 0, kAuthNone = 1, kAuthServer = 2, kAuthDevice = 3, kAuthMiddleServer = 4 };
enum VxlkAccountTrackType : WORD {
  kTrackUnknown = 0, kTrackNone = 1, kTrackAccountPassword = 2, kTrackPassword = 3, kTrackWithUserAuthentication = 4
};

// Where the session finds the per-printer store and the model (the library's own in use; tests
// set their own).
struct DeviceSessionContext {
  const FeatureRecord* record;
  const DeviceOptionTable* table;
  LPCWSTR company;
  LPCWSTR languageCode;  // the driver's upper-case language code
};
DeviceSessionContext CurrentSessionContext();

DeviceSession* CreateDeviceSession();
BOOL CheckDeviceConfiguration(DeviceSession* session, LPCSTR address, uint16_t defaultPort, uint8_t defaultFlag);
BOOL ConfigureDeviceSession(VxlkComRecord* record, DeviceSession* session, LPCSTR address);
DeviceSession* OpenDeviceSession(double version, VxlkComRecord* record, LPCSTR address);
BOOL OpenDeviceAccess(DeviceSession* session);
BOOL GetAuthCapabilityCached(VxlkComRecord* record, DeviceSession* session);
WORD GetAccountTrackType(const DeviceSession* session);
BOOL SyncMiddleServerSetting(DeviceSession* session, VxlkComRecord* record, HANDLE printer);
BOOL ApplyDeviceAuthCapability(const DeviceSession* session, DevOption* dev, BOOL* changed);
BOOL LoginDeviceSession(BOOL forced, DeviceSession* session, HANDLE printer, const DocDMode* block,
                        const DevOption* dev, BOOL middleServer);
BOOL DeviceSessionLogin(DeviceSession* session, BOOL accountOnly, int userKind, const char* userName,
                        const char* userPassword, const char* accountName, const char* accountPassword,
                        uint16_t serverNumber, const char* answerHeader, const VxlkAnswerList* answers);
BOOL DeviceSessionLoginAccountOnly(DeviceSession* session, const char* accountName, const char* accountPassword,
                                   uint16_t serverNumber);
void DeviceSessionLogout(DeviceSession* session);

// The type text of the device's encryption setting: 1 "FactoryDefault", 2 "UserDefined",
// 3 "Unidentified", else 0 (case ignored).
int ParseEncryptionSettingType(const char* type);

// Queries; access must be open (the login opens it).
BOOL GetPrinterEncryptionSetting(DeviceSession* session, VxlkEncryptionSetting* answer);
BOOL GetDeviceHeaderFooterSettings(DeviceSession* session, void* record);
BOOL GetDeviceFileInfoList(DeviceSession* session, void* list);
BOOL GetDeviceOverlayList(DeviceSession* session, void* list);
BOOL GetMiddleServerSettingRecord(DeviceSession* session, MsSettingRecord* record);
// The driver forms, with the driver user password in place of a login; the Fetch wrappers open
// access first.
BOOL GetPrinterEncryptionSettingForDriver(DeviceSession* session, const char* password, VxlkEncryptionSetting* answer);
BOOL GetDeviceHeaderFooterSettingsForDriver(DeviceSession* session, const char* password, void* record);
BOOL GetDeviceOverlayListForDriver(DeviceSession* session, const char* password, void* list);
BOOL GetDeviceFileInfoListForDriver(DeviceSession* session, const char* password, void* list);
BOOL FetchPrinterEncryptionSettingForDriver(DeviceSession* session, const char* password, VxlkEncryptionSetting* answer);
BOOL FetchDeviceHeaderFooterSettingsForDriver(DeviceSession* session, const char* password, void* record);
BOOL FetchDeviceOverlayListForDriver(DeviceSession* session, const char* password, void* list);
BOOL FetchDeviceFileInfoListForDriver(DeviceSession* session, const char* password, void* list);

// The session's configuration offers the driver-password interface and the model switches it on.
BOOL IsDriverPasswordMode(const DeviceSession* session);


// The library's language code of the driver's language into the zero-filled buffer.
void FormatVxlkLanguageCode(char* buffer, int length);
// The same for a given upper-case language code (the table lookup alone).
void FormatVxlkLanguageCodeOf(const char* code, char* buffer, int length);

// The answer list of a stored input screen; null when memory runs out. Freed with everything it
// points to.
VxlkAnswerList* BuildMiddleServerAnswerList(HANDLE printer, const InterimUiRecord* record);
void FreeMiddleServerAnswerList(VxlkAnswerList* list);
// The date text of a kind-4 entry whose seven number texts are given (empty texts allowed) with
// the layout byte; into out (size bytes).
void FormatInterimDateValue(BYTE layout, const char* const numbers[kInterimDateParts], char* out, int size);

// Exports.
extern "C" {
__attribute__((visibility("default"))) WORD VXLK_GetAuthType(const DeviceSession* session);
__attribute__((visibility("default"))) void VXLK_Cleanup(DeviceSession* session);
// Warms the library's access up when it is bound.
__attribute__((visibility("default"))) void VXLK_AccessWarmUp();
}
