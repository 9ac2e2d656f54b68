// The printer view of the loaded library: the option mask with the relay unit a line needs, the
// layers it draws for a mask, the tray highlights, and the pixels of the composed picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddproclib.h"
#include "deviceoptions.h"
#include "printerviewrequest.h"
#include "privatedevmode.h"
#include "wingdi.h"

namespace {

typedef int (*PlanFn)(const PrinterViewRequest*, DWORD*, WORD*, int);
typedef BOOL (*DrawFn)(HDC, const RECT*, const PrinterViewRequest*);

// A device-option table of the test's own: each option with its values in order, the first
// value "not installed".
class Options {
 public:
  Options() {
    Add("OpMachine", {"OpMachine1", "OpMachine2"});
    Add("OpInTrayUnit", {"DisOpInTrayUnit", "OpInTrayUnit1", "OpInTrayUnit2", "OpInTrayUnit3", "OpInTrayUnit4"});
    Add("OpPunchKit", {"DisOpPunchKit", "OpPunchKit1", "OpPunchKit2", "OpPunchKit3", "OpPunchKit4"});
    Add("OpSaddleKit", {"DisSaddleKit", "SaddleKit1"});
    Add("OpStacker", {"DisOpStacker", "OpStacker1", "OpStacker3"});
    Add("OpStaplerUnit", {"DisOpStaplerUnit", "OpStaplerUnit1", "OpStaplerUnit2", "OpStaplerUnit3"});
    Add("OpPerfectBinder", {"DisOpPerfectBinder", "OpPerfectBinder1"});
    Add("OpStreamPunch", {"DisOpStreamPunch", "OpStreamPunch1"});
    Add("OpCoverSheetUnit", {"DisOpCoverSheetUnit", "OpCoverSheetUnit1"});
    Add("OpMultiFoldUnit", {"DisOpMultiFoldUnit", "OpMultiFoldUnit1", "OpMultiFoldUnit2"});
    Add("OpRelayUnit", {"DisOpRelayUnit", "OpRelayUnit1", "OpRelayUnit2"});
    rows_.push_back(DeviceOptionRow{});  // the end row
    for (size_t i = 0; i + 1 < rows_.size(); ++i) rows_[i].values = values_[i].data();
    std::memset(dev_.get(), 0, sizeof(DevOption));
    dev_->nDeviceOptionCount = static_cast<LONG>(rows_.size() - 1);
  }
  // Selects a value by key (options not named stay at their first value).
  Options& Set(const char* option, const char* value) {
    for (size_t i = 0; i + 1 < rows_.size(); ++i)
      if (strcmp(rows_[i].key, option) == 0)
        for (size_t v = 0; v + 1 < values_[i].size(); ++v)
          if (strcmp(values_[i][v].head.key, value) == 0) dev_->nDeviceOptionValue[i] = static_cast<LONG>(v);
    return *this;
  }
  const DeviceOptionRow* Table() const { return rows_.data(); }
  DevOption* Dev() { return dev_.get(); }

 private:
  void Add(const char* key, std::vector<const char*> values) {
    DeviceOptionRow row{};
    row.rowSize = sizeof(DeviceOptionRow);
    strcpy(row.key, key);
    row.index = static_cast<LONG>(rows_.size());
    rows_.push_back(row);
    std::vector<OptionRowS144> list;
    for (const char* v : values) {
      OptionRowS144 r{};
      r.head.rowSize = sizeof(OptionRowS144);
      strcpy(r.head.key, v);
      for (size_t c = 0; v[c] && c < 47; ++c) r.name[c] = static_cast<WCHAR>(v[c]);
      list.push_back(r);
    }
    list.push_back(OptionRowS144{});
    values_.push_back(list);
  }
  std::vector<DeviceOptionRow> rows_;
  std::vector<std::vector<OptionRowS144>> values_;
  std::unique_ptr<DevOption> dev_ = std::make_unique<DevOption>();
};

class PrinterView : public ::testing::Test {
 protected:
  DDProcLibrary lib;
  PlanFn plan = lib.Get<PlanFn>("QxvPrinterViewPlan");
  DrawFn draw = lib.Get<DrawFn>("DrawPrinterView");

