// Password edits kept only as UI cipher text.
#include "passwordfield.h"

#include <cstring>
#include <vector>

#include "editrules.h"
#include "uicipher.h"
#include "winuser.h"

// Moves passwords between edit controls and fixed-width cipher fields, with the plain text held in
// temporary buffers that are wiped before return. StorePasswordCipher reads the edit, converts to
// code page 1252, enciphers in place and replaces field and length together when the cipher fits;
// otherwise both keep their old values and a message is shown. ReadPasswordPlain goes the other
// way, and ShowPasswordPlain puts its result into an edit.
BOOL StorePasswordCipher(HANDLE printer, HWND dialog, int edit, int typedChars, BYTE* field, int fieldBytes,
                         int16_t* length) {
  if (!field || !length || fieldBytes <= 0 || typedChars <= 0) return FALSE;
  std::vector<WCHAR> typed(static_cast<size_t>(typedChars) + 1, 0);
  GetDlgItemTextW(dialog, edit, typed.data(), typedChars + 1);
  // The cipher is made in place: room for the field's whole width and its terminator.
  std::vector<char> buffer(static_cast<size_t>(fieldBytes) + 1, 0);
  WideCharToMultiByte(1252, 0, typed.data(), -1, buffer.data(), fieldBytes, nullptr, nullptr);
  buffer[static_cast<size_t>(fieldBytes) - 1] = 0;
  const bool empty = buffer[0] == 0;
  const int cipher = EncryptUiText(printer, buffer.data(), fieldBytes);
  // A length of zero or less is a failure unless the password itself is empty; an empty one is
  // stored as a zeroed field with length 0.
  const bool fits = cipher <= fieldBytes && (cipher > 0 || empty);
  if (fits) {
    std::memset(field, 0, static_cast<size_t>(fieldBytes));
    if (cipher > 0) std::memcpy(field, buffer.data(), static_cast<size_t>(cipher));
    *length = static_cast<int16_t>(cipher > 0 ? cipher : 0);
  }
  WipeSecret(buffer.data(), buffer.size());
  WipeSecret(typed.data(), typed.size() * sizeof(WCHAR));
  if (!fits) ShowEditFieldRuleMessage(dialog, edit);
  return fits ? TRUE : FALSE;
}

void ReadPasswordPlain(HANDLE printer, const BYTE* field, int fieldBytes, int16_t length, LPWSTR clear, int capacity) {
  if (!clear || capacity <= 0) return;
  std::memset(clear, 0, static_cast<size_t>(capacity) * sizeof(WCHAR));
  // A stored length outside 1 to fieldBytes leaves the answer empty, which also keeps the copy
  // below within the buffer.
  if (!field || length <= 0 || length > fieldBytes) return;
  std::vector<char> bytes(static_cast<size_t>(fieldBytes) + 1, 0);
  std::memcpy(bytes.data(), field, static_cast<size_t>(length));
  // After a failed decryption the buffer may hold cipher bytes, so it is cleared and the caller
  // gets an empty text.
  if (DecryptUiText(printer, bytes.data(), length, fieldBytes) < 0) bytes.assign(bytes.size(), 0);
  bytes[static_cast<size_t>(fieldBytes)] = 0;
  MultiByteToWideChar(1252, 0, bytes.data(), -1, clear, capacity);
  clear[capacity - 1] = 0;
  WipeSecret(bytes.data(), bytes.size());
}

void ShowPasswordPlain(HANDLE printer, HWND dialog, int edit, const BYTE* field, int fieldBytes, int16_t length) {
  std::vector<WCHAR> clear(static_cast<size_t>(fieldBytes) + 1, 0);
  ReadPasswordPlain(printer, field, fieldBytes, length, clear.data(), fieldBytes + 1);
  SetDlgItemTextW(dialog, edit, clear.data());
  WipeSecret(clear.data(), clear.size() * sizeof(WCHAR));
}
