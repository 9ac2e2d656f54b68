/*
 * Reads lists, authentication settings and installed options from the device while a property
 * sheet is open, and checks a user's login. The roads share one pattern: find the printer's
 * connection, open a session, synchronise the middle server setting, log in or use the driver
 * password, read, then free the session. Most results go into SheetUiState, whose validity flags
 * tell the sheet what it may use. On the roads with a busy window, messages about the device's
 * answers are kept back until that window is closed.
 */
#include "devicerefresh.h"

#include <cstring>

#include "attach.h"
#include "authstore.h"
#include "busywindow.h"
#include "controlinfo.h"
#include "ddprocbind.h"
#include "ddprocentries.h"
#include "messageboxes.h"
#include "printerconnection.h"
#include "roadsteps.h"
#include "uicipher.h"
#include "userkey.h"
#include "vxlkversion.h"
#include "winuser.h"

namespace {

// A message kept until the road has ended.
struct PendingMessage {
  int caption = 0;
  int text = 0;
  UINT icon = 0;
  void Set(int c, int t, UINT i) {
    caption = c;
    text = t;
    icon = i;
  }
  // A text number of 0 means nothing was kept, so Show can be called on every path.
  void Show(HWND owner) const {
    if (text) ShowTableMessageBox(owner, caption, text, 0, MB_OK | icon, 0, 0);
  }
};

// The result code alone is not enough: the session must report VXLK_DETAIL and its detail must be
// exactly this text, case included.
bool IsPasswordMismatch(const DeviceSession* s) {
  return s && s->lastResult == VXLK_DETAIL && std::strcmp(s->detail, "GeneralPasswordMismatch") == 0;
}

enum class ListKind { Files, HeaderFooter, Overlays };

// One list read by a refresh road: the quiet form (messages only for a refused login and a wrong
// driver password) or the with-messages form (every failure).
BOOL RefreshList(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                 SheetUiState* state, ListKind kind, void* list, bool messages) {
  DeviceSessionContext c = CurrentSessionContext();
  PendingMessage pending;
  BusyWindow busy(printer, kBusyWindowMessage, kBusyWindowAnimation);
  WCHAR name[260] = {};
  char address[64] = {};
  GetPrinterNameOfHandle(printer, name, 260);
  RoadConnection road = ConnectRoad(name, dev, FALSE, address);
  // Copied before the code is tested, so the state holds the outcome of this attempt and not an
  // older address. The local buffer starts as zeros, which makes the copy of all its bytes well
  // defined.
  if (state) std::memcpy(state->szPrinterAddress, address, sizeof address);
  if (road.code != kConnectionFound) {
    // Shown at once, because neither the busy window nor a session exists yet.
    if (messages) ShowTableMessageBox(owner, kMsgCaptionWarning, kMsgDeviceFailed, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return FALSE;
  }
  if (road.version != 0.0) busy.Start(owner);
  void* target = list;
  size_t size = 0;
  switch (kind) {
    // The quiet form leaves the caller's list untouched ahead of the read; the form with messages
    // clears it first, so old entries do not outlast a failed read. The other two kinds are
    // cleared in both forms.
    case ListKind::Files: size = messages ? sizeof(VxlkFileInfoList) : 0; break;
    case ListKind::HeaderFooter:
      target = state ? static_cast<void*>(&state->deviceHeaderFooter) : nullptr;
      size = kDeviceHeaderFooterBytes;
      break;
    case ListKind::Overlays:
      target = state ? static_cast<void*>(&state->deviceOverlayList) : nullptr;
      size = kDeviceOverlayListBytes;
      break;
  }
  // Reached with a null list, or with a null state for the kinds kept there. The busy window may
  // already be open; its destructor closes it on this return.
  if (!target) return FALSE;
  if (size) std::memset(target, 0, size);

  const UINT mismatchIcon = kind == ListKind::Files && messages ? MB_ICONWARNING : MB_ICONINFORMATION;
  InputScreenRefresh refresh(printer, state);
  char driverPassword[73];
  SheetDriverUserPassword(state, driverPassword);
  BOOL result = FALSE;
  DeviceSession* s = OpenDeviceSession(road.version, record, address);
  if (s) {
    BOOL read = FALSE;
    bool refused = false;
    // The driver password goes along with the request itself, so this branch neither synchronises
    // nor logs in. The other branch must do both, in that order, before it may read.
    if (IsDriverPasswordMode(s)) {
      switch (kind) {
        case ListKind::Files: read = FetchDeviceFileInfoListForDriver(s, driverPassword, target); break;
        case ListKind::HeaderFooter: read = FetchDeviceHeaderFooterSettingsForDriver(s, driverPassword, target); break;
        case ListKind::Overlays: read = FetchDeviceOverlayListForDriver(s, driverPassword, target); break;
      }
    } else if (SyncMiddleServerSetting(s, record, printer)) {
      if (LoginDeviceSession(FALSE, s, printer, block, dev, IsMiddleServerAuthEnabled(c.record, dev, c.table))) {
        switch (kind) {
          case ListKind::Files: read = GetDeviceFileInfoList(s, target); break;
          case ListKind::HeaderFooter: read = GetDeviceHeaderFooterSettings(s, target); break;
          case ListKind::Overlays: read = GetDeviceOverlayList(s, target); break;
        }
      } else {
        // Set only when the login itself fails. A failed synchronisation leaves it false and is
        // therefore reported as a device failure, and only in the form with messages.
        refused = true;
      }
    }
    if (read) {
      refresh.Finish();
      if (state && kind == ListKind::HeaderFooter) state->bHeaderFooterValid = 1;
      if (state && kind == ListKind::Overlays) state->bDeviceOverlayListValid = 1;
      // The wrong password is tested before the refused login, so it wins when both apply. These
      // two are kept for showing in the quiet form as well; other failures need the form with
      // messages.
      result = TRUE;
    } else if (IsPasswordMismatch(s)) {
      pending.Set(kMsgCaptionInformation, kMsgDriverPasswordMismatch, mismatchIcon);
    } else if (refused) {
      pending.Set(kMsgCaptionInformation, kMsgLoginRefused, MB_ICONINFORMATION);
    } else if (messages) {
      pending.Set(kMsgCaptionWarning, kMsgDeviceFailed, MB_ICONWARNING);
    }
  } else if (messages) {
    pending.Set(kMsgCaptionWarning, kMsgDeviceFailed, MB_ICONWARNING);
  }
  VXLK_Cleanup(s);
  WipeSecret(driverPassword, sizeof driverPassword);
  // The window is topmost, so it has to be gone before the message box appears; the session is
  // already released by then and is not held while the user reads.
  busy.Stop();
  pending.Show(owner);
  return result;
}

}  // namespace

BOOL RefreshFileInfoListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                   DocDMode* block, SheetUiState* state, void* list) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::Files, list, false);
}
BOOL RefreshFileInfoListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                               DocDMode* block, SheetUiState* state, void* list) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::Files, list, true);
}
// Passes no list, since the target lies in the state. With a null state the result is FALSE and
// nothing is read.
BOOL RefreshHeaderFooterListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                       DocDMode* block, SheetUiState* state) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::HeaderFooter, nullptr, false);
}
BOOL RefreshHeaderFooterListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record,
                                                   DevOption* dev, DocDMode* block, SheetUiState* state) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::HeaderFooter, nullptr, true);
}
BOOL RefreshOverlayListFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                  DocDMode* block, SheetUiState* state) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::Overlays, nullptr, false);
}
BOOL RefreshOverlayListFromDeviceWithMessages(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                              DocDMode* block, SheetUiState* state) {
  return RefreshList(owner, printer, record, dev, block, state, ListKind::Overlays, nullptr, true);
}

