// The overlay information dialog over a hand-made document sheet with a form-file list of its
// own: the list texts, the details table and its column titles, the check of the stored choice,
// Delete kept from shared forms; the paper name of a form's size; and the form management
// dialog's name check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commctrl.h"
#include "dialogmodel.h"
#include "docsheet.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "formstore.h"
#include "optiondisplay.h"
#include "overlayinfo.h"
#include "paperrow.h"
#include "qxvlibws_ids.h"
#include "qxvroot.h"
#include "qxvui.h"
#include "winuser.h"

namespace {

namespace fs = std::filesystem;

// A form file header as it lies on disk, written field by field at its offsets.
void WriteForm(const std::u16string& windowsPath, const char* name, LONG width, LONG length, WORD orientation) {
  // The dialog works with Windows paths, so the file goes to the host path that stands for them.
  // Its folder must exist first, because opening an output file creates no folders.
  const std::string host = QxvHostPath(windowsPath.c_str());
  fs::create_directories(fs::path(host).parent_path());
  // Zeroed first, so each byte not set below is zero in the file, including the whole name field
  // when the name is empty.
  unsigned char bytes[226] = {};
  std::memcpy(bytes, "QFM3", 4);
  bytes[4] = 2;
  bytes[6] = 224;
  // At most 63 characters are copied, so byte 79 stays zero and ends the name just before the
  // width at offset 80.
  std::strncpy(reinterpret_cast<char*>(bytes + 16), name, 63);
  // Sizes are in tenths of a millimetre: A4 is 2100 by 2970. The fields are copied in the host's
  // byte order.
  std::memcpy(bytes + 80, &width, 4);
  std::memcpy(bytes + 84, &length, 4);
  bytes[88] = 2;
  // The tests below expect 1 to be shown as Portrait and 2 as Landscape.
  std::memcpy(bytes + 90, &orientation, 2);
  // The temporary stream closes at the end of this statement, so the file is complete on disk when
  // the function returns.
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Gives a built-in option table the rows of the model (key, value, display name).
struct OptionRows {
  // Only the pointer is kept, for the destructor, so the name must outlive this object; the
  // callers pass string literals.
  const char* table;
  explicit OptionRows(const char* name, std::initializer_list<std::pair<const char*, std::pair<LONG, const char16_t*>>> rows)
      : table(name) {
    // A name that matches no table leaves everything as it was.
    const OptionDisplayTable* t = FindOptionDisplayTable(name);
    if (!t) return;
    DWORD i = 0;
    for (const auto& [key, valueName] : rows) {
      // Rows are overwritten from index 0 in the order given, so that order is also the order the
      // dialog's combo offers them in.
      OptionEntry* row = OptionTableRow(*t, i++);
      // strncpy fills the rest of the 31 bytes with zeros, so nothing of a longer earlier key
      // remains in them.
      std::strncpy(row->key, key, 31);
      row->value = valueName.first;
      // The limit of 47 includes the terminator, so a display name keeps at most 46 characters.
      lstrcpynW(OptionRowName(row), valueName.second, 47);
    }
  }
  // The tables are shared by the whole program; without this, one test's rows would still be there
  // in the next test.
  ~OptionRows() { RestoreOptionTable(table); }
};

// Counts the sheets built so far, which gives each one a printer name of its own.
int g_printer = 0;

// A document sheet with its model, two papers, option rows and an initially empty form-file list,
// ready to be handed to the dialog. Members are initialised in the order they are declared, so
// printer must stay above files, which is loaded under that name. The sheet owns the list, and a
// dialog opened on it must be destroyed first.
struct OverlaySheet {
  DocSheet sheet;
  DialogModelRecord model;
  // The first sheet is "Overlay Test A", the next "Overlay Test B". Form lists are stored by
  // printer name, so sheets within one run do not see each other's forms.
  std::u16string printer = u"Overlay Test " + std::u16string(1, static_cast<char16_t>(u'A' + g_printer++));
  FormFileList* files = LoadFormFileList(CompanyNameText(), printer.c_str(), u"Overlay Driver");
  // Two rows are filled in the constructor and the third stays zero.
  std::vector<PaperSizeRow> papers = std::vector<PaperSizeRow>(3);
  // The numbers are the values stored in nOverlay: 2 is "All Page", the constructor's default, and
  // 3 is "First Page".
  OptionRows pages{"Ovl_Pages",
                   {{"Ovl_AllPage", {2, u"All Page"}},
                    {"Ovl_FirstPage", {3, u"First Page"}},
                    {"Ovl_EvenPage", {4, u"Even Page"}},
                    {"Ovl_OddPage", {5, u"Odd Page"}},
                    {"Ovl_FirstPageOnly", {0, u"First Page Only"}}}};
  OptionRows placement{"Ovl_Placement", {{"Ovl_Back", {0, u"Back"}}, {"Ovl_Front", {1, u"Front"}}}};

  OverlaySheet() {
    std::memset(papers.data(), 0, sizeof(PaperSizeRow) * papers.size());
    std::strcpy(papers[0].head.key, "A4");
    papers[0].head.value = 9;
    lstrcpynW(papers[0].name, u"A4", 48);
    papers[0].width = 2100;
    papers[0].length = 2970;
    std::strcpy(papers[1].head.key, "UserPaper");
    // The value 256 marks the custom paper, which stands in for a form size that no other row has.
    // Its own width and length stay zero.
    papers[1].head.value = 256;
    lstrcpynW(papers[1].name, u"Custom", 48);
    model.record->PaperSizeList = papers.data();
    // Static, so the library is loaded once for all sheets and stays loaded while their dialogs
    // use its templates.
    static HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
    UseDialogModel(model.record.get(), nullptr, templates);  // the form file dialog's child template
    model.record->Overlay_DlgType = 2;
    model.record->SoftOverlay_DlgType = 2;
    // The store outlives the test program: a list saved by an earlier run starts empty again.
    if (files) {
      while (FormFileEntry* e = GetFormFileListHead(files)) RemoveFormFileEntry(files, e);
      // Shared forms are held apart from the user's own, so the loop above does not reach them.
      ClearSharedFormFiles(files);
      // Writes the emptied list back, so the store under this printer name agrees with the list in
      // memory.
      SaveFormFileList(files);
    }
    sheet.ui().pFormList = files;
    // pFormList can carry either kind of list: 1 marks a form-file list, while PrinterFormSheet
    // sets 0 for its list of printer forms.
    sheet.ui().bFormFileList = 1;
    sheet.doc().nOverlay = 2;
    // Positions count from 0 through the listed forms; -1 means that no form is chosen.
    sheet.doc().nFormListPos = -1;
    sheet.doc().nFormListPos2p = -1;
  }
  ~OverlaySheet() { FreeFormFileList(files); }
};

// LB_GETTEXT takes no buffer size, so the listed texts must stay below 300 characters.
std::u16string ListText(HWND dialog, int control, int index) {
  WCHAR text[300] = {};
  SendDlgItemMessageW(dialog, control, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// The row travels in wParam and the column in iSubItem. Column 0 holds the labels, 1 the first
// form's values and 2 the second form's.
std::u16string Cell(HWND dialog, int row, int column) {
  WCHAR text[300] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 300;
  SendDlgItemMessageW(dialog, IDC_OvlInfo_TABLE, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

std::u16string ColumnTitle(HWND dialog, int column) {
  WCHAR text[100] = {};
  LVCOLUMNW c{};
  // The mask selects what is fetched; without LVCF_TEXT the title would not be filled in.
  c.mask = LVCF_TEXT;
  c.pszText = text;
  c.cchTextMax = 100;
  SendDlgItemMessageW(dialog, IDC_OvlInfo_TABLE, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  return text;
}

// Opens the dialog modeless, so the call returns and the test can drive the controls itself. The
// sheet's context arrives with WM_INITDIALOG, so the document fields a test depends on must be set
// before this call.
HWND Open(OverlaySheet& s, int templateId) {
  static HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  return CreateDialogParamW(templates, MAKEINTRESOURCEW(templateId), nullptr, OverlayInfoDlgProc,
                            reinterpret_cast<LPARAM>(s.sheet.context()));
}

// Sends the notification a control would send to its parent, then empties the message queue, so
// that anything the handler posted has also been handled before the test looks at the result.
void Command(HWND dialog, int id, int code) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// CB_SETCURSEL does not notify the parent, so the notification is sent by hand; otherwise the
// dialog would not learn of the choice.
void ChooseCombo(HWND dialog, int id, int index) {
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Command(dialog, id, CBN_SELENDOK);
}

TEST(OverlayInfoDialog, BrowsedFormsAreListedWithTheirNamesAndDetailedInTheTable) {
  OverlaySheet s;
  ASSERT_NE(s.files, nullptr);
  WriteForm(u"C:\\forms\\bar.QFM", "Bar Form", 2100, 2970, 1);
  WriteForm(u"C:\\forms\\plain.QFM", "", 1000, 1000, 2);
  qxvui::Script script;
  // Each Browse click below takes one answer, in this order, so bar.QFM becomes position 0 and
  // plain.QFM position 1.
  script.AnswerFile(u"C:\\forms\\bar.QFM").AnswerFile(u"C:\\forms\\plain.QFM");
  qxvui::ScopedScript running(script);
  HWND d = Open(s, IDD_OVERLAY_INFO_2);
  ASSERT_NE(d, nullptr);
  Command(d, IDC_Ovl_Browse, BN_CLICKED);
  Command(d, IDC_Ovl_Browse, BN_CLICKED);
  ASSERT_EQ(SendDlgItemMessageW(d, IDC_Overlay_op, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListText(d, IDC_Overlay_op, 0), u"bar.QFM (Bar Form)");
  EXPECT_EQ(ListText(d, IDC_Overlay_op, 1), u"plain.QFM");  // no form name: the file name alone
  EXPECT_EQ(ListText(d, IDC_Ovl_OtherPages_PARTNER, 0), u"bar.QFM (Bar Form)");
  // The second file is the first form; the first one stays the second form.
  EXPECT_EQ(s.sheet.doc().nFormListPos, 1);
  EXPECT_EQ(s.sheet.doc().nFormListPos2p, 0);
  WCHAR stored[MAX_PATH] = {};
  // Read back by printer name while the dialog is still open: browsing must have stored the list
  // without waiting for OK.
  ASSERT_TRUE(ReadStoredFormPath(CompanyNameText(), s.printer.c_str(), u"Overlay Driver", 1, stored, MAX_PATH));
  EXPECT_EQ(std::u16string(stored), u"C:\\forms\\plain.QFM");

  // The first form's details; a size no paper has is the custom paper.
  const std::vector<std::u16string> labels = {u"Overlay Name:", u"File Name:", u"Folder:", u"Paper Size:", u"Orientation:"};
  // The header of plain.QFM gives these values: an empty name, 1000 by 1000, which matches no
  // paper, and orientation 2.
  const std::vector<std::u16string> plain = {u"", u"plain.QFM", u"C:\\forms", u"Custom", u"Landscape"};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(Cell(d, row, 0), labels[static_cast<size_t>(row)]);
    EXPECT_EQ(Cell(d, row, 1), plain[static_cast<size_t>(row)]);
    // A second form is already chosen, at position 0, but its column stays blank until other pages
    // are switched on.
    EXPECT_EQ(Cell(d, row, 2), u"");
  }
  EXPECT_EQ(ColumnTitle(d, 1), u"All Page");
  EXPECT_EQ(ColumnTitle(d, 2), u"");

  // Other pages on: the second form's values in column 2, "FirstPage" over column 1 for all pages.
  CheckDlgButton(d, IDC_Ovl_OtherPages, BST_CHECKED);
  // CheckDlgButton only changes the mark, so the click is sent separately to make the dialog read
  // it.
  Command(d, IDC_Ovl_OtherPages, BN_CLICKED);
  EXPECT_EQ(s.sheet.doc().bEnable2p, 1);
  EXPECT_EQ(ColumnTitle(d, 1), u"FirstPage");
  EXPECT_EQ(ColumnTitle(d, 2), u"OtherPages");
  const std::vector<std::u16string> bar = {u"Bar Form", u"bar.QFM", u"C:\\forms", u"A4", u"Portrait"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Cell(d, row, 2), bar[static_cast<size_t>(row)]);
  // In this layout the first-page row shows the name of "first page only".
  ChooseCombo(d, IDC_Ovl_Pages, 1);
  // Combo index 1 is the second model row, Ovl_FirstPage, and its value 3 is what the document
  // stores, not the index.
  EXPECT_EQ(s.sheet.doc().nOverlay, 3);
  EXPECT_EQ(ColumnTitle(d, 1), u"First Page Only");
  DestroyWindow(d);
}

TEST(OverlayInfoDialog, AStoredChoiceThatNamesNoFormIsReset) {
  {
    // The inner block ends this sheet, and restores its option tables, before the second sheet
    // fills them again.
    OverlaySheet s;  // an empty list: no overlay at all
    s.sheet.doc().bOverlay = 1;
    s.sheet.doc().nFormListPos = 2;
    qxvui::Script script;
    qxvui::ScopedScript running(script);
    HWND d = Open(s, IDD_OVERLAY_INFO);
    ASSERT_NE(d, nullptr);
    // The stored choice is corrected while the dialog opens, before any control is touched.
    EXPECT_EQ(s.sheet.doc().bOverlay, 0);
    EXPECT_EQ(s.sheet.doc().nFormListPos, -1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_Overlay_op)));
    DestroyWindow(d);
  }
  OverlaySheet s;
  ASSERT_NE(s.files, nullptr);
  WriteForm(u"C:\\forms\\kept.QFM", "Kept", 2100, 2970, 1);
  ASSERT_NE(AddFormFileEntry(s.files, u"C:\\forms\\kept.QFM"), nullptr);
  s.sheet.doc().bOverlay = 1;
  s.sheet.doc().nFormListPos = 4;  // the fifth stored value: none
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s, IDD_OVERLAY_INFO);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s.sheet.doc().bOverlay, 1);
  // With a form in the list the overlay stays on and the choice falls back to the first form,
  // instead of being switched off as with the empty list.
  EXPECT_EQ(s.sheet.doc().nFormListPos, 0);
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_Overlay_op, LB_GETCURSEL, 0, 0), 0);
  WCHAR text[400] = {};
  GetDlgItemTextW(d, IDC_OvlInfo_TEXT, text, 400);
  // This layout shows the same five details in one text field, with a tab after each label and a
  // blank line before the paper size.
  EXPECT_EQ(std::u16string(text),
            u"Overlay Name:\tKept\r\nFile Name:\tkept.QFM\r\nFolder:\tC:\\forms\r\n\r\nPaper Size:\tA4\r\nOrientation:\tPortrait\r\n");
  DestroyWindow(d);
}

TEST(OverlayInfoDialog, SharedFormsCannotBeDeletedAndAnUnreadableFormShowsNoDetails) {
  OverlaySheet s;
  ASSERT_NE(s.files, nullptr);
  WriteForm(u"C:\\shared\\common.QFM", "Common", 2100, 2970, 1);
  WriteForm(u"C:\\forms\\own.QFM", "Own", 2100, 2970, 2);
  ASSERT_NE(AddSharedFormFileEntry(s.files, u"C:\\shared\\common.QFM"), nullptr);
  ASSERT_NE(AddFormFileEntry(s.files, u"C:\\forms\\own.QFM"), nullptr);
  // Shared forms are listed before the user's own, so position 0 is common.QFM and position 1 is
  // own.QFM.
  s.sheet.doc().nFormListPos = 0;
  qxvui::Script script;
  // Answers the question that Delete asks.
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  HWND d = Open(s, IDD_OVERLAY_INFO);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ListText(d, IDC_Overlay_op, 0), u"common.QFM (Common)");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_Ovl_Del)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OvlInfo_PREVIOUS)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OvlInfo_NEXT)));  // shared and own lists are apart
  // The entry stays in the list although its file is gone. File name and folder come from the
  // stored path and still show; overlay name, paper and orientation come from the header and turn
  // blank.
  fs::remove(QxvHostPath(u"C:\\forms\\own.QFM"));
  SendDlgItemMessageW(d, IDC_Overlay_op, LB_SETCURSEL, 1, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the dialog is told here.
  Command(d, IDC_Overlay_op, LBN_SELCHANGE);
  WCHAR text[400] = {};
  GetDlgItemTextW(d, IDC_OvlInfo_TEXT, text, 400);
  EXPECT_EQ(std::u16string(text),
            u"Overlay Name:\t\r\nFile Name:\town.QFM\r\nFolder:\tC:\\forms\r\n\r\nPaper Size:\t\r\nOrientation:\t\r\n");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_Ovl_Del)));
  Command(d, IDC_Ovl_Del, BN_CLICKED);
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_Overlay_op, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(GetFormFileListHead(s.files), nullptr);
  EXPECT_EQ(s.sheet.ui().bOverlayFormsChanged, 1);
  // With own.QFM deleted, the choice moves to the form that is left, the shared one.
  EXPECT_EQ(s.sheet.doc().nFormListPos, 0);
  DestroyWindow(d);
}

