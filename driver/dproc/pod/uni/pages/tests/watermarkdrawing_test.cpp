// The watermark picture: the tenth-degree and whole-degree tables at the values their rules give,
// the page sizes, the turned points, frames and tile grids, the fitted page, the colours, and the
// picture itself drawn into a control (also through the palette of a 256-colour display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "qxvdisplay.h"
#include "watermarkdrawinfo.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Takes the watermark drawing from its lookup tables up to finished pixels. The table, geometry
// and colour cases call one function at a time and compare it with fixed numbers. The picture
// cases share a fixture that installs a model record, fills a settings block and creates a dialog
// with an owner-drawn control. Such a test edits the record through Mark(), calls Draw() and
// compares the captured copies. Draw() also stores the page rectangle in picture_, so checks at
// places relative to the page must come after it.
TEST(WatermarkTables, TenthDegreeEntriesHoldTheValueHalfADegreePast) {
  struct Case {
    WORD tenths;
    // Both are in thousandths and peak at 999. The entry for 445 stands for 44.5 + 0.5 = 45
    // degrees, so sine and cosine are both 707. 3600 and 7200 give the entry of 0, and 3601 that
    // of 1, so the argument wraps at a full turn.
    SHORT sine, cosine;
  } cases[] = {
      {0, 8, 999},       {1, 10, 999},       {2, 12, 999},     {3, 13, 999},
      {445, 707, 707},   {895, 999, 0},      {1795, 0, -999},  {2695, -999, 0},
      {3595, 0, 999},    {3600, 8, 999},     {3601, 10, 999},  {7200, 8, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tenths);
    EXPECT_EQ(SinTenthDegree(c.tenths), c.sine);
    EXPECT_EQ(CosTenthDegree(c.tenths), c.cosine);
  }
}

TEST(WatermarkTables, WholeDegreeEntriesRunFromMinus180To180) {
  struct Case {
    int index;
    // In millionths. Index i stands for i - 180 degrees: index 30 is -150 degrees, with cosine
    // -866025 and sine -499999, a hair short of one half. Indexes outside 0 to 360 give the value
    // that both ends of the table share.
    LONG cosine, sine;
  } cases[] = {
      {0, -1000000, 0},        {30, -866025, -499999}, {90, 0, -1000000}, {180, 1000000, 0},
      {270, 0, 1000000},       {330, -866025, 499999}, {360, -1000000, 0},
      {-5, -1000000, 0},       {999, -1000000, 0},  // cut into the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(WholeDegreeCos(c.index), c.cosine);
    EXPECT_EQ(WholeDegreeSin(c.index), c.sine);
  }
}

