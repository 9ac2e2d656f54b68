// The colour-setting dialogs as QXVUIPRC runs them: a host procedure offers every message to
// the library's hook first, over the templates of QXVLIBWS, on a document sheet of the test's
// own, with the shipped model's lists and a stand-in for QXVUIPRC's services.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driverfolder.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_popups.h"
#include "qxvui.h"
#include "testsheet.h"
#include "wstr.h"

namespace {

// Opens the colour dialogs modally over their real templates and checks what the library's hook
// leaves in the document's private settings block. A test prepares the sheet, records its steps in
// a script and then opens the dialog; HostProc passes the messages on to the hook through g_hook
// and g_dialogId. DialogBoxParamW returns after the dialog has ended, so states that exist while
// it is open are captured inside a step and asserted later. Hook, sheet and script have to be in
// place before the dialog opens, and the script is unregistered before it goes away.
typedef LRESULT (*HookFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// Global because a dialog procedure has no parameter for it. It points into the library loaded by
// the current DriverFolder, so it has to be fetched again for each folder.
HookFn g_hook = nullptr;
LONG g_dialogId = 0;

// QXVUIPRC's side of a colour dialog: the hook first, then what the caller itself does.
INT_PTR CALLBACK HostProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Reset for each message, so a hook that leaves the flag alone counts as not having claimed the
  // message.
  BOOL handled = FALSE;
  const LRESULT answer = g_hook(g_dialogId, dialog, message, wParam, lParam, &handled);
  // For WM_INITDIALOG the return value tells Windows whether to set the default focus, so the
  // hook's own answer goes through. For other claimed messages TRUE just means "processed" and the
  // answer is dropped.
  if (handled) return message == WM_INITDIALOG ? answer : TRUE;
  // A modal dialog stays open until EndDialog, and the button id given here becomes the result
  // that Run returns. Comparing the whole wParam also requires a notification code of 0, a plain
  // click.
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) EndDialog(dialog, wParam);
  return FALSE;
}

// Each test gets a new fixture, and so a driver folder, sheet and script of its own. Members are
// destroyed in reverse order, so the libraries in folder_ are unloaded after the script and the
// sheet are gone.
class ColorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(folder_.DDProc(), nullptr);
    g_hook = folder_.Get<HookFn>("DDProc_DlgProc");
    ASSERT_NE(g_hook, nullptr);
    ASSERT_NE(folder_.Standin(), nullptr);
    *folder_.Standin() = StandinState{};
    // The script is registered by address; TearDown takes it out again before script_ is
    // destroyed.
    qxvui::SetScript(&script_);
  }
  void TearDown() override { qxvui::SetScript(nullptr); }

  // Opens dialog `id` on the sheet and runs `steps` in it; answers the dialog's result.
  INT_PTR Run(LONG id, const std::function<void(qxvui::DialogSteps&)>& steps) {
    // Set before the dialog is created, because messages reach HostProc during creation.
    g_dialogId = id;
    // The callback runs now and only records; what is passed to Do runs later, inside
    // DialogBoxParamW. Locals captured by reference must therefore live until Run returns, which
    // those of the test body do.
    steps(script_.WhenDialog(id));
    // The sheet's context travels as the lParam of WM_INITDIALOG, which is how the hook gets to
    // the settings block.
    return DialogBoxParamW(folder_.Templates(), MAKEINTRESOURCEW(id), nullptr, HostProc,
                           reinterpret_cast<LPARAM>(sheet_.context()));
  }
  // Answers the index of the selected entry, not its stored value, and CB_ERR (-1) when nothing is
  // selected.
  static LONG Selected(HWND dialog, int id) {
    return static_cast<LONG>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
  }
  // Reads the item data of the entries in list order, which is the value behind each row. A
  // control that answers CB_ERR gives an empty vector, as the loop does not start for -1.
  static std::vector<LONG> Values(HWND dialog, int id) {
    std::vector<LONG> out;
    const LRESULT n = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(static_cast<LONG>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, i, 0)));
    return out;
  }

  DriverFolder folder_{"QXVDDPRC.QDT", "ddproc_standin_uiprc"};
  TestSheet sheet_;
  qxvui::Script script_;
};

// A setting of the private block by offset and width.
LONG Setting(const DocDMode& dm, size_t offset, int width) {
  const BYTE* at = reinterpret_cast<const BYTE*>(&dm) + offset;
  // One-byte settings are read unsigned (0 to 255), the others as signed 16-bit numbers. Only two
  // bytes are copied, so a wider field would lose its upper part.
  if (width == 1) return *at;
  int16_t v;
  // Copied rather than read through a cast pointer, so the offset need not be aligned for an
  // int16_t.
  std::memcpy(&v, at, 2);
  return v;
}