TEST(OverlayFormPaper, TheFirstPaperOfTheSizeElseTheCustomPaperElseNone) {
  OverlaySheet s;
  struct Case {
    LONG width, length;
    const char16_t* name;
  };
  // A4 turned on its side does not count as A4, since width and length are compared each with its
  // own. A size of 0 by 0 gives no name, although the custom row's own fields are also zero.
  const Case cases[] = {{2100, 2970, u"A4"}, {2970, 2100, u"Custom"}, {0, 0, u""}};
  for (const Case& c : cases) {
    WCHAR name[48] = {};
    GetOverlayFormPaperName(s.model.record.get(), c.width, c.length, name, 48);
    EXPECT_EQ(std::u16string(name), c.name) << c.width << "x" << c.length;
  }
  s.papers[1].head.value = 10;  // no custom paper in the model
  // Starts with a character in it, to prove that the name is cleared when no paper fits, not just
  // left untouched.
  WCHAR name[48] = {u'x'};
  GetOverlayFormPaperName(s.model.record.get(), 1, 1, name, 48);
  EXPECT_EQ(std::u16string(name), u"");
}

TEST(ManagedFormName, AFormNeedsANameOfItsOwnAtItsLocationAndAShortNameWhereAsked) {
  const ManagedFormName others[] = {{u"FORM1.OVL", u"Memory"}, {u"logo.ovl", u"Disk"}};
  struct Case {
    const char16_t* file;
    const char16_t* location;
    BOOL shortNames;
    BOOL valid;
  };
  // The short-name limit is eight characters before the dot: LONGNAME passes, LONGNAME9 passes
  // only where short names are not asked for.
  const Case cases[] = {
      {u"", u"Memory", FALSE, FALSE},
      {u"form1.ovl", u"Memory", FALSE, FALSE},  // the same name at the same place, case ignored
      {u"FORM1.OVL", u"Disk", FALSE, TRUE},     // the same name elsewhere
      {u"LONGNAME9.OVL", u"Disk", TRUE, FALSE}, // nine characters before the dot
      {u"LONGNAME.OVL", u"Disk", TRUE, TRUE},
      {u"LONGNAME9.OVL", u"Disk", FALSE, TRUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsManagedFormValid({c.file, c.location}, others, 2, c.shortNames), c.valid)
        << std::string(c.file, c.file + lstrlenW(c.file));
}

}  // namespace

