// The device pop-ups of the printer pages and the Initialize page: what one supply row of the
// consumables answer shows, and the address rule of the e-mail address dialog.
#pragma once

#include "devicerecords.h"
#include "windows.h"

constexpr int kConsumableRows = 12;

// The parts of a supply's four controls that show for one answered row: kind 1 a level bar
// (level 0-100, in the row's colour) with its percent text, kind 2 a state text (the display
// key of codes 1-5, none for any other code), kind 3 nothing at all, any other kind the label
// alone.
struct ConsumableRowView {
  bool label;
  bool state;
  bool bar;  // with the percent text
  int level;
  COLORREF colour;
  const char* stateKey;
};
ConsumableRowView ViewOfConsumableRow(const SupplyEntry& row);

INT_PTR CALLBACK ConsumablesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The e-mail address dialog's rule: empty, or exactly one at-sign, neither first nor last, in
// the ANSI code page (double-byte characters are skipped, so they are allowed).
BOOL IsDialogEmailAddress(LPCWSTR text);
