/*
 * Fetches numbered texts from string tables held in global memory, copies them into caller buffers
 * and shows them in message boxes. GetMessageText and GetHintText share one helper that locks the
 * table just for the copy and turns written-out newline escapes into real ones. The two ShowTable
 * functions join caption and text through GetMessageText, use the joined text as a format string,
 * and return the MessageBoxW answer, or IDCANCEL when a buffer cannot be allocated.
 * MessageBoxFromMessageStr instead takes character offsets and shows the table text as it stands,
 * escapes included.
 */
#include "messageboxes.h"

#include <string>
#include <vector>

#include "messagetables.h"
#include "winformat.h"
#include "winuser.h"
#include "wstr.h"

// Works in place: backslash and n become a space and a newline, two characters for two, so the
// length never changes. Reading text[1] stays inside the string, because text[0] is nonzero and
// the terminator follows at the latest.
void UnescapeNewlines(LPWSTR text) {
  if (!text) return;
  for (; text[0]; ++text) {
    if (text[0] == u'\\' && text[1] == u'n') {
      text[0] = u' ';
      text[1] = u'\n';
      ++text;
    }
  }
}

namespace {

// Reads one entry of a locked table into a cleared buffer.
int CopyTableEntry(HGLOBAL table, int number, LPWSTR buffer, int length) {
  // The length counts the terminator. Clearing the whole buffer first leaves an empty string when
  // the lock fails and ends the copy, which stops at length - 1.
  if (!buffer || length <= 0) return 0;
  for (int i = 0; i < length; ++i) buffer[i] = 0;
  auto* base = static_cast<LPWSTR>(table ? GlobalLock(table) : nullptr);
  if (!base) return 0;
  LPCWSTR entry = GetMessageTableEntry(base, static_cast<UINT>(number));
  int n = 0;
  while (n < length - 1 && entry[n]) {
    buffer[n] = entry[n];
    ++n;
  }
  // Unescaping runs on the copy, so the table keeps its escapes, and n is still the right length
  // afterwards.
  GlobalUnlock(table);
  UnescapeNewlines(buffer);
  return n;
}

// Caption and joined text of a table box; FALSE when the blocks cannot be had.
bool JoinBoxTexts(int captionNumber, int textNumber, int appendNumber, std::vector<WCHAR>& caption,
                  std::vector<WCHAR>& text) {
  try {
    caption.assign(MESSAGE_BOX_TEXT_CHARS, 0);
    text.assign(MESSAGE_BOX_TEXT_CHARS, 0);
  } catch (...) {
    return false;
  }
  GetMessageText(captionNumber, caption.data(), MESSAGE_BOX_TEXT_CHARS);
  int used = GetMessageText(textNumber, text.data(), MESSAGE_BOX_TEXT_CHARS);
  // The appended text starts on the first one's terminator and gets the room that is left: with 10
  // characters used, it begins at index 10. A number of 0 or less appends nothing.
  if (appendNumber > 0 && used < MESSAGE_BOX_TEXT_CHARS - 1)
    GetMessageText(appendNumber, text.data() + used, MESSAGE_BOX_TEXT_CHARS - used);
  return true;
}

}  // namespace

int GetMessageText(int number, LPWSTR buffer, int length) {
  return CopyTableEntry(GetMessageStrTable(), number, buffer, length);
}

int GetHintText(int number, LPWSTR buffer, int length) {
  return CopyTableEntry(GetHintStrTable(), number, buffer, length);
}

BOOL HasMessageText(int number) {
  WCHAR text[MESSAGE_BOX_TEXT_CHARS];
  return GetMessageText(number, text, MESSAGE_BOX_TEXT_CHARS) > 0;
}

BOOL MessageTextHasNumber(int number) {
  WCHAR text[MESSAGE_BOX_TEXT_CHARS];
  GetMessageText(number, text, MESSAGE_BOX_TEXT_CHARS);
  // Matches the exact pair %d only; a form with a width, such as %5d, does not count.
  for (int i = 0; text[i]; ++i)
    if (text[i] == u'%' && text[i + 1] == u'd') return TRUE;
  return FALSE;
}

