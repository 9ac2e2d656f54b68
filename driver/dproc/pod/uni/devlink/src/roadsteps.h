// The steps every device road shares: how the printer is reached and which protocol version
// its model speaks, the driver user password, the passphrase store, the first-use loads of a
// sheet and the refresh of the sheet's copy of the middle-server input screen.
#pragma once

#include "devicesession.h"
#include "sheetdata.h"

struct RoadConnection {
  int code;        // of QueryPrinterConnection; 0 found
  int usb;         // the printer is on a USB port
  double version;  // of the model the DevOption selects; 0: no device session
};

// Finds the printer's address (into `address`, 64 bytes) and the model's version.
RoadConnection ConnectRoad(LPCWSTR printerName, const DevOption* dev, BOOL allowUsb, char* address);

// The sheet's driver user password in code page 1252 (73 bytes, zero-filled); empty without a sheet.
void SheetDriverUserPassword(const SheetUiState* state, char out[73]);

// Enciphers at most 20 bytes of the passphrase into the DevOption's passphrase fields; the
// user-defined flag follows the type. Answers the cipher length.
int StoreEncryptionPassphrase(HANDLE printer, const char* passphrase, int type, DevOption* dev);
// The answer of the device's encryption setting stored into the DevOption.
void StorePassphraseAnswer(HANDLE printer, const VxlkEncryptionSetting& answer, DevOption* dev);

// The passphrase is wanted for this document.
BOOL IsPassphraseWanted(const FeatureRecord* record, const DocDMode* block, const DevOption* dev,
                        const DeviceOptionTable* table);

// Once per sheet: the personal information into the private block, the stored input screen
// into the sheet's copy and from there into "InterimUITmp".
void RunFirstUseLoads(HANDLE printer, SheetUiState* state, DocDMode* block, const DevOption* dev);

// Remembers "ResetFlag" before a session and reloads the sheet's copy of the input screen after
// it when the counters say it changed.
class InputScreenRefresh {
 public:
  InputScreenRefresh(HANDLE printer, SheetUiState* state);
  void Finish();

 private:
  HANDLE printer_;
  SheetUiState* state_;
  bool active_;
  DWORD resetBefore_ = 0;
};

// Reads the lists a sheet wants into its state (driver forms in driver-password mode), setting
// each valid flag; a failed header/footer read skips the overlay read. FALSE when a read failed.
BOOL ReadSheetLists(DeviceSession* session, SheetUiState* state, bool headerFooter, bool overlays,
                    const char* driverPassword);

// Reads the device's encryption setting and stores its passphrase: the driver form in
// driver-password mode, else after an ordinary login. TRUE when an answer was read.
BOOL ReadAndStorePassphrase(DeviceSession* session, HANDLE printer, const DocDMode* block, DevOption* dev,
                            const char* driverPassword, VxlkEncryptionSetting* answer);
