// Small helpers shared by the device answers: keyword copies and the tray record's reset.
#pragma once

#include "devicerecords.h"
#include "windows.h"

// Copies at most 31 characters and the NUL into a 32-byte keyword field; null clears it.
void CopyKeyword(CHAR (&field)[32], LPCSTR keyword);
// Clears everything after the tray keyword and sets the six "Unknown" keywords.
void ResetTrayRecord(InputTrayRecord* tray);
