// Info icons and hints: the process-wide icon table (one row per icon control of every page and
// dialog, with its bitmaps, shown flag and tool-tip text), the hint table (per page or dialog
// the "HintStr" entries the hint rules collected), and the functions that place and draw the
// icons, make their tool tips and compose the hint text.
//
// In-memory records with native handles; they keep the documented field order.
#pragma once

#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "windows.h"

#define INFO_ICON_ROWS 239
#define INFO_ICON_TEXT_CHARS 4096
#define HINT_ROWS 44
#define HINT_MESSAGES 100
#define HINT_TEXT_CHARS 2048
#define HINT_CONTROL IDC_HINT_TEXT
#define HINT_IMAGE_CONTROL IDC_HINT_IMAGE

struct InfoIconEntry {
  RECT rect;            // the icon control in its dialog's client coordinates
  LONG controlId;       // 0 ends the table
  WORD imageId;         // bitmap of QXVUIRES
  WORD maskId;
  LONG shown;           // 1 while the icon is to be shown
  LONG headerFlags;     // heading lines already written (bits 0, 1, 2, 5, 6, 7, 8)
  HWND tooltip;
  WCHAR text[INFO_ICON_TEXT_CHARS];
};

struct HintMessageEntry {
  LONG id;
  LONG active;          // the hint rules added messages in the current run
  HGLOBAL messages;     // HINT_MESSAGES LONG "HintStr" entry numbers
  LONG count;
  HGLOBAL imageRecord;  // the hint-image record of this id
};

// The hint-image record kept per hint row.
struct HintImageRecord {
  LONG done;
  RECT imageRect;  // control IDC_HINT_IMAGE
  RECT textRect;   // control IDC_HINT_TEXT
};

// The tables: INFO_ICON_ROWS rows and HINT_ROWS rows, each followed by its end row.
InfoIconEntry* GetInfoIconTable();
HintMessageEntry* GetHintMessageTable();
// The first row of a control id (the duplicate row of 3159 is never found), or null.
InfoIconEntry* FindInfoIconRow(InfoIconEntry* table, LONG controlId);
// Allocates (zero-filled) and frees the two handles of every hint row; called at attach and
// detach. Appends a hint entry without repeats and never beyond 100; clears every row.
void AllocateHintMessageBlocks();
void FreeHintMessageBlocks();
void ResetHintMessages();
void AddHintMessage(LONG hintId, LONG entry);
// Clears the shown flag, the header flags and the text of every row whose icon is on the dialog.
void ResetInfoIconFlags(HWND dialog, InfoIconEntry* table);

// Exported forms.
void StoreInfoIconRects(HWND dialog, InfoIconEntry* table);
void DrawInfoIcon(HWND dialog, LONG controlId, const DRAWITEMSTRUCT* item, InfoIconEntry* table);
// WM_DRAWITEM of one of the dialog's information icons, drawn from the shared table; FALSE for an
// item that is no information icon.
BOOL DrawInfoIconItem(HWND dialog, const DRAWITEMSTRUCT* item);
HWND CreateInfoIconToolTipWindow(HWND owner);
void RecreateInfoIconToolTips(HWND dialog);
HWND RecreateInfoIconToolTip(HWND dialog, LONG controlId, InfoIconEntry* table);
void UpdateHintText(HWND dialog, const PageContext* context, LONG id, BOOL myTabTest);
int BuildDynamicHintText(HWND dialog, const PageContext* context, LONG id, LPWSTR text);
void DestroyInfoIconTooltips();

// What the hint and icon conditions ask of pages not in this library (the My Tab page, the
// preset store, the profile and overlay managers); the pages install them. Without one the
// answer is the one a sheet without that page gives.
struct DialogServiceHooks {
  // The My Tab context of the sheet names this dialog (the My Tab page shows no hints).
  int (*isMyTabDialog)(HWND dialog, const PageContext* context);
  // The placement of a control on the My Tab page; nonzero when placed there.
  int (*getMyTabControlPlacement)(HWND dialog, LONG controlId, RECT* rect);
  // Preset list IDC_EditEasy_PresetList of the easy-set dialog: selected row record {lock flag, second field}.
  int (*getSelectedPresetRecord)(HWND dialog, LONG* locked, LONG* secondField);
};
void SetDialogServiceHooks(const DialogServiceHooks& hooks);
const DialogServiceHooks& GetDialogServiceHooks();

