// The edit-field rules: loading, the character-class filter, the length cut, range checks and
// the two refusal messages.
#include "editrules.h"

#include <cstring>

#include "custompaperlimits.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "driverdatafile.h"
#include "messagetables.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "units.h"
#include "winformat.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Joins a rule's section name in the data file to the control it governs. The last row has id 0,
// and the loops over the table stop there, so new rows go before it. A rule pointer stays null
// until a matching section is loaded.
EditFieldRuleIndexRow g_index[EDIT_RULE_FIELDS + 1] = {
    {"Paper_Name", IDC_Paper_Name, nullptr},
    {"UserPaper_Width", IDC_Paper_Width, nullptr},
    {"UserPaper_Length", IDC_Paper_Length, nullptr},
    {"Copies", IDC_Copies, nullptr},
    {"SecurePrintId", IDC_SecurePrintId_2, nullptr},
    {"SecPassword", IDC_SecPassword_2, nullptr},
    {"BoxFileName", IDC_BoxFileName_2, nullptr},
    {"BoxNum", IDC_BoxNum_2, nullptr},
    {"BindShift_Front", IDC_BindShift_Front, nullptr},
    {"BindShift_Back", IDC_BindShift_Back, nullptr},
    {"ImgShiftPrn_FrontH", IDC_ImgShiftMFP_FrontH, nullptr},
    {"ImgShiftPrn_FrontV", IDC_ImgShiftMFP_FrontV, nullptr},
    {"ImgShiftPrn_BackH", IDC_ImgShiftMFP_BackH, nullptr},
    {"ImgShiftPrn_BackV", IDC_ImgShiftMFP_BackV, nullptr},
    {"RecipientUserName", IDC_RecipientUserName, nullptr},
    {"RecipientPassword", IDC_RecipientPassword, nullptr},
    {"DepartmentName", IDC_DepartmentName, nullptr},
    {"DepartmentPassword", IDC_DepartmentPassword_2, nullptr},
    {"PerPageEditListName", IDC_PerPageEditListName, nullptr},
    {"PerPageNumber", IDC_PerPageNumber, nullptr},
    {"PerPageCaption", IDC_PerPageCaption, nullptr},
    {"WM_String", IDC_WM_String, nullptr},
    {"SaveEasy_Name", IDC_EditEasy_NameEdit, nullptr},
    {"SaveEasy_Comment", IDC_EditEasy_CommentEdit, nullptr},
    {"DestPrinterName", IDC_DestPrinterName_2, nullptr},
    {"EncryptionKey_op", IDC_EncryptionKey_op, nullptr},
    {"Prof_FileName", IDC_Prof_FileName, nullptr},
    {"Prof_ProfName", IDC_Prof_ProfName, nullptr},
    {"OvlForm_FileName", IDC_OvlForm_FileName, nullptr},
    {"OvlForm_FormName", IDC_OvlForm_FormName, nullptr},
    {"PBSpinWidth", IDC_PBSpinWidth, nullptr},
    {"TABImageShiftValue", IDC_TABImageShiftValue, nullptr},
    {"CPE_CP_Density", IDC_CPE_CP_Density, nullptr},
    {"CPE_SS_Density", IDC_CPE_SS_Density, nullptr},
    {"CSE_Password", IDC_CSE_Password, nullptr},
    {"CSE_CP_Density", IDC_CSE_CP_Density, nullptr},
    {"VXLKDriverUserPassword", IDC_VXLKDrvUserPassword, nullptr},
    {"DocFileName", IDC_DocFileName, nullptr},
    {"", 0, nullptr}};

// Longest field text handled, in characters; the buffers add one for the terminator.
constexpr int kFieldChars = 1024;
constexpr LONG kMaxClassList = 4096;  // a damaged count never asks for more

// Reads `bytes` at *at and moves on; false at the end of the file.
bool ReadAt(DriverDataFile* file, DWORD* at, void* dest, DWORD bytes) {
  if (!ReadDriverDataBlock(file, *at, bytes, dest)) return false;
  *at += bytes;
  return true;
}

