// The middle-server dialog's answers: the field checks over what the controls hold, and the
// reading of the controls into the input record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "middleserverrun.h"
#include "middleservertemplate.h"
#include "messageboxes.h"
#include "uicipher.h"
#include "winformat.h"
#include "winuser.h"

namespace {

constexpr int kTextChars = 260;
constexpr int kWarningCaption = 1, kMsgRequiredItems = 432;
// Index 36 of the value bytes. FillList reads this flag to decide whether the list gets a "none"
// row, and ReadField carries it over when storing.
constexpr int kListMatchedFlag = 72 - 36;  // within the entry's value bytes

// The control's text in a code page, cut to the room.
void ControlText(HWND dialog, int id, UINT codePage, char* out, int room) {
  WCHAR text[kTextChars + 1] = {};
  GetDlgItemTextW(dialog, id, text, kTextChars + 1);
  // A text that does not fit makes the conversion return 0, and the result is then empty, not
  // shortened. A room of 18 takes up to 17 bytes and the terminator.
  if (!WideCharToMultiByte(codePage, 0, text, -1, out, room, nullptr, nullptr)) out[0] = 0;
  out[room - 1] = 0;
  // The field may be a password, so the wide copy is not left on the stack.
  WipeSecret(text, sizeof text);
}

// A list's chosen row: its item data (a list field's item, a time zone's value) and whether it
// is a real choice (not the empty first item, not the "none" zone, not nothing).
struct ListChoice {
  bool chosen;
  LRESULT data;
};
ListChoice Choice(HWND dialog, int id, bool zone) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return {false, 0};
  const LRESULT data = SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, at, 0);
  // A zone cannot use 0 for "none", because 0 hours and 0 minutes pack to 0; -1 stands for it
  // instead. List rows carry item pointers, so there 0 is free to mean the empty row.
  if (zone) return {data != -1, data};
  return {data != 0, data};
}

// Leaves out fields that ApplyShowRule hides or disables: a check on a field the user cannot fill
// would block OK for good.
bool Checked(const MsFieldDefinition* d) { return !(d->displayMode == 2 || d->inputMode == 2 || d->inputMode == 4); }

// The first control of a field the focus goes to: a date field's first part of its layout.
int FocusControl(const MsFieldNode* n) {
  // A date field has one control for each part, at consecutive ids from controlId. The first of
  // them may be outside the layout and hidden, so the focus needs a part that is in use.
  if (n->kind != 4) return n->controlId;
  for (int i = 0; i < kDateParts; ++i)
    if (DateLayoutHasPart(n->definition->k4.layout, i)) return n->controlId + i;
  return n->controlId;
}

