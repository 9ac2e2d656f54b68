// The paper-source tray dialog as the Device Option page's media-type button opens it: the
// model's variant, its columns and trays, the changes checked by the constraint engine, Cancel,
// the locked and acquired sheets, the weight units and the weight-unit tip on the platform's
// clock. Models: the shipped one with "Dlg_MediaType" set to each type, and one with twelve
// trays besides the automatic one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "driverfolder.h"
#include "optionrows.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "qxvui.h"
#include "testsheet.h"
#include "traymedia.h"
#include "wstr.h"

namespace {

// The last argument is an output: the hook reports through it whether it took the message. Press
// hands that flag to the tests and ignores the LRESULT.
typedef LRESULT (*HookFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// Shared by the whole file because a plain window procedure has no fixture to write to. It keeps
// counting over dialogs and tests, so a test that reads it sets it to 0 first.
int g_changedNotices = 0;
// PSM_CHANGED goes to the parent of a page, so it is counted here and not in PageProc. Everything
// still reaches DefWindowProcW, which window creation and destruction need.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changedNotices;
  return DefWindowProcW(window, message, wParam, lParam);
}
// FALSE leaves every message to the dialog manager, so whatever the click changes comes from the
// hook and not from the page.
INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The Device Option page of a sheet: a child of a sheet window that counts PSM_CHANGED.
class DeviceOptionPage {
 public:
  // The class stays registered after the first page. Registering it again for a later page fails,
  // and the result is ignored because CreateWindowExW then finds the earlier registration.
  DeviceOptionPage(HMODULE templates, PageContext* context) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"TestSheetFrame";
    RegisterClassW(&wc);
    sheet_ = CreateWindowExW(0, u"TestSheetFrame", u"Sheet", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                             nullptr, nullptr);
    page_ = CreateDialogParamW(templates, MAKEINTRESOURCEW(IDD_PAGE_DEVICE_OPTION), sheet_, PageProc, 0);
    // The hook receives only the page window, so this slot is its way to the sheet: window, then
    // page record, then the document in lParam. It must be filled before the hook is called.
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  }
  // The child goes first. Destroying the sheet window would take the page with it and leave page_
  // naming a dead window.
  ~DeviceOptionPage() {
    if (page_) DestroyWindow(page_);
    if (sheet_) DestroyWindow(sheet_);
  }
  HWND page() const { return page_; }

 private:
  HWND sheet_ = nullptr, page_ = nullptr;
};

class TrayDialog : public ::testing::Test {
 protected:
  // Opens the model's variant from the page's button and runs `steps` in it. Answers the
  // handled flag the hook left.
  BOOL Press(DriverFolder& folder, int templateId, const std::function<void(qxvui::DialogSteps&)>& steps) {
    // A missing export is reported here, and the TRUE answered instead also fails the callers that
    // expect FALSE.
    auto hook = folder.Get<HookFn>("DDProc_DlgProc");
    EXPECT_NE(hook, nullptr);
    if (!hook) return TRUE;
    qxvui::Script script;
    // Template 0 means that no dialog is expected: no steps are registered and `steps` is not
    // called.
    if (templateId) steps(script.WhenDialog(templateId));
    // The script has to be in place before the click, because the dialog is opened, driven and
    // closed within the hook call.
    qxvui::SetScript(&script);
    DeviceOptionPage page(folder.Templates(), sheet_.context());
    // Starts as FALSE, so a TRUE answer can only have been written by the hook.
    BOOL handled = FALSE;
    hook(IDP_DEVICE_OPTION, page.page(), WM_COMMAND, IDC_MediaTypeInfoSetting, 0, &handled);
    // The script is a local of this call; the pointer to it is withdrawn before it goes out of
    // scope.
    qxvui::SetScript(nullptr);
    return handled;
  }
  // Reads the header texts from left to right. No column count is asked for: the loop ends at the
  // first index for which LVM_GETCOLUMNW answers zero.
  static std::vector<std::u16string> Columns(HWND dialog) {
    std::vector<std::u16string> out;
    HWND list = GetDlgItem(dialog, IDC_MediaTypeList_Tray);
    for (int i = 0;; ++i) {
      WCHAR text[64] = {};
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = 64;
      if (!SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&col))) break;
      out.push_back(text);
    }
    return out;
  }
  static int Items(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_MediaTypeList_Tray, LVM_GETITEMCOUNT, 0, 0));
  }
  // The row travels in wParam and the column in iSubItem. The buffer starts zeroed, so a cell that
  // can't be read gives an empty string.
  static std::u16string Cell(HWND dialog, int item, int column) {
    WCHAR text[128] = {};
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = 128;
    SendDlgItemMessageW(dialog, IDC_MediaTypeList_Tray, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return text;
  }
  // Goes through a click, so that the dialog reacts to the new selection and loads that tray's
  // values into its combos.
  static void SelectTray(HWND dialog, int item) {
    qxvui::ClickListViewItem(GetDlgItem(dialog, IDC_MediaTypeList_Tray), item);
  }
  // Each test gets a new fixture and so a new sheet, but within one test the sheet carries over
  // from one Press to the next. Tests that loop over cases therefore reset devOption or swap in a
  // fresh document.
  TestSheet sheet_;
};

