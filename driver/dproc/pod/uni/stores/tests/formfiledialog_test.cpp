// The overlay form file dialog over the shipped template library: form files laid out by the
// tests' own writer, the script choosing files, the child's form-name field beside the type
// combo, the shared-folder question and the remembered folder.
#include <gtest/gtest.h>

#include "commdlg.h"
#include "dialogmodel.h"
#include "dlgs.h"
#include "formfiledialog.h"
#include "qxvlibws_ids.h"
#include "qxvui.h"
#include "storebytes.h"
#include "winfile.h"

namespace {

constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"Dialog Driver";
constexpr char16_t kPrinter[] = u"Dialog Printer";

// Request() passes the same three names, so the key built here is the one the dialog reads and
// writes for these tests. The key lies under HKEY_CURRENT_USER.
std::u16string UserKey() { return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + kPrinter; }

// Loaded once for the suite. SetUp checks it before each test, because SetUpTestSuite goes on
// without looking at the result.
HMODULE g_templates = nullptr;

class FormFileDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_templates = LoadLibraryW(u"QXVLIBWS.DLL");
    CreateDirectoryW(u"C:\\Overlays", nullptr);
    CreateDirectoryW(u"C:\\Shared", nullptr);
    // The four files differ in version, name and magic. letter has only the narrow name, wide only
    // the wide one, and magic carries a name in both places, so any text shown for it would mean
    // its magic had been ignored.
    WriteWindowsFile(u"C:\\Overlays\\v1.QFM", WithArchive(QfmHeader(1, "", u"", "QFM3", 2)));
    WriteWindowsFile(u"C:\\Overlays\\letter.QFM", WithArchive(QfmHeader(1, "Letterhead", u"", "QFM3", 2)));
    WriteWindowsFile(u"C:\\Overlays\\wide.QFM", WithArchive(QfmHeader(2, "", u"Formulaire \u00e9t\u00e9", "QFM3", 2)));
    WriteWindowsFile(u"C:\\Overlays\\magic.QFM", WithArchive(QfmHeader(2, "Other", u"Other", "QFM2", 2)));
  }
  // Deleting the user key gives each test a start without a remembered folder. Otherwise a check
  // for "<absent>" would depend on which test ran before.
  void SetUp() override {
    ASSERT_NE(g_templates, nullptr);
    UseDialogModel(nullptr, nullptr, g_templates);
    RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
  }
  void TearDown() override { UseDialogModel(nullptr, nullptr, nullptr); }

  FormFileDialogRequest Request(DWORD mode) {
    // The braces zero every field not set below, so path, form name, shared mode and shared folder
    // start empty. Tests that need them fill them in afterwards.
    FormFileDialogRequest r{};
    r.mode = mode;
    r.company = kCompany;
    r.printerName = kPrinter;
    r.driverName = kDriver;
    r.owner = nullptr;
    return r;
  }
  // The marker "<absent>" keeps a missing value apart from one stored as empty text. The value's
  // size is in bytes, hence the division by two for UTF-16 units.
  std::u16string StoredInitialDir() {
    Bytes b;
    if (!GetUserValue(UserKey(), u"FormInitialDir", &b)) return u"<absent>";
    return GetWide(b, 0, b.size() / 2);
  }
  static const qxvui::Event* FileEvent(const qxvui::Script& s, size_t n) {
    // The count n starts at zero and goes down only on file dialog events, since && stops at the
    // kind test for the others. With n = 1 the first file event lowers it to 0 and the second is
    // returned.
    for (const qxvui::Event& e : s.Events())
      if (e.kind == qxvui::Event::FileDialog && n-- == 0) return &e;
    return nullptr;
  }
};

