// The shared overlay folder's acceptance and status line, and the device overlay list's stored
// order and column sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devoverlaylist.h"
#include "docsheet.h"
#include "qxvroot.h"
#include "sharedfolder.h"
#include "wingdi.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

std::vector<LONG> Normalised(const std::vector<LONG>& stored) {
  LONG order[kDeviceOverlayOrderCount] = {};
  NormaliseDeviceOverlayOrder(stored.empty() ? nullptr : stored.data(), static_cast<int>(stored.size()), order);
  return std::vector<LONG>(order, order + kDeviceOverlayOrderCount);
}

std::vector<LONG> Ascending(LONG from, LONG to) {
  std::vector<LONG> v;
  for (LONG n = from; n <= to; ++n) v.push_back(n);
  return v;
}

std::vector<LONG> Join(std::vector<LONG> a, const std::vector<LONG>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DeviceOverlayOrder, StoredNumbersKeepTheirPlaceAndMissingOnesFollowAscending) {
  struct Case {
    const char* what;
    std::vector<LONG> stored;
    std::vector<LONG> expected;
  };
  std::vector<LONG> reversed = Ascending(1, 100);
  std::reverse(reversed.begin(), reversed.end());
  const Case cases[] = {
      {"nothing stored", {}, Ascending(1, 100)},
      {"a whole order", reversed, reversed},
      {"a short order", {7, 3}, Join({7, 3}, Join(Join(Ascending(1, 2), Ascending(4, 6)), Ascending(8, 100)))},
      {"out of range and repeated numbers", {0, 5, 101, -3, 5, 2},
       Join({5, 2}, Join(Join({1}, Ascending(3, 4)), Ascending(6, 100)))},
      {"a late valid number after invalid ones", {200, 200, 200, 100}, Join({100}, Ascending(1, 99))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Normalised(c.stored), c.expected);
  }
}

TEST(DeviceOverlayOrder, MoreThanAHundredStoredNumbersStillGiveEachNumberOnce) {
  std::vector<LONG> stored = Ascending(1, 100);
  stored.insert(stored.begin(), 42);  // 101 numbers: the repeat is dropped, 100 is not lost
  const std::vector<LONG> got = Normalised(stored);
  EXPECT_EQ(got.front(), 42);
  EXPECT_EQ(got.back(), 100);
  std::vector<LONG> sorted = got;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Ascending(1, 100));
}

TEST(DeviceOverlayOrder, WithoutAPrinterTheOrderIsAscendingAndNothingIsSaved) {
  LONG order[kDeviceOverlayOrderCount] = {};
  LoadDeviceOverlayOrder(nullptr, order);
  EXPECT_EQ(std::vector<LONG>(order, order + kDeviceOverlayOrderCount), Ascending(1, 100));
  EXPECT_FALSE(SaveDeviceOverlayOrder(nullptr, order));
}

std::vector<int> Sorted(const std::vector<DeviceOverlayRowTexts>& rows, int direction) {
  std::vector<int> order(rows.size());
  SortDeviceOverlayRows(rows.data(), static_cast<int>(rows.size()), direction, order.data());
  return order;
}

TEST(DeviceOverlayRows, AClickCyclesAscendingDescendingAndTheStartOrder) {
  // Row texts in the clicked column, the row's overlay number and its place at dialog start.
  const std::vector<DeviceOverlayRowTexts> rows = {
      {u"Memo", u"3", 2}, {u"Letter", u"1", 0}, {u"Memo", u"2", 3}, {u"", u"4", 1}, {u"Invoice", u"5", 4},
  };
  struct Case {
    int direction;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, {3, 4, 1, 2, 0}},  // empty first; the two "Memo" rows by number ascending
      {2, {2, 0, 1, 4, 3}},  // descending, ties still by number ascending
      {0, {1, 3, 0, 2, 4}},  // back to the order the dialog started with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    EXPECT_EQ(Sorted(rows, c.direction), c.expected);
  }
}

