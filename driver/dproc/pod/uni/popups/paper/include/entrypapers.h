// The device's entry papers (named papers registered on the device, each with its media type,
// weight, colour and pre-punched state): the sheet's table, its per-user registry cache, the
// refresh from the device, the four choices a document keeps (input tray, perfect-binding
// cover, front cover, back cover) with their availability bits, and the combos that offer them.
#pragma once

#include "devicepapertables.h"
#include "devicerecords.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "windows.h"

// The combos of the four choices.
constexpr int kEntryPaperComboInTray = 3014;
constexpr int kEntryPaperComboPbCover = 3017;
constexpr int kEntryPaperComboFrontCover = 3020;
constexpr int kEntryPaperComboBackCover = 3023;
constexpr int kEntryNameSelectButton = 3010;

// Device answers and room of the requests.
constexpr DWORD kEntryPaperAnswerBytes = sizeof(EntryPaperNameRecord) * kEntryPaperMax;  // 102,400
constexpr int kTrayRequestRecords = 10;
constexpr DWORD kTrayRequestBytes = sizeof(InputTrayRecord) * kTrayRequestRecords;        // 9,040

// Message numbers of the device failures.
constexpr int kDeviceListCaption = 7;
constexpr int kDeviceListUnreachableText = 154;
constexpr int kDeviceListNoInformationText = 153;

// The model chooses paper by entry-paper names ("EntryPaperName" on, "EntryPaperType" TYPE1).
BOOL IsEntryPaperNameMode(const FeatureRecord* record);

// ---- availability bits of the document (one bit per id 1..256, most significant first) ----
// 1 available, 0 not; id 0 answers 1, an id above 256 (or below 0) answers -1.
int TestEntryPaperAvailable(const DocDMode* doc, int id);
// Refused (FALSE) for ids outside 1..256.
BOOL SetEntryPaperAvailable(DocDMode* doc, int id);
BOOL ClearEntryPaperAvailable(DocDMode* doc, int id);
// Clears every bit, then sets ids 1..count.
void MarkEntryPapersAvailable(DocDMode* doc, int count, BOOL clearFirst);

// ---- record operations ----
// The "EntryNameNoSet" text as a 128-character name.
void ClearWideString(LPWSTR text);
BOOL IsEmptyKey32(const CHAR* key);
// 0 when the selection is empty; else name, id and the attribute codes zeroed (the tray stays), 1.
int ClearEntryPaperSelection(TrayEntryName* selection);
// The row whose id is `id`, or null.
DeviceEntryPaper* FindEntryPaperEntry(EntryPaperTable* table, int id);
const DeviceEntryPaper* FindEntryPaperEntry(const EntryPaperTable* table, int id);

// Rows 1..count from the device's answer; row 0 becomes the empty row. The count is held to
// 256 and the device's texts are copied bounded and terminated.
int ImportDeviceEntryPaperNames(const FeatureRecord* record, const EntryPaperNameRecord* records, int count,
                                EntryPaperTable* table);
// The tray keys of the model's trays (the bypass tray excluded) in list order, at most ten;
// the number written.
int FillEntryPaperTrayRequest(const FeatureRecord* record, InputTrayRecord* request);
// Adds to every row the codes of the trays the device reports it loaded in.
void AssignEntryPaperTrays(const FeatureRecord* record, const InputTrayRecord* answer, EntryPaperTable* table);
// 1 when the lists differ (names without regard to case, then the four codes); else 0.
int EntryPaperListsDiffer(const EntryPaperTable* a, const EntryPaperTable* b);

// ---- the registry cache under the per-user key of the sheet's printer ----
int LoadEntryPaperNameList(const PageContext* context);
int SaveEntryPaperNameList(const PageContext* context);
// The same on a printer and a table (the page-context forms call these).
int LoadEntryPaperNameListFor(HANDLE printer, EntryPaperTable* table);
int SaveEntryPaperNameListFor(HANDLE printer, const EntryPaperTable* table);

