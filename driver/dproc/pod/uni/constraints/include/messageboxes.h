// Message boxes whose texts come by number from the message tables: a caption, a text and an
// optional appended text, with their line breaks unfolded and their placeholders filled through
// the checked formatter.
#pragma once

#include "windows.h"

#define MESSAGE_BOX_TEXT_CHARS 290
#define MESSAGE_BOX_INT_OUTPUT_CHARS 312

// Turns every backslash-"n" pair of a text into a blank and a line feed (the length stays).
void UnescapeNewlines(LPWSTR text);

// Copies entry `number` of the "MessageStr" table into the cleared buffer (at most length - 1
// characters) and unfolds its line breaks; the length of the text, 0 for no buffer.
int GetMessageText(int number, LPWSTR buffer, int length);
// The same from the "HintStr" table.
int GetHintText(int number, LPWSTR buffer, int length);
// The entry is not empty.
BOOL HasMessageText(int number);
// The entry holds "%d" (a number is formatted into it before it is shown).
BOOL MessageTextHasNumber(int number);

// Shows caption `captionNumber` with text `textNumber` (and entry `appendNumber` behind it when
// above 0), formatted with two integers; the button that closed the box, IDCANCEL when memory
// is short.
int ShowTableMessageBox(HWND owner, int captionNumber, int textNumber, int appendNumber, UINT style, int first,
                        int second);
// The same formatted with two wide texts (null for the empty text).
int ShowTableMessageBoxStr(HWND owner, int captionNumber, int textNumber, int appendNumber, UINT style,
                           LPCWSTR first, LPCWSTR second);
// Caption and text given as character offsets into "MessageStr" (number x 290), shown as they
// stand; 0 without a box when either is empty, else 1.
int MessageBoxFromMessageStr(HWND owner, int captionOffset, int textOffset, UINT style);
// A Yes/No question of the "ChgMessageStr" table: caption entry 0, text entry 1 followed directly
// by entry `number`, line breaks unfolded; IDYES or IDNO, 0 (no box) when the table cannot be had.
int AskChangeMessageQuestion(HWND owner, int number);
