// Carrying out what a run decides: pending values written into the device mode and shown in the
// controls, options marked unavailable, items locked and their controls disabled, info icons
// and hints, and the per-page list columns bound to the entry being edited.
#pragma once

#include <vector>

#include "walkhost.h"

// The restriction decisions of one run: one slot per (item, option) pair in the order they
// first occur.
struct RestrictionWork {
  std::vector<LONG> item, option, restricted;
  explicit RestrictionWork(LONG rules) : item(rules, -1), option(rules, -1), restricted(rules, 0) {}
};

// Writes the item's pending value and shows it in its control when the conflict flag is 1;
// clears the flag. 0 only for a control type that cannot show a value.
LONG ApplyRuleToItem(HWND dialog, LONG item, LONG* conflictFlag);
LONG ApplyPerPageColumnPending(HWND dialog, UINT changedControl, LONG item, LONG* conflictFlag);

void MarkOptionRestricted(HWND dialog, RestrictionWork* work, LONG item, LONG option, LONG truth, BOOL userPaper);
void MarkUserPaperOptionsRestricted(HWND dialog, LONG item, LONG userPaperNumber, LONG flag);
BOOL IsUserPaperNumberOfCode(HWND dialog, LONG item, LONG userPaperNumber, LONG paperCode);

void EnableItemByLock(HWND dialog, LONG item, LONG option, UINT changedControl);
// The rule's lock and evaluate actions for its target item; 0 when its evaluate action found
// its conditions not holding.
LONG ApplyRulePairActions(HWND dialog, UINT changedControl, LONG rule, LONG item, LONG option, BOOL* evaluatedHeld,
                          LONG* truth, LONG* firstItem);
void UpdateLocksAndIcons(HWND dialog, UINT changedControl, BOOL printerSheet);
void AddRuleHintMessages(LONG rule, LONG item, LONG truth);

// Marks an option restricted (1 when it did), or frees it unless a rule decided it.
LONG SetOptionRestricted(LPCWSTR feature, LPCSTR option, BOOL flag);
void ClearLayoutRestrictions();
void ClearHostOverlayRestrictions();
BOOL UpdateOverlayPageOptions(HWND dialog);
// The option entries the restriction rules decided since the last full pass.
void ClearRuleRestrictedEntries();
void AddRuleRestrictedEntry(OptionEntry* entry);
BOOL IsRuleRestrictedEntry(const OptionEntry* entry);

LONG GetItemLockFlag(LONG pageId, LONG control);
BOOL EnableControlUnlessLocked(HWND dialog, LONG pageId, LONG control, BOOL allow);
// Enables or disables a control of the dialog when it is there.
void EnableDialogControl(HWND dialog, LONG control, BOOL enable, UINT changedControl);

// The field of a per-page entry that a list column stands for, with its width code.
void* GetPerPageColumnField(LONG item, PerPageEntry* entry, LONG* widthCode, BOOL* found);
void BindPerPageColumns(PerPageEntry* entry);
