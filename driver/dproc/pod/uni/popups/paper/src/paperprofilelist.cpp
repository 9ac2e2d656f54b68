// The sheet's paper-profile table: import, registry cache, refresh, the fit to the document's
// output paper, the record operations and the texts a profile shows.
#include <cstring>
#include <memory>
#include <new>

#include "devicequery.h"
#include "dialogmodel.h"
#include "entrypapers.h"
#include "mediatypes.h"
#include "optiondisplay.h"
#include "optionlookup.h"
#include "outpaper.h"
#include "papercache.h"
#include "paperprofiles.h"
#include "sheetdata.h"
#include "winformat.h"
#include "wstr.h"

namespace {

// The cached block starts at row 0, so the "none" row is stored and loaded together with the
// profiles.
const PaperCacheValues kCache = {kPaperProfileNumValue, kPaperProfileListValue, kPaperProfileRowBytes,
                                 kPaperProfileMax};
// Output paper sizes that no profile conflicts with: the profile's own size, the sizes chosen
// by the device, and the choice to be made from a profile.
constexpr int16_t kOutPaperFromProfile = 357;
constexpr int16_t kOutPaperSameAsInput = 358;
constexpr int16_t kOutPaperChooseProfile = 2359;

// The fields of a selection after its name (23 bytes: number to pre-punched code).
constexpr size_t kFieldsOffset = offsetof(PPFValue, nPPFIndex);
// Clearing and comparing work on these bytes as one raw run. The check below stops the build when
// a field is added or the packing changes, so that padding cannot slip into a comparison.
constexpr size_t kFieldsBytes = sizeof(PPFValue) - kFieldsOffset;
static_assert(kFieldsBytes == 23, "profile fields after the name");

void ClearFields(PPFValue* p) { std::memset(reinterpret_cast<BYTE*>(p) + kFieldsOffset, 0, kFieldsBytes); }

// Compares everything but the name, the profile number included, so two profiles with equal paper
// but different numbers are not the same.
bool SameFields(const PPFValue* a, const PPFValue* b) {
  return std::memcmp(reinterpret_cast<const BYTE*>(a) + kFieldsOffset, reinterpret_cast<const BYTE*>(b) + kFieldsOffset,
                     kFieldsBytes) == 0;
}

// `name` must have room for 64 characters. What lies behind the new terminator is not cleared, so
// callers zero the name first. A missing table gives an empty name.
void NameFrom(LPCSTR table, LPWSTR name) {
  WCHAR text[48];
  CopyDisplayTableText(table, text, 48);
  lstrcpynW(name, text, 64);
}

// Tenths (of a millimetre) or thousandths (of an inch) as "210", "210.5" or "8.268".
void FormatFixed(int value, int digits, LPWSTR out, int size) {
  // With one digit 2105 splits into 210 and 5 and gives "210.5", while 2100 gives "210". With
  // three digits 8027 needs the zero padding below: it gives "8.027", not "8.27".
  const int scale = digits == 1 ? 10 : 1000;
  const int whole = value / scale, part = value % scale;
  if (part == 0) {
    StringCchPrintfW(out, size, u"%d", whole);
  } else if (digits == 1) {
    StringCchPrintfW(out, size, u"%d.%d", whole, part);
  } else {
    StringCchPrintfW(out, size, u"%d.%03d", whole, part);
  }
}

}  // namespace

// The other paper-selection functions ask this first, so outside this mode no output size counts
// as a profile choice and no profile conflicts.
BOOL IsPaperProfileMode(const FeatureRecord* record) {
  return record && record->EntryPaperName && record->EntryPaperType == 2;
}

// `rows` must be the full row block of a table, since all of it is zeroed. Row 0 then becomes the
// "not set" entry with number 0.
void ClearPaperProfileTable(DevicePaperProfile* rows) {
  if (!rows) return;
  std::memset(rows, 0, kPaperProfileRowBytes);
  rows[0].wIcon = kDevicePaperIcon;
  NameFrom("PaperProFileNoSet", rows[0].profile.szPPFName);
}