// Reads the rule in file order: twelve numbers, four character classes, then the two message
// arrays. A rule without its head is dropped, while a file that ends later still yields a rule
// whose unread classes are empty.
EditFieldRule* ReadRule(DriverDataFile* file, DWORD section) {
  EditFieldRule* rule = static_cast<EditFieldRule*>(LocalAlloc(LPTR, sizeof(EditFieldRule)));
  if (!rule) return nullptr;
  DWORD at = section + 64;
  LONG head[12];
  if (!ReadAt(file, &at, head, sizeof head)) {
    LocalFree(rule);
    return nullptr;
  }
  std::memcpy(rule->unused, head, 6 * sizeof(LONG));
  rule->lengthKind = head[6], rule->minLength = head[7], rule->maxLength = head[8];
  rule->lowest = head[9], rule->highest = head[10], rule->further = head[11];
  for (int c = 0; c < 4; ++c) {
    LONG tc[2];
    if (!ReadAt(file, &at, tc, sizeof tc)) return rule;
    rule->classes[c].type = tc[0];
    // Keeps the count between 0 and 4096. A count of 5000 reads 4096 entries, and the remaining
    // 904 are skipped below so that the next class starts at the right place.
    LONG count = tc[1] < 0 ? 0 : tc[1] > kMaxClassList ? kMaxClassList : tc[1];
    // Entries of class 2 are two-byte characters, as Listed reads them; in the other classes the
    // count is in bytes.
    DWORD bytes = static_cast<DWORD>(count) * (c == 2 ? 2 : 1);
    if (count > 0) {
      BYTE* list = static_cast<BYTE*>(LocalAlloc(LPTR, bytes + 2));
      if (list && ReadAt(file, &at, list, bytes)) {
        rule->classes[c].list = list;
        rule->classes[c].count = count;
      } else {
        if (list) LocalFree(list);
        // ReadAt moves the position on success alone, so after a failure the bytes must be passed
        // here to keep the following classes aligned.
        at += bytes;
      }
      // A list longer than the bound is skipped past as the file gives it.
      if (tc[1] > count) at += static_cast<DWORD>(tc[1] - count) * (c == 2 ? 2 : 1);
    }
  }
  ReadAt(file, &at, rule->valueError, sizeof rule->valueError);
  ReadAt(file, &at, rule->lengthError, sizeof rule->lengthError);
  return rule;
}

// Accepts null, and frees the class lists before the rule that points to them.
void FreeRule(EditFieldRule* rule) {
  if (!rule) return;
  for (auto& c : rule->classes)
    if (c.list) LocalFree(c.list);
  LocalFree(rule);
}

// Null means either that the control has no row or that its row has no loaded rule; callers treat
// both as no rule.
EditFieldRule* RuleOf(int controlId) {
  for (EditFieldRuleIndexRow* row = g_index; row->controlId; ++row)
    if (row->controlId == controlId) return row->rule;
  return nullptr;
}

// ---- character classes ----

// The class of one character and its ANSI bytes (1 or 2).
int ClassOf(WCHAR ch, BYTE ansi[2], int* width) {
  CHAR bytes[4] = {};
  // Converts the single character to the system's ANSI code page, because the classes depend on
  // its byte form: letters are 0, digits 1, other single bytes 2 and double-byte characters 3. So
  // k, 7 and - give 0, 1 and 2.
  int n = WideCharToMultiByte(CP_ACP, 0, &ch, 1, bytes, 4, nullptr, nullptr);
  ansi[0] = static_cast<BYTE>(bytes[0]);
  ansi[1] = static_cast<BYTE>(bytes[1]);
  if (n >= 2) {
    *width = 2;
    return 3;
  }
  *width = 1;
  BYTE b = ansi[0];
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return 0;
  if (b >= '0' && b <= '9') return 1;
  return 2;
}

