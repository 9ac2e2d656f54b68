// The custom paper list and its dialog on a printer of a test driver with the shipped model's
// record: user papers and their ids, the name field, the list line, and the order in which OK
// stores the list and the spooler forms (a list that cannot be stored keeps every form).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "custompaper.h"
#include "custompaperlist.h"
#include "dialogmodel.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "sheetdata.h"
#include "qxvuiprinter.h"
#include "testprinter.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// The fixture's cases share this one queue, so whatever a case stores on it is there for the next
// one until SetUp clears it.
constexpr char16_t kPrinter[] = u"Custom Paper Printer";

// The printable area is the whole sheet: e{} leaves its left and top at 0, while right and bottom
// repeat width and length. Sizes are in 0.001 mm, so the defaults give 200 x 300 mm. A unit of 0
// shows the paper in millimetres, 1 in inches.
CustomPaperEntry Paper(const char16_t* name, WORD id, LONG width = 200000, LONG length = 300000, BYTE unit = 0) {
  CustomPaperEntry e{};
  SetCustomPaperName(&e, name);
  e.width = e.areaRight = width;
  e.length = e.areaBottom = length;
  e.paperId = id;
  e.unit = unit;
  return e;
}

// The search ends at the first null or after 68 characters, so a name that fills its field without
// a terminator is still read within the field.
std::u16string NameOf(const CustomPaperEntry& e) {
  return std::u16string(e.name, std::find(e.name, e.name + 68, u'\0'));
}

// User papers are given the ids 512 to 520, which makes nine at most. The lowest free one is
// handed out, and 0 means that none is left.
TEST(CustomPaperRules, UserPapersAndTheirIds) {
  std::vector<CustomPaperEntry> rows;
  EXPECT_EQ(NextUserPaperId(rows), 512);
  for (WORD id = 512; id < 520; ++id) rows.push_back(Paper(u"p", id));
  rows.push_back(Paper(u"device", 521));
  rows.push_back(Paper(u"device too", 1021));
  // Ten rows are in the list by now, but 521 and 1021 are ids of device papers and take none of
  // the nine places.
  EXPECT_EQ(CountUserCustomPapers(rows), 8);
  EXPECT_EQ(NextUserPaperId(rows), 520);
  rows.push_back(Paper(u"ninth", 520));
  EXPECT_EQ(NextUserPaperId(rows), 0) << "nine user papers: no id left";
  // The loop above pushed the ids in order from 512, so index 2 is the paper with 512 + 2 = 514.
  rows.erase(rows.begin() + 2);  // 514 freed
  EXPECT_EQ(NextUserPaperId(rows), 514) << "a freed id is given first";
  struct {
    WORD id;
    BOOL user;
  } ids[] = {{512, TRUE}, {520, TRUE}, {521, FALSE}, {1021, FALSE}, {1022, TRUE}, {0, TRUE}};
  // Just the range 521 to 1021 counts as device papers. The table tries both of its ends and the
  // ids next to them, and shows that 0 counts as a user paper too.
  for (auto c : ids) EXPECT_EQ(IsUserCustomPaper(Paper(u"x", c.id)), c.user) << c.id;
}

TEST(CustomPaperRules, NameStaysTerminatedInItsField) {
  // The field has 68 characters, the last of them for the terminator. The lengths 66 and 67 still
  // fit whole, while 68 and 80 are both cut to 67.
  for (size_t length : {0u, 1u, 66u, 67u, 68u, 80u}) {
    std::u16string typed(length, u'N');
    CustomPaperEntry e;
    // The filler makes both errors visible: a missing terminator would leave 0x4141 in name[67],
    // and a write beyond the name could no longer leave 0x41414141 in width.
    std::memset(&e, 0x41, sizeof e);
    SetCustomPaperName(&e, typed.c_str());
    EXPECT_EQ(NameOf(e), typed.substr(0, 67)) << length;
    EXPECT_EQ(e.name[67], 0) << length << " characters leave the field (and the form name) unterminated";
    EXPECT_EQ(e.width, 0x41414141) << "nothing past the field";
  }
}

