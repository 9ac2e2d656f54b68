// The texts that one run collects for its warning and conflict boxes: message lines taken by
// number from a message table and joined with CR LF into a bounded buffer, with the table's
// entry 1 as the heading in one of three forms.
#pragma once

#include "windows.h"

#define COLLECTED_TEXT_CHARS 1024

class CollectedText {
 public:
  // A buffer of `size` characters (null: nothing is ever written); `table` is the message table
  // the lines come from.
  CollectedText(LPWSTR buffer, int size, HGLOBAL table) : buffer_(buffer), size_(size), table_(table) {}

  bool HasBuffer() const { return buffer_ && size_ > 0; }
  bool Empty() const { return !HasBuffer() || buffer_[0] == 0; }
  LPCWSTR Text() const { return buffer_; }

  // Copies a line into the empty buffer, or appends CR LF and the line; cut at the end.
  void AddLine(LPCWSTR line);
  // Entry `number` of the table as a line; an empty entry adds nothing.
  void AddEntry(int number);
  // Entry `number` used as a format with one wide-text argument.
  void AddFormattedEntry(int number, LPCWSTR argument);
  // Two entries joined into one format with one wide-text argument.
  void AddJoinedFormattedEntries(int first, int second, LPCWSTR argument);
  // Entry 1 without its last two characters, as a line of its own while the buffer is empty.
  void AddTrimmedHeading();
  // Entry 1 as it stands, as a line of its own while the buffer is empty.
  void AddPlainHeading();
  // Entry 1 with its line breaks unfolded, put in front of entry `number` as one line.
  void AddInlineHeadingLine(int number);

  // The text of entry `number` of the table (empty for a missing table); `out` holds 290.
  static void ReadEntry(HGLOBAL table, int number, LPWSTR out);

 private:
  LPWSTR buffer_;
  int size_;
  HGLOBAL table_;
};
