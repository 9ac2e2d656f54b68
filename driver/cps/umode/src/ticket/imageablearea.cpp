// The imageable-area values of the printer's default paper for the capabilities: its size, the
// origin and the extent of the printable area, swapped for a landscape default.
#include <cstdio>
#include <limits>
#include <vector>

#include "capabilities.h"
#include "paperlookups.h"
#include "rndmodule.h"
#include "templateexpand.h"
#include "winspool.h"

namespace {

enum Part { kSizeWidth, kSizeHeight, kOriginWidth, kOriginHeight, kExtentWidth, kExtentHeight };

// Orientation and paper code of the printer's default DEVMODE; false when the printer's
// information cannot be read. A printer without a default DEVMODE names no paper (`named`
// false): its values are 0, as for a paper without a row.
bool DefaultPaper(HANDLE printer, bool* landscape, LONG* code, bool* named) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  *named = info->pDevMode != nullptr;
  *landscape = *named && info->pDevMode->dmOrientation == 2;
  *code = *named ? info->pDevMode->dmPaperSize : 0;
  return true;
}

LONG Times100(LONG v) {
  long long p = (long long)v * 100;
  if (p > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (p < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return (LONG)p;
}

int WritePart(LPSTR out, HANDLE printer, Part part) {
  bool landscape = false;
  LONG code = 0;
  bool named = false;
  if (!out || !DefaultPaper(printer, &landscape, &code, &named)) return 0;
  LONG value = 0;
  if (const PaperSizeRow* row = named ? FindPaperRow(Render().record, code) : nullptr) {
    LONG w = row->width, l = row->length;
    LONG left = row->marginLeft, top = row->marginTop, right = row->marginRight, bottom = row->marginBottom;
    switch (part) {
      case kSizeWidth: value = landscape ? l : w; break;
      case kSizeHeight: value = landscape ? w : l; break;
      case kOriginWidth: value = landscape ? bottom : left; break;
      case kOriginHeight: value = landscape ? left : top; break;
      case kExtentWidth: value = landscape ? l - bottom - top : w - right - left; break;
      case kExtentHeight: value = landscape ? w - right - left : l - bottom - top; break;
    }
  }
  char text[24];
  std::snprintf(text, sizeof text, "%ld", (long)Times100(value));
  return WriteValueText(text, FALSE, out, 10);
}

}  // namespace

int WriteImageableSizeWidth(LPSTR out, HANDLE printer) { return WritePart(out, printer, kSizeWidth); }
int WriteImageableSizeHeight(LPSTR out, HANDLE printer) { return WritePart(out, printer, kSizeHeight); }
int WriteImageableOriginWidth(LPSTR out, HANDLE printer) { return WritePart(out, printer, kOriginWidth); }
int WriteImageableOriginHeight(LPSTR out, HANDLE printer) { return WritePart(out, printer, kOriginHeight); }
int WriteImageableExtentWidth(LPSTR out, HANDLE printer) { return WritePart(out, printer, kExtentWidth); }
int WriteImageableExtentHeight(LPSTR out, HANDLE printer) { return WritePart(out, printer, kExtentHeight); }