// Expands to two initialisers, the offset and the width, so a row written with five items fills
// the six members of ChoiceCase.
#define FIELD(f) offsetof(DocDMode, f), static_cast<int>(sizeof(DocDMode::f))

// One user choice and the setting it must reach. The expected number is the stored value, which
// need not equal the entry index.
struct ChoiceCase {
  LONG dialog;
  int control;
  int choice;  // entry index; -1 ticks the check box
  size_t offset;
  int width;
  LONG expected;
};

TEST_F(ColorDialogs, EachChoiceIsWrittenToItsSettingAtOk) {
  // Index and value differ in several rows: entry 2 of the text RGB list stores 128, and entry 1
  // of the graphics halftone list in dialog IDD_COLOR_SETTING_10 stores 4. A dialog that wrote the
  // index would fail there.
  const ChoiceCase cases[] = {
      {IDD_COLOR_SETTING, IDC_Text_Halftone, 2, FIELD(ColorChar_nScreen), 2},
      {IDD_COLOR_SETTING, IDC_Img_RGBColorMatch, 3, FIELD(ColorImage_nColorChg), 3},
      {IDD_COLOR_SETTING, IDC_Simu_CMYKGray, 2, FIELD(nSimCMYKGray), 2},
      {IDD_COLOR_SETTING, IDC_SimulationProf, 5, FIELD(nSimProfileMode), 5},
      {IDD_COLOR_SETTING, IDC_Text_RGBProf, 2, FIELD(nCharRGBColor), 128},
      {IDD_COLOR_SETTING_3, IDC_Text_RGBGray, 1, FIELD(ColorChar_nMkBlack), 1},
      {IDD_COLOR_SETTING_4, IDC_RGBProf, 0, FIELD(nCommonRGBColor), 0},
      {IDD_COLOR_SETTING_2, IDC_Img_RGBProf, 3, FIELD(nImageRGBColor), 129},
      {IDD_COLOR_SETTING_5, IDC_Graph_RGBGray, 2, FIELD(ColorGraphics_nMkBlack), 2},
      {IDD_COLOR_SETTING_10, IDC_Graph_Halftone, 1, FIELD(ColorGraphics_nScreen), 4},
      {IDD_COLOR_SETTING_6, IDC_Img_Edge, -1, FIELD(bImageEdgeEnhance), 1},
      {IDD_COLOR_SETTING_7, IDC_Graph_Edge, -1, FIELD(bGraphEdgeEnhance), 1},
      {IDD_COLOR_SETTING, IDC_MatchPaperColor, -1, FIELD(bMatchPaperColor), 1},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << " control " << c.control);
    // Gives each case an untouched block, so a value written by an earlier case cannot satisfy a
    // later one. After the swap the used block belongs to `fresh` and is freed at the end of the
    // round.
    TestSheet fresh;
    std::swap(sheet_.block, fresh.block);
    // The parameter still holds the address of the block swapped out, so it has to be pointed at
    // the new one before the dialog opens.
    sheet_.param.pOEMDM = sheet_.block.get();
    const INT_PTR result = Run(c.dialog, [&](qxvui::DialogSteps& s) {
      if (c.choice < 0) s.Check(c.control, BST_CHECKED);
      else s.Choose(c.control, c.choice);
      s.Ok();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Setting(*sheet_.block, c.offset, c.width), c.expected);
  }
}

TEST_F(ColorDialogs, CancelPutsBackTheBlockAsItWasIncludingWhatShowingWroteBack) {
  sheet_.block->nCommonRGBColor = 77;  // no entry has it: showing writes the first entry back
  // Taken before the dialog opens, so it holds the 77. Showing turns that into 0, and Cancel has
  // to bring back 77 rather than the state after showing.
  const DocDMode before = *sheet_.block;
  LONG shown = -1;
  Run(IDD_COLOR_SETTING_4, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND) { shown = sheet_.block->nCommonRGBColor; });
    // Changes two lists and the box that ties graphics to the image, so that Cancel has several
    // settings to undo; the comparison below covers the whole block.
    s.Choose(IDC_Text_Halftone, 2).Choose(IDC_Img_RGBColorMatch, 1).Click(IDC_Graph_MatchImage).Cancel();
  });
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(std::memcmp(&before, sheet_.block.get(), sizeof(DocDMode)), 0);
}

