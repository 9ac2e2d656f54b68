// Every picture the pages and dialogs name, loaded from the resource library as they load it: each
// image with its mask of the same size, black wherever its mask lets the background through; the
// strips with the cells the lists read; the sheets and page contents of the preview at the sizes
// the page picture lays out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "wingdi.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

HMODULE Pictures() {
  static HMODULE lib = LoadLibraryW(u"QXVUIRES.DLL");
  return lib;
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  bool ok = false;
  COLORREF At(int x, int y) const { return px[(size_t)y * w + x]; }
};

// A bitmap of the library as the pages load it, read back pixel by pixel.
Pixels Read(WORD id) {
  Pixels p;
  HBITMAP b = LoadBitmapW(Pictures(), MAKEINTRESOURCEW(id));
  if (!b) return p;
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  p.w = bm.bmWidth, p.h = bm.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  p.px.resize((size_t)p.w * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.px[(size_t)y * p.w + x] = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  p.ok = true;
  return p;
}

// Bits per pixel of a bitmap resource read as a packed DIB.
int DepthOf(WORD id) {
  HRSRC r = FindResourceW(Pictures(), MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!r) return 0;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(Pictures(), r)));
  WORD bpp = 0;
  std::memcpy(&bpp, p + 14, 2);
  return bpp;
}

// An image and its mask: one size, a one-bit mask that covers something, the image black where
// the mask is white (so that SRCAND then SRCINVERT leaves the background there).
void ExpectPair(WORD image, WORD mask, int w = 0, int h = 0) {
  SCOPED_TRACE(std::to_string(image) + "/" + std::to_string(mask));
  Pixels i = Read(image), m = Read(mask);
  ASSERT_TRUE(i.ok) << "image missing";
  ASSERT_TRUE(m.ok) << "mask missing";
  ASSERT_EQ(i.w, m.w);
  ASSERT_EQ(i.h, m.h);
  if (w) {
    EXPECT_EQ(i.w, w);
  }
  if (h) {
    EXPECT_EQ(i.h, h);
  }
  EXPECT_EQ(DepthOf(mask), 1);
  int covered = 0, stray = 0;
  for (int y = 0; y < i.h; ++y)
    for (int x = 0; x < i.w; ++x) {
      const bool through = m.At(x, y) == RGB(255, 255, 255);
      if (!through) ++covered;
      else if (i.At(x, y) != RGB(0, 0, 0)) ++stray;
    }
  EXPECT_GT(covered, 0) << "the mask covers nothing";
  EXPECT_EQ(stray, 0) << "image pixels where the background shows through";
}

void ExpectPairs(const std::vector<std::pair<WORD, WORD>>& pairs, int w = 0, int h = 0) {
  for (auto [image, mask] : pairs) ExpectPair(image, mask, w, h);
}

// Pairs whose mask is the next id.
void ExpectNextPairs(const std::vector<WORD>& images, int w = 0, int h = 0) {
  for (WORD image : images) ExpectPair(image, (WORD)(image + 1), w, h);
}

// A picture drawn alone (SRCCOPY or SRCAND): present, with something on it that is not white.
SIZE ExpectSingle(WORD id) {
  Pixels p = Read(id);
  EXPECT_TRUE(p.ok) << id;
  int ink = 0;
  for (COLORREF c : p.px) ink += c != RGB(255, 255, 255);
  EXPECT_GT(ink, 0) << id << " is blank";
  return SIZE{p.w, p.h};
}

// A strip: cells of the given size one below the other, at least `cells` of them.
void ExpectStrip(WORD image, WORD mask, int cellW, int cellH, int cells) {
  SCOPED_TRACE("strip " + std::to_string(image));
  ExpectPair(image, mask);
  Pixels i = Read(image);
  EXPECT_EQ(i.w, cellW);
  EXPECT_EQ(i.h % cellH, 0);
  EXPECT_GE(i.h / cellH, cells);
}

TEST(PartPictures, InformationAndHintIcons) {
  ExpectPairs({{198, 199}, {202, 203}, {403, 404}, {405, 406}, {410, 411}});
  ExpectPairs({{200, 201}});                // the position pictures of the watermark dialog
  ExpectPairs({{779, 780}}, 32, 32);        // the overlay of restricted list entries
}

