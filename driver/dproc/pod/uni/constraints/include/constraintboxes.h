// The boxes of a constraint run: the conflict question, the restriction and availability
// warnings, the per-page list question and the notice that per-page entries were adjusted.
#pragma once

#include "windows.h"

// Yes/No over the collected conflict text; FALSE only for No.
BOOL AskConflictResolution(HWND dialog, LPCWSTR text);
// Warns about a restricted option the change chose: 101 when shown, 0 when not, 0xFFFF when
// the changed control has no item.
LONG WarnRestrictedOption(HWND dialog, UINT changedControl, LONG item, LONG option, LPCWSTR text);
void ShowAvailabilityWarning(HWND dialog, LPCWSTR text);
// Asks whether the flagged per-page entry may change; FALSE unless Yes (No marks the entry
// refused and sets the run's refused flag).
BOOL ConfirmPerPageListChange(HWND dialog);
void ShowPerPageAdjustedInfo(HWND dialog);
// The change is on the per-page list of this dialog and its current entry waits for the question.
BOOL IsFlaggedPerPageEntryChange(HWND dialog, UINT changedControl);
