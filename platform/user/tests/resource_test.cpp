// Resource data written by the resource compiler, read back: records, dialog templates with
// their control ids and classes, string tables, menus, and damaged data refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commdlg.h"
#include "htmlhelp.h"
#include "shellapi.h"
#include "shlobj.h"
#include "dialog_internal.h"
#include "qxvui.h"
#include "windows.h"
#include "resfile.h"
#include "testres.h"

namespace {

using qxvu::DialogTemplate;
using qxvu::ResEntry;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning
// void. A failed parse therefore still returns, and the callers' null checks on the records they
// need stop the test.
std::vector<ResEntry> Entries() {
  std::vector<ResEntry> e;
  std::string why;
  EXPECT_TRUE(qxvu::ParseResourceData(QxvResourceData, (size_t)QxvResourceSize, &e, &why)) << why;
  return e;
}

// Type 5 is RT_DIALOG. Records whose type or name is a string are passed over, and null means no
// match. The result points into the caller's vector, which must outlive it and stay unchanged.
const ResEntry* Dialog(const std::vector<ResEntry>& e, WORD id) {
  for (auto& r : e)
    if (r.type.isId && r.type.id == 5 && r.name.isId && r.name.id == id) return &r;
  return nullptr;
}

// A template gives a control's class either as an ordinal or as a name; both end up as a name
// here. Window class names ignore case, so lower-casing lets "Edit" and "EDIT" both match u"edit".
std::u16string ClassOf(const qxvu::DialogItem& it) {
  std::u16string c = it.cls.isId ? qxvu::ClassForOrdinal(it.cls.id) : it.cls.name;
  for (auto& ch : c) ch = towlower16(ch);
  return c;
}

TEST(Resources, CompiledDialogsReadBackWithTheirControls) {
  auto entries = Entries();
  const ResEntry* d151 = Dialog(entries, 151);
  const ResEntry* d200 = Dialog(entries, 200);
  ASSERT_NE(d151, nullptr);
  ASSERT_NE(d200, nullptr);
  DialogTemplate t;
  std::string why;
  ASSERT_TRUE(qxvu::ParseDialogTemplate(d151->data, d151->size, &t, &why)) << why;
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(t.title, u"Paper size");
  EXPECT_EQ(t.face, u"MS Shell Dlg");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_TRUE(t.style & DS_CONTEXTHELP);
  // The rows stand in template order, since they are compared by index, and the class names are
  // lower case to match what ClassOf returns.
  struct Want {
    DWORD id;
    const char16_t* cls;
  } want[] = {{1542, u"edit"},   {1543, u"msctls_updown32"}, {1000, u"combobox"}, {1020, u"button"},
              {1023, u"button"}, {1014, u"button"},          {100, u"button"},    {IDOK, u"button"},
              {IDCANCEL, u"button"}};
  // This has to be an ASSERT: the loop indexes want by the template's own item count, and a longer
  // template would read past the array.
  ASSERT_EQ(t.items.size(), std::size(want));
  for (size_t i = 0; i < t.items.size(); ++i) {
    EXPECT_EQ(t.items[i].id, want[i].id) << i;
    EXPECT_EQ(ClassOf(t.items[i]), want[i].cls) << i;
  }
  // The combo box kind is a number in the low two bits, not a set of flags: simple is 1, drop-down
  // 2 and drop-down list 3. Hence the mask before the comparison.
  EXPECT_EQ(t.items[2].style & 3, (DWORD)CBS_DROPDOWNLIST);
  // With UDS_AUTOBUDDY an up-down control pairs with the window just before it, so edit 1542 must
  // stay directly ahead of 1543 in the template.
  EXPECT_EQ(t.items[1].style & (UDS_SETBUDDYINT | UDS_AUTOBUDDY), (DWORD)(UDS_SETBUDDYINT | UDS_AUTOBUDDY));
  EXPECT_EQ(t.items[7].style & BS_TYPEMASK, (DWORD)BS_DEFPUSHBUTTON);

  // The same t is parsed into again. It held nine items from dialog 151, so the count of three
  // below also requires the parser to replace old items instead of adding to them.
  ASSERT_TRUE(qxvu::ParseDialogTemplate(d200->data, d200->size, &t, &why)) << why;
  EXPECT_FALSE(t.extended);  // page templates are classic templates
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[2].id, 1123u);
  EXPECT_EQ(t.items[2].style & SS_TYPEMASK, (DWORD)SS_OWNERDRAW);
  EXPECT_EQ(t.items[0].x, 10);
  EXPECT_EQ(t.items[0].cy, 12);
}

