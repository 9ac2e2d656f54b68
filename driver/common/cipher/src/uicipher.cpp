// The UI cipher: mode settings, key choice, the AES and DES forms and the per-printer key text.
#include "uicipher.h"

#include <cstring>
#include <string>
#include <vector>

#include "cipherprimitives.h"
#include "driverdatafile.h"
#include "sectionaccess.h"
#include "uikeyfile.h"
#include "winreg.h"
#include "winspool.h"
#include "winsync.h"
#include "wstr.h"

namespace {

// Enciphers and deciphers short text fields in place, inside the caller's buffer, and returns the
// new length; a refusal returns 0. A call takes its key from the key file, a printer's stored
// value or the caller, holds it in a local buffer, runs the AES or DES form and wipes that buffer
// again. Mode, key id and model id are shared by the whole process, so a field reads back only
// under settings that lead to the same key. Key texts made from printer values are kept in a cache
// behind a lock.
constexpr int kAesBlock = 16;
constexpr int kDesBlock = 8;
// The 72 cipher bytes of the DES form and the zero behind them.
constexpr int kDesFieldSize = 73;
constexpr DWORD kShortKeyInfo = 41;  // a value this long or shorter is no key information

// Until settings are loaded or set, mode 0 applies with key id 1 and model id 0.
UiEncryptionSettings g_settings{kUiCipherNone, 1, 0};

// A field filled to its last byte has no zero; the length then is the capacity, so no read goes
// past the field.
size_t TextLength(const char* text, int capacity) { return capacity > 0 ? strnlen(text, capacity) : 0; }

// Ends the result as every form does: a zero behind it when it leaves room.
int Finish(char* text, int result, int capacity) {
  // A result of 0 writes nothing here, and a cipher that fills the field exactly stays without a
  // zero: callers must go by the returned length, not by strlen.
  if (result > 0 && result < capacity) text[result] = 0;
  return result;
}

// ---- key choice ----

enum class KeySource { kConfigured, kTableOne };

// Key material in the order: key id not 0 the AES table row; key id 0 the printer's key text
// when there is one; else the default key.
bool ConfiguredKey(HANDLE printer, int keyId, int modelId, BYTE material[kUiKeyMaterialSize]) {
  // A key id other than 0 is final: when the table gives no key, neither the printer's text nor
  // the default key is tried.
  if (keyId != 0) return LookupAesTableKey(keyId, modelId, material);
  char text[kUiPrinterKeyTextSize];
  if (printer && GetPrinterUiKeyText(printer, text)) {
    // The 20 characters themselves are the key material; they are not turned back from hex into 10
    // bytes. The zero behind them is left out.
    std::memcpy(material, text, kUiKeyMaterialSize);
    WipeSecret(text, sizeof text);
    return true;
  }
  return LookupDefaultKey(material);
}

// Fills material for one call. On false its content must not be used, though the callers wipe it
// either way.
bool KeyFor(HANDLE printer, KeySource source, BYTE material[kUiKeyMaterialSize]) {
  if (source == KeySource::kTableOne) return LookupAesTableKey(1, 0, material);
  return ConfiguredKey(printer, g_settings.keyId, g_settings.modelId, material);
}

// The key of the AES forms: the configured key in mode 2 and mode 0, the table key (1, 0) in
// mode 1.
KeySource AesFormSource() { return g_settings.mode == kUiCipherDes ? KeySource::kTableOne : KeySource::kConfigured; }

// ---- AES ----

int AesEncrypt(const BYTE material[kUiKeyMaterialSize], char* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  // The text ends at its first zero, so bytes behind that are not enciphered.
  size_t length = TextLength(text, capacity);
  // At least one pad byte is needed, so whole blocks grow by one more: 5 characters give 16 bytes,
  // 15 give 16, and 16 give 32.
  size_t padded = length / kAesBlock * kAesBlock + kAesBlock;
  // Checked before anything is written, so a field that is too small keeps its text. 16 characters
  // in a field of 31 bytes are refused, since they need 32.
  if (static_cast<size_t>(capacity) < padded) return 0;
  std::vector<BYTE> work(padded);
  std::memcpy(work.data(), text, length);
  // Each pad byte holds the number of pad bytes less one, which differs from PKCS#7. With "hello"
  // 11 bytes of value 10 follow; with 15 characters a single byte of value 0 does. AesOpen counts
  // on this form.
  std::memset(work.data() + length, static_cast<int>(padded - length - 1), padded - length);
  bool ok = AesCbcRun(material, true, work.data(), reinterpret_cast<BYTE*>(text), padded);
  WipeSecret(work.data(), work.size());
  if (!ok) {
    // The output goes straight into the caller's field, which may be partly overwritten when the
    // run fails. Neither that mixture nor the plain text is left behind.
    WipeSecret(text, capacity);
    return 0;
  }
  return Finish(text, static_cast<int>(padded), capacity);
}

// Deciphers into plain (length bytes); the plain length, or -1 unless the cipher is whole
// blocks within the capacity and its padding is sound.
int AesOpen(const BYTE material[kUiKeyMaterialSize], const char* text, int length, int capacity, BYTE* plain) {
  // The capacity check comes before the read: a stored length of 32 in a field of 16 bytes must
  // not make the cipher read past the field.
  if (!text || length <= 0 || length > capacity || length % kAesBlock) return -1;
  if (!AesCbcRun(material, false, reinterpret_cast<const BYTE*>(text), plain, length)) return -1;
  // The last byte is the pad count less one, so only 0 to 15 can occur. The limit also keeps the
  // start of the loop below at index 0 or higher.
  int pad = plain[length - 1];
  if (pad >= kAesBlock) return -1;
  // Checks all pad + 1 bytes. With length 16 and a last byte of 10, bytes 5 to 15 must be 10, and
  // the text is 5 long.
  for (int i = length - pad - 1; i < length; ++i)
    if (plain[i] != pad) return -1;
  // An empty text gives 0 here, which is why failure is -1: the callers must tell the two apart.
  return length - pad - 1;
}

// The strict reading: a field that does not decipher is wiped over its whole capacity and gives 0,
// so a caller can't take cipher bytes for text.
int AesDecrypt(const BYTE material[kUiKeyMaterialSize], char* text, int length, int capacity) {
  if (!text || capacity <= 0) return 0;
  // One byte at least, so that a zero or negative length neither asks for a huge buffer nor leaves
  // data() null; AesOpen then refuses the length.
  std::vector<BYTE> plain(length > 0 ? length : 1);
  int result = AesOpen(material, text, length, capacity, plain.data());
  if (result < 0) {
    WipeSecret(text, capacity);
    result = 0;
  } else {
    std::memcpy(text, plain.data(), result);
    // Clears the cipher bytes behind the shorter plain text. The result is at least one below
    // length, so the text always ends in a zero.
    WipeSecret(text + result, length - result);
  }
  WipeSecret(plain.data(), plain.size());
  return Finish(text, result, capacity);
}

// Mode 0: a field that deciphers whole is a cipher; any other field is plain text an older
// driver stored, read as it stands.
int AesDecryptOrLegacy(const BYTE* material, char* text, int length, int capacity) {
  if (!text || capacity <= 0) return 0;
  // A null material means that no key was found; the field is then read as plain text at once.
  if (material) {
    std::vector<BYTE> plain(length > 0 ? length : 1);
    // Deciphering goes into a separate buffer, so the field is still untouched if it turns out to
    // be plain text. A stored password of 14 characters already fails as it is not a whole block.
    int result = AesOpen(material, text, length, capacity, plain.data());
    if (result >= 0) {
      std::memcpy(text, plain.data(), result);
      WipeSecret(text + result, length - result);
    }
    WipeSecret(plain.data(), plain.size());
    if (result >= 0) return Finish(text, result, capacity);
  }
  // The length passed in plays no part here: plain text ends at its first zero or at the capacity.
  return Finish(text, static_cast<int>(TextLength(text, capacity)), capacity);
}

// Without a key the text stays as it was and the result is 0, so a caller must check the result
// before it stores the field.
int EncryptWith(HANDLE printer, KeySource source, char* text, int capacity) {
  BYTE material[kUiKeyMaterialSize];
  int result = KeyFor(printer, source, material) ? AesEncrypt(material, text, capacity) : 0;
  WipeSecret(material, sizeof material);
  return result;
}

int DecryptWith(HANDLE printer, KeySource source, char* text, int length, int capacity) {
  BYTE material[kUiKeyMaterialSize];
  bool haveKey = KeyFor(printer, source, material);
  int result = 0;
  // Mode 0 comes first because there a missing key still gives a text: the null makes the field
  // read as it stands. In the other modes a missing key wipes the field.
  if (g_settings.mode == kUiCipherNone)
    result = AesDecryptOrLegacy(haveKey ? material : nullptr, text, length, capacity);
  else if (haveKey)
    result = AesDecrypt(material, text, length, capacity);
  else if (text && capacity > 0)
    WipeSecret(text, capacity);
  WipeSecret(material, sizeof material);
  return result;
}

// ---- the per-printer key text ----

struct PrinterKeyEntry {
  // The name without leading backslashes, as PrinterNameOf gives it; lookups compare it exactly,
  // case included.
  std::u16string printer;
  char text[kUiPrinterKeyTextSize];
};

// The lock guards entries, and a printer name occurs in them once at most, since
// GetPrinterUiKeyText looks again before it adds one.
struct PrinterKeyCache {
  CRITICAL_SECTION lock;
  std::vector<PrinterKeyEntry> entries;
  PrinterKeyCache() { InitializeCriticalSection(&lock); }
  ~PrinterKeyCache() {
    for (auto& entry : entries) WipeSecret(entry.text, sizeof entry.text);
    DeleteCriticalSection(&lock);
  }
};

// Built at the first call, which C++ runs once even when threads arrive together, so the lock is
// ready before anyone enters it.
PrinterKeyCache& KeyCache() {
  static PrinterKeyCache cache;
  return cache;
}

bool PrinterNameOf(HANDLE printer, std::u16string* name) {
  DWORD needed = 0;
  // The first call has no buffer and is meant to fail; it only tells the size needed.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 1, info.data(), needed, &needed)) return false;
  // The name points into info, so it has to be copied before this function returns.
  LPCWSTR text = reinterpret_cast<PRINTER_INFO_1W*>(info.data())->pName;
  if (!text) return false;
  while (*text == u'\\') ++text;  // a connection name and the local name are one printer
  *name = text;
  return true;
}

// Ten digit pairs, pair i from byte i and byte 63 - i of the key information.
void BuildKeyText(const BYTE* info, char out[kUiPrinterKeyTextSize]) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 10; ++i) {
    // Folds the two ends of the value together: with byte 0 as 3C and byte 63 as A5 (hex) the
    // result is 99, and the text begins with "99". Bytes 10 to 53 play no part.
    BYTE b = static_cast<BYTE>(info[i] ^ info[kUiKeyInfoSize - 1 - i]);
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 15];
  }
  out[20] = 0;
}

