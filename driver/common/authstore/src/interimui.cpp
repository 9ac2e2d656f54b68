// The middle-server field list, the input record rebuilt from the field defaults, the entry
// lookup and the field checks.
#include "interimui.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "authstore.h"
#include "uicipher.h"
#include "wstr.h"

namespace {

// Control ids of the input screen's fields: labels (and the group boxes and captions of the
// fields that have them) count up from one base, each kind's controls from a base of its own.
constexpr int kLabelBase = 1000;
struct KindIds {
  BYTE kind;
  // Zero means the kind has no control range of its own; its control id is then the label id plus
  // one.
  int base;
  int stride;  // ids a field of this kind takes
  int labels;  // label ids it takes
};
// Kinds 7 and 8 have no row, so BuildFieldNodes gives them no ids and moves no counter.
constexpr KindIds kKindIds[] = {
    {1, 1500, 1, 1}, {2, 2000, 1, 1}, {3, 2500, 2, 1}, {4, 3000, 6, 10},
    {5, 0, 0, 2},    {6, 3500, 1, 1}, {9, 4500, 1, 1}, {10, 5000, 1, 1},
};

size_t FieldLength(const char* text, size_t size) { return strnlen(text, size); }

// The longest AES plain text a field of `capacity` bytes carries (the cipher rounds up to the
// next whole block).
size_t AesCarries(int capacity) { return capacity >= 16 ? static_cast<size_t>(capacity / 16 * 16 - 1) : 0; }

// Cut to at most `limit` bytes without splitting a UTF-8 sequence.
size_t Utf8Cut(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  // text[n] is the first byte dropped. Stepping back while it is a continuation byte drops a
  // character the limit would split: a three-byte character at 14 to 16 with a limit of 15 leaves
  // 14 bytes.
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

long long Clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }

// A number read from a text field of `size` bytes, as atoi reads it.
long FieldNumber(const char* text, size_t size) {
  // At most 15 characters are copied into 16 zeroed bytes, so the text ends properly even if the
  // field has no terminator. "12ab" reads as 12, an empty field as 0.
  char buffer[16] = {};
  std::memcpy(buffer, text, FieldLength(text, size < 15 ? size : 15));
  return std::strtol(buffer, nullptr, 10);
}

// The pointer leads into the definition and lives as long as it does. Kind 7 gets null here like
// the unknown kinds.
const void* KindBlock(const MsFieldDefinition& d) {
  switch (d.kind) {
    case 1: return &d.k1;
    case 2: return &d.k2;
    case 3: return &d.k3;
    case 4: return &d.k4;
    case 5: return &d.k5;
    case 6: return &d.k6;
    case 9: return &d.k9;
    case 10: return &d.k10;
    default: return nullptr;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional "-" followed by digits only, of minLength to maxLength characters; the value.
bool ParseNumberText(const char* text, int minLength, int maxLength, bool allowMinus, long long* value) {
  size_t length = std::strlen(text);
  // The minus sign counts towards the length, so "-12" needs a maximum of 3.
  if (length < static_cast<size_t>(minLength) || length > static_cast<size_t>(maxLength)) return false;
  size_t i = 0;
  if (text[0] == '-') {
    if (!allowMinus) return false;
    i = 1;
  }
  // Refuses a lone "-", which has no digits to check.
  if (i == length) return false;
  for (size_t j = i; j < length; ++j)
    if (!IsDigit(text[j])) return false;
  *value = std::strtoll(text, nullptr, 10);
  return true;
}

// Shared by the four checks below, which accept any input for such a field.
bool NotChecked(const MsFieldDefinition* d) { return d->displayMode == 2 || d->inputMode == 2 || d->inputMode == 4; }

// The format must take exactly one long long, as the value is passed on in that type.
void StoreFormatted(HANDLE printer, InterimUiEntry* entry, InterimSlot slot, const char* format, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  StoreInterimText(printer, entry, slot, text);
}

// Fills the layout byte and seven slots: year, month, day, hour, minute, then time-zone hours and
// minutes. Out-of-range defaults are pulled to the nearest limit, not refused.
void BuildDateDefaults(HANDLE printer, const MsFieldDefinition& d, InterimUiEntry* entry) {
  const auto& k = d.k4;
  entry->value[0] = k.layout;
  StoreFormatted(printer, entry, InterimDateSlot(0), "%lld", Clamp(k.year, 0, 9999));
  const char* texts[] = {k.month, k.day, k.hour, k.minute};
  const InterimNumberKind kinds[] = {kNumMonth, kNumDay, kNumHour, kNumMinute};
  for (int i = 0; i < 4; ++i) {
    InterimNumberLimit limit = InterimLimit(kinds[i]);
    // An empty month reads as 0 and becomes 1; a day of 45 becomes 31.
    StoreFormatted(printer, entry, InterimDateSlot(i + 1), "%lld",
                   Clamp(FieldNumber(texts[i], 8), limit.minimum, limit.maximum));
  }
  const char* hoursText = k.tzHours;
  size_t hoursSize = 8;
  if (hoursText[0] == '+') {
    ++hoursText;
    // The size shrinks with the pointer, so the read stays inside the 8-byte field.
    --hoursSize;
  }
  long long hours = Clamp(FieldNumber(hoursText, hoursSize), -12, 13);
  long minutesText = FieldNumber(k.tzMinutes, 8);
  // Minutes snap to a half or a full hour and lose their sign: 45 and -30 give 30, while 15 and 50
  // give 0.
  long long minutes = (minutesText >= 16 && minutesText <= 45) || (minutesText >= -45 && minutesText <= -16) ? 30 : 0;
  // Zero hours cannot carry a minus as a number, so it is written as text: hours 0 with minutes
  // -30 are stored as "-0" and "30".
  StoreFormatted(printer, entry, InterimDateSlot(5), hours == 0 && minutesText < 0 ? "-%lld" : "%lld", hours);
  StoreFormatted(printer, entry, InterimDateSlot(6), "%lld", minutes);
}

// Looks the default up in the field's own choice list and stores the list's spelling: with "A4" in
// the list, a default of "a4" is stored as "A4". The first match wins.
void BuildListDefault(HANDLE printer, const MsFieldDefinition& d, InterimUiEntry* entry) {
  const auto& k = d.k6;
  char wanted[33] = {};
  std::memcpy(wanted, k.value, FieldLength(k.value, 32));
  int count = k.list.count > kMsChoiceMax ? kMsChoiceMax : k.list.count;
  char chosen[33] = {};
  // Entry offset 72, the byte right behind the list slot's length at 70. It is 1 when the default
  // was found in the list; otherwise it stays 0 and the stored text is empty.
  entry->value[72 - 36] = 0;
  for (int i = 0; i < count; ++i) {
    char value[33] = {};
    std::memcpy(value, k.list.items[i].value, FieldLength(k.list.items[i].value, 32));
    if (lstrcmpiA(value, wanted) == 0) {
      std::memcpy(chosen, value, sizeof value);
      entry->value[72 - 36] = 1;
      break;
    }
  }
  StoreInterimText(printer, entry, InterimTextSlot(6), chosen);
}

void BuildEntry(HANDLE printer, const MsFieldDefinition& d, InterimUiEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  // The whole id field is copied, including what follows a terminator, because FindInterimEntry
  // compares it bytewise.
  std::memcpy(entry->id, d.id, sizeof entry->id);
  entry->kind = d.kind;
  // One byte more than the 256 copied at most, so the text is terminated even when the source
  // field is full.
  char text[257] = {};
  switch (d.kind) {
    case 1:
    case 9:
    case 10: {
      const char* source = d.kind == 1 ? d.k1.text : d.kind == 9 ? d.k9.text : d.k10.text;
      std::memcpy(text, source, FieldLength(source, 256));
      StoreInterimText(printer, entry, InterimTextSlot(d.kind), text);
      break;
    }
    case 5:
      std::memcpy(text, d.k5.text, FieldLength(d.k5.text, 256));
      StoreInterimText(printer, entry, InterimTextSlot(5), text);
      break;
    case 2:
      StoreFormatted(printer, entry, InterimTextSlot(2), "%lld", d.k2.value);
      break;
    case 3:
      StoreFormatted(printer, entry, InterimTextSlot(3), "%lld", d.k3.value);
      break;
    case 4:
      BuildDateDefaults(printer, d, entry);
      break;
    case 6:
      BuildListDefault(printer, d, entry);
      break;
    default:
      break;  // kinds 7, 8 and unknown kinds: id and kind only
  }
  WipeSecret(text, sizeof text);
}

}  // namespace

// The one place that turns the stored count into a usable one: null, zero and negative give 0, and
// too large a count is cut to the slots that exist.
int MsSettingFieldCount(const MsSettingRecord* setting) {
  if (!setting || setting->count <= 0) return 0;
  return setting->count > kMsSettingFieldSlots ? kMsSettingFieldSlots : setting->count;
}

// Nodes point into the setting instead of copying it, so the setting must outlive them; the caller
// releases them with FreeFieldNodes. Null is returned both for a setting without fields and when
// memory runs out.
MsFieldNode* BuildFieldNodes(const MsSettingRecord* setting) {
  int count = MsSettingFieldCount(setting);
  MsFieldNode* first = nullptr;
  // Points at the link the next node goes into, first the head and then the last node's next, so
  // the list keeps the order of the fields.
  MsFieldNode** tail = &first;
  int label = kLabelBase;
  int used[sizeof kKindIds / sizeof kKindIds[0]] = {};
  for (int i = 0; i < count; ++i) {
    MsFieldNode* node = new (std::nothrow) MsFieldNode{};
    if (!node) {
      FreeFieldNodes(first);
      return nullptr;
    }
    const MsFieldDefinition& d = setting->fields[i];
    node->kind = d.kind;
    for (size_t k = 0; k < sizeof kKindIds / sizeof kKindIds[0]; ++k) {
      const KindIds& ids = kKindIds[k];
      if (ids.kind != d.kind) continue;
      node->labelId = label;
      // Fields of kinds 1, 4 and 5 in that order get label ids 1000, 1001 and 1011. Their control
      // ids are 1500, 3000 and, as kind 5 has no base, 1012.
      node->controlId = ids.base ? ids.base + ids.stride * used[k]++ : label + 1;
      // Kind 4 uses the last of its ten label ids for the group, kind 3 its label id itself.
      node->groupId = d.kind == 4 ? label + 9 : d.kind == 3 ? label : 0;
      label += ids.labels;
    }
    node->label = d.label;
    node->definition = &d;
    node->kindBlock = KindBlock(d);
    *tail = node;
    tail = &node->next;
  }
  return first;
}

void FreeFieldNodes(MsFieldNode* nodes) {
  while (nodes) {
    // The link must be read before the node that holds it is deleted.
    MsFieldNode* next = nodes->next;
    delete nodes;
    nodes = next;
  }
}

// Both the kind and all bytes of the id must match. If two fields share both, either one finds the
// first entry.
InterimUiEntry* FindInterimEntry(InterimUiRecord* record, const MsFieldDefinition* definition) {
  if (!record || !definition) return nullptr;
  int count = record->count > kInterimEntries ? kInterimEntries : record->count;
  for (int i = 0; i < count; ++i) {
    InterimUiEntry& e = record->entries[i];
    if (e.kind == definition->kind && std::memcmp(e.id, definition->id, sizeof e.id) == 0) return &e;
  }
  return nullptr;
}

const InterimUiEntry* FindInterimEntry(const InterimUiRecord* record, const MsFieldDefinition* definition) {
  return FindInterimEntry(const_cast<InterimUiRecord*>(record), definition);
}

// Offsets count from the start of the entry, and each length follows its slot at the next even
// offset: 36 plus 401 ends at 437, so the length is at 438. Other kinds get capacity 0, which
// makes storing do nothing and reading return FALSE.
InterimSlot InterimTextSlot(BYTE kind) {
  switch (kind) {
    case 1:
    case 5:
    case 9:
    case 10: return {36, 401, 438};
    case 2:
    case 3: return {36, 17, 54};
    case 6: return {36, 33, 70};
    default: return {36, 0, 0};
  }
}

InterimSlot InterimDateSlot(int part) {
  // The year starts one byte later because the layout byte sits at 36. It still ends before 54, so
  // its length fits the step of 20 used by the rest: part 1 is at 56 with its length at 74.
  if (part == 0) return {37, 17, 54};
  return {36 + 20 * part, 17, 54 + 20 * part};
}

// The text must be terminated and not null. What does not fit is cut silently at a character
// boundary, and a failed encipherment is stored as length 0, which ReadInterimText reports as
// FALSE.
void StoreInterimText(HANDLE printer, InterimUiEntry* entry, InterimSlot slot, const char* text) {
  if (!entry || slot.capacity <= 0) return;
  BYTE* base = reinterpret_cast<BYTE*>(entry);
  char* field = reinterpret_cast<char*>(base + slot.offset);
  std::memset(field, 0, slot.capacity);
  size_t length = Utf8Cut(text, std::strlen(text), AesCarries(slot.capacity));
  std::memcpy(field, text, length);
  int cipher = EncryptUiTextAes(printer, field, slot.capacity);
  uint16_t stored = static_cast<uint16_t>(cipher > 0 ? cipher : 0);
  std::memcpy(base + slot.lengthOffset, &stored, sizeof stored);
}

BOOL ReadInterimText(HANDLE printer, const InterimUiEntry* entry, InterimSlot slot, char* out, int size) {
  if (!entry || !out || size <= 0 || slot.capacity <= 0) return FALSE;
  const BYTE* base = reinterpret_cast<const BYTE*>(entry);
  uint16_t length = 0;
  std::memcpy(&length, base + slot.lengthOffset, sizeof length);
  // Large enough for the largest slot, 401 bytes. The entry itself stays enciphered.
  char work[404] = {};
  std::memcpy(work, base + slot.offset, slot.capacity);
  int plain = length ? DecryptUiTextAes(printer, work, length, slot.capacity) : 0;
  out[0] = 0;
  bool ok = length > 0;
  if (ok) {
    int n = plain < size - 1 ? plain : size - 1;
    std::memcpy(out, work, n);
    out[n] = 0;
  }
  WipeSecret(work, sizeof work);
  return ok;
}

// Indexed directly by the kind, so the rows must stay in the order of InterimNumberKind, and a new
// kind needs a row here. The columns are shortest and longest text, then lowest and highest value.
InterimNumberLimit InterimLimit(InterimNumberKind kind) {
  static const InterimNumberLimit kLimits[] = {
      {1, 11, INT32_MIN, INT32_MAX},  // number
      {1, 4, 0, 9999},                // year
      {1, 2, 1, 12},                  // month
      {1, 2, 1, 31},                  // day
      {1, 2, 0, 23},                  // hour
      {1, 2, 0, 59},                  // minute
      {1, 3, -12, 13},                // time-zone hours
  };
  return kLimits[kind];
}

// Overwrites the whole record. Entries keep the order of the setting's fields, and fields beyond
// kInterimEntries are left out.
void BuildInterimDefaults(HANDLE printer, const MsSettingRecord* setting, InterimUiRecord* record) {
  std::memset(record, 0, sizeof *record);
  int fields = MsSettingFieldCount(setting);
  int count = fields > kInterimEntries ? kInterimEntries : fields;
  for (int i = 0; i < count; ++i) BuildEntry(printer, setting->fields[i], &record->entries[i]);
  std::memcpy(record->header, setting->header, 31);
  record->header[31] = 0;
  std::memcpy(record->trailer, setting->trailer, sizeof record->trailer);
  record->count = static_cast<uint16_t>(count);
}

BOOL RebuildInterimUi(HANDLE printer, LPCWSTR company, const MsSettingRecord* setting) {
  if (!setting) return FALSE;
  // A setting without fields counts as success, and nothing is written.
  if (MsSettingFieldCount(setting) == 0) return TRUE;
  auto record = std::unique_ptr<InterimUiRecord>(new (std::nothrow) InterimUiRecord);
  if (!record) return FALSE;
  BuildInterimDefaults(printer, setting, record.get());
  // The second copy is written only after the first succeeded. If the second fails, the result is
  // FALSE although the first is already stored.
  bool ok = WriteInterimUi(printer, company, record.get()) && WriteInterimUiTmp(printer, company, record.get());
  return ok;
}

BOOL DateLayoutHasPart(BYTE layout, int part) {
  static const bool kParts[5][6] = {
      {false, false, false, false, false, false},
      {true, true, true, true, true, false},    // 1: year to minute
      {true, true, true, false, false, false},  // 2: year, month, day
      {false, false, false, true, true, false}, // 3: hour and minute
      {true, true, true, true, true, true},     // 4: all six
  };
  // The range tests come first because they guard the table index. An unknown layout has no parts.
  return layout <= 4 && part >= 0 && part < 6 && kParts[layout][part];
}

BOOL CheckTextField(const MsFieldDefinition* d, const char* text) {
  if (!d || NotChecked(d)) return TRUE;
  // An empty text fails only when inputMode is 3; the minimum length does not apply to it.
  if (!text || !text[0]) return d->inputMode != 3;
  // A kind other than 1 or 9 is read as kind 10, so callers must pass text fields only.
  BYTE rule = d->kind == 1 ? d->k1.rule : d->kind == 9 ? d->k9.rule : d->k10.rule;
  BYTE minLength = d->kind == 1 ? d->k1.minLength : d->kind == 9 ? d->k9.minLength : d->k10.minLength;
  size_t length = std::strlen(text);
  // The length is in bytes, so a UTF-8 character outside ASCII counts more than once. A minimum of
  // 0 is treated as 1.
  if (length < (minLength ? minLength : 1u) || length > 64) return FALSE;
  for (size_t i = 0; i < length; ++i) {
    // isalnum needs a non-negative argument, and plain char can be negative for bytes above 127.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (rule == 2 && (c < 32 || c > 126)) return FALSE;
    if (rule == 3 && !std::isalnum(c)) return FALSE;
  }
  return TRUE;
}

BOOL CheckNumberField(const MsFieldDefinition* d, const char* text) {
  if (!d || NotChecked(d)) return TRUE;
  if (!text || !text[0]) return d->inputMode != 3;
  long long value = 0;
  if (!ParseNumberText(text, 1, 11, true, &value)) return FALSE;
  // The range applies only when the minimum is below the maximum; equal bounds, such as 0 and 0,
  // mean no range.
  if (d->k2.minimum < d->k2.maximum && (value < d->k2.minimum || value > d->k2.maximum)) return FALSE;
  return TRUE;
}

// Takes year to minute; the time zone is covered by CheckListSelection. Parts the layout does not
// use are skipped and may be null.
BOOL CheckDateField(const MsFieldDefinition* d, const char* const parts[5]) {
  if (!d || NotChecked(d)) return TRUE;
  static const InterimNumberKind kKinds[] = {kNumYear, kNumMonth, kNumDay, kNumHour, kNumMinute};
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    if (!DateLayoutHasPart(d->k4.layout, i)) continue;
    any = true;
    // The first missing part settles the result: a failure if inputMode is 3, otherwise
    // acceptance, whatever the other parts hold.
    if (!parts[i] || !parts[i][0]) return d->inputMode != 3;
  }
  // Past this point the used parts are known to be non-empty, which ParseNumberText relies on.
  // With another inputMode their values are not examined.
  if (!any || d->inputMode != 3) return TRUE;
  for (int i = 0; i < 5; ++i) {
    if (!DateLayoutHasPart(d->k4.layout, i)) continue;
    InterimNumberLimit limit = InterimLimit(kKinds[i]);
    long long value = 0;
    if (!ParseNumberText(parts[i], limit.minLength, limit.maxLength, limit.minimum < 0, &value)) return FALSE;
    if (value < limit.minimum || value > limit.maximum) return FALSE;
  }
  return TRUE;
}

BOOL CheckListSelection(const MsFieldDefinition* d, int selection) {
  if (!d || NotChecked(d) || d->inputMode != 3) return TRUE;
  // A date field needs a selection only if its layout has the time-zone part, which is layout 4.
  // Selection 0 counts as nothing chosen.
  if (d->kind == 4) return !DateLayoutHasPart(d->k4.layout, 5) || selection > 0;
  if (d->kind == 6) return selection > 0;
  return TRUE;
}