  PrinterViewRequest Request(Options& o) {
    PrinterViewRequest r{};
    r.pDeviceOptions = o.Table();
    r.pDevOption = o.Dev();
    return r;
  }
  std::vector<WORD> Bitmaps(const PrinterViewRequest& r, DWORD* mask = nullptr) {
    WORD ids[64] = {};
    DWORD m = 0;
    int n = plan(&r, &m, ids, 64);
    if (mask) *mask = m;
    return std::vector<WORD>(ids, ids + n);
  }
};

TEST_F(PrinterView, MaskTakesTheRelayUnitTheLineNeeds) {
  ASSERT_TRUE(plan && draw);
  struct Case {
    std::vector<std::pair<const char*, const char*>> set;
    DWORD mask;
    std::vector<WORD> bitmaps;
  } cases[] = {
      // A relay unit 2 with nothing behind it is not drawn: the machine alone.
      {{{"OpMachine", "OpMachine1"}, {"OpRelayUnit", "OpRelayUnit2"}}, 0x1, {101, 102}},
      {{{"OpMachine", "OpMachine2"}, {"OpRelayUnit", "OpRelayUnit1"}}, 0x2, {101, 102}},
      // A stacker without the stream punch is behind relay unit 1, whatever was installed.
      {{{"OpStacker", "OpStacker1"}, {"OpRelayUnit", "OpRelayUnit2"}}, 0x200801, {101, 107, 114}},
      // The stream punch needs relay unit 2.
      {{{"OpStaplerUnit", "OpStaplerUnit1"}, {"OpStreamPunch", "OpStreamPunch1"}}, 0x422001, {101, 107, 144, 145, 146}},
      {{{"OpStaplerUnit", "OpStaplerUnit1"}, {"OpStreamPunch", "OpStreamPunch1"}, {"OpMultiFoldUnit", "OpMultiFoldUnit1"}},
       0x4A2001,
       {101, 107, 144, 145, 147, 148}},
      // A small stapler behind relay unit 2 is behind relay unit 1.
      {{{"OpStaplerUnit", "OpStaplerUnit2"}, {"OpRelayUnit", "OpRelayUnit2"}}, 0x204001, {101, 107, 110}},
      // Small staplers stand at the machine without a relay unit, punch kit or not.
      {{{"OpMachine", "OpMachine2"}, {"OpStaplerUnit", "OpStaplerUnit3"}, {"OpPunchKit", "OpPunchKit4"}}, 0x8202, {101, 103}},
      {{{"OpStaplerUnit", "OpStaplerUnit3"}, {"OpCoverSheetUnit", "OpCoverSheetUnit1"}}, 0x48001, {101, 103, 104}},
      {{{"OpStaplerUnit", "OpStaplerUnit2"}}, 0x4001, {101, 105}},
      {{{"OpMultiFoldUnit", "OpMultiFoldUnit1"}}, 0x280001, {101, 107, 112}},
      {{{"OpMultiFoldUnit", "OpMultiFoldUnit1"}, {"OpStacker", "OpStacker1"}}, 0x280801, {101, 107, 116, 117}},
      {{{"OpMultiFoldUnit", "OpMultiFoldUnit1"},
        {"OpPerfectBinder", "OpPerfectBinder1"},
        {"OpStaplerUnit", "OpStaplerUnit1"},
        {"OpSaddleKit", "SaddleKit1"}},
       0x292401,
       {101, 107, 116, 118, 139, 143}},
      // Input units join the mask but not the finishing line; their picture follows it.
      {{{"OpStaplerUnit", "OpStaplerUnit2"}, {"OpInTrayUnit", "OpInTrayUnit2"}}, 0x4009, {101, 105, 200}},
  };
  for (const Case& c : cases) {
    Options o;
    for (const auto& [option, value] : c.set) o.Set(option, value);
    DWORD mask = 0;
    std::vector<WORD> got = Bitmaps(Request(o), &mask);
    EXPECT_EQ(mask, c.mask) << c.set.front().second;
    EXPECT_EQ(got, c.bitmaps) << "mask " << std::hex << mask;
  }
}

TEST_F(PrinterView, OptionPositionsOutsideTheirListsCountAsNothing) {
  Options o;
  o.Set("OpStaplerUnit", "OpStaplerUnit2");
  o.Dev()->nDeviceOptionValue[0] = 7;   // OpMachine has two values
  o.Dev()->nDeviceOptionValue[5] = -1;  // the stapler unit
  DWORD mask = 0;
  EXPECT_EQ(Bitmaps(Request(o), &mask), (std::vector<WORD>{101}));
  EXPECT_EQ(mask, 0u);
}

TEST_F(PrinterView, TrayHighlightsOnlyWithTheSelectionsFlag) {
  Options o;
  o.Set("OpMachine", "OpMachine2").Set("OpInTrayUnit", "OpInTrayUnit3");
  PrinterViewRequest r = Request(o);
  strcpy(r.szPaperSourceKey, "InTray3");
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 102, 202}));  // flag 0: no highlight
  r.bDocumentSettings = 1;
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 102, 202, 305, 304}));
  strcpy(r.szPaperSourceKey, "intraymanual");  // tray keys compared without case
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 102, 202, 311, 310}));
  strcpy(r.szPaperSourceKey, "InTray5");  // no such tray on this unit
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 102, 202}));
}

