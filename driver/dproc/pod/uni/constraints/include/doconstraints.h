// The entry point of the constraint engine: binds the feature items to the sheet of a dialog,
// walks the rules and the checks written in code, and leaves the dialog consistent.
#pragma once

#include "exportdecl.h"
#include "walkhost.h"

// Result codes.
#define CONSTRAINT_NOTHING_REFUSED 199
#define CONSTRAINT_WARNED 101
#define CONSTRAINT_REFUSED 100
#define CONSTRAINT_PERPAGE_CONFIRMED 103
#define CONSTRAINT_PERPAGE_REFUSED 104
#define CONSTRAINT_NO_RUN 0

// mode 0 runs the engine, any other mode binds the items only (answer 0); changedControl 0 is
// a full pass; deviceOptionCode below 0 names none; reserved is not used. A call made while
// another run is in progress (nested from a box's message loop, or from another thread)
// answers 0 without running.
QXVUIPRC_EXPORT LONG DoConstraints(LONG mode, HWND dialog, HWND tooltip, LONG changedControl, LONG deviceOptionCode,
                                   LONG reserved);
// The same with a partner control that is redrawn before and after the walk.
LONG DoConstraintsEx(LONG mode, HWND dialog, HWND tooltip, LONG changedControl, LONG deviceOptionCode, LONG reserved,
                     LONG partnerControl);

// The run record of the walk.
struct ConstraintRunRecord {
  HWND dialog;
  HWND tooltip;
  UINT changedControl;
  BOOL printerSheet;
  BOOL showMessages;
  BOOL change;
};
LONG PrepareConstraintRun(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet, BOOL showMessages,
                          LONG partnerControl);
LONG RunConstraintRules(const ConstraintRunRecord& record);

// The keyword of a per-page column kind, null for an unknown kind.
LPCWSTR PerPageColumnKeyword(LONG kind);
