// MyDialogBox and the launchers: the My Tab record while a pop-up runs, the template copy on
// the three system generations, the template each launcher picks, and launchers whose dialog
// is not there.
#include <gtest/gtest.h>

#include <cstring>

#include "dlglaunch.h"
#include "dlgsystem.h"
#include "testsupport.h"
#include "wingdi.h"
#include "winversion.h"
#include <functional>

namespace {

// Ends the dialog with 42 for OK and 43 for Cancel. Neither equals IDOK, IDCANCEL or the -1 of a
// failed start, so a test that sees 42 knows this procedure ran and its result came through the
// launcher unchanged.
INT_PTR CALLBACK CloseOnCommand(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(d, LOWORD(w) == IDOK ? 42 : 43);
    return TRUE;
  }
  return FALSE;
}

// Replaces the system version that the dialog code sees. The setting is not tied to a test, which
// is why the fixture's TearDown passes null at the end.
void SetOs(DWORD platform, DWORD major, DWORD minor) {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwPlatformId = platform;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  QxvSetOsVersion(&v);
}

// Gives the sheet a My Tab record with a valid tag, so each test starts as if a My Tab page were
// in front. Tests then watch the tag and bPopupRunning to see what a launcher did to the record.
struct Launching : ::testing::Test {
  ModelFixture model;
  DocumentSheet sheet;
  MyTabContext mytab{};
  void SetUp() override {
    std::memcpy(mytab.tag, kMyTabTag, 4);
    sheet.doc->uiState.state.pMyTab = &mytab;
  }
  void TearDown() override { QxvSetOsVersion(nullptr); }
};

TEST_F(Launching, MyTabTagIsClearedWhileThePopupRunsAndComesBack) {
  qxvui::Script script;
  bool sawCleared = false;
  // Runs while the dialog is up, the only time at which the cleared tag and the running mark can
  // be seen; after MyDialogBox returns both are back as they were.
  script.WhenDialog(0).Do([&](HWND) { sawCleared = mytab.tag[0] == 0 && mytab.bPopupRunning == 1; }).Ok();
  qxvui::ScopedScript scoped(script);
  // The sheet is reached through the dialog parameter, which here is the page context itself.
  EXPECT_EQ(MyDialogBox(TestModule(), nullptr, 601, CloseOnCommand, reinterpret_cast<LPARAM>(sheet.context())), 42);
  EXPECT_TRUE(sawCleared);
  EXPECT_EQ(std::memcmp(mytab.tag, kMyTabTag, 4), 0);
  EXPECT_EQ(mytab.bPopupRunning, 0);
  // A template that is not there: -1, and the record is restored all the same.
  EXPECT_EQ(MyDialogBox(TestModule(), nullptr, 9999, CloseOnCommand, reinterpret_cast<LPARAM>(sheet.context())), -1);
  EXPECT_EQ(std::memcmp(mytab.tag, kMyTabTag, 4), 0);
}

TEST_F(Launching, DialogsOpenedWithoutASheetLeaveEverySheetAlone) {
  qxvui::Script script;
  bool tagKept = false;
  // 'Z' is the first byte of the tag, so finding it during the dialog shows that the record was
  // not touched.
  script.WhenDialog(0).Do([&](HWND) { tagKept = mytab.tag[0] == 'Z'; }).Ok();
  qxvui::ScopedScript scoped(script);
  // The parameter of template 199 is no page context; it is never read as one.
  EXPECT_EQ(MyDialogBox(TestModule(), nullptr, 199, CloseOnCommand, 0x1234), 42);
  EXPECT_TRUE(tagKept);
}

// For template 170 the parameter points to a record whose first member is the page context, not to
// the context itself. The tag cleared during the dialog proves that the context was taken from
// there. The launcher has to know this layout by template number, since an LPARAM carries no type.
TEST_F(Launching, TemplateSevenSeventyTakesTheContextFromTheParameterRecord) {
  struct {
    const PageContext* context;
    int other;
  } record{sheet.context(), 5};
  qxvui::Script script;
  bool cleared = false;
  script.WhenDialog(0).Do([&](HWND) { cleared = mytab.tag[0] == 0; }).Ok();
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(MyDialogBox(TestModule(), nullptr, 170, CloseOnCommand, reinterpret_cast<LPARAM>(&record)), 42);
  EXPECT_TRUE(cleared);
}

