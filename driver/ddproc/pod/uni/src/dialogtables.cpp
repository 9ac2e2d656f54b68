/*
 * Keeps the dialogs' tables in two layers: built-in rows put in place during static
 * initialisation, and texts and values from the device data file laid over them. Loading begins
 * with the feature record, since several later steps take it or its lists as input. Freeing drops
 * the record and the media-type lists and restores the built-in rows. The getters hand out
 * pointers and references to this shared state, so a reload or free changes what their callers
 * hold.
 */
#include "dialogtables.h"

#include <cstring>

#include "deviceoptions.h"
#include "docdefaults.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "sectionaccess.h"

namespace {

// Every display-string table of the dialog sources, by table name; the library takes the rows
// of its own three tables from here, so a row is written once, in its dialog's source.
struct SourceRow {
  LPCSTR table;  // set on the first entry of a table only
  LONG ids[DISP_MAX_IDS];
  LPCSTR key;
};
// The macros flatten the included rows into one array: an entry with a table name, then its rows
// with a null name. The end macro adds nothing, as a table ends where the next name starts.
#define DISP_TABLE(id) {#id, {}, nullptr},
#define DISP_ROW(key, ...) {nullptr, {__VA_ARGS__}, key},
#define DISP_END()
const SourceRow kSourceRows[] = {
#include "dispstringtables.def"
};
#undef DISP_TABLE
#undef DISP_ROW
#undef DISP_END

constexpr DWORD kTextRows = 40;  // room for each of the three tables, its end row included
DispStringRow g_texts[3][kTextRows];
const LPCSTR kTextTables[3] = {"Property_0", "Dlg_ColorSetting", "Dlg_PaperSourceTraySetting"};

// Finds each table's name entry and copies the rows behind it up to the next name. At most 39 rows
// are copied, so the zeroed last row always ends the table. If the name is not found, the index
// moves past the array and the table stays empty.
void RestoreTexts() {
  const size_t sources = sizeof kSourceRows / sizeof kSourceRows[0];
  for (int t = 0; t < 3; ++t) {
    std::memset(g_texts[t], 0, sizeof g_texts[t]);
    size_t at = 0;
    while (at < sources && !(kSourceRows[at].table && std::strcmp(kSourceRows[at].table, kTextTables[t]) == 0)) ++at;
    DWORD n = 0;
    for (++at; at < sources && !kSourceRows[at].table && n + 1 < kTextRows; ++at, ++n) {
      std::memcpy(g_texts[t][n].ids, kSourceRows[at].ids, sizeof g_texts[t][n].ids);
      feature::CopyText(g_texts[t][n].key, DISP_KEY_CHARS, kSourceRows[at].key, DISP_KEY_CHARS);
    }
  }
}

const ColumnCaption kBuiltinCaptions[] = {
    {u"Tray", "MediaTypeList_Tray"},           {u"PaperProFile", "MediaTypeList_PaperPrf"},
    {u"Size", "MediaTypeList_Size"},           {u"Orientation", "MediaTypeList_Orient"},
    {u"EntryPaperName", "MediaTypeList_EPN"},  {u"Type", "MediaTypeList_Type"},
    {u"Weight", "MediaTypeList_Weight"},       {u"Color", "MediaTypeList_Color"},
    {u"Hole", "MediaTypeList_Hole"},           {u"", ""},
};
// A writable copy, because loading replaces the names; the keys stay as the link to the text rows.
ColumnCaption g_captions[sizeof kBuiltinCaptions / sizeof kBuiltinCaptions[0]];

// A single-row option list with its end row.
struct SingleRow {
  OptionRowS144 rows[2];
};
SingleRow g_paperProfileUnknown, g_entryNameNotSet;

// Clearing the list also removes a loaded name and leaves the second row's key empty, which marks
// the end.
void RestoreSingle(SingleRow* list, LPCSTR key) {
  *list = {};
  list->rows[0].head.rowSize = sizeof(OptionRowS144);
  feature::CopyText(list->rows[0].head.key, 32, key, 32);
  list->rows[0].head.iconId = OPTION_ICON_WARNING;
}

FeatureRecord* g_record = nullptr;
MediaTypeLists* g_mediaLists = nullptr;
DevOption g_defaultDevOption;

void RestoreTables() {
  RestoreTexts();
  std::memcpy(g_captions, kBuiltinCaptions, sizeof g_captions);
  RestoreSingle(&g_paperProfileUnknown, "MediaTypeList_PaperPrf_Unknown");
  RestoreSingle(&g_entryNameNotSet, "EntryNameNoSet");
  ResetColorLists();
  g_defaultDevOption = BuiltinDevOption();
}

// The comma expression runs the restore as a side effect of initialisation. It must stay below the
// tables it fills, because objects in one source file are initialised in the order of their
// definition.
const bool g_restored = (RestoreTables(), true);

// Names the rows of a single-row list whose key the section holds (the option kind that takes
// display names).
void LoadSingleRowName(DriverDataFile* file, LPCSTR section, SingleRow* list) {
  feature::ForEachNode(file, section, [&](LPCSTR key, DWORD text) {
    OptionRowS144& row = list->rows[0];
    if (!feature::KeyEqualsNoCase(row.head.key, key)) return;
    // The text is read into a local buffer first, so a failed read leaves the row's name as it
    // was.
    WCHAR name[48];
    if (feature::ReadNameText(file, text, name, 48)) feature::CopyWText(row.name, 48, name);
  });
}

}  // namespace