// The folder under test as the dialog sees it and where it lives on the host.
struct SharedFolder {
  DialogModelRecord model;
  DevOption dev{};
  SharedFolder() {
    model.record->Overlay_Shared = 1;
    dev.nUseServerForm = 1;
  }
  int Refusal(const std::u16string& folder) {
    std::memset(dev.szServerFormFolder, 0, sizeof dev.szServerFormFolder);
    lstrcpynW(reinterpret_cast<WCHAR*>(dev.szServerFormFolder), folder.c_str(), 260);
    return SharedFolderRefusal(&dev);
  }
  static std::string Host(const std::u16string& windowsPath) { return QxvHostPath(windowsPath.c_str()); }
};

TEST(SharedOverlayFolder, OnlyAReadableWritableNetworkFolderIsAccepted) {
  SharedFolder f;
  fs::create_directories(SharedFolder::Host(u"\\\\forms\\shared"));
  struct Case {
    const char16_t* folder;
    int refusal;
  };
  const Case cases[] = {
      {u"", 271},                     // nothing typed
      {u"C:\\forms", 297},            // a drive letter, not a network path
      {u"\\forms\\shared", 297},      // one backslash only
      {u"\\\\", 297},                 // too short to name a server
      {u"\\\\forms\\missing", 271},   // a network path that cannot be read
      {u"\\\\forms\\shared", 0},      // readable and writable
      {u"\\\\forms\\shared\\", 0},    // the closing backslash changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.folder));
    EXPECT_EQ(f.Refusal(c.folder), c.refusal);
  }
  EXPECT_EQ(SharedFolderRefusal(nullptr), 271);
}

TEST(SharedOverlayFolder, TheFolderWithItsClosingBackslashMustStayBelow248Characters) {
  SharedFolder f;
  const std::u16string base = u"\\\\forms\\long\\";
  // 247 characters need a closing backslash (248): refused; 246 fit; 247 ending in one fit too.
  const std::u16string fits(base + std::u16string(246 - base.size(), u'a'));
  const std::u16string tooLong(base + std::u16string(247 - base.size(), u'b'));
  const std::u16string closed(base + std::u16string(246 - base.size(), u'c') + u"\\");
  for (const std::u16string* folder : {&fits, &tooLong, &closed}) fs::create_directories(SharedFolder::Host(*folder));
  ASSERT_EQ(fits.size(), 246u);
  ASSERT_EQ(tooLong.size(), 247u);
  ASSERT_EQ(closed.size(), 247u);
  EXPECT_EQ(f.Refusal(fits), 0);
  EXPECT_EQ(f.Refusal(tooLong), 271);
  EXPECT_EQ(f.Refusal(closed), 0);
}

TEST(SharedOverlayFolder, TheStateIsCheckedAgainOnEveryRefusalQuestion) {
  SharedFolder f;
  const std::u16string folder = u"\\\\forms\\comes-and-goes";
  fs::remove_all(SharedFolder::Host(folder));
  EXPECT_EQ(f.Refusal(folder), 271);
  EXPECT_EQ(f.dev.nServerFormFolderState, 0);
  fs::create_directories(SharedFolder::Host(folder));
  EXPECT_EQ(f.Refusal(folder), 0);
  EXPECT_EQ(f.dev.nServerFormFolderState, 17);
}

int Width(HDC dc, const std::u16string& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

TEST(SharedOverlayFolderStatus, LongPathsAreCutBelow420PixelsAndMarked) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const std::u16string shortPath = u"\\\\forms\\shared";
  std::u16string longPath = u"\\\\forms\\";
  while (Width(dc, longPath) < 600) longPath += u"folder\\";
  ReleaseDC(nullptr, dc);

  WCHAR text[MAX_PATH + 4] = {};
  lstrcpynW(text, shortPath.c_str(), MAX_PATH + 4);
  FitSharedFolderStatus(nullptr, text, MAX_PATH + 4);
  EXPECT_EQ(std::u16string(text), shortPath);

  lstrcpynW(text, longPath.c_str(), MAX_PATH + 4);
  FitSharedFolderStatus(nullptr, text, MAX_PATH + 4);
  const std::u16string cut(text);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  const std::u16string kept = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(longPath.compare(0, kept.size(), kept), 0);  // characters go from the end only
  dc = GetDC(nullptr);
  EXPECT_LT(Width(dc, kept), 420);
  EXPECT_GE(Width(dc, longPath.substr(0, kept.size() + 1)), 420);  // no more than needed goes
  ReleaseDC(nullptr, dc);
}

}  // namespace
