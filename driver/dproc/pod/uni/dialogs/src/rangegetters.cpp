// Limits of the numeric edits: from the model's range sections, from globals the start-up fills
// over static defaults, or fixed.
#include "rangegetters.h"

#include <cstring>

#include "dialogmodel.h"
#include "driverdatafile.h"
#include "papercatalogue.h"
#include "wingdi.h"

namespace {

// One numeric range. min and max are what the getters return, in the data file's unit times scale:
// a file range of -250 to 250 at scale 10 becomes -2500 to 2500. The defaults are kept beside them
// so that a reset can restore them.
struct RangeGlobal {
  LPCSTR section;
  LONG scale;
  LONG defaultMin, defaultMax;
  LONG min, max;
  LONG cap;  // the largest magnitude both stored fields of the length can hold (0: none)
};

// A shift is stored twice in 16-bit fields: in 0.1 mm and in 0.001 inch, whose 32,767 ends at
// 832.2 mm; the fine inside shift in 0.01 mm, which ends at 327.67 mm (its inch field has 32
// bits). A range the data file gives beyond that is held to it, so no value inside the range
// wraps when it is stored.
constexpr LONG kShiftCap = 8322;
constexpr LONG kFineShiftCap = 32767;

// Ranges read at start-up over static defaults.
RangeGlobal g_ranges[] = {
    {"BindShift_Front", 1, 0, 50, 0, 50},          {"BindShift_Back", 1, 0, 50, 0, 50},
    {"DivideFinish", 1, 1, 9999, 1, 9999},         {"TABImageShift", 1, 100, 150, 100, 150},
    {"PBSpinWidth", 1, 10, 300, 10, 300},          {"ImgShiftMFP_FrontH", 10, 0, 2500, 0, 2500},
    {"ImgShiftMFP_FrontV", 10, 0, 2500, 0, 2500},  {"ImgShiftMFP_FrontI", 10, 0, 2500, 0, 2500},
    {"ImgShiftMFP_FrontO", 10, 0, 500, 0, 500},    {"ImgShiftMFP_BackH", 10, 0, 2500, 0, 2500},
    {"ImgShiftMFP_BackV", 10, 0, 2500, 0, 2500},   {"ImgShiftMFP_BackI", 10, 0, 2500, 0, 2500},
    {"ImgShiftMFP_BackO", 10, 0, 500, 0, 500},
    {"ImgShiftPOD_FrontH", 10, -2500, 2500, -2500, 2500}, {"ImgShiftPOD_FrontV", 10, -2500, 2500, -2500, 2500},
    {"ImgShiftPOD_BackH", 10, -2500, 2500, -2500, 2500},  {"ImgShiftPOD_BackV", 10, -2500, 2500, -2500, 2500},
    {"ImgShiftPOD_FrontI", 100, -25000, 25000, -25000, 25000},
    {"ImgShiftPOD_BackI", 100, -25000, 25000, -25000, 25000},
};
// Indexes into g_ranges, so the names must stay in the order of the table's rows. The image shifts
// must also stay together at the end, from kFrontH on, because GetShiftRangeByKey searches from
// there to kRangeCount.
enum {
  kBindFront, kBindBack, kDivide, kTabShift, kSpine, kFrontH, kFrontV, kFrontI, kFrontO, kBackH, kBackV, kBackI, kBackO,
  kPodFrontH, kPodFrontV, kPodBackH, kPodBackV, kPodFrontI, kPodBackI, kRangeCount
};

// Chooses the cap by section name: the first eight characters match both the MFP and the POD image
// shifts, and scale 100 marks the fine inside shifts. Other rows, such as BindShift_Front, get 0
// and so no cap.
LONG CapOf(const RangeGlobal& r) {
  if (std::strncmp(r.section, "ImgShift", 8) != 0) return 0;
  return r.scale == 100 ? kFineShiftCap : kShiftCap;
}

// Limits a value to the cap on both sides of zero: with a cap of 8322, 9000 becomes 8322 and -9000
// becomes -8322. Without a cap the value is only kept within what a LONG holds.
LONG Hold(LONGLONG value, LONG cap) {
  if (!cap) return value > 0x7FFFFFFF ? 0x7FFFFFFF : value < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<LONG>(value);
  return value > cap ? cap : value < -cap ? -cap : static_cast<LONG>(value);
}

const FeatureRecord* Record() { return DialogRecord(); }
// The member pointer lets one function serve any RangePair of the record. Without a record both
// ends are 0.
LONG RecordMin(RangePair FeatureRecord::*m) { return Record() ? (Record()->*m).minimum : 0; }
LONG RecordMax(RangePair FeatureRecord::*m) { return Record() ? (Record()->*m).maximum : 0; }

// A record range that the data file left empty takes the static default.
bool Present(RangePair FeatureRecord::*m) {
  // One non-zero end is enough: 0 to 100 counts as given, 0 to 0 as empty.
  return Record() && ((Record()->*m).minimum != 0 || (Record()->*m).maximum != 0);
}
constexpr LONG kSecondTypeMax = 9999;
// PAGE_RANGE recognises the second dialog type by comparing this result with kSecondTypeMax, so
// the other maximum must stay a different number.
LONG PageDefaultMax() { return Record() && Record()->DateTimePage_DlgType == 2 ? kSecondTypeMax : 99999; }

// Integer division cuts toward zero: with step 10, 127 becomes 120 and -127 becomes -120. A step
// of 0 leaves the value as it is and avoids a division by zero.
LONG CutToStep(LONG value, LONG step) { return step ? step * (value / step) : value; }

}  // namespace