TEST(CustomPaperRules, ListLineInEachUnitAndPrecision) {
  // The limits are in 0.1 mm while the rows are in 0.001 mm: 1000 stands for 100 mm, and 4870 for
  // 487 mm.
  const PaperExtent low{1000, 1480}, high{3300, 4870};
  struct {
    CustomPaperEntry row;
    BOOL fine;
    const char16_t* line;
  } cases[] = {
      {Paper(u"Flyer", 512, 210000, 297000, 0), FALSE, u"Flyer\t(210 x 297mm)"},
      {Paper(u"Flyer", 512, 210340, 297960, 0), TRUE, u"Flyer\t(210.3 x 298.0mm)"},
      {Paper(u"Letter", 512, 215900, 279400, 1), FALSE, u"Letter\t(8.50 x 11.00inch)"},
      {Paper(u"Letter", 512, 215900, 279400, 1), TRUE, u"Letter\t(8.500 x 11.000inch)"},
      // Held to the limits: 50 mm wide shows the 100 mm minimum, 600 mm long the 487 mm maximum.
      {Paper(u"Odd", 512, 50000, 600000, 0), FALSE, u"Odd\t(100 x 487mm)"},
  };
  for (const auto& c : cases) {
    WCHAR line[160];
    // The fine form adds one decimal in either unit, and values are rounded, not cut: 297960 is
    // 297.96 mm and shows as 298.0. For inches 215900 / 25400 gives 8.50, or 8.500 when fine.
    FormatCustomPaperLine(c.row, c.fine, low, high, line, 160);
    EXPECT_EQ(std::u16string(line), c.line);
  }
}

// The data file and its record are opened once for the suite. Each case gets its own printer
// handle and sheet, and starts with neither a stored list nor user forms.
class CustomPaperPrinter : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSystemRoot();
    file = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
    ASSERT_TRUE(file);
    record = LoadFeatureRecord(file);
    ASSERT_TRUE(record);
    InstallUiPrinter(Utf16ToUtf8(kPrinter));
  }
  static void TearDownTestSuite() {
    // The record was loaded from the file, so it is released before the file is closed.
    FreeFeatureRecord(record);
    CloseDriverDataFile(file);
  }
  void SetUp() override {
    UseDialogModel(record, nullptr, nullptr);
    admin = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(admin);
    // A fresh list and no forms of earlier cases.
    DeletePrinterDataW(admin, const_cast<LPWSTR>(u"CustomPaperData"));
    FormList forms;
    EnumPrinterForms(admin, &forms);
    // The names are copied first and the forms deleted afterwards, so that no deletion happens
    // while the enumerated forms are being walked. Built-in forms lack the FORM_USER flag and
    // stay.
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < forms.count; ++i)
      if (forms.form(i)->Flags == FORM_USER) names.push_back(forms.form(i)->pName);
    for (auto& n : names) DeleteFormW(admin, n.data());
    sheet = std::make_unique<SheetDataPrinter>();
    std::memset(sheet.get(), 0, sizeof(SheetDataPrinter));
    sheet->bBuilt = 1;
    sheet->bKind = kSheetKindPrinter;
    sheet->hPrinter = admin;
    page.lParam = reinterpret_cast<LPARAM>(sheet.get());
  }
  void TearDown() override {
    ClosePrinter(admin);
    // The model is withdrawn after each case, so the dialog code holds no pointer to the record
    // once TearDownTestSuite frees it.
    UseDialogModel(nullptr, nullptr, nullptr);
  }
  // Gives null when the access is refused. The name is copied because OpenPrinterW takes a string
  // it may write to.
  static HANDLE Open(DWORD access) {
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, access};
    HANDLE h = nullptr;
    return OpenPrinterW(name.data(), &h, &rights) ? h : nullptr;
  }
  bool HasForm(const char16_t* name) {
    DWORD needed = 0;
    std::u16string n = name;
    // With no buffer the call fails even for a form that exists, but then it reports the size it
    // needs. A needed size of 0 therefore means that there is no such form.
    return GetFormW(admin, n.data(), 1, nullptr, 0, &needed) || needed > 0;
  }
  void AddForm(const char16_t* name, LONG w, LONG l) {
    std::u16string n = name;
    // FORM_USER marks the form as one that SetUp deletes before the next case.
    FORM_INFO_1W f{FORM_USER, n.data(), {w, l}, {0, 0, w, l}};
    ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&f)));
  }
  static std::unique_ptr<CustomPaperData> Block(std::initializer_list<CustomPaperEntry> rows) {
    auto b = std::make_unique<CustomPaperData>();
    BuildCustomPaperBlock(std::vector<CustomPaperEntry>(rows), b.get());
    return b;
  }
  static DriverDataFile* file;
  static FeatureRecord* record;
  HANDLE admin = nullptr;
  std::unique_ptr<SheetDataPrinter> sheet;
  PROPSHEETPAGEW page{};
};
DriverDataFile* CustomPaperPrinter::file = nullptr;
FeatureRecord* CustomPaperPrinter::record = nullptr;

