// The settings record's header sections, the two serialisers in their fixed section order, the
// preset wrappers and the record's list memory.
#include "settingsrecord.h"

#include <cstring>
#include <string>

#include "fieldvalues.h"
#include "wstr.h"

namespace {

// Each row binds to a member of SettingsRecordHeader, so its offset counts from the start of the
// header. The base pointer given to the field calls must therefore be the header, not the record
// that holds it.
#define HEADER(member, key, kind) SETTINGS_FIELD(SettingsRecordHeader, member, key, kind)

struct HeaderKey {
  const WCHAR* section;
  SettingsField entry;
  size_t keep;  // characters kept on reading (the field's room less the terminator, or fewer)
};

// Rows are handled from top to bottom, so their order is the order in which the keys are written.
// For text, keep is also the index of the forced terminator: 31 for name needs an array of at
// least 32 characters. The 0 of versionnum is not used, because only kWChar rows are cut.
const HeaderKey kHeaderKeys[] = {
    {u"DriverInfo", HEADER(model, "model", kWChar), 36},
    {u"DriverInfo", HEADER(version, "version", kWChar), 15},
    {u"DriverInfo", HEADER(versionNum, "versionnum", kInt32), 0},
    {u"DriverInfo", HEADER(system, "system", kWChar), 31},
    {u"DriverInfo", HEADER(language, "language", kWChar), 7},
    {u"EasySetName", HEADER(name, "name", kWChar), 31},
    {u"EasySetName", HEADER(comment, "comment", kWChar), 255},
};

// Clears the whole room before copying at most room - 1 characters, so the result always ends in a
// zero and no old text stays behind it. A 40-character name copied into 32 keeps 31. Null text
// gives an empty string. The room counts characters, not bytes, and must be at least 1.
void CopyCut(WCHAR* dest, size_t room, LPCWSTR text) {
  memset(dest, 0, room * sizeof(WCHAR));
  if (text) memcpy(dest, text, wcsnlen(text, room - 1) * sizeof(WCHAR));
}

void FreeHeap(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

// Collects the results of a run of sections. The serialiser call is an argument of Run, so it has
// finished by the time Run looks at its result. A failure is noted and the next section still
// runs.
struct Runner {
  SettingsSectionReport report;
  void* context;
  SectionOutcome outcome;
  void Run(const char* section, BOOL ok) {
    // Read before the report callback is called, since the callback may change the thread's last
    // error.
    DWORD error = ok ? 0 : GetLastError();
    // A section that fails without setting an error still needs a non-zero code, or the report
    // would show a failure with error 0.
    if (!ok && !error) error = ERROR_INVALID_DATA;
    if (report) report(context, section, ok, error);
    if (!ok) outcome.Fail(error);
  }
};

LONG OverlayKind(const SettingsModel& model) {
  // A model without a feature record gets overlay kind 1.
  return model.oemDev.features ? model.oemDev.features->Overlay_DlgType : 1;
}

// The sections that presets and settings files share after "OEMDEV".
void ListSections(BOOL write, SettingsDocument* doc, const SettingsModel& model, SettingsRecord* r, const BYTE* flags,
                  Runner* run) {
  run->Run("InterSheet", SerializeInterSheetSections(write, doc, r, flags));
  run->Run("Overlay", SerializeOverlaySection(write, doc, r, flags, OverlayKind(model)));
  // The last argument picks the list: FALSE for the private watermarks, TRUE for the public ones.
  run->Run("Watermark_Private", SerializeWatermarkSection(write, doc, r, flags, FALSE));
  run->Run("Watermark_Public", SerializeWatermarkSection(write, doc, r, flags, TRUE));
  run->Run("Watermark_Order", SerializeWatermarkOrderSection(write, doc, r, flags));
}

}  // namespace

// Handles every key even after one has failed; the outcome gathers the results and gives the
// return value at the end. Defaults matter only on reading, and either pointer, defaults or
// tookDefault, may be null.
BOOL SerializeSettingsHeader(BOOL write, SettingsDocument* doc, const SettingsHeaderDefaults* defaults,
                             SettingsRecordHeader* header, BOOL* tookDefault) {
  if (!doc || !header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared before any work, so the caller gets a definite answer when writing too, or when no
  // default is needed.
  if (tookDefault) *tookDefault = FALSE;
  SectionOutcome out;
  for (const HeaderKey& k : kHeaderKeys) {
    const StoredField& f = k.entry.field;
    std::u16string key = WideKey(k.entry.key);
    if (write) {
      out.Record(WriteFieldValue(doc, k.section, key.c_str(), header, f));
      continue;
    }
    out.Record(ReadFieldValue(doc, k.section, key.c_str(), header, f));
    if (f.kind == StoredField::kWChar) {
      WCHAR* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(header) + f.offset);
      // Set whether or not the read succeeded, so the text ends within its field in each case. A
      // version is cut at index 15, leaving at most 15 characters.
      text[k.keep] = 0;
    }
  }
  // Runs after all keys are read, because the test is whether the field is still empty. An empty
  // default is not taken, and tookDefault does not tell which of the two texts was replaced.
  if (!write && defaults) {
    if (!header->name[0] && defaults->name && defaults->name[0]) {
      CopyCut(header->name, 32, defaults->name);
      if (tookDefault) *tookDefault = TRUE;
    }
    if (!header->comment[0] && defaults->comment && defaults->comment[0]) {
      CopyCut(header->comment, 256, defaults->comment);
      if (tookDefault) *tookDefault = TRUE;
    }
  }
  return out.Result();
}

BOOL SerializeSettingsRecord(BOOL write, SettingsDocument* doc, const SettingsModel& model, SettingsRecord* r,
                             SettingsSectionReport report, void* reportContext) {
  if (!doc || !r || !r->docDMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A full settings run switches on all eight section flags and does not look at the flags in the
  // record's header.
  const BYTE flags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Runner run{report, reportContext, {}};
  run.Run("DriverInfo", SerializeSettingsHeader(write, doc, nullptr, &r->header, nullptr));
  run.Run("OEMDEV", SerializeOEMDevSection(doc, r->docDMode, write, TRUE, flags, nullptr, model.oemDev));
  run.Run("ExcelJobCtrl", SerializeExcelJobCtrlSection(write, doc, r));
  ListSections(write, doc, model, r, flags, &run);
  run.Run("DeviceOption", SerializeDeviceOptionSection(write, doc, r));
  run.Run("SourceTraySetting", SerializeSourceTraySection(write, doc, r));
  run.Run("AcquistionSetting", SerializeAcquisitionSection(write, doc, r, model.printer));
  run.Run("InitialSetting", SerializeInitialSettingSection(write, doc, r));
  run.Run("Lumidex", SerializeLumidexSection(write, doc, r));
  run.Run("CustomPaper", SerializeCustomPaperSection(write, doc, r));
  return run.outcome.Result();
}

BOOL SerializePresetRecord(BOOL write, SettingsDocument* doc, const SettingsModel& model, SettingsRecord* r,
                           SettingsSectionReport report, void* reportContext) {
  if (!doc || !r || !r->docDMode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE flags[8];
  // Unlike the full record, a preset is gated by the header's own flags, so the caller must fill
  // them in before the call.
  memcpy(flags, r->header.flags, sizeof flags);
  Runner run{report, reportContext, {}};
  run.Run("DriverInfo", SerializeSettingsHeader(write, doc, nullptr, &r->header, nullptr));
  run.Run("OEMDEV", SerializeOEMDevSection(doc, r->docDMode, write, FALSE, flags, nullptr, model.oemDev));
  ListSections(write, doc, model, r, flags, &run);
  return run.outcome.Result();
}

BOOL WritePresetRecord(SettingsDocument* doc, const SettingsModel& model, SettingsRecord* record) {
  return SerializePresetRecord(TRUE, doc, model, record);
}

BOOL ReadPresetHeader(SettingsDocument* doc, const SettingsHeaderDefaults* defaults, SettingsRecordHeader* header,
                      BOOL* tookDefault) {
  if (!doc || !header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The tag does not come from the document. It is set before the keys are read, so it is there
  // even when reading fails.
  memcpy(header->tag, "ZVES", 4);
  return SerializeSettingsHeader(FALSE, doc, defaults, header, tookDefault);
}

BOOL WritePresetHeader(SettingsDocument* doc, SettingsRecordHeader* header) {
  if (!doc || !header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SerializeSettingsHeader(TRUE, doc, nullptr, header, nullptr);
}

// Flags are required here, because reading uses them to decide which groups of keys are taken;
// fixSettings may be null.
BOOL ReadPresetOemDev(SettingsDocument* doc, DocDMode* block, const BYTE* flags, const FixSettingList* fixSettings,
                      const OEMDevModel& model) {
  if (!doc || !block || !flags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SerializeOEMDevSection(doc, block, FALSE, FALSE, flags, fixSettings, model);
}

BOOL WritePresetOemDev(SettingsDocument* doc, DocDMode* block, const OEMDevModel& model) {
  if (!doc || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE flags[8] = {};
  return SerializeOEMDevSection(doc, block, TRUE, FALSE, flags, nullptr, model);
}

// Frees what the record's lists point to and resets pointers and counts together, so the record
// can be filled again. The header and docDMode are left alone.
void FreeSettingsRecordLists(SettingsRecord* r) {
  if (!r) return;
  // Taken by reference, so the null is stored in the record itself and not in a copy of the
  // pointer.
  for (PerPageEntryList*& list : r->interSheet) {
    FreePerPageEntryList(list);
    list = nullptr;
  }
  FreeHeap(r->forms);
  FreeHeap(r->sharedWatermarks);
  FreeHeap(r->userWatermarks);
  FreeHeap(r->watermarkOrder);
  for (void*& p : r->profiles) {
    FreeHeap(p);
    p = nullptr;
  }
  r->forms = nullptr, r->formCount = 0;
  r->sharedWatermarks = nullptr, r->sharedWatermarkCount = 0;
  r->userWatermarks = nullptr, r->userWatermarkCount = 0;
  r->watermarkOrder = nullptr, r->watermarkOrderCount = 0;
}

void FreeSettingsRecord(SettingsRecord* r) {
  if (!r) return;
  // The lists go first, since their pointers live in the block freed next. That block must come
  // from the process heap.
  FreeSettingsRecordLists(r);
  HeapFree(GetProcessHeap(), 0, r);
}
