// The preset summary over the shipped model: its definition table (the shipped section, a
// section the tests lay out byte by byte with a looping chain, an offset past the file, a
// doubled key, no section at all), the lines of the tabs read back from the list view as text
// tables, the switches of the model that steer the tabs flipped on a copy of the shipped
// feature record, and the formatters of the paper, date and time values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commctrl.h"
#include "dialogmodel.h"
#include "docdefaults.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "optiondisplay.h"
#include "presetsummary.h"
#include "privatedevmode.h"
#include "qxvtestroot.h"
#include "summarylines.h"
#include "winuser.h"
#include "wstr.h"

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::string BinFile(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

// The shipped model as the dialogs see it: its feature record (a copy the tests may change),
// the option names and the definition table.
struct ShippedModel {
  DriverDataFile* file = nullptr;
  FeatureRecord* record = nullptr;
  ShippedModel() {
    file = OpenDriverDataFileW(W(BinFile("QXVDDPRC.QDT")).c_str());
    if (!file) return;
    record = LoadFeatureRecord(file);
    LoadOptionNameTables(file, record);
    LoadDocDModeDefaults(file, record, 0, nullptr);
    UseDialogModel(record, nullptr, nullptr);
    LoadEasyShowSettingTableFrom(file);
  }
  ~ShippedModel() {
    FreeEasyShowSettingTable();
    UseDialogModel(nullptr, nullptr, nullptr);
    if (record) FreeFeatureRecord(record);
    if (file) CloseDriverDataFile(file);
    ResetOptionDisplayTables();
  }
};

std::u16string Text(LPCSTR key) {
  WCHAR text[260];
  GetEasyShowSettingText(key, text, 260);
  return text;
}

// A report list view with the dialog's three columns.
struct SummaryList {
  HWND window = nullptr;
  SummaryList() {
    window = CreateWindowExW(0, u"SysListView32", u"", WS_POPUP | LVS_REPORT, 0, 0, 600, 300, nullptr, nullptr,
                             nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
      WCHAR title[8] = u"Col";
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = title;
      column.cx = 100;
      SendMessageW(window, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
  }
  ~SummaryList() { DestroyWindow(window); }
  bool Made() const { return window != nullptr; }
  // Each line as "indent image caption | value 1 | value 2", separators with their mark.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const int count = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEMW item{};
      item.mask = LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
      item.iItem = i;
      SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      std::string line = std::to_string(item.iIndent) + " " + "-fo"[item.iImage] + (item.lParam == 1 ? "S " : " ");
      for (int column = 0; column < 3; ++column) {
        WCHAR text[260] = {};
        LVITEMW sub{};
        sub.iSubItem = column;
        sub.pszText = text;
        sub.cchTextMax = 260;
        SendMessageW(window, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&sub));
        line += (column ? " | " : "") + N(text);
      }
      while (line.size() >= 3 && line.compare(line.size() - 3, 3, " | ") == 0) line.resize(line.size() - 3);
      lines.push_back(line);
    }
    return lines;
  }
};

// A preset's record over a block of the model's defaults.
struct Preset {
  DocDMode block = DefaultDocDMode();
  SettingsRecord record{};
  Preset() { record.docDMode = &block; }
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}
std::string Dump(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}
// The captions of the lines, in order.
std::vector<std::string> Captions(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const size_t start = l.find(' ', 2) + 1, end = l.find(" | ");
    out.push_back(l.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return out;
}

// ---- the definition table ----

TEST(SummaryDefinitionTable, TheShippedSectionGivesEveryCaptionAndFindsKeysWithoutRegardToCase) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  EXPECT_GT(GetEasyShowSettingTable().count, 250u);
  struct Case {
    const char* key;
    const char16_t* text;
  };
  for (const Case& c : {Case{"ES_Staple", u"Staple"}, Case{"es_staple", u"Staple"}, Case{"ES_Portrait", u"Portrait"},
                        Case{"ES_Zoom", u"Zoom (%d-%d%%)"}, Case{"ES_PerPage_NoData", u"No settings"},
                        Case{"ES_NoSuchKey", u""}, Case{"", u""}})
    EXPECT_EQ(Text(c.key), c.text) << c.key;
  // A short buffer takes what fits; a null buffer is left alone.
  WCHAR small[4];
  GetEasyShowSettingText("ES_Staple", small, 4);
  EXPECT_EQ(std::u16string(small), u"Sta");
  GetEasyShowSettingText("ES_Staple", nullptr, 10);
}

