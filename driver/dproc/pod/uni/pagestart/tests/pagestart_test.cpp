// The page start checks over the shipped model: each check once per sheet, the secure-print
// prompt through a stand-in user-setting dialog, the user-authentication warning with the data
// file's texts, the middle-server rule, and the frame redraw the first page asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "attach.h"
#include "deviceoptions.h"
#include "driverdatafile.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "messagetables.h"
#include "pagestart.h"
#include "paperprofiles.h"
#include "qxvui.h"
#include "sheetcorerecords.h"
#include "uicipher.h"
#include "winuser.h"
#include "wstr.h"

namespace {
// Drives the page start checks over records loaded from the real data file, with the outside
// services replaced by counters. The suite loads the tables once; each test gets its own Sheet,
// whose windows and records are what the checks read. The feature record is shared, so it is saved
// before a test and put back after it. The fake dialog reads the sheet's flags through g_calls.ui,
// which must point to the sheet under test before its checks run. g_options is declared this early
// for the function below, which hands it to the checks.
extern const DeviceOptionTable* g_options;
}
// Stands outside the unnamed namespace so that the checks in the other source files link to it. It
// returns null until the suite's set-up has loaded the table and again after the tear-down.
const DeviceOptionTable* GetDeviceOptionTable() { return g_options; }

namespace {

// What the stand-in services saw.
struct Calls {
  int userSetting = 0;
  // The button the fake dialog reports. Cancel is the default, so the steps that follow OK run
  // only where a test asks for them.
  int userSettingAnswer = IDCANCEL;
  // Taken while the fake dialog is open, because the check clears the prompt bits again as soon as
  // the dialog returns.
  DWORD flagsDuringPrompt = 0;
  int easySet = 0;
  int paperProfiles = 0;
  int postCard = 0;
  // Followed without a null check by the fake dialog, so it must be set again after each reset of
  // g_calls.
  SheetUiState* ui = nullptr;
};
Calls g_calls;

// The entries follow the member order of PageStartOperations. Entry-paper mode answers FALSE, so
// the update flag of the printer is not looked up; profile mode answers TRUE, so its refresh is
// counted at each page start.
const PageStartOperations kFakeOperations = {
    [](HWND, const PageContext*) {
      ++g_calls.userSetting;
      g_calls.flagsDuringPrompt = g_calls.ui->dwFlags;
      return g_calls.userSettingAnswer;
    },
    [](HWND, DocDMode*) { ++g_calls.easySet; },
    []() -> BOOL { return FALSE; },
    [](HWND, const PageContext*) {},
    []() -> BOOL { return TRUE; },
    [](HWND, const PageContext*) { ++g_calls.paperProfiles; },
    [](const PageContext*) -> LONG {
      ++g_calls.postCard;
      // The check does not use the answer; only the call counts.
      return 0;
    },
};

int g_changedMessages = 0;

// Takes the place of a real property sheet: PropSheet_Changed sends PSM_CHANGED to the page's
// parent, and here it is counted.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changedMessages;
  return DefWindowProcW(window, message, wParam, lParam);
}

std::u16string BinPath(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return Utf8ToUtf16(std::string(bin ? bin : ".") + "/" + name);
}

// Writes a password into a cipher field as the settings pages store it.
int16_t StorePassword(BYTE* field, const char* text) {
  // The text must fit into these 73 bytes, and so must the target field, since the whole buffer is
  // copied into it.
  char buffer[73] = {};
  std::memcpy(buffer, text, std::strlen(text));
  // An empty text is not encrypted: the length is 0 and the field all zero, which the check reads
  // as no password. Otherwise the returned length has to go into nSecPasswordLen, because
  // deciphering depends on it.
  int length = std::strlen(text) ? EncryptUiText(nullptr, buffer, sizeof buffer) : 0;
  std::memcpy(field, buffer, sizeof buffer);
  return static_cast<int16_t>(length);
}

// The device options of the shipped data file read by a model that has the middle-server
// settings, so that the middle-server value is in the list; it stands in for the library's table.
const DeviceOptionTable* g_options = nullptr;