TEST(Resources, DamagedDataIsRefused) {
  auto entries = Entries();
  const ResEntry* d151 = Dialog(entries, 151);
  ASSERT_NE(d151, nullptr);
  DialogTemplate t;
  std::string why;
  // Every cut of the template short of its end is refused, never read past.
  for (size_t cut : {size_t(3), size_t(20), size_t(40), size_t(d151->size / 2), size_t(d151->size - 2)}) {
    // The cut bytes get a buffer of exactly their own size, so a read beyond the cut leaves the
    // allocation instead of quietly finding the rest of the real template.
    std::vector<BYTE> part(d151->data, d151->data + cut);
    EXPECT_FALSE(qxvu::ParseDialogTemplate(part.data(), part.size(), &t, &why)) << cut;
  }
  std::vector<ResEntry> e;
  std::vector<BYTE> res(QxvResourceData, QxvResourceData + QxvResourceSize);
  // Padding to a DWORD boundary takes at most three bytes, so losing five reaches into the last
  // record itself.
  EXPECT_FALSE(qxvu::ParseResourceData(res.data(), res.size() - 5, &e, &why));
  // A record whose header claims more than the file holds.
  DWORD huge = 0x7FFFFFFF;
  // A .res file opens with an empty 32-byte record. The next one starts with its data size, and 4
  // bytes further on is its header size, the field overwritten here.
  std::memcpy(res.data() + 32 + 4, &huge, 4);
  EXPECT_FALSE(qxvu::ParseResourceData(res.data(), res.size(), &e, &why));
  EXPECT_FALSE(why.empty());
}

TEST(Resources, FindResourceErrorsAndStrings) {
  HINSTANCE m = TestModule();
  SetLastError(0);
  // Three lookups fail for different reasons: the type exists but not the name, no resource has
  // the type, and the module handle is unknown. Each must set its own error code.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(FindResourceW(reinterpret_cast<HINSTANCE>(0x5151), MAKEINTRESOURCEW(151), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_DATA_NOT_FOUND);
  // A name of "#" and decimal digits means the integer id, so this finds the same dialog as
  // MAKEINTRESOURCEW(151).
  HRSRC r = FindResourceW(m, u"#151", RT_DIALOG);
  ASSERT_NE(r, nullptr);
  EXPECT_GT(SizeofResource(m, r), 0u);

  WCHAR buf[64];
  // Strings are stored in blocks of sixteen, numbered id / 16 + 1. String 101 is entry 5 of block
  // 7 and string 115 is entry 3 of block 8. The returned length leaves out the terminator.
  EXPECT_EQ(LoadStringW(m, 101, buf, 64), 11);
  EXPECT_EQ(std::u16string(buf), u"Custom size");
  EXPECT_EQ(LoadStringW(m, 102, buf, 6), 5);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Width");
  EXPECT_EQ(LoadStringW(m, 115, buf, 64), 17);  // the last entry of a block of sixteen
  // The buffer still holds string 115 here, so the check after this shows that a missing string
  // empties the buffer as well as returning 0.
  EXPECT_EQ(LoadStringW(m, 103, buf, 64), 0);
  EXPECT_EQ(buf[0], 0);
  const WCHAR* direct = nullptr;
  // A buffer size of 0 asks for a pointer to the resource's own text, written through the buffer
  // argument. That text is not terminated, so the returned length must bound it.
  EXPECT_EQ(LoadStringW(m, 101, reinterpret_cast<LPWSTR>(&direct), 0), 11);
  EXPECT_EQ(std::u16string(direct, 11), u"Custom size");
}