// To be called once a printer's stored value has changed; otherwise GetPrinterUiKeyText would go
// on giving the text of the old value.
void ForgetPrinterKey(const std::u16string& name) {
  PrinterKeyCache& cache = KeyCache();
  EnterCriticalSection(&cache.lock);
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->printer == name) {
      WipeSecret(it->text, sizeof it->text);
      cache.entries.erase(it);
      break;
    }
  }
  LeaveCriticalSection(&cache.lock);
}

// The printer data calls take the value name as a non-const pointer, hence the cast.
LPWSTR KeyInfoName() { return const_cast<LPWSTR>(u"InitDataBackup"); }

}  // namespace

// ---- settings ----

void LoadUiEncryptionSettings(DriverDataFile* file) {
  // Collected in a local copy and put in place at the end, so keys that are absent fall back to
  // these defaults and not to the settings loaded before. A null file gives the defaults alone.
  UiEncryptionSettings settings{kUiCipherNone, 1, 0};
  if (file) {
    feature::ForEachSetting(file, "UI_Encryption", [&](LPCSTR key, LPCSTR value) {
      if (feature::KeyEqualsNoCase(key, "Encryption"))
        settings.mode = feature::KeyEqualsNoCase(value, "AES")   ? kUiCipherAes
                        : feature::KeyEqualsNoCase(value, "DES") ? kUiCipherDes
                                                                 : kUiCipherNone;
      else if (feature::KeyEqualsNoCase(key, "EncKeyID"))
        settings.keyId = ParseSignedDecimal(value);
      else if (feature::KeyEqualsNoCase(key, "ModelID"))
        settings.modelId = ParseSignedDecimal(value);
    });
  }
  g_settings = settings;
}

