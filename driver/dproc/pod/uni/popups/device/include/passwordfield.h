// The password edits of the authentication and user-setting dialogs: a typed password kept in
// the private block only as UI cipher text of its code-page-1252 form, with its cipher length.
#pragma once

#include <cstdint>

#include "windows.h"

// Enciphers the edit's text (at most `typedChars` characters) for the printer and stores the
// cipher into the field of `fieldBytes` bytes (cleared first) and its length. A cipher the field
// cannot hold, or an encryption that fails for a text that is not empty, stores nothing, shows
// the password rule's message over the edit and answers FALSE (the dialog stays open). The clear
// text is wiped.
BOOL StorePasswordCipher(HANDLE printer, HWND dialog, int edit, int typedChars, BYTE* field, int fieldBytes,
                         int16_t* length);
// The stored cipher deciphered into the edit (an empty edit for length 0 or a length the field
// cannot hold).
void ShowPasswordPlain(HANDLE printer, HWND dialog, int edit, const BYTE* field, int fieldBytes, int16_t length);
// The stored cipher deciphered into `clear` (capacity characters with the terminator).
void ReadPasswordPlain(HANDLE printer, const BYTE* field, int fieldBytes, int16_t length, LPWSTR clear, int capacity);
