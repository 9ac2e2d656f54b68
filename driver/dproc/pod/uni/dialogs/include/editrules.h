// Edit-field rules: per text field of the pages and dialogs the data file gives a length rule,
// numeric limits, character-class rules and the messages the user sees when a value is refused.
// Read once at start-up for a fixed list of 38 fields.
#pragma once

#include "windows.h"

struct DriverDataFile;

#define EDIT_RULE_FIELDS 38
#define EDIT_NO_LIMIT ((LONG)0x80000000)

enum EditLengthKind : LONG { kLengthChars = 101, kLengthAnsiBytes = 102, kLengthUtf8Bytes = 103, kLengthNone = 104 };
enum EditClassRuleType : LONG { kClassOnlyListed = 107, kClassListedForbidden = 108 };
enum EditAction : LONG { kActionFilter = 112, kActionCheckRange = 113, kActionNone = 115 };
#define EDIT_CHECK_LENGTH 114

struct EditClassRule {
  LONG type;
  LONG count;
  BYTE* list;  // classes 0, 1, 3: count bytes; class 2: count UTF-16 units
};

// In memory only (the class lists are native pointers).
struct EditFieldRule {
  LONG unused[6];
  LONG lengthKind, minLength, maxLength;
  LONG lowest, highest;
  LONG further;
  EditClassRule classes[4];  // letters, digits, other single-byte, double-byte
  LONG valueError[5];        // action, caption, text, range format (metric/plain), range format (inch)
  LONG lengthError[5];       // check flag, caption, text, format, unused
};

struct EditFieldRuleIndexRow {
  CHAR key[64];
  LONG controlId;
  EditFieldRule* rule;
};
const EditFieldRuleIndexRow* EditFieldRuleIndex();

void LoadEditFieldRules(DriverDataFile* file);
void FreeEditFieldRules();
const EditFieldRule* FindEditFieldRule(int controlId);

void LimitEditFieldText(HWND dialog, void* ignored, int controlId, int defaultLimit);
void SetEditRangeLabel(HWND dialog, void* ignored, int controlId, int upDownId, int labelId, int sourceUnit,
                       int displayUnit);
int FilterEditFieldOnUpdate(HWND dialog, void* ignored, int controlId, int numericFlag, int sourceUnit,
                            int displayUnit, int maxLength);
int ValidateEditField(HWND dialog, void* ignored, int controlId, int numericFlag, int sourceUnit, int displayUnit,
                      int maxLength);
int ValidateImportedEditValue(LPCSTR key, LPCWSTR text, int maxLength);
// Shows the length message of the control's rule (MessageStr 1 and 2 when it has none), puts
// the focus on the control and answers 0: for a text the rule accepts but the driver cannot keep.
int ShowEditFieldRuleMessage(HWND dialog, int controlId);

// The character-class filter over a text: removes what the rule's classes refuse. Answers the
// number of characters removed; the text is changed in place when `apply` is set.
int ApplyCharacterRules(const EditFieldRule* rule, LPWSTR text, BOOL apply);
