/*
 * Drives a device through the Vxlk library, with a heap-allocated DeviceSession carrying the
 * address, port, capability, access handle and login state from call to call. A session is created
 * and configured first, because opening access needs the port and connection flag that
 * configuration yields; capability reads, logins and queries then need the access handle.
 * Configuration and capability can be kept in a VxlkComRecord, so a later session given the same
 * record skips those device calls. Result codes pass through Step, which leaves the code and a
 * detail text in the session. VXLK_Cleanup ends whatever was reached and frees the session.
 */
#include "devicesession.h"

#include <cstdlib>
#include <cstring>

#include "attach.h"
#include "authstore.h"
#include "dlgutils.h"
#include "uicipher.h"
#include "vxlkcall.h"
#include "wstr.h"

namespace {

// The session's detail falls back to this text, so after a failed step it is never a null pointer.
const char kEmpty[] = "";

// Stores a step's result; a failure takes the library's detail text when the result is 4.
BOOL Step(DeviceSession* s, int result) {
  s->lastResult = result;
  if (result == VXLK_OK) return TRUE;
  const char* detail = nullptr;
  if (result == VXLK_DETAIL) detail = CallVxlk<VxlkGetErrorDetailProc>(Vxlk().GetErrorDetail, s->access);
  // The pointer is stored, not a copy of the text. A successful step returns earlier and leaves
  // the detail of an older failure in place, so read it only after a FALSE result.
  s->detail = detail ? detail : kEmpty;
  return FALSE;
}

struct TypeName {
  const char* text;
  WORD code;
};
const TypeName kAuthTypes[] = {{"None", kAuthNone}, {"Server", kAuthServer}, {"Device", kAuthDevice},
                               {"MiddleServer", kAuthMiddleServer}};
const TypeName kTrackTypes[] = {{"None", kTrackNone}, {"AccountPassword", kTrackAccountPassword},
                                {"Password", kTrackPassword}, {"OnWithUserAuthentication", kTrackWithUserAuthentication}};

// Matching is exact and case-sensitive. The result 0 stands for a text that is not in the table.
template <size_t N>
WORD CodeOf(const TypeName (&table)[N], const char* text, size_t size) {
  // strcmp needs a terminator. A field filled to its last byte has none, so it counts as unknown
  // instead of being read past its end.
  if (!memchr(text, 0, size)) return 0;
  for (const TypeName& t : table)
    if (std::strcmp(t.text, text) == 0) return t.code;
  return 0;
}

// The position of `optionKey` among the values of the device option `rowKey`, -1 when absent.
LONG OptionPosition(const DeviceOptionTable* table, LPCSTR rowKey, LPCSTR optionKey, LONG* slot) {
  LONG row = FindDeviceOptionRow(table, rowKey);
  // The row number is also used as the index into nDeviceOptionValue, so it has to lie below
  // DEVICE_OPTION_SLOTS before the caller may use it.
  if (row < 0 || row >= DEVICE_OPTION_SLOTS || !table[row].values) return -1;
  *slot = row;
  // The list of values has no count; an entry with an empty key ends it.
  for (LONG i = 0; table[row].values[i].head.key[0]; ++i)
    if (std::strcmp(table[row].values[i].head.key, optionKey) == 0) return i;
  return -1;
}

// A wide text into UTF-8 within `size` bytes.
void WideToUtf8(const WCHAR* text, size_t chars, char* out, int size) {
  std::memset(out, 0, static_cast<size_t>(size));
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  // The output is zeroed beforehand and one byte is held back, so the text stays terminated
  // although an explicit length makes the conversion write no terminator of its own.
  if (n) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out, size - 1, nullptr, nullptr);
  out[size - 1] = 0;
}

// A code-page 1252 text into UTF-8 within `size` bytes.
void AnsiToUtf8(const char* text, char* out, int size) {
  std::memset(out, 0, static_cast<size_t>(size));
  WCHAR wide[256] = {};
  // The length -1 makes the conversion include the terminator, so n is at least 1 even for an
  // empty text. A text that does not fit returns 0 and leaves the output empty.
  int n = MultiByteToWideChar(1252, 0, text, -1, wide, 255);
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size - 1, nullptr, nullptr);
  out[size - 1] = 0;
  // The wide copy may hold a password, so it is erased before the stack space is reused.
  WipeSecret(wide, sizeof wide);
}

