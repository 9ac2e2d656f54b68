// The device's options and input trays read through the bidirectional device-information
// library, in the driver's keywords.
#include <cstring>
#include <vector>

#include "bdcsession.h"
#include "bdctables.h"
#include "ddprocexport.h"
#include "ddprocstate.h"
#include "devicerecords.h"
#include "keywords.h"
#include "wstr.h"

namespace {

// Bits of the export's mask, one per query. GROUP_ALL is 1023, or 0x3FF, the ten bits together.
enum GroupBit : LONG {
  GROUP_LIB_VERSION = 0x1,
  GROUP_COMM_INFO = 0x2,
  GROUP_DEV_NAME = 0x4,
  GROUP_FIRMWARE = 0x8,
  GROUP_MEMORY = 0x10,
  GROUP_OPTIONS = 0x20,
  GROUP_INPUT_TRAYS = 0x40,
  GROUP_OUTPUT_TRAYS = 0x80,
  GROUP_MEDIA_PATH = 0x100,
  GROUP_FINISHERS = 0x200,
  GROUP_ALL = 1023,
};

// Splits a dotted number into its parts, skipping one leading dot. ".1.3" gives {1, 3}; an empty
// text, "1..3" and "1.3." fail because a part has no digits. After a failure the list may hold the
// parts read so far.
bool ParseDotted(LPCSTR text, std::vector<DWORD>* ids) {
  ids->clear();
  if (*text == '.') ++text;
  DWORD v = 0;
  bool digits = false;
  for (;; ++text) {
    if (*text >= '0' && *text <= '9') {
      v = v * 10 + static_cast<DWORD>(*text - '0');
      digits = true;
    } else if (*text == '.' || *text == 0) {
      if (!digits) return false;
      ids->push_back(v);
      v = 0;
      digits = false;
      if (!*text) return true;
    } else {
      return false;
    }
  }
}

DWORD ComputeModelBits(const BdcSession* s) {
  std::vector<DWORD> device;
  for (size_t i = 0; i < bdc::kDevNameOidComponents; ++i) {
    // ReadInt16 sign-extends, so the mask is needed for parts above 32767: 47152 comes back as
    // -18384 and the mask restores it. A zero part ends the list.
    DWORD c = static_cast<DWORD>(ReadInt16(s->devName, sizeof s->devName, bdc::kDevNameOidAt + 2 * i)) & 0xFFFF;
    if (!c) break;
    device.push_back(c);
  }
  DWORD bits = 0;
  TableView<ModelRow> rows = BdcModelRows();
  for (size_t r = 0; r < rows.count; ++r) {
    std::vector<DWORD> ids;
    // The whole list must be equal; a shared prefix is not enough. A session whose name was not
    // queried has an empty list here and so matches no row.
    if (ParseDotted(rows.rows[r].oid, &ids) && ids == device) bits |= rows.rows[r].bit;
  }
  return bits;
}

DWORD ComputeOptionUnitBits(const BdcSession* s) {
  DWORD bits = 0;
  TableView<OptionUnitRow> units = BdcOptionUnits();
  for (size_t u = 0; u < units.count; ++u) {
    const OptionUnitRow& unit = units.rows[u];
    LONG count = 0;
    for (LONG i = 0; i < s->options.count; ++i) {
      const BYTE* r = s->options.Record(i);
      CHAR name[bdc::kOptionNameSize + 1];
      ReadNarrow(r, bdc::kOptionSize, bdc::kOptionNameAt, bdc::kOptionNameSize, name, sizeof name);
      if (ReadInt32(r, bdc::kOptionSize, bdc::kOptionTypeAt) == unit.type &&
          ReadInt32(r, bdc::kOptionSize, bdc::kOptionClassAt) == unit.unitClass && lstrcmpiA(name, unit.name) == 0)
        ++count;
    }
    // The count must be exact: with an expected count of 1, two matching records leave the bit
    // clear just as none do.
    if (count == unit.expectedCount) bits |= unit.bit;
  }
  return bits;
}

// Moves three flags down and merges them over the finishers: 0x10 becomes 1, 0x20 becomes 2 and
// 0x40 becomes 4. One finisher with 0x50 gives 5, the same as two finishers with 0x10 and 0x40.
DWORD ComputeFinisherBits(const BdcSession* s) {
  DWORD bits = 0;
  for (LONG i = 0; i < s->finishers.count; ++i) {
    DWORD v = static_cast<DWORD>(ReadInt32(s->finishers.Record(i), bdc::kFinisherSize, bdc::kFinisherBitsAt));
    if ((v & 0x10) == 0x10) bits |= 1;
    if ((v & 0x20) == 0x20) bits |= 2;
    if ((v & 0x40) == 0x40) bits |= 4;
  }
  return bits;
}

DWORD ComputeMemoryFlag(const BdcSession* s) {
  LONG count = 0;
  for (LONG i = 0; i < s->memory.count; ++i) {
    if (ReadInt32(s->memory.Record(i), bdc::kMemorySize, bdc::kMemoryKindAt) == 3) ++count;
  }
  // Exactly one record of kind 3 sets the flag; two of them give 0.
  return count == 1 ? 1 : 0;
}

DWORD ComputeMediaPathBits(const BdcSession* s) {
  if (!s->mediaPath.data) return 0;
  int32_t v = ReadInt32(s->mediaPath.data, s->mediaPath.size, 4);
  // The value is moved to a bit of its own, so that a reported 0 (bit 1) differs from no answer
  // (0). Values other than 0 and 1 also give 0.
  return v == 0 ? 1 : v == 1 ? 2 : 0;
}

struct DeviceBits {
  DWORD model, options, finisher, memory, mediaPath;
};

// A zero mask places no condition; otherwise one shared bit is enough.
bool MaskHolds(DWORD mask, DWORD bits) { return mask == 0 || (mask & bits) != 0; }

bool RuleHolds(const BdcOptionRule& r, const DeviceBits& b) {
  if (!MaskHolds(r.modelMask, b.model) || !MaskHolds(r.finisherMask, b.finisher) ||
      !MaskHolds(r.memoryMask, b.memory) || !MaskHolds(r.mediaPathMask, b.mediaPath))
    return false;
  DWORD v = r.optionValue;
  // The low three bits must equal the value exactly: options 0x5 meet a rule for 0x5 but not one
  // for 0x4. In the two upper ranges the rule's bits must all be present and others are ignored,
  // so 0x8200 needs both 0x8000 and 0x200. A value that mixes ranges can never match.
  return v == 0 || (b.options & 0x7) == v || (b.options & v & 0xFF00) == v || (b.options & v & 0x07F00000) == v;
}

// Answers the requested features from the lists collected so far. A group that was not queried
// counts as empty, so its features fall through to the rules without conditions.
void FillBdcOptionEntries(const BdcSession* s, LONG count, OptionRequestEntry* entries) {
  DeviceBits bits{ComputeModelBits(s), ComputeOptionUnitBits(s), ComputeFinisherBits(s), ComputeMemoryFlag(s),
                  ComputeMediaPathBits(s)};
  TableView<BdcOptionRow> table = BdcOptionRules();
  for (LONG i = 0; i < count; ++i) {
    OptionRequestEntry& e = entries[i];
    CopyKeyword(e.value, nullptr);
    for (size_t r = 0; r < table.count; ++r) {
      const BdcOptionRow& row = table.rows[r];
      // The length limit keeps the comparison inside the request's field even when the text fills
      // it without a terminator.
      if (_strnicmp(row.feature, e.feature, sizeof e.feature) != 0) continue;
      for (size_t k = 0; k < row.ruleCount; ++k) {
        // The first rule that holds wins, so the order of rules in the tables is part of their
        // meaning.
        if (RuleHolds(row.rules[k], bits)) {
          CopyKeyword(e.value, row.rules[k].keyword);
          break;
        }
      }
      break;
    }
  }
}

// Translates one device record into keywords; a code without a table row hands CopyKeyword a null.
// The level must be the one the list was queried with, since it decides both the record size and
// which of the last fields are read.
void FillTrayFrom(const BYTE* r, size_t size, int32_t level, InputTrayRecord* t) {
  CopyKeyword(t->size, LookUpBdcCode(BdcPaperSizeCodes(), ReadInt16(r, size, bdc::kTraySizeCodeAt) & 0xFFFF));
  CopyKeyword(t->orientation, LookUpBdcCode(BdcOrientationCodes(), ReadInt32(r, size, bdc::kTrayOrientationAt)));
  CopyKeyword(t->mediaType, LookUpBdcCode(BdcMediaTypeCodes(), ReadInt32(r, size, bdc::kTrayMediaTypeAt)));
  CopyKeyword(t->weight, LookUpBdcCode(BdcWeightCodes(), ReadInt32(r, size, bdc::kTrayWeightAt)));
  CopyKeyword(t->colour, LookUpBdcCode(BdcColourCodes(), ReadInt32(r, size, bdc::kTrayColourAt)));
  CopyKeyword(t->hole, LookUpBdcCode(BdcHoleCodes(), ReadInt32(r, size, bdc::kTrayHoleAt)));
  t->state = ReadInt16(r, size, bdc::kTrayStateAt) & 0xFFFF;
  if (level == 2) {
    ReadWide(r, size, bdc::kTrayNameAt, 128, t->trayName, 128);
    ReadNarrow(r, size, bdc::kTrayTextAt, 128, t->trayText, sizeof t->trayText);
  } else {
    CopyKeyword(t->weightUnit, LookUpBdcCode(BdcWeightUnitCodes(), ReadInt32(r, size, bdc::kTrayWeightUnitAt)));
    t->profileNumber = ReadInt32(r, size, bdc::kTrayProfileNumberAt);
    ReadWide(r, size, bdc::kTrayProfileNameAt, 64, t->profileName, 64);
  }
}

void FillBdcTrayRecords(const BdcSession* s, int32_t level, LONG count, InputTrayRecord* trays) {
  for (LONG i = 0; i < count; ++i) {
    InputTrayRecord& t = trays[i];
    // The reset comes before the match on t.tray below, so it has to leave that field as the
    // caller filled it.
    ResetTrayRecord(&t);
    for (LONG d = 0; d < s->inputTrays.count; ++d) {
      const BYTE* r = s->inputTrays.Record(d);
      LPCSTR keyword = LookUpBdcCode(BdcTrayCodes(), ReadInt32(r, s->inputTrays.recordSize, bdc::kTrayNumberAt));
      // Device trays with an unknown number are skipped. Numbers 4 and 6 both translate to
      // "InTray4", so the one that comes first in the device's answer fills the record.
      if (!keyword || _strnicmp(keyword, t.tray, sizeof t.tray) != 0) continue;
      FillTrayFrom(r, s->inputTrays.recordSize, level, &t);
      break;
    }
  }
}

// Level 3 asks for paper profile data and is used only when the feature record enables it; a
// missing record means level 2.
int32_t TrayLevel() {
  const FeatureRecord* record = GetDDProcRecord();
  return record && record->MediaPaperProfile ? 3 : 2;
}

// Common way out once a session is open: it releases the session, so the pointer must not be used
// afterwards.
BOOL Finish(BdcSession* s, DWORD* found, DWORD value, BOOL result) {
  CloseBdcSession(s);
  if (found) *found = value;
  return result;
}

}  // namespace

