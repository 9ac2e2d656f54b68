// The device-information cache: packing the middle-server setting into the enciphered
// "ControlInfo" record and back, and its flags.
#include "controlinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "authstore.h"
#include "storevalues.h"
#include "uicipher.h"

namespace {

// UnpackControlInfo and LoadControlInfo both compare these four bytes, along with the version,
// before they trust anything else in the record.
constexpr char kMagic[4] = {'Z', 'V', 'C', 'I'};

// The longest plain text a slot carries is its whole 16-byte blocks less one byte: 49 gives 47,
// 145 gives 143, 401 gives 399. Below 16 it is zero.
size_t AesCarries(int capacity) { return capacity >= 16 ? static_cast<size_t>(capacity / 16 * 16 - 1) : 0; }

// One enciphered text: the slot at `slot` of `capacity` bytes with its 16-bit length at `length`.
struct Slot {
  // Points into the caller's record or entry; the slot owns nothing.
  BYTE* at;
  int capacity;
  // A byte pointer, read and written with memcpy, so the length may sit at an odd address.
  BYTE* length;
};

// Copies at most the source field (and what the slot's cipher carries) and enciphers it.
void Put(HANDLE printer, Slot s, const char* source, size_t sourceSize, size_t copyLimit) {
  // Clearing the whole slot first leaves no bytes of an earlier, longer text behind the new one.
  std::memset(s.at, 0, s.capacity);
  // A source field may be filled to its last byte without a terminator, so the scan stops at
  // sourceSize.
  size_t n = strnlen(source, sourceSize);
  // The smaller limit wins: a copyLimit of 48 with a 49-byte slot allows 47 bytes.
  size_t limit = copyLimit < AesCarries(s.capacity) ? copyLimit : AesCarries(s.capacity);
  if (n > limit) {
    // source[n] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
    // back, so a two-byte character at 46 and 47 with a limit of 47 is left out whole and 46 bytes
    // are copied.
    n = limit;
    while (n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(s.at, source, n);
  int cipher = EncryptUiTextAes(printer, reinterpret_cast<char*>(s.at), s.capacity);
  // What is stored is the cipher length, not the text length. A result of zero or less is stored
  // as 0, which Get reads as empty.
  uint16_t stored = static_cast<uint16_t>(cipher > 0 ? cipher : 0);
  std::memcpy(s.length, &stored, sizeof stored);
}

// Numbers are enciphered as decimal text through Put. 24 bytes hold the longest long long, 20
// characters with its sign, and the terminator.
void PutNumber(HANDLE printer, Slot s, long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  Put(printer, s, text, sizeof text, sizeof text);
}

// Deciphers the slot and copies at most `limit` characters into dest (zeroed first, `destSize`
// bytes). A length above the slot or a damaged cipher reads as empty.
void Get(HANDLE printer, Slot s, char* dest, size_t destSize, size_t limit) {
  std::memset(dest, 0, destSize);
  uint16_t length = 0;
  std::memcpy(&length, s.length, sizeof length);
  // Deciphering overwrites its buffer, so it runs on this copy. The buffer must be at least as
  // large as the largest slot, 401 bytes here; a larger slot needs a larger buffer.
  char work[404];
  std::memcpy(work, s.at, s.capacity);
  int plain = length ? DecryptUiTextAes(printer, work, length, s.capacity) : 0;
  size_t n = plain > 0 ? static_cast<size_t>(plain) : 0;
  if (n > limit) n = limit;
  // Leaves the last zeroed byte of dest in place as the terminator, whatever limit the caller
  // passed.
  if (n > destSize - 1) n = destSize - 1;
  std::memcpy(dest, work, n);
  // The work buffer holds plain text and would otherwise stay on the stack.
  WipeSecret(work, sizeof work);
}

// An empty slot reads as 0, because strtoll finds no digits in the empty text.
long long GetNumber(HANDLE printer, Slot s) {
  char text[24];
  Get(printer, s, text, sizeof text, sizeof text - 1);
  return std::strtoll(text, nullptr, 10);
}

// Both offsets count from the same base: At(item, 52, 145, 198) covers bytes 52 to 196 with its
// length at 198 and 199.
Slot At(BYTE* base, int offset, int capacity, int lengthOffset) {
  return {base + offset, capacity, base + lengthOffset};
}

// Enciphered choice list: count, then items of 200 bytes from offset 2.
void PackList(HANDLE printer, const MsChoiceList& list, BYTE* out) {
  int count = list.count > kMsChoiceMax ? kMsChoiceMax : list.count;
  out[0] = static_cast<BYTE>(count);
  for (int i = 0; i < count; ++i) {
    // Within an item the value takes bytes 0 to 48 with its length at 50, and the display text 52
    // to 196 with its length at 198. Item 1 therefore starts at 202.
    BYTE* item = out + 2 + 200 * i;
    Put(printer, At(item, 0, 49, 50), list.items[i].value, 32, 48);
    Put(printer, At(item, 52, 145, 198), list.items[i].display, 136, 144);
  }
}

// The count byte comes from the stored record and can be as high as 255, so it is clamped again
// here before it indexes the items.
void UnpackList(HANDLE printer, BYTE* in, MsChoiceList* list) {
  int count = in[0] > kMsChoiceMax ? kMsChoiceMax : in[0];
  list->count = static_cast<BYTE>(count);
  for (int i = 0; i < count; ++i) {
    BYTE* item = in + 2 + 200 * i;
    Get(printer, At(item, 0, 49, 50), list->items[i].value, 32, 31);
    // Up to 136 bytes are packed but at most 127 come back, so a longer display text returns
    // shortened.
    Get(printer, At(item, 52, 145, 198), list->items[i].display, 136, 127);
  }
}

// Offsets in the common part count from the start of the entry, those in the switch from its
// payload. UnpackEntry repeats the same numbers, so a layout change must be made in both, and
// records already stored keep the old layout unless the version changes.
void PackEntry(HANDLE printer, const MsFieldDefinition& d, ControlInfoEntry* e) {
  BYTE* base = reinterpret_cast<BYTE*>(e);
  e->flag = d.flag;
  Put(printer, At(base, 1, 81, 82), d.label, sizeof d.label, 80);
  Put(printer, At(base, 84, 273, 358), d.textB, sizeof d.textB, 272);
  Put(printer, At(base, 360, 49, 410), d.id, sizeof d.id, 48);
  e->byteD = d.displayMode;
  // Clears the 17-byte slot, the gap after it and the length at 432 and 433.
  std::memset(base + 414, 0, 20);
  Put(printer, At(base, 414, 17, 432), d.textF, sizeof d.textF, 16);
  e->byteE = d.inputMode;
  e->kind = d.kind;
  BYTE* p = e->payload;
  // The kind decides which block of the definition is read. A kind without a case writes no
  // payload, which then keeps the zeros set by PackControlInfo.
  switch (d.kind) {
    case 1:
      Put(printer, At(p, 0, 401, 402), d.k1.text, sizeof d.k1.text, 400);
      p[404] = d.k1.style;
      p[405] = d.k1.rule;
      p[406] = d.k1.minLength;
      p[407] = d.k1.extra;
      break;
    case 2:
      PutNumber(printer, At(p, 0, 33, 34), d.k2.value);
      p[36] = d.k2.style;
      p[37] = d.k2.extra;
      // The bounds are stored as raw four-byte values, not enciphered text, and memcpy makes their
      // alignment irrelevant.
      std::memcpy(p + 40, &d.k2.minimum, 4);
      std::memcpy(p + 44, &d.k2.maximum, 4);
      break;
    case 3:
      PutNumber(printer, At(p, 0, 17, 18), d.k3.value);
      Put(printer, At(p, 20, 49, 70), d.k3.first, 32, 48);
      Put(printer, At(p, 72, 49, 122), d.k3.second, 32, 48);
      break;
    case 4: {
      int16_t year = 0;
      std::memcpy(&year, &d.k4.year, sizeof year);
      PutNumber(printer, At(p, 0, 17, 18), year);
      const char* texts[] = {d.k4.month, d.k4.day, d.k4.hour, d.k4.minute, d.k4.tzHours, d.k4.tzMinutes};
      // The six parts follow the year in steps of 20: month at 20 with its length at 38, up to
      // tzMinutes at 120 with its length at 138. Byte 140 is the first one free.
      for (int i = 0; i < 6; ++i) Put(printer, At(p, 20 * (i + 1), 17, 20 * (i + 1) + 18), texts[i], 8, 16);
      p[140] = d.k4.layout;
      p[141] = d.k4.emptyUntilAnswered;
      break;
    }
    case 5:
      Put(printer, At(p, 0, 401, 402), d.k5.text, sizeof d.k5.text, 400);
      break;
    case 6:
      Put(printer, At(p, 0, 49, 50), d.k6.value, 32, 48);
      p[52] = d.k6.extra;
      PackList(printer, d.k6.list, p + 54);
      break;
    case 7:
      p[0] = d.k7.first;
      // Here the lengths stand together behind the texts: text 19 fills 932 to 980, and the twenty
      // lengths run from 982 to 1021, just before the byte at 1022.
      for (int i = 0; i < 20; ++i) Put(printer, At(p, 1 + 49 * i, 49, 982 + 2 * i), d.k7.texts[i], 32, 48);
      p[1022] = d.k7.second;
      PackList(printer, d.k7.list, p + 1024);
      break;
    case 9:
    case 10: {
      const MsFieldDefinition::Text9& k = d.kind == 9 ? d.k9 : d.k10;
      Put(printer, At(p, 0, 401, 402), k.text, sizeof k.text, 400);
      p[404] = k.style;
      // 88 bytes from 406 reach to 493, covering both short slots and their lengths, and stop just
      // before the rule byte at 494.
      std::memset(p + 406, 0, 88);
      Put(printer, At(p, 406, 49, 456), k.text32, sizeof k.text32, 48);
      Put(printer, At(p, 458, 33, 492), k.text16, sizeof k.text16, 32);
      p[494] = k.rule;
      p[495] = k.minLength;
      p[496] = k.extra;
      break;
    }
    default:
      break;
  }
}

// Mirrors PackEntry, with tighter limits on the longer texts: a label is packed with up to 79
// bytes and read back with up to 63. A kind without a case leaves its block as the caller cleared
// it.
void UnpackEntry(HANDLE printer, ControlInfoEntry* e, MsFieldDefinition* d) {
  BYTE* base = reinterpret_cast<BYTE*>(e);
  d->flag = e->flag;
  Get(printer, At(base, 1, 81, 82), d->label, sizeof d->label, 63);
  Get(printer, At(base, 84, 273, 358), d->textB, sizeof d->textB, 255);
  Get(printer, At(base, 360, 49, 410), d->id, sizeof d->id, 31);
  d->displayMode = e->byteD;
  Get(printer, At(base, 414, 17, 432), d->textF, sizeof d->textF, 7);
  d->inputMode = e->byteE;
  d->kind = e->kind;
  BYTE* p = e->payload;
  switch (e->kind) {
    case 1:
      Get(printer, At(p, 0, 401, 402), d->k1.text, sizeof d->k1.text, 255);
      d->k1.style = p[404];
      d->k1.rule = p[405];
      d->k1.minLength = p[406];
      d->k1.extra = p[407];
      break;
    case 2: {
      int32_t value = static_cast<int32_t>(GetNumber(printer, At(p, 0, 33, 34)));
      std::memcpy(&d->k2.value, &value, 4);
      d->k2.style = p[36];
      d->k2.extra = p[37];
      std::memcpy(&d->k2.minimum, p + 40, 4);
      std::memcpy(&d->k2.maximum, p + 44, 4);
      break;
    }
    case 3:
      // Normalised on reading: a stored 5 or -1 comes back as 1.
      d->k3.value = GetNumber(printer, At(p, 0, 17, 18)) != 0 ? 1 : 0;
      Get(printer, At(p, 20, 49, 70), d->k3.first, 32, 31);
      Get(printer, At(p, 72, 49, 122), d->k3.second, 32, 31);
      break;
    case 4: {
      int16_t year = static_cast<int16_t>(GetNumber(printer, At(p, 0, 17, 18)));
      std::memcpy(&d->k4.year, &year, sizeof year);
      char* texts[] = {d->k4.month, d->k4.day, d->k4.hour, d->k4.minute, d->k4.tzHours, d->k4.tzMinutes};
      for (int i = 0; i < 6; ++i) Get(printer, At(p, 20 * (i + 1), 17, 20 * (i + 1) + 18), texts[i], 8, 7);
      d->k4.layout = p[140];
      d->k4.emptyUntilAnswered = p[141];
      break;
    }
    case 5:
      Get(printer, At(p, 0, 401, 402), d->k5.text, sizeof d->k5.text, 255);
      break;
    case 6:
      Get(printer, At(p, 0, 49, 50), d->k6.value, 32, 31);
      d->k6.extra = p[52];
      UnpackList(printer, p + 54, &d->k6.list);
      break;
    case 7:
      d->k7.first = p[0];
      for (int i = 0; i < 20; ++i) Get(printer, At(p, 1 + 49 * i, 49, 982 + 2 * i), d->k7.texts[i], 32, 31);
      d->k7.second = p[1022];
      UnpackList(printer, p + 1024, &d->k7.list);
      break;
    case 9:
    case 10: {
      MsFieldDefinition::Text9& k = e->kind == 9 ? d->k9 : d->k10;
      Get(printer, At(p, 0, 401, 402), k.text, sizeof k.text, 255);
      k.style = p[404];
      Get(printer, At(p, 406, 49, 456), k.text32, sizeof k.text32, 31);
      Get(printer, At(p, 458, 33, 492), k.text16, sizeof k.text16, 15);
      k.rule = p[494];
      k.minLength = p[495];
      k.extra = p[496];
      break;
    }
    default:
      break;
  }
}

// The number of entries really packed: -1 gives 0 and 14 gives 10. The record's count field keeps
// the unclamped value, so both directions must go through this function.
int PackedCount(int16_t count) { return count <= 0 ? 0 : count > 10 ? 10 : count; }

}  // namespace

// The setting must not be null; SaveControlInfo checks that first. The record may be
// uninitialised, since it is cleared as a whole, which also zeroes the entries beyond the count.
void PackControlInfo(HANDLE printer, DWORD revision, const MsSettingRecord* setting, ControlInfoRecord* record) {
  std::memset(record, 0, sizeof *record);
  double version = kControlInfoVersion;
  std::memcpy(&record->version, &version, sizeof version);
  record->revision = revision;
  std::memcpy(record->magic, kMagic, 4);
  std::memcpy(record->modelName, setting->header, strnlen(setting->header, 31));
  record->count = setting->count;
  int count = PackedCount(setting->count);
  for (int i = 0; i < count; ++i) PackEntry(printer, setting->fields[i], &record->entries[i]);
  BYTE* closing = record->closing;
  Put(printer, {closing, 49, reinterpret_cast<BYTE*>(&record->closingLen)}, setting->trailer, 48, 48);
}

BOOL UnpackControlInfo(HANDLE printer, const ControlInfoRecord* stored, MsSettingRecord* setting) {
  double version = 0;
  std::memcpy(&version, &stored->version, sizeof version);
  // The version must match exactly. The setting is still untouched at this point, so a refused
  // record leaves the caller's data as it was.
  if (std::memcmp(stored->magic, kMagic, 4) != 0 || version != kControlInfoVersion) return FALSE;
  // Deciphering works in place on a copy; the stored record stays as it was.
  auto record = std::unique_ptr<ControlInfoRecord>(new (std::nothrow) ControlInfoRecord(*stored));
  if (!record) return FALSE;
  std::memset(setting->header, 0, sizeof setting->header);
  std::memcpy(setting->header, record->modelName, strnlen(record->modelName, 31));
  // Clears everything from count up to the trailer in one go, so fields beyond the unpacked
  // entries are zero. This relies on the member order of MsSettingRecord.
  std::memset(&setting->count, 0, offsetof(MsSettingRecord, trailer) - offsetof(MsSettingRecord, count));
  setting->count = record->count;
  int count = PackedCount(record->count);
  for (int i = 0; i < count; ++i) UnpackEntry(printer, &record->entries[i], &setting->fields[i]);
  std::memset(setting->trailer, 0, sizeof setting->trailer);
  Get(printer, {record->closing, 49, reinterpret_cast<BYTE*>(&record->closingLen)}, setting->trailer, 32, 31);
  WipeSecret(record.get(), sizeof *record);
  return TRUE;
}

BOOL SaveControlInfo(HANDLE printer, LPCWSTR company, DWORD revision, const MsSettingRecord* setting) {
  if (!setting) return FALSE;
  auto record = std::unique_ptr<ControlInfoRecord>(new (std::nothrow) ControlInfoRecord);
  HKEY key = nullptr;
  // The allocation is tested first, so no key is left open when it fails.
  if (!record || !OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  PackControlInfo(printer, revision, setting, record.get());
  bool ok = authstore::WriteValue(key, u"ControlInfo", REG_BINARY, record.get(), sizeof *record);
  RegCloseKey(key);
  return ok;
}

// With a null setting this tests whether a record of the right size, magic and version exists,
// without deciphering it.
BOOL LoadControlInfo(HANDLE printer, LPCWSTR company, MsSettingRecord* setting) {
  auto record = std::unique_ptr<ControlInfoRecord>(new (std::nothrow) ControlInfoRecord);
  HKEY key = nullptr;
  if (!record || !OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  bool read = authstore::ReadExactValue(key, u"ControlInfo", record.get(), sizeof *record);
  RegCloseKey(key);
  if (!read) return FALSE;
  double version = 0;
  std::memcpy(&version, &record->version, sizeof version);
  if (std::memcmp(record->magic, kMagic, 4) != 0 || version != kControlInfoVersion) {
    // A record of another format also drops the renewal flag; the record itself stays in the
    // store.
    DeleteMiddleServerRenewalFlag(printer, company);
    return FALSE;
  }
  return setting ? UnpackControlInfo(printer, record.get(), setting) : TRUE;
}

void DeleteControlInfo(HANDLE printer, LPCWSTR company) {
  HKEY key = nullptr;
  if (!OpenMiddleServerSettingKey(printer, company, &key)) return;
  RegDeleteValueW(key, u"ControlInfo");
  RegCloseKey(key);
}

// These five pass their arguments on unchanged and do not touch the ControlInfo record, so
// DeleteControlInfo leaves the flags alone.
BOOL SetResetFlag(HANDLE p, LPCWSTR c, DWORD v) { return WriteMiddleServerResetFlag(p, c, v); }
BOOL GetResetFlag(HANDLE p, LPCWSTR c, DWORD* v) { return ReadMiddleServerResetFlag(p, c, v); }
BOOL GetRenewalFlag(HANDLE p, LPCWSTR c, DWORD* v) { return ReadMiddleServerRenewalFlag(p, c, v); }
BOOL SetRenewalFlag(HANDLE p, LPCWSTR c, DWORD v) { return WriteMiddleServerRenewalFlag(p, c, v); }
void DeleteRenewalFlag(HANDLE p, LPCWSTR c) { DeleteMiddleServerRenewalFlag(p, c); }
