// A password edit of a settings dialog over a document field kept with the UI cipher: the
// cipher bytes and their 16-bit length.
#pragma once

#include <cstdint>

#include "windows.h"

struct CipheredField {
  BYTE* bytes;
  int size;  // of the cipher field (81 or 73): also the room of the code-page-1252 text
  int16_t* length;
};

// The field deciphered (code page 1252) into the edit; an empty edit without a stored text.
void ShowCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field);
// The edit's text enciphered into the field (an emptied edit clears the bytes and the length).
// A text whose cipher fails or does not fit stores nothing, shows the password rule's message and
// answers FALSE, so the dialog stays open.
BOOL StoreCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field);
// The field's deciphered text differs from the edit's.
BOOL CipheredFieldDiffers(HWND dialog, int edit, HANDLE printer, const BYTE* bytes, int16_t length, int size);