// Selects a value of an installable device option by key in the sheet's device-option block.
void SelectDeviceOption(DevOption* dev, LPCSTR option, LPCSTR value) {
  const DeviceOptionTable* table = GetDeviceOptionTable();
  // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
  ASSERT_NE(table, nullptr);
  // The table and each list of values end at an entry with an empty key.
  for (LONG place = 0; table[place].key[0]; ++place) {
    if (std::strcmp(table[place].key, option) != 0) continue;
    for (LONG i = 0; table[place].values[i].head.key[0]; ++i) {
      if (std::strcmp(table[place].values[i].head.key, value) != 0) continue;
      // The position of the option in the table is its index in the block, and the position of the
      // value is what is stored. An option at place 4 set to its second value gives
      // nDeviceOptionValue[4] = 1 and a count of at least 5.
      dev->nDeviceOptionValue[place] = i;
      // The count only grows, so options selected earlier stay within it.
      if (dev->nDeviceOptionCount <= place) dev->nDeviceOptionCount = place + 1;
      return;
    }
  }
  // Reached when either key is absent; without a failure here the test would run on whatever value
  // the block already held.
  FAIL() << option << " " << value << " is not in the shipped model";
}

// A document sheet window with one page window whose context leads to the sheet's records.
struct Sheet {
  // The records refer to one another by address and the page window keeps the address of a member,
  // so a Sheet has to stay where it was built. The destructor and the unique_ptr members rule out
  // copying and moving it.
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  HWND frame = nullptr;
  HWND window = nullptr;
  Sheet() {
    // Also puts every page start mark at 0, the state of a sheet on which no page has opened.
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(block.get(), 0, sizeof *block);
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    // The settings are reached step by step: page.lParam leads to the document, its pOemUIPSParam
    // to param, and pOEMDM to the block. A missing link would make the checks run without
    // settings.
    param.pOEMDM = block.get();
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
    frame = CreateWindowExW(0, u"PageStartSheet", u"Sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                            nullptr);
    window = CreateWindowExW(0, u"PageStartPage", u"", WS_CHILD, 0, 0, 200, 100, frame, nullptr, nullptr, nullptr);
    // RedrawSheetFrame gets only the window, so the page record must be found through it and not
    // through an argument.
    SetWindowLongPtrW(window, DWL_USER, reinterpret_cast<LONG_PTR>(&page));
  }
  ~Sheet() {
    // Destroying the frame destroys the page window, its child, as well.
    if (frame) DestroyWindow(frame);
  }
  SheetUiState& ui() { return doc->uiState.state; }
  DevOption& dev() { return doc->devOption; }
  PageContext* context() { return &page; }
  // The redraw messages the page start posted to the page.
  int PostedRedraws() {
    int n = 0;
    // The messages are removed and not dispatched: a second call counts only what was posted
    // since, and the redraw itself does not run.
    MSG msg;
    while (PeekMessageW(&msg, window, kPageStartRedrawMessage, kPageStartRedrawMessage, PM_REMOVE)) ++n;
    return n;
  }
};

struct PageStartTest : ::testing::Test {
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"PageStartSheet";
    RegisterClassW(&wc);
    WNDCLASSW pageClass{};  // a page keeps its context in the dialog words
    pageClass.lpfnWndProc = DefWindowProcW;
    // DWL_USER lies within these extra bytes; without them the page record could not be stored in
    // the window.
    pageClass.cbWndExtra = DLGWINDOWEXTRA + sizeof(LONG_PTR);
    pageClass.lpszClassName = u"PageStartPage";
    RegisterClassW(&pageClass);
    AllocateMessageTables();
    DriverDataFile* model = OpenDriverDataFileW(BinPath("QXVDDPRC.QDT").c_str());
    ASSERT_NE(model, nullptr);
    LoadDeviceDataFrom(model);
    ASSERT_NE(GetFeatureRecord(), nullptr);
    // The switch is set on a copy so that the record the tests read keeps the value from the data
    // file.
    FeatureRecord withMiddleServer = *GetFeatureRecord();
    withMiddleServer.InterimAuthenticSetting = 1;
    static DevOption defaults{};
    g_options = LoadDeviceOptionTable(model, &withMiddleServer, &defaults);
    // The tables stay in use after the file is closed; the tear-down frees them.
    CloseDriverDataFile(model);
    ASSERT_NE(g_options, nullptr);
  }
  static void TearDownTestSuite() {
    FreeDeviceOptionTable(const_cast<DeviceOptionTable*>(g_options));
    g_options = nullptr;
    FreeDeviceDataTables();
    FreeMessageTables();
  }
  void SetUp() override {
    record = GetFeatureRecord();
    // Tests write straight into the shared record, so this copy is needed to undo their changes.
    saved = *record;
    g_calls = Calls{};
    g_calls.ui = &sheet.ui();
    g_changedMessages = 0;
    SetPageStartOperations(&kFakeOperations);
  }
  void TearDown() override {
    SetPageStartOperations(nullptr);
    *record = saved;
  }
  // Secure print forced for the printer, the printer not asking on its own side.
  void ForceSecurePrint() { ForceSecurePrintOn(sheet); }
  // Sets up the conditions the prompt needs apart from the missing settings: the model's switch,
  // the fixed secure print, the device option and a printer that does not ask itself. On a zeroed
  // sheet the password is empty, so the next page start prompts.
  void ForceSecurePrintOn(Sheet& s) {
    record->PopupUserSettingDlg = 1;
    record->FixSecurePrint = 2;
    SelectDeviceOption(&s.dev(), "OpFixSecurePrint", "EnaOpFixSecurePrint");
    s.dev().nPopupUserSettingDlg = 0;
  }
  void SetPassword(const char* text) { sheet.block->nSecPasswordLen = StorePassword(sheet.block->bySecPassword, text); }
  int AuthWarnings(const qxvui::Script& script) {
    int n = 0;
    // Other kinds of events are passed over; each message box must carry exactly the expected
    // caption and text.
    for (const auto& e : script.Events())
      if (e.kind == qxvui::Event::MessageBox) {
        EXPECT_EQ(e.caption, u"Printer Driver");
        EXPECT_EQ(e.text, u"The user is not authenticated. Printing is cancelled.");
        ++n;
      }
    return n;
  }
  FeatureRecord* record = nullptr;
  FeatureRecord saved{};
  Sheet sheet;
};

