// One SNMP session per MIB request and the GETs it asks, through the bound SNMP table.
#pragma once

#include <vector>

#include "snmp.h"
#include "windows.h"

class MibSession {
 public:
  // Opens a session to `address` with the community "public"; Open() tells whether it did.
  MibSession(LPCSTR address, INT timeoutMs, INT retries);
  ~MibSession();
  MibSession(const MibSession&) = delete;
  MibSession& operator=(const MibSession&) = delete;
  bool Open() const { return session_ != nullptr; }
  // From `tick` (a GetTickCount64 time) on, every GET fails at once with ERROR_TIMEOUT.
  void SetDeadline(ULONGLONG tick) { deadline_ = tick; }

  // One GET of `oid` followed by `suffix`. False when the text does not parse, the request
  // fails or the deadline has passed; otherwise the answer's status, index and value (which the session keeps until the
  // next GET).
  bool Get(LPCSTR oid, LPCSTR suffix, INT* status, INT* index, const AsnAny** value);
  // A text answer: the first bytes of the value cut to `size` - 1 and NUL-terminated, or an
  // empty text when the answer is an error or no text. False when the GET fails.
  bool GetText(LPCSTR oid, LPCSTR suffix, LPSTR dest, size_t size);
  // An integer answer and whether it is one; -1 and invalid otherwise. False when the GET fails.
  bool GetInteger(LPCSTR oid, LPCSTR suffix, LONG* value, bool* valid);

 private:
  void Release();
  LPSNMP_MGR_SESSION session_ = nullptr;
  RFC1157VarBindList list_ = {};
  ULONGLONG deadline_ = 0;  // 0: none
};

// The components of a dotted text through the table's parser; false when it does not parse.
bool ParseOid(LPCSTR text, std::vector<UINT>* ids);
// ".%d" of an index.
void IndexSuffix(LONG index, CHAR (&out)[16]);