// Brings the device lists in line with a preset's block, without a busy window or messages. TRUE
// means that the wanted lists were read, that none was wanted, or that the login was refused;
// FALSE means there was no state, connection or session, or that a step in the session failed.
BOOL RefreshDeviceListsForPreset(HWND owner, HANDLE printer, LPCWSTR printerName, VxlkComRecord* record,
                                 DevOption* dev, DocDMode* block, SheetUiState* state) {
  DeviceSessionContext c = CurrentSessionContext();
  if (!state) return FALSE;
  // Cleared before the early returns, so that a preset which wants no list, or a device that
  // cannot be reached, does not leave the previous lists marked valid.
  state->bHeaderFooterValid = 0;
  state->bDeviceOverlayListValid = 0;
  const bool headerFooter = block && block->bHeadFooter;
  const bool overlays = block && c.record && c.record->Overlay_DlgType == 2 && block->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT;
  if (!headerFooter && !overlays) return TRUE;
  RoadConnection road = ConnectRoad(printerName, dev, FALSE, state->szPrinterAddress);
  if (road.code != kConnectionFound) return FALSE;
  char driverPassword[73];
  SheetDriverUserPassword(state, driverPassword);
  DeviceSession* s = OpenDeviceSession(road.version, record, state->szPrinterAddress);
  BOOL result = FALSE;
  if (s) {
    const bool driverMode = IsDriverPasswordMode(s);
    // Driver password mode skips both the synchronisation and the login: each test lets it through
    // before the call on its right is made.
    if (driverMode || SyncMiddleServerSetting(s, record, printer)) {
      if (driverMode || LoginDeviceSession(FALSE, s, printer, block, dev, IsMiddleServerAuthEnabled(c.record, dev, c.table))) {
        result = ReadSheetLists(s, state, headerFooter, overlays, driverPassword);
      } else {
        result = TRUE;  // a refused login leaves the lists empty
      }
    }
  }
  VXLK_Cleanup(s);
  WipeSecret(driverPassword, sizeof driverPassword);
  return result;
}

