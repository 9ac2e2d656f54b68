/*
 * Tells whether a DEVMODE and the private block in its driver-extra area can be used, without
 * changing either. The public check looks at the fields whose bit is set. The private checks go
 * from the outside in: the driver-extra size, the block's header words, the model and PDL texts,
 * and last the checksum. The finders locate the block by its header, and IsDevModePrivatePartValid
 * joins finder and checks for a whole DEVMODE.
 */
#include "devmodecheck.h"

#include <cstring>

namespace {

// Copied rather than read through a cast, since the finder tries odd byte offsets too.
uint32_t Word(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The core's own part of the driver-extra area; its 16-bit size stands 8 bytes in.
WORD CorePartSize(const DEVMODEW* dm) {
  // The size word fills bytes 8 and 9; a smaller area counts as having no core part.
  if (dm->dmDriverExtra <= 10) return 0;
  WORD size;
  std::memcpy(&size, reinterpret_cast<const BYTE*>(dm) + dm->dmSize + 8, 2);
  return size;
}

// With a block of 11312 bytes and a core part of 500, dmDriverExtra must be exactly 11812.
bool DriverExtraAddsUp(const DEVMODEW* dm) { return (DWORD)dm->dmDriverExtra == kDocDModeSize + CorePartSize(dm); }

// Byte-for-byte equality up to the terminator, bounded by the field.
bool SameText(const char* a, const char* b, size_t field) { return strncmp(a, b, field) == 0; }

}  // namespace

bool IsPublicDevModeValid(const DEVMODEW* dm) {
  if (!dm) return false;
  DWORD f = dm->dmFields;
  if ((f & DM_ORIENTATION) && dm->dmOrientation != 1 && dm->dmOrientation != 2) return false;
  if ((f & DM_COPIES) && dm->dmCopies <= 0) return false;
  if ((f & DM_PAPERLENGTH) && dm->dmPaperLength <= 0) return false;
  if ((f & DM_PAPERWIDTH) && dm->dmPaperWidth <= 0) return false;
  if ((f & DM_SCALE) && dm->dmScale <= 0) return false;
  if ((f & DM_YRESOLUTION) && dm->dmYResolution <= 0) return false;
  // Positive values are dots per inch and -1 to -4 the named qualities, so 0 and -5 fail.
  if ((f & DM_PRINTQUALITY) && dm->dmPrintQuality <= 0 && (dm->dmPrintQuality < -4 || dm->dmPrintQuality > -1))
    return false;
  if ((f & DM_COLOR) && dm->dmColor != 1 && dm->dmColor != 2) return false;
  if ((f & DM_DUPLEX) && (dm->dmDuplex < 1 || dm->dmDuplex > 3)) return false;
  if ((f & DM_TTOPTION) && (dm->dmTTOption < 1 || dm->dmTTOption > 4)) return false;
  if ((f & DM_COLLATE) && dm->dmCollate != 0 && dm->dmCollate != 1) return false;
  if ((f & DM_NUP) && dm->dmNup != 1 && dm->dmNup != 2) return false;
  return true;
}

bool IsPrivateChecksumValid(const void* block) { return block && VerifyDModeChecksum(block); }

bool IsPrivateBlockValid(HANDLE, const DEVMODEW* dm, const void* block) {
  if (dm && !DriverExtraAddsUp(dm)) return false;
  if (!block) return false;
  const BYTE* b = static_cast<const BYTE*>(block);
  // The size stands in the header twice, in the first and the fourth word, and both must match.
  if (Word(b) != kDocDModeSize || Word(b + 4) != kDocDModeSignature || Word(b + 8) != kDocDModeVersion ||
      Word(b + 12) != kDocDModeSize) {
    return false;
  }
  const DocDMode* doc = static_cast<const DocDMode*>(block);
  const DocDMode& def = DefaultDocDMode();
  if (!SameText(doc->szModelId, def.szModelId, sizeof(doc->szModelId))) return false;
  if (!SameText(doc->szPDL, def.szPDL, sizeof(doc->szPDL))) return false;
  return IsPrivateChecksumValid(block);
}

const DocDMode* FindPrivateBlock(const DEVMODEW* dm) {
  if (!dm || dm->dmDriverExtra < 12) return nullptr;
  return FindOEMDevPtr(const_cast<DEVMODEW*>(dm));
}

const BYTE* FindPrivateBlockAnySize(const DEVMODEW* dm) {
  if (!dm || dm->dmDriverExtra < 12) return nullptr;
  const BYTE* area = reinterpret_cast<const BYTE*>(dm) + dm->dmSize;
  // The bound keeps all three header words inside the area while every byte offset is tried.
  for (DWORD at = 0; at + 12 <= dm->dmDriverExtra; ++at) {
    if (Word(area + at + 4) == kDocDModeSignature && Word(area + at + 8) == kDocDModeVersion) return area + at;
  }
  return nullptr;
}

bool IsDevModePrivatePartValid(HANDLE printer, const DEVMODEW* dm) {
  if (!dm || dm->dmDriverExtra < kDocDModeSize || !DriverExtraAddsUp(dm)) return false;
  const DocDMode* block = FindPrivateBlock(dm);
  // A DEVMODE without a block passes, so a caller that needs the block must look for it itself.
  if (!block) return true;
  return IsPrivateBlockValid(printer, dm, block);
}

HRESULT CheckPrivateBlockHeader(const void* block) {
  if (!block) return E_INVALIDARG;
  const BYTE* b = static_cast<const BYTE*>(block);
  if (Word(b) != kDocDModeSize || Word(b + 4) != kDocDModeSignature || Word(b + 8) != kDocDModeVersion ||
      Word(b + 12) != kDocDModeSize || !VerifyDModeChecksum(block)) {
    return E_FAIL;
  }
  return S_OK;
}
