// The SNMP exports: access and model checks, option probes, marker supplies, the device's
// overlay forms and colour profiles. Every request opens its own session and closes it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ddprocexport.h"
#include "ddprocstate.h"
#include "devicerecords.h"
#include "mibget.h"
#include "mibtables.h"
#include "mibwalk.h"
#include "snmpapi.h"
#include "wingdi.h"
#include "winmem.h"
#include "wintime.h"
#include "wstr.h"

namespace {

// The access check makes a single GET with a shorter wait and fewer retries than the other
// requests.
constexpr INT kAccessTimeoutMs = 1000, kAccessRetries = 1;
constexpr INT kRequestTimeoutMs = 2000, kRequestRetries = 3;

BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

void CopyKeyword(LPSTR dest, LPCSTR keyword) { lstrcpynA(dest, keyword, 32); }

// Parses the expected text and compares whole component arrays. The lengths must agree first,
// which keeps the comparison inside both arrays and stops a mere prefix from matching.
bool SameOid(const AsnObjectIdentifier& answer, LPCSTR expected) {
  std::vector<UINT> ids;
  if (!ParseOid(expected, &ids) || ids.size() != answer.idLength) return false;
  return ids.empty() || std::memcmp(ids.data(), answer.ids, ids.size() * sizeof(UINT)) == 0;
}

// Whether an answer matches by the compare kind.
bool MatchProbeValue(LONG compare, LPCSTR expected, INT status, INT index, const AsnAny* v) {
  switch (compare) {
    // Existence needs only a zero error status; the type and value of the answer do not count.
    case PROBE_EXISTS: return status == 0;
    case PROBE_INTEGER:
      if (status || index) return false;
      switch (v->asnType) {
        case ASN_INTEGER: case ASN_COUNTER32: case ASN_GAUGE32: case ASN_TIMETICKS: case ASN_UNSIGNED32:
          return v->asnValue.number == static_cast<INT>(std::strtol(expected, nullptr, 10));
        default: return false;
      }
    case PROBE_TEXT: {
      if (status || index || v->asnType != ASN_OCTETSTRING) return false;
      // At most 255 bytes go into the zeroed 256, so the text stays terminated. The comparison is
      // case-sensitive and sees the answer only up to its first NUL.
      CHAR text[256] = {};
      size_t n = v->asnValue.string.stream ? v->asnValue.string.length : 0;
      if (n > 255) n = 255;
      if (n) std::memcpy(text, v->asnValue.string.stream, n);
      return std::strcmp(text, expected) == 0;
    }
    case PROBE_OID:
      return !status && !index && v->asnType == ASN_OBJECTIDENTIFIER && SameOid(v->asnValue.object, expected);
    default: return false;
  }
}

// The value keyword of the first matching candidate; null when a GET fails or nothing matches.
LPCSTR ProbeOption(MibSession& session, const OptionProbeRow& row) {
  // Candidates are tried in table order and the first match wins, so the order of the rows decides
  // between overlapping ones.
  for (LONG i = 0; i < row.candidateCount; ++i) {
    const OptionProbeCandidate& c = row.candidates[i];
    // A candidate without an OID is a default that answers without a GET. For OpHDD, when storage
    // row 2 is not a disk, the walk reaches this kind of row and gives "DisOpHDD".
    if (!c.oid[0]) return c.value;
    if (!c.suffix[0]) return nullptr;
    INT status, index;
    const AsnAny* v;
    // A failed GET gives no keyword instead of going on to the default, so a silent device is not
    // reported as lacking the option.
    if (!session.Get(c.oid, c.suffix, &status, &index, &v)) return nullptr;
    if (MatchProbeValue(c.compare, c.expected, status, index, v)) return c.value;
  }
  return nullptr;
}

const ConsumableItem* FindConsumable(LPCSTR name) {
  const MarkerSupplyRequest& r = MarkerSupplies();
  // The item count includes the end row, so the kind test is what keeps an empty name from
  // matching that row's empty name.
  for (LONG i = 0; i < r.itemCount && r.items[i].kind != CONSUMABLE_END; ++i) {
    if (lstrcmpiA(r.items[i].name, name) == 0) return &r.items[i];
  }
  return nullptr;
}

// The entry is zeroed first and filled only once both GETs gave integers. On a failed GET or
// another type it stays zero, and the caller gets no other sign of it.
void ReadSupplyLevel(MibSession& session, const ConsumableItem& item, SupplyEntry* e) {
  e->kind = e->value = e->colour = 0;
  if (item.kind == CONSUMABLE_UNMEASURED) {
    e->kind = CONSUMABLE_UNMEASURED;
    return;
  }
  if (item.kind != CONSUMABLE_PERCENT && item.kind != CONSUMABLE_STATE) return;
  const MarkerSupplyRequest& r = MarkerSupplies();
  LONG max = 0, level = 0;
  bool maxValid = false, levelValid = false;
  if (!session.GetInteger(r.maxCapacityOid, item.suffix, &max, &maxValid) || !maxValid) return;
  if (!session.GetInteger(r.levelOid, item.suffix, &level, &levelValid) || !levelValid) return;
  if (item.kind == CONSUMABLE_PERCENT) {
    // MulDiv rounds to the nearest whole: level 30 of capacity 40 gives 75. Without a positive
    // capacity only "something" or "nothing" can be told, as 100 or 0. A result outside 0 to 100,
    // such as level -3 of capacity 100, leaves the entry zero.
    LONG value = max > 0 ? MulDiv(level, 100, max) : level > 0 ? 100 : 0;
    if (value < 0 || value > 100) return;
    e->kind = CONSUMABLE_PERCENT;
    e->value = value;
    e->colour = item.colour;
    return;
  }
  e->kind = CONSUMABLE_STATE;
  // Level 0 gives 4 or 1 and level 1 gives 3 or 2, depending on stateFlag. The Printer MIB's -3,
  // some supply remaining, counts like 2 and more and gives 5; other negative levels give 0.
  if (level == 0) e->value = item.stateFlag ? 4 : 1;
  else if (level == 1) e->value = item.stateFlag ? 3 : 2;
  else if (level == -3 || level >= 2) e->value = 5;
  else e->value = 0;
}

// Tells whether the list's column holds one of the list's values in row index. Each value tried
// asks for the cell again, so a list of three costs up to three GETs out of the walk's time. An
// answer that is no integer is just no match; only a failed GET sets failed.
bool ValueInList(MibSession& session, const ValueList& list, LONG index, bool* failed) {
  CHAR suffix[16];
  IndexSuffix(index, suffix);
  for (LONG i = 0; i < list.valueCount; ++i) {
    LONG v;
    bool valid;
    if (!session.GetInteger(list.oid, suffix, &v, &valid)) {
      *failed = true;
      return false;
    }
    if (valid && v == list.values[i]) return true;
  }
  return false;
}

// Looks an integer column up in a keyword sub-table; the row found, or null. False on a failed GET.
bool LookUpCode(MibSession& session, const StorageSubTable& table, LPCSTR suffix, const StorageKeywordRow** row) {
  *row = nullptr;
  // A sub-table without an OID succeeds with a null row, the same result as a code that no row
  // lists.
  if (!table.oid[0]) return true;
  LONG v;
  bool valid;
  if (!session.GetInteger(table.oid, suffix, &v, &valid)) return false;
  for (LONG i = 0; valid && i < table.rowCount; ++i) {
    if (table.rows[i].code == v) *row = &table.rows[i];
    if (*row) break;
  }
  return true;
}

// Ended and RowBound both keep the rows found so far; Failed makes the callers drop them.
enum class WalkEnd { Ended, RowBound, Failed };

// Asks rows 1, 2, ... of a device table through `row` (row number, its index suffix, out: the
// table has ended; false on a failed GET) until the table ends, a GET fails or the limits are
// met. Once the deadline has passed every GET fails with ERROR_TIMEOUT.
template <typename Row>
WalkEnd WalkRows(MibSession& session, const TableWalkLimits& limits, Row row) {
  // The deadline is one fixed time for the whole walk, not a wait per row. Get tests it before it
  // sends, so a request already under way can still run past it.
  session.SetDeadline(GetTickCount64() + limits.deadlineMs);
  // Rows count from 1 up to and including maxRows. With maxRows 3, a table of exactly three rows
  // ends as RowBound, because row 4 is never asked and its end never seen.
  for (LONG n = 1; n <= limits.maxRows; ++n) {
    CHAR suffix[16];
    IndexSuffix(n, suffix);
    bool ended = false;
    if (!row(n, suffix, &ended)) return WalkEnd::Failed;
    if (ended) return WalkEnd::Ended;
  }
  return WalkEnd::RowBound;
}

}  // namespace