// A data file of one section "Easy_ShowSetting", laid out here: head, section header,
// descriptor, nodes and their texts at the offsets the test chooses.
struct HandMadeFile {
  std::vector<BYTE> bytes = std::vector<BYTE>(4096, 0);
  void Dword(size_t at, DWORD v) { std::memcpy(&bytes[at], &v, 4); }
  void Narrow(size_t at, const char* s) { std::memcpy(&bytes[at], s, std::strlen(s) + 1); }
  void Wide(size_t at, const char16_t* s) {
    for (size_t i = 0;; ++i) {
      std::memcpy(&bytes[at + 2 * i], &s[i], 2);
      if (!s[i]) break;
    }
  }
  // count, and nodes at 200 + 16 i with key text at 1000 + 64 i and wide text at 2000 + 128 i
  // whose next offsets `next` gives (0 ends the chain).
  HandMadeFile(DWORD count, const std::vector<std::pair<const char*, const char16_t*>>& rows,
               const std::vector<DWORD>& next) {
    Dword(4, 8 + 52);  // section headers below this offset
    Narrow(8, "Easy_ShowSetting");
    Dword(8 + 32, rows.empty() ? 0 : 200);
    Dword(8 + 52, count);
    for (size_t i = 0; i < rows.size(); ++i) {
      const size_t node = 200 + 16 * i;
      Dword(node, static_cast<DWORD>(1000 + 64 * i));
      Dword(node + 8, static_cast<DWORD>(2000 + 128 * i));
      Dword(node + 12, next[i]);
      Narrow(1000 + 64 * i, rows[i].first);
      Wide(2000 + 128 * i, rows[i].second);
    }
  }
  std::string Write(const char* name) const {
    return WriteRootFile(name, std::string(bytes.begin(), bytes.end()));
  }
};

size_t LoadHandMade(const HandMadeFile& made, const char* name) {
  DriverDataFile* file = OpenDriverDataFileW(W(made.Write(name)).c_str());
  EXPECT_NE(file, nullptr);
  LoadEasyShowSettingTableFrom(file);
  if (file) CloseDriverDataFile(file);
  return GetEasyShowSettingTable().count;
}

TEST(SummaryDefinitionTable, ADamagedChainGivesAShorterTableAndNeverRunsPastTheFile) {
  const std::vector<std::pair<const char*, const char16_t*>> rows = {
      {"ES_Staple", u"Stapling"}, {"es_STAPLE", u"Second"}, {"ES_Trim", u"Trimming"}};
  struct Case {
    const char* name;
    DWORD count;
    std::vector<DWORD> next;
    size_t loaded;
    const char16_t* staple;
    const char16_t* trim;
  };
  const Case cases[] = {
      // The first of two rows with one key (in any case) wins.
      {"whole chain", 3, {216, 232, 0}, 3, u"Stapling", u"Trimming"},
      // A chain that loops back on itself is walked no further than the count.
      {"looping chain", 3, {216, 200, 0}, 3, u"Stapling", u""},
      // A next offset outside the file ends the walk.
      {"offset past the file", 3, {0x7FFFFFF0, 232, 0}, 1, u"Stapling", u""},
      // A count no file of this size could hold is refused before anything is allocated.
      {"absurd count", 0xFFFFFFF0u, {216, 232, 0}, 0, u"", u""},
      // A chain shorter than its count gives the rows it has.
      {"short chain", 20, {216, 232, 0}, 3, u"Stapling", u"Trimming"},
  };
  for (const Case& c : cases) {
    HandMadeFile made(c.count, rows, c.next);
    EXPECT_EQ(LoadHandMade(made, "easyshow.qdt"), c.loaded) << c.name;
    EXPECT_EQ(Text("ES_Staple"), c.staple) << c.name;
    EXPECT_EQ(Text("ES_Trim"), c.trim) << c.name;
  }
  // No section, or no file: the table is empty.
  HandMadeFile none(0, {}, {});
  none.Narrow(8, "SomethingElse");
  EXPECT_EQ(LoadHandMade(none, "noshow.qdt"), 0u);
  LoadEasyShowSettingTableFrom(nullptr);
  EXPECT_EQ(GetEasyShowSettingTable().count, 0u);
  FreeEasyShowSettingTable();
}

// ---- the tabs ----

