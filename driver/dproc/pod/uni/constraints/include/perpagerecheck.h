// Forced values of the printer's fixed settings, and the re-check of the per-page lists against
// the dependent-setting rules and the per-page staple check.
#pragma once

#include "walkhost.h"

// Full passes, before the rules: pushes every fixed setting whose value differs into its items.
void ApplyFixedSettingsFirst(HWND dialog, UINT changedControl);
// End of every run: locks the items of the fixed settings.
void ApplyFixedSettingsLast(HWND dialog, UINT changedControl);

// Runs the dependent-setting rules over every entry of every per-page list; nonzero when an
// entry was changed (and, with the change test, the change concerns it).
LONG RecheckPerPageLists(HWND dialog, UINT changedControl, BOOL changeTest);
// Process-wide flags the rule evaluation reads during the re-check.
BOOL PerPageRelevanceMode();
BOOL PerPageMediaMismatch();
// Set by the rule evaluation in relevance mode when the change is for another paper source.
void SetPerPageMediaMismatch();
