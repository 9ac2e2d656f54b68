// The functions through which QXVPSUIP asks the device for its state: when a printer is
// initialised, when a document or printer property sheet opens, and at print start. Each opens
// its own device session and frees it before it returns; none shows a message.
#include <cstring>

#include "attach.h"
#include "authstore.h"
#include "ddprocbind.h"
#include "deviceinformation.h"
#include "exportdecl.h"
#include "printerconnection.h"
#include "vxlkversion.h"
#include "roadsteps.h"
#include "uicipher.h"
#include "vxlkcall.h"
#include "drvuserpass.h"

namespace {

// Answer of Bidi_PrnterEvent_Initialize when the printer's connection was found but no usable
// session came of it: the session did not open, access to the device failed, or the middle server
// setting could not be synchronised.
constexpr int kNoDeviceSession = 15;

// The wants of the document sheet: header/footer settings and the device's overlay list.
bool WantsHeaderFooter(const DocDMode* block) { return block && block->bHeadFooter; }
// Both conditions must hold: a record whose Overlay_DlgType is 2 and a block set to
// OVERLAY_DEVICE_PRINT. A null record or block counts as no want, so callers need not test them
// first.
bool WantsOverlays(const FeatureRecord* record, const DocDMode* block) {
  return record && block && record->Overlay_DlgType == 2 && block->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT;
}

// The sheet exports' shared part; `document` reads the lists, the printer form the passphrase.
int SheetInit(HANDLE printer, LPCWSTR name, VxlkComRecord* record, DevOption* dev, SheetUiState* state,
              DocDMode* block, bool document, DWORD* firstChange, DWORD* secondChange, DWORD* passphraseStored) {
  if (!dev || !state) return kConnectionMissingArgument;
  DeviceSessionContext c = CurrentSessionContext();
  // Cleared before the connection is tried, so an address from an earlier call does not stay in
  // the state.
  std::memset(state->szPrinterAddress, 0, sizeof state->szPrinterAddress);
  RoadConnection road = ConnectRoad(name, dev, TRUE, state->szPrinterAddress);
  if (road.code != kConnectionFound) return road.code;
  if (!road.usb)
    VXLK_AccessWarmUp();
  else if (document)
    state->bDeviceOnUsb = 1;
  BOOL optionsChanged = FALSE, traysChanged = FALSE;
  CollectDeviceInformation(kDeviceInfoGroups, 0, road.usb, state->szPrinterAddress, GetDDProcInst(), name, TRUE, TRUE,
                           c.record, c.table, GetMediaTypeLists(), dev, &optionsChanged, &traysChanged,
                           document ? FALSE : TRUE);
  // Both changes are reported ahead of the session part, so the caller has them even for a USB
  // printer or when no session opens.
  if (firstChange) *firstChange = optionsChanged ? 1 : 0;
  if (secondChange) *secondChange = traysChanged ? 1 : 0;
  // A USB printer, or one whose version is 0.0, gets no session here: the information collected
  // above is the whole result, and the code still says found.
  if (road.usb || road.version == 0.0) return kConnectionFound;

  InputScreenRefresh refresh(printer, state);
  char driverPassword[73];
  SheetDriverUserPassword(state, driverPassword);
  DeviceSession* s = OpenDeviceSession(road.version, record, state->szPrinterAddress);
  // Access is opened before the setting is synchronised, and a failure at any of the three steps
  // skips all reads below. The return value stays kConnectionFound, so the caller sees such a
  // failure only in the validity flags or the output values.
  if (s && OpenDeviceAccess(s) && SyncMiddleServerSetting(s, record, printer)) {
    ApplyDeviceAuthCapability(s, dev, nullptr);
    const bool driverMode = IsDriverPasswordMode(s);
    const BOOL middle = IsMiddleServerAuthEnabled(c.record, dev, c.table);
    if (document) {
      // Cleared before any read, so that after a refused login, or for a list that is not wanted,
      // the sheet does not take the lists of an earlier read as current.
      state->bHeaderFooterValid = 0;
      state->bDeviceOverlayListValid = 0;
      const bool headerFooter = WantsHeaderFooter(block), overlays = WantsOverlays(c.record, block);
      if (headerFooter || overlays) {
        RunFirstUseLoads(printer, state, block, dev);
        // Driver password mode needs no login, because ReadSheetLists is given the password
        // itself. In the other mode a refused login skips the read.
        if (driverMode || LoginDeviceSession(FALSE, s, printer, block, dev, middle))
          ReadSheetLists(s, state, headerFooter, overlays, driverPassword);
      }
    } else {
      // Overrides the value set after the collection: with no option changed it was 0 there and
      // becomes 1 here.
      if (firstChange) *firstChange = 1;  // the capability was read
      if (c.record && c.record->EncryptionKey) {
        RunFirstUseLoads(printer, state, block, dev);
        VxlkEncryptionSetting answer = {};
        // Interface 1 reads with the driver password and without a login. For other values the
        // login comes first, and if it is refused the setting is not asked for and read is FALSE.
        BOOL read = s->configuration.driverPasswordInterface == 1
                        ? FetchPrinterEncryptionSettingForDriver(s, driverPassword, &answer)
                        : LoginDeviceSession(FALSE, s, printer, block, dev, middle) && GetPrinterEncryptionSetting(s, &answer);
        if (read) StorePassphraseAnswer(printer, answer, dev);
        if (passphraseStored) *passphraseStored = read ? 1 : 0;
        WipeSecret(&answer, sizeof answer);
      }
    }
  }
  // Nothing returns between the reading of the password and this point, so the session is released
  // and the password wiped whatever failed above. A new early return in between would have to do
  // both itself.
  refresh.Finish();
  VXLK_Cleanup(s);
  WipeSecret(driverPassword, sizeof driverPassword);
  return kConnectionFound;
}

}  // namespace

