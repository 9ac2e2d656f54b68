// The UI cipher (first outline: every form answers 0 until the cipher lands).
#include "uicipher.h"

int DecryptUiText(HANDLE, char*, int, int) { return 0; }
int DecryptUiTextAes(HANDLE, char*, int, int) { return 0; }
int EncryptUiTextDes(int, int, int, char*) { return 0; }
int EncryptUiTextAesWithKey(const char*, char*, int, int, int) { return 0; }
void LoadUiEncryptionSettings(DriverDataFile*) {}