namespace {

// A printer-form list with a form only on the printer, one on the printer that the user
// registered and one the user named by hand.
struct PrinterFormSheet {
  DocSheet sheet;
  DialogModelRecord model;
  // The name is the same for each sheet, so entries kept from an earlier load are removed before
  // the three known ones are added.
  FormList* forms = LoadFormList(CompanyNameText(), u"Overlay Forms Test", u"Overlay Driver");
  PrinterFormSheet() {
    if (!forms) return;
    while (FormListEntry* e = GetFormListHead(forms)) RemoveFormListEntry(forms, e);
    // The order of adding matters: the views are expected to show the forms in list order.
    FormListEntry* device = AddFormListEntry(forms, "DEVICE.OVL", 0);
    device->onDevice = 1;
    FormListEntry* both = AddFormListEntry(forms, "BOTH.OVL", 0);
    both->onDevice = 1;
    both->registered = 1;
    FormListEntry* hand = AddFormListEntry(forms, "HAND.OVL", 0);
    hand->registered = 1;
    sheet.ui().pFormList = forms;
    sheet.ui().bFormFileList = 0;
  }
  ~PrinterFormSheet() { FreeFormList(forms); }
  // Gives every entry in list order, not just the registered ones: an unregistered entry is marked
  // as such, and one on the printer gets " on device".
  std::vector<std::string> Registered() const {
    std::vector<std::string> names;
    for (const FormListEntry* e = GetFormListHead(forms); e; e = e->next)
      names.push_back(std::string(e->fileName) + (e->registered ? "" : " (not registered)") + (e->onDevice ? " on device" : ""));
    return names;
  }
};

std::vector<std::u16string> ViewFiles(HWND dialog, int id) {
  std::vector<std::u16string> files;
  const int n = static_cast<int>(SendDlgItemMessageW(dialog, id, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[64] = {};
    // The zeroed item leaves iSubItem at 0, so the text read is the first column's, the file name.
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(dialog, id, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    files.push_back(text);
  }
  return files;
}

// Unlike a list box or combo, a list view notifies its parent when an item's state is set this
// way, so no Command call has to follow.
void SelectView(HWND dialog, int id, int index) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageW(dialog, id, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

HWND OpenManage(PrinterFormSheet& s) {
  static HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  return CreateDialogParamW(templates, MAKEINTRESOURCEW(IDD_MANAGE_OVL_FORM), nullptr, ManageOvlFormDlgProc,
                            reinterpret_cast<LPARAM>(s.sheet.context()));
}

using Files = std::vector<std::u16string>;

TEST(ManageOvlFormDialog, AddAndRemoveMoveFormsBetweenTheViewsAndOkKeepsTheRegisteredOnes) {
  PrinterFormSheet s;
  ASSERT_NE(s.forms, nullptr);
  qxvui::Script script;
  // One Yes for each of the two removals below.
  script.AnswerMessageBox(IDYES).AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  HWND d = OpenManage(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_AvailableView), (Files{u"DEVICE.OVL"}));
  // BOTH.OVL is on the printer too, but a registered form appears only in this view. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_DrvListView), (Files{u"BOTH.OVL", u"HAND.OVL"}));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OvlForm_Add)));  // nothing chosen yet
  SelectView(d, IDC_OvlForm_AvailableView, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_OvlForm_Add)));
  Command(d, IDC_OvlForm_Add, BN_CLICKED);
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_AvailableView), Files{});
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_DrvListView), (Files{u"BOTH.OVL", u"HAND.OVL", u"DEVICE.OVL"}));
  // A form made by hand is dropped; a form of the printer goes back to the printer's view.
  SelectView(d, IDC_OvlForm_DrvListView, 1);
  // Row 1 is HAND.OVL. Taking it out first leaves BOTH.OVL at row 0 for the next removal.
  Command(d, IDC_OvlForm_Remove, BN_CLICKED);
  SelectView(d, IDC_OvlForm_DrvListView, 0);
  Command(d, IDC_OvlForm_Remove, BN_CLICKED);
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_AvailableView), (Files{u"BOTH.OVL"}));
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_DrvListView), (Files{u"DEVICE.OVL"}));
  Command(d, IDOK, BN_CLICKED);
  DestroyWindow(d);
  // The list belongs to the sheet, so it can be read after the window is gone. BOTH.OVL is still
  // on the printer but was not registered at OK, so it is no longer kept.
  EXPECT_EQ(s.Registered(), (std::vector<std::string>{"DEVICE.OVL on device"}));
}