int ShowTableMessageBox(HWND owner, int captionNumber, int textNumber, int appendNumber, UINT style, int first,
                        int second) {
  std::vector<WCHAR> caption, text, output;
  if (!JoinBoxTexts(captionNumber, textNumber, appendNumber, caption, text)) return IDCANCEL;
  try {
    output.assign(MESSAGE_BOX_INT_OUTPUT_CHARS, 0);
  } catch (...) {
    return IDCANCEL;
  }
  // The table text is the format, so its placeholders must suit two ints here and two strings in
  // ShowTableMessageBoxStr.
  QxvCheckedFormat(output.data(), output.size(), text.data(), first, second);
  return MessageBoxW(owner, output.data(), caption.data(), style);
}

int ShowTableMessageBoxStr(HWND owner, int captionNumber, int textNumber, int appendNumber, UINT style,
                           LPCWSTR first, LPCWSTR second) {
  // wcslen below needs real strings, so null becomes an empty one.
  if (!first) first = u"";
  if (!second) second = u"";
  std::vector<WCHAR> caption, text, output;
  if (!JoinBoxTexts(captionNumber, textNumber, appendNumber, caption, text)) return IDCANCEL;
  try {
    // Leaves room for a full template plus both strings: lengths 5 and 7 add 12 characters.
    output.assign(MESSAGE_BOX_TEXT_CHARS + wcslen(first) + wcslen(second), 0);
  } catch (...) {
    return IDCANCEL;
  }
  QxvCheckedFormat(output.data(), output.size(), text.data(), first, second);
  return MessageBoxW(owner, output.data(), caption.data(), style);
}

int MessageBoxFromMessageStr(HWND owner, int captionOffset, int textOffset, UINT style) {
  const int tableChars = MESSAGE_TABLE_ENTRIES * MESSAGE_TABLE_STRIDE;
  if (captionOffset < 0 || textOffset < 0 || captionOffset >= tableChars || textOffset >= tableChars) return 0;
  HGLOBAL table = GetMessageStrTable();
  auto* base = static_cast<LPWSTR>(table ? GlobalLock(table) : nullptr);
  if (!base) return 0;
  LPCWSTR caption = base + captionOffset;
  LPCWSTR text = base + textOffset;
  int shown = 0;
  // The result tells whether a box was shown, not which button was pressed. The lock is held until
  // the box closes, because both pointers lead into the table.
  if (caption[0] && text[0]) {
    MessageBoxW(owner, text, caption, style);
    shown = 1;
  }
  GlobalUnlock(table);
  return shown;
}

int AskChangeMessageQuestion(HWND owner, int number) {
  HGLOBAL table = GetChgMessageStrTable();
  auto* base = static_cast<LPWSTR>(table ? GlobalLock(table) : nullptr);
  if (!base) return 0;
  std::vector<WCHAR> caption(MESSAGE_BOX_TEXT_CHARS, 0), text(MESSAGE_BOX_TEXT_CHARS * 2, 0);
  lstrcpynW(caption.data(), GetMessageTableEntry(base, 0), MESSAGE_BOX_TEXT_CHARS);
  // Entry 1 is the common opening and the numbered entry follows it. The joined string owns its
  // characters, so the table can be unlocked before they are used.
  std::u16string joined = std::u16string(GetMessageTableEntry(base, 1)) + GetMessageTableEntry(base, static_cast<UINT>(number));
  GlobalUnlock(table);
  lstrcpynW(text.data(), joined.c_str(), static_cast<int>(text.size()));
  UnescapeNewlines(caption.data());
  UnescapeNewlines(text.data());
  return MessageBoxW(owner, text.data(), caption.data(), MB_ICONQUESTION | MB_YESNO);
}