QXVDDPRC_EXPORT BOOL MIB_IsAccessOK(LPCSTR address) {
  if (!IsSnmpApiBound()) return FALSE;
  if (!address || !*address) return InvalidParameter();
  MibSession session(address, kAccessTimeoutMs, kAccessRetries);
  INT status, index;
  const AsnAny* v;
  // Any reply counts as access, since the device's error status is not looked at.
  return session.Open() && session.Get(".1.3.6.1.2.1.1.2.0", "", &status, &index, &v);
}

QXVDDPRC_EXPORT BOOL MIB_IsModelOK(LPCSTR address) {
  if (!IsSnmpApiBound()) return FALSE;
  if (!address) return InvalidParameter();
  const ModelCheckTable& table = ModelChecks();
  // An unset flag or an empty table means that there is nothing to check, and no session is
  // opened. The table that ModelChecks() gives has both at 0, so with the SNMP table bound every
  // non-null address is accepted here.
  if (table.flag == 0 || table.rowCount == 0) return TRUE;
  MibSession session(address, kRequestTimeoutMs, kRequestRetries);
  if (!session.Open()) return FALSE;
  for (LONG i = 0; i < table.rowCount; ++i) {
    INT status, index;
    const AsnAny* v;
    // A failed GET ends the check at once, even if a later row could have matched.
    if (!session.Get(table.rows[i].oid, "", &status, &index, &v)) return FALSE;
    if (MatchProbeValue(table.rows[i].compare, table.rows[i].expected, status, index, v)) return TRUE;
  }
  return FALSE;
}

