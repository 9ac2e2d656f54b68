// GUIDs: random creation from the kernel's cryptographic source, text form and parsing.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "objbase.h"

// Makes random GUIDs and converts GUIDs to and from the 38-character braced text. The public text
// functions are thin wrappers: FormatGuid writes into a buffer the caller or AllocGuidText
// supplies, and ParseGuid checks the whole layout before it fills its result. The wrappers differ
// in who owns the buffer and in which error code they return.
HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  BYTE bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it already has.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    got += size_t(n);
  }
  // Data3 is copied from bytes 6 and 7, and byte 7 is its high byte on a little-endian machine:
  // 0xAB becomes 0x4B.
  bytes[7] = BYTE((bytes[7] & 0x0F) | 0x40);  // version 4 in the high nibble of Data3
  bytes[8] = BYTE((bytes[8] & 0x3F) | 0x80);  // the standard variant
  std::memcpy(&guid->Data1, bytes, 4);
  std::memcpy(&guid->Data2, bytes + 4, 2);
  std::memcpy(&guid->Data3, bytes + 6, 2);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}

namespace {

// 32 digits, 4 dashes and 2 braces; the terminator is not counted.
constexpr int kGuidChars = 38;

void FormatGuid(REFGUID g, OLECHAR* out) {
  static const char hex[] = "0123456789ABCDEF";
  int pos = 0;
  // Writes the highest digit first and keeps leading zeros: put(0x1F, 4) gives "001F".
  auto put = [&](uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) out[pos++] = OLECHAR(hex[(value >> (4 * i)) & 0xF]);
  };
  out[pos++] = u'{';
  put(g.Data1, 8);
  out[pos++] = u'-';
  put(g.Data2, 4);
  out[pos++] = u'-';
  put(g.Data3, 4);
  out[pos++] = u'-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  out[pos++] = u'-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  out[pos++] = u'}';
  out[pos] = 0;
}

int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool ParseGuid(LPCOLESTR text, GUID& g) {
  if (!text) return false;
  // Finds a short string before text[38] is read, so the checks never run past its terminator.
  for (int i = 0; i < kGuidChars; ++i)
    if (!text[i]) return false;
  if (text[kGuidChars] != 0 || text[0] != u'{' || text[37] != u'}') return false;
  uint8_t bytes[16];
  int b = 0;
  for (int i = 1; i < 37;) {
    // The dash positions follow from the groups of 8, 4, 4 and 4 digits after the brace. Each
    // group has an even length, so a digit pair never straddles a dash.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != u'-') return false;
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[b++] = uint8_t(hi << 4 | lo);
    i += 2;
  }
  // The text has the highest byte first, so these fields are built by shifts, whatever the
  // machine's byte order: "00020400" becomes 0x00020400. Data4 is a plain byte array and is copied
  // as it stands.
  g.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  g.Data2 = WORD(bytes[4] << 8 | bytes[5]);
  g.Data3 = WORD(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return true;
}

HRESULT AllocGuidText(REFGUID g, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  FormatGuid(g, *text);
  return S_OK;
}

}  // namespace

// Returns 39, the length with its terminator, or 0 with nothing written when the buffer is null or
// too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
  if (!buffer || capacity < kGuidChars + 1) return 0;
  FormatGuid(guid, buffer);
  return kGuidChars + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return AllocGuidText(clsid, text); }
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return AllocGuidText(iid, text); }

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  // Parsing into a local leaves the caller's value unchanged when the text is rejected.
  GUID g;
  if (!ParseGuid(text, g)) return CO_E_CLASSSTRING;
  *clsid = g;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!iid) return E_INVALIDARG;
  GUID g;
  if (!ParseGuid(text, g)) return E_INVALIDARG;
  *iid = g;
  return S_OK;
}