// Tells whether a character is in its class's list. Class 2 compares the wide character itself,
// class 3 compares byte pairs, and letters and digits compare one byte.
bool Listed(const EditClassRule& rule, int cls, WCHAR ch, const BYTE ansi[2]) {
  if (!rule.list) return false;
  if (cls == 2) {
    const WCHAR* list = reinterpret_cast<const WCHAR*>(rule.list);
    for (LONG i = 0; i < rule.count; ++i)
      if (list[i] == ch) return true;
    return false;
  }
  if (cls == 3) {
    // Steps by two because each entry is a lead and a trail byte; a single byte left at the end is
    // ignored.
    for (LONG i = 0; i + 1 < rule.count; i += 2)
      if (rule.list[i] == ansi[0] && rule.list[i + 1] == ansi[1]) return true;
    return false;
  }
  for (LONG i = 0; i < rule.count; ++i)
    if (rule.list[i] == ansi[0]) return true;
  return false;
}

// A missing list counts as empty, so the listed-characters-only type then refuses the whole class
// and the forbidden-list type refuses nothing. Other types let the class through.
bool Refused(const EditFieldRule* rule, WCHAR ch) {
  BYTE ansi[2];
  int width;
  int cls = ClassOf(ch, ansi, &width);
  const EditClassRule& r = rule->classes[cls];
  if (r.type == kClassOnlyListed) return !Listed(r, cls, ch, ansi);
  if (r.type == kClassListedForbidden) return Listed(r, cls, ch, ansi);
  return false;
}

// Counts bytes as the text would take in the ANSI code page, stopping at the terminator or after
// the given number of characters.
int AnsiLength(LPCWSTR text, int chars) {
  int bytes = 0;
  for (int i = 0; i < chars && text[i]; ++i) {
    BYTE ansi[2];
    int width;
    ClassOf(text[i], ansi, &width);
    bytes += width;
  }
  return bytes;
}

int Utf8Width(LPCWSTR text, int i, int* units) {
  WCHAR c = text[i];
  *units = 1;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  // A surrogate pair is one character of 4 bytes over two units. The look ahead stays inside the
  // text, since the unit after the last one is the terminator. A lone surrogate falls through to 3
  // bytes.
  if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    *units = 2;
    return 4;
  }
  return 3;
}

int Utf8Length(LPCWSTR text) {
  int bytes = 0;
  for (int i = 0; text[i];) {
    int units;
    bytes += Utf8Width(text, i, &units);
    // Moves past both halves of a pair, so the second half is not counted again.
    i += units;
  }
  return bytes;
}

// Any kind other than the two byte counts is measured in characters.
int MeasureText(LONG kind, LPCWSTR text) {
  if (kind == kLengthAnsiBytes) return AnsiLength(text, kFieldChars);
  if (kind == kLengthUtf8Bytes) return Utf8Length(text);
  return lstrlenW(text);
}

// Cuts the text so it measures at most `limit`, never splitting a character; true when cut.
bool CutToLimit(LONG kind, LPWSTR text, int limit) {
  // A limit of 0 or less means no limit, not an empty text.
  if (kind == kLengthNone || limit <= 0) return false;
  if (kind == kLengthChars) {
    if (lstrlenW(text) <= limit) return false;
    text[limit] = 0;
    return true;
  }
  int used = 0;
  for (int i = 0; text[i];) {
    int units = 1, width;
    if (kind == kLengthAnsiBytes) {
      BYTE ansi[2];
      ClassOf(text[i], ansi, &width);
    } else {
      width = Utf8Width(text, i, &units);
    }
    // The cut falls before the first character that does not fit. With a limit of 5 ANSI bytes and
    // three double-byte characters, 4 bytes are used, the third would make 6, and the text keeps
    // two characters.
    if (used + width > limit) {
      text[i] = 0;
      return true;
    }
    used += width;
    i += units;
  }
  return false;
}