TEST_F(CustomPaperPrinter, AListThatCannotBeStoredKeepsItsForms) {
  // This is the list as it was when the dialog opened. Saving compares it with the next list to
  // find the forms that have lost their paper.
  auto atOpen = Block({Paper(u"Flyer", 512), Paper(u"Banner", 513)});
  ASSERT_TRUE(WriteCustomPaperData(admin, atOpen.get()));
  AddForm(u"Flyer", 200000, 300000);
  AddForm(u"Banner", 200000, 300000);
  auto next = Block({Paper(u"Poster", 512)});
  // A handle that may not change printer data: the write fails.
  HANDLE user = Open(PRINTER_ACCESS_USE);
  ASSERT_TRUE(user);
  EXPECT_FALSE(SaveCustomPaperList(user, *atOpen, *next, {}));
  ClosePrinter(user);
  // The checks go through the admin handle, not the refused one. Had the forms been changed before
  // the failed write, the stored list would still name Flyer and Banner without their forms.
  EXPECT_TRUE(HasForm(u"Flyer"));
  EXPECT_TRUE(HasForm(u"Banner"));
  EXPECT_FALSE(HasForm(u"Poster"));
  CustomPaperData stored;
  ASSERT_TRUE(ReadCustomPaperData(admin, &stored));
  EXPECT_EQ(stored.userCount, 2);
  // Stored: the renamed and deleted papers lose their forms, the current names are registered.
  EXPECT_TRUE(SaveCustomPaperList(admin, *atOpen, *next, {}));
  // Poster has Flyer's id 512, so Flyer counts as renamed, while Banner with 513 is gone from the
  // list. Both ways the old form has to go.
  EXPECT_FALSE(HasForm(u"Flyer"));
  EXPECT_FALSE(HasForm(u"Banner"));
  EXPECT_TRUE(HasForm(u"Poster"));
  ASSERT_TRUE(ReadCustomPaperData(admin, &stored));
  EXPECT_EQ(stored.userCount, 1);
  EXPECT_EQ(NameOf(stored.entries[0]), u"Poster");
}

TEST_F(CustomPaperPrinter, OnlyThePrintableWidthIsRegisteredForAModelThatPrintsAcross) {
  auto none = Block({});
  auto next = Block({Paper(u"Wide", 512, 330000, 487000)});
  // The last figure is a width in 0.1 mm: 3000 x 100 = 300000 becomes the right edge of the
  // printable area, while the form's size keeps the full 330000.
  EXPECT_TRUE(SaveCustomPaperList(admin, *none, *next, {FALSE, FALSE, 3, 3000}));
  std::vector<BYTE> buffer(512);
  DWORD needed = 0;
  std::u16string n = u"Wide";
  ASSERT_TRUE(GetFormW(admin, n.data(), 1, buffer.data(), 512, &needed));
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  EXPECT_EQ(form->Size.cx, 330000);
  EXPECT_EQ(form->ImageableArea.left, 0);
  EXPECT_EQ(form->ImageableArea.right, 300000);
}

