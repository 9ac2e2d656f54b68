// The key file QXVKEYS.INI beside the driver's libraries: the AES and DES key tables and the
// default key. Read at each use, so an administrator's change applies at once.
#pragma once

#include "uicipher.h"

// The AES key material of the row (keyId, modelId): with model id 0 the first row of the key
// id, else the row of both ids, else the end row "-1". FALSE without a usable file or row.
bool LookupAesTableKey(int keyId, int modelId, BYTE material[kUiKeyMaterialSize]);
// The same for the 8-byte DES key.
bool LookupDesTableKey(int keyId, int modelId, BYTE key[8]);
// The 20 digits of "[Default] Key" as key material.
bool LookupDefaultKey(BYTE material[kUiKeyMaterialSize]);
// The key file's path (beside the module holding this code).
bool UiKeyFilePath(LPWSTR path, DWORD count);