TEST_F(PrinterView, OutputTrayFromTheFirstFlagThatNamesOne) {
  Options o;
  o.Set("OpMultiFoldUnit", "OpMultiFoldUnit2");
  PrinterViewRequest r = Request(o);
  r.outputBin[2] = 1;  // flag 3 names no tray
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 107, 113}));
  r.outputBin[0] = 1;  // flag 1 is code 1: the last module's main tray
  EXPECT_EQ(Bitmaps(r), (std::vector<WORD>{101, 107, 113, 417, 416}));

  Options sp;
  sp.Set("OpStreamPunch", "OpStreamPunch1").Set("OpPerfectBinder", "OpPerfectBinder1").Set("OpStaplerUnit", "OpStaplerUnit1");
  PrinterViewRequest s = Request(sp);
  s.outputBin[12] = 1;  // flag 13: code 4096, the stream punch's tray
  std::vector<WORD> got = Bitmaps(s);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(std::vector<WORD>(got.end() - 2, got.end()), (std::vector<WORD>{541, 540}));
}

// The colour of a pixel of a 600 x 400 picture drawn by the view.
struct Picture {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Picture() {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    bitmap = CreateCompatibleBitmap(screen, 600, 400);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST_F(PrinterView, DrawsTheLayersWhereTheyBelong) {
  Options o;
  o.Set("OpMachine", "OpMachine2").Set("OpInTrayUnit", "OpInTrayUnit1");
  PrinterViewRequest r = Request(o);
  r.bDocumentSettings = 1;
  strcpy(r.szPaperSourceKey, "InTray2");
  Picture p;
  const RECT view{0, 0, 600, 400};
  ASSERT_TRUE(draw(p.dc, &view, &r));
  // Every picture is 400 x 200, centred 20 pixels right of the view's centre: picture (px, py)
  // lands at (px + 120, py + 100).
  auto at = [&](int px, int py) { return p.At(px + 120, py + 100); };
  EXPECT_EQ(at(2, 2), RGB(255, 255, 255));            // nothing drawn there
  EXPECT_EQ(at(100, 70), RGB(200, 214, 232));          // the machine's body
  EXPECT_EQ(at(100, 126), RGB(255, 140, 0));           // the selected tray 2, highlighted
  EXPECT_EQ(at(100, 106), RGB(224, 226, 230));         // tray 1 as it is
  EXPECT_EQ(at(100, 170), RGB(224, 226, 230));         // the feed unit's first tray
  EXPECT_EQ(at(165, 120), RGB(224, 226, 230));         // the machine's own exit tray
  // The machine's name, in bold at the top-left corner (the model offers two machines).
  bool ink = false;
  for (int y = 4; y < 20; ++y)
    for (int x = 4; x < 60; ++x) ink = ink || p.At(x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(ink);
}

TEST_F(PrinterView, NoMachineNameWhenTheModelHasOneMachine) {
  Options o;
  PrinterViewRequest r = Request(o);
  // A table whose machine option has a single value.
  std::vector<DeviceOptionRow> rows(o.Table(), o.Table() + 12);
  OptionRowS144 single[2] = {};
  single[0].head.rowSize = sizeof(OptionRowS144);
  strcpy(single[0].head.key, "OpMachine1");
  single[0].name[0] = u'M';
  rows[0].values = single;
  r.pDeviceOptions = rows.data();
  Picture p;
  const RECT view{0, 0, 600, 400};
  ASSERT_TRUE(draw(p.dc, &view, &r));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(p.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

TEST_F(PrinterView, TheLogoDrawsNothingWithoutItsPictures) {
  typedef BOOL (*LogoFn)(HDC, HWND, LPVOID, LONG);
  auto logo = lib.Get<LogoFn>("DrawLogoImage");
  ASSERT_NE(logo, nullptr);
  Picture p;
  EXPECT_FALSE(logo(p.dc, nullptr, nullptr, 6));
  EXPECT_EQ(p.At(10, 10), RGB(0, 0, 0));  // the fresh bitmap, untouched
}

}  // namespace
