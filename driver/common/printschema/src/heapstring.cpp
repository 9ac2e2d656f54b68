/*
 * Implements the growable strings on the process heap, with the narrow-to-wide conversions and
 * searches built on them. Growth goes through Reserve: a writer asks it for the characters it
 * needs, then writes and terminates the text. Reserve may move the block, so code here works with
 * offsets and reads m_psz again afterwards. Errors leave through ThrowXD, except in Length, which
 * turns them into 0.
 */
#include "heapstring.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "winformat.h"
#include "winnls.h"

namespace {

constexpr DWORD kFirstCapacity = 128;
// A power of two, so doubling from 128 lands on it exactly. The longest text is one character
// less, for the terminator.
constexpr size_t kMaxCapacity = size_t(1) << 30;

template <class Ch>
DWORD* Header(Ch* text) {
  // The capacity sits directly before the text. Its address is also the start of the heap block,
  // which is what HeapFree and HeapReAlloc need.
  return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

template <class Ch>
size_t TextLength(const Ch* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Copies at most n characters of src into dst (capacity cap), stopping at the terminator of
// src, and always terminates dst. A copy that had to be cut throws.
template <class Ch>
void BoundedCopy(Ch* dst, size_t cap, const Ch* src, size_t n) {
  if (cap < n) ThrowXD(STRSAFE_E_INSUFFICIENT_BUFFER);
  if (!dst) ThrowXD(E_INVALIDARG);
  // A null source leaves dst untouched, so appending null keeps the existing text and its
  // terminator.
  if (!src) return;
  size_t i = 0;
  // One place is kept for the terminator: with cap 128 and n 128, 127 characters are copied, and a
  // remaining 128th makes the last check throw.
  while (i < n && src[i] && i + 1 < cap) {
    dst[i] = src[i];
    ++i;
  }
  if (cap == 0) ThrowXD(STRSAFE_E_INSUFFICIENT_BUFFER);
  dst[i] = 0;
  if (i < n && src[i]) ThrowXD(STRSAFE_E_INSUFFICIENT_BUFFER);
}

int FormatLength(const char* f, va_list a) { return _vscprintf(f, a); }
int FormatLength(const WCHAR* f, va_list a) { return _vscwprintf(f, a); }
int FormatInto(char* b, size_t cap, const char* f, va_list a) { return vsprintf_s(b, cap, f, a); }
int FormatInto(WCHAR* b, size_t cap, const WCHAR* f, va_list a) { return vswprintf_s(b, cap, f, a); }

template <class Ch>
int Search(const Ch* text, const Ch* pattern, int start) {
  if (!text || !pattern || start < 0) return -1;
  size_t len = TextLength(text);
  if (size_t(start) > len) return -1;
  size_t plen = TextLength(pattern);
  // An empty pattern matches at start itself, even at the end of the text. Comparing the sum i +
  // plen avoids an unsigned wrap when the pattern is longer than the text.
  for (size_t i = size_t(start); i + plen <= len; ++i)
    if (std::memcmp(text + i, pattern, plen * sizeof(Ch)) == 0) return int(i);
  return -1;
}

}  // namespace

template <class Ch>
void HeapStringT<Ch>::Free() {
  if (!m_psz) return;
  HeapFree(GetProcessHeap(), 0, Header(m_psz));
  m_psz = nullptr;
}

template <class Ch>
DWORD HeapStringT<Ch>::Capacity() const {
  if (!m_psz) ThrowXD(E_PENDING);
  return *Header(m_psz);
}

template <class Ch>
Ch* HeapStringT<Ch>::Reserve(size_t n) {
  if (!m_psz) {
    size_t b = kFirstCapacity;
    // The capacity must exceed n to hold the terminator: n = 127 stays at 128, n = 128 takes 256.
    while (b <= n) {
      if (b >= kMaxCapacity) ThrowXD(E_OUTOFMEMORY);
      b *= 2;
    }
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(DWORD) + b * sizeof(Ch));
    if (!block) ThrowXD(E_OUTOFMEMORY);
    *static_cast<DWORD*>(block) = DWORD(b);
    m_psz = reinterpret_cast<Ch*>(static_cast<BYTE*>(block) + sizeof(DWORD));
    m_psz[0] = 0;
    return m_psz;
  }
  size_t cap = Capacity();
  if (n < cap) return m_psz;
  while (cap <= n) {
    if (cap >= kMaxCapacity) ThrowXD(E_OUTOFMEMORY);
    cap *= 2;
  }
  void* block = HeapReAlloc(GetProcessHeap(), 0, Header(m_psz), sizeof(DWORD) + cap * sizeof(Ch));
  if (!block) ThrowXD(E_OUTOFMEMORY);  // the old block stays as it was
  *static_cast<DWORD*>(block) = DWORD(cap);
  // The block may have moved, so pointers obtained earlier from Get or Buffer are stale after
  // growth.
  m_psz = reinterpret_cast<Ch*>(static_cast<BYTE*>(block) + sizeof(DWORD));
  return m_psz;
}

template <class Ch>
void HeapStringT<Ch>::EnsureBuffer() {
  if (!m_psz) Reserve(1);
}

template <class Ch>
size_t HeapStringT<Ch>::Length() {
  try {
    EnsureBuffer();
    return TextLength(m_psz);
  } catch (const CXDException&) {
    return 0;
  }
}

template <class Ch>
int HeapStringT<Ch>::Compare(const Ch* other) const {
  if (!other) ThrowXD(E_FAIL);
  typedef std::make_unsigned_t<Ch> U;
  static const Ch kEmpty[1] = {0};
  // A string without storage compares as an empty text.
  const Ch* mine = m_psz ? m_psz : kEmpty;
  for (size_t i = 0;; ++i) {
    // Unsigned units put 0xE9 after 'z' (0x7A); as a signed char it would be negative and sort
    // before it.
    U a = U(mine[i]), b = U(other[i]);
    if (a != b) return a < b ? -1 : 1;
    if (!a) return 0;
  }
}

template <class Ch>
bool HeapStringT<Ch>::Equals(const Ch* text) {
  EnsureBuffer();
  return Compare(text) == 0;
}

template <class Ch>
void HeapStringT<Ch>::AssignN(const Ch* text, size_t n) {
  // A null text leaves the content alone, whereas an empty one clears it.
  if (!text) return;
  Reserve(n);
  EnsureBuffer();
  // Assigning an empty text empties the string.
  if (n == 0) {
    m_psz[0] = 0;
    return;
  }
  BoundedCopy(m_psz, Capacity(), text, n);
}

template <class Ch>
void HeapStringT<Ch>::Assign(const Ch* text) {
  if (!text) return;
  AssignN(text, TextLength(text));
}

template <class Ch>
void HeapStringT<Ch>::AssignIfDifferent(const Ch* text) {
  // Unlike Assign, a null text throws E_FAIL here, through Equals and Compare.
  if (!NotEquals(text)) return;
  m_psz[0] = 0;
  Assign(text);
}

template <class Ch>
size_t HeapStringT<Ch>::Erase(long start, long count) {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  size_t len = Length();
  // A range reaching past the end is refused, not shortened.
  if (size_t(start) + size_t(count) > len) ThrowXD(E_INVALIDARG);
  // The extra unit moves the terminator too: erasing 2 from index 1 of "abcdef" moves the 4 units
  // of "def" and its terminator, leaving "adef".
  std::memmove(m_psz + start, m_psz + start + count, (len - size_t(start) - size_t(count) + 1) * sizeof(Ch));
  return Length();
}

template <class Ch>
int HeapStringT<Ch>::Format(const Ch* format, ...) {
  if (!format) ThrowXD(E_INVALIDARG);
  va_list args;
  va_start(args, format);
  try {
    int r = FormatV(format, args);
    va_end(args);
    return r;
  } catch (...) {
    va_end(args);
    throw;
  }
}

template <class Ch>
int HeapStringT<Ch>::FormatV(const Ch* format, va_list args) {
  if (!format) ThrowXD(E_INVALIDARG);
  va_list probe;
  // Measuring consumes a va_list, so it works on a copy and args stays fresh for the actual
  // formatting.
  va_copy(probe, args);
  int n = FormatLength(format, probe);
  va_end(probe);
  if (n < 0) ThrowXD(E_INVALIDARG);
  Reserve(size_t(n));
  EnsureBuffer();
  return FormatInto(m_psz, Capacity(), format, args);
}

// The member bodies are defined only in this source file, so both character types are instantiated
// here for other sources to link against.
template class HeapStringT<char>;
template class HeapStringT<WCHAR>;

bool HeapStringW::EqualsNarrow(const char* narrow) const {
  HeapStringW wide;
  wide.EnsureBuffer();
  // A null narrow text leaves wide empty, so it equals an empty string.
  if (narrow) wide.AssignNarrow(narrow);
  return Compare(wide.Get()) == 0;
}

void HeapStringW::AssignNarrowN(const char* narrow, size_t n) {
  if (!narrow) return;
  Reserve(n);
  if (n == 0) {
    m_psz[0] = 0;  // assigning an empty text empties the string
    return;
  }
  size_t cap = Capacity();
  if (cap < n) ThrowXD(STRSAFE_E_INSUFFICIENT_BUFFER);
  int made = MultiByteToWideChar(CP_ACP, 0, narrow, int(n), m_psz, int(cap - 1));
  // A character taking two bytes gives one wide unit, so a 3-byte text holding one makes 2, not 3,
  // and is refused.
  if (made <= 0 || size_t(made) != n || n >= cap) ThrowXD(E_FAIL);
  m_psz[n] = 0;
}

void HeapStringW::AssignNarrow(const char* narrow) {
  if (!narrow) return;
  AssignNarrowN(narrow, std::strlen(narrow));
}

void HeapStringW::AssignNarrowIfDifferent(const char* narrow) {
  // Null counts as empty here, so a non-empty string is emptied by it, while AssignNarrow ignores
  // null.
  if (!NotEqualsNarrow(narrow)) return;
  EnsureBuffer();
  m_psz[0] = 0;
  AssignNarrow(narrow);
}

void HeapStringW::Append(const WCHAR* text) {
  size_t len = Length();
  size_t add = text ? TextLength(text) : 0;
  Reserve(len + add);
  EnsureBuffer();
  // The destination is computed after Reserve, since growing may have moved the text.
  BoundedCopy(m_psz + len, Capacity() - len, text, add);
}

int HeapStringW::Replace(const WCHAR* pattern, const WCHAR* replacement) {
  // An empty pattern would match at the same place forever, as the search advances by its length.
  if (!pattern || !*pattern || !m_psz) return 0;
  const WCHAR* with = replacement ? replacement : u"";
  size_t plen = TextLength(pattern), rlen = TextLength(with), len = Length();
  int count = 0;
  for (int at = FindWide(m_psz, pattern, 0); at >= 0; at = FindWide(m_psz, pattern, at + int(plen))) ++count;
  if (count == 0) return 0;
  // Adding before subtracting keeps the unsigned sum from dropping below zero: removing "--" from
  // "a--b" gives 4 + 0 - 2 = 2.
  size_t finalLen = len + size_t(count) * rlen - size_t(count) * plen;
  // Built aside, then copied back once the buffer has grown (at most once) to its final size.
  std::u16string out;
  out.reserve(finalLen);
  size_t from = 0;
  for (int at = FindWide(m_psz, pattern, 0); at >= 0; at = FindWide(m_psz, pattern, at + int(plen))) {
    out.append(m_psz + from, size_t(at) - from);
    out.append(with, rlen);
    from = size_t(at) + plen;
  }
  out.append(m_psz + from, len - from);
  Reserve(finalLen);
  // The extra unit copies the terminator that c_str supplies, which also ends the text correctly
  // when it got shorter.
  std::memcpy(m_psz, out.c_str(), (finalLen + 1) * sizeof(WCHAR));
  return count;
}

int HeapStringW::Find(const WCHAR* pattern, int start) const { return FindWide(m_psz, pattern, start); }

int FindNarrow(const char* text, const char* pattern, int start) { return Search(text, pattern, start); }
int FindWide(const WCHAR* text, const WCHAR* pattern, int start) { return Search(text, pattern, start); }
size_t WideLength(const WCHAR* text) { return text ? TextLength(text) : 0; }
