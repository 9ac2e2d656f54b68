// The read-only summary of a preset's settings in the edit dialog: the definition table
// "Easy_ShowSetting" of the device data file (captions and fixed value words by key), the
// three-column list view's lines, and one builder per tab of the summary.
#pragma once

#include "driverdatafile.h"
#include "pagecontext.h"
#include "settingsrecord.h"
#include "windows.h"

#pragma pack(push, 1)
struct EasyShowSettingRow {
  CHAR key[260];
  WCHAR text[260];
};
#pragma pack(pop)
static_assert(sizeof(EasyShowSettingRow) == 780);

struct EasyShowSettingTable {
  DWORD count;
  EasyShowSettingRow* rows;
};

// The process-wide table (read by the dialog thread only).
const EasyShowSettingTable& GetEasyShowSettingTable();
// Frees the previous table, then reads section "Easy_ShowSetting" of QXVDDPRC.QDT beside this
// library. A missing file or section leaves the table empty.
void LoadEasyShowSettingTable();
// The same from an open data file (null: the table stays empty).
void LoadEasyShowSettingTableFrom(DriverDataFile* file);
void FreeEasyShowSettingTable();
// The display text of the first row whose key equals `key` (without regard to case), at most
// size - 1 characters; empty for a key the table lacks.
void GetEasyShowSettingText(LPCSTR key, LPWSTR buffer, int size);

// Summary lines. The separator mark is the item's data (1 for a separator line).
void InsertSummaryRow(HWND list, LPCSTR key, int indent, int hasSwitch, int switchOn, int line);
void InsertSummarySeparator(HWND list, int line);
void AutoSizeSummaryColumns(HWND list);
void FillSummarySeparators(HWND list);

// The builders of the seven tabs; each refills the list view from the record.
void ShowBasicSummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowLayoutSummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowFinishingSummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowCoverSummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowStampSummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowQualitySummary(const PageContext* context, HWND list, const SettingsRecord* record);
void ShowOtherSummary(const PageContext* context, HWND list, const SettingsRecord* record);
// The builder of tab `tab` (1 to 7); FALSE for another number.
BOOL ShowPresetSummary(int tab, const PageContext* context, HWND list, const SettingsRecord* record);

// The input and output paper texts of the Basic tab: the paper names with the size appended for
// user and custom sizes, in millimetres or inches. A null buffer is skipped.
void FormatPresetPaperTexts(const DocDMode* block, const PageContext* context, LPWSTR input, int inputSize,
                            LPWSTR output, int outputSize);

// Pieces of the stamp tab, for its tests: the date-and-time text of a format record's three
// fields (at most 31 characters), and the value of a stamp table for setting `setting`.
void FormatSummaryDateTime(WORD dateFormat, LONG timeShown, WORD timeFormat, LPWSTR out, int size);
