// The printer view and the logo. The view is the machine (bitmap 101) with the pictures of the
// installed finishing line, the input units, the selected paper tray and the selected output
// tray drawn over it in that order, every bitmap centred on the view; the layer tables are
// written by data/printerview/gen_printerview.py from the same description as the pictures.
#include "printerview.h"

#include <cstring>

#include "ddprocexport.h"
#include "ddprocstate.h"
#include "deviceoptions.h"
#include "printerview_layers.inc"
#include "wingdi.h"
#include "winuser.h"

namespace {

struct OptionBit {
  CHAR option[64];
  CHAR value[64];
  DWORD bit;
};

// The options that the view shows, each value with its bit of the mask.
const OptionBit kPrinterViewOptionTable[] = {
    {"OpMachine", "OpMachine1", 0x1},
    {"OpMachine", "OpMachine2", 0x2},
    {"OpInTrayUnit", "OpInTrayUnit1", 0x4},
    {"OpInTrayUnit", "OpInTrayUnit2", 0x8},
    {"OpInTrayUnit", "OpInTrayUnit3", 0x10},
    {"OpInTrayUnit", "OpInTrayUnit4", 0x20},
    {"OpPunchKit", "OpPunchKit1", 0x40},
    {"OpPunchKit", "OpPunchKit2", 0x80},
    {"OpPunchKit", "OpPunchKit3", 0x100},
    {"OpPunchKit", "OpPunchKit4", 0x200},
    {"OpSaddleKit", "SaddleKit1", 0x400},
    {"OpStacker", "OpStacker1", 0x800},
    {"OpStacker", "OpStacker3", 0x1000},
    {"OpStaplerUnit", "OpStaplerUnit1", 0x2000},
    {"OpStaplerUnit", "OpStaplerUnit2", 0x4000},
    {"OpStaplerUnit", "OpStaplerUnit3", 0x8000},
    {"OpPerfectBinder", "OpPerfectBinder1", 0x10000},
    {"OpStreamPunch", "OpStreamPunch1", 0x20000},
    {"OpCoverSheetUnit", "OpCoverSheetUnit1", 0x40000},
    {"OpMultiFoldUnit", "OpMultiFoldUnit1", 0x80000},
    {"OpMultiFoldUnit", "OpMultiFoldUnit2", 0x100000},
    {"OpRelayUnit", "OpRelayUnit1", 0x200000},
    {"OpRelayUnit", "OpRelayUnit2", 0x400000},
};

constexpr DWORD kLineBits = 0x7FFFC3;        // the mask without the input-unit bits
constexpr DWORD kTrayUnitBits = 0x3F;        // the machine and the input units
constexpr DWORD kNeedsRelayBits = 0x1B3C00;  // modules that stand behind a relay unit
constexpr DWORD kStreamPunch = 0x20000;
constexpr DWORD kSmallStaplers = 0xC000;
constexpr DWORD kRelay1 = 0x200000, kRelay2 = 0x400000;

struct BaseLayer {
  DWORD value;
  WORD bitmaps[7];  // ended by 0
};
struct TrayUnitLayer {
  DWORD value;
  WORD bitmaps[2];
};
struct TrayHighlight {
  DWORD value;
  CHAR tray[64];
  PrinterViewStep pairs[2];
};
struct OutputLayer {
  LONG code;
  DWORD masks[20];  // ended by 0
  PrinterViewStep pairs[2];
};

// Each table ends with a row whose first value is 0.
const BaseLayer kPrinterViewBaseLayers[] = {PRINTER_VIEW_BASE_LAYERS{0, {}}};
const TrayUnitLayer kPrinterViewTrayUnitLayers[] = {PRINTER_VIEW_TRAY_UNIT_LAYERS{0, {}}};
const TrayHighlight kPrinterViewTrayHighlights[] = {PRINTER_VIEW_TRAY_HIGHLIGHTS{0, "", {}}};
const OutputLayer kPrinterViewOutputLayers[] = {PRINTER_VIEW_OUTPUT_LAYERS{0, {}, {}}};

// The record's output flags that name a tray (1-based) and the tray codes they give.
constexpr struct {
  int flag;
  LONG code;
} kOutputFlagCodes[] = {{1, 1}, {2, 2}, {4, 8}, {5, 16}, {6, 32}, {7, 64}, {8, 128}, {11, 1024}, {12, 2048}, {13, 4096}};

bool Add(PrinterViewStep* steps, int capacity, int* count, WORD bitmap, DWORD rop) {
  if (*count < capacity && steps) steps[*count] = PrinterViewStep{bitmap, rop};
  ++*count;
  return true;
}

// Loads a bitmap of the library and blits it centred on (x, y), shifted 20 pixels right, through
// a memory device context. An id that does not load draws nothing.
BOOL DrawViewBitmap(HDC target, int x, int y, WORD id, DWORD rop) {
  HBITMAP bitmap = LoadBitmapW(GetDDProcModule(), MAKEINTRESOURCEW(id));
  if (!bitmap) return FALSE;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(target);
  BOOL ok = FALSE;
  if (source) {
    HGDIOBJ old = SelectObject(source, bitmap);
    ok = BitBlt(target, x - info.bmWidth / 2 + 20, y - info.bmHeight / 2, info.bmWidth, info.bmHeight, source, 0, 0,
                rop);
    SelectObject(source, old);
    DeleteDC(source);
  }
  DeleteObject(bitmap);
  return ok;
}

// The selected machine's name in bold at the view's top-left corner, when the model offers more
// than one machine.
BOOL DrawMachineName(HDC dc, const RECT& view, const PrinterViewRequest* request) {
  const DeviceOptionTable* table = request->pDeviceOptions;
  if (!table) return FALSE;
  for (DWORD place = 0; table[place].key[0]; ++place) {
    if (lstrcmpiA(table[place].key, "OpMachine") != 0) continue;
    int values = 0;
    for (const OptionRowS144* v = table[place].values; v && v->head.key[0]; ++v) ++values;
    const OptionRowS144* chosen = SelectedDeviceOptionRowAt(table, place, request->pDevOption);
    if (values < 2 || !chosen) return FALSE;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    font.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT bold = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, bold);
    const int mode = SetBkMode(dc, TRANSPARENT);
    BOOL ok = TextOutW(dc, view.left + 4, view.top + 4, chosen->name, lstrlenW(chosen->name));
    SetBkMode(dc, mode);
    SelectObject(dc, old);
    DeleteObject(bold);
    return ok;
  }
  return FALSE;
}

}  // namespace