TEST_F(Launching, ContextHelpButtonDroppedFromClassicTemplatesOnNewerSystems) {
  struct {
    DWORD platform, major;
    int templateId;
    bool help;
  } cases[] = {{VER_PLATFORM_WIN32_NT, 6, 601, false},
               {VER_PLATFORM_WIN32_NT, 6, 602, true},  // an extended template keeps its styles
               {VER_PLATFORM_WIN32_NT, 5, 601, true}};  // older systems run the template as it is
  for (auto& c : cases) {
    SetOs(c.platform, c.major, 1);
    // Each case opens its own dialog, so each gets its own script; WhenDialog(0) then means the
    // first dialog in every round.
    qxvui::Script script;
    LONG style = 0;
    // The style is read from the live window, so the check covers what the system was really given
    // and not only the template data.
    script.WhenDialog(0).Do([&](HWND d) { style = GetWindowLongW(d, GWL_STYLE); }).Ok();
    qxvui::ScopedScript scoped(script);
    // The parameter is 0, so these runs have no sheet at all.
    EXPECT_EQ(MyDialogBox(TestModule(), nullptr, c.templateId, CloseOnCommand, 0), 42);
    EXPECT_EQ((style & DS_CONTEXTHELP) != 0, c.help) << c.templateId << " on " << c.major;
  }
}

// The first half checks the copied template's bytes, the second runs a dialog from such a copy.
// The copy is made in two calls: without a buffer it returns the size needed, with one it fills it
// and returns the same size.
TEST_F(Launching, OlderFamilyRewritesTheTemplateFontAndKeepsItsControls) {
  DWORD size = CopyDialogTemplate(TestModule(), 601, nullptr, 0);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> copy(size);
  ASSERT_EQ(CopyDialogTemplate(TestModule(), 601, copy.data(), size), size);
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // menu, class and title ("Popup") after the 18-byte header, then the point size and face.
  const WORD* p = reinterpret_cast<const WORD*>(copy.data() + 18);
  p += 2;  // empty menu and class
  while (*p) ++p;
  ++p;
  // The title's terminator was stepped over just before; a classic template with a font then has
  // one word of point size, and the face name starts right after it.
  ++p;  // point size
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p)), std::u16string(font.lfFaceName));
  // A template that does not exist gives size 0, so a caller can tell it before allocating
  // anything.
  EXPECT_EQ(CopyDialogTemplate(TestModule(), 9999, nullptr, 0), 0u);

  SetOs(1, 4, 10);  // not of the NT family: the dialog runs from the rewritten copy
  qxvui::Script script;
  bool hasButtons = false;
  // Looks for both buttons to show that the items after the font were carried over. They sit
  // behind the face name, whose length changes with the font, so a copy that got the offsets wrong
  // would lose them.
  script.WhenDialog(0).Do([&](HWND d) { hasButtons = GetDlgItem(d, IDOK) && GetDlgItem(d, IDCANCEL); }).Cancel();
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(MyDialogBox(TestModule(), nullptr, 601, CloseOnCommand, 0), 43);
  EXPECT_TRUE(hasButtons);
}

