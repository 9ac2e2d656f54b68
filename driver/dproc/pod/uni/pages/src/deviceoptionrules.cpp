// The Device Option page's rules over the DevOption: the input-tray chain, the tray and
// passphrase answers of the device, and the passphrase the page keeps enciphered.
#include "deviceoptionrules.h"

#include <cstring>
#include <memory>

#include "devicesession.h"
#include "uicipher.h"

namespace {

// InputTrayOptionNumber accepts a key only when this prefix is followed by decimal digits and
// nothing else.
constexpr char kInTrayPrefix[] = "OpInTray";
constexpr size_t kInTrayPrefixLength = sizeof kInTrayPrefix - 1;
// The cipher buffers are one byte longer than this, and the text limit is one less, so a
// passphrase of 72 characters still has a zero behind it.
constexpr int kPassphraseCipherBytes = 73;
constexpr int kPassphraseTextChars = 72;

bool StartsWith(LPCSTR text, LPCSTR prefix, size_t length) {
  return text && std::strncmp(text, prefix, length) == 0;
}

// The position of the option's first value whose key begins with `prefix`, or -1.
LONG FirstValueWithPrefix(const DeviceOptionRow& option, LPCSTR prefix) {
  LONG position = 0;
  for (const OptionRowS144* v = option.values; v && v->head.key[0]; ++v, ++position)
    if (StartsWith(v->head.key, prefix, std::strlen(prefix))) return position;
  return -1;
}

const OptionRowS144* ValueAt(const DeviceOptionRow& option, LONG position) {
  if (position < 0) return nullptr;
  LONG n = 0;
  for (const OptionRowS144* v = option.values; v && v->head.key[0]; ++v, ++n)
    if (n == position) return v;
  return nullptr;
}

bool Empty(const CHAR* answer) { return !answer || !answer[0]; }

}  // namespace

// Returns 0 for any key that is not a numbered input tray, so callers use 0 as "not in the chain".
// "OpInTray12" goes through 1 to 12, while "OpInTray" and "OpInTray2x" both give 0.
int InputTrayOptionNumber(LPCSTR key) {
  if (!StartsWith(key, kInTrayPrefix, kInTrayPrefixLength)) return 0;
  int number = 0;
  const char* p = key + kInTrayPrefixLength;
  if (!*p) return 0;
  for (; *p; ++p) {
    // The size test runs before the multiplication, so a sixth significant digit is refused and
    // the number stays within 99999, well short of overflow.
    if (*p < '0' || *p > '9' || number > 9999) return 0;
    number = number * 10 + (*p - '0');
  }
  return number;
}

// Keeps the installed trays contiguous after one option changes. Setting OpInTray3 to an "Ena"
// value moves trays 1 and 2 to theirs; setting it to something else moves trays 4 and up to "Dis".
// Returns TRUE only if another option moved.
BOOL ApplyTrayChainRule(const DeviceOptionTable* table, DevOption* dev, LONG option) {
  if (!table || !dev || option < 0 || option >= DEVICE_OPTION_SLOTS) return FALSE;
  const DeviceOptionRow* chosen = nullptr;
  for (const DeviceOptionRow* row = table; row->key[0]; ++row)
    if (row->index == option) chosen = row;
  const int number = chosen ? InputTrayOptionNumber(chosen->key) : 0;
  if (!number) return FALSE;
  const OptionRowS144* value = ValueAt(*chosen, dev->nDeviceOptionValue[option]);
  // A stored position outside the value list yields no value and is handled as not installed.
  const bool installed = value && StartsWith(value->head.key, "Ena", 3);
  BOOL moved = FALSE;
  for (const DeviceOptionRow* row = table; row->key[0]; ++row) {
    const int other = InputTrayOptionNumber(row->key);
    if (!other || row->index < 0 || row->index >= DEVICE_OPTION_SLOTS) continue;
    if (installed ? other >= number : other <= number) continue;
    const LONG position = FirstValueWithPrefix(*row, installed ? "Ena" : "Dis");
    // A row lacking the wanted value keeps its setting, and one already there does not count as a
    // move.
    if (position < 0 || dev->nDeviceOptionValue[row->index] == position) continue;
    dev->nDeviceOptionValue[row->index] = position;
    moved = TRUE;
  }
  return moved;
}

