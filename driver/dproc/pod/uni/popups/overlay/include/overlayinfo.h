// "Dlg_OverlayInfo" (templates 119, 212 and 195): the overlay form of a document, the pages it is
// printed on and its placement, over form files (host overlays, with their details) or over the
// forms kept in the printer; and "Dlg_ManageOvlForm" (templates 127 and 194), the user's list of
// the printer's forms.
#pragma once

#include "formfileheader.h"
#include "pagecontext.h"
#include "windows.h"

struct FeatureRecord;

INT_PTR CALLBACK OverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ManageOvlFormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The details of a form file as the dialog shows them, one text per row: form name, file name
// with extension, drive and folder without the closing backslash, paper name, orientation.
enum OverlayDetailRow : int {
  OVLDETAIL_FORM_NAME, OVLDETAIL_FILE_NAME, OVLDETAIL_FOLDER, OVLDETAIL_PAPER, OVLDETAIL_ORIENTATION,
  OVLDETAIL_COUNT
};
constexpr int kOverlayDetailChars = 264;
// `header` all zero when the file could not be read; `path` may be null.
void GetOverlayFormDetail(const FeatureRecord* record, LPCWSTR path, const FormFileHeader& header, int row,
                          LPWSTR text, int chars);
// The paper of a form's size (0.1 mm): the first row of the model's paper list of that width and
// length, else the row of paper id 256, else empty (always empty without a size).
void GetOverlayFormPaperName(const FeatureRecord* record, LONG width, LONG length, LPWSTR text, int chars);

// Whether a form name passes the form management dialog's check: not empty, no other form of the
// same file name (ignoring case) and location text, and an 8.3 name where the model asks for one.
struct ManagedFormName {
  LPCWSTR fileName;
  LPCWSTR location;
};
BOOL IsManagedFormValid(const ManagedFormName& form, const ManagedFormName* others, int count, BOOL shortNames);
