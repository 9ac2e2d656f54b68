// Stored layouts of the authentication store and the middle-server records (byte-packed,
// little-endian; texts of the personal-information records are UTF-16, those of the middle
// server narrow UTF-8). A cipher field holds the UI cipher's bytes; its 16-bit length lies beside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

#pragma pack(push, 1)

// The personal information as it travels between the private block and the registry; also the
// per-job value "UserSettingInfo".
struct PersonalInfoRecord {
  BYTE userKind;  // 0 public user, 1 recipient user
  BYTE pad1;
  WCHAR userName[81];
  BYTE userPass[81];
  BYTE pad245;
  int16_t userPassLen;
  WCHAR departmentName[13];
  BYTE departmentPass[73];
  BYTE pad347;
  int16_t departmentPassLen;
  int16_t authServerNumber;  // 1 to 20
  WCHAR securePrintId[17];
  BYTE securePrintPass[73];
  BYTE pad459;
  int16_t securePrintPassLen;
  BYTE passCopyPass[73];
  BYTE pad535;
  int16_t passCopyPassLen;
  BYTE outputMethod;  // 3 is secure print
  BYTE pad539;
  WCHAR boxFileName[31];
  WCHAR boxNumber[17];
  BYTE reserved;  // 0 when loaded from the store
  BYTE hddSave;
  BYTE popupDocNameDlg;
  BYTE zero[301];
};
static_assert(sizeof(PersonalInfoRecord) == 940);
static_assert(offsetof(PersonalInfoRecord, userName) == 2);
static_assert(offsetof(PersonalInfoRecord, userPass) == 164);
static_assert(offsetof(PersonalInfoRecord, userPassLen) == 246);
static_assert(offsetof(PersonalInfoRecord, departmentName) == 248);
static_assert(offsetof(PersonalInfoRecord, departmentPass) == 274);
static_assert(offsetof(PersonalInfoRecord, departmentPassLen) == 348);
static_assert(offsetof(PersonalInfoRecord, authServerNumber) == 350);
static_assert(offsetof(PersonalInfoRecord, securePrintId) == 352);
static_assert(offsetof(PersonalInfoRecord, securePrintPass) == 386);
static_assert(offsetof(PersonalInfoRecord, securePrintPassLen) == 460);
static_assert(offsetof(PersonalInfoRecord, passCopyPass) == 462);
static_assert(offsetof(PersonalInfoRecord, passCopyPassLen) == 536);
static_assert(offsetof(PersonalInfoRecord, outputMethod) == 538);
static_assert(offsetof(PersonalInfoRecord, boxFileName) == 540);
static_assert(offsetof(PersonalInfoRecord, boxNumber) == 602);
static_assert(offsetof(PersonalInfoRecord, reserved) == 636);
static_assert(offsetof(PersonalInfoRecord, hddSave) == 637);
static_assert(offsetof(PersonalInfoRecord, popupDocNameDlg) == 638);

// The per-job value "UserAuth".
struct UserAuthRecord {
  BYTE userKind;
  WCHAR userName[81];
  BYTE userPass[81];
  int16_t userPassLen;
  WCHAR departmentName[13];
  BYTE departmentPass[73];
  int16_t departmentPassLen;
  int16_t authServerNumber;
  WCHAR treeOrDomain[81];
  WCHAR expenseCode[9];
  BYTE expenseCodePass[73];
  int16_t expenseCodePassLen;
  BYTE zero[299];
};
static_assert(sizeof(UserAuthRecord) == 903);
static_assert(offsetof(UserAuthRecord, userPass) == 163);
static_assert(offsetof(UserAuthRecord, userPassLen) == 244);
static_assert(offsetof(UserAuthRecord, departmentName) == 246);
static_assert(offsetof(UserAuthRecord, departmentPass) == 272);
static_assert(offsetof(UserAuthRecord, departmentPassLen) == 345);
static_assert(offsetof(UserAuthRecord, authServerNumber) == 347);
static_assert(offsetof(UserAuthRecord, treeOrDomain) == 349);
static_assert(offsetof(UserAuthRecord, expenseCode) == 511);
static_assert(offsetof(UserAuthRecord, expenseCodePass) == 529);
static_assert(offsetof(UserAuthRecord, expenseCodePassLen) == 602);

// A choice list of the middle-server setting: a count (at most 20) and 20 items.
struct MsChoiceItem {
  char value[32];
  char display[136];
};
struct MsChoiceList {
  BYTE count;
  MsChoiceItem items[20];
};
static_assert(sizeof(MsChoiceItem) == 168);
static_assert(sizeof(MsChoiceList) == 3361);
constexpr int kMsChoiceMax = 20;