// Answers TRUE once the session is open, whatever the probes give: an unknown feature, a failed
// GET and no match all leave that entry's value empty, and the next entry is still tried.
QXVDDPRC_EXPORT BOOL MIB_OptionRequest(LPCSTR address, LONG count, OptionRequestEntry* entries) {
  if (!IsSnmpApiBound()) return FALSE;
  if (!address || !entries) return InvalidParameter();
  if (count <= 0) return TRUE;
  MibSession session(address, kRequestTimeoutMs, kRequestRetries);
  if (!session.Open()) return FALSE;
  const OptionProbeTable& table = OptionProbes();
  for (LONG i = 0; i < count; ++i) {
    OptionRequestEntry& e = entries[i];
    std::memset(e.value, 0, sizeof e.value);
    for (LONG r = 0; r < table.rowCount; ++r) {
      // The comparison ignores case and is bounded by the field size, so a feature name that fills
      // its field needs no NUL.
      if (_strnicmp(table.rows[r].feature, e.feature, sizeof e.feature) != 0) continue;
      if (LPCSTR keyword = ProbeOption(session, table.rows[r])) CopyKeyword(e.value, keyword);
      break;
    }
  }
  return TRUE;
}

QXVDDPRC_EXPORT BOOL MIB_MrkSupRequest(LPCSTR address, LONG count, SupplyEntry* entries) {
  if (!IsSnmpApiBound()) return FALSE;
  if (!address || !entries) return InvalidParameter();
  if (count <= 0) return TRUE;
  MibSession session(address, kRequestTimeoutMs, kRequestRetries);
  if (!session.Open()) return FALSE;
  for (LONG i = 0; i < count; ++i) {
    SupplyEntry& e = entries[i];
    e.kind = e.value = e.colour = 0;
    // The zeroed buffer supplies the NUL for a name that fills its field; this holds only while
    // the field is shorter than 33 bytes.
    CHAR name[33] = {};
    std::memcpy(name, e.name, sizeof e.name);
    const ConsumableItem* item = FindConsumable(name);
    // An unknown name ends the whole request: entries before it keep their results, later ones are
    // left untouched. A failed GET, in contrast, only leaves its own entry zero.
    if (!item) return FALSE;
    ReadSupplyLevel(session, *item, &e);
  }
  return TRUE;
}