// The sheets of the page picture: the paper is the bitmap less its inset, so each must be larger
// than its inset; the poster and perfect-binding sheets follow the orientation of their rows.
TEST(PartPictures, SheetsOfThePagePicture) {
  struct Sheet {
    WORD image, mask;
    int insetRight, insetBottom;
    bool landscape;
  };
  const Sheet sheets[] = {
      {213, 214, 4, 4, false},    {215, 216, 4, 4, true},    {9968, 9969, 30, 0, true},  {9972, 9973, 0, 30, false},
      {9974, 9975, 10, 30, false}, {536, 535, 4, 4, false},  {538, 537, 4, 4, false},    {540, 539, 4, 4, false},
      {530, 529, 4, 4, true},     {532, 531, 4, 4, true},    {534, 533, 4, 4, true},     {9983, 9982, 4, 4, false},
      {9985, 9984, 4, 4, false},  {9987, 9986, 4, 4, false}, {9977, 9976, 4, 4, true},   {9979, 9978, 4, 4, true},
      {9981, 9980, 4, 4, true}};
  for (const Sheet& s : sheets) {
    ExpectPair(s.image, s.mask);
    Pixels p = Read(s.image);
    const int pw = p.w - s.insetRight, ph = p.h - s.insetBottom;
    EXPECT_GT(pw, 10) << s.image;
    EXPECT_GT(ph, 10) << s.image;
    EXPECT_EQ(pw > ph, s.landscape) << s.image << ": the paper's orientation";
  }
  ExpectSingle(204);  // the background tile
  ExpectPairs({{9956, 9957}, {9964, 9965}, {9960, 9961}, {9962, 9963}, {9966, 9967}, {9958, 9959}});
}

// The twelve content tables, each of ten rows of {normal, zoom above, zoom below}: every picture
// fills the paper of the sheet its row lies on (rows 0, 2, 4, 5, 8 the landscape sheet).
TEST(PartPictures, ContentPicturesFillThePaperOfTheirSheet) {
  const Pixels portrait = Read(213), landscape = Read(215);
  ASSERT_TRUE(portrait.ok && landscape.ok);
  const SIZE portraitPaper{portrait.w - 4, portrait.h - 4}, landscapePaper{landscape.w - 4, landscape.h - 4};
  const WORD rows01[12][2][3] = {
      {{219, 247, 231}, {217, 246, 230}}, {{221, 249, 237}, {220, 248, 236}}, {{223, 251, 239}, {222, 250, 238}},
      {{225, 253, 241}, {224, 252, 240}}, {{227, 255, 243}, {226, 254, 242}}, {{229, 258, 245}, {228, 256, 244}},
      {{259, 283, 271}, {260, 284, 272}}, {{261, 285, 273}, {262, 286, 274}}, {{263, 287, 275}, {264, 288, 276}},
      {{265, 289, 277}, {266, 290, 278}}, {{267, 291, 279}, {268, 292, 280}}, {{269, 293, 281}, {270, 294, 282}}};
  const WORD rows29[12][8] = {
      {551, 554, 557, 560, 563, 566, 11217, 11220}, {569, 572, 575, 578, 581, 584, 11223, 11226},
      {587, 590, 593, 596, 599, 602, 11229, 11232}, {605, 608, 611, 614, 617, 620, 11235, 11238},
      {623, 626, 629, 632, 635, 638, 11241, 11244}, {641, 644, 647, 650, 653, 656, 11247, 11250},
      {659, 662, 665, 668, 671, 674, 11253, 11256}, {677, 680, 683, 686, 689, 692, 11259, 11262},
      {695, 698, 701, 704, 707, 710, 11265, 11268}, {713, 716, 719, 722, 725, 728, 11271, 11274},
      {731, 734, 737, 740, 743, 746, 11277, 11280}, {749, 752, 755, 758, 761, 764, 11283, 11286}};
  const bool landscapeRow[10] = {true, false, true, false, true, true, false, false, true, false};
  for (int t = 0; t < 12; ++t)
    for (int r = 0; r < 10; ++r)
      for (int v = 0; v < 3; ++v) {
        const WORD id = r < 2 ? rows01[t][r][v] : (WORD)(rows29[t][r - 2] + v);
        SIZE s = ExpectSingle(id);
        const SIZE want = landscapeRow[r] ? landscapePaper : portraitPaper;
        EXPECT_EQ(s.cx, want.cx) << "table " << t << " row " << r << ": " << id;
        EXPECT_EQ(s.cy, want.cy) << "table " << t << " row " << r << ": " << id;
      }
}

