// The changes the environment forces in every run (the kind of sheet, the printer's spooling,
// downloaded screens that are gone, a large custom paper, the copy-protect colour) and the
// read-only queries that the checks written in code ask about paper and finishing.
#pragma once

#include "forcedchanges.h"
#include "walkhost.h"

// Builds the environment's forced changes of this run into `list`; TRUE when a row was added.
BOOL CollectEnvironmentForcedChanges(HWND dialog, UINT changedControl, ForcedChangeList* list);

// The printer-side binding switch is off and the control is one of the orientation, binding
// and output-paper controls.
BOOL IsBindingConditionalControl(const FeatureRecord* record, UINT control);

// The selected paper is a large custom paper (class 3).
BOOL IsLargeCustomPaperSelected(const FeatureRecord* record, const DocDMode& doc);
// The enabled flag of the finishing positions of a "Staple_op" / "HolePunch_op" option for the
// edge 15, 16 or 17; 0 for another edge or an option that is not there.
LONG GetStapleOptionAttribute(const FeatureRecord* record, LONG code, LONG edge);
LONG GetPunchOptionAttribute(const FeatureRecord* record, LONG code, LONG edge);
// The staple position of a per-page staple code (257 -> 1 ... 266 -> 8, not 259 or 260).
BOOL MapPerPageStaplePosition(LONG code, LONG* position);
// Punching is in force in the body or in an entry of the selected per-page list.
BOOL IsPunchUsedAnywhere(WalkSheet& sheet, const FeatureRecord* record);

// Paper sizes in 0.1 mm: the document paper, the output paper and their printable areas.
BOOL GetSheetPaperSize(WalkSheet& sheet, SheetPaperSize* size);
BOOL GetOutputPaperSize(WalkSheet& sheet, SheetPaperSize* size);
BOOL GetDocumentImageSize(WalkSheet& sheet, const FeatureRecord* record, BOOL printable, SIZE* size);
BOOL GetOutputPrintableSize(WalkSheet& sheet, const FeatureRecord* record, SIZE* size);
BOOL IsOutputAreaSmaller(WalkSheet& sheet, const FeatureRecord* record);
BOOL IsPrintableAreaTooSmall(WalkSheet& sheet, const FeatureRecord* record);
BOOL IsFullBleedAreaTooSmall(WalkSheet& sheet, const FeatureRecord* record);
BOOL IsFullBleedDependActive(WalkSheet& sheet, const FeatureRecord* record);
BOOL IsFullBleedAllowed(WalkSheet& sheet, const FeatureRecord* record);
// With the print-position switches on: the document paper is not smaller than the output paper
// in both directions, so the image cannot be moved on the sheet.
BOOL IsCustomPaperLargerThanOutput(WalkSheet& sheet, const FeatureRecord* record);

// The per-page staple check of an entry for the list kind (3 staple, 10 entry paper): the
// message and the entry's new value; FALSE when nothing is to change.
BOOL CheckPerPageStaple(WalkSheet& sheet, const FeatureRecord* record, LONG kind, const PerPageEntry& entry,
                        LONG* message, LONG* value);
// The paper entry of a code in the sheet's list of "PaperSize" or "OutPaperSize".
BOOL FindSheetPaperEntry(WalkSheet& sheet, LPCWSTR feature, LONG code, SheetPaperSize* entry);
// Per-page tab paper (column kind 6): the dialog's code does not go with the entry's type.
BOOL IsPerPageKind6CodeBad(const FeatureRecord* record, const PerPageEntry& entry);
// Per-page: the output-paper code chosen for the edited entry (column kind 11).
BOOL CheckPerPageEntryCode(const FeatureRecord* record, LONG code, LONG entryType, LONG* message);
BOOL IsPerPageKind14Free(const FeatureRecord* record);
// Per-page paper profile column (kind 12) with entry papers of kind 2: the entry's profile is
// fixed while a code is chosen or the entry is fed from an inserter tray.
BOOL IsPerPageKind12Locked(const FeatureRecord* record);
// Per-page paper source or tab paper column (kind 2 or 6): another entry of the current list in
// the edited entry's (nonzero) tab group is fed from another tray.
BOOL IsPerPageKind2or6Mismatch(WalkSheet& sheet);
// Per-page: bit 1 (group 1) and bit 2 (group 2) for the tab groups of the current list that hold
// an entry whose output paper does not go with the group's tab paper (TabGroupOutputPaper).
LONG GetPerPageEntryConflictMask(WalkSheet& sheet, const FeatureRecord* record);

// Redraws row `row` of the per-page list view 1539 through the list page's row painter (the
// per-page dialog sets it; without one the row is left as it is).
using PerPageRowRefresher = void (*)(HWND dialog, LONG row);
void SetPerPageRowRefresher(PerPageRowRefresher refresher);
void RefreshPerPageListRow(HWND dialog, LONG row);

// The tab paper of tab group 1 or 2 of a per-page list (its first tab setting's paper code),
// 0 for another group.
LONG TabGroupPaper(const PerPageEntryList& list, LONG group);
// The output paper that goes with a tab paper: 2500 with tab paper 9, 2499 with tab paper 1,
// none (0) with any other.
LONG TabGroupOutputPaper(LONG tabPaper);
