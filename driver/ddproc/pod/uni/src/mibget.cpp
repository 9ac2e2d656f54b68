/*
 * Turns a dotted OID text into an SNMP GET through the function table of SnmpApi(). Get does the
 * exchange and keeps the answer in list_, where GetText and GetInteger read it before the next Get
 * or the destructor frees it. An error status from the device is not a failed GET: both readers
 * then return true, with an empty text or an invalid integer.
 */
#include "mibget.h"

#include <cstdio>
#include <cstring>

#include "snmpapi.h"
#include "wintime.h"

namespace {
CHAR g_community[] = "public";

bool JoinOid(LPCSTR oid, LPCSTR suffix, CHAR (&out)[256]) {
  if (!oid || !*oid) return false;
  std::snprintf(out, sizeof out, "%s%s", oid, suffix ? suffix : "");
  return true;
}
}  // namespace

MibSession::MibSession(LPCSTR address, INT timeoutMs, INT retries) {
  if (IsSnmpApiBound()) session_ = SnmpApi().open(const_cast<LPSTR>(address), g_community, timeoutMs, retries);
}

MibSession::~MibSession() {
  Release();
  if (session_) SnmpApi().close(session_);
}

void MibSession::Release() {
  if (list_.list) SnmpApi().varBindListFree(&list_);
  // Emptying the list lets Release run again, as the destructor does after a failed request,
  // without freeing twice.
  list_ = {};
}

bool MibSession::Get(LPCSTR oid, LPCSTR suffix, INT* status, INT* index, const AsnAny** value) {
  // Value pointers from the previous Get end here, even if this call then fails.
  Release();
  if (!session_) return false;
  if (deadline_ && GetTickCount64() >= deadline_) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  CHAR text[256];
  if (!JoinOid(oid, suffix, text)) return false;
  const SnmpApiTable& api = SnmpApi();
  AsnObjectIdentifier name{};
  if (!api.strToOid(text, &name)) return false;
  list_.list = static_cast<SnmpVarBind*>(api.memAlloc(sizeof(SnmpVarBind)));
  if (!list_.list) {
    api.oidFree(&name);
    return false;
  }
  list_.len = 1;
  // The list now owns the parsed OID's memory, so from here on Release frees it; the failure path
  // above has to free it itself.
  list_.list[0].name = name;
  list_.list[0].value.asnType = ASN_NULL;
  AsnInteger32 s = 0, i = 0;
  if (!api.request(session_, SNMP_PDU_GET, &list_, &s, &i)) {
    Release();
    return false;
  }
  *status = s;
  *index = i;
  *value = &list_.list[0].value;
  return true;
}

bool MibSession::GetText(LPCSTR oid, LPCSTR suffix, LPSTR dest, size_t size) {
  INT status, index;
  const AsnAny* v;
  if (size) dest[0] = 0;
  if (!Get(oid, suffix, &status, &index, &v)) return false;
  // Leaving for size 0 also keeps size - 1 below from wrapping round.
  if (status != 0 || index != 0 || size == 0) return true;
  switch (v->asnType) {
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE: {
      size_t n = v->asnValue.string.stream ? v->asnValue.string.length : 0;
      if (n > 255) n = 255;
      if (n > size - 1) n = size - 1;
      if (n) std::memcpy(dest, v->asnValue.string.stream, n);
      dest[n] = 0;
      // A text ends at its first NUL, as the destination is read.
      break;
    }
    default: break;
  }
  return true;
}

bool MibSession::GetInteger(LPCSTR oid, LPCSTR suffix, LONG* value, bool* valid) {
  INT status, index;
  const AsnAny* v;
  *value = -1;
  *valid = false;
  if (!Get(oid, suffix, &status, &index, &v)) return false;
  if (status != 0 || index != 0) return true;
  switch (v->asnType) {
    case ASN_INTEGER:
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
    case ASN_UNSIGNED32:
      *value = v->asnValue.number;
      *valid = true;
      break;
    default: break;
  }
  return true;
}

bool ParseOid(LPCSTR text, std::vector<UINT>* ids) {
  ids->clear();
  if (!text || !IsSnmpApiBound()) return false;
  CHAR copy[256];
  std::snprintf(copy, sizeof copy, "%s", text);
  AsnObjectIdentifier oid{};
  if (!SnmpApi().strToOid(copy, &oid)) return false;
  // The components are copied before oidFree releases the array they come from.
  ids->assign(oid.ids, oid.ids + oid.idLength);
  SnmpApi().oidFree(&oid);
  return true;
}

void IndexSuffix(LONG index, CHAR (&out)[16]) { std::snprintf(out, sizeof out, ".%d", static_cast<int>(index)); }
