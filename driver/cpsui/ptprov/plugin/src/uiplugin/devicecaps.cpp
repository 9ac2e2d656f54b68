/*
 * Answers device capability queries for a printer. AnswerDeviceCapabilities loads the stored
 * device options and asks QXVDDPRC.DLL first; only when that gives no answer does it work from the
 * plug-in's feature record. Lists go to the output buffer and their count to *result. Papers,
 * sizes and names are separate queries that a caller matches by index, so one routine produces
 * them all in the same order: model rows first, then the printer's forms.
 */
#include "devicecaps.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "devmodemerge.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "osversionclass.h"
#include "pluginmodule.h"
#include "sectionaccess.h"
#include "winspool.h"

namespace {

constexpr DWORD kAddedFields = DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_DEFAULTSOURCE;
static_assert(kAddedFields == 0x21C);
constexpr size_t kTableNameChars = 47;  // a model paper's name, cut
constexpr size_t kNameSlotChars = 64;   // one name of the name lists
constexpr WORD kFormPaperBit = 0x1000;
constexpr LONG kCustomPaperType3 = 3;

typedef BOOL (*DDProcCapabilitiesProc)(const FeatureRecord*, const DeviceOptionTable*, const DocDMode*,
                                       const DevOption*, WORD, LPVOID, LONG*);

// QXVDDPRC's answer; false when the library, its export or an answer is missing.
bool AskDeviceLibrary(const DevOption& devOption, WORD capability, PVOID output, PVOID block, DWORD* result) {
  WCHAR path[MAX_PATH];
  if (!ModuleSiblingPath(u"QXVDDPRC.DLL", path, MAX_PATH)) return false;
  HMODULE library = LoadLibraryW(path);
  if (!library) return false;
  auto answer = reinterpret_cast<DDProcCapabilitiesProc>(GetProcAddress(library, "DDProc_DeviceCapabilities"));
  // The library starts from the current *result and works on a copy, so a call it does not answer
  // leaves *result as it was for the fallback that follows.
  LONG value = static_cast<LONG>(*result);
  BOOL answered = answer && answer(Plugin().record, Plugin().deviceOptions, static_cast<const DocDMode*>(block),
                                   &devOption, capability, output, &value);
  FreeLibrary(library);
  if (answered) *result = static_cast<DWORD>(value);
  return answered != FALSE;
}

// Names sit in fixed slots of 64 units. Copying stops at the source's terminator, at `chars`
// (checked before the source is read) or at 63 units, so the slot ends in a terminator in each
// case.
void WriteName(PVOID output, size_t slot, const WCHAR* name, size_t chars) {
  WCHAR* at = static_cast<WCHAR*>(output) + slot * kNameSlotChars;
  size_t n = 0;
  for (; n < chars && n + 1 < kNameSlotChars && name[n]; ++n) at[n] = name[n];
  at[n] = 0;
}

// The printer's level-1 forms; false when they cannot be enumerated.
bool PrinterForms(HANDLE printer, std::vector<BYTE>* buffer, DWORD* count) {
  DWORD needed = 0;
  *count = 0;
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, count)) return true;  // no forms at all
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) return false;
  buffer->assign(needed, 0);
  return EnumFormsW(printer, 1, buffer->data(), needed, &needed, count) != FALSE;
}

// FORM_USER is 0, so without the server-form option only forms defined by a user pass, not
// built-in or printer ones.
bool FormOffered(const FORM_INFO_1W& form, bool anyForms) {
  return IsFormUsable(form) && (anyForms || form.Flags == FORM_USER);
}

