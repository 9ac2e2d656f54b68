// The middle-server dialog's template, written in memory from the field list: the dialog, its
// fixed controls and each field's controls, at provisional places (the dialog lays them out
// when it starts).
#pragma once

#include <vector>

#include "interimui.h"
#include "qxvlibws_ids.h"
#include "windows.h"

enum MiddleServerControl {
  kMsPublicUser = IDC_InterimPublicUser,
  kMsFieldGroup = 2172,  // the group box around the fields
  kMsVerify = IDC_InterimVerify,
  kMsSeparator = IDC_SEPARATOR_LINE,
};

// The date parts of a date field's six control ids (year, month, day, hour, minute edits, the
// time-zone list) and its label ids: captions L to L + 5, "/" L + 6 and L + 7, ":" L + 8, the
// group box L + 9.
constexpr int kDateParts = 6;
constexpr int kDateSlashMonth = 6, kDateSlashDay = 7, kDateColon = 8, kDateGroup = 9;

// The template's room: 94 bytes and 210 for each item (6 fixed ones; 2 a field, 3 a yes/no
// field, 16 a date field, none for kinds 7 and 8).
size_t MiddleServerTemplateRoom(const MsFieldNode* nodes);

// The template in a block of exactly that room; false (and nothing usable) when an item does not
// fit, so a label or caption never writes past the block.
bool BuildMiddleServerTemplate(const MsFieldNode* nodes, std::vector<WORD>* block);

// The label a field shows: its UTF-8 label, with " *" when the answer is required (not for a
// message field).
void FieldLabelText(const MsFieldNode* node, LPWSTR out, int room);
