// Value formatters of the interim input screen of an authentication server: the control count,
// the current control's number, id, type and decrypted value, and the screen id.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jobcommands.h"
#include "templateexpand.h"
#include "uicipher.h"
#include "valueformatters.h"

namespace {

constexpr size_t kCountOffset = 36;
constexpr size_t kControlsOffset = 40;
// Ten controls of 440 bytes from offset 40 end at 4440, where the screen id starts; the four
// constants must change together.
constexpr size_t kControlBytes = 440;
constexpr int kControls = 10;
constexpr size_t kScreenIdOffset = 4440;
// The screen id takes the rest of the record. INTERIM_RECORD_BYTES must be larger than 4440, or
// this unsigned difference wraps to a huge size.
constexpr size_t kScreenIdBytes = INTERIM_RECORD_BYTES - kScreenIdOffset;

// An encrypted field of a control: its place, its size and the place of its 16-bit length.
struct SecretField {
  size_t offset;
  int size;
  size_t lengthOffset;
  // Must not be smaller than size, because Decrypt copies size bytes into a buffer of this many
  // bytes plus one.
  int buffer;  // the decryption buffer
};
// Offsets count from the start of the control. Text, number and selection all start at 36 because
// they are alternative contents of the same bytes, chosen by the control's type.
constexpr SecretField kText{36, 401, 438, 401};
constexpr SecretField kNumber{36, 17, 54, 17};
constexpr SecretField kSelection{36, 33, 70, 33};
// The year starts one byte later than the other contents, as byte 36 of a date control holds its
// kind. From the month on, the parts follow at steps of 20 bytes: 17 of data, one unused, two of
// length.
constexpr SecretField kYear{37, 17, 54, 17};
constexpr SecretField kMonth{56, 17, 74, 17};
constexpr SecretField kDay{76, 17, 94, 17};
constexpr SecretField kHour{96, 17, 114, 17};
constexpr SecretField kMinute{116, 17, 134, 17};
constexpr SecretField kZoneHour{136, 17, 154, 17};
constexpr SecretField kZoneMinute{156, 17, 174, 33};

// The record in use: the job's copy when the assembly loaded one, else the expander's.
const BYTE* Record(const ValueCall& c) { return PerJob().loaded ? PerJob().middleServer : c.interim; }

SHORT Read16(const BYTE* p) {
  SHORT v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

const BYTE* CurrentControl(const ValueCall& c) {
  const BYTE* r = Record(c);
  OemPdev* pdev = c.Pdev();
  if (!r || !pdev) return nullptr;
  // The device holds the zero-based index shared by the control formatters, so they all describe
  // the same control during one pass.
  SHORT index = pdev->interimControlIndex;
  if (index < 0 || index >= kControls) return nullptr;
  // Index 2 gives 40 + 2 * 440 = 920. The range check above keeps the result inside the ten
  // controls.
  return r + kControlsOffset + kControlBytes * (size_t)index;
}

// A field decrypted; `reported` says whether the decryption gave a length. A stored length
// beyond its field gives no value.
std::string Decrypt(const ValueCall& c, const BYTE* control, const SecretField& f, bool* reported = nullptr) {
  // Set first, so that the early return below leaves the caller a definite answer.
  if (reported) *reported = false;
  SHORT length = Read16(control + f.lengthOffset);
  if (length <= 0 || length > f.size) return {};
  // The extra zero byte keeps the buffer terminated even if the decrypted text fills it.
  std::vector<char> buffer((size_t)f.buffer + 1, 0);
  std::memcpy(buffer.data(), control + f.offset, (size_t)f.size);
  // Decrypts in place: the encrypted bytes go in, and the plain text replaces them in the same
  // buffer.
  int n = DecryptUiTextAes(c.Printer(), buffer.data(), length, f.buffer);
  std::string text;
  if (n > 0) {
    if (reported) *reported = true;
    // The text ends at the first zero within the n bytes, so it can be empty although the
    // decryption reported a length.
    text.assign(buffer.data(), strnlen(buffer.data(), (size_t)n));
  }
  // The buffer now holds plain text and is wiped once the string has its copy. That copy belongs
  // to the caller, and StringValue wipes its own.
  WipeSecret(buffer.data(), buffer.size());
  return text;
}

// A narrow text of a record field in the call's encoding.
int Narrow(ValueCall& c, const BYTE* p, size_t bytes) {
  std::string text(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), bytes));
  if (text.size() > 259) text.resize(259);
  return c.Text(text);
}

// Hands the bytes straight to WriteValueText instead of going through c.Text as Narrow does.
int Plain(ValueCall& c, const std::string& text) { return WriteValueText(text.c_str(), FALSE, c.out, c.capacity); }

int ControlCount(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* r = Record(c);
  SHORT n = r ? Read16(r + kCountOffset) : 0;
  // The stored count is held to 0 through 10, the number of controls in the record: -1 gives 0 and
  // 12 gives 10. Without a record the count is 0.
  return c.Number(n <= 0 ? 0 : n > 9 ? 10 : n);
}

int ControlNumber(ValueCall& c) {
  if (c.api) return 0;
  OemPdev* pdev = c.Pdev();
  // The index counts from zero and the written number from one, so index 0 is written as 1.
  // Without a device the number is 1 too.
  return c.Number(pdev ? pdev->interimControlIndex + 1 : 1);
}

int ControlId(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  // The id fills the 32 bytes before the type byte and may lack a terminator, so its length is
  // bounded. With no current control the call returns 1 and writes nothing, whereas ControlType
  // returns 0.
  return control ? Narrow(c, control, 32) : 1;
}