TEST(WatermarkGeometry, PageSizesInHundredthsOfAnInchAndPoints) {
  struct Case {
    BOOL portrait;
    LONG first, second;
    // The page comes in as tenths of a millimetre. 2100 is 8.268 inches, which gives 827
    // hundredths after rounding and 595 points after cutting 595.3; 2970 gives 841.9 points, cut
    // to 841.
    LONG width, height, inchW, inchH, pointsW, pointsH;
  } cases[] = {
      {TRUE, 2100, 2970, 2100, 2970, 827, 1169, 595, 841},   // A4
      {FALSE, 2100, 2970, 2970, 2100, 1169, 827, 841, 595},  // A4 turned
      {TRUE, 2159, 2794, 2159, 2794, 850, 1100, 612, 792},   // letter
      {TRUE, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    WatermarkDrawInfo info{};
    // Starts at a value other than 0 so that the check below proves the call resets the origin.
    info.originX = 5;
    SetWatermarkDrawPage(&info, c.portrait, c.first, c.second);
    EXPECT_EQ(info.originX, 0);
    EXPECT_EQ(info.pageWidth, c.width);
    EXPECT_EQ(info.pageHeight, c.height);
    EXPECT_EQ(info.widthInch100, c.inchW);
    EXPECT_EQ(info.heightInch100, c.inchH);
    EXPECT_EQ(info.pagePoints.right, c.pointsW);
    EXPECT_EQ(info.pagePoints.bottom, c.pointsH);
  }
  SetWatermarkDrawPage(nullptr, TRUE, 1, 2);  // nothing happens
}

TEST(WatermarkGeometry, PointsTurnCounterClockwiseOnAPageWithYDown) {
  struct Case {
    LONG degrees;
    // The offset is cut to whole units before it is applied, which explains the 30 degree row: 100
    // x 0.866025 gives 86 and x 186, while 100 x 0.499999 gives 49 and y 50 - 49 = 1, not 0.
    POINT point, expected;
  } cases[] = {
      {0, {110, 50}, {110, 50}},   {90, {110, 50}, {100, 40}},  {-90, {110, 50}, {100, 60}},
      {180, {110, 50}, {90, 50}},  {-180, {110, 50}, {90, 50}}, {30, {200, 50}, {186, 1}},
      {540, {110, 50}, {90, 50}},  // beyond the range: taken modulo a turn
  };
  const POINT centre{100, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const POINT got = RotatePointByDegrees(centre, c.degrees, c.point);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
  }
}

TEST(WatermarkGeometry, FramesAreEllipsesOrRectanglesWithTheHalfHeightAsTheLeastHalfWidth) {
  // With the third argument TRUE the 40 has no effect: 0.65 x 100 = 65. With it FALSE, half of the
  // 40 is added or, when the last argument is FALSE too, taken away: 0.65 x 80 = 52.
  EXPECT_EQ(ScaleFrameExtent(100, 40, TRUE, TRUE), 65);
  EXPECT_EQ(ScaleFrameExtent(100, 40, FALSE, TRUE), 78);  // 0.65 x 120
  EXPECT_EQ(ScaleFrameExtent(100, 40, FALSE, FALSE), 52);

  // Large enough for the circle, the longest outline; a square fills only the first five entries.
  POINT points[kWatermarkFramePoints] = {};
  const POINT centre{300, 400};
  // A square frame at angle 0: half width trunc(0.65 x (w + s/4)), half height trunc(0.65 x (h + s/4)).
  ASSERT_EQ(PlanWatermarkFrame(3, centre, 100, 20, 40, 0, points), 5);
  // Half width 0.65 x 110 = 71.5, cut to 71, and half height 0.65 x 30 = 19.5, cut to 19. The
  // corners run from the bottom left (y grows downwards) to bottom right, top right and top left,
  // and the first is repeated to close the line.
  const POINT rect[5] = {{229, 419}, {371, 419}, {371, 381}, {229, 381}, {229, 419}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(points[i].x, rect[i].x) << i;
    EXPECT_EQ(points[i].y, rect[i].y) << i;
  }
  // A narrow text: the half width grows to the half height.
  ASSERT_EQ(PlanWatermarkFrame(3, centre, 10, 40, 0, 0, points), 5);
  // Entry 1 is the bottom right corner, so its distance from the centre is both half extents. The
  // width alone would give 0.65 x 10, cut to 6; the height gives 0.65 x 40 = 26, and that is used
  // for both.
  EXPECT_EQ(points[1].x - centre.x, 26);
  EXPECT_EQ(points[1].y - centre.y, 26);
  // A circle: 361 points from the right end round and back; the ellipse's vertical extent has s/6.
  ASSERT_EQ(PlanWatermarkFrame(2, centre, 100, 20, 60, 0, points), kWatermarkFramePoints);
  // 0.65 x 115 = 74.75 is cut to 74 and 0.65 x 30 = 19.5 to 19.
  const LONG rx = static_cast<LONG>(0.65 * (100 + 60 / 4)), ry = static_cast<LONG>(0.65 * (20 + 60 / 6));
  EXPECT_EQ(points[0].x, centre.x + rx);
  EXPECT_EQ(points[0].y, centre.y);
  // The index counts degrees along the ellipse, and unturned it runs downwards first: entry 90 is
  // the lowest point.
  EXPECT_EQ(points[90].x, centre.x);
  EXPECT_EQ(points[90].y, centre.y + ry);
  EXPECT_EQ(points[360].x, points[0].x);
  EXPECT_EQ(points[360].y, points[0].y);
  // Turned by 90 degrees the right end goes to the top.
  PlanWatermarkFrame(2, centre, 100, 20, 60, 90, points);
  EXPECT_EQ(points[0].x, centre.x);
  EXPECT_EQ(points[0].y, centre.y - rx);
  // Only kinds 2 and 3 have an outline; for these others the count of 0 tells the caller that
  // there is no line to draw.
  for (LONG frame : {0, 1, 4}) EXPECT_EQ(PlanWatermarkFrame(frame, centre, 100, 20, 60, 0, points), 0) << frame;
}

TEST(WatermarkGeometry, TileGridsPassThroughTheShiftedCentreAndCoverThePage) {
  const LONG W = 595, H = 841;
  struct Case {
    // x and y are shifts in hundredths of a tile step, not page units.
    LONG frame, degrees, x, y;
  } cases[] = {{1, 0, 0, 0}, {1, 30, 0, 0}, {3, 0, 50, 0}, {2, -45, -30, 70}, {1, 0, 100, -100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << c.degrees << " " << c.x << " " << c.y);
    const WatermarkTileGrid g = PlanWatermarkTiles(120, 30, 40, c.frame, c.degrees, c.x, c.y, W, H);
    // The steps divide in the remainders below, so the case stops here if one is not positive.
    ASSERT_GT(g.stepX, 20);
    ASSERT_GT(g.stepY, 20);
    // The first tile must start at or before the page edge, but by less than one step. A larger x0
    // or y0 would leave a bare strip, a smaller one would add tiles wholly outside the page.
    EXPECT_LE(g.x0, 0);
    EXPECT_LE(g.y0, 0);
    EXPECT_GT(g.x0, -g.stepX);
    EXPECT_GT(g.y0, -g.stepY);
    // A positive y shift moves the grid up, hence the minus on a page whose y grows downwards.
    const LONG cx = W / 2 + g.stepX * c.x / 100, cy = H / 2 - g.stepY * c.y / 100;
    // The remainder of a negative number is negative in C++, so the step is added and the
    // remainder taken again to bring the result into 0 to step - 1.
    EXPECT_EQ(((cx - g.x0) % g.stepX + g.stepX) % g.stepX, 0);
    EXPECT_EQ(((cy - g.y0) % g.stepY + g.stepY) % g.stepY, 0);
  }
  // Without a frame and unturned the steps are the text's extent plus 20 (the half width is at
  // least the half height; the half height stays).
  const WatermarkTileGrid plain = PlanWatermarkTiles(120, 30, 40, 1, 0, 0, 0, W, H);
  // 120 + 20 = 140 across and 30 + 20 = 50 down; the font size of 40 adds nothing when there is no
  // frame.
  EXPECT_EQ(plain.stepX, 140);
  EXPECT_EQ(plain.stepY, 50);
  const WatermarkTileGrid narrow = PlanWatermarkTiles(10, 40, 0, 1, 0, 0, 0, W, H);
  // The width of 10 is raised to the height of 40 before the gap of 20 is added, so both steps are
  // 60.
  EXPECT_EQ(narrow.stepX, 60);
  EXPECT_EQ(narrow.stepY, 60);
  // Position 50 moves the grid right by half a step.
  const WatermarkTileGrid moved = PlanWatermarkTiles(120, 30, 40, 1, 0, 50, 0, W, H);
  // The start is kept within one step left of the page, so a shift of 70 may show as +70 or as
  // -70. Both become 70 here, half of the step of 140.
  EXPECT_EQ(((moved.x0 - plain.x0) % plain.stepX + plain.stepX) % plain.stepX, plain.stepX / 2);
}

TEST(WatermarkGeometry, ThePageFitsEightTenthsOfThePreviewCentred) {
  struct Case {
    LONG width, height;
    // For a client of 250 x 250 the box is 200 x 200. A 1000 x 2000 page then becomes 100 x 200,
    // and centring on 125 gives 75 to 175 across and 25 to 225 down.
    RECT client, expected;
  } cases[] = {
      {1000, 2000, {0, 0, 250, 250}, {75, 25, 175, 225}},  // taller: by the height
      {2000, 1000, {0, 0, 250, 250}, {25, 75, 225, 175}},  // wider: by the width
      {1000, 1000, {0, 0, 250, 300}, {25, 50, 225, 250}},  // square: by the width
      {1000, 2000, {0, 0, 1, 1}, {0, 0, 0, 0}},             // too small: a point
  };
  for (const Case& c : cases) {
    WatermarkDrawInfo info{};
    info.pageWidth = c.width;
    info.pageHeight = c.height;
    const RECT got = FitPageInPreview(info, c.client);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
  }
}

// A settings block with every byte 0, so that a test sets just the fields it depends on.
std::unique_ptr<DocDMode> Doc() {
  auto doc = std::make_unique<DocDMode>();
  std::memset(doc.get(), 0, sizeof *doc);
  return doc;
}

TEST(WatermarkColours, LightenedBehindTheContentGreyWithoutColour) {
  FeatureRecord colourModel{}, monoModel{};
  // 1 lets the watermark keep its colour, 2 makes it grey; the last row shows that a null model
  // counts as grey as well.
  colourModel.WatermarkColor = 1;
  monoModel.WatermarkColor = 2;
  auto doc = Doc();
  const COLORREF red = RGB(255, 0, 0);
  // Grey is 30 % red, 59 % green and 11 % blue in whole numbers: pure red gives 7650 / 100 = 76.
  // The second value is the grey of the lightened red, 16310 / 100 = 163, so lightening comes
  // before the change to grey.
  const int greyRed = 30 * 255 / 100, greyLight = (30 * 252 + 59 * 125 + 11 * 125) / 100;
  struct Case {
    const FeatureRecord* model;
    BYTE background, colourMode;
    COLORREF expected;
  } cases[] = {
      {&colourModel, 0, COLOR_MODE_FULL_COLOR, red},
      {&colourModel, 1, COLOR_MODE_FULL_COLOR, RGB(252, 125, 125)},
      {&colourModel, 0, COLOR_MODE_GRAYSCALE, RGB(greyRed, greyRed, greyRed)},
      {&monoModel, 0, COLOR_MODE_FULL_COLOR, RGB(greyRed, greyRed, greyRed)},
      {&monoModel, 1, COLOR_MODE_FULL_COLOR, RGB(greyLight, greyLight, greyLight)},
      {nullptr, 0, COLOR_MODE_FULL_COLOR, RGB(greyRed, greyRed, greyRed)},
  };
  for (const Case& c : cases) {
    doc->WmkInfo_bBkGrnd = c.background;
    doc->nColorMode = c.colourMode;
    EXPECT_EQ(GetWatermarkPrintColour(red, *doc, c.model), c.expected)
        << int(c.background) << " " << int(c.colourMode);
  }
}

TEST(WatermarkColours, CornerMarksFollowTheOverlayOfTheModelsDialogType) {
  auto doc = Doc();
  struct Case {
    // Types 0 and 1 go by bOverlay, type 2 by nOverlay_Switch_op alone, where just the two print
    // values count. The row {2, 1, 0} has bOverlay set and still expects no marks; type 3 expects
    // none with both fields set.
    LONG type;
    BYTE overlay, overlaySwitch;
    BOOL marked;
  } cases[] = {
      {0, 1, 0, TRUE},  {1, 1, 0, TRUE},  {1, 0, 2, FALSE}, {2, 1, 0, FALSE},
      {2, 0, OVERLAY_HOST_PRINT, TRUE},   {2, 0, OVERLAY_DEVICE_PRINT, TRUE},
      {2, 0, OVERLAY_HOST_CREATE, FALSE}, {3, 1, 2, FALSE},
  };
  for (const Case& c : cases) {
    FeatureRecord model{};
    model.Overlay_DlgType = c.type;
    doc->bOverlay = c.overlay;
    doc->nOverlay_Switch_op = c.overlaySwitch;
    EXPECT_EQ(WatermarkPictureShowsOverlay(*doc, &model), c.marked)
        << c.type << " " << int(c.overlay) << " " << int(c.overlaySwitch);
  }
}

// ---- the picture ----

struct Picture {
  // Rows follow each other from the top, so a pixel lies at y * width + x. At() needs x and y
  // inside the picture.
  std::vector<COLORREF> pixels;
  int width = 0, height = 0;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Picture& o) const { return pixels == o.pixels; }
  int Count(COLORREF colour) const {
    int n = 0;
    // Counts exact matches only, so the blended pixels at smoothed text edges are left out.
    for (COLORREF p : pixels) n += p == colour;
    return n;
  }
  // Pixels whose red stands out, smoothed text edges included.
  int Reddish() const {
    int n = 0;
    for (COLORREF p : pixels) n += GetRValue(p) >= 128 && GetGValue(p) < 128 && GetBValue(p) < 128;
    return n;
  }
};

