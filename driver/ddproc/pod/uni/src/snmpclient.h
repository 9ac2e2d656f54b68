// The library's own SNMP version 1 client, in the shape of the management API: one UDP socket
// per session connected to the agent's port 161, GET requests with one answered binding, and
// the utility library's memory rules.
#pragma once

#include "snmp.h"
#include "windows.h"

// How long one try waits for the agent's answer before the request is sent again.
constexpr DWORD kSnmpAnswerWaitMs = 500;
constexpr int kSnmpTries = 5;
constexpr int kSnmpMaxStaleAnswers = 5;
constexpr DWORD kSnmpReceiveBuffer = 4096;
// The last error of a request that got no answer.
constexpr DWORD kSnmpNoAnswer = 4102;

LPSNMP_MGR_SESSION OwnSnmpOpen(LPSTR agent, LPSTR community, INT timeout, INT retries);
BOOL OwnSnmpClose(LPSNMP_MGR_SESSION session);
INT OwnSnmpRequest(LPSNMP_MGR_SESSION session, BYTE pduType, RFC1157VarBindList* bindings,
                   AsnInteger32* errorStatus, AsnInteger32* errorIndex);
// Dotted digits to an identifier: at least two and at most 128 components, each of at most 15
// digits and fitting 32 bits, the first below 3 and the second below 40.
BOOL OwnSnmpStrToOid(LPSTR text, AsnObjectIdentifier* oid);
LPVOID OwnSnmpMemAlloc(UINT bytes);
void OwnSnmpMemFree(LPVOID memory);
void OwnSnmpOidFree(AsnObjectIdentifier* oid);
void OwnSnmpVarBindFree(SnmpVarBind* binding);
void OwnSnmpVarBindListFree(SnmpVarBindList* list);