// ---- the device ----
// Quiet refresh: stores and saves the list only when it changed; 1 on success.
int RefreshEntryPaperNamesFromDevice(HWND window, const PageContext* context, BOOL report);
// The select dialog's refresh: always replaces the sheet's list when the device answered it.
int RefreshEntryPaperNamesWithBusyWindow(HWND window, const PageContext* context, BOOL report);
// LoadEntryPaperNameList, ids 1..count marked available, PrunePerPageEntryPapers; 0 when the
// cache was not loaded.
int ReloadEntryPaperNames(const PageContext* context);
// The refresh of the first page of a document sheet: load the cache, ask the device when it is
// empty, reload the names.
void RefreshSheetEntryPaperNames(HWND page, const PageContext* context);

// ---- the document's choices ----
void PrunePerPageEntryPapers(const PageContext* context);
void DropUnavailableEntryPaperSelections(const PageContext* context);
int IsEntryPaperSelectionCurrent(const EntryPaperTable* table, const TrayEntryName* selection);
// `saved` holds the four selections as they were (1,608 bytes from the first one).
void DropStaleEntryPaperSelections(const BYTE* saved, const EntryPaperTable* table, DocDMode* doc);

// ---- combos ----
int FillEntryPaperCombo(HWND window, const PageContext* context, int control);
void SelectEntryPaperComboEntry(HWND window, int control, const TrayEntryName* selection);
int ReadEntryPaperComboSelection(HWND window, int control, TrayEntryName* selection);

int FillInTrayEntryPaperCombo(HWND window, const PageContext* context);
int FillPbCoverEntryPaperCombo(HWND window, const PageContext* context);
int FillFrontCoverEntryPaperCombo(HWND window, const PageContext* context);
int FillBackCoverEntryPaperCombo(HWND window, const PageContext* context);
void SelectInTrayEntryPaper(HWND window, const PageContext* context);
void SelectPbCoverEntryPaper(HWND window, const PageContext* context);
void SelectFrontCoverEntryPaper(HWND window, const PageContext* context);
void SelectBackCoverEntryPaper(HWND window, const PageContext* context);
int StoreInTrayEntryPaper(HWND window, const PageContext* context);
int StorePbCoverEntryPaper(HWND window, const PageContext* context);
int StoreFrontCoverEntryPaper(HWND window, const PageContext* context);
int StoreBackCoverEntryPaper(HWND window, const PageContext* context);
int ClearInTrayEntryPaper(const PageContext* context);
int ClearPbCoverEntryPaper(const PageContext* context);
int ClearFrontCoverEntryPaper(const PageContext* context);
int ClearBackCoverEntryPaper(const PageContext* context);

// The stop bit of a combo (0 for other controls).
DWORD EntryPaperStopBit(int control);
// Asks the device library for every row whether the paper may not be used for that control and
// tray; pre-punched paper is always stopped for the perfect-binding cover.
void MarkStoppedEntryPapers(EntryPaperTable* table, int tray, int control, BYTE mode);
void MarkStoppedEntryPapersForList(EntryPaperTable* table, int tray, int control, BYTE mode);

void DrawEntryPaperComboItem(HWND window, const DRAWITEMSTRUCT* item);
int GetEntryPaperTooltipText(HWND combo, int control, int index, LPWSTR text, int size);
void EnableEntryNameSelectButton(HWND window);

// The texts an entry paper shows in lists and tool tips: entry number, name, media type,
// weight, colour and pre-punched names (48 characters each; empty for a code no option has).
struct EntryPaperDisplay {
  WCHAR number[48];
  WCHAR name[48];
  WCHAR type[48];
  WCHAR weight[48];
  WCHAR colour[48];
  WCHAR hole[48];
};
static_assert(sizeof(EntryPaperDisplay) == 576);
void BuildEntryPaperDisplay(const FeatureRecord* record, const DocDMode* doc, const DeviceEntryPaper& row,
                            EntryPaperDisplay* out);

// The document's selection of a combo and the tray it was chosen for.
TrayEntryName* EntryPaperSelectionOf(DocDMode* doc, int control);
int EntryPaperTrayOf(const DocDMode* doc, int control);
