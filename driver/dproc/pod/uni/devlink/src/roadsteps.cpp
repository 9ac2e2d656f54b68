/*
 * Supplies the steps for loading device data into the print settings and the property sheet:
 * finding the connection, reading the encryption passphrase, overlays and header/footer data, and
 * keeping the middle-server input screen current. The device reads choose between the driver
 * password and a user login through IsDriverPasswordMode. Passphrases are enciphered again before
 * they reach DevOption, and plain copies are wiped.
 */
#include "roadsteps.h"

#include <cstring>

#include "attach.h"
#include "authstore.h"
#include "controlinfo.h"
#include "ddprocbind.h"
#include "printerconnection.h"
#include "uicipher.h"
#include "vxlkversion.h"

namespace {
constexpr int kPassphraseCipherBytes = 73;
constexpr size_t kPassphraseBytesKept = 20;
}  // namespace

// The address buffer must hold 64 bytes. The version stays 0 unless a connection was found.
RoadConnection ConnectRoad(LPCWSTR printerName, const DevOption* dev, BOOL allowUsb, char* address) {
  RoadConnection c = {};
  std::memset(address, 0, 64);
  c.code = QueryPrinterConnection(allowUsb, GetDDProcInst(), printerName, dev, &c.usb, address, 64);
  address[63] = 0;
  if (c.code == kConnectionFound) c.version = GetDeviceVxlkVersion(GetFeatureRecord(), dev, GetDeviceOptionTable());
  return c;
}

void SheetDriverUserPassword(const SheetUiState* state, char out[73]) {
  std::memset(out, 0, 73);
  if (!state) return;
  WideCharToMultiByte(1252, 0, state->deviceUser.szText, -1, out, 72, nullptr, nullptr);
  out[72] = 0;
}

// Compares without regard to case and returns the position plus one, or 0 for an unknown text.
// "UserDefined" is at index 1 and gives 2, the type that lets StoreEncryptionPassphrase switch the
// key on.
int ParseEncryptionSettingType(const char* type) {
  static const char* const kTypes[] = {"FactoryDefault", "UserDefined", "Unidentified"};
  // The device's type field is 32 bytes and may lack its terminator; a caller's text may be shorter.
  char text[33] = {};
  for (size_t n = 0; type && n < 32 && type[n]; ++n) text[n] = type[n];
  for (int i = 0; i < 3; ++i)
    if (lstrcmpiA(text, kTypes[i]) == 0) return i + 1;
  return 0;
}

int StoreEncryptionPassphrase(HANDLE printer, const char* passphrase, int type, DevOption* dev) {
  char buffer[kPassphraseCipherBytes + 1] = {};
  size_t n = 0;
  while (passphrase && n < kPassphraseBytesKept && passphrase[n]) ++n;
  std::memcpy(buffer, passphrase, n);
  // Enciphers in place, so buffer holds cipher text from here on. The input was cut to 20 bytes,
  // while the buffer leaves room for longer cipher text.
  int result = EncryptUiText(printer, buffer, kPassphraseCipherBytes);
  // On a result of 0 the old key bytes and length stay, but nEncryptionKey is still set to 0
  // below. Type 2 with a result of 24 stores length 24 and sets nEncryptionKey to 1.
  if (result != 0) {
    std::memcpy(dev->byEncryptionKey, buffer, sizeof dev->byEncryptionKey);
    dev->nEncryptionKeyLen = static_cast<int16_t>(result);
  }
  dev->nEncryptionKey = type == 2 && result > 0 ? 1 : 0;
  WipeSecret(buffer, sizeof buffer);
  return result;
}

void StorePassphraseAnswer(HANDLE printer, const VxlkEncryptionSetting& answer, DevOption* dev) {
  // The device's field may be full and unterminated; the extra zero byte ends the text.
  char phrase[sizeof answer.passphrase + 1] = {};
  std::memcpy(phrase, answer.passphrase, sizeof answer.passphrase);
  StoreEncryptionPassphrase(printer, phrase, ParseEncryptionSettingType(answer.type), dev);
  WipeSecret(phrase, sizeof phrase);
}

BOOL IsPassphraseWanted(const FeatureRecord* record, const DocDMode* block, const DevOption* dev,
                        const DeviceOptionTable* table) {
  if (!block) return FALSE;
  if (block->nOutputMethod == OUTPUT_SECURE_PRINT || IsUserAuthEnabled(record, dev, table) || IsAccountTrackEnabled(record, dev, table))
    return TRUE;
  return record && record->CopyProtect == 2 && block->bCopyProtect == 1 && block->nCSE_CopyProtectOp == COPY_PROTECT_PASSWORD_COPY;
}

