/*
 * Answers the spooler's device capability queries for a document and printer. A query first goes
 * to the device-specific procedure if one is bound, and otherwise to a switch that reads the
 * feature record, the public DEVMODE and the private blocks. List answers share one convention:
 * the count is returned whether or not an output buffer is given, and the buffer is filled when it
 * is. No buffer size is passed, so the caller must have sized it from an earlier count. Print
 * rates start from the model's values and are refined by the machine chosen in the device options.
 */
#include "devicecaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "attach.h"
#include "custompaperlimits.h"
#include "ddprocbind.h"
#include "deviceoptions.h"
#include "neighbours.h"
#include "papercatalogue.h"
#include "sectionaccess.h"

namespace {

// The return value says whether the query was handled; the capability's answer itself comes back
// through the last argument.
typedef BOOL (*DeviceCapabilitiesProc)(const FeatureRecord*, const DeviceOptionTable*, const DocDMode*,
                                       const DevOption*, WORD, LPVOID, LONG*);

// The value key the device option currently selects, or null.
LPCSTR SelectedOptionValue(const DeviceOptionTable* table, const DevOption* devOption, LPCSTR optionKey) {
  if (!table || !devOption) return nullptr;
  LONG index = FindDeviceOptionRow(table, optionKey);
  if (index < 0 || index >= DEVICE_OPTION_SLOTS) return nullptr;
  // Rows are stepped by the size the table declares, not by the size of the structure, so the
  // address is computed in bytes.
  const DeviceOptionRow* row = reinterpret_cast<const DeviceOptionRow*>(reinterpret_cast<const BYTE*>(table) +
                                                                        static_cast<size_t>(table->rowSize) * index);
  LONG position = devOption->nDeviceOptionValue[index];
  // The stored position may not suit this table, so it is checked against the number of rows
  // before it is used as an index.
  if (!row->values || position < 0 || static_cast<DWORD>(position) >= CountRows(row->values)) return nullptr;
  return row->values[position].head.key;
}

// Only the length of the shorter name is compared, so a name equals any longer one that begins
// with it. Case is folded for ASCII letters alone.
bool SameMachineName(LPCSTR a, LPCSTR b) {
  size_t n = std::min(std::strlen(a), std::strlen(b));
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

struct UnitWord {
  LPCSTR word;
  LONG unit;
};
constexpr UnitWord kRateUnits[] = {{"CPS", PRINT_RATE_UNIT_CPS},
                                   {"LPM", PRINT_RATE_UNIT_LPM},
                                   {"IPM", PRINT_RATE_UNIT_IPM},
                                   {"PPM", PRINT_RATE_UNIT_PPM}};

// Looks the machine's rate items up; true when it had at least one of them.
bool ApplyMachineItems(const MachineInfoEntry& machine, PrintRateAnswer* answer) {
  bool found = false;
  // The last counted item is not read: an itemCount of 4 visits three items.
  for (LONG i = 0; machine.items && i + 1 < machine.itemCount; ++i) {
    const MachineInfoItem& item = machine.items[i];
    if (feature::KeyEqualsNoCase(item.key, "PrintRate")) {
      answer->rate = std::strtol(item.value, nullptr, 10);
      found = true;
    } else if (feature::KeyEqualsNoCase(item.key, "PrintRatePPM")) {
      answer->ratePpm = std::strtol(item.value, nullptr, 10);
      found = true;
    } else if (feature::KeyEqualsNoCase(item.key, "PrintRateUnit")) {
      // An unknown unit word leaves the unit as it was, though the item still counts as found.
      for (const UnitWord& u : kRateUnits) {
        if (feature::KeyEqualsNoCase(item.value, u.word)) answer->unit = u.unit;
      }
      found = true;
    }
  }
  return found;
}

// Writes a name into slot `index` of an output of 64-character names.
void WriteName(LPVOID output, size_t index, LPCWSTR name, size_t nameChars) {
  WCHAR* slot = static_cast<WCHAR*>(output) + index * DEVCAPS_NAME_CHARS;
  std::memset(slot, 0, DEVCAPS_NAME_CHARS * sizeof(WCHAR));
  for (size_t i = 0; i < nameChars && i < DEVCAPS_NAME_CHARS && name[i]; ++i) slot[i] = name[i];
}

// The width goes into the low word and the length into the high word: 2100 x 2970 returns 2970 *
// 65536 + 2100 = 194644020. An output buffer receives both as two full LONGs.
LONG PackedExtent(const PaperExtent& e, LPVOID output) {
  if (output) {
    LONG* out = static_cast<LONG*>(output);
    out[0] = e.width;
    out[1] = e.length;
  }
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(e.width), static_cast<WORD>(e.length)));
}