// Type 3 gives "ddproc_mediatype3.qdt".
std::string Model(int type) { return "ddproc_mediatype" + std::to_string(type) + ".qdt"; }

// Both lists are compared in order: the columns from left to right, the combos in the order the
// test walks them.
struct VariantCase {
  int type;
  int templateId;
  std::vector<std::u16string> columns;
  std::vector<int> combos;  // shown
};

// Types 1 and 4 show the same columns and combos, so only the opened template tells them apart.
// Type 2 drops Weight, and type 3 drops Color and Hole as well.
TEST_F(TrayDialog, EachDialogTypeOpensItsVariantWithItsColumnsAndCombos) {
  const std::vector<std::u16string> all = {u"Tray", u"Paper Prf", u"Size", u"Orient", u"Type", u"Weight", u"Color", u"Hole"};
  const VariantCase cases[] = {
      {1, IDD_PAPER_SOURCE_TRAY_SETTING, all,
       {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, IDC_MediaWeight, IDC_MediaColor,
        IDC_MediaPrePunched, IDC_MediaType_WeightUnitDev_op}},
      {2, IDD_PAPER_SOURCE_TRAY_SETTING_2, {u"Tray", u"Paper Prf", u"Size", u"Orient", u"Type", u"Color", u"Hole"},
       {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, IDC_MediaColor, IDC_MediaPrePunched}},
      {3, IDD_PAPER_SOURCE_TRAY_SETTING_3, {u"Tray", u"Paper Prf", u"Size", u"Orient", u"Type"},
       {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType}},
      {4, IDD_PAPER_SOURCE_TRAY_SETTING_4, all,
       {IDC_MediaType_Size, IDC_MediaType_Orientation, IDC_MediaType, IDC_MediaWeight, IDC_MediaColor,
        IDC_MediaPrePunched, IDC_MediaType_WeightUnitDev_op}},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.type);
    DriverFolder folder(Model(c.type), "ddproc_standin_uiprc");
    std::vector<std::u16string> columns;
    std::vector<int> filled;
    // Declared outside the steps because the dialog and its controls are gone when Press returns;
    // what the checks need is copied out while it is open.
    int lastWidth = 0, clientWidth = 0, widths = 0;
    g_changedNotices = 0;
    const BOOL handled = Press(folder, c.templateId, [&](qxvui::DialogSteps& s) {
      s.Do([&](HWND d) {
        columns = Columns(d);
        // Walks the expected ids and keeps those that have entries and are visible, so the result
        // equals c.combos only if every one of them passes both checks.
        for (int id : c.combos)
          if (SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0) > 0 && IsWindowVisible(GetDlgItem(d, id))) filled.push_back(id);
        HWND list = GetDlgItem(d, IDC_MediaTypeList_Tray);
        RECT client;
        GetClientRect(list, &client);
        clientWidth = client.right;
        for (size_t i = 0; i < columns.size(); ++i)
          widths += lastWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
      });
      s.Ok();
    });
    EXPECT_FALSE(handled);  // the page's own procedure sees the click too
    EXPECT_EQ(folder.Standin()->openedTemplate, c.templateId);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(filled, c.combos);
    // The last column fills what the others leave.
    EXPECT_GE(widths, clientWidth);
    EXPECT_GT(lastWidth, 0);
    // The counter is reset for each case, so this is one notice for one dialog closed with OK.
    EXPECT_EQ(g_changedNotices, 1);
    // Every variant names itself 155 to the services.
    EXPECT_EQ(folder.Standin()->commonItemArgument, 155);
  }
}

// Type 5 lies past the four variants. The click is still left to the page, and without a dialog
// the sheet gets no change notice.
TEST_F(TrayDialog, AnUnknownTypeOpensNothing) {
  DriverFolder folder(Model(5), "ddproc_standin_uiprc");
  g_changedNotices = 0;
  EXPECT_FALSE(Press(folder, 0, [](qxvui::DialogSteps&) {}));
  EXPECT_EQ(folder.Standin()->openedTemplate, 0);
  EXPECT_EQ(g_changedNotices, 0);
}