HRESULT AnswerPapers(HANDLE printer, const DevOption& devOption, WORD capability, PVOID output, DWORD oldResult,
                     DWORD* result) {
  const FeatureRecord* record = Plugin().record;
  const PaperSizeRow* rows = record ? record->PaperSizeList : nullptr;
  // The table ends at the first row with an empty key or a zero value.
  DWORD tableRows = 0;
  while (rows && rows[tableRows].head.key[0] && rows[tableRows].head.value) ++tableRows;
  std::vector<BYTE> buffer;
  DWORD formCount = 0;
  if (!PrinterForms(printer, &buffer, &formCount)) return S_OK;  // result untouched
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  bool anyForms = devOption.nUseServerForm != 0;
  DWORD usable = 0;
  for (DWORD j = 0; j < formCount; ++j) usable += FormOffered(forms[j], anyForms) ? 1 : 0;
  DWORD count = tableRows + usable;
  // Except for CAP_MEDIAREADY, the count does not drop below the earlier answer. With 20 rows, 5
  // forms and an earlier 30, the answer is 30 and the last five slots stay zero.
  if (capability != CAP_MEDIAREADY && count < oldResult) count = oldResult;
  *result = count;
  if (!output) return S_OK;
  // The output must have room for `count` entries: a WORD for each id, two LONGs for each size, or
  // 128 bytes for each name. CAP_MEDIAREADY is answered with names too.
  size_t entryBytes = capability == CAP_PAPERS ? 2 : capability == CAP_PAPERSIZE ? 8 : kNameSlotChars * 2;
  std::memset(output, 0, entryBytes * count);
  // The printable width of the selected machine, for the wide forms of the third custom-paper type.
  FeatureRecord machineRecord = *record;
  // The width is applied to a copy, so the shared feature record keeps the model's own value.
  if (LPCSTR machine = SelectedDeviceOptionValue(Plugin().deviceOptions, &devOption, "OpMachine"))
    ApplyMachinePrintableWidth(&machineRecord, machine);
  size_t slot = 0;
  // Each call fills one slot for the capability asked. Rows and forms must be passed in the same
  // order for each capability, or ids, sizes and names no longer match by index.
  auto put = [&](WORD id, LONG width, LONG length, const WCHAR* name, size_t nameChars) {
    if (slot >= count) return;
    if (capability == CAP_PAPERS) {
      static_cast<WORD*>(output)[slot] = id;
    } else if (capability == CAP_PAPERSIZE) {
      LONG pair[2] = {width, length};
      std::memcpy(static_cast<BYTE*>(output) + slot * 8, pair, sizeof pair);
    } else {
      WriteName(output, slot, name, nameChars);
    }
    ++slot;
  };
  for (DWORD i = 0; i < tableRows; ++i)
    put(static_cast<WORD>(rows[i].head.value), rows[i].width, rows[i].length, rows[i].name, kTableNameChars);
  for (DWORD j = 0; j < formCount; ++j) {
    const FORM_INFO_1W& f = forms[j];
    if (!FormOffered(f, anyForms)) continue;
    // Form sizes are in thousandths of a millimetre, so dividing by 100 gives tenths. A form wider
    // than the machine prints is left out, unless its imageable area starts at 0 and ends short of
    // the right edge.
    bool wide = record->CustomPaperType == kCustomPaperType3 && f.Size.cx / 100 > machineRecord.PrintableWidth &&
                (f.ImageableArea.left != 0 || f.ImageableArea.right >= f.Size.cx);
    if (wide) continue;
    // The id comes from the form's place in the enumeration, not from its slot: the third form is
    // 0x1003 even if the first two were skipped. Sizes are rounded to tenths of a millimetre, so
    // 215,960 becomes 2160.
    put(static_cast<WORD>((j + 1) | kFormPaperBit), (f.Size.cx + 50) / 100, (f.Size.cy + 50) / 100, f.pName,
        kNameSlotChars - 1);
  }
  return S_OK;
}

LONG DecimalOf(const char* text) { return static_cast<LONG>(std::strtol(text, nullptr, 10)); }

struct UnitWord {
  const char* word;
  LONG unit;
};
const UnitWord kRateUnits[] = {{"CPS", PRINT_RATE_UNIT_CPS},
                               {"LPM", PRINT_RATE_UNIT_LPM},
                               {"IPM", PRINT_RATE_UNIT_IPM},
                               {"PPM", PRINT_RATE_UNIT_PPM}};

// Compares only as far as the shorter text goes, ignoring case: "AB12" matches "ab1200", and an
// empty text matches anything.
bool SameOverShorter(const char* a, const char* b) {
  size_t n = std::min(std::strlen(a), std::strlen(b));
  return _strnicmp(a, b, n) == 0;
}

// The "DevInfo" answer and then every matching machine entry's own value.
DWORD PrintRate(const DevOption& devOption, WORD capability) {
  const FeatureRecord* r = Plugin().record;
  // The unit starts as 1 and takes the record's value only if that is CPS, LPM or IPM.
  LONG answer = capability == CAP_PRINTRATE ? r->PrintRate : capability == CAP_PRINTRATEPPM ? r->PrintRatePPM : 1;
  if (capability == CAP_PRINTRATEUNIT && (r->PrintRateUnit == PRINT_RATE_UNIT_CPS ||
                                          r->PrintRateUnit == PRINT_RATE_UNIT_LPM ||
                                          r->PrintRateUnit == PRINT_RATE_UNIT_IPM))
    answer = r->PrintRateUnit;
  const char* itemKey = capability == CAP_PRINTRATE ? "PrintRate"
                        : capability == CAP_PRINTRATEPPM ? "PrintRatePPM"
                                                         : "PrintRateUnit";
  LPCSTR machine = SelectedDeviceOptionValue(Plugin().deviceOptions, &devOption, "OpMachine");
  // With a MachineCount of 3, entries 0 and 1 are compared; items are walked the same way. The
  // search does not stop at a match, so the last matching value wins, and an unknown unit word
  // changes nothing.
  for (LONG m = 0; machine && r->Machines && m + 1 < r->MachineCount; ++m) {
    const MachineInfoEntry& entry = r->Machines[m];
    if (!SameOverShorter(entry.name, machine)) continue;
    for (LONG i = 0; entry.items && i + 1 < entry.itemCount; ++i) {
      const MachineInfoItem& item = entry.items[i];
      if (_stricmp(item.key, itemKey) != 0) continue;
      if (capability != CAP_PRINTRATEUNIT) {
        answer = DecimalOf(item.value);
        continue;
      }
      for (const UnitWord& u : kRateUnits)
        if (_stricmp(item.value, u.word) == 0) answer = u.unit;
    }
  }
  return static_cast<DWORD>(answer);
}