TEST_F(ColorDialogs, ResidentRgbProfilesFollowTheTableRowsAndCarryTheirRecord) {
  sheet_.SetResident(0, {Resident(u"DL-A", u"Profile A", 0), Resident(u"DL-B", u"", 1), Resident(u"DL-C", u"C", 0)});
  std::vector<LONG> values;
  ProfileRef tableRecord{};
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) { values = Values(d, IDC_Text_RGBProf); });
    s.Choose(IDC_Text_RGBProf, 1);  // the table's "sRGB" row
    // Captured here because the next choice replaces the record in the block.
    s.Do([&](HWND) { tableRecord = sheet_.block->CharRGBSc; });
    // The sixteen table rows take indexes 0 to 15, so the resident profiles stand at 16, 17 and
    // 18. Index 17 is the second of them and stores 256 + 1 = 257.
    s.Choose(IDC_Text_RGBProf, 17).Ok();  // the second resident profile
  });
  ASSERT_EQ(values.size(), 19u);
  EXPECT_EQ(std::vector<LONG>(values.end() - 3, values.end()), (std::vector<LONG>{256, 257, 258}));
  EXPECT_EQ(std::u16string(tableRecord.szProfileName), u"S RGB");
  // A table row has no download name, so choosing one leaves that part of the record empty.
  EXPECT_EQ(tableRecord.szDownloadName[0], 0);
  EXPECT_EQ(sheet_.block->nCharRGBColor, 257);
  EXPECT_EQ(std::memcmp(&sheet_.block->CharRGBSc, &sheet_.resident[0][1], sizeof(ProfileRef)), 0);
}

TEST_F(ColorDialogs, DestinationListsWriteByPosition) {
  sheet_.SetResident(2, {Resident(u"Dest-1", u"", 0), Resident(u"Dest-2", u"", 1)});
  ProfileRef afterResident{};
  int16_t modeAfterResident = -1;
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    // One entry precedes the resident profiles in this list, so index 2 is the second of them,
    // resident[2][1]. The mode becomes 128 and the record says which profile is meant.
    s.Choose(IDC_DestinationProf, 2);
    s.Do([&](HWND) {
      modeAfterResident = sheet_.block->nDestProfileMode;
      afterResident = sheet_.block->DestProfile;
    });
    // Going back to entry 0 must clear the record as well as the mode; otherwise the resident
    // profile chosen before would stay in the block. The comparison with a zeroed record below
    // checks this.
    s.Choose(IDC_DestinationProf, 0).Ok();
  });
  EXPECT_EQ(modeAfterResident, 128);
  EXPECT_EQ(std::memcmp(&afterResident, &sheet_.resident[2][1], sizeof(ProfileRef)), 0);
  EXPECT_EQ(sheet_.block->nDestProfileMode, 0);
  const ProfileRef empty{};
  EXPECT_EQ(std::memcmp(&sheet_.block->DestProfile, &empty, sizeof(ProfileRef)), 0);
}

TEST_F(ColorDialogs, AResidentSimulationIsFoundByItsDownloadNameWhenItsIndexMoved) {
  // The block points at the second resident simulation; the list now has only the first, with
  // the same download name.
  sheet_.block->nSimProfileMode = 129;
  // "Sim-X" here and "SIM-x" in the list differ in case alone, so the match has to ignore case.
  // Going by the mode would fail, as 129 has no entry in a list that ends at 128.
  sheet_.block->SimProfile = Resident(u"Sim-X", u"", 0);
  sheet_.SetResident(1, {Resident(u"SIM-x", u"", 0)});
  LONG selected = -1;
  int16_t mode = 0;
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      selected = static_cast<LONG>(SendDlgItemMessageW(d, IDC_SimulationProf, CB_GETITEMDATA, Selected(d, IDC_SimulationProf), 0));
      // Read before Cancel, which puts the block back and would hide a write made while showing.
      mode = sheet_.block->nSimProfileMode;
    });
    s.Cancel();
  });
  EXPECT_EQ(selected, 128);
  EXPECT_EQ(mode, 129);  // shown, not written
}