// The model has more trays than the list takes: ten rows are shown, and the bypass tray is the
// last of them. List row and tray record share an index, so row 9 is Tray[9].
TEST_F(TrayDialog, TwelveTraysGiveTenBoundToTheTrayRecords) {
  DriverFolder folder("ddproc_twelvetrays.qdt", "ddproc_standin_uiprc");
  int items = 0;
  std::u16string lastName;
  Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      items = Items(d);
      lastName = Cell(d, items - 1, 0);
    });
    s.Cancel();
  });
  EXPECT_EQ(items, 10);
  EXPECT_EQ(lastName, u"Bypass Tray");
  // The trays in the model's order without the automatic one; keys and values stay after Cancel.
  EXPECT_STREQ(sheet_.doc->devOption.Tray[0].szTrayKey, "InTray1");
  // The values follow the numbered keys: InTray1 has 257 and InTray5, four further on, has 261.
  // The manual tray's 4 lies outside that run.
  EXPECT_EQ(sheet_.doc->devOption.Tray[0].nTrayValue, 257);
  EXPECT_STREQ(sheet_.doc->devOption.Tray[4].szTrayKey, "InTray5");
  EXPECT_EQ(sheet_.doc->devOption.Tray[4].nTrayValue, 261);
  EXPECT_STREQ(sheet_.doc->devOption.Tray[9].szTrayKey, "InTrayManual");
  EXPECT_EQ(sheet_.doc->devOption.Tray[9].nTrayValue, 4);
}

TEST_F(TrayDialog, AChangeIsWrittenToTheSelectedTrayAndShownInTheList) {
  DriverFolder folder(Model(1), "ddproc_standin_uiprc");
  // Taken from tray 2 but also used for tray 0 below, so the check relies on the built-in options
  // giving both trays the same size.
  const int16_t defaultSize = BuiltinDevOption().Tray[2].PaperSize;
  // The start values differ from each other and from the -1 that CB_GETCURSEL answers for no
  // selection, so the last comparison can't hold by accident if the steps never run.
  LONG chosenValue = 0, trayZeroEntry = -2, shownAfterSwitch = -3;
  std::u16string sizeCell, chosenName;
  Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      SelectTray(d, 2);
      HWND combo = GetDlgItem(d, IDC_MediaType_Size);
      // Read while tray 2 is selected. It serves as tray 0's entry because both trays start with
      // the same size.
      trayZeroEntry = static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
      // An entry of another size than the tray's.
      const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        // The item data points to the option's row, which holds the stored value and the shown
        // name. The entry's index is only its place in the combo and is not what the tray record
        // keeps.
        auto* row = reinterpret_cast<const OptionRowS144*>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
        // Passes over the current size, which would change nothing, and over rows with a negative
        // value.
        if (row->head.value == defaultSize || row->head.value < 0) continue;
        chosenValue = row->head.value;
        chosenName = row->name;
        // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the dialog would not learn of the choice;
        // the helper makes it as a user would.
        qxvui::Choose(combo, static_cast<int>(i));
        break;
      }
      // Row 2 is the changed tray and column 2 is "Size", after "Tray" and "Paper Prf".
      sizeCell = Cell(d, 2, 2);
      SelectTray(d, 0);
      shownAfterSwitch = static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    });
    s.Ok();
  });
  const DevOption& dev = sheet_.doc->devOption;
  EXPECT_EQ(dev.Tray[2].PaperSize, chosenValue);
  // The chosen flag is kept per tray: changing tray 2 sets flag 2 and leaves flag 0 clear.
  EXPECT_EQ(dev.nTraySizeChosen[2], 1);
  EXPECT_EQ(dev.nTraySizeChosen[0], 0);
  EXPECT_EQ(dev.Tray[0].PaperSize, defaultSize);
  // The list shows the new size; tray 0 selected again shows its own.
  EXPECT_EQ(sizeCell, chosenName);
  EXPECT_EQ(shownAfterSwitch, trayZeroEntry);
}