TEST(SummaryTabs, FinishingListsTheModelsFinishersWithTheirSwitchesAndOptionNames) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  Preset preset;
  preset.block.bStaple = 1;
  SummaryList list;
  ShowFinishingSummary(nullptr, list.window, &preset.record);
  const std::vector<std::string> lines = list.Lines();
  ASSERT_FALSE(lines.empty());
  // The staple line: switch on, the option name of the block's staple mode.
  const summary::Rows staples = summary::RowsOf(model.record, summary::List("Staple"));
  WCHAR name[64] = {};
  summary::RowName(staples, summary::RowByValue(staples, preset.block.nStapleMode), name, 64);
  EXPECT_EQ(lines[0], "0 o Staple | " + N(name)) << Dump(lines);
  // A staple mode no row carries leaves the value empty, and the line stays.
  preset.block.nStapleMode = 99;
  preset.block.bStaple = 0;
  ShowFinishingSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(list.Lines()[0], "0 f Staple") << Dump(list.Lines());
  // Without the staple switch the line is left out and the next one moves up.
  model.record->Staple = 0;
  ShowFinishingSummary(nullptr, list.window, &preset.record);
  EXPECT_NE(Captions(list.Lines())[0], "Staple");
}

TEST(SummaryTabs, EveryTabStillListsItsLinesWhenTheDefinitionTableIsEmpty) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  Preset preset;
  SummaryList list;
  for (int tab = 1; tab <= 7; ++tab) {
    ASSERT_TRUE(ShowPresetSummary(tab, nullptr, list.window, &preset.record));
    const std::vector<std::string> withTexts = list.Lines();
    FreeEasyShowSettingTable();
    ShowPresetSummary(tab, nullptr, list.window, &preset.record);
    const std::vector<std::string> without = list.Lines();
    LoadEasyShowSettingTableFrom(model.file);
    ASSERT_EQ(without.size(), withTexts.size()) << "tab " << tab;
    ASSERT_FALSE(without.empty()) << "tab " << tab;
    // Same switch images; captions from the table are gone, option names stay.
    for (size_t i = 0; i < without.size(); ++i) EXPECT_EQ(without[i].substr(0, 3), withTexts[i].substr(0, 3)) << tab;
  }
  EXPECT_FALSE(ShowPresetSummary(8, nullptr, list.window, &preset.record));
  EXPECT_FALSE(ShowPresetSummary(0, nullptr, list.window, &preset.record));
}