TEST_F(Launching, EveryLauncherIsListedAndAMissingProcedureIsNotASilentSuccess) {
  int count = 0;
  const LauncherInfo* table = LauncherTable(&count);
  EXPECT_EQ(count, 65);
  qxvui::Script script;
  // One answer per launcher is queued, which is more than needed, as launchers that are skipped
  // below show no box.
  for (int i = 0; i < count; ++i) script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript scoped(script);
  int notAvailable = 0;
  for (int i = 0; i < count; ++i) {
    // A launcher whose procedure is registered would open its real dialog, so it is left out here.
    if (FindDialogProcedure(table[i].procedure)) continue;
    if (std::string(table[i].name) == "RunSetImgShiftDialog") continue;  // opens nothing for type 0
    EXPECT_EQ(table[i].run(nullptr, reinterpret_cast<LPARAM>(sheet.context())), IDCANCEL) << table[i].name;
    ++notAvailable;
  }
  int boxes = 0;
  for (const auto& e : script.Events())
    if (e.kind == qxvui::Event::MessageBox) {
      ++boxes;
      EXPECT_NE(e.text.find(u"not available"), std::u16string::npos);
    }
  // Exactly one message box for each absent dialog: a launcher may neither fail silently nor
  // report twice.
  EXPECT_EQ(boxes, notAvailable);
  // Guards against a loop that skipped nearly everything; of the 65 launchers at most 5 may be
  // passed over.
  EXPECT_GE(notAvailable, 60);
}

TEST_F(Launching, LaunchersPickTheirTemplateAndProcedureByTheModel) {
  // All names get the same procedure, so the result 42 does not tell the dialogs apart; the
  // caption does. In the test templates it is "T" and the template number.
  RegisterDialogProcedure("SaveEasySetDlgProc", CloseOnCommand);
  RegisterDialogProcedure("UserSettingDlgProc", CloseOnCommand);
  RegisterDialogProcedure("UserSettingExDlgProc", CloseOnCommand);
  RegisterDialogProcedure("SetImgShiftMFPDlgProc", CloseOnCommand);
  RegisterDialogProcedure("CustomPaperDlgProc", CloseOnCommand);
  RegisterDialogProcedure("OverlayInfoDlgProc", CloseOnCommand);
  RegisterDialogProcedure("ManageOvlFormDlgProc", CloseOnCommand);
  RegisterDialogProcedure("DateTimePageEditDlgProc", CloseOnCommand);
  struct {
    INT_PTR (*run)(HWND, LPARAM);
    // Sets only the fields that matter to the case. For the overlay dialog, types 2 and 2 give
    // T212, while SoftOverlay_DlgType 2 with Overlay_DlgType left at 0 gives T195.
    std::function<void(FeatureRecord&)> model;
    const char16_t* caption;  // "" when nothing opens
    INT_PTR result;
  } cases[] = {
      {RunSaveEasySetDialog, [](FeatureRecord& r) { r.Dlg_EasySet = 2; }, u"T220", 42},
      {RunSaveEasySetDialog, [](FeatureRecord& r) { r.Dlg_EasySet = 1; }, u"T167", 42},
      {RunUserSettingDialog, [](FeatureRecord& r) { r.HDDSave = 1; }, u"T3356", 42},
      {RunUserSettingDialog, [](FeatureRecord&) {}, u"T132", 42},
      {RunSetImgShiftDialog, [](FeatureRecord& r) { r.ImageShiftType = 1; }, u"T136", 42},
      {RunSetImgShiftDialog, [](FeatureRecord& r) { r.ImageShiftType = 3; }, u"", 0},
      {RunCustomPaperDialog, [](FeatureRecord&) {}, u"T210", 42},
      {RunOverlayInfoDialog, [](FeatureRecord& r) { r.Overlay_DlgType = 2; r.SoftOverlay_DlgType = 2; }, u"T212", 42},
      {RunOverlayInfoDialog, [](FeatureRecord& r) { r.Overlay_DlgType = 1; r.SoftOverlay_DlgType = 1; }, u"T119", 42},
      {RunOverlayInfoDialog, [](FeatureRecord& r) { r.SoftOverlay_DlgType = 2; }, u"T195", 42},
      {RunManageOvlFormDialog, [](FeatureRecord& r) { r.PrinterOverlay_MgrType = 2; }, u"T194", 42},
      {RunManageOvlFormDialog, [](FeatureRecord& r) { r.PrinterOverlay_MgrType = 1; }, u"T127", 42},
      {RunDateTimePageEditDialog, [](FeatureRecord& r) { r.DateTimePage_DlgType = 1; }, u"T2055", 42},
      {RunDateTimePageEditDialog, [](FeatureRecord& r) { r.DateTimePage_DlgType = 3; }, u"T223", 42},
      {RunDateTimePageEditDialog, [](FeatureRecord& r) { r.DateTimePage_DlgType = 2; }, u"T191", 42},
  };
  for (auto& c : cases) {
    // The record is shared by all cases, so it is zeroed first; otherwise a field set by an
    // earlier case would still steer the choice.
    std::memset(model.record.get(), 0, sizeof(FeatureRecord));
    c.model(*model.record);
    qxvui::Script script;
    // Stays empty when no dialog opens, which is what the image-shift case of type 3 expects
    // together with the result 0.
    std::u16string opened;
    script.WhenDialog(0).Do([&](HWND d) { opened = qxvui::TextOf(d); }).Ok();
    qxvui::ScopedScript scoped(script);
    EXPECT_EQ(c.run(nullptr, reinterpret_cast<LPARAM>(sheet.context())), c.result);
    EXPECT_EQ(opened, c.caption);
  }
  // The image-shift type 2 dialog has its own procedure, not registered here.
  model.record->ImageShiftType = 2;
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(RunSetImgShiftDialog(nullptr, reinterpret_cast<LPARAM>(sheet.context())), IDCANCEL);
  // Registrations outlast the test. Left in place, they would make FindDialogProcedure succeed in
  // the test that counts absent dialogs.
  for (const char* p : {"SaveEasySetDlgProc", "UserSettingDlgProc", "UserSettingExDlgProc", "SetImgShiftMFPDlgProc",
                        "CustomPaperDlgProc", "OverlayInfoDlgProc", "ManageOvlFormDlgProc", "DateTimePageEditDlgProc"})
    RegisterDialogProcedure(p, nullptr);
}