BOOL RefreshAuthTypeFromDevice(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                               SheetUiState* state, DocDMode* block) {
  DeviceSessionContext c = CurrentSessionContext();
  WCHAR name[260] = {};
  char address[64] = {};
  GetPrinterNameOfHandle(printer, name, 260);
  RoadConnection road = ConnectRoad(name, dev, FALSE, address);
  if (state) std::memcpy(state->szPrinterAddress, address, sizeof address);
  BusyWindow busy(printer, kBusyWindowMessage, kBusyWindowAnimation);
  if (road.version != 0.0) busy.Start(owner);
  // Sampled before the session, to be compared with the value after it. A flag that cannot be read
  // counts as 0.
  DWORD resetBefore = 0;
  if (!GetResetFlag(printer, c.company, &resetBefore)) resetBefore = 0;
  WriteMiddleServerUpdateFlag(printer, c.company, 2);
  // Cleared before the session opens with this record, so that neither part is taken as already
  // held from an earlier session.
  if (record) record->configurationHeld = record->capabilityHeld = 0;
  DeviceSession* s = OpenDeviceSession(road.version, record, address);
  BOOL result = FALSE;
  if (s) {
    if (SyncMiddleServerSetting(s, record, printer)) {
      result = TRUE;
      if (dev && dev->nAutoAcquisition) ApplyDeviceAuthCapability(s, dev, nullptr);
    }
    WriteMiddleServerUpdateFlag(printer, c.company, 1);
  }
  // Runs even when no session opened: it brings the sheet's state into line with what is stored
  // for the printer, whether or not the device answered.
  if (state) {
    const BOOL middle = IsMiddleServerAuthEnabled(c.record, dev, c.table);
    BYTE authType = 0;
    DWORD count = 0, reset = 0, last = 0;
    ReadAuthType(printer, c.company, &authType);
    ReadMiddleServerUpdateCount(printer, c.company, &count);
    if (!GetResetFlag(printer, c.company, &reset)) reset = 0;
    // True only for a change during this call: 0 before and 1 after. A flag that was already 1
    // does not count again.
    const bool resetRose = resetBefore == 0 && reset == 1;
    // With 3 in the state and 4 stored for the printer, the state takes 4 and the input fields are
    // loaded afresh. A reset that rose during the call does the same even if the counts are equal.
    if (count != state->dwMiddleServerUpdateCount || resetRose) {
      state->dwMiddleServerUpdateCount = count;
      ReadInterimUi(printer, c.company, &state->middleServerInput);
    } else if ((middle && authType != kAuthMiddleServer) || (!middle && authType == kAuthMiddleServer)) {
      if (block) block->bRecipientUser = 0;
      if (middle) WriteAuthType(printer, c.company, kAuthMiddleServer);
      WriteAuthUserType(printer, c.company, 0);
    }
    const BOOL hadLast = ReadMiddleServerLastUpdateCount(printer, c.company, &last);
    // This count is stored with the printer, apart from the one in the sheet's state, so an update
    // is noticed once even across sheets. A missing value is treated as an update. With middle
    // server authentication on, the user choice then starts again from 0.
    if (!hadLast || count != last || resetRose) {
      WriteMiddleServerLastUpdateCount(printer, c.company, count);
      if (middle) {
        if (block) block->bRecipientUser = 0;
        WriteAuthUserType(printer, c.company, 0);
      }
    }
  }
  VXLK_Cleanup(s);
  busy.Stop();
  return result;
}