DWORD ComputePrinterViewMask(const PrinterViewRequest* request) {
  if (!request || !request->pDeviceOptions || !request->pDevOption) return 0;
  const DeviceOptionTable* table = request->pDeviceOptions;
  DWORD mask = 0;
  for (DWORD place = 0; table[place].key[0]; ++place) {
    const OptionRowS144* chosen = SelectedDeviceOptionRowAt(table, place, request->pDevOption);
    if (!chosen) continue;
    for (const OptionBit& row : kPrinterViewOptionTable)
      if (lstrcmpiA(row.option, table[place].key) == 0 && lstrcmpiA(row.value, chosen->head.key) == 0) mask |= row.bit;
  }
  // The relay unit the line needs, judged on the line as installed.
  const DWORD line = mask & kLineBits;
  if (line & kNeedsRelayBits) {
    if (line & kStreamPunch) mask = (mask & ~kRelay1) | kRelay2;
    else mask = (mask & ~kRelay2) | kRelay1;
  }
  if ((line & kSmallStaplers) && (line & kRelay2)) mask = (mask & ~kRelay2) | kRelay1;
  if (line == (kRelay2 | 0x1) || line == (kRelay2 | 0x2)) mask &= ~kRelay2;
  if (line == (kRelay1 | 0x1) || line == (kRelay1 | 0x2)) mask &= ~kRelay1;
  return mask;
}

LONG PrinterViewOutputCode(const PrinterViewRequest* request) {
  if (!request) return 0;
  for (const auto& f : kOutputFlagCodes)
    if (request->outputBin[f.flag - 1]) return f.code;
  return 0;
}

