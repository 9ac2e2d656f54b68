// HeapStringA and HeapStringW: the growable strings of the ticket side. One pointer to the text;
// the storage is one block of the process heap holding a 32-bit capacity (in characters) followed
// by the character buffer. The capacity starts at 128 and only ever doubles. Every failure is
// thrown as CXDException.
#pragma once

#include <cstdarg>

#include "windows.h"
#include "xdexception.h"

template <class Ch>
class HeapStringT {
 public:
  HeapStringT() = default;
  explicit HeapStringT(const Ch* text) { Assign(text); }
  HeapStringT(const HeapStringT&) = delete;
  HeapStringT& operator=(const HeapStringT&) = delete;
  HeapStringT(HeapStringT&& o) noexcept : m_psz(o.m_psz) { o.m_psz = nullptr; }
  HeapStringT& operator=(HeapStringT&& o) noexcept {
    if (this != &o) {
      Free();
      m_psz = o.m_psz;
      o.m_psz = nullptr;
    }
    return *this;
  }
  ~HeapStringT() { Free(); }

  // The text, or null when no storage has been taken.
  const Ch* Get() const { return m_psz; }
  Ch* Buffer() { return m_psz; }
  operator const Ch*() const { return m_psz; }
  bool HasStorage() const { return m_psz != nullptr; }

  void Free();
  // The capacity in characters; E_PENDING without storage.
  DWORD Capacity() const;
  // Makes room for n characters and a terminator; returns the text.
  Ch* Reserve(size_t n);
  void EnsureBuffer();
  // The length of the text (taking a 128-character buffer when there is none); 0 on failure.
  size_t Length();
  // Ordinal comparison by unsigned character units: -1, 0 or 1; a null other throws E_FAIL.
  int Compare(const Ch* other) const;
  bool Equals(const Ch* text);
  bool NotEquals(const Ch* text) { return !Equals(text); }
  // Replaces the content with the first n characters of the text (fewer when it ends sooner).
  void AssignN(const Ch* text, size_t n);
  void Assign(const Ch* text);
  void AssignIfDifferent(const Ch* text);
  // Removes count characters from start (negative values count as 0); returns the new length.
  size_t Erase(long start, long count);
  // printf-style formatting (wide formats take wide %s, as on Windows) over the content;
  // returns the formatter's result.
  int Format(const Ch* format, ...);
  int FormatV(const Ch* format, va_list args);

 protected:
  Ch* m_psz = nullptr;
};

class HeapStringA : public HeapStringT<char> {
 public:
  using HeapStringT<char>::HeapStringT;
};

class HeapStringW : public HeapStringT<WCHAR> {
 public:
  HeapStringW() = default;
  explicit HeapStringW(const WCHAR* text) : HeapStringT<WCHAR>(text) {}
  // A wide string from a narrow text in the system code page.
  explicit HeapStringW(const char* narrow) { AssignNarrow(narrow); }

  bool EqualsNarrow(const char* narrow) const;
  bool NotEqualsNarrow(const char* narrow) const { return !EqualsNarrow(narrow); }
  // Converts n narrow characters (system code page) over the content; each must give one wide
  // character (E_FAIL otherwise).
  void AssignNarrowN(const char* narrow, size_t n);
  void AssignNarrow(const char* narrow);
  void AssignNarrowIfDifferent(const char* narrow);
  void Append(const WCHAR* text);
  // Replaces every occurrence, left to right and not overlapping; returns how many.
  int Replace(const WCHAR* pattern, const WCHAR* replacement);
  int Find(const WCHAR* pattern, int start) const;
};

// Index of the first occurrence of pattern at or after start, or -1 (null text or pattern,
// negative start, start past the end, or no occurrence).
int FindNarrow(const char* text, const char* pattern, int start);
int FindWide(const WCHAR* text, const WCHAR* pattern, int start);
// Length of a wide text; 0 for null.
size_t WideLength(const WCHAR* text);