// Deciphers a copy of a password field.
void DecryptCopy(HANDLE printer, const BYTE* field, int16_t length, int capacity, char* out) {
  // The output needs capacity + 1 bytes: the field may be full, and the extra zero byte terminates
  // it. The callers pass 82 bytes for a capacity of 81 and 74 for 73.
  std::memset(out, 0, static_cast<size_t>(capacity) + 1);
  std::memcpy(out, field, static_cast<size_t>(capacity));
  // Deciphering works in place, so a failure would leave cipher bytes in the output. Clearing it
  // makes a missing or unreadable password an empty text.
  if (length <= 0 || DecryptUiText(printer, out, length, capacity) <= 0) std::memset(out, 0, static_cast<size_t>(capacity) + 1);
}

// The login's texts, wiped when they go.
struct LoginTexts {
  // A UTF-16 unit takes at most three bytes in UTF-8, which gives the sizes: 81 * 3 = 243 for the
  // user fields, 13 * 3 = 39 for the account name and 73 * 3 = 219 for its password.
  char userName[243];
  char userPassword[243];
  char accountName[39];
  char accountPassword[219];
  uint16_t serverNumber;
  // Running in the destructor, the wipe also covers the early return in LoginDeviceSession.
  ~LoginTexts() { WipeSecret(this, sizeof *this); }
};

}  // namespace

// The values are asked for again on each call and nothing is kept here. The feature record can be
// null, so test it before use.
DeviceSessionContext CurrentSessionContext() {
  return {GetFeatureRecord(), GetDeviceOptionTable(), CompanyNameText(), GetDriverLanguageText()};
}

DeviceSession* CreateDeviceSession() {
  HMODULE module = GetVxlkInst();
  if (!module) return nullptr;
  // Zeroed memory matters: access and loggedIn start at 0, which is how VXLK_Cleanup knows that
  // there is nothing to log out of or end. It releases the session with free, so the allocation
  // has to stay in the calloc family.
  auto* s = static_cast<DeviceSession*>(std::calloc(1, sizeof(DeviceSession)));
  if (!s) return nullptr;
  s->module = module;
  s->detail = kEmpty;
  return s;
}

BOOL CheckDeviceConfiguration(DeviceSession* s, LPCSTR address, uint16_t defaultPort, uint8_t defaultFlag) {
  // A null address becomes an empty one, and lstrcpynA cuts a long address to fit with its
  // terminator.
  lstrcpynA(s->address, address ? address : "", kSessionAddressBytes);
  int result = CallVxlk<VxlkConfigurationCheckProc>(Vxlk().ConfigurationCheck, s->version, VXLK_CONFIGURATION_BASE,
                                                    static_cast<const char*>(s->address), &s->configuration);
  if (!Step(s, result)) {
    // When the check itself fails, the caller's defaults still leave the session with a port and
    // flag to connect with, although the result is FALSE.
    s->port = defaultPort;
    s->connectionFlag = defaultFlag;
    return FALSE;
  }
  s->port = s->configuration.port;
  s->connectionFlag = s->configuration.connectionFlag;
  // A device can answer and still refuse. The result is then FALSE too, but the port and flag are
  // the device's own, not the defaults.
  return s->configuration.refused == 0;
}

BOOL ConfigureDeviceSession(VxlkComRecord* record, DeviceSession* s, LPCSTR address) {
  // The held configuration is not compared with the address, so a record must stay with one
  // device. No refusal test is needed here, because a refused configuration never gets into the
  // slot.
  if (record && record->configurationHeld) {
    lstrcpynA(s->address, address ? address : "", kSessionAddressBytes);
    s->configuration = record->configurationSlot;
    s->port = s->configuration.port;
    s->connectionFlag = s->configuration.connectionFlag;
    return TRUE;
  }
  if (!CheckDeviceConfiguration(s, address, VXLK_DEFAULT_PORT, 0)) return FALSE;
  if (record) {
    record->configurationSlot = s->configuration;
    record->configurationHeld = 1;
  }
  return TRUE;
}

DeviceSession* OpenDeviceSession(double version, VxlkComRecord* record, LPCSTR address) {
  DeviceSession* s = CreateDeviceSession();
  if (!s) return nullptr;
  // The version must be set before configuring, since the configuration check passes it to the
  // library.
  s->version = version;
  if (!ConfigureDeviceSession(record, s, address)) {
    VXLK_Cleanup(s);
    return nullptr;
  }
  return s;
}

