// BSTR: a 32-bit byte count, the UTF-16 characters and a NUL; the pointer points to the text.
#include <cstdlib>
#include <cstring>

#include "oleauto.h"

namespace {

// Builds, replaces, measures and frees length-prefixed strings, each in a malloc block of its own.
// Allocation ends in AllocBytes, which stores the byte count and returns a pointer just past it;
// BlockOf steps back over that count to reach the address that free needs. Lengths come from the
// stored count, not from a scan, so text with embedded NULs keeps its full length.
BSTR AllocBytes(const void* bytes, UINT byteCount) {
  // Count + text + a 16-bit terminator; a byte-length string may hold an odd number of bytes.
  size_t total = sizeof(DWORD) + size_t(byteCount) + sizeof(OLECHAR) + 1;
  auto* block = static_cast<BYTE*>(std::malloc(total));
  if (!block) return nullptr;
  DWORD count = byteCount;
  std::memcpy(block, &count, sizeof count);
  BYTE* text = block + sizeof(DWORD);
  if (bytes)
    std::memcpy(text, bytes, byteCount);
  else
    std::memset(text, 0, byteCount);
  // The third zero byte serves odd lengths: after 3 bytes of text, offsets 3 to 5 are cleared, so
  // the 16-bit unit at offset 4 is wholly zero.
  std::memset(text + byteCount, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(text);
}

BYTE* BlockOf(BSTR s) { return reinterpret_cast<BYTE*>(s) - sizeof(DWORD); }

size_t TextLength(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, UINT(TextLength(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT chars) {
  // Keeps the multiplication below from wrapping: the largest accepted count, 0x3FFFFFFF, gives
  // 0x7FFFFFFE bytes.
  if (chars > 0x7FFFFFFFu / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(text, chars * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteCount) {
  if (byteCount > 0x7FFFFFF0u) return nullptr;
  return AllocBytes(bytes, byteCount);
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT chars) {
  if (!target) return FALSE;
  // Copying before freeing lets text point into the old string, and a failed allocation leaves the
  // target unchanged.
  BSTR copy = SysAllocStringLen(text, chars);
  if (!copy) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  return SysReAllocStringLen(target, text, text ? UINT(TextLength(text)) : 0);
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  DWORD count;
  std::memcpy(&count, BlockOf(text), sizeof count);
  return count;
}

// An odd byte count rounds down: 5 bytes are 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / UINT(sizeof(OLECHAR)); }