int PlanPrinterView(const PrinterViewRequest* request, DWORD mask, PrinterViewStep* steps, int capacity) {
  int count = 0;
  Add(steps, capacity, &count, 101, SRCAND);
  const DWORD line = mask & kLineBits, units = mask & kTrayUnitBits;
  for (const BaseLayer* row = kPrinterViewBaseLayers; row->value; ++row)
    if (row->value == line)
      for (WORD id : row->bitmaps)
        if (id) Add(steps, capacity, &count, id, SRCAND);
  for (const TrayUnitLayer* row = kPrinterViewTrayUnitLayers; row->value; ++row)
    if (row->value == units)
      for (WORD id : row->bitmaps)
        if (id) Add(steps, capacity, &count, id, SRCAND);
  if (request && request->bDocumentSettings && request->szPaperSourceKey[0]) {
    CHAR tray[33] = {};
    std::memcpy(tray, request->szPaperSourceKey, 32);
    for (const TrayHighlight* row = kPrinterViewTrayHighlights; row->value; ++row)
      if (row->value == units && lstrcmpiA(row->tray, tray) == 0)
        for (const PrinterViewStep& p : row->pairs) Add(steps, capacity, &count, p.bitmap, p.rop);
  }
  if (const LONG code = PrinterViewOutputCode(request))
    for (const OutputLayer* row = kPrinterViewOutputLayers; row->code; ++row) {
      if (row->code != code) continue;
      bool matches = false;
      for (DWORD m : row->masks) matches = matches || (m && m == line);
      if (matches)
        for (const PrinterViewStep& p : row->pairs) Add(steps, capacity, &count, p.bitmap, p.rop);
    }
  return count;
}

QXVDDPRC_EXPORT BOOL DrawPrinterView(HDC dc, const RECT* view, const PrinterViewRequest* request) {
  if (!dc || !view || !request) return FALSE;
  const DWORD mask = ComputePrinterViewMask(request);
  const int width = view->right > view->left ? view->right - view->left : view->left - view->right;
  const int height = view->bottom > view->top ? view->bottom - view->top : view->top - view->bottom;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  HDC target = dc;
  HGDIOBJ oldCanvas = nullptr;
  if (memory && canvas) {
    target = memory;
    oldCanvas = SelectObject(memory, canvas);
  }
  FillRect(target, view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int x = view->left + width / 2, y = view->top + height / 2;
  PrinterViewStep steps[64];
  const int count = PlanPrinterView(request, mask, steps, 64);
  BOOL ok = FALSE;
  for (int i = 0; i < count && i < 64; ++i) ok = DrawViewBitmap(target, x, y, steps[i].bitmap, steps[i].rop);
  if (DrawMachineName(target, *view, request)) ok = TRUE;
  if (target == memory) {
    ok = BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldCanvas);
  }
  if (canvas) DeleteObject(canvas);
  if (memory) DeleteDC(memory);
  return ok;
}

// The library holds no logo pictures (600 and 601), so the logo draws nothing and moves nothing.
QXVDDPRC_EXPORT BOOL DrawLogoImage(HDC dc, HWND dialog, LPVOID, LONG pageKind) {
  HINSTANCE module = GetDDProcModule();
  HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(600));
  HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(601));
  BOOL ok = FALSE;
  if (mask && picture && dc && dialog) {
    if (pageKind == 6) {
      HWND moved = GetDlgItem(dialog, 1301), below = GetDlgItem(dialog, 1007);
      RECT m{}, b{};
      if (moved && below && GetWindowRect(moved, &m) && GetWindowRect(below, &b)) {
        POINT at{m.left, b.top - (m.bottom - m.top)};
        ScreenToClient(dialog, &at);
        SetWindowPos(moved, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
      }
    }
    HWND anchor = GetDlgItem(dialog, 1074);
    RECT a{};
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    if (anchor && GetWindowRect(anchor, &a)) {
      POINT corner{a.right, a.top};
      ScreenToClient(dialog, &corner);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, picture);
      const int left = corner.x - info.bmWidth, top = corner.y - 8 - info.bmHeight;
      BitBlt(dc, left, top, info.bmWidth, info.bmHeight, source, 0, 0, SRCPAINT);
      SelectObject(source, mask);
      ok = BitBlt(dc, left, top, info.bmWidth, info.bmHeight, source, 0, 0, SRCAND);
      SelectObject(source, old);
      DeleteDC(source);
    }
  }
  if (mask) DeleteObject(mask);
  if (picture) DeleteObject(picture);
  return ok;
}

// For tools: the view's option mask and its bitmaps in drawing order; answers how many bitmaps
// there are (at most capacity are written).
QXVDDPRC_EXPORT int QxvPrinterViewPlan(const PrinterViewRequest* request, DWORD* mask, WORD* bitmaps, int capacity) {
  const DWORD m = ComputePrinterViewMask(request);
  if (mask) *mask = m;
  PrinterViewStep steps[64];
  const int count = PlanPrinterView(request, m, steps, 64);
  for (int i = 0; i < count && i < 64 && i < capacity; ++i)
    if (bitmaps) bitmaps[i] = steps[i].bitmap;
  return count;
}