DeviceOverlayList* WalkOverlayTable(LPCSTR address, LONG storageKind, const TableWalkLimits& limits) {
  if (!IsSnmpApiBound()) return nullptr;
  // The storage kind indexes storageLists below, so only 0 and 1 may pass.
  if (!address || (storageKind != 0 && storageKind != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MibSession session(address, kRequestTimeoutMs, kRequestRetries);
  if (!session.Open()) return nullptr;
  const OverlayRequestRecord& r = OverlayRequest();
  const ValueList& list = r.storageLists[storageKind];
  std::vector<DeviceOverlayEntry> found;
  WalkEnd end = WalkRows(session, limits, [&](LONG n, LPCSTR suffix, bool* ended) {
    DeviceOverlayEntry e{};
    if (!session.GetText(r.column3Oid, suffix, e.formName, sizeof e.formName)) return false;
    // GetText also gives an empty text when the device answers with an error, so the first missing
    // row ends the walk, and rows beyond a gap are not seen.
    if (!e.formName[0]) {
      *ended = true;
      return true;
    }
    bool failed = false;
    // A row outside the list returns true and is skipped; a failed GET returns false and stops the
    // walk.
    if (!ValueInList(session, list, n, &failed)) return !failed;
    if (!session.GetText(r.column4Oid, suffix, e.name, sizeof e.name)) return false;
    // The storage keyword is the table's default for every form; the device is not asked for it.
    lstrcpynA(e.storage, r.storage.defaultKeyword, sizeof e.storage);
    found.push_back(e);
    return true;
  });
  if (end == WalkEnd::Failed) return nullptr;
  // Header and entries share one allocation, with entries pointing just behind the header, so a
  // single LocalFree releases both and the entries must not be freed on their own.
  SIZE_T bytes = sizeof(DeviceOverlayList) + found.size() * sizeof(DeviceOverlayEntry);
  DeviceOverlayList* block = static_cast<DeviceOverlayList*>(LocalAlloc(LPTR, bytes));
  if (!block) return nullptr;
  block->count = static_cast<LONG>(found.size());
  block->entries = reinterpret_cast<DeviceOverlayEntry*>(block + 1);
  if (!found.empty()) std::memcpy(block->entries, found.data(), found.size() * sizeof(DeviceOverlayEntry));
  SetLastError(end == WalkEnd::RowBound ? ERROR_MORE_DATA : ERROR_SUCCESS);
  return block;
}

DeviceProfileLists* WalkProfileTable(LPCSTR address, const TableWalkLimits& limits) {
  if (!IsSnmpApiBound()) return nullptr;
  if (!address) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MibSession session(address, kRequestTimeoutMs, kRequestRetries);
  if (!session.Open()) return nullptr;
  const ProfileRequestRecord& r = ProfileRequest();
  const FeatureRecord* record = GetDDProcRecord();
  // Without a record the setting counts as off, and profiles of type 4 are left out below.
  bool deviceLink = record && record->UseDeviceLinkProfile;
  std::vector<DeviceProfileEntry> lists[3];
  WalkEnd end = WalkRows(session, limits, [&](LONG n, LPCSTR suffix, bool* ended) {
    DeviceProfileEntry e{};
    if (!session.GetText(r.column4Oid, suffix, e.profileName, sizeof e.profileName)) return false;
    if (!e.profileName[0]) {
      *ended = true;
      return true;
    }
    bool in[3] = {}, any = false, failed = false;
    for (int l = 0; l < 3; ++l) {
      // One profile can belong to several lists: type 4 is in lists 0 and 1, type 3 in lists 1 and
      // 2. The failed flag is tested after each list, since a false result alone could also mean
      // no match.
      in[l] = ValueInList(session, r.typeLists[l], n, &failed);
      if (failed) return false;
      any = any || in[l];
    }
    if (!any) return true;
    if (!session.GetText(r.column3Oid, suffix, e.name, sizeof e.name)) return false;
    const StorageKeywordRow *storage = nullptr, *space = nullptr;
    if (!LookUpCode(session, r.storage, suffix, &storage) || !LookUpCode(session, r.colourSpace, suffix, &space))
      return false;
    // Type 4 passes the first two lists, so it has to be dropped here unless device link profiles
    // are switched on.
    if (!deviceLink) {
      LONG type;
      bool valid;
      if (!session.GetInteger(r.column5Oid, suffix, &type, &valid)) return false;
      if (valid && type == 4) return true;
    }
    // A storage or colour space code that the tables do not know skips this profile only; the walk
    // goes on.
    if (!storage || !space) return true;
    lstrcpynA(e.storage, storage->keyword, sizeof e.storage);
    e.colourSpace = space->code;
    for (int l = 0; l < 3; ++l) {
      if (in[l]) lists[l].push_back(e);
    }
    return true;
  });
  if (end == WalkEnd::Failed) return nullptr;
  // A profile in two lists is stored twice, so the total counts list places, not different
  // profiles.
  size_t total = lists[0].size() + lists[1].size() + lists[2].size();
  SIZE_T bytes = sizeof(DeviceProfileLists) + total * sizeof(DeviceProfileEntry);
  DeviceProfileLists* block = static_cast<DeviceProfileLists*>(LocalAlloc(LPTR, bytes));
  if (!block) return nullptr;
  DeviceProfileEntry* at = reinterpret_cast<DeviceProfileEntry*>(block + 1);
  // The lists lie one after another behind the header. With sizes 2, 0 and 1, list 0 starts at
  // entry 0, and lists 1 and 2 both at entry 2, list 1 with a count of 0.
  for (int l = 0; l < 3; ++l) {
    block->lists[l].count = static_cast<LONG>(lists[l].size());
    block->lists[l].entries = at;
    if (!lists[l].empty()) std::memcpy(at, lists[l].data(), lists[l].size() * sizeof(DeviceProfileEntry));
    at += lists[l].size();
  }
  SetLastError(end == WalkEnd::RowBound ? ERROR_MORE_DATA : ERROR_SUCCESS);
  return block;
}

QXVDDPRC_EXPORT DeviceOverlayList* MIB_OverlayRequest(LPCSTR address, LONG storageKind) {
  return WalkOverlayTable(address, storageKind, kTableWalkLimits);
}

QXVDDPRC_EXPORT DeviceProfileLists* MIB_ProfileRequest(LPCSTR address) {
  return WalkProfileTable(address, kTableWalkLimits);
}

// Takes the pointer that MIB_OverlayRequest returned; the entries lie in the same block and go
// with it. Null is ignored.
QXVDDPRC_EXPORT void MIB_FreeOverlayInfo(void* block) {
  if (block) LocalFree(block);
}

QXVDDPRC_EXPORT void MIB_FreeProfileInfo(void* block) {
  if (block) LocalFree(block);
}

// This and the getters below hand out the library's own constant tables. The pointers last while
// the library is loaded and must not go to the MIB_Free functions.
QXVDDPRC_EXPORT const ModelCheckTable* MIB_ModelCheckInfo() { return &ModelChecks(); }
QXVDDPRC_EXPORT const OptionProbeTable* MIB_OptionReqInfo() { return &OptionProbes(); }
QXVDDPRC_EXPORT const MarkerSupplyRequest* MIB_MrkSupReqInfo() { return &MarkerSupplies(); }
QXVDDPRC_EXPORT const OverlayRequestRecord* MIB_OvlReqInfo() { return &OverlayRequest(); }
QXVDDPRC_EXPORT const ProfileRequestRecord* MIB_CMProfReqInfo() { return &ProfileRequest(); }
QXVDDPRC_EXPORT const ConsumableItem* GET_MrkSupItemList() { return MarkerSupplies().items; }