// Starts from the defaults, so a section absent from this file does not keep the range of one
// loaded earlier. With no file the defaults stand.
void LoadRangeGlobals(DriverDataFile* file) {
  ResetRangeGlobals();
  if (!file) return;
  for (RangeGlobal& r : g_ranges) {
    DWORD section = FindDriverDataSection(file, r.section);
    RangeLimits limits{};
    // The range record is read 64 past the position found for the section. A section that is not
    // found, or a record that cannot be read, leaves the row at its default.
    if (!section || !ReadRangeRecord(file, section + 64, &limits)) continue;
    const LONG cap = CapOf(r);
    // Widened before multiplying, because the product can exceed a LONG: 30,000,000 times 100 is
    // 3,000,000,000. Hold then brings it back into range.
    const LONG low = Hold(static_cast<LONGLONG>(limits.minimum) * r.scale, cap);
    const LONG high = Hold(static_cast<LONGLONG>(limits.maximum) * r.scale, cap);
    // A range whose ends cross keeps its default.
    if (low > high) continue;
    r.min = low;
    r.max = high;
  }
}

// Puts each row back to its static defaults, which is also the state the table starts in.
void ResetRangeGlobals() {
  for (RangeGlobal& r : g_ranges) r.min = r.defaultMin, r.max = r.defaultMax;
}

// Makes a Min and Max pair that reads the table at the time of the call, so the results follow the
// latest load or reset.
#define GLOBAL_RANGE(name, index) \
  LONG Get##name##Min() { return g_ranges[index].min; } \
  LONG Get##name##Max() { return g_ranges[index].max; }
GLOBAL_RANGE(BindShiftFront, kBindFront)
GLOBAL_RANGE(BindShiftBack, kBindBack)
GLOBAL_RANGE(DivideFinish, kDivide)
GLOBAL_RANGE(TABImageShift, kTabShift)
GLOBAL_RANGE(PBSpinWidth, kSpine)
GLOBAL_RANGE(ImgShiftMFPFrontH, kFrontH)
GLOBAL_RANGE(ImgShiftMFPFrontV, kFrontV)
GLOBAL_RANGE(ImgShiftMFPFrontI, kFrontI)
GLOBAL_RANGE(ImgShiftMFPFrontO, kFrontO)
GLOBAL_RANGE(ImgShiftMFPBackH, kBackH)
GLOBAL_RANGE(ImgShiftMFPBackV, kBackV)
GLOBAL_RANGE(ImgShiftMFPBackI, kBackI)
GLOBAL_RANGE(ImgShiftMFPBackO, kBackO)
GLOBAL_RANGE(ImgShiftPODFrontH, kPodFrontH)
GLOBAL_RANGE(ImgShiftPODFrontV, kPodFrontV)
GLOBAL_RANGE(ImgShiftPODBackH, kPodBackH)
GLOBAL_RANGE(ImgShiftPODBackV, kPodBackV)
GLOBAL_RANGE(ImgShiftPODFrontI, kPodFrontI)
GLOBAL_RANGE(ImgShiftPODBackI, kPodBackI)
#undef GLOBAL_RANGE