TEST_F(FormFileDialog, ImportShowsTheSelectedFilesFormNameBesideTheTypeCombo) {
  struct Case {
    const char16_t* file;
    const char16_t* shown;  // what the disabled form-name edit shows after the selection
  } cases[] = {
      {u"C:\\Overlays\\letter.QFM", u"Letterhead"},
      {u"C:\\Overlays\\wide.QFM", u"Formulaire \u00e9t\u00e9"},
      {u"C:\\Overlays\\v1.QFM", u""},
      {u"C:\\Overlays\\magic.QFM", u""},  // not a form file: the edit keeps its (empty) text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Utf16ToUtf8(c.file)));
    qxvui::Script script;
    std::u16string shown, label, folder;
    // Both flags start at the opposite of what is expected, so the checks fail if the handler
    // never runs.
    bool enabled = true, besideCombo = false;
    script.AnswerFile(c.file);
    // The handler runs inside GetFormFileName, while the dialog is open. The controls, their
    // places and the current folder have to be read here, as the windows are gone once the call
    // returns.
    script.WhenDialog(IDD_CREATE_OVL_FORM).Do([&](HWND child) {
      HWND fileDialog = GetParent(child);
      HWND edit = GetDlgItem(child, 1281);
      enabled = IsWindowEnabled(edit) != FALSE;
      shown = qxvui::TextOf(edit);
      label = qxvui::TextOf(GetDlgItem(child, 1282));
      RECT combo, er;
      GetWindowRect(GetDlgItem(fileDialog, cmb1), &combo);
      GetWindowRect(edit, &er);
      // The edit ends where the combo ends and starts a tenth of the combo's width plus 10 pixels
      // further in. For a combo from 100 to 300 that is 100 + 20 + 10 = 130.
      besideCombo = er.right == combo.right && er.left == combo.left + (combo.right - combo.left) / 10 + 10;
      WCHAR buffer[MAX_PATH];
      if (CommDlg_OpenSave_GetFolderPath(fileDialog, buffer, MAX_PATH) > 0) folder = buffer;
    });
    qxvui::ScopedScript running(script);
    FormFileDialogRequest r = Request(kFormDialogImport);
    ASSERT_NE(GetFormFileName(&r), 0);
    EXPECT_EQ(std::u16string(r.path), c.file);
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(besideCombo);
    EXPECT_EQ(label, u"Form Name");
    EXPECT_EQ(folder, u"C:\\Overlays");
    const qxvui::Event* e = FileEvent(script, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->caption, u"Import Overlay Form File");
    EXPECT_EQ(e->type, 0u);  // the open dialog
    EXPECT_TRUE(script.Finished());
    // The remembered folder is stored with a closing backslash, although the open dialog reports
    // the same folder without one.
    EXPECT_EQ(StoredInitialDir(), u"C:\\Overlays\\");
  }
}

TEST_F(FormFileDialog, CreateTakesTheTypedNameAndStartsInTheRememberedFolder) {
  qxvui::Script script;
  std::string error;
  // The chosen path has no extension and the typed name is longer than the request keeps, so the
  // results below show both the added .QFM and the cut.
  ASSERT_TRUE(script.Parse("file C:\\Overlays\\new\n"
                           "dialog 108\n"
                           "  type 1281 Quarterly report form that is far too long\n",
                           &error))
      << error;
  qxvui::ScopedScript running(script);
  FormFileDialogRequest r = Request(kFormDialogCreate);
  ASSERT_NE(GetFormFileName(&r), 0);
  EXPECT_EQ(std::u16string(r.path), u"C:\\Overlays\\new.QFM");  // the default extension
  EXPECT_EQ(std::u16string(r.formName), u"Quarterly report form that is f");  // 31 characters
  const qxvui::Event* e = FileEvent(script, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->caption, u"Create New Overlay Form File");
  EXPECT_EQ(e->type, 1u);  // the save dialog
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(StoredInitialDir(), u"C:\\Overlays\\");

  // The next dialog starts in the remembered folder; without one, in the Windows drive's root.
  qxvui::Script again;
  std::u16string folder;
  again.AnswerFile(u"C:\\Overlays\\second.QFM");
  again.WhenDialog(108).Do([&](HWND child) {
    // The child dialog keeps the OPENFILENAMEW pointer in its DWLP_USER slot. If it is null,
    // folder stays empty and the comparison below fails.
    OPENFILENAMEW* ofn = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(child, DWLP_USER));
    if (ofn && ofn->lpstrInitialDir) folder = ofn->lpstrInitialDir;
  });
  qxvui::ScopedScript running2(again);
  // A new request carries nothing over from the first call, so the start folder can only come from
  // what that call stored.
  FormFileDialogRequest next = Request(kFormDialogCreate);
  ASSERT_NE(GetFormFileName(&next), 0);
  EXPECT_EQ(folder, u"C:\\Overlays\\");
  RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
  FormFileDialogRequest fresh = Request(kFormDialogCreate);
  WCHAR start[MAX_PATH];
  GetFormDialogStartFolder(&fresh, start, MAX_PATH);
  WCHAR windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  // The first three characters are the drive's root: "C:\Windows" gives "C:\".
  EXPECT_EQ(std::u16string(start), std::u16string(windows).substr(0, 3));
}

