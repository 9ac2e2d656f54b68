// The records and function shapes of the Windows SNMP management API (the management library
// "MGMTAPI.DLL" and the utility library "SNMPAPI.DLL"). Those libraries are not part of this
// platform: a caller binds them by name when they are there and otherwise brings its own
// client, which fills the same records.
#pragma once

#include "wintypes.h"

#define ASN_UNIVERSAL 0x00
#define ASN_CONSTRUCTOR 0x20
#define ASN_INTEGER 0x02
#define ASN_INTEGER32 ASN_INTEGER
#define ASN_BITS 0x03
#define ASN_OCTETSTRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECTIDENTIFIER 0x06
#define ASN_SEQUENCE 0x30
#define ASN_IPADDRESS 0x40
#define ASN_COUNTER32 0x41
#define ASN_GAUGE32 0x42
#define ASN_TIMETICKS 0x43
#define ASN_OPAQUE 0x44
#define ASN_COUNTER64 0x46
#define ASN_UNSIGNED32 0x47

#define SNMP_PDU_GET 0xA0
#define SNMP_PDU_GETNEXT 0xA1
#define SNMP_PDU_RESPONSE 0xA2
#define SNMP_PDU_SET 0xA3

#define SNMP_ERRORSTATUS_NOERROR 0
#define SNMP_ERRORSTATUS_TOOBIG 1
#define SNMP_ERRORSTATUS_NOSUCHNAME 2
#define SNMP_ERRORSTATUS_BADVALUE 3
#define SNMP_ERRORSTATUS_READONLY 4
#define SNMP_ERRORSTATUS_GENERR 5

// The management library's own error: the agent did not answer in time.
#define SNMP_MGMTAPI_TIMEOUT 40

typedef INT AsnInteger32;
typedef UINT AsnUnsigned32;
typedef AsnUnsigned32 AsnCounter32;
typedef AsnUnsigned32 AsnGauge32;
typedef AsnUnsigned32 AsnTimeticks;

typedef struct {
  UINT idLength;
  UINT* ids;
} AsnObjectIdentifier;

typedef struct {
  BYTE* stream;
  UINT length;
  BOOL dynamic;
} AsnOctetString;

typedef struct {
  ULONG lowPart;
  ULONG highPart;
} AsnCounter64;

typedef AsnOctetString AsnBits;
typedef AsnOctetString AsnSequence;
typedef AsnOctetString AsnIPAddress;
typedef AsnOctetString AsnOpaque;
typedef AsnObjectIdentifier AsnObjectName;

typedef struct {
  BYTE asnType;
  union {
    AsnInteger32 number;
    AsnUnsigned32 unsigned32;
    AsnCounter64 counter64;
    AsnOctetString string;
    AsnBits bits;
    AsnObjectIdentifier object;
    AsnSequence sequence;
    AsnIPAddress address;
    AsnCounter32 counter;
    AsnGauge32 gauge;
    AsnTimeticks ticks;
    AsnOpaque arbitrary;
  } asnValue;
} AsnAny;
typedef AsnAny AsnObjectSyntax;

typedef struct {
  AsnObjectName name;
  AsnObjectSyntax value;
} SnmpVarBind;
typedef struct {
  SnmpVarBind* list;
  UINT len;
} SnmpVarBindList;
typedef SnmpVarBind RFC1157VarBind;
typedef SnmpVarBindList RFC1157VarBindList;

typedef PVOID LPSNMP_MGR_SESSION;

// The nine functions a manager binds, with the management library's signatures.
typedef LPSNMP_MGR_SESSION (*SnmpMgrOpenProc)(LPSTR agent, LPSTR community, INT timeout, INT retries);
typedef BOOL (*SnmpMgrCloseProc)(LPSNMP_MGR_SESSION session);
typedef INT (*SnmpMgrRequestProc)(LPSNMP_MGR_SESSION session, BYTE requestType, RFC1157VarBindList* bindings,
                                  AsnInteger32* errorStatus, AsnInteger32* errorIndex);
typedef BOOL (*SnmpMgrStrToOidProc)(LPSTR text, AsnObjectIdentifier* oid);
typedef LPVOID (*SnmpUtilMemAllocProc)(UINT bytes);
typedef void (*SnmpUtilMemFreeProc)(LPVOID memory);
typedef void (*SnmpUtilOidFreeProc)(AsnObjectIdentifier* oid);
typedef void (*SnmpUtilVarBindFreeProc)(SnmpVarBind* binding);
typedef void (*SnmpUtilVarBindListFreeProc)(SnmpVarBindList* list);
