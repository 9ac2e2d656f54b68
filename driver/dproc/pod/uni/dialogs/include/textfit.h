// Whether a display text fits its control, and the developer trace that checks every control
// of a dialog (silent unless left Shift, Ctrl and Alt are held and the printer carries the
// printer data "ClipTest").
#pragma once

#include "windows.h"

// Control kinds of the trace, each with its margin: the entries of combo boxes (6) and of list
// boxes and drop lists (7) are reported with the label that names them.
enum ClipTestKind {
  kClipButton = 1,
  kClipText = 2,
  kClipCheck = 3,
  kClipRadio = 4,
  kClipGroup = 5,
  kClipComboItem = 6,
  kClipListItem = 7
};

int ClipTestMargin(int kind);
// The display width the rule allows a text in a control of that width.
int ClipTestDisplayWidth(int controlWidth, int margin, int extraMargin);
BOOL TextFitsWidth(int controlWidth, int textWidth, int margin, int extraMargin);

// The trace level, or 0.
DWORD IsClipTestEnabled(HWND dialog, HANDLE printer);
void ClipTestTraceBanner(LPCSTR dialogName, BOOL start);
void ClipTestCheckControlText(HWND dialog, int controlId, int kind, int extraMargin, DWORD level);
// Every entry of a combo box or list box against the control's width; the label names the
// entries in the report.
void ClipTestCheckComboItems(HWND dialog, int controlId, LPCSTR label, int extraMargin, DWORD level);
void ClipTestCheckListBoxItems(HWND dialog, int controlId, LPCSTR label, int extraMargin, DWORD level);
// The report line of one text (without writing it): empty when the level leaves it out. An entry
// of a combo or list box (label not null) is reported with its label.
void ClipTestReportLine(LPCWSTR text, int displayWidth, int textWidth, int controlWidth, int margin, int extraMargin,
                        DWORD level, LPWSTR line, int capacity, LPCWSTR label = nullptr);

// Whether an entry's text fits the dropped list of its combo; TRUE for the combos the test does not
// cover (only a few wide-entry combos are measured) and when the window, text or id is missing.
BOOL DropListItemFits(HWND combo, HWND dropList, LPCWSTR text);
