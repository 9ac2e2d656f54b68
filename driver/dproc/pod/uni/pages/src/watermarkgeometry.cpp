// The sine and cosine tables of the watermark pictures and the integer geometry of turned
// texts, their frames and their tiles.
#include <cmath>
#include <cstdlib>

#include "watermarkdrawinfo.h"

namespace {

// One entry more than 3600, so that a full turn of 3600 has its own entry and needs no wrapping.
constexpr int kTenthEntries = 3601;
constexpr int kWholeEntries = 361;
constexpr double kTenthPi = 3.141592;  // the tenth-degree tables were made with this value of pi
constexpr double kFullPi = 3.14159265358979323846;

struct TenthTables {
  SHORT sine[kTenthEntries], cosine[kTenthEntries];
  TenthTables() {
    for (int k = 0; k < kTenthEntries; ++k) {
      // Entry k is taken half a degree further on, at (k + 5) / 10 degrees: sine[0] is 1000 *
      // sin(0.5 degrees) = 8.7, cut to 8.
      const double radians = (k + 5) / 10.0 * kTenthPi / 180.0;
      sine[k] = static_cast<SHORT>(std::trunc(1000.0 * std::sin(radians)));
      cosine[k] = static_cast<SHORT>(std::trunc(1000.0 * std::cos(radians)));
    }
  }
};

struct WholeTables {
  LONG cosine[kWholeEntries], sine[kWholeEntries];
  WholeTables() {
    for (int k = 0; k < kWholeEntries; ++k) {
      // Entry k stands for k - 180 degrees, so 0 degrees is at index 180 and 90 degrees at index
      // 270. Values are in millionths.
      const double radians = (k - 180) * kFullPi / 180.0;
      cosine[k] = static_cast<LONG>(std::trunc(1000000.0 * std::cos(radians)));
      sine[k] = static_cast<LONG>(std::trunc(1000000.0 * std::sin(radians)));
    }
  }
};

// Built on the first call and kept for the life of the module; the language makes this first
// construction happen once even with several threads.
const TenthTables& Tenths() {
  static const TenthTables tables;
  return tables;
}
const WholeTables& Wholes() {
  static const WholeTables tables;
  return tables;
}

// 3600 stays as it is and larger values wrap: 3700 reads entry 100.
int TenthIndex(WORD tenths) { return tenths <= 3600 ? tenths : tenths % 3600; }
// Clamps instead of wrapping, so 400 reads entry 360. The argument is a table index, not an angle.
int WholeIndex(int index) { return index < 0 ? 0 : index >= kWholeEntries ? kWholeEntries - 1 : index; }

// The table index of a turn by whole degrees: (a + 180) mod 360, kept within the table for
// angles outside -180 to 180.
int TurnIndex(LONG degrees) {
  // The remainder keeps the sign of its left side: -270 gives -90, which the next line lifts to
  // 270, the entry of 90 degrees.
  int k = static_cast<int>((degrees + 180) % 360);
  return k < 0 ? k + 360 : k;
}

// The point turned about the origin, then moved to the centre.
POINT TurnAndPlace(POINT centre, int k, LONG px, LONG py) {
  // Cutting the factors to ten-thousandths leaves room for the products in a 32-bit LONG. With y
  // growing downwards a positive angle turns anticlockwise, as a font's escapement does: (10, 0)
  // at 90 degrees lands at (0, -10).
  const LONG c = Wholes().cosine[k] / 100, s = Wholes().sine[k] / 100;
  return POINT{centre.x + (s * py + c * px) / 10000, centre.y + (c * py - s * px) / 10000};
}

}  // namespace

SHORT SinTenthDegree(WORD tenths) { return Tenths().sine[TenthIndex(tenths)]; }
SHORT CosTenthDegree(WORD tenths) { return Tenths().cosine[TenthIndex(tenths)]; }
LONG WholeDegreeCos(int index) { return Wholes().cosine[WholeIndex(index)]; }
LONG WholeDegreeSin(int index) { return Wholes().sine[WholeIndex(index)]; }

POINT RotatePointByDegrees(POINT centre, LONG degrees, POINT point) {
  return TurnAndPlace(centre, TurnIndex(degrees), point.x - centre.x, point.y - centre.y);
}

// Takes 65 per cent of an extent, widened or narrowed by half the text size unless noHalf is set.
// Extent 100 with size 20 added gives 110 * 0.65 = 71.5, cut to 71.
LONG ScaleFrameExtent(LONG extent, LONG size, BOOL noHalf, BOOL add) {
  const LONG half = noHalf ? 0 : size / 2;
  const LONG e = add ? extent + half : extent - half;
  return static_cast<LONG>(std::trunc(e * 0.65));
}

// Writes the outline as a closed run of points and returns their number, or 0 for a frame other
// than 2 (ellipse) and 3 (rectangle). The caller's array must hold kWatermarkFramePoints entries,
// since the ellipse fills indices 0 to 360.
int PlanWatermarkFrame(LONG frame, POINT centre, LONG w, LONG h, LONG s, LONG degrees, POINT* points) {
  if (!points || (frame != 2 && frame != 3)) return 0;
  const LONG u = w + s / 4, v = frame == 2 ? h + s / 6 : h + s / 4;
  // These are half axes, so the frame spans about 1.3 times the text. With w 200, h 40, s 40 and
  // frame 3, u is 210 and v is 50, giving rx 136 and ry 32.
  LONG rx = ScaleFrameExtent(u, s, TRUE, TRUE), ry = ScaleFrameExtent(v, s, TRUE, TRUE);
  // Keeps the frame from being taller than it is wide when the text is very short.
  if (ry > rx) rx = ry;
  const int k = TurnIndex(degrees);
  if (frame == 2) {
    // Starts at index 180, which is 0 degrees, and ends there again after a full turn, so the last
    // point closes the curve.
    for (int t = 180; t <= 540; ++t) {
      const int at = t % 360;
      const LONG px = (Wholes().cosine[at] / 100) * rx / 10000, py = (Wholes().sine[at] / 100) * ry / 10000;
      points[t - 180] = TurnAndPlace(centre, k, px, py);
    }
    return kWatermarkFramePoints;
  }
  // The first corner is repeated because the points are drawn as an open polyline.
  const LONG corners[5][2] = {{-rx, ry}, {rx, ry}, {rx, -ry}, {-rx, -ry}, {-rx, ry}};
  for (int i = 0; i < 5; ++i) points[i] = TurnAndPlace(centre, k, corners[i][0], corners[i][1]);
  return 5;
}

