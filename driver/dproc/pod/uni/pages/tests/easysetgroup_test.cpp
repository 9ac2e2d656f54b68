// The easy-set group on a page: the presets listed in store order, the "Untitled" entry for
// changed settings, and the Save button held to the store's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "easysetgroup.h"
#include "easysetstore.h"
#include "pageframe.h"
#include "pagecontext.h"
#include "qxvtestprinter.h"
#include "qxvui.h"
#include "sheetcorerecords.h"
#include "winspool.h"
#include "winuser.h"

namespace {

PresetNode* Preset(const char16_t* name, const std::u16string& comment = u"") {
  SettingsRecordHeader header{};
  std::memcpy(header.tag, "ZVES", 4);
  header.versionNum = 1;
  std::u16string(name).copy(header.name, 31);
  comment.copy(header.comment, 256);
  const char16_t text[] = u"[x]";
  return NewPresetNode(header, text, sizeof text);
}

INT_PTR CALLBACK KeepContext(HWND d, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(d, DWLP_USER, l);
  return m == WM_INITDIALOG;
}

std::vector<WORD> EmptyPage() {
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
  head->style = WS_POPUP | WS_VISIBLE;
  head->cx = 200;
  head->cy = 120;
  return t;
}

// A page of a document sheet; with a printer, the sheet is on it with the core's sheet flags.
struct Page {
  std::unique_ptr<SheetDataDocument> sheet = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW context{};
  EasySetStore* store = CreateEmptyEasySetStore();
  HWND window = nullptr;
  explicit Page(HANDLE printer = nullptr, DWORD sheetFlags = 0) {
    std::memset(sheet.get(), 0, sizeof *sheet);
    std::memset(block.get(), 0, sizeof *block);
    sheet->bBuilt = 1;
    sheet->bKind = kSheetKindDocument;
    if (printer) {
      param.hPrinter = printer;
      param.pOEMDM = block.get();
      param.dwFlags = sheetFlags;
      sheet->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    }
    context.lParam = reinterpret_cast<LPARAM>(sheet.get());
    sheet->uiState.state.pEasySetStore = store;
    const std::vector<WORD> t = EmptyPage();
    window = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(t.data()), nullptr, KeepContext,
                                        reinterpret_cast<LPARAM>(&context));
    CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 4, 4, 120, 80, window,
                    reinterpret_cast<HMENU>(1132), nullptr, nullptr);
    CreateWindowExW(0, u"BUTTON", u"Save", WS_CHILD | WS_VISIBLE, 4, 30, 50, 14, window, reinterpret_cast<HMENU>(1133),
                    nullptr, nullptr);
    CreateWindowExW(0, u"BUTTON", u"Edit", WS_CHILD | WS_VISIBLE, 60, 30, 50, 14, window, reinterpret_cast<HMENU>(1134),
                    nullptr, nullptr);
  }
  ~Page() {
    DestroyWindow(window);
    FreeEasySetStore(store);
  }
  std::u16string Shown() {
    const LRESULT i = SendDlgItemMessageW(window, 1132, CB_GETCURSEL, 0, 0);
    WCHAR text[64] = {};
    if (i >= 0) SendDlgItemMessageW(window, 1132, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  bool SaveEnabled() { return IsWindowEnabled(GetDlgItem(window, 1133)) != FALSE; }
  bool EditEnabled() { return IsWindowEnabled(GetDlgItem(window, 1134)) != FALSE; }
};

// Shares the printer and connects the user to it through the server name "localhost".
void ConnectToSharedPrinter(const std::u16string& printer, std::u16string connection) {
  HANDLE h = OpenTestPrinter(printer);
  ASSERT_NE(h, nullptr);
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), need, &need));
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  std::u16string share = u"GroupShare";
  i2->pShareName = share.data();
  i2->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0)) << GetLastError();
  ClosePrinter(h);
  ASSERT_TRUE(AddPrinterConnectionW(connection.data())) << GetLastError();
}