const UiEncryptionSettings& GetUiEncryptionSettings() { return g_settings; }
// The key cache needs no clearing here: a cached text depends on the printer's value alone, and a
// key id other than 0 keeps it from being used.
void SetUiEncryptionSettings(const UiEncryptionSettings& settings) { g_settings = settings; }

// ---- the configured forms ----

int EncryptUiText(HANDLE printer, char* text, int capacity) {
  if (!text) return 0;
  // The DES form takes its key from the table only, so the printer has no influence in this mode.
  if (g_settings.mode == kUiCipherDes) return EncryptUiTextDes(capacity, g_settings.keyId, g_settings.modelId, text);
  return EncryptWith(printer, KeySource::kConfigured, text, capacity);
}

int DecryptUiText(HANDLE printer, char* text, int length, int capacity) {
  if (!text) return 0;
  if (g_settings.mode == kUiCipherDes)
    return DecryptUiTextDes(text, length, capacity, g_settings.keyId, g_settings.modelId);
  // Mode 0 comes this way too, and DecryptWith then also accepts a field that was stored as plain
  // text.
  return DecryptWith(printer, KeySource::kConfigured, text, length, capacity);
}

// Always writes an AES cipher, even in DES mode, where a fixed table key stands in because the
// configured ids belong to the DES table.
int EncryptUiTextAes(HANDLE printer, char* text, int capacity) {
  if (!text) return 0;
  return EncryptWith(printer, AesFormSource(), text, capacity);
}