BOOL GetShiftRangeByKey(LPCSTR key, LONG* low, LONG* high) {
  // Searches the image shift rows only; the key of a bind shift, divide, tab or spine range gives
  // FALSE. The match is exact in case, either output may be null, and neither is written without a
  // match.
  for (int i = kFrontH; i < kRangeCount; ++i)
    if (key && std::strcmp(g_ranges[i].section, key) == 0) {
      if (low) *low = g_ranges[i].min;
      if (high) *high = g_ranges[i].max;
      return TRUE;
    }
  return FALSE;
}

// These limits depend on neither the record nor the data file.
#define FIXED_RANGE(name, low, high) \
  LONG Get##name##Min() { return low; } \
  LONG Get##name##Max() { return high; }
FIXED_RANGE(ColMatchingBrightness, -9, 9)
FIXED_RANGE(ColMatchingContrast, -9, 9)
FIXED_RANGE(ColMatchingSaturation, -9, 9)
FIXED_RANGE(DevOvlSurfaceDensity, 20, 100)
FIXED_RANGE(DevOvlBackDensity, 20, 100)
FIXED_RANGE(OffsetSortOnCopies, 1, 9999)
FIXED_RANGE(OffsetSortOnSheets, 1, 65535)
FIXED_RANGE(OffsetSortOnSheetsCopies, 1, 65535)
#undef FIXED_RANGE

#define RECORD_RANGE(name, member) \
  LONG Get##name##Min() { return RecordMin(&FeatureRecord::member); } \
  LONG Get##name##Max() { return RecordMax(&FeatureRecord::member); }
RECORD_RANGE(Zoom, ZoomRange)
RECORD_RANGE(DnstDensity, Dnst_DensityRange)
RECORD_RANGE(CPEStartNumber, CPE_StartNumberRange)
RECORD_RANGE(PIFInsertPage, PIFInsertPageRange)
RECORD_RANGE(PIBInsertPage, PIBInsertPageRange)
RECORD_RANGE(CMCornerLength, CM_CornerLengthRange)
RECORD_RANGE(CMOffsetX, CM_OffsetXRange)
RECORD_RANGE(CMOffsetY, CM_OffsetYRange)
RECORD_RANGE(PerPageListPIInsert, PerPageListPIInsertRange)
RECORD_RANGE(PerPageListCaptionSize, PerPageListCaptionSizeRange)
#undef RECORD_RANGE

// Ranges of the record with a static default while the data file gives none.
#define RECORD_RANGE_OR(name, member, low, high)                                              \
  LONG Get##name##Min() { return Present(&FeatureRecord::member) ? RecordMin(&FeatureRecord::member) : (low); } \
  LONG Get##name##Max() { return Present(&FeatureRecord::member) ? RecordMax(&FeatureRecord::member) : (high); }
RECORD_RANGE_OR(DPEChapterNum, ChapterNumberRange, 1, 100)
#undef RECORD_RANGE_OR

// The start page and start number: the second date/page dialog type holds both to 9999 whatever
// the data file's ranges say; otherwise the data file's range, 1 to 99999 without one.
#define PAGE_RANGE(name, member)                                                                  \
  LONG Get##name##Min() { return Present(&FeatureRecord::member) ? RecordMin(&FeatureRecord::member) : 1; } \
  LONG Get##name##Max() {                                                                         \
    if (PageDefaultMax() == kSecondTypeMax || !Present(&FeatureRecord::member)) return PageDefaultMax(); \
    return RecordMax(&FeatureRecord::member);                                                     \
  }
PAGE_RANGE(DPEPageNumStartPage, DPE_PageNumStartPageRange)
PAGE_RANGE(DPEPageNumStartNum, DPE_PageNumStartNumRange)
#undef PAGE_RANGE