// Empty text is not a number here, and neither is one with a sign or a decimal point; such values
// are compared with the limits just when the caller marks the field numeric.
bool AllDigits(LPCWSTR text) {
  if (!text[0]) return false;
  for (LPCWSTR p = text; *p; ++p)
    if (*p < u'0' || *p > u'9') return false;
  return true;
}

// The smaller of the rule's and the caller's limit, where each counts only if positive. When
// neither does, the result is 0 or less, which callers read as unlimited.
int EffectiveLimit(const EditFieldRule* rule, int maxLength) {
  if (rule->maxLength > 0 && maxLength > 0) return rule->maxLength < maxLength ? rule->maxLength : maxLength;
  return rule->maxLength > 0 ? rule->maxLength : maxLength;
}

// Works on its own copy, so the limit stored in the rule keeps its source unit.
LONG Converted(LONG value, int from, int to, int rounding) {
  ConvertEditUnit(&value, from, to, rounding);
  return value;
}

void MessageText(int entry, LPWSTR buffer, int count) { CopyMessageEntry(GetMessageStrTable(), entry, buffer, count); }

// One limit as the range message shows it in the display unit.
void RangeText(LONG limit, int source, int display, bool lower, LPWSTR out, int count) {
  out[0] = 0;
  // A missing limit gives an empty text in the message.
  if (limit == EDIT_NO_LIMIT) return;
  int rounding = lower ? kRoundLowerLimit : kRoundUpperLimit;
  switch (display) {
    case kEditUnitMm: {
      LONG tenths = Converted(limit, source, kEditUnitMmTenths, rounding);
      LONG mm = Converted(limit, source, kEditUnitMm, kRoundNearest);
      // Adds the exact tenths when the rounded millimetre lies outside the allowed range. A lower
      // limit of 1003 tenths with 100 mm shows 100(100.3); an upper limit of 2997 tenths with 300
      // mm shows 300(299.7).
      bool fraction = lower ? mm * 10 < tenths : tenths < mm * 10;
      if (fraction)
        swprintf(out, count, u"%d(%d.%d)", static_cast<int>(mm), static_cast<int>(tenths / 10),
                 static_cast<int>((tenths < 0 ? -tenths : tenths) % 10));
      else
        swprintf(out, count, u"%d", static_cast<int>(mm));
      return;
    }
    case kEditUnitMmTenths:
    case kEditUnitInchHundredths:
    case kEditUnitInchThousandths: {
      LONG v = Converted(limit, source, display, rounding);
      int scale = display == kEditUnitMmTenths ? 10 : display == kEditUnitInchHundredths ? 100 : 1000;
      LPCWSTR format = display == kEditUnitMmTenths ? u"%d.%d" : display == kEditUnitInchHundredths ? u"%d.%02d" : u"%d.%03d";
      // Splits the scaled number into whole and padded fraction: 1169 hundredths becomes 11.69 and
      // 250 thousandths becomes 0.250.
      swprintf(out, count, format, static_cast<int>(v / scale), static_cast<int>((v < 0 ? -v : v) % scale));
      return;
    }
    default:
      swprintf(out, count, u"%d", static_cast<int>(limit));
  }
}

// Both strings are changed in place and so must be writable. The focus returns to the field after
// the box is closed, ready for a correction.
void ShowBox(HWND dialog, int controlId, LPWSTR caption, LPWSTR text) {
  UnfoldLineBreaks(caption);
  UnfoldLineBreaks(text);
  MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
  SetDlgItemFocus(dialog, controlId);
}