// Finds the spacing of the repeated watermarks and the centre of the first one, at or before the
// page's left and top edges.
WatermarkTileGrid PlanWatermarkTiles(LONG w, LONG h, LONG s, LONG frame, LONG degrees, LONG xPercent, LONG yPercent,
                                     LONG pageWidth, LONG pageHeight) {
  LONG hw = w / 2, hh = h / 2;
  if (frame == 2 || frame == 3) {
    hw = ScaleFrameExtent(w, s, FALSE, TRUE);
    hh = ScaleFrameExtent(h, s, FALSE, TRUE);
  }
  if (hh > hw) hw = hh;
  const POINT origin{0, 0};
  const POINT c1 = RotatePointByDegrees(origin, degrees, POINT{-hw, hh});
  const POINT c2 = RotatePointByDegrees(origin, degrees, POINT{hw, hh});
  const POINT c3 = RotatePointByDegrees(origin, degrees, POINT{hw, -hh});
  const POINT c4 = RotatePointByDegrees(origin, degrees, POINT{-hw, -hh});
  WatermarkTileGrid grid{};
  // The two diagonals of the turned box give its width and height upright on the page. The 20
  // added below is the gap between tiles and also keeps the steps above zero for the remainders
  // and the caller's loops.
  const LONG spanX1 = std::labs(c3.x - c1.x), spanX2 = std::labs(c4.x - c2.x);
  const LONG spanY1 = std::labs(c3.y - c1.y), spanY2 = std::labs(c4.y - c2.y);
  grid.stepX = (spanX1 > spanX2 ? spanX1 : spanX2) + 20;
  grid.stepY = (spanY1 > spanY2 ? spanY1 : spanY2) + 20;
  const LONG oy = grid.stepY * yPercent / 100;
  // Counts back from the wanted centre in whole steps, so one tile falls on that centre. Across a
  // 595 page with step 220 and 0 per cent: (297 + 220) % 220 = 77, less 220 is -143, and two steps
  // on is 297. A positive y percentage moves the tiles up, a positive x percentage to the right.
  grid.y0 = (pageHeight / 2 - oy + grid.stepY) % grid.stepY;
  if (grid.y0 > 0) grid.y0 -= grid.stepY;
  const LONG ox = grid.stepX * xPercent / 100;
  grid.x0 = (pageWidth / 2 + ox + grid.stepX) % grid.stepX;
  if (grid.x0 > 0) grid.x0 -= grid.stepX;
  return grid;
}

// The longer page side takes 80 per cent of the control's matching side, and the other follows in
// proportion: A4 in a client 200 high is 113 wide. A page without a size keeps scale 0 and gives
// an empty rectangle in the middle. The client rectangle must start at 0, 0.
RECT FitPageInPreview(const WatermarkDrawInfo& info, const RECT& client) {
  float scale = 0.0f;
  if (info.pageWidth < info.pageHeight) {
    if (info.pageHeight > 0) scale = static_cast<float>(client.bottom * 8 / 10) / static_cast<float>(info.pageHeight);
  } else if (info.pageWidth > 0) {
    scale = static_cast<float>(client.right * 8 / 10) / static_cast<float>(info.pageWidth);
  }
  const LONG width = static_cast<LONG>(info.pageWidth * scale), height = static_cast<LONG>(info.pageHeight * scale);
  const LONG left = (client.right - width) / 2, top = (client.bottom - height) / 2;
  return RECT{left, top, left + width, top + height};
}

COLORREF GetWatermarkPrintColour(COLORREF colour, const DocDMode& doc, const FeatureRecord* record) {
  int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  if (doc.WmkInfo_bBkGrnd) {
    // Halves each part and lifts it by 125, so the result runs from 125 to 252 and still fits a
    // byte.
    red = red * 5 / 10 + 125;
    green = green * 5 / 10 + 125;
    blue = blue * 5 / 10 + 125;
  }
  if (!record || record->WatermarkColor != 1 || doc.nColorMode == COLOR_MODE_GRAYSCALE) {
    // The weights add up to 100, so grey stays within 0 to 255. It is taken after lightening: pure
    // red gives 76, or 163 once lightened. A null record also means grey.
    const int grey = (30 * red + 59 * green + 11 * blue) / 100;
    red = green = blue = grey;
  }
  return RGB(red, green, blue);
}

BOOL WatermarkPictureShowsOverlay(const DocDMode& doc, const FeatureRecord* record) {
  // Without a record the plain overlay switch decides, as for types 0 and 1.
  const LONG type = record ? record->Overlay_DlgType : 1;
  if (type == 0 || type == 1) return doc.bOverlay != 0;
  if (type == 2) return doc.nOverlay_Switch_op == OVERLAY_HOST_PRINT || doc.nOverlay_Switch_op == OVERLAY_DEVICE_PRINT;
  return FALSE;
}
