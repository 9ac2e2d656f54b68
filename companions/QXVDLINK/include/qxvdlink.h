// The device-link library QXVDLINK as its callers bind it: the 19 entry points, their results
// and the records they exchange. The byte-exact records are packed and checked below; the login
// record and the answer list carry native pointers (as the library's callers build them in
// memory, never stored), so their size follows the pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

// Results: 0 success; 4 a detail text can be fetched with VXLKGetErrorDetail; any other value a
// failure without text.
#define VXLK_OK 0
#define VXLK_DETAIL 4
#define VXLK_FAILED 1

// The protocol base every configuration check names.
#define VXLK_CONFIGURATION_BASE 50.1
#define VXLK_DEFAULT_PORT 50001

// Selectors of the permanent-setting and file-information queries.
#define VXLK_SELECT_HEADER_FOOTER 5
#define VXLK_SELECT_FILES 6
#define VXLK_SELECT_OVERLAYS 9

typedef uint32_t VxlkHandle;

#pragma pack(push, 1)
// Written by VXLKConfigurationCheck (344 bytes).
struct VxlkConfiguration {
  uint16_t port;
  uint8_t connectionFlag;
  uint8_t refused;  // non-zero: the device cannot be used
  uint8_t reserved4[12];
  uint32_t driverPasswordInterface;
  uint8_t reserved20[324];
};
static_assert(sizeof(VxlkConfiguration) == 344);
static_assert(offsetof(VxlkConfiguration, driverPasswordInterface) == 16);

// Written by VXLKGetAuthCapability (808 bytes).
struct VxlkAuthCapability {
  uint8_t reserved0[16];
  char authType[754];          // "None", "Server", "Device", "MiddleServer"
  char accountTrackType[32];   // "None", "AccountPassword", "Password", "OnWithUserAuthentication"
  uint8_t loginWithoutCredentials;
  uint8_t reserved803;
  uint32_t middleServerRevision;
};
static_assert(sizeof(VxlkAuthCapability) == 808);
static_assert(offsetof(VxlkAuthCapability, authType) == 16);
static_assert(offsetof(VxlkAuthCapability, accountTrackType) == 770);
static_assert(offsetof(VxlkAuthCapability, loginWithoutCredentials) == 802);
static_assert(offsetof(VxlkAuthCapability, middleServerRevision) == 804);

// The range of a file-information query (24 bytes).
struct VxlkRangeRequest {
  int32_t zero0;
  int32_t first;  // 1
  int32_t count;
  int32_t reserved[2];
  int32_t zero20;
};
static_assert(sizeof(VxlkRangeRequest) == 24);

// The printer's encryption setting (64 bytes).
struct VxlkEncryptionSetting {
  char type[32];  // "FactoryDefault", "UserDefined" or "Unidentified"
  char passphrase[32];
};
static_assert(sizeof(VxlkEncryptionSetting) == 64);

// The device's file list as the file query fills it (388 bytes): the count, two bytes of
// padding, then up to eight 48-byte entries: the stamp number, a valid byte and the UTF-8 name
// (43 bytes, zero-terminated when shorter).
constexpr int kVxlkFileEntries = 8;
constexpr size_t kVxlkFileNameBytes = 43;
struct VxlkFileInfoEntry {
  int32_t number;
  uint8_t valid;
  char name[kVxlkFileNameBytes];
};
static_assert(sizeof(VxlkFileInfoEntry) == 48);
struct VxlkFileInfoList {
  int16_t count;
  uint8_t padding[2];
  VxlkFileInfoEntry entries[kVxlkFileEntries];
};
static_assert(sizeof(VxlkFileInfoList) == 388);
#pragma pack(pop)

// Login kinds of the login record.
#define VXLK_LOGIN_NAMED_USER 0
#define VXLK_LOGIN_OTHER 2

// The login record (28 bytes on the 32-bit layout; here its pointers are native). Every text is
// UTF-8 and zero-terminated.
struct VxlkLoginRecord {
  int32_t kind;
  const char* userName;
  const char* userPassword;
  const char* accountName;
  const char* accountPassword;
  uint16_t serverNumber;
  uint8_t reserved[2];
  const char* empty;
};

// The middle-server answer list (native pointers): the header text, the entry count (at most
// ten) and per entry the field id, the value count (0 or 1) and twenty value pointers of which
// only the first is used.
constexpr int kVxlkAnswerEntries = 10;
constexpr int kVxlkAnswerValues = 20;
struct VxlkAnswerEntry {
  char* fieldId;
  int16_t valueCount;
  char* values[kVxlkAnswerValues];
};
struct VxlkAnswerList {
  char* header;
  int16_t count;
  VxlkAnswerEntry entries[kVxlkAnswerEntries];
};

// The 19 entry points in the order the caller binds them.
typedef int (*VxlkConfigurationCheckProc)(double version, double base, const char* address, VxlkConfiguration* out);
typedef void (*VxlkAccessWarmUpProc)();
typedef VxlkHandle (*VxlkAccessInitProc)(double version, int32_t zero1, int32_t zero2, const char* address,
                                          uint16_t port, uint8_t connectionFlag);
typedef void (*VxlkAccessEndProc)(VxlkHandle h);
typedef const char* (*VxlkGetErrorDetailProc)(VxlkHandle h);
typedef int (*VxlkGetAuthCapabilityProc)(VxlkHandle h, VxlkAuthCapability* out);
typedef int (*VxlkLoginProc)(VxlkHandle h, const VxlkLoginRecord* login, const char* answerHeader,
                             const VxlkAnswerList* answers);
typedef void (*VxlkLogoutProc)(VxlkHandle h);
typedef int (*VxlkGetEncryptionProc)(VxlkHandle h, VxlkEncryptionSetting* out);
typedef int (*VxlkGetEncryptionForDriverProc)(VxlkHandle h, const char* driverPassword, VxlkEncryptionSetting* out);
typedef int (*VxlkGetPermanentProc)(VxlkHandle h, int32_t selector, void* out);
typedef int (*VxlkGetPermanentForDriverProc)(VxlkHandle h, const char* driverPassword, int32_t selector, void* out);
typedef int (*VxlkGetFileInfoProc)(VxlkHandle h, int32_t selector, const VxlkRangeRequest* range, void* out);
typedef int (*VxlkGetFileInfoForDriverProc)(VxlkHandle h, const char* driverPassword, int32_t selector,
                                            const VxlkRangeRequest* range, void* out);
typedef int (*VxlkGetMiddleServerSettingProc)(VxlkHandle h, const char* languageCode, void* out);
// Bound and never called.
typedef int (*VxlkUnusedProc)(VxlkHandle h, void* out);
