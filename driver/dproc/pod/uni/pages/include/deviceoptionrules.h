// What the Device Option page does to the DevOption beside showing it: the chain of installed
// input trays, the device's tray answers as the page takes them, the device's passphrase answer
// and the passphrase the page stores.
#pragma once

#include "deviceinformation.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "mediatypes.h"
#include "privatedevmode.h"
#include "windows.h"

// The tray number of an "OpInTray" option key: the decimal that follows the prefix; 0 when the
// key is of another option or holds no number there ("OpInTrayUnit").
int InputTrayOptionNumber(LPCSTR key);

// After a value of `option` was chosen: for a numbered input tray, a value whose key begins
// "Ena" installs every lower-numbered tray (its first "Ena" value), any other value removes
// every higher-numbered one (its first "Dis" value). TRUE when another option moved.
BOOL ApplyTrayChainRule(const DeviceOptionTable* table, DevOption* dev, LONG option);

// The first ten tray answers as the page takes them: an empty answer stands for the built-in
// default of that tray; the weight only with media-type dialog 1 or 4, colour and pre-punched
// paper not with type 3; without paper profiles the tray's paper name is copied. TRUE when a
// tray record changed.
BOOL ApplyPageTrayAnswers(const FeatureRecord* record, const MediaTypeLists* lists, const InputTrayRecord* answers,
                          LONG count, DevOption* dev);

// Each tray's no-tray-paper-name flag from its record.
void MarkTraysWithoutPaperName(DevOption* dev);

// The device's passphrase answer of a request: its type (1 factory default, 2 user defined,
// 3 unidentified, 0 unknown) and its key (at most 20 characters). FALSE without a valid answer.
struct DeviceKeyAnswer {
  int type;
  char key[21];
};
BOOL ReadDeviceKeyAnswer(const OptionRequestBlock* block, DeviceKeyAnswer* answer);

// The stored passphrase, deciphered, into `text` (room for 73 bytes); empty when none is stored.
void ReadStoredPassphrase(HANDLE printer, const DevOption* dev, char* text, int room);
// The passphrase (at most 72 characters) enciphered into the DevOption's passphrase fields,
// zeroed first. Answers the cipher length.
int StorePagePassphrase(HANDLE printer, const char* text, DevOption* dev);
// The stored passphrase differs from the device's key (in length, or in text without regard to
// case).
BOOL StoredPassphraseDiffers(HANDLE printer, const DevOption* dev, const char* deviceKey);