QXVUIPRC_EXPORT void VXLK_AccessWarmUp() {
  if (GetVxlkInst()) CallVxlk<VxlkAccessWarmUpProc>(Vxlk().AccessWarmUp);
}

QXVUIPRC_EXPORT int VXLK_Sizeof_HeaderFooter() { return static_cast<int>(kDeviceHeaderFooterBytes); }
QXVUIPRC_EXPORT int VXLK_Sizeof_OverlayList() { return static_cast<int>(kDeviceOverlayListBytes); }

// Makes a zeroed record in movable global memory and keeps it locked for its whole life, so the
// returned pointer stays valid until VXLKCom_Delete. Returns null if the memory cannot be
// allocated or locked.
QXVUIPRC_EXPORT VxlkComRecord* VXLKCom_Create() {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(VxlkComRecord));
  auto* record = memory ? static_cast<VxlkComRecord*>(GlobalLock(memory)) : nullptr;
  if (!record) {
    if (memory) GlobalFree(memory);
    return nullptr;
  }
  record->totalSize = sizeof(VxlkComRecord);
  // Both pointers lead into this same block. A bytewise copy of the record would still point at
  // the slots of the original.
  record->configuration = &record->configurationSlot;
  record->capability = &record->capabilitySlot;
  return record;
}

QXVUIPRC_EXPORT int VXLKCom_Delete(VxlkComRecord* record) {
  if (!record) return 0;
  HGLOBAL memory = GlobalHandle(record);
  // GlobalHandle finds the block from the locked address, and this unlock pairs with the one lock
  // taken in VXLKCom_Create; the record must come from there.
  GlobalUnlock(memory);
  GlobalFree(memory);
  return 1;
}

QXVUIPRC_EXPORT int Bidi_PrnterEvent_Initialize(HANDLE printer, LPCWSTR name, VxlkComRecord* record, DocDMode* block,
                                                DevOption* dev) {
  // With automatic acquisition off the device is not asked, and the answer is 0, the same as after
  // a complete run.
  if (!dev || dev->nAutoAcquisition == 0) return 0;
  DeviceSessionContext c = CurrentSessionContext();
  char address[64];
  RoadConnection road = ConnectRoad(name, dev, FALSE, address);
  if (road.code != kConnectionFound) return road.code;
  VXLK_AccessWarmUp();
  BOOL optionsChanged = FALSE, traysChanged = FALSE;
  CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, address, GetDDProcInst(), name, TRUE, TRUE, c.record, c.table,
                           GetMediaTypeLists(), dev, &optionsChanged, &traysChanged, TRUE);
  // The device's answer may select another machine.
  const double version = GetDeviceVxlkVersion(c.record, dev, c.table);
  if (version == 0.0) return 0;
  DeviceSession* s = OpenDeviceSession(version, record, address);
  if (!s) return kNoDeviceSession;
  if (!OpenDeviceAccess(s) || !SyncMiddleServerSetting(s, record, printer)) {
    VXLK_Cleanup(s);
    return kNoDeviceSession;
  }
  ApplyDeviceAuthCapability(s, dev, nullptr);
  if (c.record && c.record->EncryptionKey) {
    VxlkEncryptionSetting answer = {};
    ReadAndStorePassphrase(s, printer, block, dev, "", &answer);
    WipeSecret(&answer, sizeof answer);
  }
  VXLK_Cleanup(s);
  return 0;
}

QXVUIPRC_EXPORT int Bidi_DocumentPropertySheets_Init(HANDLE printer, LPCWSTR name, VxlkComRecord* record,
                                                     DevOption* dev, SheetUiState* state, DocDMode* block) {
  return SheetInit(printer, name, record, dev, state, block, true, nullptr, nullptr, nullptr);
}

QXVUIPRC_EXPORT int Bidi_DevicePropertySheets_Init(HANDLE printer, LPCWSTR name, VxlkComRecord* record, DevOption* dev,
                                                   SheetUiState* state, DocDMode* block, DWORD* firstChange,
                                                   DWORD* secondChange, DWORD* passphraseStored) {
  // Set first, because SheetInit can return before it reaches them, for example when the printer's
  // connection is not found.
  if (firstChange) *firstChange = 0;
  if (secondChange) *secondChange = 0;
  if (passphraseStored) *passphraseStored = 0;
  return SheetInit(printer, name, record, dev, state, block, false, firstChange, secondChange, passphraseStored);
}

