// The busy window's animation 11141 as the animation control plays it: the frames advance at the
// animation's rate, the sheet is seen travelling from the computer to the printer, a pass ends by
// itself, and damaged copies of the animation are refused without a frame drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "qxvui.h"
#include "windowpicture.h"
#include "windows.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

constexpr int kId = 3166;
constexpr COLORREF kWhite = RGB(255, 255, 255);
std::vector<int> g_codes;

HBRUSH g_staticBrush = nullptr;  // what the host answers WM_CTLCOLORSTATIC with, when set

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && LOWORD(wp) == kId) g_codes.push_back(HIWORD(wp));
  if (m == WM_CTLCOLORSTATIC && g_staticBrush) return reinterpret_cast<LRESULT>(g_staticBrush);
  return DefWindowProcW(h, m, wp, lp);
}

HMODULE Pictures() {
  static HMODULE lib = LoadLibraryW(u"QXVUIRES.DLL");
  return lib;
}

std::vector<uint8_t> AnimationBytes() {
  HRSRC r = FindResourceW(Pictures(), MAKEINTRESOURCEW(11141), u"AVI");
  if (!r) return {};
  const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(Pictures(), r)));
  return std::vector<uint8_t>(p, p + SizeofResource(Pictures(), r));
}

// The offset of the first chunk or list of that four-character code.
size_t Find(const std::vector<uint8_t>& b, const char* fourcc) {
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, fourcc, 4) == 0) return i;
  return std::string::npos;
}

struct Animation : ::testing::Test {
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"AnimationHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
  }
  void SetUp() override {
    ASSERT_NE(Pictures(), nullptr);
    host = CreateWindowExW(0, u"AnimationHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(host, nullptr);
    g_codes.clear();
  }
  void TearDown() override {
    DestroyWindow(host);
    qxvui::RunUntilIdle();
  }
  HWND Make(DWORD style, int w = 120, int h = 60) {
    return CreateWindowExW(0, ANIMATE_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, host,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kId)), nullptr, nullptr);
  }
  // The white of the sheet in the strip of the animation between x0 and x1 (frame coordinates).
  int SheetWhite(const WindowPicture& p, int left, int top, int x0, int x1) {
    return p.Count(left + x0, top, left + x1, top + 40, kWhite);
  }
  HWND host = nullptr;
};

TEST_F(Animation, SheetTravelsToThePrinterAtTheAnimationsRate) {
  HWND an = Make(ACS_CENTER);
  ASSERT_TRUE(Animate_OpenEx(an, Pictures(), MAKEINTRESOURCEW(11141)));
  // Centred in 120x60: the 96x40 frames start at (12, 10) of the control, (22, 20) of the host.
  const int left = 22, top = 20;
  qxvui::RunUntilIdle();
  WindowPicture first = SnapWindow(host, "animation-first");
  EXPECT_GT(SheetWhite(first, left, top, 22, 36), 100);  // the sheet beside the computer
  EXPECT_EQ(SheetWhite(first, left, top, 60, 96), 0);
  EXPECT_EQ(first.At(left + 2, top + 2), RGB(240, 240, 240));  // the face colour around the pictures

  ASSERT_TRUE(Animate_Play(an, 0, -1, 1));
  EXPECT_TRUE(Animate_IsPlaying(an));
  EXPECT_EQ(g_codes, std::vector<int>{ACN_START});
  qxvui::AdvanceClock(750);  // 7 frames of 100 ms
  WindowPicture middle = SnapWindow(host, "animation-middle");
  EXPECT_GT(SheetWhite(middle, left, top, 40, 60), 100);
  EXPECT_EQ(SheetWhite(middle, left, top, 22, 30), 0);

  qxvui::AdvanceClock(1000);  // past the 16th frame: one pass ends by itself
  EXPECT_FALSE(Animate_IsPlaying(an));
  EXPECT_EQ(g_codes, (std::vector<int>{ACN_START, ACN_STOP}));
  WindowPicture last = SnapWindow(host, "animation-last");
  EXPECT_GT(SheetWhite(last, left, top, 76, 90), 100);  // in the printer's slot, where it stays
  EXPECT_EQ(SheetWhite(last, left, top, 22, 70), 0);
}

