// The frame of the settings pop-ups: the device library's hook first, the initialisation with
// its backup of the document block, the change protocol, the spinners and their buddy edits
// (the echo bit of PopupEditFlags), OK with its range warnings, Cancel restoring the backup,
// Default and Help (or the developer text-fit trace). A dialog is one descriptor.
#pragma once

#include "dispstrings.h"
#include "pagecontext.h"
#include "windows.h"

constexpr DWORD kPopupSpinnerEcho = 1;  // PopupEditFlags bit 0: the spinner writes its buddy
constexpr DWORD kPopupEngineWroteEdit = 0x80;  // bit 7: the constraint engine wrote an edit's value back

// A numeric edit with its up-down control, held to a range in the current unit.
struct PopupNumber {
  int edit;
  int upDown;  // 0: an edit without a spinner
  void (*range)(HWND dialog, PageContext* context, LONG* low, LONG* high);
  LONG (*read)(HWND dialog, PageContext* context);  // the stored value shown in the edit
  void (*store)(HWND dialog, PageContext* context, LONG value);
  int message;  // the dialog's own range message, formatted with the two limits
};

struct PopupTraceControl {
  int control;
  int kind;  // ClipTestKind
};

struct PopupDescriptor {
  LONG dialogId;
  const DispStringRow* texts;
  const DWORD* help;  // control and context pairs ended by 0, 0
  DWORD helpContext;
  const int* locked;  // disabled on a read-only sheet, ended by 0
  HWND* tooltip;      // null: no info icons and no tooltip window
  BOOL preprocess;    // the dialog holds combo boxes with drop-list tips
  LPCSTR traceName;   // the English name of the text-fit trace
  const PopupTraceControl* trace;  // ended by {0, 0}
  const PopupNumber* numbers;
  int numberCount;
  void (*hide)(HWND dialog, PageContext* context);    // hides what the model lacks
  void (*fill)(HWND dialog, PageContext* context);    // shows every value
  void (*enable)(HWND dialog, PageContext* context);  // the enabling rules
  BOOL (*command)(HWND dialog, PageContext* context, WPARAM wParam, LPARAM lParam);
  BOOL (*crossCheck)(HWND dialog, PageContext* context);  // FALSE keeps the dialog open
  void (*defaults)(HWND dialog, PageContext* context, const DocDMode* defaults);
  // What a dialog adds to the frame (each may be null):
  BOOL (*notify)(HWND dialog, PageContext* context, const NMHDR* header);  // TRUE: handled, the
                                                                           // answer in DWLP_MSGRESULT
  BOOL (*drawItem)(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item);  // its pictures
  int itemHeight;  // of its owner-drawn combos (0: 16)
  void (*initialise)(HWND dialog, PageContext* context);  // after filling, before the enabling rules
  BOOL quietStart;  // no constraint pass and no hints at initialisation
  // A dialog that other pop-ups open keeps its own copy for Cancel instead of the sheet's one
  // backup, so an outer dialog's Cancel still restores the outer dialog's start.
  DocDMode* ownBackup;
};

INT_PTR RunPopupProcedure(const PopupDescriptor& popup, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The two halves of RunPopupProcedure, for a dialog that handles messages of its own between
// them: the device library's hook (TRUE when it claimed the message, its answer in `answer`),
// then the frame.
BOOL RunPopupDeviceHook(LONG dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* answer);
INT_PTR RunPopupFrame(const PopupDescriptor& popup, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A pop-up's Help button: with the printer's text-fit trace on, the trace of the listed controls
// under the dialog's English name; otherwise the help context.
void ShowPopupHelpOrTrace(HWND window, HANDLE printer, DWORD helpContext, LPCSTR traceName,
                          const PopupTraceControl* trace);

// The change protocol of a check box, radio pair or combo: the field's bytes are kept, `store`
// writes the control's state; the engine's answers 100 and 101 put the bytes back and `show`
// shows them again; then the hints and the enabling rules. Answers the engine's result.
LONG RunPopupChange(const PopupDescriptor& popup, HWND window, PageContext* context, LONG control, void* field,
                    size_t bytes, void (*store)(HWND, PageContext*, LONG), void (*show)(HWND, PageContext*, LONG));

// Reads an edit's text as a whole number, signed; FALSE for an empty or not numeric text.
BOOL ReadEditNumber(HWND window, int edit, LONG* value);

// The range warning of OK: caption message 1, text message 2, two line feeds and the dialog's
// message formatted with the limits (the message-table texts go through the checked formatter).
void BuildRangeWarning(int message, LONG low, LONG high, LPWSTR text, int capacity);
// The same with up to four integers for the message (an inch range as whole and decimal parts).
// A message whose conversions take texts ("%s") instead gets the two limit texts, when given
// (BuildRangeWarning gives the limits written as integers).
void BuildRangeWarningWith(int message, const LONG* values, int count, LPWSTR text, int capacity,
                           LPCWSTR lowText = nullptr, LPCWSTR highText = nullptr);
// A limit counted in units of 10^-decimals as a decimal text: 9842 with 3 decimals is "9.842",
// -500 is "-0.500".
void FormatLimitText(LONG value, int decimals, LPWSTR text, int capacity);
// The same with the limits given as texts (the dialog's message takes them as %s conversions).
void BuildRangeWarningTexts(int message, LPCWSTR low, LPCWSTR high, LPWSTR text, int capacity);