// The counterpart of EncryptUiTextAes; a change of mode between the two calls can change the key
// and so make the field unreadable.
int DecryptUiTextAes(HANDLE printer, char* text, int length, int capacity) {
  if (!text) return 0;
  return DecryptWith(printer, AesFormSource(), text, length, capacity);
}

// Uses only the arguments, not the shared settings. A key id other than 0 outranks keyText, and a
// null keyText with key id 0 means the default key.
int EncryptUiTextAesWithKey(const char* keyText, char* text, int capacity, int keyId, int modelId) {
  if (!text) return 0;
  BYTE material[kUiKeyMaterialSize];
  bool haveKey;
  if (keyId != 0) {
    haveKey = LookupAesTableKey(keyId, modelId, material);
  } else if (keyText) {
    // A key text under 20 characters is refused and not filled up; of a longer one the first 20
    // count.
    haveKey = strnlen(keyText, kUiKeyMaterialSize) == kUiKeyMaterialSize;
    if (haveKey) std::memcpy(material, keyText, kUiKeyMaterialSize);
  } else {
    haveKey = LookupDefaultKey(material);
  }
  int result = haveKey ? AesEncrypt(material, text, capacity) : 0;
  WipeSecret(material, sizeof material);
  return result;
}

// Picks the key just as EncryptUiTextAesWithKey does, so the same arguments read the field back.
// There is no plain text reading as in mode 0: what does not decipher is wiped.
int DecryptUiTextAesWithKey(const char* keyText, char* text, int length, int capacity, int keyId, int modelId) {
  if (!text) return 0;
  BYTE material[kUiKeyMaterialSize];
  bool haveKey;
  if (keyId != 0) {
    haveKey = LookupAesTableKey(keyId, modelId, material);
  } else if (keyText) {
    haveKey = strnlen(keyText, kUiKeyMaterialSize) == kUiKeyMaterialSize;
    if (haveKey) std::memcpy(material, keyText, kUiKeyMaterialSize);
  } else {
    haveKey = LookupDefaultKey(material);
  }
  int result = 0;
  if (haveKey)
    result = AesDecrypt(material, text, length, capacity);
  else if (capacity > 0)
    WipeSecret(text, capacity);
  WipeSecret(material, sizeof material);
  return result;
}