// Turns device records into table rows. Record 0 goes to row 1, and row 0 is not touched, so the
// caller prepares it beforehand. The count is held to 0..kPaperProfileMax, and the clamped value
// is returned.
int ImportDevicePaperProfiles(const FeatureRecord* record, const PaperProfileRecord* records, int count,
                              PaperProfileTable* table) {
  if (!table) return 0;
  if (count < 0) count = 0;
  if (count > kPaperProfileMax) count = kPaperProfileMax;
  for (int i = 0; i < count && records; ++i) {
    const PaperProfileRecord& r = records[i];
    DevicePaperProfile& row = table->rows[i + 1];
    std::memset(&row, 0, sizeof row);
    row.wIcon = kDevicePaperIcon;
    PPFValue& p = row.profile;
    p.nPPFIndex = static_cast<int16_t>(r.number);
    std::memcpy(p.szPPFName, r.name, sizeof p.szPPFName);
    // The device's name may fill all 64 characters, so the terminator is forced.
    p.szPPFName[63] = 0;
    // The device names its options by key text, while the document stores codes. A key the model's
    // list does not have becomes code 0, here and for the media fields below.
    p.nPPFPaper = OptionCodeOfKey(record, "OutPaperSize", r.size, sizeof r.size);
    // The record's two sizes: width at 324, length at 328 (micrometres).
    p.szPPFPaperSize_cx = r.value164;
    p.szPPFPaperSize_cy = r.value160;
    // A custom size gets direction 0. Otherwise a width below the length gives 1 and anything else
    // gives 2: 210000 by 297000 gives 1, the same sheet turned gives 2, and a square one also
    // gives 2.
    p.nPPFFeedDirection = p.nPPFPaper == kProfileCustomSize ? 0 : (p.szPPFPaperSize_cx < p.szPPFPaperSize_cy ? 1 : 2);
    p.nPPFType = OptionCodeOfKey(record, "MediaType", r.mediaType, sizeof r.mediaType);
    p.nPPFWeight = OptionCodeOfKey(record, "MediaWeight", r.weight, sizeof r.weight);
    p.nPPFColor = OptionCodeOfKey(record, "MediaColor", r.colour, sizeof r.colour);
    p.nPPFHole = static_cast<uint8_t>(OptionCodeOfKey(record, "MediaPrePunched", r.hole, sizeof r.hole));
    p.nPPFWeightUnit = OptionCodeOfKey(record, "MediaType_WeightUnitDoc", r.weightUnit, sizeof r.weightUnit);
  }
  return count;
}

// Loads straight into the table. Whenever the cache cannot be used the count ends up 0, which
// RefreshSheetPaperProfiles takes as the sign to ask the device.
int LoadPaperProfileListFor(HANDLE printer, PaperProfileTable* table) {
  if (!table) return 0;
  return LoadPaperCache(printer, kCache, &table->nCount, table->rows);
}

int SavePaperProfileListFor(HANDLE printer, const PaperProfileTable* table) {
  if (!table) return 0;
  return SavePaperCache(printer, kCache, table->nCount, table->rows);
}

int LoadPaperProfileList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? LoadPaperProfileListFor(GetSheetPrinterHandle(context), &ui->paperProfiles) : 0;
}

int SavePaperProfileList(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? SavePaperProfileListFor(GetSheetPrinterHandle(context), &ui->paperProfiles) : 0;
}

// Asks the device and replaces the sheet's table only after a complete answer; on any failure the
// old table stays. The failure text starts as "unreachable" and changes only when the device
// answers that it offers no information.
int RefreshPaperProfilesFromDevice(HWND window, const PageContext* context, BOOL report) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return 0;
  int result = 0, failure = kDeviceListUnreachableText;
  {
    // This block ends the wait cursor's lifetime before a failure message can be shown.
    WaitCursor wait;
    wait.Add(1);
    std::unique_ptr<PaperProfileTable> scratch(new (std::nothrow) PaperProfileTable());
    std::unique_ptr<PaperProfileRecord[]> records(new (std::nothrow) PaperProfileRecord[kPaperProfileMax]());
    if (scratch && records && FindSheetPrinterAddress(context)) {
      DWORD offered = 0;
      LONG count = kPaperProfileMax;  // the room of the answer buffer
      if (!AskDeviceInformation(ui->szPrinterAddress, &offered, nullptr, 0)) {
        // unreachable
      } else if (!offered) {
        failure = kDeviceListNoInformationText;
      } else if (AskPaperProfiles(ui->szPrinterAddress, &count, records.get())) {
        // Must come before the import, which leaves row 0 alone: this gives the new table its "not
        // set" entry.
        ClearPaperProfileTable(scratch->rows);
        scratch->nCount = ImportDevicePaperProfiles(DialogRecord(), records.get(), count, scratch.get());
        // The table is overwritten in place. Row addresses held by the combos stay valid but now
        // lead to the new contents, so the combos need filling again to match.
        ui->paperProfiles = *scratch;
        result = 1;
      }
    }
  }
  if (!result && report) ShowDeviceListFailure(window, failure);
  return result;
}

// Takes the cached list when it has profiles and asks the device only when its count is 0, without
// reporting a failure. After a failed query the count of 0 is saved too, so the next call asks
// again.
void RefreshSheetPaperProfiles(HWND page, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  LoadPaperProfileList(context);
  if (ui->paperProfiles.nCount == 0) {
    RefreshPaperProfilesFromDevice(page, context, FALSE);
    SavePaperProfileList(context);
  }
  // Taken after loading or querying, so the page's start value matches the table now in use.
  ui->pageStart.nPaperProfiles = ui->paperProfiles.nCount;
}