// Safe to repeat: an existing handle is kept, so callers simply put this in front of whatever
// needs access. The address, port and connection flag must already be in the session.
BOOL OpenDeviceAccess(DeviceSession* s) {
  if (s->access) return TRUE;
  s->access = CallVxlk<VxlkAccessInitProc>(Vxlk().AccessInit, s->version, 0, 0, static_cast<const char*>(s->address),
                                           s->port, s->connectionFlag);
  if (s->access) return TRUE;
  const char* detail = nullptr;
  // No access handle exists at this point, so the detail is requested with handle 0.
  if (s->lastResult == VXLK_DETAIL) detail = CallVxlk<VxlkGetErrorDetailProc>(Vxlk().GetErrorDetail, VxlkHandle{0});
  s->detail = detail ? detail : kEmpty;
  return FALSE;
}

BOOL GetAuthCapabilityCached(VxlkComRecord* record, DeviceSession* s) {
  // A held capability returns TRUE without opening access, so success here does not mean that
  // s->access is set. Code that goes on to talk to the device calls OpenDeviceAccess itself.
  if (record && record->capabilityHeld) {
    s->capability = record->capabilitySlot;
    return TRUE;
  }
  if (!OpenDeviceAccess(s)) return FALSE;
  if (!Step(s, CallVxlk<VxlkGetAuthCapabilityProc>(Vxlk().GetAuthCapability, s->access, &s->capability))) return FALSE;
  if (record) {
    record->capabilitySlot = s->capability;
    record->capabilityHeld = 1;
  }
  return TRUE;
}

WORD VXLK_GetAuthType(const DeviceSession* s) {
  return s ? CodeOf(kAuthTypes, s->capability.authType, sizeof s->capability.authType) : 0;
}

WORD GetAccountTrackType(const DeviceSession* s) {
  return s ? CodeOf(kTrackTypes, s->capability.accountTrackType, sizeof s->capability.accountTrackType) : 0;
}

// Translates the reported types into positions in the driver's option lists. FALSE means that
// neither type was recognised; TRUE can still mean that nothing changed, which the caller learns
// from changed.
BOOL ApplyDeviceAuthCapability(const DeviceSession* s, DevOption* dev, BOOL* changed) {
  if (changed) *changed = FALSE;
  if (!s || !dev) return FALSE;
  DeviceSessionContext c = CurrentSessionContext();
  const char* auth = nullptr;
  switch (VXLK_GetAuthType(s)) {
    case kAuthNone: auth = "DevUserAuthentic_Dis"; break;
    case kAuthServer: auth = "DevUserAuthentic_GeneralSV"; break;
    case kAuthDevice: auth = "DevUserAuthentic_Engin"; break;
    case kAuthMiddleServer:
      // The middle-server option is chosen only if the feature record enables it; otherwise user
      // authentication is set to the disabled option.
      auth = c.record && c.record->InterimAuthenticSetting ? "DevUserAuthentic_InterSV" : "DevUserAuthentic_Dis";
      break;
    default: break;
  }
  const char* track = nullptr;
  switch (GetAccountTrackType(s)) {
    case kTrackNone: track = "DevAccountTrack_Dis"; break;
    case kTrackAccountPassword:
    case kTrackPassword:
    // The three kinds of tracking share one option, so the difference between them is lost in dev.
    case kTrackWithUserAuthentication: track = "DevAccountTrack_Ena"; break;
    default: break;
  }
  if (!auth && !track) return FALSE;
  const struct {
    const char* row;
    const char* option;
  } wanted[] = {{"DevUserAuthentication", auth}, {"DevAccountTrack", track}};
  for (const auto& w : wanted) {
    if (!w.option) continue;
    LONG slot = -1;
    LONG position = OptionPosition(c.table, w.row, w.option, &slot);
    // An option that the table lacks is skipped, and an equal value is not reported as a change.
    // For example, with the row in slot 5 and the option at position 1, a stored 0 becomes 1 and
    // sets changed; a second call finds 1 and does nothing.
    if (position < 0 || dev->nDeviceOptionValue[slot] == position) continue;
    dev->nDeviceOptionValue[slot] = position;
    if (changed) *changed = TRUE;
  }
  return TRUE;
}

