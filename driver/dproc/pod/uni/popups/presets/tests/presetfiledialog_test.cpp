// The preset import dialog over the shipped template library: preset files written by the test
// for this printer's driver or for others, chosen in turn by the script. The child takes the
// chosen file's name and comment; a file that fails a check is refused, the dialog staying open
// for the next choice, and only a file that passes them all is handed back, whether or not the
// refusal's text could be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "messagetables.h"
#include "presetdialogs.h"
#include "qxvlibws_ids.h"
#include "qxvroot.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvtestprinter.h"
#include "qxvui.h"
#include "wstr.h"

namespace {

constexpr char16_t kPrinter[] = u"Preset Printer";
constexpr char16_t kDriver[] = u"QX-C9500 Series PS";

// The defaults describe a file that passes every check, so a case that changes one field is
// refused for that field alone.
struct PresetFile {
  std::string model = Utf16ToUtf8(kDriver);
  // This has to equal the driver's own settings version, which the version test expects to see as
  // 1.2.6; any other value brings up the question about versions.
  std::string version = "1.2.6";
  std::string system;    // empty: this printer's environment
  std::string language;  // empty: the driver's language
  std::string name = "Draft";
  std::string comment = "Two-sided drafts";
};

// The file as an independent writer makes it: Python's configparser, UTF-8 with its mark.
void Write(const std::u16string& path, const PresetFile& f, HANDLE printer) {
  // An empty field means "take the matching value", so a file with an empty system or language
  // cannot be written through this function.
  const std::string system = f.system.empty() ? Utf16ToUtf8(GetDriverEnvironment(printer)) : f.system;
  const std::string language = f.language.empty() ? Utf16ToUtf8(GetDriverLanguageText()) : f.language;
  // The q lambda puts double quotes around each value, so an empty name is written as name="" and
  // the key is still there.
  const std::string script = WriteRootFile("writepreset.py",
                                           "import configparser, sys\n"
                                           "p = configparser.ConfigParser()\n"
                                           "q = lambda v: '\"' + v + '\"'\n"
                                           "a = sys.argv\n"
                                           "p['DriverInfo'] = {'model': q(a[2]), 'version': q(a[3]), 'versionnum': '1',\n"
                                           "                   'system': q(a[4]), 'language': q(a[5])}\n"
                                           "p['EasySetName'] = {'name': q(a[6]), 'comment': q(a[7])}\n"
                                           "p['OEMDEV'] = {'nDuplex': '2'}\n"
                                           "with open(a[1], 'w', encoding='utf-8-sig', newline='\\r\\n') as out:\n"
                                           "    p.write(out, space_around_delimiters=False)\n");
  std::string args;
  // The order here is the order of sys.argv[1] to sys.argv[7] in the script. The single quotes
  // keep "Two-sided drafts" one argument and let an empty name still count as one, so the values
  // must not contain a single quote themselves.
  for (const std::string& a : {QxvHostPath(path.c_str()), f.model, f.version, system, language, f.name, f.comment})
    args += " '" + a + "'";
  ToolRun r = RunCommandLine("python3 " + script + args + " 2>&1");
  // A failure here returns from Write only; the calling test carries on.
  ASSERT_EQ(r.code, 0) << r.out;
}

class PresetImportDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    // The result is checked in SetUp, where a fatal failure keeps the test body from running.
    templates_ = LoadLibraryW(u"QXVLIBWS.DLL");
    CreateDirectoryW(u"C:\\Presets", nullptr);
  }
  void SetUp() override {
    ASSERT_NE(templates_, nullptr);
    printer_ = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    // Write converts this string when a case names no system, so a null has to be caught before
    // that.
    ASSERT_NE(GetDriverEnvironment(printer_), nullptr);
    UseDialogModel(nullptr, nullptr, templates_);
  }
  void TearDown() override {
    // Message texts set by one test must not last into the next, since they decide whether a box
    // can be shown.
    FreeMessageTables();
    UseDialogModel(nullptr, nullptr, nullptr);
    ClosePrinter(printer_);
  }
  PresetFileDialogRecord Record() {
    // The record starts zeroed, so the path, name and comment read after a run were put there by
    // the dialog. The printer handle in it stays the fixture's, which closes it in TearDown.
    PresetFileDialogRecord r{};
    r.import = TRUE;
    r.company = u"TERVANE";
    r.printerName = kPrinter;
    r.printer = printer_;
    return r;
  }
  static void SetMessage(int n, const std::u16string& text) {
    if (!GetMessageStrTable()) AllocateMessageTables();
    auto* base = static_cast<LPWSTR>(GlobalLock(GetMessageStrTable()));
    ASSERT_NE(base, nullptr);
    // The table is one block of fixed slots, message n starting n strides in, so 88 begins at 88 *
    // MESSAGE_TABLE_STRIDE. The copy is cut to one slot with its terminator and cannot run into
    // the next message; n itself is not checked.
    lstrcpynW(base + n * MESSAGE_TABLE_STRIDE, text.c_str(), MESSAGE_TABLE_STRIDE);
    GlobalUnlock(GetMessageStrTable());
  }
  static size_t MessageBoxes(const qxvui::Script& s) {
    size_t n = 0;
    for (const qxvui::Event& e : s.Events()) n += e.kind == qxvui::Event::MessageBox;
    return n;
  }
  static std::vector<const qxvui::Event*> Choices(const qxvui::Script& s) {
    // The pointers refer to the script's own events, so use them only while the script lives and
    // records nothing more.
    std::vector<const qxvui::Event*> out;
    for (const qxvui::Event& e : s.Events())
      if (e.kind == qxvui::Event::FileDialog) out.push_back(&e);
    return out;
  }
  static HMODULE templates_;
  HANDLE printer_ = nullptr;
};
HMODULE PresetImportDialog::templates_ = nullptr;

