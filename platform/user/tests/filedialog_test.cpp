// The explorer-style file dialog with a hook: what the hook is told and can ask, the child
// dialog driven by the script after each selection, and a refused choice taking the next answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commdlg.h"
#include "dlgs.h"
#include "qxvui.h"

namespace {

// Runs the common file dialogs against scripted answers and checks what an explorer-style hook
// sees and can refuse. The hook writes into the global g_log, since a plain callback has no other
// way to reach the test, and the tests read it once the dialog call has returned. For each
// scripted file the hook first gets CDN_SELCHANGE, then the script may type into the child dialog,
// then CDN_FILEOK lets the hook accept or refuse. A refusal makes the dialog take the script's
// next answer. Tests that use the hook must reset g_log first.
struct HookLog {
  LPARAM initParam = 0;
  std::vector<std::u16string> selections;  // CDM_GETFILEPATH at each CDN_SELCHANGE
  std::vector<std::u16string> typedAtOk;   // the child's edit at each CDN_FILEOK
  std::u16string typeLabel, typeChoice;
  int initDone = 0;
  LRESULT smallBufferAnswer = 0;
};
HookLog g_log;

// Creates an edit 1281 in the empty child and refuses every file named "taken.*".
UINT_PTR CALLBACK Hook(HWND child, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    g_log.initParam = lp;
    CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, child, (HMENU)1281, nullptr, nullptr);
    // The hook receives the child dialog, so the file dialog's own controls and messages are
    // reached through its parent.
    HWND fileDialog = GetParent(child);
    g_log.typeLabel = qxvui::TextOf(GetDlgItem(fileDialog, stc2));
    g_log.typeChoice = qxvui::TextOf(GetDlgItem(fileDialog, cmb1));
    return 0;
  }
  if (m != WM_NOTIFY) return 0;
  auto* n = reinterpret_cast<OFNOTIFYW*>(lp);
  WCHAR path[MAX_PATH] = {};
  if (n->hdr.code == CDN_INITDONE) ++g_log.initDone;
  if (n->hdr.code == CDN_SELCHANGE) {
    if (CommDlg_OpenSave_GetFilePath(GetParent(child), path, MAX_PATH) > 0) g_log.selections.push_back(path);
    WCHAR tiny[4];
    // Asks with room for only 4 characters to learn the size needed. Each selection overwrites the
    // answer, so the last one stands: "C:\Forms\free.QFM" has 17 characters, plus the terminator
    // makes 18.
    g_log.smallBufferAnswer = SendMessageW(GetParent(child), CDM_GETFILEPATH, 4, (LPARAM)tiny);
  }
  if (n->hdr.code == CDN_FILEOK) {
    g_log.typedAtOk.push_back(qxvui::TextOf(GetDlgItem(child, 1281)));
    std::u16string chosen = n->lpOFN->lpstrFile;
    // The hook returns 0 either way, so the refusal travels only through DWLP_MSGRESULT.
    if (chosen.find(u"taken") != std::u16string::npos) SetWindowLongPtrW(child, DWLP_MSGRESULT, 1);
  }
  return 0;
}

TEST(FileDialogHook, ARefusedChoiceTakesTheNextAnswerAndTheChildIsDrivenAfterEachSelection) {
  g_log = HookLog{};
  qxvui::Script script;
  std::string error;
  // The first name has no extension and becomes taken.QFM through lpstrDefExt, which the hook then
  // refuses.
  ASSERT_TRUE(script.Parse("file C:\\Forms\\taken\n"
                           "file C:\\Forms\\free.QFM 1\n"
                           "dialog 0\n"
                           "  type 1281 Typed name\n",
                           &error))
      << error;
  qxvui::ScopedScript running(script);
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{sizeof ofn};
  // Label and pattern alternate, each ended by a null. The literal's own terminator supplies the
  // second null that closes the list.
  ofn.lpstrFilter = u"Form file(*.QFM)\0*.QFM\0All\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"QFM";
  ofn.lpstrTitle = u"Pick a form";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  ofn.lpfnHook = Hook;
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Forms\\free.QFM");
  // The hook gets the caller's own structure, not a copy.
  EXPECT_EQ(g_log.initParam, (LPARAM)&ofn);
  EXPECT_EQ(g_log.initDone, 1);
  EXPECT_EQ(g_log.typeLabel, u"Files of type:");
  EXPECT_EQ(g_log.typeChoice, u"Form file(*.QFM)");
  EXPECT_EQ(g_log.selections, (std::vector<std::u16string>{u"C:\\Forms\\taken.QFM", u"C:\\Forms\\free.QFM"}));
  EXPECT_EQ(g_log.smallBufferAnswer, 18);  // the size needed, terminator included
  // The child's block ran after the first selection; its text stays for the second choice.
  EXPECT_EQ(g_log.typedAtOk, (std::vector<std::u16string>{u"Typed name", u"Typed name"}));
  std::vector<std::pair<std::u16string, INT_PTR>> choices;
  for (const qxvui::Event& e : script.Events())
    if (e.kind == qxvui::Event::FileDialog) choices.push_back({e.text, e.result});
  // The refused choice is recorded too, with FALSE as its result, ahead of the accepted one.
  EXPECT_EQ(choices, (std::vector<std::pair<std::u16string, INT_PTR>>{{u"C:\\Forms\\taken.QFM", FALSE},
                                                                      {u"C:\\Forms\\free.QFM", TRUE}}));
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(script.Problems().empty());
}

TEST(FileDialogHook, EveryChoiceRefusedEndsAsCancelledWhenTheAnswersRunOut) {
  g_log = HookLog{};
  qxvui::Script script;
  script.AnswerFile(u"C:\\Forms\\taken.QFM");
  qxvui::ScopedScript running(script);
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{sizeof ofn};
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Zero tells a cancelled dialog from a failed one, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(g_log.typedAtOk.size(), 1u);
  EXPECT_FALSE(script.Problems().empty());  // the dialog wanted another answer
}

TEST(FileDialogHook, AMissingChildTemplateFailsTheDialog) {
  qxvui::Script script;
  script.AnswerFile(u"C:\\Forms\\a.QFM");
  qxvui::ScopedScript running(script);
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{sizeof ofn};
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE;
  // No module is given and nothing here supplies template 4711, so the dialog fails before the
  // scripted answer can succeed.
  ofn.lpTemplateName = MAKEINTRESOURCEW(4711);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_INITIALIZATION);
}

}  // namespace
