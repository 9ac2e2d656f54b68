// What the device reports about its installed options and input trays, asked over the network
// (the device library's information query) or over the USB print path, and written into a
// DevOption; the request block the device link fills; the printer pages' probe of the
// bidirectional path.
#pragma once

#include "deviceoptions.h"
#include "devicerecords.h"
#include "featurerecord.h"
#include "mediatypes.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

// Result codes of CollectDeviceInformation.
enum DeviceInformationResult {
  kDeviceInfoDone = 0,
  kDeviceInfoMissingArgument = 1,
  kDeviceInfoMissingExport = 2,     // one of the twelve services of the device library is not exported
  kDeviceInfoCannotOpen = 3,
  kDeviceInfoNotSupported = 9,      // the model is not supported over USB, or the device refused the request
  kDeviceInfoNoBidiLibrary = 10,
  kDeviceInfoUnreachable = 11,      // no access over the network, or no USB status
  kDeviceInfoOutOfMemory = 12,
  kDeviceInfoUsbOptionsFailed = 13,
  kDeviceInfoUsbTraysFailed = 14,
};

// The information groups the device link asks for (the device library reads them).
constexpr LONG kDeviceInfoGroups = 887;
constexpr int kDeviceInfoTrayRecords = 10;

// Asks the device and updates `dev`: option value indexes (optionsChanged set when one moved)
// and the media of the first ten input trays (traysChanged set when an answer was stored); with
// `withCustomPapers` and the model's switches, the device's custom papers too. The printer is
// read with use rights; the device's custom papers are written to printer data only where the
// caller holds administer rights. `dev` changes only on success.
int CollectDeviceInformation(LONG mode, LONG reserved, BOOL usb, LPCSTR address, HMODULE ddproc, LPCWSTR printerName,
                             BOOL withOptions, BOOL withTrays, const FeatureRecord* record,
                             const DeviceOptionTable* table, const MediaTypeLists* lists, DevOption* dev,
                             BOOL* optionsChanged, BOOL* traysChanged, BOOL withCustomPapers);

// The buffers a device-information request fills (global memory, zero-filled, the caller's).
struct OptionRequestBlock {
  LONG optionCount;
  OptionRequestEntry* options;  // one per row of the device option table, its key set
  LONG trayCount;
  InputTrayRecord* trays;       // one per input tray but the automatic source (at most ten), its key set
  LONG optionsRead;             // the acquisition got the device's option answer
  LONG keyAnswerLength;         // non-zero when keyAnswer holds a valid answer
  BYTE* keyAnswer;              // 64 bytes: the key type text at 0, the key text at 32

  // Allocates and keys the slots; `trayScratch` (ten 564-byte tray records, may be null)
  // receives each tray's key and source value. FALSE when an allocation failed.
  static BOOL Build(OptionRequestBlock* block, TrayRecord* trayScratch, const FeatureRecord* record,
                    const DeviceOptionTable* table);
  static void Free(OptionRequestBlock* block);
};

// Applies the device's option answers to `dev`: each answer found (without regard to case)
// among the values of its option becomes the option's value index. TRUE when one moved.
BOOL ApplyOptionAnswers(const DeviceOptionTable* table, const OptionRequestEntry* answers, LONG count, DevOption* dev);
// Applies the first ten tray answers to the tray records of `dev` through the media-type lists.
// TRUE when an answer was stored.
BOOL ApplyTrayAnswers(const FeatureRecord* record, const MediaTypeLists* lists, const InputTrayRecord* answers,
                      LONG count, DevOption* dev);

// The device's custom papers rebuilt from its answer (through the device library), each tray's
// custom paper of the request's tray answers recorded against its tray number; nothing is
// written. FALSE when the device gave no answer.
BOOL RebuildDeviceCustomPapers(LPCSTR address, const OptionRequestBlock* block);

// For the printer pages without the device link: finds how the printer is reached (USB
// included), keeps the address and the USB flag in the sheet and sets the sheet's reachable
// flag when the printer is on USB or the bidirectional library is usable.
void ProbeBidirectionalPath(const PageContext* context);
