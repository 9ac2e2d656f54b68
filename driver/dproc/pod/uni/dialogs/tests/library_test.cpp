// The dialog services as the device library reaches them: QXVUIPRC loaded by file name, its
// exports bound by name, the attach's model behind them.
#include <gtest/gtest.h>

#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

TEST(LibraryExports, BoundByNameFromTheLoadedLibrary) {
  HMODULE library = LoadLibraryW(u"QXVUIPRC.DLL");
  ASSERT_NE(library, nullptr);
  for (const char* name : {"StoreStopIconRectExp", "ReqDrawStopInfoIconExp", "CreateToolWnd", "DispHintControl",
                           "IsInstalledDLManager", "ReplaceDlgDispString", "ReplaceDlgDispStringCmnItem",
                           "MyDialogBox", "FaxCoverSheet_PopupDialog", "Popup_FaxSendToDlg", "GetCompanyName",
                           "Prc_GetDefaultInPaperKey", "SetChildInfo"})
    EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
  auto company = reinterpret_cast<void (*)(LPWSTR, int)>(GetProcAddress(library, "GetCompanyName"));
  WCHAR text[64];
  company(text, 64);
  EXPECT_EQ(std::u16string(text), u"TERVANE");  // the shipped model's vendor name
  auto fax = reinterpret_cast<INT_PTR (*)()>(GetProcAddress(library, "FaxCoverSheet_PopupDialog"));
  EXPECT_EQ(fax(), -1);
  auto box = reinterpret_cast<INT_PTR (*)(HINSTANCE, HWND, int, DLGPROC, LPARAM)>(GetProcAddress(library, "MyDialogBox"));
  EXPECT_EQ(box(nullptr, nullptr, 9999, nullptr, 0), -1);  // no such template
  FreeLibrary(library);
}

}  // namespace
