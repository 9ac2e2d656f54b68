// A module exporting a page procedure that no sheet adds, for qxvui's --add-page: its parameter
// is the sheet's data, the core's parameter record its sheet's pages get. When the page becomes
// active it says so in a message box, naming the sheet and printer that record holds, and opens
// the custom-size pop-up of the template library; when applied it turns the printer's nEMFSpool device option on (or off), as a
// printer page writes its device options, and writes the current user's values of the printer and
// a form.
#include "compstui.h"
#include "privatedevmode.h"
#include "prsht.h"
#include "storedfield.h"
#include "windows.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK PopupProc(HWND h, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// The current user's values of the printer and a form of the spooler, as a printer page keeps
// them: the first apply writes a number, a text and a password and adds a form; the next one
// changes the number and the password, deletes the text and the form.
void WriteUserValuesAndForm(HANDLE printer, const std::u16string& printerName) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> info(need ? need : 1);
  if (!need || !GetPrinterDriverW(printer, nullptr, 3, info.data(), need, &need)) return;
  const std::u16string driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data())->pName;
  const std::u16string path = u"Software\\QXV Test Maker\\" + driver + u"\\" + printerName;
  HKEY key = nullptr, sub = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegCreateKeyExW(key, u"Secure", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
  auto text = [](HKEY k, LPCWSTR valueName, const std::u16string& value) {
    if (k) RegSetValueExW(k, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          (DWORD)((value.size() + 1) * sizeof(WCHAR)));
  };
  DWORD counter = 0, size = sizeof counter;
  const bool first = RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&counter), &size) !=
                     ERROR_SUCCESS;
  counter = first ? 1 : 2;
  RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counter), sizeof counter);
  if (first) text(key, u"Host", u"print.example");
  else RegDeleteValueW(key, u"Host");
  text(sub, u"JobPassword", first ? u"s3cret-one" : u"s3cret-two");
  if (sub) RegCloseKey(sub);
  RegCloseKey(key);
  if (first) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(u"QXV Test Card");
    form.Size = {100000, 148000};
    form.ImageableArea = {0, 0, 100000, 148000};
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
  } else {
    DeleteFormW(printer, const_cast<LPWSTR>(u"QXV Test Card"));
  }
}

// The sheet's caption is "<printer> Properties" for the printer sheet; other sheets write nothing.
void FlipEmfSpool(HWND page) {
  WCHAR caption[256] = {};
  GetWindowTextW(GetParent(page), caption, 256);
  std::u16string name = caption;
  const std::u16string suffix = u" Properties";
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return;
  name.resize(name.size() - suffix.size());
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &printer, &rights)) return;
  std::vector<BYTE> block(kDevOptionSize);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, block.data(), kDevOptionSize, &needed) !=
          ERROR_SUCCESS ||
      needed != kDevOptionSize)
    std::memcpy(block.data(), &BuiltinDevOption(), kDevOptionSize);
  for (size_t i = 0; i < kDevOptionFieldCount; ++i) {
    const StoredField& f = kDevOptionFields[i];
    if (std::strcmp(f.cname(), "nEMFSpool") == 0) WriteStoredInt(block.data(), f, ReadStoredInt(block.data(), f) ? 0 : 1);
  }
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, block.data(), kDevOptionSize);
  WriteUserValuesAndForm(printer, name);
  ClosePrinter(printer);
}

// What the page's parameter says of its sheet.
std::u16string SheetDataText(HWND page) {
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  const auto* data = psp ? reinterpret_cast<const OEMUIPSPARAM*>(psp->lParam) : nullptr;
  if (!data || data->cbSize != sizeof(OEMUIPSPARAM)) return u"hidden page active without the sheet's data";
  std::u16string text = u"hidden page active on the ";
  // Only a document sheet edits a DEVMODE.
  text += data->pPublicDM ? u"document" : u"printer";
  text += u" sheet of ";
  text += data->pPrinterName ? data->pPrinterName : u"(no printer)";
  if (data->pPublicDM)
    text += u" (copies " + Utf8ToUtf16(std::to_string(data->pPublicDM->dmCopies)) + u")";
  return text;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) INT_PTR CALLBACK Tst_HiddenPageProc(HWND h, UINT m, WPARAM,
                                                                                      LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    return TRUE;
  }
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    FlipEmfSpool(h);
    SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_SETACTIVE) {
    MessageBoxW(h, SheetDataText(h).c_str(), u"Test page", MB_OK);
    if (HMODULE templates = LoadLibraryW(u"QXVLIBWS.dll")) {
      DialogBoxParamW(templates, MAKEINTRESOURCEW(151), h, PopupProc, 0);
      FreeLibrary(templates);
    }
    SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}
