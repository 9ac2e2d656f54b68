// Password edits over fields kept with the UI cipher.
#include "cipheredfield.h"

#include <cstring>
#include <memory>

#include "uicipher.h"
#include "winnls.h"
#include "winuser.h"

namespace {

constexpr int kTextChars = 96;

// The stored text, deciphered, into `text` (room `size` + 1, zero-filled).
void Decipher(HANDLE printer, const BYTE* bytes, int16_t length, int size, char* text) {
  std::memset(text, 0, static_cast<size_t>(size) + 1);
  int n = length;
  if (n <= 0) return;
  if (n > size) n = size;
  std::memcpy(text, bytes, static_cast<size_t>(size));
  if (DecryptUiText(printer, text, n, size) <= 0) std::memset(text, 0, static_cast<size_t>(size) + 1);
  text[size - 1] = 0;
}

void ReadEdit(HWND dialog, int edit, char* text, int size) {
  std::memset(text, 0, static_cast<size_t>(size) + 1);
  WCHAR wide[kTextChars + 1] = {};
  GetDlgItemTextW(dialog, edit, wide, kTextChars + 1);
  WideCharToMultiByte(1252, 0, wide, -1, text, size - 1, nullptr, nullptr);
  text[size - 1] = 0;
  WipeSecret(wide, sizeof wide);
}

}  // namespace

void ShowCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field) {
  char text[kTextChars + 1];
  Decipher(printer, field.bytes, *field.length, field.size, text);
  WCHAR wide[kTextChars + 1] = {};
  MultiByteToWideChar(1252, 0, text, -1, wide, kTextChars + 1);
  SetDlgItemTextW(dialog, edit, wide);
  WipeSecret(text, sizeof text);
  WipeSecret(wide, sizeof wide);
}

void StoreCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field) {
  char text[kTextChars + 1];
  ReadEdit(dialog, edit, text, field.size);
  int length = text[0] ? EncryptUiText(printer, text, field.size) : 0;
  if (length < 0) length = 0;
  if (length > 0) {
    std::memset(field.bytes, 0, static_cast<size_t>(field.size));
    std::memcpy(field.bytes, text, static_cast<size_t>(length < field.size ? length : field.size));
  } else if (!text[0]) {
    std::memset(field.bytes, 0, static_cast<size_t>(field.size));
  }
  *field.length = static_cast<int16_t>(length);
  WipeSecret(text, sizeof text);
}

BOOL CipheredFieldDiffers(HWND dialog, int edit, HANDLE printer, const BYTE* bytes, int16_t length, int size) {
  char stored[kTextChars + 1], shown[kTextChars + 1];
  Decipher(printer, bytes, length, size, stored);
  ReadEdit(dialog, edit, shown, size);
  const BOOL differs = std::strcmp(stored, shown) != 0;
  WipeSecret(stored, sizeof stored);
  WipeSecret(shown, sizeof shown);
  return differs;
}