// The context's pixels in one copy (a pixel at a time would copy the whole surface each time).
Picture Capture(HDC dc, int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  BITMAPINFO bits{};
  bits.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bits.bmiHeader.biWidth = width;
  // A negative height makes the bitmap start with its top row, the order that Picture::At()
  // expects.
  bits.bmiHeader.biHeight = -height;
  bits.bmiHeader.biPlanes = 1;
  bits.bmiHeader.biBitCount = 32;
  bits.bmiHeader.biCompression = BI_RGB;
  // Receives the address of the bitmap's own memory. It is valid only until the bitmap is deleted,
  // so the pixels are copied out before the clean-up.
  void* pixels = nullptr;
  HBITMAP copy = CreateDIBSection(dc, &bits, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // GDI may hold drawing calls back in a batch; they must be finished before the memory is read
  // directly.
  GdiFlush();
  const auto* quads = static_cast<const RGBQUAD*>(pixels);
  // The bitmap stores blue first, so each pixel is rebuilt as a COLORREF. If the bitmap could not
  // be created the picture stays empty.
  for (int i = 0; quads && i < width * height; ++i) p.pixels.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(copy);
  return p;
}

// Gives each test a fresh settings block, dialog and model: a 72 point red text without a frame on
// a model that prints colour. Tests change one thing at a time from there.
class WatermarkPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.WatermarkColor = 1;
    model_.Overlay_DlgType = 1;
    // Hands over the address of model_, not a finished setting: the grey test changes the record
    // between two draws and expects the second to follow it.
    UseDialogModel(&model_, nullptr, nullptr);
    doc_ = Doc();
    doc_->nColorMode = COLOR_MODE_FULL_COLOR;
    // The watermark record is laid over the bytes of WmkInfo_szKey in the settings block; Mark()
    // gives the same view.
    WatermarkRecord& w = *reinterpret_cast<WatermarkRecord*>(doc_->WmkInfo_szKey);
    const std::u16string text = u"CONFIDENTIAL", face = u"Arial";
    // The added 1 copies the terminating zero as well; a character takes 2 bytes.
    std::memcpy(w.szWmkStr, text.c_str(), (text.size() + 1) * 2);
    std::memcpy(w.szFontName, face.c_str(), (face.size() + 1) * 2);
    w.nStyle = 3;
    w.wSize = 72;
    w.crColor = static_cast<LONG>(RGB(255, 0, 0));
    w.wFrame = 1;
    dialog_ = CreateWindowExW(0, u"Static", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 300, 380, nullptr, nullptr,
                              nullptr, nullptr);
    // For a child window the menu argument is its identifier, by which GetDlgItem finds the
    // control.
    CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 20, 20, 240, 320, dialog_,
                    reinterpret_cast<HMENU>(1693), nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    // The model is taken out of use here because model_ goes away with the fixture.
    UseDialogModel(nullptr, nullptr, nullptr);
  }
  WatermarkRecord& Mark() { return *reinterpret_cast<WatermarkRecord*>(doc_->WmkInfo_szKey); }

  // Plans the page and text anew on every call, so changes made through Mark() since the last draw
  // take effect. It draws into the control, copies the result and, given a file name, also writes
  // a PNG when QXV_TEST_PNG_DIR is set.
  Picture Draw(const char* png = nullptr) {
    WatermarkDrawInfo info{};
    SetWatermarkDrawPage(&info, TRUE, 2100, 2970);
    BuildWatermarkDrawInfo(&info, Mark());
    EXPECT_TRUE(DrawWatermarkPreview(&info, dialog_, 1693, doc_.get(), nullptr));
    HWND control = GetDlgItem(dialog_, 1693);
    HDC dc = GetDC(control);
    Picture p = Capture(dc, 240, 320);
    EXPECT_EQ(p.At(10, 10), GetPixel(dc, 10, 10) & 0xFFFFFF);  // the copy is the control's picture
    if (png)
      if (const char* dir = std::getenv("QXV_TEST_PNG_DIR")) QxvWriteDCToPng(dc, (std::string(dir) + "/" + png).c_str());
    ReleaseDC(control, dc);
    picture_ = info.picture;
    return p;
  }

  FeatureRecord model_{};
  std::unique_ptr<DocDMode> doc_;
  HWND dialog_ = nullptr;
  RECT picture_{};
};

