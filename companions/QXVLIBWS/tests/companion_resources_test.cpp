// The two resource libraries loaded by file name: templates run as dialogs, page templates
// read item by item, and pictures, icons and strings loaded through their exports.
#include <gtest/gtest.h>

#include "dialog_internal.h"
#include "qxvui.h"
#include "windows.h"
#include "wingdi.h"
#include "winmodule.h"

namespace {

// The fixture loads both libraries once for the whole suite and keeps their handles in static
// members, so the tests share them. The suite does not free them.
struct Libraries : ::testing::Test {
  static void SetUpTestSuite() {
    templates = LoadLibraryW(u"QXVLIBWS.DLL");
    pictures = LoadLibraryW(u"QXVUIRES.DLL");
  }
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so the tests can use both handles
    // without checking them again.
    ASSERT_NE(templates, nullptr);
    ASSERT_NE(pictures, nullptr);
  }
  static HMODULE templates, pictures;
};
HMODULE Libraries::templates = nullptr;
HMODULE Libraries::pictures = nullptr;

// Runs template 193 for the first test. The creation parameter is the caller's UINT pointer, kept
// in DWLP_USER and written on both OK and Cancel, so that variable must outlive the dialog.
INT_PTR CALLBACK NumberingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    SendDlgItemMessageW(h, 1715, UDM_SETRANGE32, 1, 9999);
    SendDlgItemMessageW(h, 1715, UDM_SETPOS32, 0, 1);
    return TRUE;
  }
  if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // The result is read from the edit's text, not from the up-down. GetDlgItemInt gives 0 for
    // text that is no number, and FALSE reads it as unsigned.
    BOOL ok;
    *reinterpret_cast<UINT*>(GetWindowLongPtrW(h, DWLP_USER)) = GetDlgItemInt(h, 1714, &ok, FALSE);
    EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

TEST_F(Libraries, NumberingTemplateRunsWithItsBuddyFromTheTemplate) {
  // The script must be in place before DialogBoxParamW, because that call returns only after
  // EndDialog. The procedure sets position 1, the script spins up by 3 and presses OK, so the edit
  // reads 4.
  qxvui::Script script;
  HWND buddySeen = nullptr;
  script.WhenDialog(193)
      .Do([&](HWND d) { buddySeen = (HWND)SendDlgItemMessageW(d, 1715, UDM_GETBUDDY, 0, 0); })
      .Spin(1715, 3)
      .Ok();
  qxvui::ScopedScript running(script);
  UINT value = 0;
  EXPECT_EQ(DialogBoxParamW(templates, MAKEINTRESOURCEW(193), nullptr, NumberingProc, (LPARAM)&value), IDOK);
  EXPECT_EQ(value, 4u);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(script.Problems().empty());
  EXPECT_NE(buddySeen, nullptr);
}

TEST_F(Libraries, BasicPageTemplateIsClassicWithThePageControls) {
  HRSRC r = FindResourceW(templates, MAKEINTRESOURCEW(200), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  qxvu::DialogTemplate t;
  std::string why;
  ASSERT_TRUE(qxvu::ParseDialogTemplate(LockResource(LoadResource(templates, r)), SizeofResource(templates, r), &t, &why))
      << why;
  // False means the plain DLGTEMPLATE layout, not DLGTEMPLATEEX.
  EXPECT_FALSE(t.extended);
  // Returns a pointer into t.items, or null when no item has the id, so t must stay unchanged
  // while the pointer is in use.
  auto item = [&](DWORD id) -> const qxvu::DialogItem* {
    for (auto& it : t.items)
      if (it.id == id) return &it;
    return nullptr;
  };
  for (DWORD combo : {1000u, 1040u, 1006u, 1138u}) {
    const qxvu::DialogItem* it = item(combo);
    ASSERT_NE(it, nullptr) << combo;
    // Dialog templates store the standard controls as class atoms, and 0x85 is the combo box.
    // Common controls have no such atom, which is why the up-down below is compared by class name,
    // ignoring case.
    EXPECT_TRUE(it->cls.isId && it->cls.id == 0x85) << combo;
    EXPECT_TRUE(it->style & CBS_OWNERDRAWFIXED) << combo;
  }
  for (DWORD ownerDrawn : {1235u, 1123u, 1015u}) {
    ASSERT_NE(item(ownerDrawn), nullptr) << ownerDrawn;
    // The static types are numbers in the low bits, not separate flags, so the style is masked and
    // compared whole.
    EXPECT_EQ(item(ownerDrawn)->style & SS_TYPEMASK, (DWORD)SS_OWNERDRAW) << ownerDrawn;
  }
  ASSERT_NE(item(1206), nullptr);
  EXPECT_EQ(_wcsicmp(item(1206)->cls.name.c_str(), u"msctls_updown32"), 0);
  EXPECT_NE(item(1014), nullptr);
  EXPECT_NE(item(1020), nullptr);
}

INT_PTR CALLBACK QuietProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// The crop-mark dialog's picture 2670 gives its background pictures and the marks placed on them
// their room: the item less 2 pixels on each side and the one-pixel inset hold a whole 188x188
// background (the marks lie inside it).
TEST_F(Libraries, CropMarkPictureHasRoomForItsBackground) {
  HWND d = CreateDialogParamW(templates, MAKEINTRESOURCEW(225), nullptr, QuietProc, 0);
  ASSERT_NE(d, nullptr);
  RECT r{};
  ASSERT_TRUE(GetClientRect(GetDlgItem(d, 2670), &r));
  for (int id : {11173, 11174, 11175, 11176}) {
    HBITMAP b = LoadBitmapW(pictures, MAKEINTRESOURCEW(id));
    ASSERT_NE(b, nullptr) << id;
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
    // The client rectangle starts at 0, so right is its width. Each side loses 2 + 1 = 3 pixels,
    // so a 188-pixel background needs a client area at least 194 wide, and as much in height.
    EXPECT_GE(r.right - 2 * 3, bm.bmWidth) << id;
    EXPECT_GE(r.bottom - 2 * 3, bm.bmHeight) << id;
    DeleteObject(b);
  }
  DestroyWindow(d);
}

TEST_F(Libraries, PicturePairDrawsMaskThenImage) {
  HBITMAP image = LoadBitmapW(pictures, MAKEINTRESOURCEW(410));
  HBITMAP mask = LoadBitmapW(pictures, MAKEINTRESOURCEW(411));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(image, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 16);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = 16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  // Solid red lets a pixel the mask kept be told from one the picture replaced.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(dc, x, y, RGB(255, 0, 0));
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ o2 = SelectObject(src, mask);
  // The mask must go first: AND keeps the canvas where the mask is white and blackens it where the
  // mask is black. XOR then adds the image. At (0, 0) red AND white XOR black stays red; at (8, 8)
  // the cleared pixel takes the image's 0, 90, 200.
  BitBlt(dc, 0, 0, 16, 16, src, 0, 0, SRCAND);
  SelectObject(src, image);
  BitBlt(dc, 0, 0, 16, 16, src, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));   // background kept outside the picture
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 90, 200));  // picture inside
  // A bitmap cannot be deleted while it is selected into a device context, so the old objects go
  // back before the cleanup.
  SelectObject(src, o2);
  SelectObject(dc, old);
  DeleteDC(src);
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(image);
  DeleteObject(mask);
}

