// The middle-server answers a login carries: built from the stored input screen, its secret
// values deciphered into the list's own copies (freed and wiped with the list).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devicesession.h"
#include "interimui.h"
#include "uicipher.h"

namespace {

enum EntryKind : BYTE {
  kKindText = 1, kKindNumber = 2, kKindYesNo = 3, kKindDate = 4, kKindMessage = 5, kKindList = 6,
  kKindChoices = 7, kKindReserved = 8, kKindText9 = 9, kKindText10 = 10,
};

// Reads at most size bytes, so a field filled to its end without a terminator is fine; the extra
// zeroed byte ends the copy. Null when memory runs out.
char* CopyBounded(const char* text, size_t size) {
  size_t n = 0;
  while (n < size && text[n]) ++n;
  auto* copy = static_cast<char*>(std::calloc(n + 1, 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The copies end at their first zero byte, so strlen covers all of their text for the wipe.
void FreeText(char* text) {
  if (!text) return;
  WipeSecret(text, std::strlen(text));
  std::free(text);
}

// One number of the date: width 4 for the year, 2 for the others, 0 for an empty text.
void AppendNumber(std::string* out, const char* text, int width) {
  char buffer[32];
  // An empty text gives width and precision 0, and printf writes nothing for the value 0 at
  // precision 0. With width 2, "7" becomes "07" and "0" becomes "00".
  const int w = text[0] ? width : 0;
  std::snprintf(buffer, sizeof buffer, "%*.*d", w, w, std::atoi(text));  // the precision pads with zeros
  *out += buffer;
}

}  // namespace

// Each of the layouts 1 to 4 writes six commas, so a number keeps its position whether or not the
// others are present; any other layout gives an empty text. For 2024, 3, 5, 9 and 7, layout 1
// gives "2024,03,05,09,07,,", layout 2 "2024,03,05,,,," and layout 3 ",,,09,07,,". A result longer
// than the buffer is cut to size - 1 characters.
void FormatInterimDateValue(BYTE layout, const char* const numbers[kInterimDateParts], char* out, int size) {
  if (!out || size <= 0) return;
  std::string text;
  auto number = [&](int i) { AppendNumber(&text, numbers[i], i == 0 ? 4 : 2); };
  switch (layout) {
    case 1:
      for (int i = 0; i < 5; ++i) {
        number(i);
        text += ",";
      }
      text += ",";
      break;
    case 2:
      for (int i = 0; i < 3; ++i) {
        number(i);
        text += ",";
      }
      text += ",,,";
      break;
    case 3:
      text += ",,,";
      number(3);
      text += ",";
      number(4);
      text += ",,";
      break;
    case 4: {
      for (int i = 0; i < 5; ++i) {
        number(i);
        text += ",";
      }
      // The zone offset: negative hours lose their sign behind a "-", and the minutes get one too
      // when they are not 0; hours of "-0" put the "-" on the minutes alone.
      const char* hours = numbers[5];
      const char* minutes = numbers[6];
      const bool negative = std::atoi(hours) < 0;
      const bool minutesSet = std::atoi(minutes) != 0;
      // Hours "-5" with minutes "30" end the text in "-05,-30".
      if (negative) {
        text += "-";
        char absolute[16];
        std::snprintf(absolute, sizeof absolute, "%d", -std::atoi(hours));
        AppendNumber(&text, absolute, 2);
        text += ",";
        if (minutesSet) text += "-";
      } else {
        AppendNumber(&text, hours, 2);
        text += ",";
        // The number value of "-0" is 0, so its sign shows only in the text: "-0" and "30" give
        // "00,-30".
        if (hours[0] == '-' && minutesSet) text += "-";
      }
      AppendNumber(&text, minutes, 2);
      break;
    }
    default: break;
  }
  lstrcpynA(out, text.c_str(), size);
}

// Takes half-built lists too: the list starts zero-filled, so texts not yet made are null and
// skipped. It visits all entry slots, whatever the count says.
void FreeMiddleServerAnswerList(VxlkAnswerList* list) {
  if (!list) return;
  FreeText(list->header);
  for (VxlkAnswerEntry& e : list->entries) {
    FreeText(e.fieldId);
    for (char*& v : e.values) FreeText(v);
  }
  std::free(list);
}

// Returns a complete list or null, never a partial one; the caller frees it with
// FreeMiddleServerAnswerList.
VxlkAnswerList* BuildMiddleServerAnswerList(HANDLE printer, const InterimUiRecord* record) {
  if (!record) return nullptr;
  auto* list = static_cast<VxlkAnswerList*>(std::calloc(1, sizeof(VxlkAnswerList)));
  if (!list) return nullptr;
  // A stored count above the array size is cut to it, which keeps the loop inside both entry
  // arrays.
  const int count = record->count > kInterimEntries ? kInterimEntries : record->count;
  list->header = CopyBounded(reinterpret_cast<const char*>(record->trailer), sizeof record->trailer);
  if (!list->header) {
    FreeMiddleServerAnswerList(list);
    return nullptr;
  }
  list->count = static_cast<int16_t>(count);
  // Once a copy fails, ok ends the loop after the current pass, so that pass still reaches its
  // wipes.
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    const InterimUiEntry& entry = record->entries[i];
    VxlkAnswerEntry& out = list->entries[i];
    out.fieldId = CopyBounded(entry.id, sizeof entry.id);
    ok = out.fieldId != nullptr;
    char value[402] = {};
    bool has = false;
    switch (entry.kind) {
      case kKindNumber:
      case kKindYesNo: {
        char text[18] = {};
        ReadInterimText(printer, &entry, InterimTextSlot(entry.kind), text, sizeof text);
        // Going through a number normalises the text: "007" is sent as "7", and an empty text as
        // "0" or "false".
        long number = std::atol(text);
        if (entry.kind == kKindNumber)
          std::snprintf(value, sizeof value, "%ld", number);
        else
          lstrcpynA(value, number ? "true" : "false", sizeof value);
        WipeSecret(text, sizeof text);
        has = true;
        break;
      }
      case kKindDate: {
        char parts[kInterimDateParts][18] = {};
        const char* numbers[kInterimDateParts];
        for (int p = 0; p < kInterimDateParts; ++p) {
          ReadInterimText(printer, &entry, InterimDateSlot(p), parts[p], sizeof parts[p]);
          numbers[p] = parts[p];
        }
        // For a date, the first byte of the entry's value is the layout.
        FormatInterimDateValue(entry.value[0], numbers, value, sizeof value);
        WipeSecret(parts, sizeof parts);
        has = true;
        break;
      }
      case kKindText:
      case kKindMessage:
      case kKindList:
      case kKindText9:
      case kKindText10:
        ReadInterimText(printer, &entry, InterimTextSlot(entry.kind), value, sizeof value);
        has = true;
        break;
      default:  // kinds 0, 7, 8 and 11 to 255 carry no value
        break;
    }
    // An entry without a value still goes into the list, with its field id and a value count of 0.
    if (has && ok) {
      out.values[0] = CopyBounded(value, sizeof value);
      out.valueCount = 1;
      ok = out.values[0] != nullptr;
    }
    WipeSecret(value, sizeof value);
  }
  if (!ok) {
    FreeMiddleServerAnswerList(list);
    return nullptr;
  }
  return list;
}