TEST(EasySetGroup, ListsThePresetsAndTurnsAChangeIntoUntitled) {
  Page page;
  ASSERT_NE(page.window, nullptr);
  PresetNode* office = Preset(u"Office");
  PresetNode* draft = Preset(u"Draft");
  ASSERT_TRUE(AddEasySet(page.store, office, 0));
  ASSERT_TRUE(AddEasySet(page.store, draft, 1));
  ASSERT_TRUE(SelectEasySet(page.store, draft));
  FillEasySetCombo(page.window, &page.context);
  SelectEasySetComboEntry(page.window, &page.context);
  UpdateEasySetButtons(page.window, &page.context);
  EXPECT_EQ(SendDlgItemMessageW(page.window, 1132, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(page.Shown(), u"Draft");
  EXPECT_EQ(reinterpret_cast<PresetNode*>(SendDlgItemMessageW(page.window, 1132, CB_GETITEMDATA, 1, 0)), draft);
  EXPECT_FALSE(page.SaveEnabled()) << "a preset is selected: nothing new to save";

  // Any change: the block names no preset, "Untitled" is appended and selected, Save opens.
  page.block->CurrentEasySetKind = 2;
  page.block->CurrentEasySetName[0] = u'D';
  MarkEasySetChanged(page.window, page.block.get());
  EXPECT_EQ(page.block->CurrentEasySetKind, 3);
  EXPECT_EQ(page.block->CurrentEasySetName[0], 0);
  EXPECT_EQ(GetSelectedEasySet(page.store), nullptr);
  EXPECT_EQ(SendDlgItemMessageW(page.window, 1132, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(page.Shown(), u"Untitled");
  EXPECT_TRUE(page.SaveEnabled());
  // Marked again: still one "Untitled" entry.
  MarkEasySetChanged(page.window, page.block.get());
  EXPECT_EQ(SendDlgItemMessageW(page.window, 1132, CB_GETCOUNT, 0, 0), 3);

  // A sheet without a store marks nothing.
  page.sheet->uiState.state.pEasySetStore = nullptr;
  page.block->CurrentEasySetKind = 1;
  MarkEasySetChanged(page.window, page.block.get());
  EXPECT_EQ(page.block->CurrentEasySetKind, 1);
  page.sheet->uiState.state.pEasySetStore = page.store;
}

// While the preset list is dropped, the highlighted preset's comment shows beside it; a comment
// that fills its whole field keeps every character.
TEST(EasySetGroup, APresetsCommentIsItsDropListTip) {
  Page page;
  ASSERT_NE(page.window, nullptr);
  const std::u16string full(256, u'x');
  ASSERT_TRUE(AddEasySet(page.store, Preset(u"Office", u"For the office"), 0));
  ASSERT_TRUE(AddEasySet(page.store, Preset(u"Draft", full), 1));
  ASSERT_TRUE(AddEasySet(page.store, Preset(u"Plain"), 1));
  FillEasySetCombo(page.window, &page.context);
  FillEasySetCombo(page.window, &page.context);  // filled again: the old tips go with the old entries
  ComboTip* tip = GetEasySetComboTip(page.store);
  int items = 0;
  for (ComboTipItem* i = tip->items; i; i = i->next) ++items;
  EXPECT_EQ(items, 3);

  HWND combo = GetDlgItem(page.window, 1132);
  auto command = [&](WORD code) {
    EasySetGroupProc(page.window, WM_COMMAND, MAKEWPARAM(1132, code), reinterpret_cast<LPARAM>(combo));
  };
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  command(CBN_DROPDOWN);
  EXPECT_EQ(tip->tooltip, nullptr) << "the tip waits for the timer";
  qxvui::AdvanceClock(100);
  ASSERT_NE(tip->tooltip, nullptr);
  EXPECT_EQ(qxvui::ShownTip(tip->tooltip), full);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  qxvui::AdvanceClock(100);
  EXPECT_EQ(qxvui::ShownTip(tip->tooltip), u"For the office");
  SendMessageW(combo, CB_SETCURSEL, 2, 0);  // no comment: no tip
  qxvui::AdvanceClock(100);
  EXPECT_EQ(qxvui::ShownTip(tip->tooltip), u"");
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  qxvui::AdvanceClock(100);
  command(CBN_CLOSEUP);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(tip->tooltip, nullptr);
  qxvui::AdvanceClock(300);  // the timer went with the list
  EXPECT_EQ(tip->tooltip, nullptr);
}

TEST(EasySetGroup, SaveRoomByUser) {
  struct Case {
    int shared, privates;
    BOOL administrator;
    bool room;
  } cases[] = {
      {0, 19, FALSE, true},  {0, 20, FALSE, false}, {30, 19, FALSE, true},
      {30, 19, TRUE, true},  {30, 20, TRUE, false},  {0, 20, TRUE, true},
  };
  for (const Case& c : cases) {
    EasySetStore* store = CreateEmptyEasySetStore();
    for (int i = 0; i < c.shared + c.privates; ++i) {
      const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
      ASSERT_TRUE(AddEasySet(store, Preset(name.c_str()), i < c.shared ? 0 : 1));
    }
    EXPECT_EQ(EasySetHasRoom(store, c.administrator) != FALSE, c.room)
        << c.shared << " shared, " << c.privates << " private, administrator " << c.administrator;
    FreeEasySetStore(store);
  }
  EXPECT_FALSE(EasySetHasRoom(nullptr, TRUE));
}

// A document's own settings on a printer this computer does not hold (a connection to another
// computer's printer) may not be kept as presets; the same printer's defaults may, and so may a
// document's settings on a printer of this computer. Each of several sheets open at once keeps
// its own rule, whichever was opened or updated last.
TEST(EasySetGroup, EachOfSeveralOpenSheetsKeepsItsOwnSaveAndEditRule) {
  constexpr char16_t kLocal[] = u"Group Printer", kConnection[] = u"\\\\localhost\\Group Printer";
  InstallTestPrinter(kLocal, u"Group Driver");
  ConnectToSharedPrinter(kLocal, kConnection);
  HANDLE local = OpenTestPrinter(kLocal), remote = OpenTestPrinter(kConnection);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(remote, nullptr);
  constexpr DWORD kUserDefault = 0x40, kAdvanced = 0x10;
  struct Case {
    const char* what;
    HANDLE printer;
    DWORD flags;
    bool restricted;
  } cases[] = {
      {"a document's settings through the connection", remote, 0, true},
      {"the defaults through the connection", remote, kUserDefault, false},
      {"a document's settings on the local printer", local, 0, false},
      {"the advanced settings of the defaults through the connection", remote, kUserDefault | kAdvanced, true},
  };
  std::vector<std::unique_ptr<Page>> pages;
  for (const Case& c : cases) {
    pages.push_back(std::make_unique<Page>(c.printer, c.flags));
    Page& page = *pages.back();
    ASSERT_NE(page.window, nullptr);
    FillEasySetCombo(page.window, &page.context);
    MarkEasySetChanged(page.window, page.block.get());  // "Untitled": there is something to save
    UpdateEasySetButtons(page.window, &page.context);
  }
  // Asked again in the other order, after every sheet is open.
  for (size_t i = pages.size(); i-- > 0;) {
    UpdateEasySetButtons(pages[i]->window, &pages[i]->context);
    EXPECT_EQ(pages[i]->SaveEnabled(), !cases[i].restricted) << cases[i].what;
    EXPECT_EQ(pages[i]->EditEnabled(), !cases[i].restricted) << cases[i].what;
  }
  pages.clear();
  ClosePrinter(local);
  ClosePrinter(remote);
  std::u16string connection = kConnection;
  DeletePrinterConnectionW(connection.data());
}

}  // namespace
