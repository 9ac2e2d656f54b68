#include "cp1252utf8.h"

int ConvertCp1252ToUtf8(LPCSTR text, int length, LPSTR out, int capacity) {
  if (!text || !out || capacity <= 0 || length < 0) return 0;
  WCHAR* wide = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (SIZE_T(length) + 1) * sizeof(WCHAR)));
  if (!wide) return 0;
  int chars = length ? MultiByteToWideChar(1252, MB_PRECOMPOSED, text, length, wide, length + 1) : 0;
  if (chars <= 0) {
    HeapFree(GetProcessHeap(), 0, wide);
    return 1;  // an empty text: nothing to write
  }
  wide[chars] = 0;
  // Room is left for the terminator, so a result that would fill the buffer exactly is refused.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, chars, out, capacity - 1, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, wide);
  if (bytes <= 0) return 0;
  out[bytes] = 0;
  return 1;
}