BOOL IsPaperProfileOutputSize(const FeatureRecord* record, const DocDMode* doc) {
  return IsPaperProfileMode(record) && doc && doc->nOutPaperSize == kOutPaperFromProfile;
}

// True only while the output size waits for a profile and none is selected yet; choosing an
// in-tray profile ends the condition.
BOOL NeedsPaperProfileChoice(const FeatureRecord* record, const DocDMode* doc) {
  return IsPaperProfileMode(record) && doc && doc->nOutPaperSize == kOutPaperChooseProfile &&
         doc->InTrayPPFValue.nPPFIndex == PPF_INDEX_NONE;
}

BOOL PaperProfileFitsOutputPaper(const DocDMode* doc, const PPFValue* profile) {
  if (!doc || !profile) return FALSE;
  if (doc->nOutPaperSize == kProfileCustomSize) {
    // The document holds tenths of a millimetre and the profile micrometres, so the profile is
    // rounded to the nearest tenth: 210049 gives 2100, 210050 gives 2101. Both sides must match,
    // so a turned sheet does not fit.
    return doc->sizOutUserDefPaperMM_cx == (profile->szPPFPaperSize_cx + 50) / 100 &&
           doc->sizOutUserDefPaperMM_cy == (profile->szPPFPaperSize_cy + 50) / 100;
  }
  return doc->nOutPaperSize == profile->nPPFPaper;
}

// No selected profile means no conflict. Three output sizes are exempt because they do not name a
// paper of their own to compare with; every other size must fit the profile.
BOOL PaperProfileConflictsWithOutputPaper(const FeatureRecord* record, const DocDMode* doc, const PPFValue* profile) {
  if (!IsPaperProfileMode(record) || !doc || !profile || profile->nPPFIndex == PPF_INDEX_NONE) return FALSE;
  const int16_t out = doc->nOutPaperSize;
  if (out == kOutPaperFromProfile || out == kOutPaperSameAsInput || out == kOutPaperChooseProfile) return FALSE;
  return !PaperProfileFitsOutputPaper(doc, profile);
}

// Stricter than the check above for the in-tray selection: the output size taken from a profile is
// exempt there but counts as a conflict here once a profile is selected.
BOOL PaperProfileChoiceConflicts(const FeatureRecord* record, const DocDMode* doc) {
  if (!IsPaperProfileMode(record) || !doc || doc->InTrayPPFValue.nPPFIndex == PPF_INDEX_NONE) return FALSE;
  return IsPaperProfileOutputSize(record, doc) ||
         PaperProfileConflictsWithOutputPaper(record, doc, &doc->InTrayPPFValue);
}

void MarkConflictingPaperProfiles(const FeatureRecord* record, const DocDMode* doc, PaperProfileTable* table,
                                  int control) {
  if (!table || control != kPaperProfileComboInTray) return;
  // Goes through the whole array, not just the counted rows, and also removes the mark where it no
  // longer applies. Without that, marks from an earlier output size would remain. Other mark bits
  // are kept.
  for (DevicePaperProfile& row : table->rows) {
    if (PaperProfileConflictsWithOutputPaper(record, doc, &row.profile)) row.dwMarks |= kPaperProfileUnfit;
    else row.dwMarks &= ~kPaperProfileUnfit;
  }
}

// Each of the two paper-selection controls is tied to its own mode; any other control counts as
// active.
BOOL IsPaperSelectionControlActive(const FeatureRecord* record, int control) {
  if (control == 3070) return IsEntryPaperNameMode(record);
  if (control == 3340) return IsPaperProfileMode(record);
  return TRUE;
}

BOOL IsInTrayPaperProfileControl(int control) { return control == kPaperProfileComboInTray; }

// Leaves an empty name, where ClearPaperProfileSelectionName below writes the "not set" text. The
// result is 0 when nothing was selected, so callers can tell whether the document changed.
int ClearPaperProfileSelection(PPFValue* selection) {
  if (!selection || selection->nPPFIndex == PPF_INDEX_NONE) return 0;
  std::memset(selection->szPPFName, 0, sizeof selection->szPPFName);
  ClearFields(selection);
  return 1;
}

void ClearPaperProfileSelectionName(PPFValue* selection) {
  if (!selection) return;
  std::memset(selection, 0, sizeof *selection);
  NameFrom("PaperProFileNoSet", selection->szPPFName);
}

// `text` must have room for 64 characters, all of which are zeroed before the name is written.
void SetPpsPaperProfileNoSetText(LPWSTR text) {
  if (!text) return;
  std::memset(text, 0, 64 * sizeof(WCHAR));
  NameFrom("PerPageListPaperProFile", text);
}

