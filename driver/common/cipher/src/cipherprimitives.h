// AES-256-CBC and DES-ECB over libcrypto, without padding (the UI cipher pads on its own).
#pragma once

#include <cstddef>

#include "windows.h"

// Key and vector from 20 bytes of key material: SHA-256 of bytes 0-9, the first 16 bytes of
// SHA-256 of bytes 10-19.
bool AesCbcRun(const BYTE material[20], bool encrypt, const BYTE* in, BYTE* out, size_t length);
bool DesEcbRun(const BYTE key[8], bool encrypt, const BYTE* in, BYTE* out, size_t length);
// Bytes from the system's cryptographic random source.
bool CipherRandomBytes(BYTE* out, size_t length);