// Needs a non-null output, which the caller checks. Repeated pairs are dropped and first
// appearances keep their order: 600x600, 1200x1200, 600x600 gives two entries.
DWORD Resolutions(PVOID output) {
  std::vector<std::pair<LONG, LONG>> pairs;
  const FeatureRecord* r = Plugin().record;
  for (const ResolutionRow* row = r->ResolutionList; row && row->head.key[0]; ++row) {
    std::pair<LONG, LONG> p{row->horizontal, row->vertical};
    bool seen = false;
    for (const auto& q : pairs) seen = seen || q == p;
    if (!seen) pairs.push_back(p);
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    LONG pair[2] = {pairs[i].first, pairs[i].second};
    std::memcpy(static_cast<BYTE*>(output) + i * 8, pair, sizeof pair);
  }
  return static_cast<DWORD>(pairs.size());
}

// The model's media types with their ids. Id 0 is the end mark of a media-type list, not a media
// type: a row of that id (the model's automatic choice) is not answered.
DWORD MediaTypes(WORD capability, PVOID output) {
  // The count also places the entry, so skipped rows leave no gap: ids 0, 5, 7 put 5 in slot 0 and
  // 7 in slot 1 and answer 2.
  DWORD count = 0;
  for (const OptionRowS240* row = Plugin().record->MediaTypeList; row && row->head.key[0]; ++row) {
    if (row->head.value == 0) continue;
    ++count;
    if (!output) continue;
    if (capability == CAP_MEDIATYPES) {
      DWORD id = static_cast<DWORD>(row->head.value);
      std::memcpy(static_cast<BYTE*>(output) + (count - 1) * 4, &id, 4);
    } else {
      WriteName(output, count - 1, row->name, std::size(row->name));
    }
  }
  return count;
}

}  // namespace

HRESULT AnswerDeviceCapabilities(HANDLE printer, WORD capability, PVOID output, PVOID privateBlock, DWORD oldResult,
                                 DWORD* result) {
  if (!result) return E_INVALIDARG;
  std::vector<BYTE> stored;
  ReadDevOption(printer, &stored);
  // Pads a short stored block with zeros and cuts a long one, so the copy below reads exactly one
  // DevOption.
  stored.resize(sizeof(DevOption), 0);
  DevOption devOption;
  std::memcpy(&devOption, stored.data(), sizeof devOption);
  if (AskDeviceLibrary(devOption, capability, output, privateBlock, result)) return S_OK;
  // The answers below read the feature record without testing it again, so this check has to come
  // first.
  if (!Plugin().record) return E_NOTIMPL;
  const bool win2000 = GetOSVersionClass() >= 1;
  switch (capability) {
    // The added bits join the earlier ones: 0x3 becomes 0x21F.
    case CAP_FIELDS:
      *result = oldResult | kAddedFields;
      return S_OK;
    case CAP_PAPERS:
    case CAP_PAPERSIZE:
    case CAP_PAPERNAMES:
    case CAP_MEDIAREADY:
      return AnswerPapers(printer, devOption, capability, output, oldResult, result);
    case CAP_ENUMRESOLUTIONS:
      *result = output ? Resolutions(output) : oldResult;
      return S_OK;
    case CAP_COPIES:
      *result = static_cast<DWORD>(Plugin().record->Copies.maximum);
      return output ? E_NOTIMPL : S_OK;
    case CAP_COLLATE:
      *result = 1;
      return S_OK;
    case CAP_PRINTRATE:
    case CAP_PRINTRATEUNIT:
    case CAP_PRINTRATEPPM:
      if (!win2000) return E_NOTIMPL;
      *result = PrintRate(devOption, capability);
      return S_OK;
    case CAP_STAPLE:
    case CAP_COLORDEVICE:
      if (!win2000) return E_NOTIMPL;
      *result = static_cast<DWORD>(capability == CAP_STAPLE ? Plugin().record->DevStaple : Plugin().record->ColorDevice);
      return S_OK;
    case CAP_MEDIATYPENAMES:
    case CAP_MEDIATYPES:
      *result = MediaTypes(capability, output);
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}