TEST(Resources, MenuTemplateAndScriptedPopupChoice) {
  HMENU bar = LoadMenuW(TestModule(), MAKEINTRESOURCEW(900));
  ASSERT_NE(bar, nullptr);
  HMENU popup = GetSubMenu(bar, 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuItemID(popup, 0), 901u);
  EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(popup, 902, MF_BYCOMMAND) & MF_GRAYED);
  WCHAR text[16];
  GetMenuStringW(popup, 901, text, 16, MF_BYCOMMAND);
  EXPECT_EQ(std::u16string(text), u"&Open");

  qxvui::Script script;
  // Answers are taken in the order queued, one for each pop-up shown. TPM_RETURNCMD makes the
  // choice the return value, and 0 means nothing was chosen.
  script.AnswerMenu(901).AnswerMenu(902);
  qxvui::ScopedScript running(script);
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 901);
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);  // a greyed item cannot be chosen
  // MF_ENABLED and MF_BYCOMMAND are both 0, so 902 is taken as a command id, not a position.
  EnableMenuItem(popup, 902, MF_ENABLED);
  EXPECT_FALSE(GetMenuState(popup, 902, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(GetMenuItemCount(popup), -1);  // sub-menus go with their menu
}

TEST(Prompts, MessageBoxesAndFileDialogsAnswerFromTheScript) {
  qxvui::Script script;
  // The box answer applies to text containing "overwrite". The "Saved." box does not match, so the
  // answer waits for the second box.
  script.AnswerMessageBox(IDNO, u"overwrite").AnswerFile(u"C:\\Settings\\mine", 2).AnswerFile(u"C:\\x\\long_name.qes");
  qxvui::ScopedScript running(script);
  // An unscripted box takes its default button.
  EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Driver", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"File exists: overwrite it?", u"Driver", MB_YESNO | MB_ICONQUESTION), IDNO);
  // Index 1, because the unscripted box was recorded too, as event 0.
  EXPECT_EQ(script.Events()[1].text, u"File exists: overwrite it?");
  EXPECT_EQ(script.Events()[1].type, (UINT)(MB_YESNO | MB_ICONQUESTION));

  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{sizeof ofn};
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"qes";
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Settings\\mine.qes");
  // "C:\Settings\" is 12 characters, so the name starts at 12. "mine" fills 12 to 15, the dot is
  // at 16 and the added extension starts at 17.
  EXPECT_EQ(ofn.nFileOffset, 12);
  EXPECT_EQ(ofn.nFileExtension, 17);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  WCHAR small[8];
  ofn.lpstrFile = small;
  ofn.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // "C:\x\long_name.qes" has 18 characters, and the terminator makes 19. The failed call has still
  // used up its answer, which leaves none for the next one.
  EXPECT_EQ(small[0], 19);  // the size needed
  // A file dialog with no answer left is cancelled and reported.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(script.Problems().empty());
}

TEST(Prompts, ColourFolderHelpAndShellRequestsAreAnsweredAndRecorded) {
  qxvui::Script script;
  script.AnswerColor(RGB(1, 2, 3)).CancelColor().AnswerFolder(u"C:\\Forms\\Shared").AnswerShell(2);
  qxvui::ScopedScript running(script);
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{sizeof cc};
  cc.rgbResult = RGB(9, 9, 9);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));  // a cancelled dialog leaves the colour alone

  WCHAR name[MAX_PATH];
  BROWSEINFOW bi{};
  bi.pszDisplayName = name;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Forms\\Shared");
  EXPECT_EQ(std::u16string(name), u"Shared");
  // The id list belongs to the caller, who must free it.
  ILFree(pidl);

  EXPECT_TRUE(WinHelpW(nullptr, u"QXVDRVR_.HLP", HELP_CONTEXT, 1000));
  EXPECT_NE(HtmlHelpW(nullptr, u"QXVDRVR_.CHM", HH_HELP_CONTEXT, 9510), nullptr);
  // Nothing is started: the scripted answer is the launch result (2: file not found).
  EXPECT_EQ((INT_PTR)ShellExecuteW(nullptr, u"open", u"http://192.0.2.1/", nullptr, nullptr, SW_SHOW), 2);
  SHELLEXECUTEINFOW sei{sizeof sei};
  sei.lpFile = u"QXVTRANS.EXE";
  EXPECT_TRUE(ShellExecuteExW(&sei));  // no answer left: a successful launch
  struct Want {
    qxvui::Event::Kind kind;
    std::u16string text;
    DWORD_PTR data;
  };
  // For a colour dialog the data is the colour it opened with, not the one chosen: the second
  // opens with RGB(1, 2, 3), left in cc by the first.
  std::vector<Want> want{{qxvui::Event::ColorDialog, u"", RGB(9, 9, 9)},
                         {qxvui::Event::ColorDialog, u"", RGB(1, 2, 3)},
                         {qxvui::Event::FolderDialog, u"C:\\Forms\\Shared", 0},
                         {qxvui::Event::Help, u"QXVDRVR_.HLP", 1000},
                         {qxvui::Event::HtmlHelp, u"QXVDRVR_.CHM", 9510},
                         {qxvui::Event::ShellExecute, u"http://192.0.2.1/", 0},
                         {qxvui::Event::ShellExecute, u"QXVTRANS.EXE", 0}};
  ASSERT_EQ(script.Events().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(script.Events()[i].kind, want[i].kind) << i;
    EXPECT_EQ(script.Events()[i].text, want[i].text) << i;
    EXPECT_EQ(script.Events()[i].data, want[i].data) << i;
  }
  EXPECT_TRUE(script.Finished());
}