TEST_F(Libraries, IconsStringsAndMissingResources) {
  HICON icon = LoadIconW(templates, MAKEINTRESOURCEW(920));
  ASSERT_NE(icon, nullptr);
  // A shared icon belongs to its module, so the test does not destroy it.
  EXPECT_EQ(LoadIconW(templates, MAKEINTRESOURCEW(920)), icon);  // shared per module
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(ii.hbmColor, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  // GetIconInfo creates new bitmaps that the caller must delete, unlike the icon itself.
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  EXPECT_NE(LoadIconW(pictures, MAKEINTRESOURCEW(453)), nullptr);
  // The strings the pages and the driver core's items are named by.
  const struct {
    UINT id;
    const char16_t* text;
  } strings[] = {{101, u"Custom Size"},       {102, u"Printer Information"},   {9015, u"None"},
                 {9016, u"Flip on Long Edge"}, {9017, u"Flip on Short Edge"}, {9058, u"Application Settings Passthrough"},
                 {9059, u"On"},                {9060, u"Off"}};
  for (const auto& s : strings) {
    // Cleared on each pass, so a failed load cannot pass on the previous string.
    WCHAR buf[64] = {};
    // The count leaves out the terminator; the longest string here has 32 characters and fits the
    // buffer.
    EXPECT_EQ(LoadStringW(pictures, s.id, buf, 64), static_cast<int>(std::u16string(s.text).size())) << s.id;
    EXPECT_EQ(std::u16string(buf), s.text) << s.id;
  }
  HMENU menu = LoadMenuW(templates, MAKEINTRESOURCEW(900));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 3);  // help, a separator, the My Tab submenu
  DestroyMenu(menu);
  // Cleared so that the code checked below must come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(pictures, MAKEINTRESOURCEW(12345)), nullptr);  // no picture has this id
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  // The test program exports no resource data.
  EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
  // This differs from the code expected above, so a stale error cannot satisfy it: here the module
  // has no resource data at all, there only the name was missing.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_DATA_NOT_FOUND);
}

}  // namespace

#include "winver.h"

// Uses no fixture: it takes its own reference to the library, finds the file's path through it and
// releases it at the end.
TEST(CompanionVersion, VersionBlockOfTheResourceLibrary) {
  WCHAR path[MAX_PATH] = {};
  HMODULE lib = LoadLibraryW(u"QXVUIRES.DLL");
  ASSERT_NE(lib, nullptr);
  ASSERT_GT(GetModuleFileNameW(lib, path, MAX_PATH), 0u);
  // Starts non-zero so that the later check for 0 proves the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeExW(0, path, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  // VerQueryValueW returns pointers into this block, so it must outlive fixed, translations and
  // text.
  ASSERT_TRUE(GetFileVersionInfoExW(0, path, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // The high word is the major number and the low word the minor, so 1.2 is 0x00010002.
  EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 2u);

  WORD* translations = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &len));
  // Each translation is a language word and a code page word, 4 bytes together. Eight bytes make
  // two pairs, and index 2 is the language of the second, 0x0411 for Japanese.
  ASSERT_EQ(len, 8u);
  EXPECT_EQ(translations[2], 0x0411);

  LPWSTR text = nullptr;
  // The table name joins language and code page in hex: 0411, then 04B0, which is 1200, Unicode.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041104B0\\productversion", reinterpret_cast<LPVOID*>(&text), &len));
  EXPECT_EQ(std::u16string(text), u"1.2.6.0-ja");
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\NoSuchValue", reinterpret_cast<LPVOID*>(&text), &len));

  // A file without a version resource, and one that is not there.
  EXPECT_EQ(GetFileVersionInfoSizeExW(0, u"QXVLIBWS.DLL", &handle), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeExW(0, u"/nonexistent/NOFILE.DLL", &handle), 0u);
  // Eight bytes are far less than the block needs, and the call must report failure.
  std::vector<BYTE> small(8);
  EXPECT_FALSE(GetFileVersionInfoExW(0, path, 0, (DWORD)small.size(), small.data()));
  FreeLibrary(lib);
}
