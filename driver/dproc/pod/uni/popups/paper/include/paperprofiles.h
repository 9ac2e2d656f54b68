// The device's paper profiles (numbered, named descriptions of a paper: size in micrometres,
// feed direction, media type, weight and its unit, colour, pre-punched state): the sheet's
// table, its per-user registry cache, the refresh from the device, the document's four choices
// (input tray, perfect-binding cover, front cover, back cover), the fit to the output paper,
// and the combos that offer them.
#pragma once

#include "devicepapertables.h"
#include "devicerecords.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "windows.h"

constexpr int kPaperProfileComboInTray = 3339;
constexpr int kPaperProfileComboFrontCover = 3307;
constexpr int kPaperProfileComboBackCover = 3310;
constexpr int kPaperProfileComboPbCover = 3324;
constexpr DWORD kPaperProfileAnswerBytes = sizeof(PaperProfileRecord) * kPaperProfileMax;  // 166,000
// Paper size codes with a meaning of their own.
constexpr int16_t kProfileCustomSize = 256;
constexpr int16_t kPbCoverUserSizeNumber = 510;

// The model chooses paper by device paper profiles ("EntryPaperName" on, "EntryPaperType" TYPE2).
BOOL IsPaperProfileMode(const FeatureRecord* record);

// ---- the table ----
// Zeroes every row; row 0 gets the warning icon and the "PaperProfileNoSet" text.
void ClearPaperProfileTable(DevicePaperProfile* rows);
// Rows 1..count from the device's answer (held to 500, texts copied bounded); the count.
int ImportDevicePaperProfiles(const FeatureRecord* record, const PaperProfileRecord* records, int count,
                              PaperProfileTable* table);

// ---- the registry cache ----
int LoadPaperProfileList(const PageContext* context);
int SavePaperProfileList(const PageContext* context);
int LoadPaperProfileListFor(HANDLE printer, PaperProfileTable* table);
int SavePaperProfileListFor(HANDLE printer, const PaperProfileTable* table);

// ---- the device ----
// Asks the device into a scratch table; the sheet's table is replaced only when the device
// answered, so a failed refresh keeps the profiles the sheet had. 1 on success.
int RefreshPaperProfilesFromDevice(HWND window, const PageContext* context, BOOL report);
// The refresh of the first page of a document sheet: load the cache and, when it is empty, ask
// the device and store what it answered.
void RefreshSheetPaperProfiles(HWND page, const PageContext* context);

// ---- the fit to the output paper ----
BOOL IsPaperProfileOutputSize(const FeatureRecord* record, const DocDMode* doc);
BOOL NeedsPaperProfileChoice(const FeatureRecord* record, const DocDMode* doc);
BOOL PaperProfileFitsOutputPaper(const DocDMode* doc, const PPFValue* profile);
BOOL PaperProfileConflictsWithOutputPaper(const FeatureRecord* record, const DocDMode* doc, const PPFValue* profile);
BOOL PaperProfileChoiceConflicts(const FeatureRecord* record, const DocDMode* doc);
void MarkConflictingPaperProfiles(const FeatureRecord* record, const DocDMode* doc, PaperProfileTable* table,
                                  int control);
BOOL IsPaperSelectionControlActive(const FeatureRecord* record, int control);
BOOL IsInTrayPaperProfileControl(int control);

// ---- record operations ----
int ClearPaperProfileSelection(PPFValue* selection);
void ClearPaperProfileSelectionName(PPFValue* selection);
void SetPpsPaperProfileNoSetText(LPWSTR text);
BOOL SamePaperProfile(const PPFValue* selection, const PPFValue* row);
BOOL SamePaperProfileIgnoringCase(const PPFValue* selection, const PPFValue* row);

// ---- texts ----
// The size text of a custom-size profile ("210 x 297 mm" by the data file's formats).
void FormatPaperProfileSize(int32_t width, int32_t length, LPWSTR text, int size);
struct PaperProfileDisplay {
  WCHAR number[48];
  WCHAR name[64];
  WCHAR size[48];
  WCHAR direction[48];
  WCHAR type[48];
  WCHAR weight[48];
  WCHAR unit[48];
  WCHAR colour[48];
  WCHAR hole[48];
};
static_assert(offsetof(PaperProfileDisplay, name) == 96 && offsetof(PaperProfileDisplay, size) == 224 &&
              offsetof(PaperProfileDisplay, hole) == 800 && sizeof(PaperProfileDisplay) == 896);
void BuildPaperProfileDisplay(const FeatureRecord* record, const PPFValue& row, PaperProfileDisplay* out);

// ---- combos ----
int FillInTrayPaperProfileCombo(HWND window, const PageContext* context);
int FillFrontCoverPaperProfileCombo(HWND window, const PageContext* context);
int FillBackCoverPaperProfileCombo(HWND window, const PageContext* context);
int FillPbCoverPaperProfileCombo(HWND window, const PageContext* context);
int FillPaperProfileCombo(HWND window, const PageContext* context, int control);
void SelectInTrayPaperProfile(HWND window, const PageContext* context);
void SelectFrontCoverPaperProfile(HWND window, const PageContext* context);
void SelectBackCoverPaperProfile(HWND window, const PageContext* context);
void SelectPbCoverPaperProfile(HWND window, const PageContext* context);
int StoreInTrayPaperProfile(HWND window, const PageContext* context);
int StoreFrontCoverPaperProfile(HWND window, const PageContext* context);
int StoreBackCoverPaperProfile(HWND window, const PageContext* context);
int StorePbCoverPaperProfile(HWND window, const PageContext* context);
int ReadCoverPaperProfileComboSelection(HWND window, int control, PPFValue* selection);
int ClearInTrayPaperProfile(const PageContext* context);
int ClearFrontCoverPaperProfile(const PageContext* context);
int ClearBackCoverPaperProfile(const PageContext* context);
int ResetPbCoverPaperProfile(const PageContext* context);
void DrawPaperProfileComboItem(HWND window, const DRAWITEMSTRUCT* item);
void DrawCoverPaperProfileComboItem(HWND window, const DRAWITEMSTRUCT* item);
int GetPaperProfileTooltipText(HWND combo, int control, int index, LPWSTR text, int size);
int GetCoverPaperProfileTooltipText(HWND combo, int control, int index, LPWSTR text, int size);