TEST(ManageOvlFormDialog, ANewFormBlocksOkUntilNamedAndCancelLeavesTheListAlone) {
  PrinterFormSheet s;
  ASSERT_NE(s.forms, nullptr);
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = OpenManage(s);
  ASSERT_NE(d, nullptr);
  // The new form starts without a name, and an empty name is not valid, so OK is disabled at once.
  Command(d, IDC_OvlForm_New, BN_CLICKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
  SetDlgItemTextW(d, IDC_OvlForm_FileName, u"hand.ovl");  // the same name at the same place
  Command(d, IDC_OvlForm_FileName, EN_CHANGE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
  SetDlgItemTextW(d, IDC_OvlForm_FileName, u"NEW.OVL");
  Command(d, IDC_OvlForm_FileName, EN_CHANGE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
  // The view follows the edit field as the name is typed, before OK.
  EXPECT_EQ(ViewFiles(d, IDC_OvlForm_DrvListView), (Files{u"BOTH.OVL", u"HAND.OVL", u"NEW.OVL"}));
  // NEW.OVL is already in the view at this point, so Cancel has to keep it out of the sheet's
  // list.
  Command(d, IDCANCEL, BN_CLICKED);
  DestroyWindow(d);
  EXPECT_EQ(s.Registered(), (std::vector<std::string>{"BOTH.OVL on device", "HAND.OVL"}));
}

}  // namespace