TEST_F(WatermarkPicture, ThePageIsOutlinedAndTheTextDrawnInItsColour) {
  const Picture p = Draw("wm_single.png");
  // The page fills 8/10 of the control's height, centred; its outline is black.
  EXPECT_NEAR(picture_.bottom - picture_.top, 256, 1);
  EXPECT_EQ(p.At((picture_.left + picture_.right) / 2, picture_.top), RGB(0, 0, 0));
  EXPECT_EQ(p.At(picture_.left, (picture_.top + picture_.bottom) / 2), RGB(0, 0, 0));
  EXPECT_GT(p.Count(RGB(255, 0, 0)), 20);
  // Outside the page there is only the white ground and the sunken frame.
  EXPECT_EQ(p.At(picture_.left - 3, picture_.top - 3), RGB(255, 255, 255));
}

TEST_F(WatermarkPicture, AHandedOverContextGetsTheSamePictureAsTheControl) {
  const Picture onControl = Draw();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen context because a new memory context holds a monochrome bitmap, and a
  // bitmap compatible with that would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 240, 320);
  HGDIOBJ old = SelectObject(memory, bitmap);
  ReleaseDC(nullptr, screen);
  WatermarkDrawInfo info{};
  SetWatermarkDrawPage(&info, TRUE, 2100, 2970);
  BuildWatermarkDrawInfo(&info, Mark());
  EXPECT_TRUE(DrawWatermarkPreview(&info, dialog_, 1693, doc_.get(), nullptr, memory));
  const Picture handed = Capture(memory, 240, 320);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EXPECT_TRUE(handed == onControl);
}