TEST(SummaryTabs, TheStampTabFollowsTheCopyProtectAndDateTimeTypesAndEndsWithItsLists) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  Preset preset;
  preset.block.bWmk = 1;
  lstrcpynW(preset.block.WmkInfo_szWmkTitle, u"Draft", 32);
  lstrcpynW(preset.block.WmkInfo_szWmkStr, u"DRAFT COPY", 129);
  preset.block.WmkInfo_crColor = RGB(128, 0, 0);
  WatermarkOrderEntry order[2] = {};
  WatermarkRecord shared{};
  std::strcpy(shared.szKey, "WM_001");
  lstrcpynW(shared.szWmkTitle, u"Confidential", 32);
  lstrcpynW(shared.szWmkStr, u"CONFIDENTIAL", 129);
  std::strcpy(order[0].szKey, "WM_001");
  order[0].bPublic = 1;
  lstrcpynW(order[0].szName, u"Confidential", 32);
  lstrcpynW(order[1].szName, u"Mine", 32);  // no record of the user's carries it
  preset.record.sharedWatermarks = &shared;
  preset.record.sharedWatermarkCount = 1;
  preset.record.watermarkOrder = order;
  preset.record.watermarkOrderCount = 2;
  SummaryList list;

  struct Case {
    LONG copyProtect;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {0, {}, {"Copy Protect", "Copy Security"}},
      {1, {"Copy Protect", "Text"}, {"Copy Security", "Effect"}},
      {2, {"Copy Security", "Stamps", "Date and Time", "Distribution Number", "Details"}, {"Copy Protect"}},
      {256, {"Copy Protect"}, {"Copy Security", "Stamps"}},
  };
  for (const Case& c : cases) {
    model.record->CopyProtect = c.copyProtect;
    preset.block.bCopyProtect = 1;
    ShowStampSummary(nullptr, list.window, &preset.record);
    const std::vector<std::string> lines = list.Lines();
    const std::vector<std::string> captions = Captions(lines);
    auto has = [&](const std::string& caption) {
      for (const std::string& x : captions)
        if (x == caption) return true;
      return false;
    };
    for (const std::string& p : c.present) EXPECT_TRUE(has(p)) << c.copyProtect << " " << p << "\n" << Dump(lines);
    for (const std::string& a : c.absent) EXPECT_FALSE(has(a)) << c.copyProtect << " " << a << "\n" << Dump(lines);
    // The watermark line with its title, then its details.
    EXPECT_EQ(lines[0], "0 o Watermark | Draft") << Dump(lines);
    EXPECT_EQ(lines[1], "1 - Text | DRAFT COPY");
    // The two lists between separators of 60 dashes; the shared watermark's text is found
    // through its key, the user's entry without a record keeps an empty value.
    const std::string dashes(60, '-');
    EXPECT_TRUE(HasLine(lines, "0 -S " + dashes + " | " + dashes + " | " + dashes)) << Dump(lines);
    EXPECT_TRUE(HasLine(lines, "1 - Confidential | CONFIDENTIAL | Shared")) << Dump(lines);
    EXPECT_TRUE(HasLine(lines, "1 - Mine")) << Dump(lines);
    EXPECT_EQ(Captions(lines).back(), "Overlay Form List");
  }

  // Copy security: the distribution number in eight digits unless bDigit, and no pattern line
  // for the operation without one.
  model.record->CopyProtect = 2;
  preset.block.bDistributionNumber = 1;
  preset.block.dwStartNumber = 42;
  preset.block.bDigit = 0;
  ShowStampSummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "3 o Distribution Number | Start Number | 00000042")) << Dump(list.Lines());
  preset.block.bDigit = 1;
  preset.block.nCSE_CopyProtectOp = 4;
  ShowStampSummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "3 o Distribution Number | Start Number | 42"));
  EXPECT_FALSE(HasLine(list.Lines(), "3 - Effect")) << Dump(list.Lines());

  // The watermark off: its list position names it, one past the order names nothing.
  preset.block.bWmk = 0;
  preset.block.wWmkListPos = 0;
  ShowStampSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(list.Lines()[0], "0 f Watermark | Confidential");
  EXPECT_NE(Captions(list.Lines())[1], "Text") << Dump(list.Lines());
  preset.block.wWmkListPos = 2;
  ShowStampSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(list.Lines()[0], "0 f Watermark");

  // The date/time stamp types: the format line only for types 1 and 3, the numbering lines
  // only for type 3.
  model.record->DateTimePage = 1;
  for (LONG type : {1, 2, 3}) {
    model.record->DateTimePage_DlgType = type;
    ShowStampSummary(nullptr, list.window, &preset.record);
    const std::vector<std::string> captions = Captions(list.Lines());
    size_t formats = 0, numbering = 0;
    for (const std::string& x : captions) {
      formats += x == "Format";
      numbering += x == "Numbering";
    }
    EXPECT_EQ(formats, type == 2 ? 0u : 1u) << type << Dump(list.Lines());
    EXPECT_EQ(numbering > 0, type == 3 || model.record->HeaderFooterNumber_Number) << type;
  }
}

TEST(SummaryTabs, TheOverlayLinesFollowTheOverlayDialogType) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  model.record->Overlay = 1;
  // Only the overlay lines name pages here.
  model.record->CopyProtect = 0;
  model.record->DateTimePage = 0;
  model.record->HeaderFooterNumber_Number = 0;
  Preset preset;
  SettingsFormEntry form{};
  std::strcpy(form.printer.szFname, "LETTER");
  std::strcpy(form.printer.szFormName, "Letterhead");
  preset.record.forms = &form;
  preset.record.formCount = 1;
  preset.block.bOverlay = 1;
  preset.block.nFormListPos = 0;
  SummaryList list;
  struct Case {
    LONG type;
    LONG overlaySwitch;
    bool devicePages, hostPages;
  };
  for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, false, true}, Case{2, 3, true, false}, Case{2, 1, false, true}}) {
    model.record->Overlay_DlgType = c.type;
    preset.block.nOverlay_Switch_op = static_cast<BYTE>(c.overlaySwitch);
    ShowStampSummary(nullptr, list.window, &preset.record);
    const std::vector<std::string> captions = Captions(list.Lines());
    bool front = false, pages = false;
    for (const std::string& x : captions) {
      front |= x == "Front Side";
      pages |= x == "Pages";
    }
    EXPECT_EQ(front, c.devicePages) << c.type << "/" << c.overlaySwitch << Dump(list.Lines());
    EXPECT_EQ(pages, c.devicePages || c.hostPages) << c.type << "/" << c.overlaySwitch << Dump(list.Lines());
  }
  // Printer overlays: the form's file name, form name and location; the form list too.
  model.record->Overlay_DlgType = 0;
  ShowStampSummary(nullptr, list.window, &preset.record);
  bool named = false, listed = false;
  for (const std::string& l : list.Lines()) {
    named |= l.rfind("0 o Overlay Form | LETTER (Letterhead)", 0) == 0;
    listed |= l.rfind("1 - LETTER | Letterhead", 0) == 0;
  }
  EXPECT_TRUE(named) << Dump(list.Lines());
  EXPECT_TRUE(listed) << Dump(list.Lines());
}