// ---- DES ----

BOOL CanCarryDes(const char* text) {
  if (!text) return FALSE;
  // Looking one byte past the limit is enough to tell a text that is too long, however long it is.
  size_t length = strnlen(text, kUiDesTextBlock + 1);
  return length <= static_cast<size_t>(kUiDesTextBlock) && !std::memchr(text, '+', length);
}

// Refusals up to the key lookup return before text is written, so the caller still has it and can
// use another form.
int EncryptUiTextDes(int capacity, int keyId, int modelId, char* text) {
  if (!text || capacity < kUiDesMinCapacity) return 0;
  size_t length = TextLength(text, capacity);
  // A "+" in the text can't be told from the filling, and deciphering would cut there: "a+b" would
  // come back as "a".
  if (length > static_cast<size_t>(kUiDesTextBlock) || std::memchr(text, '+', length)) return 0;
  BYTE key[8];
  if (!LookupDesTableKey(keyId, modelId, key)) return 0;
  BYTE block[kUiDesCipherLength];
  std::memcpy(block, text, length);
  // "abc" becomes 3 characters, 61 plus signs and then 8 bytes of value 8, so each DES cipher is
  // 72 bytes long whatever the text.
  std::memset(block + length, '+', kUiDesTextBlock - length);
  std::memset(block + kUiDesTextBlock, kDesBlock, kDesBlock);
  bool ok = DesEcbRun(key, true, block, reinterpret_cast<BYTE*>(text), kUiDesCipherLength);
  WipeSecret(block, sizeof block);
  WipeSecret(key, sizeof key);
  if (!ok) {
    WipeSecret(text, capacity);
    return 0;
  }
  int fieldEnd = capacity < kDesFieldSize ? capacity : kDesFieldSize;
  // Clears what is left of the 73-byte field, which is byte 72 at most; a larger buffer keeps its
  // bytes from 73 on.
  std::memset(text + kUiDesCipherLength, 0, fieldEnd - kUiDesCipherLength);
  return Finish(text, kUiDesCipherLength, capacity);
}

int DecryptUiTextDes(char* text, int length, int capacity, int keyId, int modelId) {
  if (!text || capacity <= 0) return 0;
  BYTE key[8];
  // The key is looked up last, only for a length that fits. Any number of whole 8-byte blocks is
  // allowed, not just 72 bytes.
  bool valid = length > 0 && length <= capacity && length % kDesBlock == 0 && LookupDesTableKey(keyId, modelId, key);
  std::vector<BYTE> plain(length > 0 ? length : 1);
  int result = -1;
  if (valid && DesEcbRun(key, false, reinterpret_cast<const BYTE*>(text), plain.data(), length)) {
    int pad = plain[length - 1];
    // Here the pad byte is the count itself, 1 to 8, unlike the AES form. Since it is at least 1,
    // the result stays below length and a zero always fits behind the text.
    if (pad >= 1 && pad <= kDesBlock) {
      result = length - pad;
      for (int i = result; i < length; ++i)
        if (plain[i] != pad) result = -1;
    }
  }
  if (valid) WipeSecret(key, sizeof key);
  if (result < 0) {
    WipeSecret(text, capacity);
    result = 0;
  } else {
    // After the padding is taken off, the first "+" ends the text: for "abc" the result goes from
    // 72 to 64 and then to 3.
    const void* plus = std::memchr(plain.data(), '+', result);
    if (plus) result = static_cast<int>(static_cast<const BYTE*>(plus) - plain.data());
    std::memcpy(text, plain.data(), result);
    WipeSecret(text + result, capacity - result);
  }
  WipeSecret(plain.data(), plain.size());
  return result;
}