// Returns the session's last result, or 1 when there is no connection or session. The text
// receives the session's detail only if the login was tried; on the earlier failures it stays
// empty.
int VerifyDeviceLogin(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block, LPSTR text,
                      int length, BOOL middleServer) {
  DeviceSessionContext c = CurrentSessionContext();
  if (text && length > 0) text[0] = 0;
  WCHAR name[260] = {};
  char address[64] = {};
  GetPrinterNameOfHandle(printer, name, 260);
  RoadConnection road = ConnectRoad(name, dev, FALSE, address);
  // Without the printer's connection there is no session: the dialogs show a failure.
  if (road.code != kConnectionFound) return 1;
  // The flag is 0 for the length of the check, so every return from here on has to put it back to
  // 1 first.
  WriteMiddleServerUpdateFlag(printer, c.company, 0);
  BusyWindow busy(printer, kBusyWindowMessage, kBusyWindowAnimation);
  if (road.version != 0.0) busy.Start(owner);
  DeviceSession* s = OpenDeviceSession(road.version, record, address);
  if (!s) {
    WriteMiddleServerUpdateFlag(printer, c.company, 1);
    return 1;
  }
  int result;
  if (!IsDriverPasswordMode(s) && !SyncMiddleServerSetting(s, record, printer)) {
    result = s->lastResult;
  } else {
    // The return value is not needed, as lastResult carries the outcome. The copy of the detail is
    // cut to fit: a length of 32 keeps at most 31 characters and the terminator.
    LoginDeviceSession(TRUE, s, printer, block, dev, middleServer);
    if (text && length > 0) lstrcpynA(text, s->detail, length);
    result = s->lastResult;
  }
  WriteMiddleServerUpdateFlag(printer, c.company, 1);
  VXLK_Cleanup(s);
  return result;
}