// Takes plain decimal digits with an optional leading minus, and checks length before value. Empty
// text fails even where the minimum length is 0.
bool ValidPart(const char* text, InterimNumberKind kind) {
  const InterimNumberLimit limit = InterimLimit(kind);
  const size_t length = std::strlen(text);
  if (length < static_cast<size_t>(limit.minLength) || length > static_cast<size_t>(limit.maxLength)) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  // A minus is refused outright when the range has no negative values; a lone "-" fails on the
  // next test.
  if (i == 1 && limit.minimum >= 0) return false;
  if (i == length) return false;
  for (; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  const long long value = std::strtoll(text, nullptr, 10);
  return value >= limit.minimum && value <= limit.maximum;
}

// Indexed by date part, so the order must stay that of the layout parts and of the control offsets
// 0 to 4.
const InterimNumberKind kDateKinds[] = {kNumYear, kNumMonth, kNumDay, kNumHour, kNumMinute};

void StoreText(const MiddleServerRun* run, InterimUiEntry* e, InterimSlot slot, const char* text) {
  StoreInterimText(run->printer, e, slot, text);
}

// One field into its entry (store) or only its checks; false on a check error.
bool ReadField(HWND dialog, const MiddleServerRun* run, const MsFieldNode* n, InterimUiEntry* e, bool store) {
  // Works in two separate modes. Without store it checks number and date fields and writes
  // nothing; with store it writes and does not check, so callers run the checking pass first.
  const MsFieldDefinition* d = n->definition;
  char text[402] = {};
  bool ok = true;
  switch (n->kind) {
    case 1:
    case 9:
    case 10:
      if (store) {
        ControlText(dialog, n->controlId, CP_UTF8, text, 402);
        StoreText(run, e, InterimTextSlot(n->kind), text);
      }
      break;
    case 2:
      ControlText(dialog, n->controlId, CP_UTF8, text, 18);
      // An empty number is an error where inputMode is 1, and just in the checking pass.
      if (!text[0] && d->inputMode == 1 && !store) ok = false;
      else if (store) StoreText(run, e, InterimTextSlot(2), text);
      break;
    case 3:
      // The pair is kept as one text, taken from its first button: "1" when that is checked,
      // otherwise "0". LoadField reads it back the same way.
      if (store)
        StoreText(run, e, InterimTextSlot(3), IsDlgButtonChecked(dialog, n->controlId) == BST_CHECKED ? "1" : "0");
      break;
    case 4: {
      const BYTE layout = d->k4.layout;
      // The layout goes in with the answers, in the first value byte.
      if (store) e->value[0] = layout;
      for (int i = 0; i < 5 && ok; ++i) {
        if (!DateLayoutHasPart(layout, i)) continue;
        ControlText(dialog, n->controlId + i, CP_UTF8, text, 18);
        // Empty parts pass here; the limits apply to what was typed.
        if (!store && text[0] && d->inputMode == 1 && !ValidPart(text, kDateKinds[i])) ok = false;
        if (store) StoreText(run, e, InterimDateSlot(i), text);
      }
      // One list fills two slots, hours in 5 and minutes in 6. Without a real choice both stay
      // empty, which TimeZoneValue later reads as -1.
      if (store && DateLayoutHasPart(layout, 5)) {
        const ListChoice zone = Choice(dialog, n->controlId + 5, true);
        char hours[8] = {}, minutes[8] = {};
        if (zone.chosen) TimeZoneTexts(static_cast<LONG>(zone.data), hours, minutes, 8);
        StoreText(run, e, InterimDateSlot(5), hours);
        StoreText(run, e, InterimDateSlot(6), minutes);
      }
      break;
    }
    case 5:
      if (store) {
        // The device's text may fill its array with no terminator, so strnlen bounds the copy and
        // the zeroed buffer ends it.
        std::memcpy(text, d->k5.text, strnlen(d->k5.text, sizeof d->k5.text));
        StoreText(run, e, InterimTextSlot(5), text);
      }
      break;
    case 6:
      if (store) {
        // The flag must come from the copy taken before the dialog opened, since
        // StoreInterimAnswers has already cleared the entry being written.
        const InterimUiEntry* before = FindInterimEntry(&run->workingCopy, d);
        const BYTE matched = before ? before->value[kListMatchedFlag] : 0;
        const ListChoice item = Choice(dialog, n->controlId, false);
        char value[33] = {};
        if (item.chosen) {
          // The item data is the address FillList stored, pointing into the field definition's
          // list, so the definitions must outlive the dialog's controls.
          const auto* chosen = reinterpret_cast<const MsChoiceItem*>(item.data);
          std::memcpy(value, chosen->value, strnlen(chosen->value, sizeof chosen->value));
        }
        StoreText(run, e, InterimTextSlot(6), value);
        e->value[kListMatchedFlag] = matched;
      }
      break;
    default: break;  // kinds 7, 8: id and kind only
  }
  // The cases set ok and break instead of returning, so that each path passes this wipe.
  WipeSecret(text, sizeof text);
  return ok;
}

}  // namespace

// Packs signed hours into the high 16 bits and signed minutes into the low 16: "9" and "30" give 9
// * 65536 + 30 = 589854. Empty hours give -1, the value for no zone.
LONG TimeZoneValue(const char* hours, const char* minutes) {
  if (!hours[0]) return -1;
  const long h = std::strtol(hours, nullptr, 10);
  long m = std::strtol(minutes, nullptr, 10);
  // "-0" parses to 0 and would lose its sign, so the minutes carry it: "-0" and "30" become 0 and
  // -30, packed as 0x0000FFE2.
  if (hours[0] == '-' && h == 0) m = -m;
  return static_cast<LONG>(static_cast<uint32_t>(h) << 16 | static_cast<uint16_t>(m));
}

// Reverses TimeZoneValue: 589854 gives "9" and "30", and 0x0000FFE2 gives "-0" and "30". The "no
// zone" value -1 would come out as "-1" and "-1", so callers must sort it out first. Both buffers
// need the same room.
void TimeZoneTexts(LONG value, char* hours, char* minutes, int room) {
  const int h = static_cast<int16_t>(static_cast<uint32_t>(value) >> 16);
  const int m = static_cast<int16_t>(value & 0xFFFF);
  if (h == 0 && m < 0) {
    std::snprintf(hours, room, "-%d", 0);
    std::snprintf(minutes, room, "%d", -m);
  } else {
    std::snprintf(hours, room, "%d", h);
    std::snprintf(minutes, room, "%d", m);
  }
}