// Layout frames and N-in-1 borders (drawn with SRCAND); the two-page border of frame kind 1 is
// the line between the pages, as tall (landscape) or as wide (portrait) as the frame.
TEST(PartPictures, LayoutFramesAndBorders) {
  const SIZE frameL = ExpectSingle(295), frameP = ExpectSingle(296);
  for (WORD id : {348, 11289}) EXPECT_EQ(ExpectSingle(id).cx, frameL.cx) << id;
  for (WORD id : {350, 11290}) EXPECT_EQ(ExpectSingle(id).cx, frameP.cx) << id;
  const WORD borders[5][3][2] = {{{297, 298}, {334, 337}, {11291, 11292}}, {{299, 300}, {339, 340}, {11293, 11294}},
                                 {{301, 302}, {341, 342}, {11295, 11296}}, {{303, 304}, {343, 344}, {11297, 11298}},
                                 {{305, 306}, {345, 346}, {11299, 11300}}};
  for (int code = 0; code < 5; ++code)
    for (int kind = 0; kind < 3; ++kind) {
      SIZE l = ExpectSingle(borders[code][kind][0]), p = ExpectSingle(borders[code][kind][1]);
      if (code == 0 && kind == 0) {
        EXPECT_EQ(l.cy, frameL.cy);
        EXPECT_EQ(p.cx, frameP.cx);
      } else {
        EXPECT_EQ(l.cx, frameL.cx) << borders[code][kind][0];
        EXPECT_EQ(p.cy, frameP.cy) << borders[code][kind][1];
      }
    }
}

TEST(PartPictures, PageNumbers) {
  // upright 1-7, 9, 13, 16, 8, 10-12, 17, 18, 20, 29, 32; upside down 1-7, 9, 13, 16; the small 13 and 16
  ExpectNextPairs({307, 309, 311, 313, 315, 317, 319, 321, 323, 325, 491, 493, 495, 497, 499, 501, 503, 505, 507});
  ExpectNextPairs({509, 511, 513, 515, 517, 519, 521, 523, 525, 527});
  ExpectNextPairs({11301, 11303});
  EXPECT_EQ(Read(307).w, Read(509).w) << "a number and its upside-down form";
  EXPECT_LT(Read(11301).h, Read(323).h) << "the quarter-sheet numbers are smaller";
}

TEST(PartPictures, FinishingMarks) {
  ExpectNextPairs({11012, 11014, 11016, 11052});                              // booklet page marks
  ExpectNextPairs({437, 439, 433, 435, 445, 447, 441, 443});                  // binding edges
  for (WORD id : {11023, 11063, 11022, 11062}) ExpectSingle(id);              // the booklet's binding line
  ExpectNextPairs({10022, 10026, 10030, 10060, 10010, 10014, 10018, 10056,    // punch marks
                   10008, 10012, 10016, 10054, 10020, 10024, 10028, 10058});
  ExpectNextPairs({10006, 10004, 11064, 10002, 9988, 9990, 9992, 9994, 9996, 9998, 10000});  // staples
  ExpectNextPairs({11008, 11006, 11004, 11048, 11002, 11000, 11010, 11050});  // binding arrows
  ExpectNextPairs({11032, 11034, 11036, 11038, 11040, 11042, 11044, 11046,    // booklet fold symbols
                   11024, 11026, 11028, 11030, 11054, 11056, 11058, 11060});
  // Marks along a side are as long as the paper less a pixel on each side.
  EXPECT_EQ(Read(437).h, Read(213).h - 4 - 2);
  EXPECT_EQ(Read(10010).h, Read(213).h - 4 - 2);
  EXPECT_EQ(Read(10008).w, Read(215).w - 4 - 2);
}

TEST(PartPictures, SettingSummaryIcons) {
  ExpectNextPairs({801, 813, 807, 809, 803, 811, 805, 815, 1086, 11146, 11148, 1147, 1149, 1151,  // output method
                   817, 819, 821, 823, 825, 827,                                                  // shift, chapters, loop
                   861, 845, 847, 849, 851, 863, 865, 829, 831, 841, 843, 857, 859, 853, 855, 11213, 11215,
                   833, 837, 839,                                                                 // folding, trimming
                   881, 867, 869, 875, 873, 871, 877, 879, 883,                                   // cover layers
                   11167, 11116, 11122, 11114, 11120, 11112, 11118, 956, 11110, 11108,
                   1101, 1093, 1095, 1097, 1099, 948, 950, 954, 952, 11128, 11130, 11124, 11126});
  ExpectPairs({{11165, 11166}, {11164, 11166}, {899, 898}, {900, 898}, {897, 898}, {907, 906}, {909, 906},
               {908, 906}, {11172, 11170}, {11171, 11170}});
}