// The dialog as the user works it, through qxvui on the printer of the shipped model.
std::string RunCustomPaperScript(const std::string& name, const std::string& steps) {
  const std::string script = QxvRootDir() + "/" + name + ".txt";
  // The stream is a temporary that closes at the end of the statement, so the script is complete
  // on disk before the tool reads it.
  std::ofstream(script) << "dialog 210\n" << steps;
  ToolRun r = RunTool("qxvui", "dialog --printer '" + Utf16ToUtf8(kPrinter) + "' --id 210 --script '" + script +
                                   "' --png '" + QxvRootDir() + "/" + name + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  QxvStoreClose();  // what the tool stored is read afresh
  return r.out;
}

TEST_F(CustomPaperPrinter, TheDialogAddsUpToNinePapersAndReusesAFreedId) {
  std::string steps;
  for (int i = 1; i <= 9; ++i) {
    // The button's state is printed before the ninth Add, when the list holds eight papers.
    if (i == 9) steps += "  state 1549\n";
    steps += "  click 1549\n  type 1553 Paper " + std::to_string(i) + "\n";
  }
  // Entry 2 of the list box is Paper 3, which has the id 514. Control 1550 deletes it once the
  // message box is answered with 6 (IDYES), and the paper added next gets the freed id.
  steps += "  state 1549\n  state 1548\n  listbox 1547 2\n  click 1550\n  state 1549\n  click 1549\n"
           "  type 1553 Again\n  ok\nmessagebox 6\n";
  // The handle is closed for the tool's run and opened again after it, so the checks read through
  // a handle that was opened after the tool had stored its changes.
  ClosePrinter(admin);
  const std::string out = RunCustomPaperScript("nine", steps);
  admin = Open(PRINTER_ALL_ACCESS);
  EXPECT_NE(out.find("result IDOK"), std::string::npos) << out;
  // Add: enabled with eight, disabled with nine, enabled again after a delete.
  const size_t first = out.find("control 1549"), second = out.find("control 1549", first + 1),
               third = out.find("control 1549", second + 1);
  // Each search starts behind the match before it, so a third match proves that the first two
  // exist and the substr calls below have valid positions.
  ASSERT_NE(third, std::string::npos) << out;
  EXPECT_NE(out.substr(first, out.find('\n', first) - first).find(" enabled"), std::string::npos) << out;
  EXPECT_NE(out.substr(second, out.find('\n', second) - second).find("disabled"), std::string::npos) << out;
  EXPECT_NE(out.substr(third, out.find('\n', third) - third).find(" enabled"), std::string::npos) << out;
  CustomPaperData stored;
  ASSERT_TRUE(ReadCustomPaperData(admin, &stored));
  ASSERT_EQ(stored.userCount, 9);
  bool again = false;
  for (int i = 0; i < 9; ++i) {
    const std::u16string name = NameOf(stored.entries[i]);
    if (name == u"Again") {
      again = true;
      EXPECT_EQ(stored.entries[i].paperId, 514) << "the freed id is reused";
    }
    EXPECT_NE(name, u"Paper 3");
    EXPECT_TRUE(HasForm(name.c_str())) << "a form for " << Utf16ToUtf8(name);
  }
  // Without this flag the loop would pass even if the paper that reuses the id had not been
  // stored.
  EXPECT_TRUE(again);
  EXPECT_FALSE(HasForm(u"Paper 3"));
}

// The size goes before the constraint engine in 0.1 mm; a dimension the engine leaves alone keeps
// its exact value in 0.001 mm (an inch size is no whole number of tenths of a millimetre), and
// the sheet's own custom size is as it was.
TEST_F(CustomPaperPrinter, AnInchSizeKeepsItsExactValueThroughTheConstraintPass) {
  ClosePrinter(admin);
  // Control 1241 switches to inches before the sizes are typed, so 8.51 and 11.03 are read as
  // inches.
  const std::string out = RunCustomPaperScript("inch",
                                               "  click 1549\n  type 1553 Odd Inch\n  click 1241\n"
                                               "  type 1555 8.51\n  type 1559 11.03\n  state 1555\n  ok\n");
  admin = Open(PRINTER_ALL_ACCESS);
  ASSERT_NE(out.find("result IDOK"), std::string::npos) << out;
  CustomPaperData stored;
  ASSERT_TRUE(ReadCustomPaperData(admin, &stored));
  ASSERT_EQ(stored.userCount, 1);
  EXPECT_EQ(NameOf(stored.entries[0]), u"Odd Inch");
  EXPECT_EQ(stored.entries[0].unit, 1);
  // 8.51 inches are 851 x 254 = 216154 in 0.001 mm. Taken over from the engine's tenths of a
  // millimetre, the width would have ended in two zeros.
  EXPECT_EQ(stored.entries[0].width, 851 * 254) << out;
  EXPECT_EQ(stored.entries[0].length, 1103 * 254) << out;
  EXPECT_TRUE(HasForm(u"Odd Inch"));
}

TEST_F(CustomPaperPrinter, TheDialogRefusesTakenNamesAndKeepsAnUntouchedListOnCancel) {
  AddForm(u"Their Form", 200000, 300000);
  ClosePrinter(admin);
  // A refused name leaves the dialog open, so the script types the next one and presses OK again.
  // The two messagebox lines answer the two refusals. Both names are written in another case than
  // the forms they collide with.
  std::string out = RunCustomPaperScript("taken",
                                         "  click 1549\n  type 1553 their form\n  ok\n  type 1553 a4\n  ok\n"
                                         "  type 1553 Mine\n  ok\nmessagebox 1\nmessagebox 1\n");
  admin = Open(PRINTER_ALL_ACCESS);
  EXPECT_NE(out.find("\"their form\" is already in use"), std::string::npos) << out;
  EXPECT_NE(out.find("\"a4\" is already in use"), std::string::npos) << out;
  EXPECT_NE(out.find("result IDOK"), std::string::npos) << out;
  EXPECT_TRUE(HasForm(u"Their Form"));
  EXPECT_TRUE(HasForm(u"Mine"));
  ClosePrinter(admin);
  out = RunCustomPaperScript("cancel", "  click 1549\n  type 1553 Never\n  cancel\n");
  admin = Open(PRINTER_ALL_ACCESS);
  EXPECT_NE(out.find("result IDCANCEL"), std::string::npos) << out;
  EXPECT_FALSE(HasForm(u"Never"));
  CustomPaperData stored;
  ASSERT_TRUE(ReadCustomPaperData(admin, &stored));
  // The one paper is from the first run, so Cancel has neither added Never nor removed Mine.
  ASSERT_EQ(stored.userCount, 1);
  EXPECT_EQ(NameOf(stored.entries[0]), u"Mine");
}

}  // namespace