TEST_F(Launching, DefaultMediaTypeDialogKeepsThePaperSource) {
  RegisterDialogProcedure("DefaultMediaTypeDlgProc", [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // Keeps the page context with the window, because the later WM_COMMAND message does not
      // carry it.
      SetWindowLongPtrW(d, DWL_USER, l);
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      auto* ctx = reinterpret_cast<PageContext*>(GetWindowLongPtrW(d, DWL_USER));
      GetDocDMode(ctx)->nDefaultSource = 99;
      EndDialog(d, IDOK);
      return TRUE;
    }
    return FALSE;
  });
  model.record->Dlg_DefaultMediaType = 1;
  sheet.block->nDefaultSource = 7;
  qxvui::Script script;
  bool flagged = false;
  // The open mark is visible only during the dialog; it must be 0 again once the launcher returns.
  script.WhenDialog(0).Do([&](HWND) { flagged = sheet.doc->uiState.state.bDefaultMediaTypeDlgOpen == 1; }).Ok();
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(RunDefaultMediaTypeDialog(nullptr, reinterpret_cast<LPARAM>(sheet.context())), IDOK);
  EXPECT_TRUE(flagged);
  EXPECT_EQ(sheet.doc->uiState.state.bDefaultMediaTypeDlgOpen, 0);
  EXPECT_EQ(sheet.block->nDefaultSource, 7);
  RegisterDialogProcedure("DefaultMediaTypeDlgProc", nullptr);
}

// Enter counts as taken only when the key is down and a pop-up is running. The key down alone or
// the pop-up alone still gives 1, as the steps below show one after the other.
TEST_F(Launching, EnterKeyAndTheFixedAnswersOfAbsentDialogs) {
  EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
  EXPECT_EQ(Popup_FaxSendToDlg(7), 2);
  EXPECT_EQ(IsEnterKeyFree(nullptr, sheet.context()), 1);
  qxvui::SetKeyDown(VK_RETURN, true);
  EXPECT_EQ(IsEnterKeyFree(nullptr, sheet.context()), 1);
  mytab.bPopupRunning = 1;
  EXPECT_EQ(IsEnterKeyFree(nullptr, sheet.context()), 0);
  // The simulated key state is not part of the fixture, so it is released here.
  qxvui::SetKeyDown(VK_RETURN, false);
  EXPECT_EQ(IsEnterKeyFree(nullptr, sheet.context()), 1);
  mytab.bPopupRunning = 0;
}

}  // namespace