TEST_F(WatermarkPicture, AnglesPlusAndMinus180DrawTheSame) {
  Mark().nAngle = 180;
  const Picture plus = Draw("wm_angle_180.png");
  Mark().nAngle = -180;
  const Picture minus = Draw("wm_angle_-180.png");
  EXPECT_TRUE(plus == minus);
  Mark().nAngle = 0;
  // Shows that the angle matters at all; otherwise the equality above would also hold if it were
  // ignored.
  EXPECT_FALSE(Draw() == plus);
}

TEST_F(WatermarkPicture, FramesAddTheirLinesAndRepeatingFillsThePage) {
  const Picture none = Draw("wm_frame_1.png");
  Mark().wFrame = 2;
  const Picture circle = Draw("wm_frame_2.png");
  Mark().wFrame = 3;
  Mark().nAngle = 30;
  const Picture square = Draw("wm_frame_3.png");
  EXPECT_GT(circle.Count(RGB(255, 0, 0)), none.Count(RGB(255, 0, 0)));
  EXPECT_GT(square.Count(RGB(255, 0, 0)), none.Count(RGB(255, 0, 0)));
  Mark().wFrame = 1;
  Mark().nAngle = 0;
  // At 20 points a single text leaves most of the page free for repeats. Strokes this thin are
  // largely smoothed, so the comparison below counts reddish pixels and not exact red.
  Mark().wSize = 20;
  const Picture one = Draw();
  doc_->WmkInfo_bMultiStamp = 1;
  const Picture tiles = Draw("wm_tiles.png");
  ASSERT_GT(one.Reddish(), 0);
  EXPECT_GT(tiles.Reddish(), 4 * one.Reddish());
}

