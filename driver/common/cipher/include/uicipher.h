// The UI cipher: how the driver keeps stored passwords, passphrases and other secret texts.
// QXVUIPRC, QXVPSUIP and QXVPSRND link this one code, so a text enciphered by one is read by the
// others. Texts are byte strings (UTF-8 or the ANSI code page); a cipher is raw bytes kept in a
// fixed field with its 16-bit length beside it. Every function answers the resulting length, 0
// on failure; after a call whose result r satisfies 0 < r < capacity the byte at r is zero.
//
// Key material is 20 bytes: the AES key is SHA-256 of bytes 0-9, the CBC vector the first 16
// bytes of SHA-256 of bytes 10-19. The key tables and the default key are product data kept in
// the key file QXVKEYS.INI beside the driver's libraries (no key is built into the code):
//   [AES]  KEYID,MODELID=<40 hex digits>   ...   -1=<40 hex digits> (end row, the fallback)
//   [DES]  KEYID,MODELID=<16 hex digits>   ...   -1=<16 hex digits>
//   [Default] Key=<20 decimal digits>
// Without a readable key file every encryption answers 0.
#pragma once

#include "windows.h"

struct DriverDataFile;

// The cipher mode chosen by the device data file's section "UI_Encryption".
enum UiCipherMode : int { kUiCipherNone = 0, kUiCipherDes = 1, kUiCipherAes = 2 };

// Process-wide settings, written once by LoadUiEncryptionSettings at attach.
struct UiEncryptionSettings {
  int mode;     // UiCipherMode; default 0
  int keyId;    // default 1
  int modelId;  // default 0
};

// The DES form always gives 72 bytes (eight text blocks and the block of eights) and needs a
// field of 73 bytes; it carries texts of at most 63 bytes without "+".
constexpr int kUiDesCipherLength = 72;
constexpr int kUiDesMinCapacity = 72;
constexpr int kUiDesTextBlock = 64;
constexpr int kUiKeyMaterialSize = 20;
constexpr int kUiPrinterKeyTextSize = 21;  // 20 upper-case hex digits and a zero
constexpr DWORD kUiKeyInfoSize = 64;       // printer data "InitDataBackup"

// Reads "Encryption" ("AES" mode 2, "DES" mode 1, other 0), "EncKeyID" and "ModelID" of section
// "UI_Encryption"; missing entries keep the defaults. A null file resets to the defaults.
void LoadUiEncryptionSettings(DriverDataFile* file);
const UiEncryptionSettings& GetUiEncryptionSettings();
// For tools and tests: replaces the process-wide settings.
void SetUiEncryptionSettings(const UiEncryptionSettings& settings);

// The configured mode. Mode 0 keeps no text in the clear: it enciphers with the AES form and the
// configured key; DecryptUiText reads a field that is no whole valid AES cipher as plain text
// written by an older driver.
int EncryptUiText(HANDLE printer, char* text, int capacity);
int DecryptUiText(HANDLE printer, char* text, int length, int capacity);

// Always AES: mode 2 takes the configured key, modes 1 and 0 the table key of key id 1, model 0
// (mode 0 also reads a legacy plain field as in DecryptUiText).
int EncryptUiTextAes(HANDLE printer, char* text, int capacity);
int DecryptUiTextAes(HANDLE printer, char* text, int length, int capacity);

// AES with explicit key choice: key id not 0 takes the AES table row of (keyId, modelId);
// key id 0 takes keyText (20 characters) or, when null, the default key.
int EncryptUiTextAesWithKey(const char* keyText, char* text, int capacity, int keyId, int modelId);
int DecryptUiTextAesWithKey(const char* keyText, char* text, int length, int capacity, int keyId, int modelId);

// DES-ECB under the DES table row of (keyId, modelId). The text must be CanCarryDes: a longer
// text or one holding "+" answers 0 and is left as it was, never cut. Capacity at least 72.
int EncryptUiTextDes(int capacity, int keyId, int modelId, char* text);
int DecryptUiTextDes(char* text, int length, int capacity, int keyId, int modelId);
// Whether the DES form gives this text back whole: at most 63 bytes and no "+".
BOOL CanCarryDes(const char* text);

// With key id 0: makes the printer's key information (printer data "InitDataBackup", 64 bytes
// from a cryptographic random source) when it is missing or at most 41 bytes long; an existing
// value is kept, so the ciphers made under it stay readable. With another key id nothing.
void SetUIAesKeyInfo(HANDLE printer);
// The printer's key text (20 upper-case hex digits and a zero) into out; FALSE with key id not 0
// or when the key information is missing or short. Kept per printer for the process.
BOOL GetPrinterUiKeyText(HANDLE printer, char out[kUiPrinterKeyTextSize]);
// Forgets the kept printer key texts (wiped).
void ClearPrinterUiKeyCache();

// Clears memory that held a secret so that the compiler keeps the stores.
void WipeSecret(void* data, size_t size);
