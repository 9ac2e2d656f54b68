// Whether a display text fits its control, and the developer trace that checks every control
// of a dialog (silent unless left Shift, Ctrl and Alt are held and the printer carries the
// printer data "ClipTest").
#pragma once

#include "windows.h"

// Control kinds of the trace, each with its margin.
enum ClipTestKind { kClipButton = 1, kClipText = 2, kClipCheck = 3, kClipRadio = 4, kClipGroup = 5 };

int ClipTestMargin(int kind);
// The display width the rule allows a text in a control of that width.
int ClipTestDisplayWidth(int controlWidth, int margin, int extraMargin);
BOOL TextFitsWidth(int controlWidth, int textWidth, int margin, int extraMargin);

// The trace level, or 0.
DWORD IsClipTestEnabled(HWND dialog, HANDLE printer);
void ClipTestTraceBanner(LPCSTR dialogName, BOOL start);
void ClipTestCheckControlText(HWND dialog, int controlId, int kind, int extraMargin, DWORD level);
// The report line of one text (without writing it): empty when the level leaves it out.
void ClipTestReportLine(LPCWSTR text, int displayWidth, int textWidth, int controlWidth, int margin, int extraMargin,
                        DWORD level, LPWSTR line, int capacity);
