// Password edits over fields kept with the UI cipher: the settings dialogs' view of the one
// password store and read of the device pop-ups.
#include "cipheredfield.h"

#include <vector>

#include "passwordfield.h"
#include "uicipher.h"
#include "winuser.h"

void ShowCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field) {
  ShowPasswordPlain(printer, dialog, edit, field.bytes, field.size, *field.length);
}

BOOL StoreCipheredField(HWND dialog, int edit, HANDLE printer, const CipheredField& field) {
  return StorePasswordCipher(printer, dialog, edit, field.size - 1, field.bytes, field.size, field.length);
}

BOOL CipheredFieldDiffers(HWND dialog, int edit, HANDLE printer, const BYTE* bytes, int16_t length, int size) {
  std::vector<WCHAR> stored(static_cast<size_t>(size) + 1, 0), shown(static_cast<size_t>(size) + 1, 0);
  ReadPasswordPlain(printer, bytes, size, length, stored.data(), size + 1);
  GetDlgItemTextW(dialog, edit, shown.data(), size);
  const BOOL differs = lstrcmpW(stored.data(), shown.data()) != 0;
  WipeSecret(stored.data(), stored.size() * sizeof(WCHAR));
  WipeSecret(shown.data(), shown.size() * sizeof(WCHAR));
  return differs;
}
