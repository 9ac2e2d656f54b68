// Binary SIDs and their text form.
#include "sidutil.h"

#include "winbase.h"
#include "winmem.h"
#include "winsecurity.h"
#include "wstr.h"

#include <cstdlib>
#include <cstring>


namespace qxvsec {

// Converts SIDs between numeric parts, the packed binary block and the "S-1-..." text, and answers
// the Windows-style calls on the binary form. The helpers in qxvsec work on standard containers
// and set no error code themselves. The exported conversions check their arguments, call those
// helpers, then copy the result into memory from AllocForCaller, which belongs to the caller from
// then on. Readers of a binary SID trust the count byte in its header for the length, so
// validation has to come first.
void* AllocForCaller(size_t bytes) {
  return LocalAlloc(LPTR, bytes);
}

// The count is stored in one byte without a check, so callers keep subs within
// SID_MAX_SUB_AUTHORITIES. Authority 5 with {32, 544} gives 8 + 2 * 4 = 16 bytes, the binary form
// of S-1-5-32-544.
std::vector<BYTE> SidFromParts(uint64_t authority, const std::vector<DWORD>& subs) {
  std::vector<BYTE> sid(8 + 4 * subs.size());
  sid[0] = SID_REVISION;
  sid[1] = (BYTE)subs.size();
  // Most significant byte first: i = 0 shifts by 40 bits and i = 5 by none, so authority 22 ends
  // up in sid[7] alone.
  for (int i = 0; i < 6; i++) sid[2 + i] = (BYTE)(authority >> (8 * (5 - i)));
  for (size_t i = 0; i < subs.size(); i++) memcpy(&sid[8 + 4 * i], &subs[i], 4);
  return sid;
}

std::string SidToText(const BYTE* sid) {
  const SID* s = (const SID*)sid;
  const BYTE* a = s->IdentifierAuthority.Value;
  char buf[64];
  std::string text = "S-" + std::to_string(s->Revision) + "-";
  // An authority of 2^32 or more is written as twelve hex digits; a smaller one fits the 32-bit
  // value below and is written in decimal.
  if (a[0] || a[1]) {
    snprintf(buf, sizeof buf, "0x%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    text += buf;
  } else {
    uint32_t v = ((uint32_t)a[2] << 24) | ((uint32_t)a[3] << 16) | ((uint32_t)a[4] << 8) | a[5];
    text += std::to_string(v);
  }
  for (int i = 0; i < s->SubAuthorityCount; i++) {
    DWORD sub;
    // Copied bytewise because the block need not be aligned for a DWORD, and SID declares only one
    // array element.
    memcpy(&sub, sid + 8 + 4 * i, 4);
    text += "-" + std::to_string(sub);
  }
  return text;
}

// Accepts "S-1-<authority>" followed by up to fifteen "-<number>" parts; *out is written only on
// success.
bool SidFromText(const std::string& text, std::vector<BYTE>* out) {
  if (text.size() < 4 || (text[0] != 'S' && text[0] != 's') || text[1] != '-') return false;
  size_t pos = 2;
  // Reads one number at pos and stops at the next '-' or the end, leaving the dash to the caller.
  // An empty number fails, which rejects a trailing dash as in "S-1-5-".
  auto number = [&](uint64_t max, bool allowHex, uint64_t* v) {
    if (pos >= text.size()) return false;
    int base = 10;
    if (allowHex && text.compare(pos, 2, "0x") == 0) {
      base = 16;
      pos += 2;
    }
    size_t start = pos;
    uint64_t n = 0;
    while (pos < text.size() && text[pos] != '-') {
      char c = text[pos];
      int d = (c >= '0' && c <= '9') ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                                            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      n = n * base + d;
      // Testing after each digit keeps n at 48 bits or less, so the next multiplication by 16
      // cannot wrap.
      if (n > max) return false;
      pos++;
    }
    if (pos == start) return false;
    *v = n;
    return true;
  };
  uint64_t revision, authority;
  if (!number(255, false, &revision) || revision != SID_REVISION) return false;
  if (pos >= text.size() || text[pos] != '-') return false;
  pos++;
  if (!number(0xFFFFFFFFFFFFull, true, &authority)) return false;
  std::vector<DWORD> subs;
  while (pos < text.size()) {
    if (text[pos] != '-') return false;
    pos++;
    uint64_t sub;
    if (!number(0xFFFFFFFFull, false, &sub)) return false;
    subs.push_back((DWORD)sub);
    if (subs.size() > SID_MAX_SUB_AUTHORITIES) return false;
  }
  *out = SidFromParts(authority, subs);
  return true;
}

}  // namespace qxvsec

BOOL IsValidSid(PSID pSid) {
  const SID* s = (const SID*)pSid;
  return s && s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

DWORD GetLengthSid(PSID pSid) {
  if (!IsValidSid(pSid)) return 0;
  return 8 + 4 * ((const SID*)pSid)->SubAuthorityCount;
}

BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Lets the caller tell "different" from "invalid": both answer FALSE, but only the latter leaves
  // ERROR_INVALID_SID.
  SetLastError(ERROR_SUCCESS);
  DWORD la = GetLengthSid(a);
  return la == GetLengthSid(b) && memcmp(a, b, la) == 0;
}

BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) {
  if (!IsValidSid(pSourceSid) || !pDestinationSid) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  DWORD len = GetLengthSid(pSourceSid);
  if (nDestinationSidLength < len) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(pDestinationSid, pSourceSid, len);
  return TRUE;
}

PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID pSid) {
  return pSid ? &((SID*)pSid)->IdentifierAuthority : nullptr;
}

UCHAR* GetSidSubAuthorityCount(PSID pSid) { return pSid ? &((SID*)pSid)->SubAuthorityCount : nullptr; }

// n is not compared with the count, so the caller must keep it below *GetSidSubAuthorityCount.
PDWORD GetSidSubAuthority(PSID pSid, DWORD n) {
  if (!pSid) return nullptr;
  return (PDWORD)((BYTE*)pSid + 8 + 4 * n);
}

BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
  if (!StringSid || !IsValidSid(Sid)) {
    SetLastError(!StringSid ? ERROR_INVALID_PARAMETER : ERROR_INVALID_SID);
    return FALSE;
  }
  std::u16string text = Utf8ToUtf16(qxvsec::SidToText((const BYTE*)Sid));
  WCHAR* out = (WCHAR*)qxvsec::AllocForCaller((text.size() + 1) * sizeof(WCHAR));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  *StringSid = out;
  return TRUE;
}

BOOL ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid) {
  std::vector<BYTE> bin;
  if (!Sid || !StringSid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!qxvsec::SidFromText(Utf16ToUtf8(StringSid), &bin)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  void* out = qxvsec::AllocForCaller(bin.size());
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  memcpy(out, bin.data(), bin.size());
  *Sid = out;
  return TRUE;
}

namespace {
// The family answers for the system library's name, for callers that bind its functions by name.
[[maybe_unused]] const bool g_registered = [] {
  QxvRegisterSystemModule(u"advapi32.dll", reinterpret_cast<const void*>(&ConvertSidToStringSidW));
  return true;
}();
}  // namespace