TEST_F(PageStartTest, ASecondPageRunsOnlyThePaperCachesAndTheImportMark) {
  ForceSecurePrint();
  record->FullBleed_PostCard = 1;
  // No answer is queued because no box is expected: a zeroed block has bRecipientUser 0, a public
  // user, which counts as naming the user.
  qxvui::Script script;
  qxvui::ScopedScript running(script);

  HandlePageAuthPrompt(sheet.window, WM_INITDIALOG, 0, sheet.context());
  EXPECT_EQ(sheet.PostedRedraws(), 1);
  EXPECT_EQ(g_calls.userSetting, 1) << "empty identifier and password ask once";
  EXPECT_EQ(g_calls.paperProfiles, 1);
  EXPECT_EQ(g_calls.postCard, 1);
  const PageStartMarks& marks = sheet.ui().pageStart;
  EXPECT_TRUE(marks.bFrameRedrawPosted && marks.bSecurePrintChecked && marks.bAuthenticationChecked &&
              marks.bPostCardChecked && marks.bPageStarted);

  // The same window serves as the second page, since the marks belong to the sheet and not to a
  // page.
  HandlePageAuthPrompt(sheet.window, WM_INITDIALOG, 0, sheet.context());
  EXPECT_EQ(sheet.PostedRedraws(), 0);
  EXPECT_EQ(g_calls.userSetting, 1);
  EXPECT_EQ(g_calls.postCard, 1);
  EXPECT_EQ(g_calls.paperProfiles, 2) << "the paper caches are refreshed at every page start";

  HandlePageAuthPrompt(sheet.window, WM_COMMAND, 0, sheet.context());
  EXPECT_EQ(g_calls.paperProfiles, 2) << "other messages are ignored";

  Sheet next;  // a new sheet starts with every mark 0
  // Must be moved to the new sheet before its checks run, or the fake dialog would record the
  // flags of the first one.
  g_calls.ui = &next.ui();
  ForceSecurePrintOn(next);
  RunPageStartChecks(next.window, next.context());
  EXPECT_EQ(next.PostedRedraws(), 1);
  EXPECT_EQ(g_calls.userSetting, 2);
  EXPECT_EQ(g_calls.postCard, 2);
}