// Both sides must agree: the feature record has to enable the mode and the device's configuration
// has to offer the interface. The session must therefore be configured before this is asked.
BOOL IsDriverPasswordMode(const DeviceSession* s) {
  const FeatureRecord* record = GetFeatureRecord();
  return s && record && record->VXLKDriverUserPassword && s->configuration.driverPasswordInterface;
}

// The library receives one of three forms: a credential record, an answer list with its header, or
// neither. Access must already be open, as the handle is passed on unchecked.
BOOL DeviceSessionLogin(DeviceSession* s, BOOL accountOnly, int userKind, const char* userName, const char* userPassword,
                        const char* accountName, const char* accountPassword, uint16_t serverNumber,
                        const char* answerHeader, const VxlkAnswerList* answers) {
  VxlkLoginRecord login = {};
  const VxlkLoginRecord* passed = nullptr;
  // An account-only login to a device that reports loginWithoutCredentials sends no record at all,
  // so passed stays null.
  if (!(accountOnly && s->capability.loginWithoutCredentials)) {
    login.kind = userKind == 1 ? VXLK_LOGIN_NAMED_USER : VXLK_LOGIN_OTHER;
    login.userName = userName;
    login.userPassword = userPassword;
    login.accountName = accountName;
    login.accountPassword = accountPassword;
    login.serverNumber = serverNumber;
    login.empty = kEmpty;
    passed = &login;
  }
  int result;
  // Answers take the place of the credential record. If no answer list could be built, the login
  // falls back to the record and the header is dropped.
  if (answers && !accountOnly)
    result = CallVxlk<VxlkLoginProc>(Vxlk().Login, s->access, static_cast<const VxlkLoginRecord*>(nullptr), answerHeader, answers);
  else
    result = CallVxlk<VxlkLoginProc>(Vxlk().Login, s->access, passed, static_cast<const char*>(nullptr),
                                     static_cast<const VxlkAnswerList*>(nullptr));
  WipeSecret(&login, sizeof login);
  if (!Step(s, result)) return FALSE;
  s->loggedIn = 1;
  return TRUE;
}

BOOL DeviceSessionLoginAccountOnly(DeviceSession* s, const char* accountName, const char* accountPassword,
                                   uint16_t serverNumber) {
  return DeviceSessionLogin(s, TRUE, 0, kEmpty, kEmpty, accountName, accountPassword, serverNumber, nullptr, nullptr);
}