TEST_F(WatermarkPicture, GreyModelsDrawTextAndCornerMarksInGrey) {
  doc_->bOverlay = 1;
  const Picture colour = Draw();
  // The corner marks: black strokes 8 pixels below the top edge, from 5 to 17 pixels in.
  EXPECT_EQ(colour.At(picture_.left + 10, picture_.top + 8), RGB(0, 0, 0));
  // The document stays in full colour, so the grey must come from the model alone.
  model_.WatermarkColor = 2;
  const Picture grey = Draw("wm_mono.png");
  EXPECT_EQ(grey.At(picture_.left + 10, picture_.top + 8), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(grey.Count(RGB(255, 0, 0)), 0);
  const int g = 30 * 255 / 100;
  EXPECT_GT(grey.Count(RGB(g, g, g)), 20);
}

TEST_F(WatermarkPicture, A256ColourDisplayShowsTheSamePictureThroughItsOwnPalette) {
  const Picture trueColour = Draw();
  // The call returns the former depth, which is put back before the checks so that a failure does
  // not leave it changed.
  const int before = QxvSetDisplayBitsPerPixel(8);
  const Picture palette = Draw("wm_palette.png");
  QxvSetDisplayBitsPerPixel(before);
  EXPECT_TRUE(trueColour == palette);
  // Two pictures without any text would be equal too; this rules that out.
  EXPECT_GT(palette.Count(RGB(255, 0, 0)), 20);
}

}  // namespace