// ---- the printer's key information ----

void SetUIAesKeyInfo(HANDLE printer) {
  // The printer's value serves only key id 0, so nothing is written to the printer for other ids.
  if (!printer || g_settings.keyId != 0) return;
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataW(printer, KeyInfoName(), &type, nullptr, 0, &needed);
  // The same limit as in GetPrinterUiKeyText: 41 bytes count as absent and are replaced, 42 count
  // as present. A present value has to stay, or ciphers made with it could not be read any more.
  bool present = (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && needed > kShortKeyInfo;
  if (present) return;
  BYTE info[kUiKeyInfoSize];
  if (!CipherRandomBytes(info, sizeof info)) return;
  SetPrinterDataW(printer, KeyInfoName(), REG_BINARY, info, sizeof info);
  WipeSecret(info, sizeof info);
  std::u16string name;
  // Done after the write, so that the next lookup builds the text from the new value.
  if (PrinterNameOf(printer, &name)) ForgetPrinterKey(name);
}

// Gives the cached text, or builds it from the printer's value and caches it. A FALSE is not
// cached, so a value written later is found at the next call.
BOOL GetPrinterUiKeyText(HANDLE printer, char out[kUiPrinterKeyTextSize]) {
  if (!printer || !out || g_settings.keyId != 0) return FALSE;
  std::u16string name;
  if (!PrinterNameOf(printer, &name)) return FALSE;
  PrinterKeyCache& cache = KeyCache();
  EnterCriticalSection(&cache.lock);
  bool found = false;
  for (const auto& entry : cache.entries) {
    if (entry.printer == name) {
      std::memcpy(out, entry.text, kUiPrinterKeyTextSize);
      found = true;
      break;
    }
  }
  // The lock is not held during the printer calls below, so a slow one does not stop other
  // threads.
  LeaveCriticalSection(&cache.lock);
  if (found) return TRUE;

  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataW(printer, KeyInfoName(), &type, nullptr, 0, &needed);
  if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || needed <= kShortKeyInfo) return FALSE;
  // At least 64 zeroed bytes, because BuildKeyText reads up to byte 63. A value of 50 bytes then
  // has zeros in 50 to 63, and the text is simply its first ten bytes in hex.
  std::vector<BYTE> info(needed < kUiKeyInfoSize ? kUiKeyInfoSize : needed);
  // Fails too when the value has grown since its size was asked; the caller then gets FALSE and no
  // half-read key.
  if (GetPrinterDataW(printer, KeyInfoName(), &type, info.data(), needed, &needed) != ERROR_SUCCESS) {
    WipeSecret(info.data(), info.size());
    return FALSE;
  }
  // A value shorter than 64 bytes takes its end bytes as zero.
  BuildKeyText(info.data(), out);
  WipeSecret(info.data(), info.size());

  EnterCriticalSection(&cache.lock);
  bool kept = false;
  // Another thread may have added this printer while the lock was free; a second entry would
  // survive ForgetPrinterKey, which removes just one.
  for (const auto& entry : cache.entries) kept = kept || entry.printer == name;
  if (!kept) {
    PrinterKeyEntry entry;
    entry.printer = name;
    std::memcpy(entry.text, out, kUiPrinterKeyTextSize);
    cache.entries.push_back(entry);
    WipeSecret(entry.text, sizeof entry.text);
  }
  LeaveCriticalSection(&cache.lock);
  return TRUE;
}

// Ciphers stay readable after this: the next lookup builds each text again from the printer's
// value.
void ClearPrinterUiKeyCache() {
  PrinterKeyCache& cache = KeyCache();
  EnterCriticalSection(&cache.lock);
  for (auto& entry : cache.entries) WipeSecret(entry.text, sizeof entry.text);
  cache.entries.clear();
  LeaveCriticalSection(&cache.lock);
}