// Builds the message from the rule's table entries and appends the allowed range, with separate
// range formats for inches and other units. The result 0 tells the caller that the value was
// refused.
int ShowEditRangeError(HWND dialog, int controlId, const EditFieldRule* rule, int source, int display) {
  // The text buffer is three strides long: one for the message itself and two for the range added
  // behind it.
  WCHAR caption[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE * 3], format[MESSAGE_TABLE_STRIDE];
  MessageText(rule->valueError[1], caption, MESSAGE_TABLE_STRIDE);
  MessageText(rule->valueError[2], text, MESSAGE_TABLE_STRIDE);
  bool inch = display == kEditUnitInchHundredths || display == kEditUnitInchThousandths;
  MessageText(rule->valueError[inch ? 4 : 3], format, MESSAGE_TABLE_STRIDE);
  WCHAR low[48], high[48], range[MESSAGE_TABLE_STRIDE * 2] = {};
  RangeText(rule->lowest, source, display, true, low, 48);
  RangeText(rule->highest, source, display, false, high, 48);
  if (format[0]) {
    QxvCheckedFormat(range, MESSAGE_TABLE_STRIDE * 2, format, static_cast<LPCWSTR>(low), static_cast<LPCWSTR>(high));
    int used = lstrlenW(text);
    lstrcpynW(text + used, range, MESSAGE_TABLE_STRIDE * 3 - used);
  }
  ShowBox(dialog, controlId, caption, text);
  return 0;
}

// Like the range message, but the added part gives the rule's minimum and maximum length. It also
// returns 0 for a refused value.
int ShowEditLengthError(HWND dialog, int controlId, const EditFieldRule* rule) {
  WCHAR caption[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE * 2], format[MESSAGE_TABLE_STRIDE];
  MessageText(rule->lengthError[1], caption, MESSAGE_TABLE_STRIDE);
  MessageText(rule->lengthError[2], text, MESSAGE_TABLE_STRIDE);
  if (rule->lengthError[1] != 0) {
    MessageText(rule->lengthError[3], format, MESSAGE_TABLE_STRIDE);
    WCHAR filled[MESSAGE_TABLE_STRIDE] = {};
    QxvCheckedFormat(filled, MESSAGE_TABLE_STRIDE, format, static_cast<int>(rule->minLength),
                     static_cast<int>(rule->maxLength));
    int used = lstrlenW(text);
    lstrcpynW(text + used, filled, MESSAGE_TABLE_STRIDE * 2 - used);
  }
  ShowBox(dialog, controlId, caption, text);
  return 0;
}

// A field's text together with its selection, so that a rewritten field can keep the caret near
// where the user had it.
struct FieldText {
  WCHAR text[kFieldChars + 1] = {};
  DWORD selStart = 0, selEnd = 0;
  void Read(HWND dialog, int id) {
    GetDlgItemTextW(dialog, id, text, kFieldChars + 1);
    SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  }
  void Write(HWND dialog, int id, DWORD start, DWORD end) {
    SetDlgItemTextW(dialog, id, text);
    // Setting the text resets the selection, so it has to be restored afterwards.
    SendDlgItemMessageW(dialog, id, EM_SETSEL, start, end);
  }
};

