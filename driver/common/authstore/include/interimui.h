// The middle-server input screen: the field list read from the setting record, the stored
// answers (InterimUiRecord) rebuilt from the field defaults, the entry lookup and the checks
// the dialog runs before it stores answers. Answer texts are UTF-8, kept as ciphers of
// EncryptUiTextAes keyed by the printer.
#pragma once

#include "authrecords.h"
#include "windows.h"

// One node per field definition, in definition order (in memory only: native pointers).
// Ids: labels from 1000 (a date field takes ten: six captions, three separators and its group
// box at +9; a message field two: its label and the message); controls by kind from 1500 (1),
// 2000 (2), 2500 (3, a pair), 3000 (4, six: year to minute and the time zone), 3500 (6), 4500
// (9), 5000 (10); 0 for kinds 7 and 8.
struct MsFieldNode {
  BYTE kind;
  int controlId;  // the first control (a message field: its message static)
  int labelId;
  int groupId;    // the group box of a yes/no or date field, else 0
  const char* label;
  const MsFieldDefinition* definition;
  const void* kindBlock;  // null for kinds 7, 8 and unknown kinds
  MsFieldNode* next;
};

// The field count the record's fields are read by: at most the 100 slots, 0 when negative.
int MsSettingFieldCount(const MsSettingRecord* setting);
// Nodes for the fields (at most 100); null when there are none or memory is short.
MsFieldNode* BuildFieldNodes(const MsSettingRecord* setting);
void FreeFieldNodes(MsFieldNode* nodes);

// The first entry (of at most 10) whose kind and 32 id bytes equal the definition's; null when none.
const InterimUiEntry* FindInterimEntry(const InterimUiRecord* record, const MsFieldDefinition* definition);
InterimUiEntry* FindInterimEntry(InterimUiRecord* record, const MsFieldDefinition* definition);

// Fills record from the field defaults (at most 10 entries), enciphered for the printer.
void BuildInterimDefaults(HANDLE printer, const MsSettingRecord* setting, InterimUiRecord* record);
// Builds the defaults and writes them as "InterimUI" and "InterimUITmp"; TRUE also when there
// are no fields (nothing written); FALSE when memory is short or a write fails.
BOOL RebuildInterimUi(HANDLE printer, LPCWSTR company, const MsSettingRecord* setting);

// Where each kind keeps its cipher in an entry's 440 bytes.
struct InterimSlot {
  int offset;    // of the cipher, from the entry's start
  int capacity;  // of the cipher field
  int lengthOffset;
};
// Kind 4 parts in order: year, month, day, hour, minute, time-zone hours, time-zone minutes.
constexpr int kInterimDateParts = 7;
InterimSlot InterimTextSlot(BYTE kind);  // kinds 1, 2, 3, 5, 6, 9, 10; capacity 0 for others
InterimSlot InterimDateSlot(int part);
// Stores text (cut at a UTF-8 boundary to what the slot carries) enciphered into the slot.
void StoreInterimText(HANDLE printer, InterimUiEntry* entry, InterimSlot slot, const char* text);
// Deciphers a slot into out (size bytes); FALSE when the slot holds no valid cipher.
BOOL ReadInterimText(HANDLE printer, const InterimUiEntry* entry, InterimSlot slot, char* out, int size);

// Numeric limits of numbers and date parts.
enum InterimNumberKind { kNumNumber, kNumYear, kNumMonth, kNumDay, kNumHour, kNumMinute, kNumTzHours };
struct InterimNumberLimit {
  int minLength, maxLength;
  long long minimum, maximum;
};
InterimNumberLimit InterimLimit(InterimNumberKind kind);

// Field checks before storing; TRUE when the entry passes. text is the entry's text in the
// system code page (kinds 1, 2, 9, 10); parts are the date parts (year to minute) for kind 4;
// selection the list or zone index chosen (-1 none; 0 the empty first item or "none").
BOOL CheckTextField(const MsFieldDefinition* definition, const char* text);
BOOL CheckNumberField(const MsFieldDefinition* definition, const char* text);
BOOL CheckDateField(const MsFieldDefinition* definition, const char* const parts[5]);
BOOL CheckListSelection(const MsFieldDefinition* definition, int selection);
// Date layout: which of year, month, day, hour, minute, time zone exist.
BOOL DateLayoutHasPart(BYTE layout, int part);