TEST(PartPictures, ListPicturesOfThePages) {
  // the output-method list: large pictures of 32 by 32 taken from the top of their bitmaps
  ExpectNextPairs({769, 771, 773, 775, 777, 781, 11146, 11148, 1153, 1155, 1157, 767}, 32, 32);
  ExpectNextPairs({192, 408, 194, 196, 6073, 6075, 431});
  ExpectStrip(6050, 6051, 32, 32, 28);  // N-in-1: cells up to 20 + 1 + 6
  ExpectStrip(449, 450, 32, 32, 4);
  ExpectStrip(451, 452, 32, 32, 4);
  ExpectStrip(6069, 6070, 32, 32, 8);
  ExpectStrip(6071, 6072, 32, 32, 8);
  ExpectPairs({{963, 964}, {965, 966}, {967, 968}, {973, 974}, {969, 970}, {971, 972}, {978, 977}, {975, 976},
               {1143, 1144}, {1145, 1146}},
              32, 32);
  ExpectStrip(178, 180, 32, 32, 5);
  ExpectStrip(181, 182, 32, 32, 5);
  ExpectStrip(183, 184, 32, 32, 3);
  ExpectPairs({{988, 979}, {990, 991}, {992, 993}, {994, 995}, {1004, 1005}, {1006, 999}, {980, 981}, {982, 983},
               {984, 985}, {986, 987}, {998, 989}, {1000, 1001}, {996, 997}, {1141, 1142}, {1002, 1003}},
              32, 32);
  ExpectStrip(5191, 5190, 32, 32, 12);  // page orders
  ExpectStrip(1008, 1007, 32, 32, 4);   // border kinds
}

TEST(PartPictures, PicturesOfTheDialogs) {
  ExpectPairs({{1025, 1037}, {1026, 1038}, {1074, 1075}, {1024, 1036}, {1029, 1041}, {1076, 1077}, {1028, 1040},
               {1027, 1039}, {1031, 1043}, {1032, 1044}, {1078, 1079}, {1030, 1042}, {1035, 1047}, {1080, 1081},
               {1034, 1046}, {1033, 1045}});  // binding margin
  ExpectSingle(11169);
  ExpectPairs({{11150, 11151}, {11152, 11153}, {11156, 11157}, {11160, 11161}, {11154, 11155}, {11158, 11159},
               {11162, 11163}});  // perfect-binding covers
  for (WORD id : {11173, 11176, 11174, 11175}) ExpectSingle(id);  // crop-mark backgrounds
  ExpectNextPairs({11207, 11191, 11199, 11183, 11205, 11189, 11197, 11181, 11211, 11195, 11203, 11187, 11209,
                   11193, 11201, 11185, 11177, 11179});  // crop marks
  ExpectPairs({{11307, 11310}, {11308, 11310}, {11309, 11310}, {11312, 11306}, {11305, 11306}, {11311, 11306}});
  ExpectPairs({{11140, 465}, {463, 465}, {466, 465}, {467, 465}, {468, 465}, {464, 465}});  // tab sheets
  for (WORD id : {1118, 1119, 1012}) ExpectSingle(id);
  ExpectPairs({{1120, 1016}, {1121, 1016}});
  // colour chips of the tab text and the stamps, 16 by 16 over mask 1063
  ExpectPairs({{1124, 1063}, {1136, 1063}, {1127, 1063}, {1131, 1063}, {1135, 1063}, {1134, 1063}, {1130, 1063},
               {1128, 1063}, {1129, 1063}, {1133, 1063}, {1138, 1063}, {1132, 1063}, {1125, 1063}, {1137, 1063},
               {1126, 1063}, {1068, 1063}, {1072, 1063}, {1070, 1063}, {1067, 1063}, {1073, 1063}, {1071, 1063},
               {1069, 1063}},
              16, 16);
  ExpectPairs({{469, 470}, {1020, 1021}, {1022, 1023}, {471, 472}});  // print position
  ExpectPairs({{188, 189}}, 16, 16);
  ExpectStrip(482, 483, 16, 16, 2);  // printer (shared) entries, then the user's own
  ExpectStrip(1064, 1065, 32, 32, 17);
  ExpectStrip(11100, 11101, 32, 32, 3);
  ExpectStrip(11106, 11107, 32, 32, 2);
  ExpectStrip(11104, 11105, 32, 32, 2);
  ExpectStrip(11142, 11143, 32, 32, 8);
  ExpectPairs({{11110, 11111}, {11108, 11109}});
  // preset icons: 16-pixel squares stacked, icons 0 to 59, so that a new preset reaches its default icon 56
  ExpectStrip(480, 481, 16, 16, 60);
  // the state pictures: three of 15 by 15 cut from the thirds of the bitmaps
  ExpectPair(10034, 10035, 15, 45);
}

}  // namespace