// The name is compared over its full width, so characters left behind the terminator would make
// equal names differ. Names that take part must be zero-filled.
BOOL SamePaperProfile(const PPFValue* selection, const PPFValue* row) {
  if (!selection || !row) return FALSE;
  return SameFields(selection, row) &&
         std::memcmp(selection->szPPFName, row->szPPFName, sizeof selection->szPPFName) == 0;
}

BOOL SamePaperProfileIgnoringCase(const PPFValue* selection, const PPFValue* row) {
  if (!selection || !row || !SameFields(selection, row)) return FALSE;
  // One character more than the name field, so a name that uses all 64 characters is still
  // compared whole and terminated.
  WCHAR a[65], b[65];
  lstrcpynW(a, selection->szPPFName, 65);
  lstrcpynW(b, row->szPPFName, 65);
  return lstrcmpiW(a, b) == 0;
}

void FormatPaperProfileSize(int32_t width, int32_t length, LPWSTR text, int size) {
  if (!text || size <= 0) return;
  text[0] = 0;
  const bool inch = IsUserMeasureInch();
  WCHAR w[24], l[24], format[48];
  if (inch) {
    // Micrometres to thousandths of an inch, rounded by adding half the divisor: 210000 gives
    // 2100127 / 254 = 8268, shown as "8.268". The 64-bit product keeps the multiplication by 10
    // from overflowing.
    FormatFixed(static_cast<int>((static_cast<int64_t>(width) * 10 + 127) / 254), 3, w, 24);
    FormatFixed(static_cast<int>((static_cast<int64_t>(length) * 10 + 127) / 254), 3, l, 24);
  } else {
    // Rounds to tenths of a millimetre: 210000 gives 2100, shown as "210".
    FormatFixed((width + 50) / 100, 1, w, 24);
    FormatFixed((length + 50) / 100, 1, l, 24);
  }
  // Row 0 holds the metric pattern and row 1 the inch pattern. Without the table the pattern stays
  // empty, and the plain form below is used if that yields no text.
  const OptionDisplayTable* t = FindOptionDisplayTable("PaperProFile_UserPaper");
  format[0] = 0;
  if (t) CopyOptionName(OptionTableRow(*t, inch ? 1 : 0), format, 48);
  // The format comes from the data file: two texts, nothing else.
  const QxvFormatArg args[] = {QxvArg(static_cast<const WCHAR*>(w)), QxvArg(static_cast<const WCHAR*>(l))};
  if (FAILED(QxvCheckedFormatW(text, size, format, args, 2)) || !text[0]) {
    // A format the check refuses shows the two sizes as they are.
    StringCchPrintfW(text, size, u"%s x %s", w, l);
  }
}

// Turns the stored codes back into names through the model's lists, the reverse of the import. A
// code without a row leaves its text empty, because the output is zeroed first and CopyOptionName
// accepts a null row.
void BuildPaperProfileDisplay(const FeatureRecord* record, const PPFValue& row, PaperProfileDisplay* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  StringCchPrintfW(out->number, 48, u"%d", row.nPPFIndex);
  lstrcpynW(out->name, row.szPPFName, 64);
  // A custom size has no name in the list, so its text is built from the dimensions.
  if (row.nPPFPaper == kProfileCustomSize) FormatPaperProfileSize(row.szPPFPaperSize_cx, row.szPPFPaperSize_cy, out->size, 48);
  else CopyOptionName(OptionRowOfCode(record, "OutPaperSize", row.nPPFPaper), out->size, 48);
  if (const OptionDisplayTable* t = FindOptionDisplayTable("PaperProfile_Dir"))
    for (DWORD i = 0; i < OptionTableRowCount(*t); ++i)
      if (OptionTableRow(*t, i)->value == row.nPPFFeedDirection) CopyOptionName(OptionTableRow(*t, i), out->direction, 48);
  CopyOptionName(OptionRowOfCode(record, "MediaType", row.nPPFType), out->type, 48);
  if (const OptionEntry* w = OptionRowOfCode(record, "MediaWeight", row.nPPFWeight)) {
    // The weight's name depends on the unit as well as the code, so it comes from
    // GetMediaWeightName and not from the row's own display name.
    LPCWSTR name = GetMediaWeightName(record, reinterpret_cast<const MediaWeightRow*>(w), row.nPPFWeightUnit);
    if (name) lstrcpynW(out->weight, name, 48);
  }
  CopyOptionName(OptionRowOfCode(record, "MediaType_WeightUnitDoc", row.nPPFWeightUnit), out->unit, 48);
  CopyOptionName(OptionRowOfCode(record, "MediaColor", row.nPPFColor), out->colour, 48);
  CopyOptionName(OptionRowOfCode(record, "MediaPrePunched", row.nPPFHole), out->hole, 48);
}