BOOL ApplyPageTrayAnswers(const FeatureRecord* record, const MediaTypeLists* lists, const InputTrayRecord* answers,
                          LONG count, DevOption* dev) {
  if (!lists || !answers || !dev) return FALSE;
  if (count > kDeviceInfoTrayRecords) count = kDeviceInfoTrayRecords;
  // This snapshot serves twice: to put back fields the media type excludes, and to detect a change
  // at the end.
  auto kept = std::make_unique<TrayRecord[]>(kDeviceInfoTrayRecords);
  std::memcpy(kept.get(), dev->Tray, sizeof dev->Tray);
  ApplyTrayAnswers(record, lists, answers, count, dev);
  const DevOption& builtIn = BuiltinDevOption();
  const LONG type = record ? record->Dlg_MediaType : 1;
  for (LONG i = 0; i < count; ++i) {
    const InputTrayRecord& a = answers[i];
    TrayRecord& t = dev->Tray[i];
    const TrayRecord& d = builtIn.Tray[i];
    // A blank answer resets its field to the built-in default, whatever ApplyTrayAnswers left
    // there.
    if (Empty(a.size)) t.PaperSize = d.PaperSize;
    if (Empty(a.orientation)) t.PaperDir = d.PaperDir;
    if (Empty(a.mediaType)) t.PaperType = d.PaperType;
    if (Empty(a.weight)) t.PaperWeight = d.PaperWeight;
    if (Empty(a.colour)) t.PaperColor = d.PaperColor;
    if (Empty(a.hole)) t.PaperPrePunched = d.PaperPrePunched;
    // This must follow the blank-answer defaults, since it overrides them: outside types 1 and 4
    // the weight keeps its earlier value, and type 3 keeps colour and punching too.
    if (type != 1 && type != 4) t.PaperWeight = kept[i].PaperWeight;
    if (type == 3) {
      t.PaperColor = kept[i].PaperColor;
      t.PaperPrePunched = kept[i].PaperPrePunched;
    }
    if (!record || !record->MediaPaperProfile) {
      // The whole name is cleared first because the final comparison is bytewise, and leftovers
      // behind a shorter name would read as a change.
      std::memset(t.szTrayPaperName, 0, sizeof t.szTrayPaperName);
      lstrcpynW(t.szTrayPaperName, a.trayName, static_cast<int>(sizeof t.szTrayPaperName / sizeof(WCHAR)));
    }
  }
  return std::memcmp(kept.get(), dev->Tray, sizeof dev->Tray) != 0;
}

// Sets the flag to 1 for a tray whose paper name is empty and to 0 otherwise, so run it after the
// names are updated.
void MarkTraysWithoutPaperName(DevOption* dev) {
  if (!dev) return;
  for (int i = 0; i < kDeviceInfoTrayRecords; ++i) dev->nTraySizeChosen[i] = dev->Tray[i].szTrayPaperName[0] ? 0 : 1;
}

BOOL ReadDeviceKeyAnswer(const OptionRequestBlock* block, DeviceKeyAnswer* answer) {
  if (!block || !answer || !block->keyAnswer || block->keyAnswerLength <= 0) return FALSE;
  VxlkEncryptionSetting setting;
  std::memcpy(&setting, block->keyAnswer, sizeof setting);
  // Zeroing the answer, then copying at most one character less than the key holds, keeps the key
  // terminated.
  std::memset(answer, 0, sizeof *answer);
  answer->type = ParseEncryptionSettingType(setting.type);
  for (size_t i = 0; i < sizeof answer->key - 1 && i < sizeof setting.passphrase && setting.passphrase[i]; ++i)
    answer->key[i] = setting.passphrase[i];
  // Only the local copy is wiped; the passphrase stays readable in answer->key for the caller.
  WipeSecret(&setting, sizeof setting);
  return TRUE;
}

void ReadStoredPassphrase(HANDLE printer, const DevOption* dev, char* text, int room) {
  if (!text || room <= 0) return;
  // Clearing the output first means a missing DevOption, a zero length or a failed decryption all
  // leave an empty string.
  std::memset(text, 0, static_cast<size_t>(room));
  if (!dev) return;
  char buffer[kPassphraseCipherBytes + 1] = {};
  int length = dev->nEncryptionKeyLen;
  if (length <= 0) return;
  if (length > kPassphraseCipherBytes) length = kPassphraseCipherBytes;
  std::memcpy(buffer, dev->byEncryptionKey, sizeof dev->byEncryptionKey);
  if (DecryptUiText(printer, buffer, length, kPassphraseCipherBytes) > 0) {
    // Caps the decrypted text at 72 characters before it is copied as a string, and the copy
    // shortens it further if room is smaller.
    buffer[kPassphraseCipherBytes - 1] = 0;
    lstrcpynA(text, buffer, room);
  }
  WipeSecret(buffer, sizeof buffer);
}

// Enciphers in place in a local buffer and returns the stored length. Empty text, or a failed
// encryption, leaves length 0, which ReadStoredPassphrase reads back as no passphrase.
int StorePagePassphrase(HANDLE printer, const char* text, DevOption* dev) {
  if (!dev) return 0;
  char buffer[kPassphraseCipherBytes + 1] = {};
  for (int i = 0; text && i < kPassphraseTextChars && text[i]; ++i) buffer[i] = text[i];
  // The old cipher bytes go before the new ones arrive, so a shorter result leaves no remains and
  // a failure does not keep the previous passphrase.
  std::memset(dev->byEncryptionKey, 0, sizeof dev->byEncryptionKey);
  dev->nEncryptionKeyLen = 0;
  int length = buffer[0] ? EncryptUiText(printer, buffer, kPassphraseCipherBytes) : 0;
  if (length < 0) length = 0;
  if (length > kPassphraseCipherBytes) length = kPassphraseCipherBytes;
  std::memcpy(dev->byEncryptionKey, buffer, static_cast<size_t>(length));
  dev->nEncryptionKeyLen = static_cast<int16_t>(length);
  WipeSecret(buffer, sizeof buffer);
  return length;
}

BOOL StoredPassphraseDiffers(HANDLE printer, const DevOption* dev, const char* deviceKey) {
  char stored[kPassphraseCipherBytes] = {};
  ReadStoredPassphrase(printer, dev, stored, sizeof stored);
  // A null device key compares as empty, so it matches when nothing is stored. A stored passphrase
  // that cannot be decrypted also reads as empty and therefore differs from any non-empty key.
  const char* key = deviceKey ? deviceKey : "";
  const BOOL differs = lstrlenA(stored) != lstrlenA(key) || lstrcmpiA(stored, key) != 0;
  WipeSecret(stored, sizeof stored);
  return differs;
}