int ControlType(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 0;
  switch (control[32]) {
    // Four stored types share one name, so the written name cannot be turned back into the stored
    // type.
    case 1: case 5: case 9: case 10: return c.Text("STRING");
    case 2: return c.Text("NUMERIC");
    case 3: return c.Text("TOGGLE");
    case 6: return c.Text("STATICSELECT");
    case 4: {
      BYTE kind = control[36];
      if (kind < 1 || kind > 4) return 0;
      char text[16];
      // The name has 11 letters and the kind is one digit from 1 to 4, so 13 of the 16 bytes are
      // used with the terminator.
      std::snprintf(text, sizeof text, "DATEANDTIME%d", kind);
      return c.Text(text);
    }
    default: return 0;
  }
}

int StringValue(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  std::string text = Decrypt(c, control, kText);
  int r = Plain(c, text);
  // Wiped only after Plain has written it out. The loop below then works on c.out, turning CR LF
  // pairs back into the two backslashes the user's text held, without changing its length.
  WipeSecret(text.data(), text.size());
  for (int i = 0; i + 1 < c.capacity && c.out[i]; ++i)
    if (c.out[i] == '\r' && c.out[i + 1] == '\n') {
      c.out[i] = '\\';
      c.out[i + 1] = '\\';
      ++i;
    }
  return r;
}

int NumericValue(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  char text[24];
  // The text passes through a number, so leading zeros are dropped. The decrypted temporary lives
  // until the end of this statement, which keeps its pointer valid for the parse.
  std::snprintf(text, sizeof text, "%ld", (long)ParseDecimalDigits(Decrypt(c, control, kNumber).c_str()));
  return Plain(c, text);
}

int ToggleValue(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  // A toggle shares the number field: any value other than 0 is "true".
  return Plain(c, ParseDecimalDigits(Decrypt(c, control, kNumber).c_str()) != 0 ? "true" : "false");
}

int DatePart(ValueCall& c, const SecretField& f, const char* format) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  std::string part = Decrypt(c, control, f);
  // A part that is missing or cannot be decrypted stays empty; formatting it would make it look
  // like a real "00".
  if (part.empty()) return Plain(c, "");
  char text[24];
  // The format must take exactly one int. Month 3 with "%02d" becomes "03".
  std::snprintf(text, sizeof text, format, (int)ParseDecimalDigits(part.c_str()));
  return Plain(c, text);
}

int Year(ValueCall& c) { return DatePart(c, kYear, "%04d"); }
int Month(ValueCall& c) { return DatePart(c, kMonth, "%02d"); }
int Day(ValueCall& c) { return DatePart(c, kDay, "%02d"); }
int Hour(ValueCall& c) { return DatePart(c, kHour, "%02d"); }
int Minute(ValueCall& c) { return DatePart(c, kMinute, "%02d"); }

int ZoneHour(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  bool reported = false;
  std::string hour = Decrypt(c, control, kZoneHour, &reported);
  bool negative = !hour.empty() && hour[0] == '-';
  // The minus is skipped before parsing and put back by the format, so "-5" becomes "-05" while
  // "-0" becomes "00".
  LONG n = ParseDecimalDigits(hour.c_str() + (negative ? 1 : 0));
  char text[24];
  if (negative && reported && n != 0) std::snprintf(text, sizeof text, "-%02d", (int)n);
  else std::snprintf(text, sizeof text, "%02d", (int)n);
  return Plain(c, text);
}

int ZoneMinute(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  bool reported = false;
  // The sign of the zone is stored only with the hour, so the hour is decrypted here again: hour
  // "-3" with minute 30 gives "-30", and minute 0 gives "00".
  std::string hour = Decrypt(c, control, kZoneHour, &reported);
  LONG minute = ParseDecimalDigits(Decrypt(c, control, kZoneMinute).c_str());
  char text[24];
  if (reported && !hour.empty() && hour[0] == '-' && minute != 0) std::snprintf(text, sizeof text, "-%02d", (int)minute);
  else std::snprintf(text, sizeof text, "%02d", (int)minute);
  return Plain(c, text);
}

int SelectionId(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* control = CurrentControl(c);
  if (!control) return 1;
  return Plain(c, Decrypt(c, control, kSelection));
}

int ScreenId(ValueCall& c) {
  if (c.api) return 0;
  const BYTE* r = Record(c);
  if (!r) return 1;
  // The length is bounded by the space left in the record, so an id without a terminator is not
  // read past its end.
  std::string text(reinterpret_cast<const char*>(r + kScreenIdOffset),
                   strnlen(reinterpret_cast<const char*>(r + kScreenIdOffset), kScreenIdBytes));
  return Plain(c, text);
}

}  // namespace

// The names on the left are the lookup keys and need not match the functions. The null row closes
// the list and must stay last.
const FormatterEntry* InterimFormatters() {
  static const FormatterEntry table[] = {
      {"InpControlCount", ControlCount},
      {"InpControlNumber", ControlNumber},
      {"InpControlID", ControlId},
      {"InpControlType", ControlType},
      {"InpStringValue", StringValue},
      {"InpNumericValue", NumericValue},
      {"InpToggleValue", ToggleValue},
      {"InpDateTimeYear", Year},
      {"InpDateTimeMonth", Month},
      {"InpDateTimeDay", Day},
      {"InpDateTimeHour", Hour},
      {"InpDateTimeMinute", Minute},
      {"InpDateTimeTZHour", ZoneHour},
      {"InpDateTimeTZMinute", ZoneMinute},
      {"InpSelectionID", SelectionId},
      {"InterimScreenID", ScreenId},
      {nullptr, nullptr},
  };
  return table;
}
