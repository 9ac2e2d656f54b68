// Enciphering a secret value for the device: the cipher of the model (AES or DES), its variant
// chosen by the connected machine through the code-name tables of the key file, and the user's
// own key when the model lets the user set one.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "uicipher.h"
#include "valueformatters.h"
#include "winprofile.h"
#include "wstr.h"

namespace {

// Encrypts a text buffer in place for the device. MachineEncryption in the model record picks AES
// (1) or DES (2), and any other value is refused with -1. For both ciphers a key id and a model id
// start from the render templates and are replaced when the selected machine's name has a row in
// QXVKEYS.INI. In AES mode a key stored in the device options can then take the place of the key
// id. The functions read the shared Render() state, so the result depends on the record and
// templates present at the time of the call.
constexpr int kStoredKeyBytes = 73;

// The name of the machine the device options select, replaced by the model entry's
// "EncryptionKey..." item when the entry has one.
std::string ConnectedMachineName(const DevOption* devOption, const DeviceOptionTable* options) {
  if (!devOption || !options) return {};
  // The table ends at a row with an empty key. Only the first OpMachine row counts, because each
  // path out of it returns.
  for (const DeviceOptionRow* row = options; row->key[0]; ++row) {
    if (strcasecmp(row->key, "OpMachine") != 0) continue;
    if (row->index < 0 || row->index >= DEVICE_OPTION_SLOTS || !row->values) return {};
    LONG selected = devOption->nDeviceOptionValue[row->index];
    if (selected < 0) return {};
    // Steps through every entry up to the selected one, because an empty key ends the list and its
    // length is not stored. A selection of 3 needs entries 0 to 3 to be filled; indexing directly
    // could read past the end.
    for (LONG i = 0; i <= selected; ++i)
      if (!row->values[i].head.key[0]) return {};
    std::string name(row->values[selected].head.key, strnlen(row->values[selected].head.key, 32));
    const FeatureRecord* record = Render().record;
    if (record && record->Machines) {
      // The last counted entry is not examined: a MachineCount of 5 checks entries 0 to 3, and 0
      // or 1 checks none. The item loop below counts the same way.
      for (LONG m = 0; m + 1 < record->MachineCount; ++m) {
        const MachineInfoEntry& entry = record->Machines[m];
        if (strncasecmp(entry.name, name.c_str(), 32) != 0 || !entry.items) continue;
        for (LONG k = 0; k + 1 < entry.itemCount && entry.items[k].key[0]; ++k)
          if (std::strncmp(entry.items[k].key, "EncryptionKey", 13) == 0)
            return std::string(entry.items[k].value, strnlen(entry.items[k].value, 128));
        break;
      }
    }
    return name;
  }
  return {};
}

// "CODENAME=KEYID,MODELID" of the key file's section for the cipher; false without a row.
bool LookupCodeName(const char* section, const std::string& name, int* keyId, int* modelId) {
  if (name.empty()) return false;
  std::u16string path = RenderModuleFolder() + u"QXVKEYS.INI";
  std::u16string wsection = Utf8ToUtf16(section), wname = Utf8ToUtf16(name);
  WCHAR value[64] = {};
  // The default is empty, so a missing file, section or row and an empty value all give 0 and
  // count as no row.
  DWORD n = GetPrivateProfileStringW(wsection.c_str(), wname.c_str(), u"", value, 64, path.c_str());
  if (n == 0) return false;
  std::string text = Utf16ToUtf8(value);
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  char* end = nullptr;
  long k = std::strtol(text.c_str(), &end, 10);
  // The first number must run up to the comma and the second to the end of the text. "12,34" gives
  // 12 and 34, while "12 ,34", "12," and "12,34x" are refused. The outputs are written only after
  // both checks.
  if (end != text.c_str() + comma) return false;
  long m = std::strtol(text.c_str() + comma + 1, &end, 10);
  if (end == text.c_str() + comma + 1 || *end) return false;
  *keyId = (int)k;
  *modelId = (int)m;
  return true;
}

// The template ids are set first and replaced only as a pair, so a failed lookup never leaves one
// id from each source.
void SelectVariant(const char* section, const DevOption* devOption, const DeviceOptionTable* options, int* keyId,
                   int* modelId) {
  *keyId = Render().templates.encKeyId;
  *modelId = Render().templates.modelId;
  int k = 0, m = 0;
  if (LookupCodeName(section, ConnectedMachineName(devOption, options), &k, &m)) {
    *keyId = k;
    *modelId = m;
  }
}

}  // namespace

void SelectCipherVariantMode1(const DevOption* devOption, const DeviceOptionTable* options, int* keyId,
                              int* modelId) {
  SelectVariant("CodeNamesAES", devOption, options, keyId, modelId);
}

void SelectCipherVariantMode2(const DevOption* devOption, const DeviceOptionTable* options, int* keyId,
                              int* modelId) {
  SelectVariant("CodeNamesDES", devOption, options, keyId, modelId);
}

int EncryptSecretField(HANDLE printer, BYTE, const DevOption* devOption, const DeviceOptionTable* options, char* text,
                       int capacity) {
  if (!text || capacity <= 0) return 0;
  const FeatureRecord* record = Render().record;
  int mode = record ? record->MachineEncryption : 0;
  if (mode != 1 && mode != 2) return -1;
  int keyId = 0, modelId = 0;
  int n = 0;
  if (mode == 1) {
    SelectCipherVariantMode1(devOption, options, &keyId, &modelId);
    // The extra zero byte keeps the key terminated even when all 73 stored bytes are in use.
    char key[kStoredKeyBytes + 1] = {};
    bool userKey = false;
    if (record->EncryptionKey && devOption && devOption->nEncryptionKey != 0 && devOption->nEncryptionKeyLen > 0 &&
        devOption->nEncryptionKeyLen <= kStoredKeyBytes) {
      std::memcpy(key, devOption->byEncryptionKey, kStoredKeyBytes);
      // Decrypts in place. A failed or empty result leaves userKey false, so the selected key id
      // is used instead.
      int plain = DecryptUiText(printer, key, devOption->nEncryptionKeyLen, kStoredKeyBytes);
      if (plain > 0 && key[0]) userKey = true;
    }
    // A user key goes with key id 0, but the model id still comes from the selected variant.
    n = EncryptUiTextAesWithKey(userKey ? key : nullptr, text, capacity, userKey ? 0 : keyId, modelId);
    // The buffer may hold the plain key, so it is wiped whether or not the key was used.
    WipeSecret(key, sizeof(key));
  } else {
    SelectCipherVariantMode2(devOption, options, &keyId, &modelId);
    n = EncryptUiTextDes(capacity, keyId, modelId, text);
  }
  // A result that fills the buffer gets no terminator, so callers must rely on the returned
  // length.
  if (n > 0 && n < capacity) text[n] = 0;
  return n > 0 ? n : 0;
}