TEST_F(Animation, RepeatsUntilStoppedAndSeeksWithoutPlaying) {
  HWND an = Make(ACS_CENTER);
  EXPECT_TRUE(Animate_Open(an, nullptr));  // closing what is not open
  ASSERT_TRUE(Animate_OpenEx(an, Pictures(), MAKEINTRESOURCEW(11141)));
  ASSERT_TRUE(Animate_Play(an, 0, -1, -1));
  qxvui::AdvanceClock(5000);
  EXPECT_TRUE(Animate_IsPlaying(an));
  EXPECT_TRUE(Animate_Stop(an));
  EXPECT_FALSE(Animate_IsPlaying(an));
  EXPECT_EQ(g_codes, (std::vector<int>{ACN_START, ACN_STOP}));
  g_codes.clear();
  EXPECT_TRUE(Animate_Seek(an, 15));
  EXPECT_FALSE(Animate_IsPlaying(an));
  EXPECT_TRUE(g_codes.empty());
  EXPECT_FALSE(Animate_Play(an, 17, 20, 1));  // a range past the last frame
  EXPECT_TRUE(g_codes.empty());
  // Without ACS_CENTER the control takes the frame size.
  HWND sized = Make(0, 300, 300);
  ASSERT_TRUE(Animate_OpenEx(sized, Pictures(), MAKEINTRESOURCEW(11141)));
  RECT rc;
  GetClientRect(sized, &rc);
  EXPECT_EQ(rc.right, 96);
  EXPECT_EQ(rc.bottom, 40);
}

// Transparent: the frame's background colour (its top-left pixel) takes the parent's background,
// the pictures keep their colours.
TEST_F(Animation, TransparentFramesShowTheParentsBackground) {
  g_staticBrush = CreateSolidBrush(RGB(200, 0, 0));
  HWND an = Make(ACS_CENTER | ACS_TRANSPARENT);
  ASSERT_TRUE(Animate_OpenEx(an, Pictures(), MAKEINTRESOURCEW(11141)));
  qxvui::RunUntilIdle();
  WindowPicture p = SnapWindow(host, "animation-transparent");
  const int left = 22, top = 20;
  EXPECT_EQ(p.At(left + 40, top + 2), RGB(200, 0, 0));   // the face colour of the frame
  EXPECT_EQ(p.At(left + 12, top + 12), RGB(40, 110, 200));  // the computer's screen
  EXPECT_GT(SheetWhite(p, left, top, 22, 36), 100);
  EXPECT_EQ(p.Count(left, top, left + 96, top + 40, RGB(240, 240, 240)), 0);
  DestroyWindow(an);
  DeleteObject(g_staticBrush);
  g_staticBrush = nullptr;
}

// Damaged copies of the animation, written as files and opened by name.
TEST_F(Animation, DamagedCopiesAreRefusedAndDrawNothing) {
  const std::vector<uint8_t> good = AnimationBytes();
  ASSERT_GT(good.size(), 1000u);
  const size_t strf = Find(good, "strf"), movi = Find(good, "movi"), frame = Find(good, "00db");
  ASSERT_NE(strf, std::string::npos);
  ASSERT_NE(movi, std::string::npos);
  ASSERT_NE(frame, std::string::npos);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"cut inside the first frame",
       [&](std::vector<uint8_t>& b) {
         b.resize(frame + 100);
         const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
         std::memcpy(b.data() + 4, &riff, 4);
       }},
      {"RIFF size beyond the file", [](std::vector<uint8_t>& b) { b[7] = 0x7F; }},
      {"run-length compressed frames", [&](std::vector<uint8_t>& b) { b[strf + 8 + 16] = 1; }},
      {"frames of another size", [&](std::vector<uint8_t>& b) { b[strf + 8 + 4] = 97; }},
      {"4 bits a pixel", [&](std::vector<uint8_t>& b) { b[strf + 8 + 14] = 4; }},
      {"no frames", [&](std::vector<uint8_t>& b) { std::memcpy(b.data() + movi, "junk", 4); }},
      {"not an AVI", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "WAVE", 4); }},
      {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }},
  };
  HWND an = Make(ACS_CENTER);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::string path = "damaged-" + std::to_string(getpid()) + ".avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    std::u16string name(path.begin(), path.end());
    EXPECT_FALSE(Animate_Open(an, name.c_str()));
    EXPECT_FALSE(Animate_Play(an, 0, -1, 1));
    std::remove(path.c_str());
  }
  EXPECT_TRUE(g_codes.empty());
  qxvui::RunUntilIdle();
  WindowPicture p = SnapWindow(host, "animation-damaged");
  EXPECT_EQ(p.Count(10, 10, 130, 70, kWhite), 0);  // only the background
  // The undamaged copy opens by file name too.
  const std::string path = "good-" + std::to_string(getpid()) + ".avi";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), (std::streamsize)good.size());
  std::u16string name(path.begin(), path.end());
  EXPECT_TRUE(Animate_Open(an, name.c_str()));
  std::remove(path.c_str());
  EXPECT_FALSE(Animate_OpenEx(an, Pictures(), MAKEINTRESOURCEW(11142)));  // no such animation
}

}  // namespace