TEST(SummaryTabs, LayoutImageShiftFollowsTheShiftTypeAndTheSetUp) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  model.record->ImageShift = 1;
  model.record->ImageShift_SwitchSetup = 1;
  Preset preset;
  SummaryList list;
  auto count = [&](const char* caption) {
    size_t n = 0;
    for (const std::string& x : Captions(list.Lines())) n += x == caption;
    return n;
  };
  // Set up at the printer: only the image-shift line and the set-up line.
  model.record->ImageShiftType = 1;
  preset.block.nImgShiftSetting = 1;
  ShowLayoutSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(count("Image Shift"), 1u);
  EXPECT_EQ(count("Set By"), 1u);
  EXPECT_EQ(count("Unit"), model.record->BindingShift ? 1u : 0u) << Dump(list.Lines());
  // By the driver: the unit and the front side's shifts.
  preset.block.nImgShiftSetting = 0;
  ShowLayoutSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(count("Back Side Follows Front"), 1u) << Dump(list.Lines());
  // The second shift type: the inside and fine inside groups.
  model.record->ImageShiftType = 2;
  ShowLayoutSummary(nullptr, list.window, &preset.record);
  EXPECT_EQ(count("Inside Shift"), 1u) << Dump(list.Lines());
  EXPECT_EQ(count("Fine Inside Shift"), 1u);
  EXPECT_EQ(count("Set By"), 0u);
  // A chapter text of 260 characters: a continuation line with the last one.
  model.record->Chapter = 1;
  for (int i = 0; i < 260; ++i) preset.block.szChapterPage[i] = static_cast<char16_t>(u'a' + i % 26);
  preset.block.szChapterPage[260] = 0;
  ShowLayoutSummary(nullptr, list.window, &preset.record);
  const std::vector<std::string> lines = list.Lines();
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (Captions(lines)[i] == "Chapter Pages") {
      EXPECT_EQ(lines[i].size(), std::string("1 - Chapter Pages | ").size() + 259);
      EXPECT_EQ(lines[i + 1], "1 -  | " + std::string(1, static_cast<char>('a' + 259 % 26)));
    }
  // Print position 3 keeps the line with an empty value.
  model.record->PrintPosition = 1;
  preset.block.nPrintPosition = 3;
  ShowLayoutSummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "0 - Print Position")) << Dump(list.Lines());
}

TEST(SummaryTabs, QualityFollowsTheColourAdjustmentTypeAndTheOutlineSwitch) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  Preset preset;
  SummaryList list;
  auto has = [&](const char* caption) {
    for (const std::string& x : Captions(list.Lines()))
      if (x == caption) return true;
    return false;
  };
  model.record->Dlg_ColorAdjust = 1;
  model.record->Dlg_ColorAdjust_Type = 3;
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(has("Colour Configuration")) << Dump(list.Lines());
  EXPECT_FALSE(has("Brightness"));
  model.record->Dlg_ColorAdjust_Type = 1;
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(has("Brightness"));
  EXPECT_FALSE(has("Density") && !has("Brightness"));
  // With the outline switch the smoothing line shows no level, and the outline area is listed.
  model.record->Smoothing = 1;
  model.record->Smoothing_op = 1;
  model.record->Outline = 1;
  preset.block.bSmoothing = 1;
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "0 o Smoothing")) << Dump(list.Lines());
  EXPECT_TRUE(has("Outline Area"));
  model.record->Outline = 0;
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_FALSE(has("Outline Area"));
  // The named colour configuration: up to index 100 its stored name, above it the option.
  model.record->Dlg_ColorAdjust_Type = 3;
  preset.block.ColAdj_ColConfInfo.nIndex = 100;
  lstrcpynW(preset.block.ColAdj_ColConfInfo.szName, u"Studio", 48);
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "2 - Configuration | Studio")) << Dump(list.Lines());
  preset.block.ColAdj_ColConfInfo.nIndex = 101;
  ShowQualitySummary(nullptr, list.window, &preset.record);
  EXPECT_FALSE(HasLine(list.Lines(), "2 - Configuration | Studio"));
  // Blank-page detection: a ratio no row carries shows the switch and no value.
  model.record->ChkBlankRatio = 1;
  preset.block.bChkBlankRatio = 1;
  preset.block.nChkBlankRatio = 60;
  ShowOtherSummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "0 o Blank Page Detection")) << Dump(list.Lines());
}