TEST_F(TrayDialog, CancelPutsSizesAndTheirChosenFlagsBackInEveryVariant) {
  for (int type : {1, 2, 3, 4}) {
    SCOPED_TRACE(type);
    DriverFolder folder(Model(type), "ddproc_standin_uiprc");
    // After the swap the sheet's document still points to fresh.param, so `fresh` has to live
    // until Press has returned. It does, to the end of the pass.
    TestSheet fresh;
    const DevOption before = fresh.doc->devOption;
    std::swap(sheet_.doc, fresh.doc);
    // The page record still holds the address of the document just swapped out; without this line
    // the dialog would edit that one.
    sheet_.page.lParam = reinterpret_cast<LPARAM>(sheet_.doc.get());
    const int templates[] = {IDD_PAPER_SOURCE_TRAY_SETTING, IDD_PAPER_SOURCE_TRAY_SETTING_2,
                             IDD_PAPER_SOURCE_TRAY_SETTING_3, IDD_PAPER_SOURCE_TRAY_SETTING_4};
    Press(folder, templates[type - 1], [&](qxvui::DialogSteps& s) {
      // Size, orientation and type are the three combos that all four variants have, so the same
      // steps fit each type.
      s.Choose(IDC_MediaType_Size, 2).Choose(IDC_MediaType_Orientation, 1).Choose(IDC_MediaType, 1).Cancel();
    });
    const DevOption& after = sheet_.doc->devOption;
    EXPECT_EQ(after.Tray[0].PaperSize, before.Tray[0].PaperSize);
    EXPECT_EQ(after.Tray[0].PaperDir, before.Tray[0].PaperDir);
    EXPECT_EQ(after.Tray[0].PaperType, before.Tray[0].PaperType);
    EXPECT_EQ(after.nTraySizeChosen[0], 0);
  }
}

TEST_F(TrayDialog, TheEnginesRefusalPutsTheValueAndTheChosenFlagBack) {
  // 101 and 100 are refusals, while 104 lets the change stand. The third pass shows that the same
  // steps do change the tray when the engine agrees.
  for (LONG answer : {101, 100, 104}) {
    SCOPED_TRACE(answer);
    DriverFolder folder(Model(1), "ddproc_standin_uiprc");
    folder.Standin()->refusedControl = IDC_MediaType_Size;
    folder.Standin()->refusal = answer;
    // The sheet is shared by the three passes, so each starts again from the built-in options.
    sheet_.doc->devOption = BuiltinDevOption();
    const int16_t size = sheet_.doc->devOption.Tray[0].PaperSize;
    Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING, [&](qxvui::DialogSteps& s) { s.Choose(IDC_MediaType_Size, 2).Ok(); });
    const bool refused = answer != 104;
    // Compares two truths: after a refusal the size must be the old one, and after 104 it must
    // differ from it.
    EXPECT_EQ(sheet_.doc->devOption.Tray[0].PaperSize == size, refused);
    EXPECT_EQ(sheet_.doc->devOption.nTraySizeChosen[0], refused ? 0 : 1);
    EXPECT_EQ(folder.Standin()->lastHintId, 156);
  }
}

// Being locked and being acquired act differently. Acquisition disables the size combo of type 1
// but not its tray list, and leaves the size combo of type 2 enabled.
TEST_F(TrayDialog, LockedAndAcquiredSheetsDisableTheVariantsOwnLists) {
  struct Case {
    int type;
    bool readOnly, acquired;
    int control;
    bool enabled;
  } cases[] = {
      {1, true, false, IDC_MediaTypeList_Tray, false}, {1, true, false, IDC_MediaType_WeightUnitDev_op, false},
      {1, false, true, IDC_MediaType_Size, false},     {1, false, true, IDC_MediaTypeList_Tray, true},
      {2, false, true, IDC_MediaType_Size, true},      {2, true, false, IDC_MediaColor, false},
      {3, true, false, IDC_MediaType, false},          {4, false, true, IDC_MediaType_WeightUnitDev_op, false},
  };
  const int templates[] = {IDD_PAPER_SOURCE_TRAY_SETTING, IDD_PAPER_SOURCE_TRAY_SETTING_2,
                           IDD_PAPER_SOURCE_TRAY_SETTING_3, IDD_PAPER_SOURCE_TRAY_SETTING_4};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " control " << c.control);
    DriverFolder folder(Model(c.type), "ddproc_standin_uiprc");
    TestSheet fresh;
    std::swap(sheet_.doc, fresh.doc);
    sheet_.page.lParam = reinterpret_cast<LPARAM>(sheet_.doc.get());
    // 0x21 is the pair of flags that TestSheet::ReadOnly sets. Assigning it, instead of adding the
    // bits, also clears them for a case that isn't locked.
    sheet_.param.dwFlags = c.readOnly ? 0x21 : 0;
    // The swapped-in document came with a pointer to fresh.param. It is turned back to the sheet's
    // own record, where the flags were just set.
    sheet_.doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&sheet_.param);
    sheet_.doc->devOption.nAutoAcquisition = c.acquired ? 1 : 0;
    // An acquired sheet is described in two places, the device options and the UI state, and both
    // are set together.
    sheet_.ui().bAcquisitionDone = c.acquired ? 1 : 0;
    // Starts as the opposite of the expected answer, so a case whose step never runs fails.
    bool enabled = !c.enabled;
    Press(folder, templates[c.type - 1], [&](qxvui::DialogSteps& s) {
      s.Do([&](HWND d) { enabled = IsWindowEnabled(GetDlgItem(d, c.control)); });
      s.Cancel();
    });
    EXPECT_EQ(enabled, c.enabled);
  }
}