TEST_F(ColorDialogs, ARefusedChangePutsTheOldValueBackInTheBlockAndTheList) {
  // Answers 101 and 100 refuse the change, 103 lets it stand.
  for (LONG answer : {101, 100, 103}) {
    SCOPED_TRACE(answer);
    *folder_.Standin() = StandinState{};
    folder_.Standin()->refusedControl = IDC_Text_Halftone;
    folder_.Standin()->refusal = answer;
    // The sheet is shared by the three rounds, so the old value is set again for each. It is 1 and
    // the step chooses 2, which makes a kept and a restored value easy to tell apart.
    sheet_.block->ColorChar_nScreen = 1;
    BYTE after = 0;
    LONG shown = -1;
    Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
      s.Choose(IDC_Text_Halftone, 2);
      s.Do([&](HWND d) {
        after = sheet_.block->ColorChar_nScreen;
        // The combo box has already moved to entry 2 when the change is refused, so the list must
        // be put back as well as the block. In this list entries 1 and 2 store 1 and 2, so one
        // expected number serves for both checks.
        shown = Selected(d, IDC_Text_Halftone);
      });
      s.Cancel();
    });
    const bool refused = answer != 103;
    EXPECT_EQ(after, refused ? 1 : 2);
    EXPECT_EQ(shown, refused ? 1 : 2);
    EXPECT_EQ(folder_.Standin()->lastControl, IDC_Text_Halftone);
    EXPECT_EQ(folder_.Standin()->lastHintId, 122);
  }
}

TEST_F(ColorDialogs, DefaultResetsTheDialogsOwnSettingsFromTheSheetDefaults) {
  DocDMode defaults = BuiltinDocDMode();
  folder_.Standin()->defaults = &defaults;
  // Relies on the twelve bytes from ColorImage_nColorChg on lying together in the block; the
  // comparison after OK covers the same range.
  std::memset(&sheet_.block->ColorImage_nColorChg, 3, 12);  // the three colour groups
  sheet_.block->nCommonRGBColor = 0;
  LONG textShown = -1;
  Run(IDD_COLOR_SETTING_10, [&](qxvui::DialogSteps& s) {
    s.Click(IDC_DEFAULT);
    // The list has to follow the reset too, so its selection is read before OK closes the dialog.
    s.Do([&](HWND d) { textShown = Selected(d, IDC_Text_Halftone); });
    s.Ok();
  });
  EXPECT_EQ(std::memcmp(&sheet_.block->ColorImage_nColorChg, &defaults.ColorImage_nColorChg, 12), 0);
  EXPECT_EQ(sheet_.block->nCommonRGBColor, 0);  // not in this dialog's list
  EXPECT_EQ(textShown, defaults.ColorChar_nScreen);
}

TEST_F(ColorDialogs, WithoutSheetDefaultsDefaultIsLeftToTheCaller) {
  // Starts as TRUE so that the test fails if the step never runs.
  BOOL handled = TRUE;
  LRESULT answer = -1;
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      handled = FALSE;
      // Calls the hook directly, because HostProc keeps `handled` to itself. The flag must stay
      // FALSE, which leaves the Default button to the caller.
      answer = g_hook(IDD_COLOR_SETTING, d, WM_COMMAND, IDC_DEFAULT, 0, &handled);
    });
    s.Cancel();
  });
  EXPECT_FALSE(handled);
  EXPECT_EQ(answer, 0);
}

TEST_F(ColorDialogs, GraphicsFollowingTheImageCopyTheImageListsAndRebuildTheRecord) {
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    // The image choices come first, so that ticking the box has something to copy: RGB entry 2
    // gives value 128, halftone entry 0 gives 0 and gray entry 2 gives 2, the numbers expected in
    // the graphics settings below.
    s.Choose(IDC_Img_RGBProf, 2).Choose(IDC_Img_Halftone, 0).Choose(IDC_Img_RGBGray, 2);
    s.Click(IDC_Graph_MatchImage).Ok();
  });
  EXPECT_EQ(sheet_.block->nColorGraphics, 1);
  EXPECT_EQ(sheet_.block->nGraphicsRGBColor, 128);
  EXPECT_EQ(std::u16string(sheet_.block->GraphRGBSc.szProfileName), u"Adobe RGB 1998");
  EXPECT_EQ(sheet_.block->ColorGraphics_nScreen, 0);
  EXPECT_EQ(sheet_.block->ColorGraphics_nMkBlack, 2);
  // Dialog 125 has no image gray list: graphics that follow the image get gray treatment 0.
  sheet_.block->ColorGraphics_nMkBlack = 2;
  Run(IDD_COLOR_SETTING_4, [&](qxvui::DialogSteps& s) { s.Click(IDC_Graph_MatchImage).Ok(); });
  EXPECT_EQ(sheet_.block->ColorGraphics_nMkBlack, 0);
}