TEST_F(PageStartTest, SecurePrintPromptAnswers) {
  struct Case {
    const char* what;
    // With the switch on, an empty identifier or an empty password is enough to prompt; with it
    // off only the password is looked at.
    LONG securePrintIdSwitch;
    const char16_t* id;
    const char* password;
    int answer;
    int prompts;
  } cases[] = {
      {"identifier set, password empty, OK", 1, u"1234", "", IDOK, 1},
      {"identifier set, password empty, Cancel", 1, u"1234", "", IDCANCEL, 1},
      {"identifier empty, password set", 1, u"", "5678", IDOK, 1},
      {"both set", 1, u"1234", "5678", IDOK, 0},
      {"no identifier switch, password set", 0, u"", "5678", IDOK, 0},
      {"no identifier switch, password empty", 0, u"", "", IDOK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s;
    g_calls = Calls{};
    g_calls.ui = &s.ui();
    g_calls.userSettingAnswer = c.answer;
    g_changedMessages = 0;
    ForceSecurePrintOn(s);
    record->SecurePrintId = c.securePrintIdSwitch;
    std::u16string id(c.id);
    std::memcpy(s.block->szSecurePrintId, id.c_str(), (id.size() + 1) * sizeof(WCHAR));
    s.block->nSecPasswordLen = StorePassword(s.block->bySecPassword, c.password);
    DocDMode before = *s.block;
    // Starts with the other prompt bit and an unrelated bit set. During the dialog the first must
    // be exchanged for the prompt bit, and the unrelated one must survive throughout.
    s.ui().dwFlags = kSheetFlagUserSettingOther | 1;

    RunPageStartChecks(s.window, s.context());
    // The second run finds bSecurePrintChecked set, so it must not ask again, even after Cancel.
    RunPageStartChecks(s.window, s.context());
    EXPECT_EQ(g_calls.userSetting, c.prompts) << "at most one prompt in a sheet";
    EXPECT_EQ(s.ui().pageStart.bSecurePrintChecked, 1);
    if (c.prompts) {
      EXPECT_EQ(g_calls.flagsDuringPrompt, kSheetFlagUserSettingPrompt | 1);
      EXPECT_EQ(s.ui().dwFlags, 1u) << "both prompt bits are cleared afterwards";
    }
    // Only OK marks the page as changed and updates the easy-set group; after Cancel neither count
    // moves.
    bool accepted = c.prompts && c.answer == IDOK;
    EXPECT_EQ(g_changedMessages, accepted ? 1 : 0);
    EXPECT_EQ(g_calls.easySet, accepted ? 1 : 0);
    EXPECT_EQ(std::memcmp(&before, s.block.get(), sizeof before), 0) << "the check leaves the settings alone";
  }
}

TEST_F(PageStartTest, NoPromptWhenSecurePrintIsNotForcedOrThePrinterAsks) {
  struct Case {
    const char* what;
    void (*setUp)(PageStartTest&);
  } cases[] = {
      {"switch off", [](PageStartTest& t) { t.record->PopupUserSettingDlg = 0; }},
      {"not forced", [](PageStartTest& t) {
         SelectDeviceOption(&t.sheet.dev(), "OpFixSecurePrint", "DisOpFixSecurePrint");
       }},
      {"printer side asks", [](PageStartTest& t) { t.sheet.dev().nPopupUserSettingDlg = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one sheet. Without this reset the later rows would skip the check and pass
    // without testing anything.
    sheet.ui().pageStart = PageStartMarks{};
    ForceSecurePrint();
    SetPassword("");
    // Runs after the prompt has been fully set up, so each row takes away a single condition.
    c.setUp(*this);
    RunPageStartChecks(sheet.window, sheet.context());
    EXPECT_EQ(g_calls.userSetting, 0);
    EXPECT_EQ(sheet.ui().pageStart.bSecurePrintChecked, 1);
  }
}

TEST_F(PageStartTest, SettingsAppliedUnseenAskNothingAndLoseTheirMark) {
  // A prompt would come (secure print forced, no password) but the settings are being applied
  // automatically: nothing is asked, and the settings the sheet's OK stores carry no mark.
  ForceSecurePrint();
  SetPassword("");
  sheet.block->bAutoApply = 1;
  RunPageStartChecks(sheet.window, sheet.context());
  EXPECT_EQ(g_calls.userSetting, 0);
  // The mark is used up by one page start, which returns before the secure-print check.
  EXPECT_EQ(sheet.block->bAutoApply, 0);
  // The next page of a sheet opened normally asks as before.
  RunPageStartChecks(sheet.window, sheet.context());
  // The first run left bSecurePrintChecked at 0, so this one still reaches the check and asks.
  EXPECT_EQ(g_calls.userSetting, 1);
}

TEST_F(PageStartTest, WithoutTheUserSettingDialogTheCheckStillSetsItsMark) {
  ForceSecurePrint();
  SetPassword("");
  SetPageStartOperations(nullptr);
  EXPECT_EQ(GetPageStartOperations().runUserSettingDialog, nullptr);
  EXPECT_EQ(GetPageStartOperations().refreshEntryPaperNames, &RefreshSheetEntryPaperNames);
  EXPECT_EQ(GetPageStartOperations().refreshPaperProfiles, &RefreshSheetPaperProfiles);
  EXPECT_EQ(GetPageStartOperations().markEasySetChanged, nullptr);
  EXPECT_NE(GetPageStartOperations().askPostCardStatus, nullptr);
  // The library's own operations are in use here, and with the switch on the post-card check would
  // call the real status query.
  record->FullBleed_PostCard = 0;
  RunPageStartChecks(sheet.window, sheet.context());
  // A missing dialog skips the whole prompt block, so the prompt bits are not touched.
  EXPECT_EQ(sheet.ui().dwFlags, 0u);
  EXPECT_EQ(sheet.ui().pageStart.bSecurePrintChecked, 1);
  EXPECT_EQ(sheet.ui().pageStart.bPageStarted, 1);
}

TEST_F(PageStartTest, AuthenticationWarningOncePerSheet) {
  struct Case {
    const char* what;
    const char* mode;
    // The check itself does not read this switch: behind a middle server no warning is given with
    // either value.
    LONG interimSwitch;
    // 0 is a public user and 1 a recipient who needs a name. Any other kind counts as no user, so
    // 2 warns even with the name filled in.
    BYTE userKind;
    const char16_t* userName;
    int warnings;
  } cases[] = {
      {"device authentication, recipient without name", "DevUserAuthentic_Dev", 0, 1, u"", 1},
      {"server authentication, recipient without name", "DevUserAuthentic_GeneralSV", 0, 1, u"", 1},
      {"recipient with name", "DevUserAuthentic_Dev", 0, 1, u"Ann", 0},
      {"public user", "DevUserAuthentic_Dev", 0, 0, u"", 0},
      {"unknown user kind", "DevUserAuthentic_Dev", 0, 2, u"Ann", 1},
      {"authentication off", "DevUserAuthentic_Dis", 0, 1, u"", 0},
      {"middle server, model without its settings", "DevUserAuthentic_InterSV", 0, 1, u"", 0},
      {"middle server with its settings", "DevUserAuthentic_InterSV", 1, 1, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s;
    record->InterimAuthenticSetting = c.interimSwitch;
    SelectDeviceOption(&s.dev(), "DevUserAuthentication", c.mode);
    s.block->bRecipientUser = c.userKind;
    std::u16string name(c.userName);
    std::memcpy(s.block->szRecipientUserName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    qxvui::Script script;
    // One answer for each expected box. The checks run twice below, so a repeated warning would
    // show up as a higher count.
    for (int i = 0; i < c.warnings; ++i) script.AnswerMessageBox(IDOK);
    qxvui::ScopedScript running(script);
    RunPageStartChecks(s.window, s.context());
    RunPageStartChecks(s.window, s.context());
    EXPECT_EQ(AuthWarnings(script), c.warnings);
    EXPECT_EQ(s.ui().pageStart.bAuthenticationChecked, 1);
  }
}

TEST_F(PageStartTest, FrameRedrawOnlyWhenTheStartUpQueryAskedForIt) {
  RECT pending{};
  // Clears what is waiting to be painted from the window's creation, so that an update area found
  // later can only come from the redraw.
  ValidateRect(sheet.frame, nullptr);
  HandlePageAuthPrompt(sheet.window, kPageStartRedrawMessage, 0, sheet.context());
  EXPECT_FALSE(GetUpdateRect(sheet.frame, &pending, FALSE)) << "no request: nothing redrawn";
  sheet.ui().pageStart.bFrameRedrawRequested = 1;
  HandlePageAuthPrompt(sheet.window, kPageStartRedrawMessage, 0, sheet.context());
  // The redraw invalidates without painting at once, so the area is still pending here.
  ASSERT_TRUE(GetUpdateRect(sheet.frame, &pending, FALSE));
  RECT client{};
  GetClientRect(sheet.frame, &client);
  // The window's rectangle is mapped to client coordinates, where its top left corner lies at or
  // before 0, 0.
  EXPECT_LE(pending.left, 0);
  EXPECT_LE(pending.top, 0);
  EXPECT_GE(pending.right, client.right);
  EXPECT_GE(pending.bottom, client.bottom) << "the whole sheet window is redrawn";

  // A popup without an owner has no parent. Its context is valid and the redraw request is still
  // set, so the missing parent alone must stop the redraw.
  HWND orphan = CreateWindowExW(0, u"PageStartPage", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(orphan, DWL_USER, reinterpret_cast<LONG_PTR>(sheet.context()));
  RedrawSheetFrame(orphan);  // no property sheet around the page: nothing to redraw
  DestroyWindow(orphan);
  RedrawSheetFrame(nullptr);
}

}  // namespace
