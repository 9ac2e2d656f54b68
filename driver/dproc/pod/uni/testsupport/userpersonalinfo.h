// Test support: the current user's stored personal information of a printer (user, account,
// secure print, box, copy password, output method, disk and document-name prompt), which a
// document sheet loads into its private block when its first page initialises and writes back
// when it is applied. A test that runs sheets one after another starts each from a known store
// here instead of from what the runs before it applied. Test programs only.
#pragma once

#include <string>

#include "winreg.h"
#include "wstr.h"

// Empties the user's stored personal information of the printer; with a method of 0 or more
// the store holds that output method, so that the sheet starts from it.
inline void ResetStoredPersonalInfo(const std::string& printer, int outputMethod = -1) {
  const std::u16string name = Utf8ToUtf16(printer);
  const std::u16string printerKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + name;
  WCHAR driver[260] = {};
  DWORD size = sizeof driver, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, printerKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExW(key, u"Printer Driver", nullptr, &type, reinterpret_cast<BYTE*>(driver), &size);
    RegCloseKey(key);
  }
  const std::u16string user = u"Software\\TERVANE\\" + std::u16string(driver) + u"\\" + name + u"\\";
  for (const char16_t* group : {u"Authentication", u"AccountTrack", u"SecurePrint", u"BoxFileName", u"BoxNumber",
                                u"OutputMethod", u"PassCopy", u"HDDSave", u"PopupDocNameDlg"})
    RegDeleteKeyW(HKEY_CURRENT_USER, (user + group).c_str());
  if (outputMethod < 0) return;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (user + u"OutputMethod").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  const BYTE method = static_cast<BYTE>(outputMethod);
  RegSetValueExW(key, u"OutputMethodValue", 0, REG_BINARY, &method, 1);
  RegCloseKey(key);
}