// Access is opened here when needed, but the capability must have been read before:
// loginWithoutCredentials is 0 in a fresh session and would send an unforced login down the wrong
// branch.
BOOL LoginDeviceSession(BOOL forced, DeviceSession* s, HANDLE printer, const DocDMode* block, const DevOption* dev,
                        BOOL middleServer) {
  if (!s || !block) return FALSE;
  DeviceSessionContext c = CurrentSessionContext();
  LoginTexts t;
  {
    char user[82], account[74];
    DecryptCopy(printer, block->byRecipientPassword, block->nRecipientPasswordLen, 81, user);
    DecryptCopy(printer, block->byDepartmentPassword, block->nDepartmentPasswordLen, 73, account);
    WideToUtf8(block->szRecipientUserName, 81, t.userName, sizeof t.userName);
    AnsiToUtf8(user, t.userPassword, sizeof t.userPassword);
    WideToUtf8(block->szDepartmentName, 13, t.accountName, sizeof t.accountName);
    AnsiToUtf8(account, t.accountPassword, sizeof t.accountPassword);
    WipeSecret(user, sizeof user);
    WipeSecret(account, sizeof account);
  }
  t.serverNumber = static_cast<uint16_t>(block->nServerSetting);
  const int blockKind = block->bRecipientUser;

  InterimUiRecord* stored = nullptr;
  VxlkAnswerList* answers = nullptr;
  const char* header = nullptr;
  BOOL result = FALSE;
  if (middleServer && blockKind == 1) {
    stored = static_cast<InterimUiRecord*>(std::calloc(1, sizeof(InterimUiRecord)));
    if (!stored || !ReadInterimUiTmp(printer, c.company, stored)) {
      std::free(stored);
      return FALSE;
    }
    // The record comes from storage, so its last byte is set to zero before the header is used as
    // a C string.
    stored->header[sizeof stored->header - 1] = 0;
    // The header points into the stored record, which therefore has to live until the login call
    // has returned.
    header = stored->header;
    answers = BuildMiddleServerAnswerList(printer, stored);
  }
  // Without dev these stay FALSE, and the clearing step below then empties the user and account
  // texts and zeroes the server number.
  BOOL userAuth = FALSE, accountTrack = FALSE, serverInUse = FALSE;
  if (dev) {
    userAuth = IsUserAuthEnabled(c.record, dev, c.table);
    accountTrack = IsAccountTrackEnabled(c.record, dev, c.table);
    if (c.record && c.record->AuthenticationServerSetting) {
      LPCSTR auth = SelectedDeviceOptionValue(c.table, dev, "DevUserAuthentication");
      serverInUse = auth && (std::strcmp(auth, "DevUserAuthentic_InterSV") == 0 ||
                             std::strcmp(auth, "DevUserAuthentic_GeneralSV") == 0);
    }
  }
  // Blanks the credentials that the current options do not use, so that leftovers in the print
  // settings are not sent to the device.
  auto clear = [&](bool clearUser) {
    if (clearUser) {
      std::memset(t.userName, 0, sizeof t.userName);
      std::memset(t.userPassword, 0, sizeof t.userPassword);
    }
    if (!accountTrack) {
      std::memset(t.accountName, 0, sizeof t.accountName);
      std::memset(t.accountPassword, 0, sizeof t.accountPassword);
    }
    if (!serverInUse) t.serverNumber = 0;
  };
  if (forced) {
    int kind = blockKind;
    // Account tracking alone still logs in as a named user. With blockKind 0, user authentication
    // off and tracking on, kind becomes 1, the user texts are cleared and the account texts are
    // sent.
    if (!userAuth && accountTrack) kind = 1;
    clear(kind == 0 || !userAuth);  // ClearUnusedLoginFields
    result = OpenDeviceAccess(s) && DeviceSessionLogin(s, FALSE, kind, t.userName, t.userPassword, t.accountName,
                                                       t.accountPassword, t.serverNumber, header, answers);
  } else {
    // An unforced login happens if the device needs no credentials or the block holds kind 1. For
    // other kinds the result stays FALSE and the device is not contacted.
    const bool withoutCredentials = s->capability.loginWithoutCredentials != 0;
    clear(withoutCredentials || !userAuth);
    if (withoutCredentials)
      result = OpenDeviceAccess(s) && DeviceSessionLoginAccountOnly(s, t.accountName, t.accountPassword, t.serverNumber);
    else if (blockKind == 1)
      result = OpenDeviceAccess(s) && DeviceSessionLogin(s, FALSE, 1, t.userName, t.userPassword, t.accountName,
                                                         t.accountPassword, t.serverNumber, header, answers);
  }
  // The wipe has to come before the free, because the memory cannot be touched afterwards.
  if (stored) WipeSecret(stored, sizeof *stored);
  std::free(stored);
  FreeMiddleServerAnswerList(answers);
  return result;
}

// Access stays open, so the same session can log in again.
void DeviceSessionLogout(DeviceSession* s) {
  if (s->loggedIn) CallVxlk<VxlkLogoutProc>(Vxlk().Logout, s->access);
  s->loggedIn = 0;
}

void VXLK_Cleanup(DeviceSession* s) {
  if (!s) return;  // nothing to end
  // The order is fixed: logging out still needs the access handle, and both calls read the
  // session, so it is freed last. The caller's pointer is invalid afterwards.
  if (s->loggedIn) CallVxlk<VxlkLogoutProc>(Vxlk().Logout, s->access);
  if (s->access) CallVxlk<VxlkAccessEndProc>(Vxlk().AccessEnd, s->access);
  std::free(s);
}

// Like the other Get functions below, this expects an open access handle and does not open one.
BOOL GetPrinterEncryptionSetting(DeviceSession* s, VxlkEncryptionSetting* answer) {
  return Step(s, CallVxlk<VxlkGetEncryptionProc>(Vxlk().GetPrinterEncryptionSetting, s->access, answer));
}

BOOL GetDeviceHeaderFooterSettings(DeviceSession* s, void* record) {
  return Step(s, CallVxlk<VxlkGetPermanentProc>(Vxlk().GetDevicePermanentSetting, s->access,
                                                int32_t{VXLK_SELECT_HEADER_FOOTER}, record));
}