// Handles refused characters, then the range, then the length. It returns 0 once a message has
// been shown and 1 otherwise, possibly after rewriting the field.
int CheckEditField(HWND dialog, int id, const EditFieldRule* rule, int numeric, int source, int display,
                   int maxLength) {
  FieldText f;
  f.Read(dialog, id);
  LONG action = rule->valueError[0];
  if (f.text[0]) {
    WCHAR filtered[kFieldChars + 1];
    lstrcpynW(filtered, f.text, kFieldChars + 1);
    // The filter works on a copy, because a rule that checks the range refuses the entry and must
    // leave what the user typed in place.
    int removed = ApplyCharacterRules(rule, filtered, TRUE);
    if (removed) {
      if (action == kActionFilter) {
        lstrcpynW(f.text, filtered, kFieldChars + 1);
        // Moves the selection back by the number of characters removed, stopping at 0. With the
        // caret at 5 and one character refused, it goes to 4.
        DWORD start = f.selStart > static_cast<DWORD>(removed) ? f.selStart - removed : 0;
        DWORD end = f.selEnd > static_cast<DWORD>(removed) ? f.selEnd - removed : 0;
        f.Write(dialog, id, start, end);
      } else if (action == kActionCheckRange) {
        return ShowEditRangeError(dialog, id, rule, source, display);
      }
    } else if (action == kActionCheckRange && (numeric || AllDigits(f.text))) {
      // The text is read in the display unit, so the limits are converted to that unit before
      // comparing, each with its own rounding rule.
      LONG value = ParseEditUnitText(display, f.text);
      LONG low = rule->lowest, high = rule->highest;
      bool below = low != EDIT_NO_LIMIT && value < Converted(low, source, display, kRoundLowerLimit);
      bool above = high != EDIT_NO_LIMIT && value > Converted(high, source, display, kRoundUpperLimit);
      if (below || above) return ShowEditRangeError(dialog, id, rule, source, display);
    }
  } else if (action == kActionCheckRange && rule->lengthKind >= kLengthChars && rule->lengthKind <= kLengthUtf8Bytes &&
             rule->minLength > 0) {
    // An empty field is refused when the rule measures a length and demands at least one
    // character.
    return ShowEditRangeError(dialog, id, rule, source, display);
  }
  FieldText now;
  // Read again because the filter may just have rewritten the field; cutting the earlier text
  // could bring back what it removed.
  now.Read(dialog, id);
  if (CutToLimit(rule->lengthKind, now.text, EffectiveLimit(rule, maxLength)))
    now.Write(dialog, id, now.selStart, now.selEnd);
  return 1;
}

}  // namespace

// Gives the table itself; walk it until the row with id 0.
const EditFieldRuleIndexRow* EditFieldRuleIndex() { return g_index; }

// Drops the old rules first, so a null file leaves every field without one. Sections absent from
// the file leave their rows null.
void LoadEditFieldRules(DriverDataFile* file) {
  FreeEditFieldRules();
  if (!file) return;
  for (EditFieldRuleIndexRow* row = g_index; row->controlId; ++row) {
    DWORD section = FindDriverDataSection(file, row->key);
    if (!section) continue;
    row->rule = ReadRule(file, section);
    // The two paper-size fields take their limits from the current record instead of the file.
    // They are fixed at this moment, so a change of those limits shows after the next load.
    if (row->rule && (row->controlId == IDC_Paper_Width || row->controlId == IDC_Paper_Length)) {
      PaperExtent lower{}, upper{};
      GetUserPaperLimits(DialogRecord(), &lower, &upper);
      row->rule->lowest = row->controlId == IDC_Paper_Width ? lower.width : lower.length;
      row->rule->highest = row->controlId == IDC_Paper_Width ? upper.width : upper.length;
    }
  }
}

// Pointers obtained from FindEditFieldRule end here, and so also at every LoadEditFieldRules.
void FreeEditFieldRules() {
  for (EditFieldRuleIndexRow* row = g_index; row->controlId; ++row) {
    FreeRule(row->rule);
    row->rule = nullptr;
  }
}

const EditFieldRule* FindEditFieldRule(int controlId) { return RuleOf(controlId); }

// Counts the refused characters and, when apply is set, closes the gaps in place. With letters
// refused, 1a2 becomes 12 and the result is 1. Without apply the text is left unchanged, which
// makes it a plain test.
int ApplyCharacterRules(const EditFieldRule* rule, LPWSTR text, BOOL apply) {
  if (!rule || !text) return 0;
  int removed = 0, out = 0;
  for (int i = 0; text[i]; ++i) {
    if (Refused(rule, text[i])) {
      ++removed;
      continue;
    }
    // The write position can never pass the read position, so the text may be its own target.
    if (apply) text[out] = text[i];
    ++out;
  }
  if (apply) text[out] = 0;
  return removed;
}

