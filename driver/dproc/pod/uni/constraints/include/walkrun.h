// The values of one constraint run. They are process-wide, as the item table and the rule
// tables are: one run at a time, and a run that is asked for while another is going on (a
// nested call from a message box's loop, or a second thread) answers 0 without running.
#pragma once

#include "perpage.h"
#include "ruleevaluation.h"
#include "walkhost.h"

struct WalkRun {
  HWND dialog = nullptr;
  HWND tooltip = nullptr;
  UINT changedControl = 0;
  LONG pageId = 0;            // the dialog's own id
  BOOL printerSheet = FALSE;  // only printer-side items are rule targets
  BOOL showMessages = FALSE;  // "DisplayConstMsg": the collectors gather texts
  BOOL change = FALSE;        // a change pass (the changed control is not 0)
  LONG deviceOptionCode = -1; // the device option selected on the device-option page, -1 none
  RunEnvironment env;
  WalkSheet* sheet = nullptr;
  WalkItems* items = nullptr;
  const ConstraintRuleTable* rules = nullptr;
  const RuleItemIndex* index = nullptr;
  OptionLookupCache* cache = nullptr;
  const FixSettingList* fixed = nullptr;
  const FeatureRecord* record = nullptr;
  const DeviceOptionTable* deviceOptions = nullptr;
};

// The run in progress (its fields are meaningful only inside a run).
WalkRun& CurrentRun();

// What the per-page settings dialog tells the run about the entry it edits.
#define PERPAGE_COLUMN_NONE (-2)
// Kinds of the per-page columns the per-page dialog edits.
#define PERPAGE_COLUMN_PRINT_TYPE 1
#define PERPAGE_COLUMN_PAPER_SOURCE 2
#define PERPAGE_COLUMN_STAPLE 3
#define PERPAGE_COLUMN_TAB_PAPER 6
#define PERPAGE_COLUMN_ENTRY_PAPER 10
#define PERPAGE_COLUMN_OUT_PAPER 11
// The tray of a per-page entry that takes the document's own tray.
#define PERPAGE_SAME_TRAY 0x7FFF
struct PerPageDialogState {
  LONG columnKind = PERPAGE_COLUMN_NONE;  // kind of the column being edited (PerPageColumnKindList)
  LONG selectedCode = 0;                  // the dialog's selected option code
  LONG currentList = -1;                  // the current per-page list number (1-based), -1 none
  LONG entryIndex = -1;                   // the current entry of that list (0-based), -1 none
  PerPageEntry editedEntry{};             // the entry being edited
  BOOL questionArmed = FALSE;             // the per-page question may be asked
  BOOL refused = FALSE;                   // the run's per-page question was answered No
  BOOL entryFlagged = FALSE;              // the current entry carries a pending question
  BOOL entryRefused = FALSE;              // the current entry's change was refused
  LONG listKind = 0;                      // kind of the current list (2, 3, 6, 10, 14)
  BOOL editedAdjusted = FALSE;            // the re-check adjusted the edited entry
  BOOL listChanged[10] = {};              // the re-check changed list i
};
PerPageDialogState& PerPageState();

// What the default-media-type dialog shows while it is open: its tray and the media values it
// edits, which stand in for the document's while the forcing rules are evaluated.
struct MediaDialogState {
  LONG tray = 0;
  LONG mediaType = 0;
  LONG mediaWeight = 0;
  LONG prePunched = 0;
};
MediaDialogState& MediaDialog();

// Shorthands over the run's rules and items.
LONG RunRuleCount();
const ConstraintRule& RunRule(LONG rule);
// First rule and count of a kind (0, 0 when the kind has no rules).
void RunRuleGroup(LONG kind, LONG* first, LONG* count);
LONG RunTargetItem(LONG rule, BOOL printerFilter);
LONG RunOptionNumber(LPCWSTR keyword, LONG item);
LONG RunEvaluate(LONG rule, LONG n, BOOL relevance, LONG* firstItem, LONG* truth);
// The same for another changed control.
LONG RunEvaluateFor(UINT changedControl, LONG rule, LONG n, BOOL relevance, LONG* firstItem, LONG* truth);
// The item the changed control stands for (the device option of the run's code, or the column
// the per-page dialog edits), ITEM_NONE when none.
LONG RunChangedItem(UINT control);