// Type 1 stores the unit once in byWeightUnitDev and leaves the tray's own at 0. Type 4 does the
// reverse: tray 1 gets the unit and the common one stays 0.
TEST_F(TrayDialog, TheWeightUnitIsCommonInTheFirstVariantAndPerTrayInTheFourth) {
  {
    DriverFolder folder(Model(1), "ddproc_standin_uiprc");
    std::u16string label;
    Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING, [&](qxvui::DialogSteps& s) {
      s.Choose(IDC_MediaType_WeightUnitDev_op, 1);
      s.Do([&](HWND d) { label = qxvui::TextOf(GetDlgItem(d, IDC_MediaType_WeightUnitDev_NAME)); });
      s.Ok();
    });
    EXPECT_EQ(sheet_.doc->devOption.byWeightUnitDev, 1);
    EXPECT_EQ(TrayWeightUnit(sheet_.doc->devOption.Tray[0]), 0);
    EXPECT_EQ(label, u"unit 1");
  }
  // Clears the common unit 1 left by the first half, which would otherwise fail the check for 0
  // below.
  sheet_.doc->devOption = BuiltinDevOption();
  DriverFolder folder(Model(4), "ddproc_standin_uiprc");
  Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING_4, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) { SelectTray(d, 1); });
    s.Choose(IDC_MediaType_WeightUnitDev_op, 1).Ok();
  });
  EXPECT_EQ(sheet_.doc->devOption.byWeightUnitDev, 0);
  EXPECT_EQ(TrayWeightUnit(sheet_.doc->devOption.Tray[1]), 1);
  // Writing the tray's unit must leave its hole setting as built in.
  EXPECT_EQ(TrayPrePunched(sheet_.doc->devOption.Tray[1]), TrayPrePunched(BuiltinDevOption().Tray[1]));
}

TEST_F(TrayDialog, TheWeightUnitTipFollowsTheDropListOnTheTimer) {
  DriverFolder folder(Model(4), "ddproc_standin_uiprc");
  bool before = true, shown = false, afterClose = true;
  std::u16string text;
  // Tooltips are top-level windows, so they are looked for among the desktop's children and told
  // apart by class and owner. One without shown text counts as hidden.
  auto tipShown = [](HWND dialog, std::u16string* tip) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      WCHAR cls[64] = {};
      GetClassNameW(w, cls, 64);
      if (std::u16string(cls) != u"tooltips_class32" || GetWindow(w, GW_OWNER) != dialog) continue;
      const std::u16string t = qxvui::ShownTip(w);
      if (t.empty()) continue;
      if (tip) *tip = t;
      return true;
    }
    return false;
  };
  Press(folder, IDD_PAPER_SOURCE_TRAY_SETTING_4, [&](qxvui::DialogSteps& s) {
    s.Do([&](HWND d) {
      HWND combo = GetDlgItem(d, IDC_MediaType_WeightUnitDev_op);
      SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
      // This moves the selection in the open list without any notification, so the tip can learn
      // of it only by looking at the list when its timer fires.
      SendMessageW(combo, CB_SETCURSEL, 1, 0);
      qxvui::AdvanceClock(50);
      before = tipShown(d, nullptr);
      // 50 and 60 make 110 on the test's clock: the tip must still be absent at 50 and be there by
      // 110.
      qxvui::AdvanceClock(60);
      shown = tipShown(d, &text);
      SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
      // Lets the messages caused by closing the list be handled before the tip is looked for
      // again.
      qxvui::RunUntilIdle();
      afterClose = tipShown(d, nullptr);
    });
    s.Cancel();
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(shown);
  EXPECT_EQ(text, u"Unit 1");
  EXPECT_FALSE(afterClose);
}

// An empty name leaves the UI library out of the folder. The hook is still exported and must
// return without a dialog or a change notice.
TEST_F(TrayDialog, WithoutQxvuiprcTheButtonOpensNothing) {
  DriverFolder folder(Model(1), "");
  g_changedNotices = 0;
  EXPECT_FALSE(Press(folder, 0, [](qxvui::DialogSteps&) {}));
  EXPECT_EQ(g_changedNotices, 0);
}

}  // namespace