// A loaded rule takes precedence over the default limit, even when it sets no length of its own;
// the default serves fields without a rule.
void LimitEditFieldText(HWND dialog, void*, int controlId, int defaultLimit) {
  const EditFieldRule* rule = RuleOf(controlId);
  if (rule) {
    if (rule->lengthKind != kLengthNone) SendEditLimitText(dialog, controlId, rule->maxLength);
  } else if (defaultLimit > 0) {
    SendEditLimitText(dialog, controlId, defaultLimit);
  }
}

// Sets the field's length limit, the up-down range and the label from one pair of limits, so the
// three agree. Without a rule nothing is changed.
void SetEditRangeLabel(HWND dialog, void*, int controlId, int upDownId, int labelId, int source, int display) {
  const EditFieldRule* rule = RuleOf(controlId);
  if (!rule) return;
  LONG low = Converted(rule->lowest, source, display, kRoundLowerLimit);
  LONG high = Converted(rule->highest, source, display, kRoundUpperLimit);
  WCHAR lowText[32], highText[32];
  LPCWSTR unit = u"";
  auto write = [&](LONG v, LPWSTR out) {
    switch (display) {
      case kEditUnitMm: swprintf(out, 32, u"%d", static_cast<int>(v)); break;
      case kEditUnitMmTenths: swprintf(out, 32, u"%d.%01d", static_cast<int>(v / 10), static_cast<int>((v < 0 ? -v : v) % 10)); break;
      case kEditUnitInchHundredths: FormatHundredths(v, out, 32); break;
      case kEditUnitInchThousandths: FormatThousandths(v, out, 32); break;
      default: swprintf(out, 32, u"%d", static_cast<int>(v));
    }
  };
  if (display == kEditUnitMm || display == kEditUnitMmTenths) unit = u"mm ";
  if (display == kEditUnitInchHundredths || display == kEditUnitInchThousandths) unit = u"inch ";
  write(low, lowText);
  write(high, highText);
  // The field accepts as many characters as the longer limit needs. In tenths of a millimetre, 5
  // and 127 read 0.5 and 12.7, so the length is 4 and the label is mm [0.5...12.7].
  int longer = lstrlenW(lowText) > lstrlenW(highText) ? lstrlenW(lowText) : lstrlenW(highText);
  SendEditLimitText(dialog, controlId, longer);
  // The up-down control works in whole steps of the display unit, so it gets the converted
  // numbers, 5 and 127 in that example.
  SendDlgItemMessageW(dialog, upDownId, UDM_SETRANGE32, low, high);
  WCHAR label[100];
  swprintf(label, 100, u"%s[%s...%s]", unit, lowText, highText);
  SetDlgItemTextW(dialog, labelId, label);
}

// Acts for rules that filter and leaves the others to ValidateEditField, so no message box
// interrupts typing. The result is 1 in every case.
int FilterEditFieldOnUpdate(HWND dialog, void*, int controlId, int numericFlag, int source, int display,
                            int maxLength) {
  const EditFieldRule* rule = RuleOf(controlId);
  if (rule && rule->valueError[0] == kActionFilter)
    CheckEditField(dialog, controlId, rule, numericFlag, source, display, maxLength);
  return 1;
}

