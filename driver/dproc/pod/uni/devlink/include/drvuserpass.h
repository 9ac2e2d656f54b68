// The driver user password of the device link, kept in printer data "VexlinkDrvUserPass"
// (76 bytes: the UI cipher's bytes at 0, at most 73, and their 16-bit length at 74).
#pragma once

#include "featurerecord.h"
#include "windows.h"

constexpr DWORD kVexlinkDrvUserPassBytes = 76;
constexpr int kVexlinkDrvUserPassCipher = 73;
constexpr size_t kVexlinkDrvUserPassLengthAt = 74;
BOOL ReadVexlinkDrvUserPass(HANDLE printer, BYTE* buffer);
BOOL WriteVexlinkDrvUserPass(HANDLE printer, const BYTE* record);
// The deciphered driver user password (code page 1252) into the zero-filled buffer; empty when
// the model's switch is off or the value cannot be read.
void ReadVxlkDriverUserPassword(int length, HANDLE printer, char* buffer, const FeatureRecord* record);