// The catalogue is built anew on each call, so the counting call and the filling call agree as
// long as the document, options and printer forms stay the same between them.
LONG AnswerPapers(const FeatureRecord* record, const DocDMode* doc, const DevDMode* devDMode, HANDLE printer,
                  WORD capability, LPVOID output) {
  PaperCatalogue catalogue;
  BuildPaperCatalogue(record, doc, devDMode ? &devDMode->Option : nullptr, printer, &catalogue);
  if (output) {
    for (size_t i = 0; i < catalogue.papers.size(); ++i) {
      const CataloguePaper& p = catalogue.papers[i];
      if (capability == DC_PAPERS) {
        static_cast<WORD*>(output)[i] = p.id;
      } else if (capability == DC_PAPERSIZE) {
        static_cast<LONG*>(output)[2 * i] = p.width;
        // Sizes take two LONGs per paper, so paper 3 lands in elements 6 and 7. Every capability
        // other than the ids and sizes, DC_MEDIAREADY included, is answered with names.
        static_cast<LONG*>(output)[2 * i + 1] = p.length;
      } else {
        WriteName(output, i, p.name, CATALOGUE_NAME_CHARS);
      }
    }
  }
  return static_cast<LONG>(catalogue.papers.size());
}

// Several rows may share a resolution; each pair is reported once, in order of first appearance.
// Rows of 600 x 600, 1200 x 600 and 600 x 600 give a count of 2.
LONG AnswerResolutions(const FeatureRecord* record, LPVOID output) {
  std::vector<std::pair<LONG, LONG>> pairs;
  if (record->ResolutionList) {
    for (const ResolutionRow* row = record->ResolutionList; row->head.key[0]; ++row) {
      std::pair<LONG, LONG> p{row->horizontal, row->vertical};
      bool seen = false;
      for (const auto& q : pairs) seen = seen || q == p;
      if (!seen) pairs.push_back(p);
    }
  }
  if (output) {
    LONG* out = static_cast<LONG*>(output);
    for (size_t i = 0; i < pairs.size(); ++i) out[2 * i] = pairs[i].first, out[2 * i + 1] = pairs[i].second;
  }
  return static_cast<LONG>(pairs.size());
}

LONG AnswerMediaTypes(const FeatureRecord* record, WORD capability, LPVOID output) {
  LONG count = 0;
  if (record->MediaTypeList) {
    // Every media type a DEVMODE can name: the automatic choice (value 0) is none of them.
    for (const OptionRowS240* row = record->MediaTypeList; row->head.key[0]; ++row) {
      if (row->head.value == 0) continue;
      if (output && capability == DC_MEDIATYPES) static_cast<DWORD*>(output)[count] = static_cast<DWORD>(row->head.value);
      else if (output) WriteName(output, count, row->name, 32);
      // The count doubles as the output index, so a skipped row leaves no gap in the buffer.
      ++count;
    }
  }
  return count;
}

}  // namespace

// Values the machine does not name keep the model's. A machine that matches by name but has no
// rate item is passed over and the search goes on; as with the items, the last counted machine is
// not read.
PrintRateAnswer GetPrintRate(const FeatureRecord* record, const DeviceOptionTable* options,
                             const DevOption* devOption) {
  PrintRateAnswer answer{record->PrintRate, record->PrintRatePPM, record->PrintRateUnit};
  LPCSTR machineKey = SelectedOptionValue(options, devOption, "OpMachine");
  if (!machineKey || !record->Machines) return answer;
  for (LONG i = 0; i + 1 < record->MachineCount; ++i) {
    const MachineInfoEntry& machine = record->Machines[i];
    if (!SameMachineName(machine.name, machineKey)) continue;
    // Items are applied to a copy, so the model's values stay available as the starting point for
    // later machines.
    PrintRateAnswer candidate = answer;
    if (ApplyMachineItems(machine, &candidate)) return candidate;
  }
  return answer;
}

