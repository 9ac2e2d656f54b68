// The four collectors of a run: restriction warnings of the changed control, availability
// checks written in code, the conflicts of the forcing rules and the conflicts written in code
// with the forced changes that resolve them.
#pragma once

#include "collectedtext.h"
#include "forcedchanges.h"
#include "walkhost.h"

LONG PrecheckMediaPaperChange(HWND dialog, UINT changedControl, BOOL printerSheet, LPWSTR text, int size);
// At a change (collect 1) gathers availability warnings; at the end of a run (no buffer,
// collect 0) only marks the options restricted.
LONG CheckOptionAvailability(HWND dialog, UINT changedControl, LPWSTR text, int size, BOOL collect);
LONG CollectSelectionAvailabilityTexts(HWND dialog, const DocDMode* doc, UINT changedControl, CollectedText& text,
                                       const DevOption* dev);
LONG CollectRuleConflicts(HWND dialog, UINT changedControl, BOOL printerSheet, LONG* conflictFlags, LPWSTR text,
                          int size, BOOL showMessages, BOOL change);
LONG CollectHardCodedConflicts(HWND dialog, UINT changedControl, ForcedChangeList* list, LPWSTR text, int size,
                               BOOL showMessages, BOOL* listFlag);

// The "ChgMessageStr" entry that a staple position or punch number needs against a binding edge
// (15, 16, 17), with the replacement; 0 when none.
LONG GetStapleChangeMessage(const FeatureRecord* record, LONG position, LONG edge, LONG* newPosition, HWND dialog,
                            UINT changedControl);
LONG GetPunchChangeMessage(const FeatureRecord* record, LONG number, LONG edge, LONG* newNumber, HWND dialog,
                           UINT changedControl);
// The message entry that the model's "Staple" or "HolePunch" list gives a position against a
// binding edge (15, 16, 17), 0 when that edge takes the position as it is.
LONG FinishingEdgeMessage(const OptionRowS288* list, LONG code, LONG edge);
// The staple position and punch number the binding edge of the sheet calls for; TRUE when it
// differs from the block's.
BOOL ConvertStaplePositionForSheet(const FeatureRecord* record, const DocDMode& doc, LONG edge, LONG* position);
BOOL ConvertPunchPositionForSheet(const FeatureRecord* record, const DocDMode& doc, LONG edge, LONG* number);