void RunFirstUseLoads(HANDLE printer, SheetUiState* state, DocDMode* block, const DevOption* dev) {
  if (!state) return;
  DeviceSessionContext c = CurrentSessionContext();
  // The flags make each load run once per sheet state. They are set even if nothing could be read,
  // so a failed load is not tried again.
  if (!state->bPersonalInfoLoaded && block) {
    LoadPersonalInfo(printer, c.company, block, IsMiddleServerAuthEnabled(c.record, dev, c.table),
                     c.record ? c.record->InterimAuthenticSetting : 0, nullptr, c.record, dev, c.table);
    state->bPersonalInfoLoaded = 1;
  }
  if (!state->bMiddleServerLoaded && c.record && c.record->InterimAuthenticSetting) {
    if (ReadInterimUi(printer, c.company, &state->middleServerInput))
      WriteInterimUiTmp(printer, c.company, &state->middleServerInput);
    state->bMiddleServerLoaded = 1;
  }
}

InputScreenRefresh::InputScreenRefresh(HANDLE printer, SheetUiState* state)
    : printer_(printer), state_(state) {
  const FeatureRecord* record = GetFeatureRecord();
  active_ = state && record && record->InterimAuthenticSetting;
  // The flag is sampled before the synchronisation runs, so that Finish can tell a change from 0
  // to 1.
  if (active_ && !GetResetFlag(printer, CurrentSessionContext().company, &resetBefore_)) resetBefore_ = 0;
}

void InputScreenRefresh::Finish() {
  if (!active_) return;
  active_ = false;
  LPCWSTR company = CurrentSessionContext().company;
  DWORD count = 0, reset = 0;
  ReadMiddleServerUpdateCount(printer_, company, &count);
  if (!GetResetFlag(printer_, company, &reset)) reset = 0;
  // A rebuild need not raise the count: with an unchanged revision and a reset flag of 0,
  // SyncMiddleServerSetting rebuilds the screen and just sets the flag. Comparing the count alone
  // would miss that and leave the old input in the sheet.
  if (count != state_->dwMiddleServerUpdateCount || (resetBefore_ == 0 && reset == 1)) {
    state_->dwMiddleServerUpdateCount = count;
    ReadInterimUi(printer_, company, &state_->middleServerInput);
  }
}

BOOL ReadAndStorePassphrase(DeviceSession* s, HANDLE printer, const DocDMode* block, DevOption* dev,
                            const char* driverPassword, VxlkEncryptionSetting* answer) {
  DeviceSessionContext c = CurrentSessionContext();
  BOOL read;
  // The driver password replaces the login. The other path logs in unforced first, and a failed
  // login skips the read, so dev keeps its key.
  if (IsDriverPasswordMode(s))
    read = FetchPrinterEncryptionSettingForDriver(s, driverPassword ? driverPassword : "", answer);
  else
    read = LoginDeviceSession(FALSE, s, printer, block, dev, IsMiddleServerAuthEnabled(c.record, dev, c.table)) &&
           GetPrinterEncryptionSetting(s, answer);
  if (read) StorePassphraseAnswer(printer, *answer, dev);
  return read;
}

BOOL ReadSheetLists(DeviceSession* s, SheetUiState* state, bool headerFooter, bool overlays,
                    const char* driverPassword) {
  // Without driver mode the reads need a session that is already open and logged in as the device
  // requires, because the Get functions do neither.
  const bool driverMode = IsDriverPasswordMode(s);
  bool ok = true;
  if (headerFooter) {
    ok = driverMode ? FetchDeviceHeaderFooterSettingsForDriver(s, driverPassword, &state->deviceHeaderFooter)
                    : GetDeviceHeaderFooterSettings(s, &state->deviceHeaderFooter);
    state->bHeaderFooterValid = ok ? 1 : 0;
  }
  // A failed header/footer read skips the overlays and leaves their valid flag as it was.
  if (ok && overlays) {
    ok = driverMode ? FetchDeviceOverlayListForDriver(s, driverPassword, &state->deviceOverlayList)
                    : GetDeviceOverlayList(s, &state->deviceOverlayList);
    state->bDeviceOverlayListValid = ok ? 1 : 0;
  }
  return ok ? TRUE : FALSE;
}