// The full check of a finished entry. It tests the length first, then either refuses a value out
// of range or replaces it by the nearest limit, depending on the rule's action. It returns 0 when
// a message was shown and 1 when the entry may stand.
int ValidateEditField(HWND dialog, void*, int controlId, int numericFlag, int source, int display, int maxLength) {
  const EditFieldRule* rule = RuleOf(controlId);
  if (!rule) return 1;
  LONG action = rule->valueError[0];
  // The length matters for text fields alone: a numeric field, or a rule with both limits set, is
  // judged by its value instead.
  if (rule->lengthError[0] == EDIT_CHECK_LENGTH && action != kActionNone && !numericFlag &&
      !(rule->lowest != EDIT_NO_LIMIT && rule->highest != EDIT_NO_LIMIT) && rule->lengthKind != kLengthNone) {
    FieldText f;
    f.Read(dialog, controlId);
    int length = MeasureText(rule->lengthKind, f.text);
    // A maximum of 0 switches the minimum off too, so an empty field then passes.
    int minimum = rule->maxLength == 0 ? 0 : rule->minLength;
    int limit = EffectiveLimit(rule, maxLength);
    if (length < minimum || (limit > 0 && length > limit)) return ShowEditLengthError(dialog, controlId, rule);
  }
  if (action == kActionCheckRange)
    return CheckEditField(dialog, controlId, rule, numericFlag, source, display, maxLength);
  // Other actions: a value outside the limits is replaced by the nearest limit.
  if (action == kActionNone) return 1;
  FieldText f;
  f.Read(dialog, controlId);
  if (!f.text[0]) return 1;
  WCHAR probe[kFieldChars + 1];
  lstrcpynW(probe, f.text, kFieldChars + 1);
  // Text that still holds refused characters is not read as a number and stays as it is.
  if (ApplyCharacterRules(rule, probe, FALSE)) return 1;
  if (numericFlag || AllDigits(f.text)) {
    LONG value = ParseEditUnitText(display, f.text);
    LONG replacement = 0;
    bool replace = false;
    if (rule->lowest != EDIT_NO_LIMIT && value < Converted(rule->lowest, source, display, kRoundLowerLimit))
      replacement = rule->lowest, replace = true;
    else if (rule->highest != EDIT_NO_LIMIT && value > Converted(rule->highest, source, display, kRoundUpperLimit))
      replacement = rule->highest, replace = true;
    // The replacement is a rule limit in the source unit, which the formatting call turns into
    // display text; the field is rewritten only if that succeeds.
    if (replace && FormatEditUnitText(replacement, kFieldChars + 1, source, display, f.text))
      f.Write(dialog, controlId, f.selStart, f.selEnd);
  }
  return 1;
}

// Shows the rule's length message, or the general one from table entries 1 and 2 when the control
// has no rule. It returns 0 like the other refusals.
int ShowEditFieldRuleMessage(HWND dialog, int controlId) {
  if (const EditFieldRule* rule = RuleOf(controlId)) return ShowEditLengthError(dialog, controlId, rule);
  WCHAR caption[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE];
  MessageText(1, caption, MESSAGE_TABLE_STRIDE);
  MessageText(2, text, MESSAGE_TABLE_STRIDE);
  ShowBox(dialog, controlId, caption, text);
  return 0;
}

// Checks a value by its key without a dialog and without changing it: 1 accepts, 0 refuses.
// Unknown keys, rows with no loaded rule and rules without an action accept everything.
int ValidateImportedEditValue(LPCSTR key, LPCWSTR text, int maxLength) {
  if (!key) return 1;
  const EditFieldRule* rule = nullptr;
  bool found = false;
  for (const EditFieldRuleIndexRow* row = g_index; row->controlId; ++row)
    if (lstrcmpiA(row->key, key) == 0) {  // keys are compared whole
      rule = row->rule;
      found = true;
      break;
    }
  if (!found || !rule || rule->valueError[0] == kActionNone) return 1;
  if (!text) return 1;
  WCHAR probe[kFieldChars + 1];
  lstrcpynW(probe, text, kFieldChars + 1);
  // Tested on a copy of at most 1024 characters, and a single refused character is enough to
  // reject the value.
  if (probe[0] && ApplyCharacterRules(rule, probe, FALSE)) return 0;
  if (rule->lengthKind == kLengthChars || rule->lengthKind == kLengthAnsiBytes) {
    int length = rule->lengthKind == kLengthChars ? lstrlenW(text) : AnsiLength(text, kFieldChars);
    int limit = EffectiveLimit(rule, maxLength);
    // Empty text skips the character test but not this one: its length of 0 is refused when the
    // rule has a positive minimum.
    if ((limit > 0 && length > limit) || (rule->minLength > 0 && length < rule->minLength)) return 0;
  }
  return 1;
}
