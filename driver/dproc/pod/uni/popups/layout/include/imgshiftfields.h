// The image shift's edit fields as one table: for each field its edit, up-down control, range
// label, caption, info icon, the side and kind of its stored pair, its range key and its range
// messages. One reader, one writer and one set of range rules serve every field of the MFP and
// POD dialogs and the POD tab pages: the conversions between 0.1 mm and 0.001 inch (0.01 mm and
// 0.0001 inch for the fine inside shift) with their rounding, the ranges in the unit and their
// labels, the unit-switch screening, the back side that follows the front, the text check and
// the range error box.
#pragma once

#include "commctrl.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "windows.h"

enum class ShiftKind : BYTE { Horizontal, Vertical, Inside, Outside, Interval2 };

struct ShiftField {
  int edit, upDown, label, caption, icon;  // 0: none
  BOOL back;                               // the back side's record, else the front's
  ShiftKind kind;
  LPCSTR rangeKey;                         // the range section of the data file
  int mmMessage, inchMessage;              // the range messages of "MessageStr"
  LONG FeatureRecord::*presence;           // the switch that turns the field on; null: always on
  BOOL noMinus;                            // the edit takes no "-"
};

// The two unit-switch flags of a dialog, set only while a click on radio 1240 (mm) or 1241
// (inch) is handled.
struct ShiftUnitSwitch {
  BOOL mm;
  BOOL inch;
};

// ---- the rules, without windows ----

// The fine inside shift's precision is the front record's byte.
BOOL ShiftFinePrecision(const DocDMode* doc);

// The stored pair of a field.
LONG GetShiftMetric(const DocDMode* doc, const ShiftField& field);
LONG GetShiftInch(const DocDMode* doc, const ShiftField& field);
void SetShiftPair(DocDMode* doc, const ShiftField& field, LONG metric, LONG inch);

// The field's range in its base unit (0.1 mm, or 0.01 mm for the fine inside shift).
void GetShiftFieldRange(const ShiftField& field, LONG* low, LONG* high);
// A base range in the unit: 1 (inch) converts it, any other unit leaves it.
void ConvertShiftRangeToUnit(int unit, LONG* outMin, LONG* outMax, LONG min, LONG max);

// The conversions a stored value goes through. Plain: the formula as it stands; signed: the
// magnitude converted and the sign put back (halves away from zero).
enum class ShiftForm : BYTE { Plain, Signed };
LONG ShiftMetricToInch(const ShiftField& field, BOOL precision, ShiftForm form, LONG metric);
LONG ShiftInchToMetric(const ShiftField& field, BOOL precision, ShiftForm form, LONG inch);

// The value texts: 0.1 mm "%d.%01d", 0.001 inch "%d.%03d"; the fine inside shift 0.01 mm and
// 0.0001 inch with precision on, one and three decimals with it off (the last digit cut).
void FormatShiftValue(const ShiftField& field, BOOL inch, BOOL precision, LONG value, LPWSTR out, int cch);
// A text in the field's unit at full precision (0.1 mm, 0.001 inch; 0.01 mm, 0.0001 inch).
LONG ParseShiftValue(const ShiftField& field, BOOL inch, LPCWSTR text);

// Range labels: the unit word and the bracketed limits ("mm[0.0...250.0]", "inch[0.000...9.842]");
// empty when both limits are 0; cut to maxChars. The POD form is that of the fine inside shift,
// by the document's precision.
void FormatShiftRangeLabel(BOOL isInch, LONG min, LONG max, LPWSTR out, int maxChars);
void FormatPodShiftRangeLabel(LONG min, const DocDMode* doc, BOOL isInch, LONG max, LPWSTR out, int maxChars);

// A well-formed decimal: at most one "-", first and followed by a digit; at most one ".", not
// first and, after one of the first seven digits, followed by another character.
BOOL IsShiftTextWellFormed(LPCWSTR text);

// Reads a typed text into the field's pair in the document's unit (byImageShiftUnit); TRUE when
// stored. An empty text is never stored; out of range it is stored only when clampAllowed, as
// the nearer limit. While a unit switch runs (switching not null with a flag set) only values out
// of range in the old unit are rewritten.
BOOL ReadShiftValue(DocDMode* doc, const ShiftField& field, LPCWSTR text, BOOL clampAllowed,
                    const ShiftUnitSwitch* switching);

// ---- on the dialog's controls ----

// Whether the field is there (its switch on, its edit on the window).
BOOL ShiftFieldExists(HWND window, const ShiftField& field);
// The unit a window shows: a main dialog by byImageShiftUnit, a tab page by its parent's radio
// 1240 (checked = millimetres).
BOOL ShiftShownInch(HWND window, const PageContext* context, BOOL tabPage);

BOOL ReadShiftField(HWND window, PageContext* context, const ShiftField& field, BOOL clampAllowed,
                    const ShiftUnitSwitch* switching);
void ShowShiftField(HWND window, PageContext* context, const ShiftField& field, BOOL inch);
// For every field that is there: the range in the unit, the edit's text limit, the up-down range
// and the label.
void InitShiftRanges(HWND window, PageContext* context, const ShiftField* fields, int count, BOOL inch);
// Radix 10 on each field's up-down control that reports another.
void SetShiftUpDownRadix(HWND window, const ShiftField* fields, int count);

// The back side follows the front while check box 1607 is checked: the pairs the changed
// control concerns (0: all) are copied when the back value of the shown unit differs, and the
// back edit is shown again; then the hints of dialog 136.
void SyncBackShiftFromFront(HWND dialog, PageContext* context, int changedControl, BOOL inch);

// The text check of the POD dialog: a control id of 0 fails.
BOOL IsShiftValueTextValid(PageContext* context, HWND dialog, int controlId);

// The range error box: message 2, two line feeds, the field's message formatted with the limits
// in the unit (whole millimetres; or integer and decimals, by 1000, or 10000 with fineDecimals).
void ShowShiftRangeError(HWND dialog, BOOL inch, BOOL fineDecimals, LONG min, LONG max, int messageId);
// Builds that text (for the box and for tests).
void BuildShiftRangeErrorText(BOOL inch, BOOL fineDecimals, LONG min, LONG max, int messageId, LPWSTR out,
                              int cch);

// The edit and its up-down control: the delta writes the clamped value into the buddy in the
// shown unit with the echo flag set; the edit's change cuts its text to a number, moves the
// up-down control unless the echo flag was set, then reads the field without clamping.
void OnShiftUpDownDelta(HWND window, PageContext* context, const ShiftField& field, const NMUPDOWN* change, BOOL inch);
void OnShiftEditUpdate(HWND window, PageContext* context, const ShiftField& field, BOOL inch);

// The field of a control (edit or up-down) among a table; null when none.
const ShiftField* FindShiftField(const ShiftField* fields, int count, int control);

// The fields by table: the MFP dialog's eight, the POD dialog's four, tab page 1's two, tab page
// 2's three (the back outside shift on tab page 2 only mirrors the front one: kBackOutsideMirror).
extern const ShiftField kMfpShiftFields[8];
extern const ShiftField kPodShiftFields[4];
extern const ShiftField kPodTab1ShiftFields[2];
extern const ShiftField kPodTab2ShiftFields[3];
extern const ShiftField kBackOutsideMirror;