namespace {
VxlkRangeRequest Range(int32_t count) {
  VxlkRangeRequest r = {};
  // Entries are numbered from 1, so Range(100) asks for entries 1 to 100.
  r.first = 1;
  r.count = count;
  return r;
}
}  // namespace

// The list is untyped, so the compiler cannot check that the caller passes the record type that
// belongs to this selection.
BOOL GetDeviceFileInfoList(DeviceSession* s, void* list) {
  VxlkRangeRequest range = Range(kVxlkFileEntries);
  return Step(s, CallVxlk<VxlkGetFileInfoProc>(Vxlk().GetFileInfo, s->access, int32_t{VXLK_SELECT_FILES},
                                               static_cast<const VxlkRangeRequest*>(&range), list));
}

BOOL GetDeviceOverlayList(DeviceSession* s, void* list) {
  VxlkRangeRequest range = Range(100);
  return Step(s, CallVxlk<VxlkGetFileInfoProc>(Vxlk().GetFileInfo, s->access, int32_t{VXLK_SELECT_OVERLAYS},
                                               static_cast<const VxlkRangeRequest*>(&range), list));
}

BOOL GetMiddleServerSettingRecord(DeviceSession* s, MsSettingRecord* record) {
  char language[32];
  FormatVxlkLanguageCode(language, sizeof language);
  return Step(s, CallVxlk<VxlkGetMiddleServerSettingProc>(Vxlk().GetMiddleServerSetting, s->access,
                                                          static_cast<const char*>(language), static_cast<void*>(record)));
}

// The ForDriver variants send a password with the request itself, where the plain variants pass
// just the handle.
BOOL GetPrinterEncryptionSettingForDriver(DeviceSession* s, const char* password, VxlkEncryptionSetting* answer) {
  return Step(s, CallVxlk<VxlkGetEncryptionForDriverProc>(Vxlk().GetPrinterEncryptionSettingForDriver, s->access,
                                                          password, answer));
}

BOOL GetDeviceHeaderFooterSettingsForDriver(DeviceSession* s, const char* password, void* record) {
  return Step(s, CallVxlk<VxlkGetPermanentForDriverProc>(Vxlk().GetDevicePermanentSettingForDriver, s->access, password,
                                                         int32_t{VXLK_SELECT_HEADER_FOOTER}, record));
}

BOOL GetDeviceOverlayListForDriver(DeviceSession* s, const char* password, void* list) {
  VxlkRangeRequest range = Range(100);
  return Step(s, CallVxlk<VxlkGetFileInfoForDriverProc>(Vxlk().GetFileInfoForDriver, s->access, password,
                                                        int32_t{VXLK_SELECT_OVERLAYS},
                                                        static_cast<const VxlkRangeRequest*>(&range), list));
}

BOOL GetDeviceFileInfoListForDriver(DeviceSession* s, const char* password, void* list) {
  VxlkRangeRequest range = Range(kVxlkFileEntries);
  return Step(s, CallVxlk<VxlkGetFileInfoForDriverProc>(Vxlk().GetFileInfoForDriver, s->access, password,
                                                        int32_t{VXLK_SELECT_FILES},
                                                        static_cast<const VxlkRangeRequest*>(&range), list));
}

// The Fetch functions open access on demand but do not log in. If access fails, the query is not
// sent and the output is not filled.
BOOL FetchPrinterEncryptionSettingForDriver(DeviceSession* s, const char* password, VxlkEncryptionSetting* answer) {
  return OpenDeviceAccess(s) && GetPrinterEncryptionSettingForDriver(s, password, answer);
}
BOOL FetchDeviceHeaderFooterSettingsForDriver(DeviceSession* s, const char* password, void* record) {
  return OpenDeviceAccess(s) && GetDeviceHeaderFooterSettingsForDriver(s, password, record);
}
BOOL FetchDeviceOverlayListForDriver(DeviceSession* s, const char* password, void* list) {
  return OpenDeviceAccess(s) && GetDeviceOverlayListForDriver(s, password, list);
}
BOOL FetchDeviceFileInfoListForDriver(DeviceSession* s, const char* password, void* list) {
  return OpenDeviceAccess(s) && GetDeviceFileInfoListForDriver(s, password, list);
}
