// The constant tables that drive the device services' MIB requests, as their table exports
// hand them to callers: option probes, the model check, marker supplies, the private overlay and
// colour-profile tables. In memory only (native pointers); callers only read them.
#pragma once

#include "windows.h"

// How a probe's answer is compared with its expected text.
enum ProbeCompare : LONG {
  PROBE_EXISTS = 0,   // the GET answers with error status 0
  PROBE_INTEGER = 1,  // an integer equal to the expected decimal number
  PROBE_TEXT = 2,     // a text equal to the expected one (case-sensitive)
  PROBE_OID = 3,      // an identifier with exactly the expected components
};

struct OptionProbeCandidate {
  CHAR value[32];
  CHAR oid[256];  // empty: matches without asking
  CHAR suffix[32];
  LONG compare;
  CHAR expected[256];
};

struct OptionProbeRow {
  CHAR feature[32];
  LONG candidateCount;
  const OptionProbeCandidate* candidates;
};

struct OptionProbeTable {
  LONG rowCount;
  const OptionProbeRow* rows;
};

struct ModelCheckRow {
  CHAR oid[256];
  LONG compare;
  CHAR expected[256];
};
struct ModelCheckTable {
  LONG flag;
  LONG rowCount;
  const ModelCheckRow* rows;
};

// Consumable kinds.
enum ConsumableKind : LONG {
  CONSUMABLE_ABSENT = 0,
  CONSUMABLE_PERCENT = 1,
  CONSUMABLE_STATE = 2,
  CONSUMABLE_UNMEASURED = 3,
  CONSUMABLE_END = 999,
};

#pragma pack(push, 1)
struct ConsumableItem {
  CHAR name[32];
  LONG kind;
  LONG captionFlag;
  LONG stateFlag;
  CHAR suffix[32];
  LONG colour;  // COLORREF
};
#pragma pack(pop)
static_assert(sizeof(ConsumableItem) == 80);

struct MarkerSupplyRequest {
  CHAR maxCapacityOid[256];
  CHAR levelOid[256];
  LONG itemCount;
  const ConsumableItem* items;
};

struct StorageKeywordRow {
  CHAR keyword[32];
  LONG code;
};
struct StorageSubTable {
  CHAR oid[256];
  LONG rowCount;
  const StorageKeywordRow* rows;
  CHAR defaultKeyword[32];
};
struct ValueList {
  CHAR oid[256];
  LONG valueCount;
  const LONG* values;
};

struct OverlayRequestRecord {
  CHAR column3Oid[256];
  CHAR column4Oid[256];
  StorageSubTable storage;
  ValueList storageLists[2];
};

struct ProfileRequestRecord {
  CHAR column3Oid[256];
  CHAR column4Oid[256];
  CHAR column5Oid[256];
  StorageSubTable storage;
  StorageSubTable colourSpace;
  ValueList typeLists[3];
};