// The folder browser's callback: the browser window at its start, then the chosen folder, with
// the caption and status line the callback gave recorded with the choice.
struct BrowseTrace {
  std::vector<UINT> messages;
  std::u16string chosen;
};

// The last argument is the lParam of the BROWSEINFOW, which carries the trace here without a
// global.
int CALLBACK TraceBrowse(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
  auto* trace = reinterpret_cast<BrowseTrace*>(data);
  trace->messages.push_back(message);
  if (message == BFFM_INITIALIZED) SetWindowTextW(browser, u"Shared Overlay Folder");
  if (message == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH] = {};
    // On this message lParam is the selected item's id list, which belongs to the browser and is
    // not freed here. The path starts zeroed, so a failed lookup sends an empty status line.
    if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) trace->chosen = path;
    SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

TEST(Prompts, TheFolderBrowsersCallbackSeesItsStartAndTheChosenFolder) {
  qxvui::Script script;
  script.AnswerFolder(u"\\\\server\\forms").CancelFolder();
  qxvui::ScopedScript running(script);
  BrowseTrace trace;
  BROWSEINFOW bi{};
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = TraceBrowse;
  // The trace must outlive both browser calls below, as bi is reused with this pointer.
  bi.lParam = reinterpret_cast<LPARAM>(&trace);
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_NE(pidl, nullptr);
  ILFree(pidl);
  EXPECT_EQ(trace.messages, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
  EXPECT_EQ(trace.chosen, u"\\\\server\\forms");
  // Cancelled: the callback sees the start only.
  trace.messages.clear();
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_EQ(trace.messages, (std::vector<UINT>{BFFM_INITIALIZED}));
  ASSERT_EQ(script.Events().size(), 2u);
  // The recorded caption is the window's caption followed by the status line in brackets. The
  // cancelled browser below never got a status line, so its caption has no brackets.
  EXPECT_EQ(script.Events()[0].caption, u"Shared Overlay Folder [\\\\server\\forms]");
  EXPECT_EQ(script.Events()[0].text, u"\\\\server\\forms");
  EXPECT_EQ(script.Events()[1].caption, u"Shared Overlay Folder");
}

}  // namespace