LONG GetNMEStartNumberMin() { return Record() ? Record()->NME_StartNumber.minimum : 0; }
LONG GetNMEStartNumberMax() { return Record() ? Record()->NME_StartNumber.maximum : 0; }
LONG GetPerPageNumberMax() { return RecordMax(&FeatureRecord::PerPageNumberRange); }
LONG GetChapterMax() { return Record() ? Record()->ChapterMaximum : 0; }
// The four colour adjustment limits are cut to a multiple of the caller's step, so a record range
// of -127 to 127 with step 10 is given as -120 to 120.
LONG GetColAdjBrightnessMin(LONG step) { return CutToStep(RecordMin(&FeatureRecord::ColAdj_BrightnessRange), step); }
LONG GetColAdjBrightnessMax(LONG step) { return CutToStep(RecordMax(&FeatureRecord::ColAdj_BrightnessRange), step); }
LONG GetColAdjContrastMin(LONG step) { return CutToStep(RecordMin(&FeatureRecord::ColAdj_ContrastRange), step); }
LONG GetColAdjContrastMax(LONG step) { return CutToStep(RecordMax(&FeatureRecord::ColAdj_ContrastRange), step); }
LONG GetPageMaxCopies(const PageContext*) { return Record() ? GetMaxCopies(Record()) : 0; }

// Builds a list of three 15 by 15 pictures with masks from two bitmaps, each holding its three
// pictures one below the other. If either bitmap cannot be loaded the list is returned empty; the
// caller owns it.
HIMAGELIST CreateStateImageList() {
  HIMAGELIST list = ImageList_Create(15, 15, ILC_MASK, 3, 0);
  if (!list) return nullptr;
  HINSTANCE module = DialogImageModule();
  HBITMAP pictures = LoadBitmapW(module, MAKEINTRESOURCEW(10034));
  HBITMAP masks = LoadBitmapW(module, MAKEINTRESOURCEW(10035));
  if (pictures && masks) {
    BITMAP bp{}, bm{};
    GetObjectW(pictures, sizeof bp, &bp);
    GetObjectW(masks, sizeof bm, &bm);
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    for (int i = 0; i < 3; ++i) {
      // Made compatible with the screen, not with the memory DCs: a new memory DC holds a
      // monochrome bitmap, and a bitmap made from it would lose its colours.
      HBITMAP strips[2] = {CreateCompatibleBitmap(screen, 15, 15), CreateCompatibleBitmap(screen, 15, 15)};
      HBITMAP sources[2] = {pictures, masks};
      const BITMAP* infos[2] = {&bp, &bm};
      for (int k = 0; k < 2; ++k) {
        HGDIOBJ oldFrom = SelectObject(from, sources[k]);
        HGDIOBJ oldTo = SelectObject(to, strips[k]);
        // Each picture is a third of the bitmap's height: at 45 rows h is 15 and the last picture
        // starts at row 30. Other sizes are stretched to 15 by 15.
        int h = infos[k]->bmHeight / 3;
        StretchBlt(to, 0, 0, 15, 15, from, 0, i * h, infos[k]->bmWidth, h, SRCCOPY);
        // A bitmap can be selected into only one DC at a time, so both are released before the
        // image list uses the strips and before they are deleted.
        SelectObject(to, oldTo);
        SelectObject(from, oldFrom);
      }
      // The image list copies the pixels, so the strips can be deleted right away.
      ImageList_Add(list, strips[0], strips[1]);
      DeleteObject(strips[0]);
      DeleteObject(strips[1]);
    }
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
  }
  // Tested one by one, since one bitmap may have loaded without the other.
  if (pictures) DeleteObject(pictures);
  if (masks) DeleteObject(masks);
  return list;
}

namespace {
// The buffer is emptied first, so a string that cannot be loaded leaves empty text. A length of 0
// must not reach LoadStringW, which would then store a pointer to the resource in the buffer
// instead of text.
int LoadResourceText(UINT id, LPWSTR buffer, int length) {
  if (!buffer || length <= 0) return 0;
  buffer[0] = 0;
  return LoadStringW(DialogImageModule(), id, buffer, length);
}
}  // namespace

int LoadDuplexNoneName(const PageContext*, LPWSTR buffer, int length) { return LoadResourceText(9015, buffer, length); }
int LoadDuplexLongSideName(const PageContext*, LPWSTR buffer, int length) {
  return LoadResourceText(9016, buffer, length);
}
int LoadDuplexShortSideName(const PageContext*, LPWSTR buffer, int length) {
  return LoadResourceText(9017, buffer, length);
}
