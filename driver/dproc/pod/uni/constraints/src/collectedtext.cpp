/*
 * Builds a multi-line message in a bounded buffer from numbered entries of a message table.
 * Entries are copied out under a short global lock, formatted or joined in local buffers, then
 * passed to AddLine, which does the appending. The trimmed and plain headings go in only while the
 * text is still empty, so they must come before the lines.
 */
#include "collectedtext.h"

#include "messageboxes.h"
#include "messagetables.h"
#include "winformat.h"
#include "wstr.h"

void CollectedText::ReadEntry(HGLOBAL table, int number, LPWSTR out) {
  out[0] = 0;
  auto* base = static_cast<LPWSTR>(table ? GlobalLock(table) : nullptr);
  if (!base) return;
  StringCchCopyW(out, MESSAGE_TABLE_STRIDE, GetMessageTableEntry(base, static_cast<UINT>(number)));
  GlobalUnlock(table);
}

void CollectedText::AddLine(LPCWSTR line) {
  // An empty line is dropped, so an entry that could not be read leaves no blank line behind.
  if (!HasBuffer() || !line || !line[0]) return;
  if (buffer_[0]) StringCchCatW(buffer_, size_, u"\r\n");
  StringCchCatW(buffer_, size_, line);
}

void CollectedText::AddEntry(int number) {
  WCHAR entry[MESSAGE_TABLE_STRIDE];
  ReadEntry(table_, number, entry);
  AddLine(entry);
}

void CollectedText::AddFormattedEntry(int number, LPCWSTR argument) {
  WCHAR format[MESSAGE_TABLE_STRIDE];
  WCHAR line[COLLECTED_TEXT_CHARS];
  ReadEntry(table_, number, format);
  QxvCheckedFormat(line, COLLECTED_TEXT_CHARS, format, argument ? argument : u"");
  AddLine(line);
}

void CollectedText::AddJoinedFormattedEntries(int first, int second, LPCWSTR argument) {
  WCHAR format[2 * MESSAGE_TABLE_STRIDE];
  WCHAR part[MESSAGE_TABLE_STRIDE];
  WCHAR line[COLLECTED_TEXT_CHARS];
  ReadEntry(table_, first, format);
  ReadEntry(table_, second, part);
  StringCchCatW(format, 2 * MESSAGE_TABLE_STRIDE, part);
  QxvCheckedFormat(line, COLLECTED_TEXT_CHARS, format, argument ? argument : u"");
  AddLine(line);
}

void CollectedText::AddTrimmedHeading() {
  if (!Empty()) return;
  WCHAR heading[MESSAGE_TABLE_STRIDE];
  ReadEntry(table_, 1, heading);
  size_t n = wcslen(heading);
  // Cuts the last two characters, so ten become eight; an entry shorter than two becomes empty and
  // AddLine drops it.
  heading[n >= 2 ? n - 2 : 0] = 0;
  AddLine(heading);
}

void CollectedText::AddPlainHeading() {
  if (!Empty()) return;
  AddEntry(1);
}

void CollectedText::AddInlineHeadingLine(int number) {
  WCHAR line[2 * MESSAGE_TABLE_STRIDE];
  WCHAR entry[MESSAGE_TABLE_STRIDE];
  ReadEntry(table_, 1, line);
  UnescapeNewlines(line);
  ReadEntry(table_, number, entry);
  StringCchCatW(line, 2 * MESSAGE_TABLE_STRIDE, entry);
  AddLine(line);
}
