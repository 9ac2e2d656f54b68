/*
 * Holds the constant data that steers the SNMP requests: which OID to ask, how to compare the
 * answer and which keyword or code results. Option rows point to candidate lists that are tried in
 * order, while the overlay and profile records name table columns and the codes accepted in them.
 * The request code joins a row or instance suffix to these column OIDs before each GET. Everything
 * is built at compile time and reached through the accessors at the end.
 */
#include "mibtables.h"

namespace {

#define SYS_OBJECT_ID ".1.3.6.1.2.1.1.2"
#define HR_STORAGE_SIZE ".1.3.6.1.2.1.25.2.3.1.5"
#define HR_STORAGE_TYPE ".1.3.6.1.2.1.25.2.3.1.2"
#define PRT_INPUT_TYPE ".1.3.6.1.2.1.43.8.2.1.2"
#define PRT_DUPLEX ".1.3.6.1.2.1.43.13.4.1.2"
#define PRIVATE_OUT_TRAY ".1.3.6.1.4.1.47152.1.1.1.5.6.3.1.5"
#define STORAGE_FLASH "1.3.6.1.2.1.25.2.1.5"
#define STORAGE_DISK "1.3.6.1.2.1.25.2.1.4"

// Both candidates read the same object and differ only in the expected OID; a device with another
// one gets no machine keyword, as there is no default row.
constexpr OptionProbeCandidate kMachine[] = {
    {"OpMachine1", SYS_OBJECT_ID, ".0", PROBE_OID, ".1.3.6.1.4.1.47152.1.1.1.1.1.10.1.1"},
    {"OpMachine2", SYS_OBJECT_ID, ".0", PROBE_OID, ".1.3.6.1.4.1.47152.1.1.1.1.1.11.1.1"},
};
// All eight candidates ask the same cell, so a match on "1024" takes eight GETs. Any other number
// gives no keyword.
constexpr OptionProbeCandidate kMemory[] = {
    {"128MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "128"},   {"256MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "256"},
    {"384MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "384"},   {"512MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "512"},
    {"640MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "640"},   {"768MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "768"},
    {"896MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "896"},   {"1024MB", HR_STORAGE_SIZE, ".1", PROBE_INTEGER, "1024"},
};
// The order sets the priority: flash in storage row 3 or 5 is found before flash in row 2 or 4.
// With flash in rows 2 and 3 the result is "EnaOpMemoryCard1COK". With none in rows 2 to 5 the
// last row gives "DisOpMemoryCard1".
constexpr OptionProbeCandidate kMemoryCard[] = {
    {"EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".3", PROBE_OID, STORAGE_FLASH},
    {"EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".5", PROBE_OID, STORAGE_FLASH},
    {"EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".2", PROBE_OID, STORAGE_FLASH},
    {"EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".4", PROBE_OID, STORAGE_FLASH},
    {"EnaOpMemoryCard1", HR_STORAGE_TYPE, ".2", PROBE_OID, STORAGE_FLASH},
    {"EnaOpMemoryCard1", HR_STORAGE_TYPE, ".3", PROBE_OID, STORAGE_FLASH},
    {"DisOpMemoryCard1", "", "", PROBE_EXISTS, ""},
};
constexpr OptionProbeCandidate kHdd[] = {
    {"EnaOpHDD", HR_STORAGE_TYPE, ".2", PROBE_OID, STORAGE_DISK},
    {"DisOpHDD", "", "", PROBE_EXISTS, ""},
};
// The suffix is device 1, input 2. An error status for that row means that the tray is absent, and
// the default row answers; the tray's type itself is not compared.
constexpr OptionProbeCandidate kInTray2[] = {{"EnaOpInTray2", PRT_INPUT_TYPE, ".1.2", PROBE_EXISTS, ""},
                                             {"DisOpInTray2", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kInTray3[] = {{"EnaOpInTray3", PRT_INPUT_TYPE, ".1.3", PROBE_EXISTS, ""},
                                             {"DisOpInTray3", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kInTray4[] = {{"EnaOpInTray4", PRT_INPUT_TYPE, ".1.4", PROBE_EXISTS, ""},
                                             {"DisOpInTray4", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kInTray5[] = {{"EnaOpInTray5", PRT_INPUT_TYPE, ".1.5", PROBE_EXISTS, ""},
                                             {"DisOpInTray5", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kDuplex[] = {{"EnaOpDuplex", PRT_DUPLEX, ".1.2", PROBE_EXISTS, ""},
                                            {"DisOpDuplex", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kOutTray1[] = {{"EnaOpOutTray1", PRIVATE_OUT_TRAY, ".1", PROBE_INTEGER, "11"},
                                              {"DisOpOutTray1", "", "", PROBE_EXISTS, ""}};
// With a default row alone, this output tray and the two after it are reported as disabled without
// asking the device.
constexpr OptionProbeCandidate kOutTray2[] = {{"DisOpOutTray2", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kOutTray3[] = {{"DisOpOutTray3", "", "", PROBE_EXISTS, ""}};
constexpr OptionProbeCandidate kOutTray4[] = {{"DisOpOutTray4", "", "", PROBE_EXISTS, ""}};

// The count comes from the array itself, so it follows when candidates are added; the list
// argument must be a real array, not a pointer.
#define ROW(feature, list) {feature, static_cast<LONG>(sizeof(list) / sizeof(list[0])), list}
constexpr OptionProbeRow kProbeRows[] = {
    ROW("OpMachine", kMachine), ROW("OpMemory", kMemory),   ROW("OpMemoryCard1", kMemoryCard),
    ROW("OpHDD", kHdd),         ROW("OpInTray2", kInTray2), ROW("OpInTray3", kInTray3),
    ROW("OpInTray4", kInTray4), ROW("OpInTray5", kInTray5), ROW("OpDuplex", kDuplex),
    ROW("OpOutTray1", kOutTray1), ROW("OpOutTray2", kOutTray2), ROW("OpOutTray3", kOutTray3),
    ROW("OpOutTray4", kOutTray4),
};
#undef ROW
constexpr OptionProbeTable kProbes = {static_cast<LONG>(sizeof(kProbeRows) / sizeof(kProbeRows[0])), kProbeRows};
// Adding or removing a feature row stops the build until this number is changed too.
static_assert(sizeof(kProbeRows) / sizeof(kProbeRows[0]) == 13);

// With flag and row count at 0, MIB_IsModelOK returns before it would touch the null row pointer.
constexpr ModelCheckTable kModelChecks = {0, 0, nullptr};

// The suffix is joined to both supply columns: Consumable2 asks .1.3.6.1.2.1.43.11.1.1.8.1.1 and
// .1.3.6.1.2.1.43.11.1.1.9.1.1. The end row must stay last, because GET_MrkSupItemList hands out
// the array without a count and a reader can find its end only there.
constexpr ConsumableItem kConsumables[] = {
    {"Consumable1", CONSUMABLE_ABSENT, 0, 0, "", 0},
    {"Consumable2", CONSUMABLE_PERCENT, 1, 0, ".1.1", 0x00FFFF00},
    {"Consumable3", CONSUMABLE_PERCENT, 1, 0, ".1.2", 0x00FF00FF},
    {"Consumable4", CONSUMABLE_PERCENT, 1, 0, ".1.3", 0x0000FFFF},
    {"Consumable5", CONSUMABLE_PERCENT, 1, 0, ".1.4", 0},
    {"Consumable6", CONSUMABLE_UNMEASURED, 0, 0, "", 0},
    {"Consumable7", CONSUMABLE_UNMEASURED, 1, 0, "", 0},
    {"Consumable8", CONSUMABLE_UNMEASURED, 1, 0, "", 0},
    {"Consumable9", CONSUMABLE_UNMEASURED, 1, 0, "", 0},
    {"Consumable10", CONSUMABLE_UNMEASURED, 1, 0, "", 0},
    {"Consumable11", CONSUMABLE_STATE, 0, 1, ".1.8", 0},
    {"Consumable12", CONSUMABLE_UNMEASURED, 0, 0, "", 0},
    {"", CONSUMABLE_END, 0, 0, "", 0},
};
// The count of 13 is the twelve consumables plus the end row.
constexpr MarkerSupplyRequest kSupplies = {".1.3.6.1.2.1.43.11.1.1.8", ".1.3.6.1.2.1.43.11.1.1.9",
                                           static_cast<LONG>(sizeof(kConsumables) / sizeof(kConsumables[0])),
                                           kConsumables};
static_assert(sizeof(kConsumables) / sizeof(kConsumables[0]) == 13);

// The prefix ends in a dot so that the column literals can follow directly; the walk then adds the
// row, so row 2 of column "3.1" is asked as "3.1.2" behind the prefix.
#define OVL ".1.3.6.1.4.1.47152.1.1.1.1.6.12.1.1."
constexpr StorageKeywordRow kOverlayStorage[] = {{"OvlForm_Memory", 3}, {"OvlForm_HDD", 4}, {"OvlForm_Flash", 5}};
// Storage kind 0 takes the forms whose "2.1" column holds 1, kind 1 those with 2.
constexpr LONG kOverlayList0[] = {1};
constexpr LONG kOverlayList1[] = {2};
constexpr OverlayRequestRecord kOverlay = {
    OVL "3.1", OVL "4.1", {OVL "5.1", 3, kOverlayStorage, "OvlForm_HDD"},
    {{OVL "2.1", 1, kOverlayList0}, {OVL "2.1", 1, kOverlayList1}}};
#undef OVL

#define PRF ".1.3.6.1.4.1.47152.1.1.1.1.6.13.1.1."
// Turns the device's storage code into a keyword: 4 gives "Prof_HDD". A code missing here makes
// the walk leave the profile out.
constexpr StorageKeywordRow kProfileStorage[] = {
    {"Prof_Memory", 3}, {"Prof_HDD", 4}, {"Prof_MemoryCard1", 5}, {"internalROM", 1}, {"internalHD", 2}};
constexpr StorageKeywordRow kProfileSpaces[] = {{"Prof_RGB", 6}, {"Prof_CMYK", 10}};
// The three lists overlap on purpose of the lookup: type 4 is in the first two and type 3 in the
// last two, while 1 and 2 are in the first alone.
constexpr LONG kTypeList0[] = {1, 2, 4};
constexpr LONG kTypeList1[] = {3, 4};
constexpr LONG kTypeList2[] = {3};
// Column "5.1" serves twice, as the type column read by itself and as the column that all three
// type lists test.
constexpr ProfileRequestRecord kProfile = {
    PRF "3.1",
    PRF "4.1",
    PRF "5.1",
    {PRF "2.1", 5, kProfileStorage, "Prof_MemoryCard1"},
    {PRF "6.1", 2, kProfileSpaces, "Prof_ColorSpace"},
    {{PRF "5.1", 3, kTypeList0}, {PRF "5.1", 2, kTypeList1}, {PRF "5.1", 1, kTypeList2}}};
#undef PRF

}  // namespace

// The tables are compile-time constants, so these references are valid at any point of the
// library's life, process attach included.
const OptionProbeTable& OptionProbes() { return kProbes; }
const ModelCheckTable& ModelChecks() { return kModelChecks; }
const MarkerSupplyRequest& MarkerSupplies() { return kSupplies; }
const OverlayRequestRecord& OverlayRequest() { return kOverlay; }
const ProfileRequestRecord& ProfileRequest() { return kProfile; }