namespace {

// Message numbers of the connection codes a USB or network printer can answer.
int ConnectionMessage(int code) {
  switch (code) {
    case kConnectionUsbNoBidi: return kMsgUsbNoBidi;
    case kConnectionUsbOffline: return kMsgUsbOffline;
    case kConnectionUsbPaused: return kMsgUsbPaused;
    case kConnectionUsbJobsQueued: return kMsgUsbJobsQueued;
    // Also serves the network codes, which have no message of their own here.
    default: return kMsgDeviceFailed;
  }
}


// Resets what a change of machine makes stale to the built-in defaults.
void RestoreMachineDefaults(DevOption* dev) {
  const DevOption& builtIn = BuiltinDevOption();
  std::memcpy(dev->Tray, builtIn.Tray, sizeof dev->Tray);
  // The key travels with its length, as the option values below do with their count; restoring one
  // without the other would leave a length or count that describes different data.
  dev->nEncryptionKey = builtIn.nEncryptionKey;
  std::memcpy(dev->byEncryptionKey, builtIn.byEncryptionKey, sizeof dev->byEncryptionKey);
  dev->nEncryptionKeyLen = builtIn.nEncryptionKeyLen;
  dev->nDeviceOptionCount = builtIn.nDeviceOptionCount;
  std::memcpy(dev->nDeviceOptionValue, builtIn.nDeviceOptionValue, sizeof dev->nDeviceOptionValue);
}

// Whether some "OpMachine" answer differs from the machine the DevOption selects.
bool MachineAnswerDiffers(const OptionRequestBlock* request, const DevOption* dev) {
  LPCSTR selected = GetSelectedOpMachineOptionKey(GetDeviceOptionTable(), dev);
  for (LONG i = 0; i < request->optionCount; ++i) {
    const OptionRequestEntry& e = request->options[i];
    // Only a non-empty answer can differ; a device that leaves the machine blank does not lead to
    // the question.
    if (lstrcmpiA(e.feature, "OpMachine") != 0 || !e.value[0]) continue;
    char answer[32] = {}, chosen[32] = {};
    lstrcpynA(answer, e.value, 32);
    // With no machine selected the comparison is against an empty text, so a non-empty answer then
    // differs. Case is ignored, and both sides are cut to 31 characters, so names that part only
    // after that count as equal.
    lstrcpynA(chosen, selected ? selected : "", 32);
    if (lstrcmpiA(answer, chosen) != 0) return true;
  }
  return false;
}

// Asks the device for its options and trays, over USB or the network, then for a network printer
// also for its authentication capability and passphrase. The answers go into the request; dev
// changes through the restored defaults and the capability step. TRUE means that the options were
// read, even if the user then cancelled or a later step failed.
BOOL Acquire(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block, SheetUiState* state,
             OptionRequestBlock* request, bool withMessages, BOOL* cancelled, BOOL* defaultsRestored,
             BOOL* optionsChanged) {
  DeviceSessionContext c = CurrentSessionContext();
  BOOL cancel = FALSE, restored = FALSE, changed = FALSE;
  PendingMessage pending;
  if (!state || !request || !dev) return FALSE;
  state->bAcquisitionStarted = 0;
  state->bAcquisitionDone = 0;
  request->keyAnswerLength = 0;
  WCHAR name[260] = {};
  GetPrinterNameOfHandle(printer, name, 260);
  int usb = 0;
  const int code = QueryPrinterConnection(TRUE, GetDDProcInst(), name, dev, &usb, state->szPrinterAddress,
                                          sizeof state->szPrinterAddress);
  state->szPrinterAddress[sizeof state->szPrinterAddress - 1] = 0;
  auto enableBdc = reinterpret_cast<EnableBdcFn>(DDProc().DDProc_IsEnableBdcLib);
  if (code != kConnectionFound) {
    if (withMessages) ShowTableMessageBox(owner, kMsgCaptionWarning, ConnectionMessage(code), 0, MB_OK | MB_ICONWARNING, 0, 0);
    return FALSE;
  }
  // A network printer can be asked only if this library function exists and answers 1; USB does
  // not depend on it.
  if (!usb && !(enableBdc && enableBdc() == 1)) {
    if (withMessages) ShowTableMessageBox(owner, kMsgCaptionWarning, kMsgNoBidiLibrary, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return FALSE;
  }
  state->bAcquisitionStarted = 1;
  OptionRequestBlock::Build(request, nullptr, c.record, c.table);
  BusyWindow busy(printer, kBusyWindowMessage, kBusyWindowAnimation);
  busy.Start(owner);
  BOOL result = FALSE;
  DeviceSession* s = nullptr;
  // Runs once; a break leads to the common ending, which closes the window, shows the kept
  // message, fills the outputs and frees the session.
  do {
    if (usb) {
      auto deleteStatus = reinterpret_cast<DeleteStatusUsbFn>(DDProc().DDProc_DeletePrinterStatus_USB);
      auto getStatus = reinterpret_cast<GetStatusUsbFn>(DDProc().DDProc_GetPrinterStatus_USB);
      auto supportModel = reinterpret_cast<SupportModelUsbFn>(DDProc().DDProc_IsSupportModel_USB);
      auto optionRequest = reinterpret_cast<OptionRequestUsbFn>(DDProc().DDProc_OptionRequest_USB);
      auto trayStatus = reinterpret_cast<TrayStatusUsbFn>(DDProc().DDProc_InputTrayStatus_USB);
      // The old status block is released before its pointer is overwritten. The new one stays in
      // the state after the return, so that the next acquisition can release it.
      if (state->pUsbStatusBlock && deleteStatus) deleteStatus(static_cast<PrinterStatusBlock*>(state->pUsbStatusBlock));
      state->pUsbStatusBlock = getStatus ? getStatus(printer) : nullptr;
      auto* status = static_cast<PrinterStatusBlock*>(state->pUsbStatusBlock);
      if (!status) {
        pending.Set(kMsgCaptionWarning, kMsgDeviceFailed, MB_ICONWARNING);
        break;
      }
      if (!supportModel || !supportModel(printer, status)) {
        pending.Set(kMsgCaptionWarning, kMsgNoAnswer, MB_ICONWARNING);
        break;
      }
      if (optionRequest) optionRequest(printer, status, request->optionCount, request->options);
      if (trayStatus) trayStatus(printer, status, request->trayCount, request->trays);
    } else {
      VXLK_AccessWarmUp();
      auto info = reinterpret_cast<InfoMib2Fn>(DDProc().DDProc_GetPrinterInfo_MIB2);
      DWORD answered = 0;
      if (!info || !info(kDeviceInfoGroups, 0, state->szPrinterAddress, &answered, request->optionCount,
                         request->options, request->trayCount, request->trays)) {
        pending.Set(kMsgCaptionWarning, kMsgDeviceFailed, MB_ICONWARNING);
        break;
      }
      // The call can succeed with no device having answered, and that case has its own message.
      if (!answered) {
        pending.Set(kMsgCaptionWarning, kMsgNoAnswer, MB_ICONWARNING);
        break;
      }
    }
    // From here on the result stays TRUE: the steps below can add a message or leave the
    // passphrase out, but the options just read remain usable.
    state->bAcquisitionDone = 1;
    request->optionsRead = 1;
    result = TRUE;
    // With automatic acquisition on, or in the quiet form, a different machine is accepted without
    // a question and the defaults are not restored.
    if (withMessages && !dev->nAutoAcquisition && MachineAnswerDiffers(request, dev)) {
      busy.Stop();  // the question is not asked under the busy window
      if (ShowTableMessageBox(owner, kMsgCaptionInformation, kMsgMachineDiffers, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) !=
          IDYES) {
        cancel = TRUE;
        break;
      }
      RestoreMachineDefaults(dev);
      restored = TRUE;
      // Stop brought the count to 0, so this opens a new window. After a cancel it stays closed,
      // and the Stop at the end does nothing.
      busy.Start(owner);
    }
    if (usb) break;
    if (record) record->configurationHeld = record->capabilityHeld = 0;
    // Taken from the answers just read rather than from dev, because the device may be another
    // machine than the one selected. For 0.0 no session is tried.
    const double version = GetVxlkVersionFromOptionAnswers(c.record, c.table,
                                                           reinterpret_cast<const BYTE*>(request->options),
                                                           request->optionCount);
    if (version == 0.0) break;
    s = OpenDeviceSession(version, record, state->szPrinterAddress);
    if (!s) break;
    if (SyncMiddleServerSetting(s, record, printer)) ApplyDeviceAuthCapability(s, dev, &changed);
    if (c.record && c.record->EncryptionKey) {
      RunFirstUseLoads(printer, state, block, dev);
      char driverPassword[73];
      SheetDriverUserPassword(state, driverPassword);
      auto* answer = reinterpret_cast<VxlkEncryptionSetting*>(request->keyAnswer);
      BOOL read = FALSE;
      bool refused = false;
      if (!answer) {
      } else if (IsDriverPasswordMode(s)) {
        read = FetchPrinterEncryptionSettingForDriver(s, driverPassword, answer);
      } else if (LoginDeviceSession(FALSE, s, printer, block, dev, IsMiddleServerAuthEnabled(c.record, dev, c.table))) {
        read = GetPrinterEncryptionSetting(s, answer);
      } else {
        refused = true;
      }
      WipeSecret(driverPassword, sizeof driverPassword);
      // The length is how a reader of the request knows there is a key answer: it was set to 0 at
      // the start and becomes the structure's size only after a successful read.
      if (read) request->keyAnswerLength = sizeof(VxlkEncryptionSetting);
      if (!read && IsPasswordMismatch(s))
        pending.Set(kMsgCaptionInformation, kMsgDriverPasswordMismatch, MB_ICONINFORMATION);
      else if (refused)
        pending.Set(kMsgCaptionInformation, kMsgLoginRefused, MB_ICONINFORMATION);
    }
  } while (false);
  busy.Stop();
  // A refused login and a wrong driver password are shown even in the quiet form; other kept
  // messages are dropped there.
  if (withMessages || pending.text == kMsgLoginRefused || pending.text == kMsgDriverPasswordMismatch) pending.Show(owner);
  // Written only on this common ending. The early returns above leave the caller's values as they
  // were, so callers should set them beforehand.
  if (cancelled) *cancelled = cancel;
  if (defaultsRestored) *defaultsRestored = restored;
  if (optionsChanged) *optionsChanged = changed;
  VXLK_Cleanup(s);
  return result;
}

}  // namespace

// The quiet form: the machine question is not asked, and the caller learns nothing about changed
// options.
BOOL AcquireDeviceOptions(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                          SheetUiState* state, OptionRequestBlock* request) {
  return Acquire(owner, printer, record, dev, block, state, request, false, nullptr, nullptr, nullptr);
}

BOOL AcquireDeviceOptionsAndTrays(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev,
                                  DocDMode* block, SheetUiState* state, OptionRequestBlock* request,
                                  BOOL* cancelled, BOOL* defaultsRestored, BOOL* optionsChanged) {
  return Acquire(owner, printer, record, dev, block, state, request, true, cancelled, defaultsRestored,
                 optionsChanged);
}

BOOL ReacquireDeviceOptions(HWND owner, HANDLE printer, VxlkComRecord* record, DevOption* dev, DocDMode* block,
                            SheetUiState* state, OptionRequestBlock* request) {
  return AcquireDeviceOptions(owner, printer, record, dev, block, state, request);
}