TEST_F(PresetImportDialog, EachFileThatFailsACheckIsRefusedUntilOnePasses) {
  struct Case {
    const char16_t* path;
    PresetFile file;
    bool accepted;
  };
  // The accepted file must stay last: the dialog closes on it, and answers queued behind it would
  // never be used.
  std::vector<Case> cases = {
      {u"C:\\Presets\\model.QES", {}, false},
      {u"C:\\Presets\\system.QES", {}, false},
      {u"C:\\Presets\\language.QES", {}, false},
      {u"C:\\Presets\\unnamed.QES", {}, false},
      {u"C:\\Presets\\missing.QES", {}, false},  // never written: no header to read
      {u"C:\\Presets\\good.QES", {}, true},
  };
  cases[0].file.model = "QX-M100 PS";
  cases[1].file.system = "Windows x64";
  cases[2].file.language = "XX";
  cases[3].file.name = "";
  for (const Case& c : cases)
    if (c.path != std::u16string(u"C:\\Presets\\missing.QES")) Write(c.path, c.file, printer_);

  // No message texts: the refusals cannot be told, and still refuse.
  FreeMessageTables();
  qxvui::Script script;
  for (const Case& c : cases) script.AnswerFile(c.path);
  // Declared after the script it runs, so it is destroyed first.
  qxvui::ScopedScript running(script);
  PresetFileDialogRecord r = Record();
  // One call goes through all six answers, five refusals and then the file that passes.
  ASSERT_NE(RunPresetFileDialog(&r), 0);
  EXPECT_EQ(std::u16string(r.path), u"C:\\Presets\\good.QES");
  EXPECT_EQ(std::u16string(r.name), u"Draft");
  EXPECT_EQ(std::u16string(r.comment), u"Two-sided drafts");
  const std::vector<const qxvui::Event*> choices = Choices(script);
  // Fatal on a mismatch, because the loop below indexes both lists together.
  ASSERT_EQ(choices.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(choices[i]->text, cases[i].path);
    EXPECT_EQ(choices[i]->result != 0, cases[i].accepted) << Utf16ToUtf8(cases[i].path);
  }
  EXPECT_EQ(MessageBoxes(script), 0u);
  EXPECT_TRUE(script.Finished());
}

TEST_F(PresetImportDialog, AnotherSettingsVersionIsTheUsersChoice) {
  // The first %s receives the file's version and the second the driver's.
  SetMessage(88, u"The file holds settings of version %s; this driver's are %s. Import them?");
  PresetFile older;
  older.version = "1.2.5";
  Write(u"C:\\Presets\\older.QES", older, printer_);
  struct Case {
    int answer;
    bool taken;
  } cases[] = {{IDYES, true}, {IDNO, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    qxvui::Script script;
    script.AnswerFile(u"C:\\Presets\\older.QES");
    script.AnswerMessageBox(c.answer);
    qxvui::ScopedScript running(script);
    PresetFileDialogRecord r = Record();
    EXPECT_EQ(RunPresetFileDialog(&r) != 0, c.taken);
    ASSERT_EQ(MessageBoxes(script), 1u) << "the user was asked";
    for (const qxvui::Event& e : script.Events())
      if (e.kind == qxvui::Event::MessageBox) {
        EXPECT_EQ(e.text, u"The file holds settings of version 1.2.5; this driver's are 1.2.6. Import them?");
        // The mask drops the icon and default-button bits, leaving only the set of buttons to
        // compare.
        EXPECT_EQ(e.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
      }
    if (c.taken) {
      EXPECT_EQ(std::u16string(r.path), u"C:\\Presets\\older.QES");
    }
  }
}

TEST_F(PresetImportDialog, CancelHandsBackNothing) {
  qxvui::Script script;
  script.CancelFile();
  qxvui::ScopedScript running(script);
  PresetFileDialogRecord r = Record();
  EXPECT_EQ(RunPresetFileDialog(&r), 0);
  // Shows that the queued cancel was used, so the zero came from a file dialog that really opened
  // and not from an earlier failure.
  EXPECT_TRUE(script.Finished());
}

}  // namespace