TEST(SummaryTabs, CoverListsThePerPageListsByNameOrTableRow) {
  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  model.record->PerPageSetting = 1;
  Preset preset;
  PerPageEntryList named{};
  lstrcpynW(named.szListName, u"Chapters", 17);
  named.nCount = 0;
  preset.record.interSheet[1] = &named;
  SummaryList list;
  ShowCoverSummary(nullptr, list.window, &preset.record);
  const std::vector<std::string> lines = list.Lines();
  EXPECT_TRUE(HasLine(lines, "1 - Chapters | No settings")) << Dump(lines);
  named.nCount = 2;
  ShowCoverSummary(nullptr, list.window, &preset.record);
  EXPECT_TRUE(HasLine(list.Lines(), "1 - Chapters | With settings")) << Dump(list.Lines());
  // Ten lines under the per-page setting, the missing lists with empty values.
  size_t listed = 0;
  for (const std::string& l : list.Lines()) listed += l.rfind("1 - ", 0) == 0 && l.find(" | ") == std::string::npos;
  EXPECT_GE(listed, 9u) << Dump(list.Lines());
}

// ---- the formatters ----

TEST(SummaryFormats, InchesMillimetresAndTheDateAndTimeText) {
  struct Inch {
    LONG value;
    bool mfp;
    const char16_t* text;
  };
  for (const Inch& c : {Inch{8500, true, u"8.5"}, Inch{850, false, u"8.5"}, Inch{11000, true, u"11"},
                        Inch{8267, true, u"8.267"}, Inch{-1250, true, u"-1.25"}}) {
    WCHAR text[32];
    summary::FormatInchFigure(c.value, c.mfp, text, 32);
    EXPECT_EQ(std::u16string(text), c.text) << c.value;
  }
  struct Mm {
    LONG tenths;
    const char16_t* text;
  };
  for (const Mm& c : {Mm{2100, u"210"}, Mm{2159, u"215.9"}, Mm{0, u"0"}}) {
    WCHAR text[32];
    summary::FormatMmTenths(c.tenths, text, 32);
    EXPECT_EQ(std::u16string(text), c.text) << c.tenths;
  }
  // A "%d" format of a data file takes only numbers.
  WCHAR zoom[64];
  const LONG limits[2] = {25, 400};
  summary::FormatNumbers(u"Zoom (%d-%d%%) %s", limits, 2, zoom, 64);
  EXPECT_EQ(std::u16string(zoom), u"Zoom (25-400%) %s");

  ShippedModel model;
  ASSERT_NE(model.record, nullptr);
  const summary::Rows dates = summary::RowsOf(model.record, summary::Table("DateFormat"));
  const summary::Rows times = summary::RowsOf(model.record, summary::Table("TimeFormat"));
  const OptionEntry* date = summary::RowAt(dates, 0);
  const OptionEntry* time = summary::RowAt(times, 0);
  ASSERT_NE(date, nullptr);
  ASSERT_NE(time, nullptr);
  WCHAR dateName[48], timeName[48], text[32];
  summary::RowName(dates, date, dateName, 48);
  summary::RowName(times, time, timeName, 48);
  const std::u16string d = dateName, t = timeName;
  FormatSummaryDateTime(static_cast<WORD>(date->value), 1, static_cast<WORD>(time->value), text, 32);
  EXPECT_EQ(std::u16string(text), (d.substr(1, d.size() - 2) + u" " + t.substr(1, t.size() - 2)).substr(0, 31)) << N(d);
  FormatSummaryDateTime(static_cast<WORD>(date->value), 0, static_cast<WORD>(time->value), text, 32);
  EXPECT_EQ(std::u16string(text), d.substr(1, d.size() - 2).substr(0, 31));
  FormatSummaryDateTime(9999, 1, static_cast<WORD>(time->value), text, 32);
  EXPECT_EQ(std::u16string(text), u"");
}

}  // namespace
