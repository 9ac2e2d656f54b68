/*
 * Finds, checks and resets the driver's private block in the extra bytes that follow a DEVMODE.
 * Locating searches those bytes for the block's first three header words and takes the first match
 * that fits. Validation is stricter: it computes the single position the block may have, then also
 * compares the second size word, the model and PDL strings and the checksum. The device-option
 * resets copy from a writable process-wide default, which is seeded from a constant image on first
 * use.
 */
#include "privatedevmode.h"

#include <cstddef>
#include <cstring>

namespace {

// Reading byte by byte works at unaligned addresses, which the one-byte steps of the scan need.
// The cast on p[3] keeps a top byte of 0x80 or more from being shifted into the sign bit of an
// int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t ReadU16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Scans the driver-extra area for a block header. dmSize and dmDriverExtra have been read
// already; the area is known to lie inside the caller's memory.
uint8_t* ScanDriverExtra(uint8_t* dm, uint16_t dmSize, uint16_t dmDriverExtra) {
  uint8_t* extra = dm + dmSize;
  for (size_t i = 0; i + 12 < dmDriverExtra; ++i) {
    uint8_t* p = extra + i;
    if (ReadU32(p) == kDocDModeSize && ReadU32(p + 4) == kDocDModeSignature && ReadU32(p + 8) == kDocDModeVersion) {
      // A header whose block would run past the area is not a candidate.
      if (i + kDocDModeSize <= dmDriverExtra) return p;
    }
  }
  return nullptr;
}

DocDMode* Locate(void* devMode, size_t totalSize, bool bounded) {
  if (!devMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint8_t* dm = static_cast<uint8_t*>(devMode);
  // Both 16-bit size fields must be readable before either is used; the + 2 covers dmDriverExtra
  // itself.
  if (bounded && totalSize < kDevModeDriverExtraOffset + 2) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  uint16_t dmSize = ReadU16(dm + kDevModeSizeOffset);
  uint16_t dmDriverExtra = ReadU16(dm + kDevModeDriverExtraOffset);
  if (bounded && (size_t)dmSize + dmDriverExtra > totalSize) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Fewer than 12 bytes cannot hold the three header words. This null result leaves the last-error
  // code unchanged.
  if (dmDriverExtra < 12) return nullptr;
  uint8_t* block = ScanDriverExtra(dm, dmSize, dmDriverExtra);
  if (!block) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return reinterpret_cast<DocDMode*>(block);
}

}  // namespace

// Adds the little-endian 32-bit words in front of the checksum field, so the stored checksum never
// counts towards itself. The sum wraps modulo 2^32: 0xFFFFFFFF plus 2 gives 1. Any change to those
// words calls for UpdateDModeChecksum before the block can pass validation.
uint32_t ComputeDModeChecksum(const void* block) {
  if (!block) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  uint32_t sum = 0;
  for (uint32_t off = 0; off < kDocDModeChecksumOffset; off += 4) sum += ReadU32(p + off);
  return sum;
}

void UpdateDModeChecksum(void* block) {
  if (!block) return;
  uint32_t sum = ComputeDModeChecksum(block);
  memcpy(static_cast<uint8_t*>(block) + kDocDModeChecksumOffset, &sum, 4);
}

bool VerifyDModeChecksum(const void* block) {
  if (!block) return false;
  return ReadU32(static_cast<const uint8_t*>(block) + kDocDModeChecksumOffset) == ComputeDModeChecksum(block);
}

// The size passed here is ignored because bounded is false, so the caller must guarantee that
// dmSize + dmDriverExtra bytes are readable.
DocDMode* FindOEMDevPtr(void* devMode) { return Locate(devMode, 0, false); }

DocDMode* FindOEMDevPtrBounded(void* devMode, size_t totalSize) { return Locate(devMode, totalSize, true); }

const DocDMode* FindOEMDevPtrBounded(const void* devMode, size_t totalSize) {
  return Locate(const_cast<void*>(devMode), totalSize, true);
}

bool IsValidPrivateBlock(const void* devMode, size_t totalSize, const DocDMode** outBlock) {
  if (outBlock) *outBlock = nullptr;
  if (!devMode || totalSize < kDevModeDriverExtraOffset + 2) return false;
  const uint8_t* dm = static_cast<const uint8_t*>(devMode);
  uint16_t dmSize = ReadU16(dm + kDevModeSizeOffset);
  uint16_t dmDriverExtra = ReadU16(dm + kDevModeDriverExtraOffset);
  if ((size_t)dmSize + dmDriverExtra > totalSize) return false;
  // The driver core keeps its own private data first; its size is the 16-bit value 8 bytes in.
  uint16_t coreSize = 0;
  if (dmDriverExtra > 10) coreSize = ReadU16(dm + dmSize + 8);
  // The extra area must be exactly core data plus block: with a coreSize of 100, dmDriverExtra has
  // to be kDocDModeSize + 100. Together with the total-size check above, this also proves that the
  // whole block lies inside the caller's memory before it is read.
  if ((uint32_t)dmDriverExtra != kDocDModeSize + coreSize) return false;
  const uint8_t* block = dm + dmSize + coreSize;
  if (ReadU32(block + offsetof(DocDMode, dwSize)) != kDocDModeSize ||
      ReadU32(block + offsetof(DocDMode, signature)) != kDocDModeSignature ||
      ReadU32(block + offsetof(DocDMode, dwVersion)) != kDocDModeVersion ||
      ReadU32(block + offsetof(DocDMode, dwSize2)) != kDocDModeSize) {
    return false;
  }
  const DocDMode* doc = reinterpret_cast<const DocDMode*>(block);
  if (strncmp(doc->szModelId, kDocDModeModelId, sizeof(doc->szModelId)) != 0) return false;
  if (strncmp(doc->szPDL, kDocDModePdl, sizeof(doc->szPDL)) != 0) return false;
  if (!VerifyDModeChecksum(block)) return false;
  if (outBlock) *outBlock = doc;
  return true;
}

const DocDMode& BuiltinDocDMode() { return *reinterpret_cast<const DocDMode*>(kDocDModeDefaultImage); }

// Returns a reference to one shared copy, made on the first call. Writing through it changes what
// later callers get, while the built-in image stays as it was.
DocDMode& DefaultDocDMode() {
  static DocDMode image = BuiltinDocDMode();
  return image;
}

const DevOption& BuiltinDevOption() { return *reinterpret_cast<const DevOption*>(kDevOptionDefaultImage); }

DevOption& DefaultDevOption() {
  static DevOption image = BuiltinDevOption();
  return image;
}

int ResetDevDMode(DevDMode* devDMode) {
  // The built-in DevDMode image holds the header words and the colour description with a zero
  // device-option part; the current default DevOption goes in on top.
  memcpy(devDMode, kDevDModeDefaultImage, sizeof(DevDMode));
  memset(&devDMode->Option, 0, sizeof(devDMode->Option));
  devDMode->Option = DefaultDevOption();
  return 1;
}

void ResetDevOption(DevOption* devOption) {
  if (devOption) *devOption = DefaultDevOption();
}