QXVUIPRC_EXPORT int Bidi_DocumentEvent_CreateDC(void*, void*, void*) { return 1; }
QXVUIPRC_EXPORT int Bidi_PrintStart_GetAuthCapability(void*, void*, void*, void*, void*, void*) { return 1; }

QXVUIPRC_EXPORT int Bidi_PrintStart_IsCommunicate(HANDLE printer, DevOption* dev, VxlkComRecord* record,
                                                  LPCSTR address, WORD* authType) {
  DeviceSessionContext c = CurrentSessionContext();
  DeviceSession* s = OpenDeviceSession(GetDeviceVxlkVersion(c.record, dev, c.table), record, address);
  if (!s) return 0;
  // The flag is 2 only while the setting is synchronised and goes back to 1 whether or not that
  // worked.
  WriteMiddleServerUpdateFlag(printer, c.company, 2);
  const BOOL read = SyncMiddleServerSetting(s, record, printer);
  WriteMiddleServerUpdateFlag(printer, c.company, 1);
  // The caller's value is left alone when the setting could not be read.
  if (read && authType) *authType = VXLK_GetAuthType(s);
  VXLK_Cleanup(s);
  return read ? 1 : 0;
}

QXVUIPRC_EXPORT int Bidi_PrintStart_VerifyAndEncryptKey(HANDLE printer, LPCSTR address, VxlkComRecord* record,
                                                        DocDMode* block, DevOption* dev, LPSTR errorText, int length,
                                                        BOOL middleServer) {
  DeviceSessionContext c = CurrentSessionContext();
  if (errorText && length > 0) errorText[0] = 0;
  char driverPassword[73];
  ReadVxlkDriverUserPassword(sizeof driverPassword, printer, driverPassword, c.record);
  DeviceSession* s = OpenDeviceSession(GetDeviceVxlkVersion(c.record, dev, c.table), record, address);
  if (!s) {
    WipeSecret(driverPassword, sizeof driverPassword);
    return 1;
  }
  int result;
  if (!SyncMiddleServerSetting(s, record, printer)) {
    result = s->lastResult;
  } else {
    const BOOL loggedIn = LoginDeviceSession(TRUE, s, printer, block, dev, middleServer);
    if (errorText && length > 0) lstrcpynA(errorText, s->detail, length);
    // Kept before the logout and the passphrase read, which use the same session: the caller is to
    // get the result of the login, not that of a later request.
    result = s->lastResult;
    const bool driverMode = IsDriverPasswordMode(s);
    if (driverMode) DeviceSessionLogout(s);
    // In driver password mode the passphrase is read even after a failed login, since that request
    // carries its own password; otherwise the login must have succeeded. Either way the outcome
    // does not change the function's result.
    if (c.record && c.record->EncryptionKey && dev && dev->nAutoAcquisition &&
        IsPassphraseWanted(c.record, block, dev, c.table) && (driverMode || loggedIn)) {
      VxlkEncryptionSetting answer = {};
      BOOL read = driverMode ? GetPrinterEncryptionSettingForDriver(s, driverPassword, &answer)
                             : GetPrinterEncryptionSetting(s, &answer);
      if (read) StorePassphraseAnswer(printer, answer, dev);
      WipeSecret(&answer, sizeof answer);
    }
  }
  VXLK_Cleanup(s);
  WipeSecret(driverPassword, sizeof driverPassword);
  return result;
}

QXVUIPRC_EXPORT int Bidi_PrintStart_GetEncryptionKey(HANDLE printer, LPCSTR address, VxlkComRecord* record,
                                                     DocDMode* block, DevOption* dev) {
  DeviceSessionContext c = CurrentSessionContext();
  // Settled before the password is read or a session opened, so a job that needs no passphrase
  // causes no device traffic here.
  if (!c.record || !c.record->EncryptionKey || !dev || !dev->nAutoAcquisition ||
      !IsPassphraseWanted(c.record, block, dev, c.table))
    return 0;
  char driverPassword[73];
  ReadVxlkDriverUserPassword(sizeof driverPassword, printer, driverPassword, c.record);
  DeviceSession* s = OpenDeviceSession(GetDeviceVxlkVersion(c.record, dev, c.table), record, address);
  BOOL stored = FALSE;
  if (s && SyncMiddleServerSetting(s, record, printer)) {
    VxlkEncryptionSetting answer = {};
    stored = ReadAndStorePassphrase(s, printer, block, dev, driverPassword, &answer);
    WipeSecret(&answer, sizeof answer);
  }
  VXLK_Cleanup(s);
  WipeSecret(driverPassword, sizeof driverPassword);
  return stored ? 1 : 0;
}
