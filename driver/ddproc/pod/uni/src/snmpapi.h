// The process-wide table of SNMP functions the MIB requests call: the system's management
// libraries when both are there, else the library's own SNMP version 1 client.
#pragma once

#include "snmp.h"
#include "windows.h"

struct SnmpApiTable {
  SnmpMgrOpenProc open;
  SnmpMgrCloseProc close;
  SnmpMgrRequestProc request;
  SnmpMgrStrToOidProc strToOid;
  SnmpUtilMemAllocProc memAlloc;
  SnmpUtilMemFreeProc memFree;
  SnmpUtilOidFreeProc oidFree;
  SnmpUtilVarBindFreeProc varBindFree;
  SnmpUtilVarBindListFreeProc varBindListFree;
};

// Fills the table (at process attach); 1 when it is usable. With both system libraries loaded
// but a name missing, both are freed and the table stays incomplete (answer 0).
BOOL BindSnmpApis();
// Frees the system libraries when held and clears the table and the bound flag.
void UnbindSnmpApis();
BOOL IsSnmpApiBound();
const SnmpApiTable& SnmpApi();
// Whether the table holds the library's own client (for diagnostics and tests).
BOOL IsOwnSnmpClient();
