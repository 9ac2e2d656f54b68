// What one opening of the middle-server dialog works on, kept with its window.
#pragma once

#include "authrecords.h"
#include "interimui.h"
#include "pagecontext.h"
#include "sheetdata.h"
#include "devicesession.h"
#include "windows.h"

struct MiddleServerRun {
  PageContext* context;  // null for a print-start call
  HANDLE printer;
  DocDMode* doc;
  DocDMode docCopy;  // for Cancel
  const MsSettingRecord* setting;
  DWORD renewal;             // "RenewalFlag" as read at opening
  InterimUiRecord* working;  // the sheet's copy, or the block read from "InterimUITmp"
  InterimUiRecord workingCopy;  // for Cancel, and the list fields' matched flags
  DevOption* dev;
  SheetUiState* ui;  // the sheet's UI state or the pop-up block: both hold the device record
  bool noSetting;
  MsFieldNode* nodes;
  bool outside;
};

MiddleServerRun* RunOf(HWND dialog);

// Reads the dialog into the working record (store) or only checks what would be stored; a check
// error focuses the field's control, warns with its label and answers FALSE.
BOOL StoreInterimAnswers(HWND dialog, BOOL store);
// The field checks before storing: texts, numbers and dates first, then the lists; the first
// failure warns and answers FALSE.
BOOL CheckInterimFields(HWND dialog);
// The warning of a failed field (null: none named).
void WarnInterimField(HWND dialog, const MsFieldNode* node);

// The time-zone list's value of the stored texts (-1 when the hours are empty), and the texts
// of a list value.
LONG TimeZoneValue(const char* hours, const char* minutes);
void TimeZoneTexts(LONG value, char* hours, char* minutes, int room);
