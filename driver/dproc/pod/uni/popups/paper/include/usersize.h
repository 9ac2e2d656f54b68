// The custom size dialogs: one implementation for the three members of the family, each a row
// of a variant table (its template, controls, fields, limits, backup and help). "Dlg_UserPaper"
// (151) edits the document's input or output user size, "Dlg_PB_UserPaper" (226) the perfect
// binding cover's size, "Dlg_PPS_UserPaper" (3312) the user size of the per-page element being
// edited. Below the dialog procedures are the rules they share, for their callers and tests:
// display limits and texts in each unit and figure precision, and the validator of one dimension.
#pragma once

#include <string>

#include "windows.h"

// How a dimension is shown: millimetres or inches, coarse or fine figures.
struct UserSizeUnit {
  BOOL inch;  // the unit byte names inches
  BOOL fine;  // the model's paper-size figures are "MFP"
};

// The limits of one dimension in the display unit (whole or tenths of millimetres, hundredths or
// thousandths of an inch), from its limits in tenths of a millimetre.
LONG UserSizeDisplayMinimum(UserSizeUnit unit, LONG mm10);
LONG UserSizeDisplayMaximum(UserSizeUnit unit, LONG mm10);
// A value of the display unit as the edit shows it ("140", "140.3", "8.27", "8.268").
std::u16string FormatUserSizeValue(UserSizeUnit unit, LONG value);
// The range label of one dimension ("mm [140...432]", "inch [5.512...17.007]").
std::u16string FormatUserSizeRange(UserSizeUnit unit, LONG min10, LONG max10);
// The two limit texts of the range warning: coarse millimetres name the exact limit behind a
// rounded one that lies outside the range ("140(140.3)").
void FormatUserSizeWarningLimits(UserSizeUnit unit, LONG min10, LONG max10, std::u16string* low, std::u16string* high);
// The edit's text read in the display unit (an empty or unreadable text answers FALSE).
BOOL ParseUserSizeText(UserSizeUnit unit, LPCWSTR text, LONG* value);
// The inch value of a millimetre value as Default and the conversions compute it (nearest).
LONG UserSizeInchOfMm(BOOL fine, LONG mm10);

// One dimension: its stored pair.
struct UserSizePair {
  LONG mm;  // tenths of a millimetre
  LONG in;  // hundredths or thousandths of an inch
};

// What one run of a dimension's validator is asked to do.
struct UserSizeCheck {
  UserSizeUnit unit;   // the unit the unit byte holds now
  LONG min10, max10;   // the dimension's limits in tenths of a millimetre
  BOOL clamp;          // pull a value outside the limits to the nearer one instead of failing
  BOOL switching;      // a unit switch runs: only pull an out-of-range value back to a limit
  BOOL ok;             // the run is OK's
  BOOL editedSinceInch;  // the dimension was typed into since the last switch to inches
};
enum class UserSizeVerdict { Stored, Unchanged, Failed };
// Validates the text of one dimension: Stored with the new pair in *pair, Unchanged when there
// is nothing to store (a switch over a value inside the limits, or OK keeping the values an
// untouched dimension held in coarse inches), Failed when the text is empty or outside the
// limits without clamp (*pair is left alone).
UserSizeVerdict ValidateUserSizeDimension(const UserSizeCheck& check, LPCWSTR text, UserSizePair* pair);

// The dialog procedures, registered with the launchers by name.
INT_PTR CALLBACK UserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PBUserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PPSUserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
