/*
 * Carries out the checks made when a print job starts: user authentication, the secure-print
 * prompt and the storing of key and option data for the user. The caller gets a table of
 * operations from DefaultPrintStartOperations; most are small adapters that unpack a
 * PrintStartContext and add the shared state of Plugin(). The dialogs come from the user-interface
 * library and the device checks from its bound entry points, and both may be absent. Dialogs and
 * checks edit the caller's private block and device-option block in place, so later steps see what
 * earlier ones changed.
 */
#include "printstart.h"

#include <cstring>
#include <string>
#include <vector>

#include "authrules.h"
#include "authstore.h"
#include "deviceoptions.h"
#include "devicesession.h"
#include "docevent_steps.h"
#include "featurerecord.h"
#include "modelmessages.h"
#include "pluginmodule.h"
#include "previewlaunch.h"
#include "printeraddress.h"
#include "userauthentic.h"
#include "usersettingsecurity.h"
#include "wingdi.h"
#include "winnls.h"
#include "winspool.h"
#include "winuser.h"

namespace {

constexpr DWORD kAddressBytes = 260;
constexpr DWORD kBoxTextChars = 260;  // a composed box text is cut to 259 characters
constexpr DWORD kModelTextBytes = 260;
constexpr DWORD kOptionIdListBytes = 260;
// The answer of PromptUserSettingSecurity when no dialog was opened, because the library did not
// load or the dialog was not needed.
constexpr int kNotShown = 5;

constexpr LONG kMessageCaption = 8;
constexpr LONG kMessageVerifyFailed = 442;  // second line when the check fails without a dialog
constexpr LONG kMessageRetry = 350;         // second line of the retry question

// The entry points and exports are kept untyped and cast to these types, so each signature must
// match the library's function exactly.
typedef int (*IsCommunicateProc)(HANDLE, DevOption*, VxlkComRecord*, LPCSTR, WORD*);
typedef int (*VerifyAndEncryptKeyProc)(HANDLE, LPCSTR, VxlkComRecord*, DocDMode*, DevOption*, LPSTR, int, BOOL);
typedef int (*GetEncryptionKeyProc)(HANDLE, LPCSTR, VxlkComRecord*, DocDMode*, DevOption*);
typedef INT_PTR (*UserAuthenticPopupProc)(const UserAuthenticArgs*);
typedef INT_PTR (*UserSettingSecurityPopupProc)(const UserSettingSecurityArgs*);

// One authentication-type text of the device and its number.
struct AuthTypeName {
  const char* text;
  DWORD type;
};
constexpr AuthTypeName kAuthTypeNames[] = {
    {"None", kAuthNone}, {"Server", kAuthServer}, {"Device", kAuthDevice}, {"MiddleServer", kAuthMiddleServer}};

std::u16string Message(LONG number) {
  LPCWSTR text = GetModelMessageById(number);
  return text ? std::u16string(text) : std::u16string();
}

// "%s\n%s" of two texts, cut to the box buffer's 259 characters.
std::u16string BoxText(const std::u16string& first, const std::u16string& second) {
  // Two texts of 200 and 100 characters make 301 with the line feed and lose their last 42.
  std::u16string text = first + u"\n" + second;
  if (text.size() > kBoxTextChars - 1) text.resize(kBoxTextChars - 1);
  return text;
}

// The device's text of a failed check (its error code with the model text the entry filled in);
// empty when the model has none.
std::u16string VerifyFailureText(int code, const char* model) {
  LPCWSTR text = GetModelMessage(code, model);
  return text ? std::u16string(text) : std::u16string();
}

// Sends the private block, the device-option block and the holder of the printer handle to an
// export of QXVUIPRC; 2 when the library lacks it.
template <class Proc, class Args>
int CallPopup(HMODULE ui, const char* name, const Args& args) {
  // A missing library or export counts as a cancelled dialog, so a dialog that cannot be shown is
  // never taken for consent.
  auto popup = ui ? reinterpret_cast<Proc>(GetProcAddress(ui, name)) : nullptr;
  return popup ? (int)popup(&args) : kPopupCancelled;
}

BOOL WriteDwordValue(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace

// On true the caller owns the key and must close it with RegCloseKey. The path depends on the
// printer and the vendor name, so each printer has its own values.
bool OpenPrinterUserKey(HANDLE printer, HKEY* key) {
  WCHAR path[kAuthPathChars];
  if (!BuildAuthStoreKeyPath(printer, Plugin().vendorName, path)) return false;
  return OpenUserRegKey(TRUE, path, key, KEY_ALL_ACCESS) == ERROR_SUCCESS;
}

DWORD AuthTypeOfText(const char* text, size_t capacity) {
  if (!text) return kAuthUnknown;
  // The bounded length comes first because strcmp below relies on a terminator inside the field.
  // The match is exact and case-sensitive: "Device" gives kAuthDevice, "device" gives
  // kAuthUnknown.
  const size_t length = strnlen(text, capacity);
  if (length == capacity) return kAuthUnknown;  // not terminated in its field
  for (const AuthTypeName& name : kAuthTypeNames)
    if (std::strcmp(text, name.text) == 0) return name.type;
  return kAuthUnknown;
}

// A null block reads as switched off, here and in the next function.
LONG GetAuthVerifySwitch(const DevOption* devOption) { return devOption ? devOption->nVerifyAuthentic : 0; }
LONG GetAuthDialogSwitch(const DevOption* devOption) { return devOption ? devOption->nPopupAuthenticDlg : 0; }

// Any failure leaves an empty string, which RunPrintStartAuthentication takes as "no address" and
// which turns its device check off. Source 0 looks the address up by the printer's name, source 2
// uses the typed one, and other values give no address.
void GetPrinterAddressText(HANDLE printer, const DevOption* devOption, char* out, DWORD size) {
  if (!out || size == 0) return;
  std::memset(out, 0, size);
  if (!devOption) return;
  if (devOption->byDestCustomize == 0) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (!needed) return;
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return;
    // The name points into info, so it is valid only while that buffer lives.
    LPCWSTR name = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPrinterName;
    DWORD length = 0;
    if (!name || !GetPrinterIPAddressByName(name, out, size, &length)) std::memset(out, 0, size);
    out[size - 1] = 0;
  } else if (devOption->byDestCustomize == 2) {
    // One character longer than the field, so a typed address that fills the field is still
    // terminated.
    WCHAR typed[sizeof devOption->szDestAddress / sizeof(WCHAR) + 1] = {};
    std::memcpy(typed, devOption->szDestAddress, sizeof devOption->szDestAddress);
    // For a size of 260 the room is 259, which leaves the last byte for the terminator; a size of
    // 1 gives 0 and skips the conversion.
    const int room = (int)(size - 1 < kAddressBytes - 1 ? size - 1 : kAddressBytes - 1);
    // The conversion answers 0 when the text and its terminator do not fit, and the address is
    // then emptied instead of being cut to a different one.
    if (room > 0 && WideCharToMultiByte(CP_ACP, 0, typed, -1, out, room, nullptr, nullptr) == 0)
      std::memset(out, 0, size);
    out[room] = 0;
  }
}

int ShowUserAuthenticationPopup(HANDLE printer, DocDMode* block, DevOption* devOption, HMODULE ui,
                                BOOL middleServer, VxlkComRecord* link) {
  // The handle goes by address and points at this function's parameter, so the dialog may use it
  // only during the call.
  const UserAuthenticArgs args{block, devOption, &printer, link};
  return CallPopup<UserAuthenticPopupProc>(
      ui, middleServer ? "Popup_MiddleServerAuthenticDlg" : "Popup_UserAuthenticDlg", args);
}

int ShowUserSettingSecurityPopup(HANDLE printer, DocDMode* block, DevOption* devOption, HMODULE ui) {
  const UserSettingSecurityArgs args{block, devOption, &printer};
  return CallPopup<UserSettingSecurityPopupProc>(ui, "Popup_UserSettingSecurityDlg", args);
}

BOOL IsUserSettingSecurityNeeded(HANDLE printer, const DevOption* devOption, const DocDMode* block) {
  const PluginModule& m = Plugin();
  if (!devOption || !block) return FALSE;
  // With the switch at 1, secure print chosen by the user or forced by the device is enough. In
  // other cases the result is that of IsSecurePrintEntryMissing, so the dialog can be needed with
  // the switch off too.
  if (devOption->nPopupUserSettingDlg == 1 &&
      (block->nOutputMethod == OUTPUT_SECURE_PRINT || IsSecurePrintForced(m.record, devOption, m.deviceOptions, printer)))
    return TRUE;
  return IsSecurePrintEntryMissing(printer, m.record, devOption, m.deviceOptions, block);
}

int PromptUserSettingSecurity(HANDLE printer, HDC dc, DevOption* devOption, DocDMode* block) {
  // QXVUIPRC is the file of that name beside the plug-in, whatever the plug-in's own file is called.
  HMODULE ui = LoadUiLibrary();
  if (!ui) return kNotShown;
  int result = kNotShown;
  if (IsUserSettingSecurityNeeded(printer, devOption, block)) {
    {
      // The block the driver core takes over keeps a checksum that matches it, as it had one.
      DModeChecksumKeeper checksum(block);
      // Set before the dialog opens, so the dialog already sees a secure-print job even where the
      // user had not chosen one.
      block->nOutputMethod = OUTPUT_SECURE_PRINT;
      result = ShowUserSettingSecurityPopup(printer, block, devOption, ui);
    }
    // Only a confirmed block is sent to the driver. The inner scope has ended by now, so the
    // checksum keeper is gone before the block is read.
    if (result == kPopupConfirmed)
      ExtEscape(dc, kEscapeUserSettingSecurity, (int)sizeof(DocDMode), reinterpret_cast<LPCSTR>(block), 0, nullptr);
  }
  // The dialog's code is in this library, so it is freed only after the dialog has returned.
  FreeLibrary(ui);
  return result;
}

BOOL IsEncryptionKeyNeeded(const DocDMode* block, const DevOption* devOption) {
  const PluginModule& m = Plugin();
  // The model must support the key at all; after that one of user authentication, account track or
  // secure print is enough.
  if (!m.record || !m.record->EncryptionKey || !block) return FALSE;
  return IsUserAuthEnabled(m.record, devOption, m.deviceOptions) ||
         IsAccountTrackEnabled(m.record, devOption, m.deviceOptions) || block->nOutputMethod == OUTPUT_SECURE_PRINT;
}

BOOL StoreEncryptionKeyValues(HANDLE printer, const DevOption* devOption) {
  if (!devOption) return FALSE;
  HKEY key = nullptr;
  if (!OpenPrinterUserKey(printer, &key)) return FALSE;
  // The values are written in this order and the first failure stops the rest, so FALSE can leave
  // some of them already changed. The cast through LONG keeps the sign, so -1 is stored as
  // 0xFFFFFFFF.
  BOOL ok = WriteDwordValue(key, u"EncryptionKeyChk", (DWORD)(LONG)devOption->nEncryptionKey) &&
            RegSetValueExW(key, u"EncryptionKeyData", 0, REG_BINARY, devOption->byEncryptionKey,
                           sizeof devOption->byEncryptionKey) == ERROR_SUCCESS &&
            WriteDwordValue(key, u"EncryptionKeyLen", (DWORD)(LONG)devOption->nEncryptionKeyLen);
  RegCloseKey(key);
  return ok;
}

BOOL StoreOptionIdList(HANDLE printer, const DevOption* devOption) {
  if (!devOption) return FALSE;
  // Ties the stored size to the slots: 260 bytes are 65 numbers, one for the count and 64 for the
  // values.
  static_assert(kOptionIdListBytes == sizeof(int32_t) * (DEVICE_OPTION_SLOTS + 1));
  int32_t list[kOptionIdListBytes / sizeof(int32_t)] = {};
  const int32_t count = devOption->nDeviceOptionCount;
  list[0] = count;
  // The count in front is stored as it stands, while the copy is held to the slots: 3 fills
  // entries 1 to 3 and leaves the rest zero, 70 copies 64 values and -1 copies none.
  const int32_t stored = count < 0 ? 0 : count > DEVICE_OPTION_SLOTS ? DEVICE_OPTION_SLOTS : count;
  for (int32_t i = 0; i < stored; ++i) list[i + 1] = devOption->nDeviceOptionValue[i];
  HKEY key = nullptr;
  if (!OpenPrinterUserKey(printer, &key)) return FALSE;
  const BOOL ok = RegSetValueExW(key, u"OptionIdList", 0, REG_BINARY, reinterpret_cast<const BYTE*>(list),
                                 sizeof list) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Works in stages: gather the address and the rules, learn the device's authentication type, drop
// a remembered user that no longer fits, then ask or check, and last fetch the key.
// kPopupConfirmed lets the job go on. The entry points must have been bound before the call; those
// left null are worked around.
int RunPrintStartAuthentication(const BYTE*, VxlkComRecord* link, const FeatureRecord* record,
                                DevOption* devOption, const DeviceOptionRow* table, HMODULE ui, HANDLE printer,
                                LPCWSTR vendor, DocDMode* block) {
  const UiProcedureEntries& entries = Plugin().ui;
  auto isCommunicate = reinterpret_cast<IsCommunicateProc>(entries.Bidi_PrintStart_IsCommunicate);
  auto verify = reinterpret_cast<VerifyAndEncryptKeyProc>(entries.Bidi_PrintStart_VerifyAndEncryptKey);
  auto fetchKey = reinterpret_cast<GetEncryptionKeyProc>(entries.Bidi_PrintStart_GetEncryptionKey);
  if (!devOption || !block) return kPopupCancelled;

  int result = kPopupConfirmed;
  bool verified = false;
  const std::u16string caption = Message(kMessageCaption);
  const std::u16string verifyFailed = Message(kMessageVerifyFailed);
  const std::u16string retry = Message(kMessageRetry);

  char address[kAddressBytes];
  GetPrinterAddressText(printer, devOption, address, kAddressBytes);
  const BOOL userAuth = IsUserAuthEnabled(record, devOption, table);
  const BOOL accountTrack = IsAccountTrackEnabled(record, devOption, table);
  const BOOL middleServer = IsMiddleServerAuthEnabled(record, devOption, table);
  // Without an address the device cannot be checked, so the switch then counts as off.
  const bool verifySwitch = address[0] != 0 && GetAuthVerifySwitch(devOption) != 0;
  const bool dialogSwitch = GetAuthDialogSwitch(devOption) != 0;

  // The device's check of the user's entries: 0 when they stand, else the device's error code
  // with the model text in `model`. Without the entry point the check cannot be made and counts
  // as a device that cannot be reached.
  char model[kModelTextBytes];
  auto check = [&]() -> int {
    // Cleared before each check so that the text of an earlier attempt cannot show up with a later
    // error code.
    std::memset(model, 0, sizeof model);
    if (!verify) return 1;
    const int code = verify(printer, address, link, block, devOption, model, (int)sizeof model, middleServer);
    model[sizeof model - 1] = 0;
    return code;
  };

  if (userAuth || accountTrack) {
    BYTE storedType = 0;
    // A value that cannot be read counts as 0, for the type as for the count below.
    if (!ReadAuthType(printer, vendor, &storedType)) storedType = 0;
    DWORD lastCount = 0;
    if (!ReadMiddleServerLastUpdateCount(printer, vendor, &lastCount)) lastCount = 0;

    DWORD authType = kAuthUnknown;
    if (link) {
      // The device is asked directly only when verification and automatic acquisition are off and
      // the dialog is on.
      if (devOption->nVerifyAuthentic == 0 && devOption->nPopupAuthenticDlg == 1 &&
          devOption->nAutoAcquisition == 0 && isCommunicate) {
        WORD answered = kAuthUnknown;
        isCommunicate(printer, devOption, link, address, &answered);
        authType = answered;
      }
      // A held capability record overrides the answer above, even when its text is not recognised
      // and gives kAuthUnknown.
      if (link->capabilityHeld && link->capability)
        authType = AuthTypeOfText(link->capability->authType, sizeof link->capability->authType);
    }

    if (record && record->InterimAuthenticSetting) {
      // Clears the user type in the block and in the store together, so that the two do not
      // disagree about the remembered user.
      auto dropStoredUser = [&] {
        block->bRecipientUser = 0;
        WriteAuthUserType(printer, vendor, 0);
      };
      // A remembered middle-server user lasts as long as the update count. With a last count of 4
      // and a current count of 5 the user is dropped and 5 is recorded; with 5 and 5 nothing
      // happens. A count that cannot be read is taken as 0.
      if (storedType == kAuthMiddleServer && middleServer) {
        DWORD count = 0;
        if (!ReadMiddleServerUpdateCount(printer, vendor, &count)) count = 0;
        if (count != lastCount) {
          dropStoredUser();
          WriteMiddleServerLastUpdateCount(printer, vendor, count);
        }
      } else if (storedType == kAuthMiddleServer) {
        // The middle server is no longer in use, but the user is dropped only once the device's
        // type is known.
        if (authType != kAuthUnknown) dropStoredUser();
      } else if (middleServer) {
        // First job after a change to the middle server: the old user does not apply, and the
        // current count becomes the mark for later comparisons. If it cannot be read, the last
        // count stays.
        dropStoredUser();
        DWORD count = lastCount;
        if (!ReadMiddleServerUpdateCount(printer, vendor, &count)) count = lastCount;
        WriteMiddleServerLastUpdateCount(printer, vendor, count);
      }
      // The stored type follows the device only with automatic acquisition on and a known answer;
      // numbers outside the range from server to middle server are stored as kAuthNone.
      if (devOption->nAutoAcquisition != 0 && authType != kAuthUnknown)
        WriteAuthType(printer, vendor,
                      authType >= kAuthServer && authType <= kAuthMiddleServer ? authType : (DWORD)kAuthNone);
    }

    if (dialogSwitch) {
      // Repeats until the user cancels, the entries pass the check, no check is possible, or the
      // user answers No to the retry question.
      for (;;) {
        if (ShowUserAuthenticationPopup(printer, block, devOption, ui, middleServer, link) != kPopupConfirmed) {
          result = kPopupCancelled;
          break;
        }
        result = kPopupConfirmed;
        // Without a check the entries are accepted as typed, and verified stays false so that the
        // key is fetched at the end.
        if (!verifySwitch || !link) break;
        const int code = check();
        if (code == 0) {
          verified = true;
          break;
        }
        const std::u16string text = VerifyFailureText(code, model);
        if (text.empty()) continue;  // asked again at once
        const std::u16string box = BoxText(text, retry);
        // Only No ends the loop; Yes opens the dialog again.
        if (MessageBoxW(GetActiveWindow(), box.c_str(), caption.c_str(), MB_YESNO | MB_ICONINFORMATION) == IDNO) {
          result = kPopupCancelled;
          break;
        }
      }
    } else if (verifySwitch && link) {
      // With the dialog off there is one attempt and no retry. A failure cancels the job even when
      // the model has no text to show for it.
      const int code = check();
      if (code == 0) {
        verified = true;
      } else {
        result = kPopupCancelled;
        const std::u16string text = VerifyFailureText(code, model);
        if (!text.empty()) {
          const std::u16string box = BoxText(text, verifyFailed);
          MessageBoxW(GetActiveWindow(), box.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        }
      }
    }
  }

  // Also reached when neither user authentication nor account track is on. A successful check
  // makes this call unnecessary, and its own answer does not change the result.
  if (result == kPopupConfirmed && !verified && fetchKey) fetchKey(printer, address, link, block, devOption);
  return result;
}

namespace {

// The adapters from here on give the functions above the one parameter that the operation table
// calls with. The session is an untyped pointer and must be a VxlkComRecord or null.
int RunAuthenticationOf(const PrintStartContext& c) {
  const PluginModule& m = Plugin();
  return RunPrintStartAuthentication(c.authCapability, static_cast<VxlkComRecord*>(c.session), m.record, c.devOption,
                                     m.deviceOptions, c.uiLibrary, c.printer, m.vendorName, c.block);
}
int PromptUserSettingSecurityOf(const PrintStartContext& c) {
  return PromptUserSettingSecurity(c.printer, c.dc, c.devOption, c.block);
}
BOOL IsUserSettingSecurityNeededOf(const PrintStartContext& c) {
  return IsUserSettingSecurityNeeded(c.printer, c.devOption, c.block);
}
BOOL IsEncryptionKeyNeededOf(const PrintStartContext& c) { return IsEncryptionKeyNeeded(c.block, c.devOption); }
// The result is dropped, so a failed store does not stop the job; the same holds for the option
// list below.
void StoreEncryptionKeyValuesOf(const PrintStartContext& c) { StoreEncryptionKeyValues(c.printer, c.devOption); }
void StoreOptionIdListOf(const PrintStartContext& c) { StoreOptionIdList(c.printer, c.devOption); }

}  // namespace

PrintStartOperations DefaultPrintStartOperations() {
  // Value-initialised, so an operation that is not assigned below is null and not a stray pointer.
  PrintStartOperations operations{};
  operations.runAuthentication = RunAuthenticationOf;
  operations.promptUserSettingSecurity = PromptUserSettingSecurityOf;
  operations.isUserSettingSecurityNeeded = IsUserSettingSecurityNeededOf;
  operations.isEncryptionKeyNeeded = IsEncryptionKeyNeededOf;
  operations.storeEncryptionKeyValues = StoreEncryptionKeyValuesOf;
  operations.storeOptionIdList = StoreOptionIdListOf;
  // The preview counts as installed when the .NET Framework check succeeds; the presence of the
  // preview program itself is not tested by it.
  operations.isPreviewInstalled = IsNetFrameworkInstalled;
  operations.launchPreview = LaunchPreview;
  return operations;
}