TEST_F(FormFileDialog, SharedModeAsksBeforeSavingOutsideTheSharedFolder) {
  // Another folder: "No" shows the dialog again; "Yes" accepts and leaves shared mode.
  qxvui::Script script;
  // The answers are used in this order: file, No, the same file again, Yes. Finished() below is
  // true only if all were used, which shows that the dialog came up twice.
  script.AnswerFile(u"C:\\Overlays\\mine.QFM").AnswerMessageBox(IDNO).AnswerFile(u"C:\\Overlays\\mine.QFM")
      .AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  FormFileDialogRequest r = Request(kFormDialogCreate);
  r.sharedMode = 1;
  lstrcpyW(r.sharedFolder, u"C:\\Shared");
  ASSERT_NE(GetFormFileName(&r), 0);
  EXPECT_EQ(r.sharedMode, 0u);
  EXPECT_EQ(std::u16string(r.path), u"C:\\Overlays\\mine.QFM");
  EXPECT_TRUE(script.Finished());
  // Once "Yes" has ended shared mode, the chosen folder is remembered as for an ordinary form.
  EXPECT_EQ(StoredInitialDir(), u"C:\\Overlays\\");

  // The shared folder itself (any letter case) is accepted without a question and not remembered.
  RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
  qxvui::Script inside;
  inside.AnswerFile(u"c:\\SHARED\\team.QFM");
  qxvui::ScopedScript running2(inside);
  FormFileDialogRequest s = Request(kFormDialogCreate);
  s.sharedMode = 1;
  // This time the shared folder has a closing backslash, unlike the one above. Both spellings must
  // compare correctly with the folder of the chosen file.
  lstrcpyW(s.sharedFolder, u"C:\\Shared\\");
  ASSERT_NE(GetFormFileName(&s), 0);
  EXPECT_EQ(s.sharedMode, 1u);
  // No message box answer is queued in this script, so the shared folder has to be accepted
  // without a question.
  EXPECT_TRUE(inside.Problems().empty());
  EXPECT_EQ(StoredInitialDir(), u"<absent>");
}

TEST_F(FormFileDialog, CancelAndNullRequestAnswerZero) {
  EXPECT_EQ(GetFormFileName(nullptr), 0);
  qxvui::Script script;
  script.CancelFile();
  qxvui::ScopedScript running(script);
  FormFileDialogRequest r = Request(kFormDialogImport);
  // A path already in the request must not turn a cancelled dialog into a success.
  lstrcpyW(r.path, u"C:\\Overlays\\letter.QFM");
  EXPECT_EQ(GetFormFileName(&r), 0);
  EXPECT_EQ(StoredInitialDir(), u"<absent>");
  // Shared mode without a shared folder cannot tell where the file belongs.
  qxvui::Script shared;
  shared.AnswerFile(u"C:\\Overlays\\x.QFM");
  qxvui::ScopedScript running2(shared);
  FormFileDialogRequest s = Request(kFormDialogCreate);
  // Request() left sharedFolder empty, so the call answers zero even though a file answer is
  // waiting in the script.
  s.sharedMode = 1;
  EXPECT_EQ(GetFormFileName(&s), 0);
}

}  // namespace