QXVDDPRC_EXPORT BOOL DDProc_IsEnableBdcLib() {
  std::u16string folder = LibraryFolder();
  return !folder.empty() && BindBdcLibrary(folder.c_str(), u"QXVLIBWB.DLL");
}

// Opens a session, asks for the groups in the mask, fills the caller's arrays and closes again.
// FALSE means the call failed, while TRUE with a found value of 0 means that the model was not
// recognised; in both cases the arrays are left untouched.
QXVDDPRC_EXPORT BOOL DDProc_GetPrinterInfo_MIB2(LONG mask, LONG skipModelCheck, LPCSTR address, DWORD* found,
                                                LONG optionCount, OptionRequestEntry* options, LONG trayCount,
                                                InputTrayRecord* trays) {
  if (found) *found = 0;
  if (!address || std::strlen(address) > kBdcMaxAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BdcSession* s = OpenDeviceSession(address);
  if (!s) return FALSE;
  // These three queries are essential and end the call when they fail. Their order matters:
  // QueryCommInfo stores the communication value in the connection record that QueryDevName then
  // passes on.
  if (((mask & GROUP_LIB_VERSION) && !QueryLibVersion(s)) || ((mask & GROUP_COMM_INFO) && !QueryCommInfo(s)) ||
      ((mask & GROUP_DEV_NAME) && !QueryDevName(s)))
    return Finish(s, found, 0, FALSE);
  // The check reads the device name, so a mask without GROUP_DEV_NAME finds no model unless
  // skipModelCheck is set.
  if (!skipModelCheck && ComputeModelBits(s) == 0) return Finish(s, found, 0, TRUE);
  int32_t level = TrayLevel();
  // Results are ignored from here on: a group that fails stays empty, and the others are still
  // used.
  if (mask & GROUP_FIRMWARE) QueryFirmware(s);
  if (mask & GROUP_MEMORY) QueryMemory(s);
  if (mask & GROUP_OPTIONS) QueryOptions(s);
  if (mask & GROUP_INPUT_TRAYS) QueryInputTrays(s, level);
  if (mask & GROUP_OUTPUT_TRAYS) QueryOutputTrays(s);
  if (mask & GROUP_MEDIA_PATH) QueryMediaPath(s);
  if (mask & GROUP_FINISHERS) QueryFinishers(s);
  if (options && optionCount > 0) FillBdcOptionEntries(s, optionCount, options);
  if (trays && trayCount > 0) FillBdcTrayRecords(s, level, trayCount, trays);
  return Finish(s, found, 1, TRUE);
}

QXVDDPRC_EXPORT BOOL DDProc_GetPrinterInfo_MIB(LPCSTR address, DWORD* found, LONG optionCount,
                                               OptionRequestEntry* options, LONG trayCount, InputTrayRecord* trays) {
  return DDProc_GetPrinterInfo_MIB2(GROUP_ALL, 0, address, found, optionCount, options, trayCount, trays);
}