// Exports for the device library's dialogs.
extern "C" {
void StoreStopIconRectExp(HWND dialog);
void ReqDrawStopInfoIconExp(HWND dialog, LONG controlId, const DRAWITEMSTRUCT* item);
HWND CreateToolWnd(HWND dialog);
void DispHintControl(HWND dialog, const PageContext* context, LONG id);
}

// ---- the texts of the icons, at the end of every constraint run ----

// What the conditions of some icons ask of pages built elsewhere (the watermark and preset
// stores, the overlay form list, the option acquisition, the paper-name and paper-profile
// dialogs). The pages install them; an absent one answers as a sheet without that store.
// A device option (and value) the device did not confirm, by display name.
struct InfoIconOptionRow {
  WCHAR option[48];
  WCHAR value[48];
};

struct InfoIconHooks {
  int (*countPrinterWatermarks)(const PageContext* context);
  int (*countUserWatermarks)(const PageContext* context);
  int (*countSharedEasySets)(const PageContext* context);
  int (*countPrivateEasySets)(const PageContext* context);
  int (*sheetFormCount)(const PageContext* context);       // -1: the sheet has no form list
  int (*needsPaperProfileChoice)(HWND dialog, const PageContext* context);
  int (*isHostedByExplorer)();
  int (*isHostExcel)();                                    // the host program is EXCEL.EXE
  LPCWSTR (*entryPaperText)(const DocDMode* dm);           // the document's entry-paper text
  // The preset list IDC_EditEasy_PresetList: 0 when no row is selected; else the selected row's flag and lock and
  // the numbers of rows with and without the flag.
  int (*presetRows)(HWND dialog, BOOL* flag, BOOL* locked, int* withFlag, int* withoutFlag);
  // The watermark list IDC_Watermark_op_2: 0 when none is selected; else whether it has a key and its kind
  // (the kind of the watermark at the document's list position).
  int (*selectedWatermark)(HWND dialog, const PageContext* context, BOOL* hasKey, int* kind);
  // The rows of the acquisition settings' information icon: up to `max` rows of a machine's
  // display name and, where the model lists a version per machine phase, the phase's name (empty
  // for the whole machine). Answers the number of rows.
  int (*unconfirmedDeviceOptions)(const PageContext* context, InfoIconOptionRow* rows, int max);
  // The kind of the selected row of the form list 1326: -1 when the list is empty or has no
  // selection.
  int (*selectedFormRowKind)(HWND dialog);
};
void SetInfoIconHooks(const InfoIconHooks& hooks);
// The hooks in force, for a dialog that adds one of its own for as long as it is open.
const InfoIconHooks& GetInfoIconHooks();

// Adds the rule-driven texts, then the texts the icon rows give without a rule; draws every icon
// of the dialog and attaches its text to its tool tip.
void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet, InfoIconEntry* table);
void EvaluateInfoIconRules(HWND dialog, UINT changedControl, BOOL printerSheet, InfoIconEntry* table);
int AddHardCodedInfoIconTexts(HWND dialog, InfoIconEntry* table);
// The texts of the icon rows (infoiconshows.def) for the icons of table on the dialog: with
// insideRun the blocks of the walk's run when it runs for this dialog, else the dialog's page.
int AddConditionInfoIconTexts(HWND dialog, InfoIconEntry* table, bool insideRun);
// The per-icon text helpers: a heading of "ToolChipStr" once per icon (bit of the header
// flags), and a "ToolChipStr" entry as a line.
void AddInfoIconHeading(InfoIconEntry* row, int bit, BOOL breakFirst);
void AddInfoIconLine(InfoIconEntry* row, int entry);
// Hands these tables to the constraint walk (done when the library starts).
void InstallInfoIconTables();