// The focus moves before the message box opens, so the user is back in the field when it closes.
// WM_NEXTDLGCTL, unlike a bare SetFocus, keeps the dialog's default button in step. A null node
// gives the message without a field name.
void WarnInterimField(HWND dialog, const MsFieldNode* node) {
  if (node) SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, FocusControl(node))), TRUE);
  WCHAR message[300] = {}, caption[300] = {}, text[512] = {};
  GetMessageText(kMsgRequiredItems, message, 300);
  GetMessageText(kWarningCaption, caption, 300);
  if (node) {
    WCHAR label[80] = {};
    FieldLabelText(node, label, 80);
    StringCchPrintfW(text, 512, u"%s\n[%s]", message, label);
  } else {
    StringCchPrintfW(text, 512, u"%s", message);
  }
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
}

// Checks in two passes, typed fields first and list selections second, so a bad text further down
// is reported before a missing choice above it. Stops at the first failure, after one warning.
BOOL CheckInterimFields(HWND dialog) {
  MiddleServerRun* run = RunOf(dialog);
  if (!run) return FALSE;
  for (const MsFieldNode* n = run->nodes; n; n = n->next) {
    const MsFieldDefinition* d = n->definition;
    if (!Checked(d)) continue;
    char text[kTextChars + 1] = {};
    bool ok = true;
    switch (n->kind) {
      case 1:
      case 9:
      case 10:
        // The checks see the text in the ANSI code page, whereas ReadField stores it as UTF-8, so
        // the byte lengths can differ between the two.
        ControlText(dialog, n->controlId, CP_ACP, text, sizeof text);
        ok = CheckTextField(d, text);
        break;
      case 2:
        ControlText(dialog, n->controlId, CP_ACP, text, sizeof text);
        ok = CheckNumberField(d, text);
        break;
      case 4: {
        char parts[5][8] = {};
        const char* list[5];
        // All five pointers are filled; a part outside the layout stays an empty string.
        for (int i = 0; i < 5; ++i) {
          if (DateLayoutHasPart(d->k4.layout, i)) ControlText(dialog, n->controlId + i, CP_ACP, parts[i], 8);
          list[i] = parts[i];
        }
        ok = CheckDateField(d, list);
        break;
      }
      default: break;
    }
    WipeSecret(text, sizeof text);
    if (!ok) {
      WarnInterimField(dialog, n);
      return FALSE;
    }
  }
  for (const MsFieldNode* n = run->nodes; n; n = n->next) {
    const MsFieldDefinition* d = n->definition;
    if (!Checked(d)) continue;
    int selection = 1;
    // 1 means a real choice and 0 none; CheckListSelection decides whether none is acceptable for
    // the field.
    if (n->kind == 4) selection = Choice(dialog, n->controlId + 5, true).chosen ? 1 : 0;
    else if (n->kind == 6) selection = Choice(dialog, n->controlId, false).chosen ? 1 : 0;
    else continue;
    if (!CheckListSelection(d, selection)) {
      WarnInterimField(dialog, n);
      return FALSE;
    }
  }
  return TRUE;
}

// Without store this is a dry run that leaves the record alone. With store, entries are rebuilt in
// node order, so an entry's index is its field's position in the list.
BOOL StoreInterimAnswers(HWND dialog, BOOL store) {
  MiddleServerRun* run = RunOf(dialog);
  if (!run || !run->working) return FALSE;
  InterimUiRecord* record = run->working;
  int index = 0;
  for (const MsFieldNode* n = run->nodes; n && index < kInterimEntries; n = n->next, ++index) {
    InterimUiEntry* e = &record->entries[index];
    if (store) {
      // Removes the earlier answer completely before the new one is written.
      std::memset(e, 0, sizeof *e);
      std::memcpy(e->id, n->definition->id, sizeof e->id);
      e->kind = n->kind;
    }
    if (!ReadField(dialog, run, n, e, store != FALSE)) {
      WarnInterimField(dialog, n);
      return FALSE;
    }
  }
  if (store) {
    // Stamps the answers with the renewal value read when the dialog was prepared.
    record->revision = run->renewal;
    // One byte short on purpose: the last one is set to zero below, so the header ends even if the
    // source fills its array.
    std::memcpy(record->header, run->setting->header, sizeof record->header - 1);
    record->header[sizeof record->header - 1] = 0;
    std::memcpy(record->trailer, run->setting->trailer, sizeof record->trailer);
    record->count = static_cast<uint16_t>(index);
    record->zero = 0;
    // The box is inverted in the block: checked gives 0, unchecked gives 1. Start reads it back
    // the same way.
    if (run->doc) run->doc->bRecipientUser = IsDlgButtonChecked(dialog, kMsPublicUser) == BST_CHECKED ? 0 : 1;
  }
  return TRUE;
}