// One field definition of the middle-server setting record (9,028 bytes).
struct MsFieldDefinition {
  BYTE flag;               // 0
  char label[64];          // 1: text A, the caption
  char textB[256];         // 65
  char id[32];             // 321: text C, the field id
  BYTE displayMode;        // 353: byte D; 2 hidden
  BYTE inputMode;          // 354: byte E; 1 optional, 2 hidden, 3 required, 4 read-only
  char textF[8];           // 355
  BYTE kind;               // 363: 1 to 10
  struct {                 // 364: kind 1, text
    char text[256];
    BYTE style, rule, minLength, extra;
  } k1;
  struct {                 // 624: kind 2, number
    int32_t value;
    BYTE style, extra;
    BYTE unused[2];
    int32_t minimum, maximum;
  } k2;
  struct {                 // 640: kind 3, yes/no
    BYTE value;
    char first[32], second[32];
  } k3;
  BYTE pad705;
  struct {                 // 706: kind 4, date and time
    int16_t year;
    char month[8], day[8], hour[8], minute[8], tzHours[8], tzMinutes[8];
    BYTE layout, emptyUntilAnswered;
  } k4;
  struct {                 // 758: kind 5, fixed message
    char text[256];
  } k5;
  struct {                 // 1014: kind 6, list
    char value[32];
    BYTE extra;
    MsChoiceList list;
  } k6;
  struct {                 // 4408: kind 7
    BYTE first;
    char texts[20][32];
    BYTE second;
    MsChoiceList list;
  } k7;
  struct Text9 {           // 8411 (kind 9), 8719 (kind 10)
    char text[256];
    BYTE style;
    char text32[32];
    char text16[16];
    BYTE rule, minLength, extra;
  } k9, k10;
  BYTE tail;
};
static_assert(sizeof(MsFieldDefinition) == 9028);
static_assert(offsetof(MsFieldDefinition, k1) == 364);
static_assert(offsetof(MsFieldDefinition, k2) == 624);
static_assert(offsetof(MsFieldDefinition, k3) == 640);
static_assert(offsetof(MsFieldDefinition, k4) == 706);
static_assert(offsetof(MsFieldDefinition, k5) == 758);
static_assert(offsetof(MsFieldDefinition, k6) == 1014);
static_assert(offsetof(MsFieldDefinition, k7) == 4408);
static_assert(offsetof(MsFieldDefinition, k9) == 8411);
static_assert(offsetof(MsFieldDefinition, k10) == 8719);

constexpr int kMsSettingFieldSlots = 100;
// The middle-server setting record the device library fills (903,772 bytes).
struct MsSettingRecord {
  char header[32];  // model name
  int16_t count;
  BYTE pad34[2];
  MsFieldDefinition fields[kMsSettingFieldSlots];
  char trailer[936];  // closing text (48 bytes read), carried into the input record (32 bytes)
};
static_assert(sizeof(MsSettingRecord) == 903772);
static_assert(offsetof(MsSettingRecord, fields) == 36);
static_assert(offsetof(MsSettingRecord, trailer) == 902836);

// One answer of the middle-server input record (440 bytes). value holds the ciphers by kind:
//   1, 5, 9, 10  cipher (capacity 401) at 36, length at 438
//   2, 3         cipher (capacity 17) at 36, length at 54
//   4            layout at 36; year, month, day, hour, minute, tz hours, tz minutes: ciphers
//                (capacity 17) at 37, 56, 76, 96, 116, 136, 156 with lengths at 54, 74, ..., 174
//   6            cipher (capacity 33) at 36, length at 70, matched flag at 72
struct InterimUiEntry {
  char id[32];
  BYTE kind;
  BYTE pad33[3];
  BYTE value[404];
};
static_assert(sizeof(InterimUiEntry) == 440);

constexpr int kInterimEntries = 10;
// The middle-server input record (4,472 bytes): "InterimUI", "InterimUITmp",
// "UserAuth_MiddleServer".
struct InterimUiRecord {
  DWORD revision;
  char header[32];
  uint16_t count;
  uint16_t zero;
  InterimUiEntry entries[kInterimEntries];
  BYTE trailer[32];
};
static_assert(sizeof(InterimUiRecord) == 4472);
static_assert(offsetof(InterimUiRecord, count) == 36);
static_assert(offsetof(InterimUiRecord, entries) == 40);
static_assert(offsetof(InterimUiRecord, trailer) == 4440);

// The cached, enciphered copy of the middle-server setting ("ControlInfo", 54,752 bytes).
struct ControlInfoEntry {
  BYTE flag;
  BYTE textA[81];
  uint16_t textALen;
  BYTE textB[273];
  BYTE pad357;
  uint16_t textBLen;
  BYTE textC[49];
  BYTE pad409;
  uint16_t textCLen;
  BYTE byteD;
  BYTE zero413;
  BYTE textF[17];
  BYTE pad431;
  uint16_t textFLen;
  BYTE byteE;
  BYTE kind;
  BYTE payload[5028];
};
static_assert(sizeof(ControlInfoEntry) == 5464);
static_assert(offsetof(ControlInfoEntry, textALen) == 82);
static_assert(offsetof(ControlInfoEntry, textB) == 84);
static_assert(offsetof(ControlInfoEntry, textBLen) == 358);
static_assert(offsetof(ControlInfoEntry, textC) == 360);
static_assert(offsetof(ControlInfoEntry, textCLen) == 410);
static_assert(offsetof(ControlInfoEntry, byteD) == 412);
static_assert(offsetof(ControlInfoEntry, textF) == 414);
static_assert(offsetof(ControlInfoEntry, textFLen) == 432);
static_assert(offsetof(ControlInfoEntry, byteE) == 434);
static_assert(offsetof(ControlInfoEntry, kind) == 435);
static_assert(offsetof(ControlInfoEntry, payload) == 436);

struct ControlInfoRecord {
  char magic[4];  // "ZVCI"
  DWORD zero4;
  double version;  // 50.1
  DWORD revision;
  char modelName[32];
  int16_t count;
  uint16_t zero54;
  ControlInfoEntry entries[10];
  BYTE closing[50];
  uint16_t closingLen;
  DWORD zero54748;
};
static_assert(sizeof(ControlInfoRecord) == 54752);
static_assert(offsetof(ControlInfoRecord, revision) == 16);
static_assert(offsetof(ControlInfoRecord, modelName) == 20);
static_assert(offsetof(ControlInfoRecord, count) == 52);
static_assert(offsetof(ControlInfoRecord, entries) == 56);
static_assert(offsetof(ControlInfoRecord, closing) == 54696);
static_assert(offsetof(ControlInfoRecord, closingLen) == 54746);

#pragma pack(pop)