TEST_F(ColorDialogs, RefreshOnActivationIsTheDialogsOwn) {
  // New resident simulations appear when 122 is activated again; 2589 keeps its lists.
  for (LONG id : {IDD_COLOR_SETTING, IDD_COLOR_SETTING_12}) {
    SCOPED_TRACE(id);
    // Both rounds use the same sheet, so the profile added in the first is removed before the
    // second.
    sheet_.SetResident(1, {});
    size_t before = 0, after = 0;
    Run(id, [&](qxvui::DialogSteps& s) {
      s.Do([&](HWND d) {
        before = Values(d, IDC_SimulationProf).size();
        sheet_.SetResident(1, {Resident(u"New", u"", 0)});
        // SendMessageW returns once the message has been processed, so the list can be counted
        // straight away.
        SendMessageW(d, WM_ACTIVATE, WA_ACTIVE, 0);
        after = Values(d, IDC_SimulationProf).size();
      });
      s.Cancel();
    });
    EXPECT_EQ(after, id == IDD_COLOR_SETTING ? before + 1 : before);
  }
}

TEST_F(ColorDialogs, ALockedSheetGreysTheDisableListButDialog122sTextRgbLabel) {
  sheet_.ReadOnly();
  // The starting values are the opposite of what is expected, so a step that never ran fails all
  // three checks.
  bool labelEnabled = false, listEnabled = true, okEnabled = false;
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      labelEnabled = IsWindowEnabled(GetDlgItem(d, IDC_Text_RGBProf_PARTNER));
      listEnabled = IsWindowEnabled(GetDlgItem(d, IDC_Text_RGBProf));
      okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
    });
    s.Cancel();
  });
  EXPECT_TRUE(labelEnabled);
  EXPECT_FALSE(listEnabled);
  EXPECT_TRUE(okEnabled);
}

TEST_F(ColorDialogs, HelpTablesHoldTheDialogsOwnControls) {
  std::vector<std::pair<DWORD, DWORD>> pairs;
  Run(IDD_COLOR_SETTING_10, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.hItemHandle = GetDlgItem(d, IDC_Text_Halftone);
      SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      // WM_HELP hands over the address of an array of (control id, help id) pairs closed by a pair
      // of zeros. It is copied within the step, as the Help button clicked next replaces helpData
      // with the number 6633.
      for (auto* p = reinterpret_cast<const DWORD*>(folder_.Standin()->helpData); p && (p[0] || p[1]); p += 2)
        pairs.push_back({p[0], p[1]});
    });
    s.Click(IDHELP).Cancel();
  });
  EXPECT_EQ(folder_.Standin()->helpCommand, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(folder_.Standin()->helpData, 6633u);
  const std::vector<std::pair<DWORD, DWORD>> expected = {
      {IDC_Img_Halftone_PARTNER, 6675}, {IDC_Img_Halftone, 6675},      {IDC_Text_Halftone_PARTNER, 6720},
      {IDC_Text_Halftone, 6720},        {IDC_Graph_Halftone_PARTNER, 6770}, {IDC_Graph_Halftone, 6770},
      {IDC_SEPARATOR_LINE, 0xFFFFFFFF}, {IDC_DEFAULT, 9510}};
  for (const auto& e : expected) EXPECT_NE(std::find(pairs.begin(), pairs.end(), e), pairs.end()) << e.first;
  // The text RGB list is not in this dialog, so its id must not turn up in a table meant for the
  // dialog's own controls.
  for (const auto& p : pairs) EXPECT_NE(p.first, static_cast<DWORD>(IDC_Text_RGBProf));
}

TEST_F(ColorDialogs, DispatchClaimsOnlyTheColourDialogsAndLeavesTheProfileButtons) {
  BOOL handled = FALSE;
  // 130 is not one of the colour dialogs: the hook must answer 0 and leave the flag alone, even
  // for OK and without a window.
  EXPECT_EQ(g_hook(130, nullptr, WM_COMMAND, IDOK, 0, &handled), 0);
  EXPECT_FALSE(handled);
  LRESULT answer = 0;
  Run(IDD_COLOR_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      handled = FALSE;
      // The answer and the flag are separate: the hook answers 1 yet leaves `handled` FALSE, and
      // since HostProc goes by the flag, the command still reaches the caller.
      answer = g_hook(IDD_COLOR_SETTING, d, WM_COMMAND, IDC_ManageProfile, 0, &handled);
    });
    s.Cancel();
  });
  EXPECT_EQ(answer, 1);
  EXPECT_FALSE(handled);
}