DispStringRow* GetDDProcTexts(DDProcTexts table) { return g_texts[static_cast<int>(table)]; }

const DispStringRow* FindDDProcText(DDProcTexts table, LPCSTR key) {
  if (!key) return nullptr;
  for (const DispStringRow* row = GetDDProcTexts(table); row->key[0]; ++row)
    if (feature::KeyEqualsNoCase(row->key, key)) return row;
  return nullptr;
}

const ColumnCaption* MediaTypeColumnCaptions() { return g_captions; }
OptionRowS144* PaperProfileUnknownRow() { return g_paperProfileUnknown.rows; }
OptionRowS144* EntryNameNotSetRow() { return g_entryNameNotSet.rows; }
const FeatureRecord* GetDDProcRecord() { return g_record; }
const MediaTypeLists* GetDDProcMediaTypeLists() { return g_mediaLists; }
const DocDMode& GetDDProcDefaultDocDMode() { return DefaultDocDMode(); }
const DevOption& GetDDProcDefaultDevOption() { return g_defaultDevOption; }

// Looks up each entry of the section among the table's rows, so the section's order does not
// matter and unknown keys are ignored.
void LoadDispStringTable(DriverDataFile* file, LPCSTR section, DispStringRow* table) {
  if (!file || !section || !table) return;
  feature::ForEachNode(file, section, [&](LPCSTR key, DWORD text) {
    for (DispStringRow* row = table; row->key[0]; ++row) {
      if (!feature::KeyEqualsNoCase(row->key, key)) continue;
      WCHAR read[DISP_TEXT_CHARS];
      if (feature::ReadNameText(file, text, read, DISP_TEXT_CHARS)) feature::CopyWText(row->text, DISP_TEXT_CHARS, read);
      // Leaves only the callback for this entry; if a key occurs twice in the table, its first row
      // takes the text.
      return;
    }
  });
}

void LoadDeviceDialogTablesFrom(DriverDataFile* file) {
  if (!file) return;
  // A second load starts from the built-in rows, so texts that the new file does not name are not
  // carried over from the previous one.
  if (g_record) FreeDeviceDialogTables();
  g_record = LoadFeatureRecord(file);
  if (!g_record) return;
  LoadDocDModeDefaults(file, g_record, 0, nullptr);
  LoadDevOptionDefaults(file, nullptr, g_record, &g_defaultDevOption);
  LoadDispStringTable(file, "Property_0", GetDDProcTexts(DDProcTexts::CommonItems));
  LoadDispStringTable(file, "Dlg_ColorSetting", GetDDProcTexts(DDProcTexts::ColorSetting));
  LoadColorSections(file);
  DispStringRow* tray = GetDDProcTexts(DDProcTexts::PaperSourceTray);
  LoadDispStringTable(file, "Dlg_PaperSourceTraySetting", tray);
  // The text-only rows name the tray list's columns.
  for (const DispStringRow* row = tray; row->key[0]; ++row) {
    // A row without text is skipped, so its column keeps the built-in caption, such as "Size".
    if (row->ids[0] != -1 || !row->text[0]) continue;
    for (ColumnCaption* c = g_captions; c->key[0]; ++c)
      if (std::strcmp(c->key, row->key) == 0) feature::CopyWText(c->name, 48, row->text);
  }
  LoadSingleRowName(file, "MediaTypeList_PaperPrf", &g_paperProfileUnknown);
  LoadWeightUnitNames(file, "MediaType_WeightUnit");
  LoadMediaWeightUnitNames(file, "MediaWeight_by_Unit", g_record->MediaWeightList);
  g_mediaLists = BuildMediaTypeLists(file, g_record);
  LoadDestinationTable(file, 1);
  LoadDestinationTable(file, 2);
  LoadDestinationTable(file, 4);
  LoadSingleRowName(file, "SelectEntryPaperName", &g_entryNameNotSet);
}

// The pointers are set to null so that the getters report nothing loaded and a later call does not
// free the same memory again.
void FreeDeviceDialogTables() {
  FreeFeatureRecord(g_record);
  g_record = nullptr;
  FreeMediaTypeLists(g_mediaLists);
  g_mediaLists = nullptr;
  // RestoreTables does not cover the document defaults, so they are reset here through the
  // returned reference.
  DefaultDocDMode() = BuiltinDocDMode();
  RestoreTables();
}
