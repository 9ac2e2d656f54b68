/*
 * Limits an edit control's text by its length in the ANSI code page instead of in characters: the
 * text is converted to bytes, cut at a character boundary, converted back and written to the
 * control only when it was too long.
 */
#include "ansitextcut.h"

#include <vector>

#include "winnls.h"
#include "winuser.h"

BOOL CutEditTextToAnsiBytes(HWND window, int controlId, int maxBytes) {
  HWND edit = GetDlgItem(window, controlId);
  if (!edit || maxBytes < 0) return FALSE;
  const int chars = GetWindowTextLengthW(edit) + 1;
  std::vector<WCHAR> text(static_cast<size_t>(chars) + 1, 0);
  GetWindowTextW(edit, text.data(), chars);
  std::vector<char> bytes(static_cast<size_t>(chars) * 4 + 4, 0);
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                   nullptr);
  length = length > 0 ? length - 1 : 0;
  if (length <= maxBytes) return FALSE;
  int cut = 0;
  // Keeps whole characters only: with maxBytes 5 and three double-byte characters, i goes 0, 2, 4,
  // the next step would reach 6, and cut stays 4.
  for (int i = 0; i < maxBytes;) {
    const int step = IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) ? 2 : 1;
    if (i + step > maxBytes) break;
    i += step;
    cut = i;
  }
  bytes[cut] = 0;
  std::vector<WCHAR> shorter(static_cast<size_t>(chars) + 1, 0);
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), -1, shorter.data(), chars);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SetWindowTextW(edit, shorter.data());
  SendMessageW(edit, EM_SETSEL, start, end);
  return TRUE;
}