TEST_F(ColorDialogs, Dialog2505HidesItsPrinterProfileRowsButStillWritesThem) {
  sheet_.block->nSimCMYKGray = 9;  // not in the list: showing writes the first entry back
  bool simulationShown = true, manageShown = false;
  Run(IDD_COLOR_SETTING_6, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      simulationShown = IsWindowVisible(GetDlgItem(d, IDC_SimulationProf));
      // IsWindowVisible also needs a visible parent, so TRUE here shows that the dialog itself was
      // on screen and that the simulation list was hidden on its own account.
      manageShown = IsWindowVisible(GetDlgItem(d, IDC_ManageProfile));
    });
    s.Ok();
  });
  EXPECT_FALSE(simulationShown);
  EXPECT_TRUE(manageShown);  // the shipped model manages profiles
  EXPECT_EQ(sheet_.block->nSimCMYKGray, 0);
}

// Without QXVUIPRC's engine, hints and services the dialogs still fill, write and cancel.
TEST(ColorDialogsWithoutServices, ChangesAreWrittenUnchecked) {
  // Declared first so that it is destroyed last, after the sheet and the script.
  DriverFolder folder("QXVDDPRC.QDT", "ddproc_standin_uiprc_bare");
  g_hook = folder.Get<HookFn>("DDProc_DlgProc");
  ASSERT_NE(g_hook, nullptr);
  TestSheet sheet;
  qxvui::Script script;
  qxvui::SetScript(&script);
  g_dialogId = IDD_COLOR_SETTING;
  script.WhenDialog(IDD_COLOR_SETTING).Choose(IDC_Text_Halftone, 2).Ok();
  const INT_PTR result = DialogBoxParamW(folder.Templates(), MAKEINTRESOURCEW(IDD_COLOR_SETTING), nullptr, HostProc,
                                         reinterpret_cast<LPARAM>(sheet.context()));
  // Without a fixture nothing else unregisters the script, and it is about to go out of scope.
  qxvui::SetScript(nullptr);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(sheet.block->ColorChar_nScreen, 2);
}

// A data file without a graphics RGB source leaves that list empty: showing the dialog selects
// nothing there, and neither the showing nor OK writes the setting or its profile record.
TEST(ColorDialogsOverAnEmptyList, AListWithNothingSelectedLeavesItsSettingAsItWas) {
  DriverFolder folder("ddproc_colortables_edge.qdt", "ddproc_standin_uiprc");
  g_hook = folder.Get<HookFn>("DDProc_DlgProc");
  ASSERT_NE(g_hook, nullptr);
  TestSheet sheet;
  sheet.block->nGraphicsRGBColor = 129;
  lstrcpynW(sheet.block->GraphRGBSc.szProfileName, u"Kept profile", 32);
  const ProfileRef record = sheet.block->GraphRGBSc;
  // Starts at -2 because CB_ERR is -1 and an empty list counts 0, so neither expected answer can
  // come from a step that did not run.
  LRESULT count = -2, selected = -2;
  int16_t shown = 0;
  qxvui::Script script;
  qxvui::SetScript(&script);
  g_dialogId = IDD_COLOR_SETTING_5;
  script.WhenDialog(IDD_COLOR_SETTING_5)
      .Do([&](HWND d) {
        count = SendDlgItemMessageW(d, IDC_Graph_RGBProf, CB_GETCOUNT, 0, 0);
        selected = SendDlgItemMessageW(d, IDC_Graph_RGBProf, CB_GETCURSEL, 0, 0);
        // Read before OK, so that a write made while showing can be told from one made by OK; the
        // block is checked again after the dialog has closed.
        shown = sheet.block->nGraphicsRGBColor;
      })
      .Ok();
  const INT_PTR result = DialogBoxParamW(folder.Templates(), MAKEINTRESOURCEW(IDD_COLOR_SETTING_5), nullptr, HostProc,
                                         reinterpret_cast<LPARAM>(sheet.context()));
  qxvui::SetScript(nullptr);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(selected, CB_ERR);
  EXPECT_EQ(shown, 129);
  EXPECT_EQ(sheet.block->nGraphicsRGBColor, 129);
  EXPECT_EQ(std::memcmp(&sheet.block->GraphRGBSc, &record, sizeof record), 0);
}

}  // namespace