// An unsupported capability or a missing record, DEVMODE or document answers -1, the failure value
// of DeviceCapabilities. On a system of version class 0 the print rate queries also fail, while
// staple and colour answer 0.
LONG AnswerDeviceCapability(const FeatureRecord* record, const DeviceOptionTable* options, const DEVMODEW* devMode,
                            const DocDMode* doc, const DevDMode* devDMode, WORD capability, LPVOID output,
                            HANDLE printer) {
  if (!record || !devMode || !doc) return -1;
  bool modernSystem = GetOSVersionClass() > 0;
  switch (capability) {
    case DC_FIELDS: return static_cast<LONG>(devMode->dmFields);
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
      return AnswerPapers(record, doc, devDMode, printer, capability, output);
    // The limits are those for custom papers, so they depend on the model and not on the paper
    // currently selected.
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      PaperExtent lower{}, upper{};
      GetCustomPaperLimits(record, &lower, &upper);
      return PackedExtent(capability == DC_MINEXTENT ? lower : upper, output);
    }
    case DC_DUPLEX:
    case DC_COLLATE:
      return 1;
    case DC_SIZE: return devMode->dmSize;
    case DC_EXTRA: return devMode->dmDriverExtra;
    case DC_VERSION: return devMode->dmSpecVersion;
    case DC_DRIVER: return devMode->dmDriverVersion;
    case DC_ENUMRESOLUTIONS: return AnswerResolutions(record, output);
    // Any font setting other than 0 or 1 answers 0, which means no TrueType capability is
    // reported.
    case DC_TRUETYPE: return doc->nTTFont == 0 ? DCTT_SUBDEV : doc->nTTFont == 1 ? DCTT_DOWNLOAD : 0;
    // The answer is the angle by which landscape is turned from portrait.
    case DC_ORIENTATION: return doc->bOrientRotate270 ? 270 : 90;
    case DC_COPIES: return GetMaxCopies(record);
    case DC_PRINTRATE:
    case DC_PRINTRATEUNIT:
    case DC_PRINTRATEPPM: {
      if (!modernSystem) return -1;
      PrintRateAnswer rate = GetPrintRate(record, options, devDMode ? &devDMode->Option : nullptr);
      return capability == DC_PRINTRATE ? rate.rate : capability == DC_PRINTRATEPPM ? rate.ratePpm : rate.unit;
    }
    case DC_STAPLE: return modernSystem && record->DevStaple ? 1 : 0;
    case DC_COLORDEVICE: return modernSystem && record->ColorDevice ? 1 : 0;
    case DC_MEDIATYPENAMES:
    case DC_MEDIATYPES:
      return AnswerMediaTypes(record, capability, output);
    default:
      return -1;
  }
}

LONG Prc_DeviceCapabilities(const DEVMODEW* devMode, const DocDMode* doc, const DevDMode* devDMode, LPVOID,
                            DWORD capability, LPVOID output, HANDLE printer) {
  if (!devMode || !doc) return -1;
  const FeatureRecord* record = GetFeatureRecord();
  // Just the low word carries the capability index.
  WORD index = LOWORD(capability);
  if (auto ask = reinterpret_cast<DeviceCapabilitiesProc>(DDProc().DDProc_DeviceCapabilities)) {
    LONG result = -1;
    // Once the procedure reports the query as handled, its result stands, even -1; the general
    // answer is used when it declines.
    if (ask(record, GetDeviceOptionTable(), doc, devDMode ? &devDMode->Option : nullptr, index, output, &result))
      return result;
  }
  return AnswerDeviceCapability(record, GetDeviceOptionTable(), devMode, doc, devDMode, index, output, printer);
}
