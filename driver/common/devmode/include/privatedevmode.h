// The driver's private device mode: the document block (DocDMode, carried in a DEVMODE's
// driver-extra area), the printer-side block (DevDMode) and its device-option part (DevOption).
// Field layouts are generated from docdmode_fields.txt and devdmode_fields.txt; this header adds
// the header constants, the checksum, the locator and the built-in default images.
#pragma once

#include "docdmode_layout.h"
#include "devdmode_layout.h"

#include "windows.h"

constexpr uint32_t kDocDModeSize = 11312;
constexpr uint32_t kDocDModeSignature = 0x584C5053;  // the bytes "SPLX" read little-endian
constexpr uint32_t kDocDModeVersion = 1;
constexpr uint32_t kDocDModeChecksumOffset = 11304;
constexpr const char kDocDModeModelId[] = "DQM5200";
constexpr const char kDocDModePdl[] = "PS";
constexpr uint32_t kDevDModeSize = 6960;
constexpr uint32_t kDevOptionSize = 6684;
constexpr uint32_t kDevOptionOffsetInDevDMode = 132;

// Offsets of the two public DEVMODEW members the locator reads.
constexpr size_t kDevModeSizeOffset = 68;         // dmSize
constexpr size_t kDevModeDriverExtraOffset = 70;  // dmDriverExtra

// Sum of the 2,826 little-endian 32-bit words before the checksum field, with 32-bit
// wrap-around; 0 for a null block.
uint32_t ComputeDModeChecksum(const void* block);
// Stores ComputeDModeChecksum at offset 11,304; nothing for a null block.
void UpdateDModeChecksum(void* block);
bool VerifyDModeChecksum(const void* block);

// For a block handed to code that may change its fields (the job ticket generator's rules write
// the values they chose back into the block): a block whose checksum held when the keeper was
// made has it stored anew when the keeper goes, if the fields changed meanwhile, so the next
// reader does not take the block for damaged. A block that was damaged already is left so.
class DModeChecksumKeeper {
 public:
  explicit DModeChecksumKeeper(void* block) : block_(block), sound_(block && VerifyDModeChecksum(block)) {}
  ~DModeChecksumKeeper() {
    if (sound_ && !VerifyDModeChecksum(block_)) UpdateDModeChecksum(block_);
  }
  DModeChecksumKeeper(const DModeChecksumKeeper&) = delete;
  DModeChecksumKeeper& operator=(const DModeChecksumKeeper&) = delete;

 private:
  void* block_;
  bool sound_;
};

// Finds the private block inside a DEVMODE's driver-extra area: the first byte offset whose
// three words are 11312, "SPLX", 1 and whose whole block lies inside the area. Null with
// ERROR_INVALID_PARAMETER for a null DEVMODE; null with the last error untouched when the area
// is shorter than 12 bytes; null with ERROR_INVALID_DATA when no block is there.
// The DEVMODE is trusted to be dmSize + dmDriverExtra bytes long.
DocDMode* FindOEMDevPtr(void* devMode);
// The same, for a DEVMODE of totalSize bytes: a DEVMODE whose dmSize + dmDriverExtra exceed the
// buffer is refused (null, ERROR_INVALID_DATA). The system's own code uses this form.
DocDMode* FindOEMDevPtrBounded(void* devMode, size_t totalSize);
const DocDMode* FindOEMDevPtrBounded(const void* devMode, size_t totalSize);

// Whether the private block of a DEVMODE of totalSize bytes can be trusted: dmDriverExtra is
// 11,312 plus the driver core's own private size (the 16-bit value 8 bytes into the driver-extra
// area; 0 when dmDriverExtra is 10 or less), the block's header words, model id and language are
// the driver's, and the checksum verifies. Gives the block through outBlock when valid.
bool IsValidPrivateBlock(const void* devMode, size_t totalSize, const DocDMode** outBlock = nullptr);

// The process's default document image: starts as the built-in image; QXVUIPRC writes the data
// file's document defaults into it at attach. Every deliverable that links this library has its
// own copy.
DocDMode& DefaultDocDMode();
// The built-in image itself, never changed.
const DocDMode& BuiltinDocDMode();

// The process's default device-option image (the built-in one, then the data file's defaults
// written at attach).
DevOption& DefaultDevOption();
const DevOption& BuiltinDevOption();

// Clears the 6,960 bytes, writes the header words and the device colour description, and copies
// the default DevOption to offset 132. Returns 1.
int ResetDevDMode(DevDMode* devDMode);
// Copies the default DevOption into the caller's buffer; nothing for a null pointer.
void ResetDevOption(DevOption* devOption);
