// GetListCount and GetFuncStatus: lists of a printer's settings (watermarks, overlay forms,
// inter-sheet pages and tab settings, user papers, input trays, device options and the model's
// paper-size, output-size and media-type names) copied into a caller's buffer in fixed layouts.
// Every call reads afresh through work objects of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

// The function codes.
enum QueryCode : LONG {
  QUERY_WATERMARKS = 32,
  QUERY_OVERLAY_FORMS = 35,
  QUERY_INTER_SHEET_PAGES = 52,
  QUERY_TAB_SETTINGS = 53,
  QUERY_USER_PAPERS = 513,
  QUERY_INPUT_TRAYS = 514,
  // The codes from here to the last device option are consecutive, because the option's name is
  // found by its distance from this one. A new option goes at the end of both the range and the
  // name table.
  QUERY_FIRST_DEVICE_OPTION = 515,
  QUERY_LAST_DEVICE_OPTION = 528,
  QUERY_PAPER_SIZE_NAMES = 529,
  QUERY_OUTPUT_SIZE_NAMES = 530,
  QUERY_MEDIA_TYPE_NAMES = 531,
};

// The results of GetFuncStatus.
constexpr LONG kQueryOk = 0;
// The model's option table has no row for the option of that code, or has it beyond the slots of
// the printer data.
constexpr LONG kQueryUnknownOption = -6;
// The block pointer was null, or memory ran out during the call.
constexpr LONG kQueryNoBlock = -9;
// The printer could not be opened, a list's total could not be read, or a standard exception other
// than lack of memory ended the call. The user papers report an unopened printer as an empty list
// instead.
constexpr LONG kQueryNoStore = -11;

#pragma pack(push, 1)
// The caller's result block, its fields where the 32-bit layout has them; the array pointer at
// 12 is a native pointer (8 bytes here), and `size` is written as the layout's documented 16.
// `count` going in: 0, or the capacity of the caller's array in entries (no more are written);
// coming out: the entries written.
struct FuncStatusBlock {
  // Only written, never checked on the way in.
  uint32_t size;
  uint32_t count;
  uint32_t entrySize;
  // The caller's own array, which it allocates and frees. If null, the list functions write no
  // entries and answer a count of 0.
  void* entries;
};
static_assert(offsetof(FuncStatusBlock, size) == 0);
static_assert(offsetof(FuncStatusBlock, count) == 4);
static_assert(offsetof(FuncStatusBlock, entrySize) == 8);
// Holds only because of the packing: naturally aligned, an 8-byte pointer would move to offset 16.
static_assert(offsetof(FuncStatusBlock, entries) == 12);
// A constant and not sizeof, which gives 20 with an 8-byte pointer.
constexpr uint32_t kFuncStatusBlockSize = 16;

// The block of the device-option codes.
struct DeviceOptionStatus {
  uint32_t size;  // 44
  int32_t value;
  uint32_t zero[9];
};
static_assert(sizeof(DeviceOptionStatus) == 44);
static_assert(offsetof(DeviceOptionStatus, value) == 4);

// Texts are cut to their field with the terminator included, so a title has 31 characters at most.
// A style or frame number that the tables do not know leaves the caller's value, so entries should
// be cleared before the call.
struct WatermarkStatusEntry {
  WCHAR title[32];
  WCHAR text[129];
  WCHAR fontName[33];
  int32_t style;
  uint32_t size;
  uint32_t color;
  int32_t angle;
  int32_t x;
  int32_t y;
  int32_t frame;
  int32_t background;
  int32_t firstPageOnly;
  int32_t multiStamp;
  int32_t printerWatermark;
};
static_assert(sizeof(WatermarkStatusEntry) == 432);
static_assert(offsetof(WatermarkStatusEntry, text) == 64);
// The 129 characters of `text` take 258 bytes, and 64 + 258 = 322. Changing a text's length moves
// every field after it for callers built to this layout.
static_assert(offsetof(WatermarkStatusEntry, fontName) == 322);
static_assert(offsetof(WatermarkStatusEntry, style) == 388);
static_assert(offsetof(WatermarkStatusEntry, size) == 392);
static_assert(offsetof(WatermarkStatusEntry, color) == 396);
static_assert(offsetof(WatermarkStatusEntry, angle) == 400);
static_assert(offsetof(WatermarkStatusEntry, x) == 404);
static_assert(offsetof(WatermarkStatusEntry, y) == 408);
static_assert(offsetof(WatermarkStatusEntry, frame) == 412);
static_assert(offsetof(WatermarkStatusEntry, background) == 416);
static_assert(offsetof(WatermarkStatusEntry, firstPageOnly) == 420);
static_assert(offsetof(WatermarkStatusEntry, multiStamp) == 424);
static_assert(offsetof(WatermarkStatusEntry, printerWatermark) == 428);

struct FormStatusEntry {
  WCHAR name[260];
  WCHAR overlayName[260];
  WCHAR fileName[260];
  // Without the closing backslash, and empty when the path has none.
  WCHAR folder[260];
  // The name of the paper with exactly the form's size, else of the user paper; untouched when the
  // model has neither row.
  WCHAR paperName[48];
  int32_t orientation;
  int32_t sides;
  WCHAR path[260];
};
static_assert(sizeof(FormStatusEntry) == 2704);
static_assert(offsetof(FormStatusEntry, overlayName) == 520);
static_assert(offsetof(FormStatusEntry, fileName) == 1040);
static_assert(offsetof(FormStatusEntry, folder) == 1560);
static_assert(offsetof(FormStatusEntry, paperName) == 2080);
static_assert(offsetof(FormStatusEntry, orientation) == 2176);
static_assert(offsetof(FormStatusEntry, sides) == 2180);
static_assert(offsetof(FormStatusEntry, path) == 2184);

struct PageStatusEntry {
  // From 1 to 10; the pages of one list follow each other.
  int32_t list;
  WCHAR pageNumbers[34];
  int32_t mode;
  // 0 for the same source as the body, else a code from the per-page tray table. A source that is
  // not found leaves the caller's value.
  int32_t tray;
  int32_t staple;
  int32_t punch;
  int32_t stapleStop;
  int32_t tab;
  int32_t insertPageNumber;
  int32_t tabPosition;
  WCHAR tabText[302];
  int32_t tabTextOrientation;
  int32_t tabTextVertical;
  int32_t tabTextHorizontal;
  WCHAR tabFontName[32];
  int32_t tabFontStyle;
  int32_t tabFontSize;
  // A position from 0 to 14 in the tab palette, not a colour value.
  int32_t tabFontColor;
  int32_t tabEntryTray;
};
static_assert(sizeof(PageStatusEntry) == 800);
static_assert(offsetof(PageStatusEntry, pageNumbers) == 4);
static_assert(offsetof(PageStatusEntry, mode) == 72);
static_assert(offsetof(PageStatusEntry, tray) == 76);
static_assert(offsetof(PageStatusEntry, staple) == 80);
static_assert(offsetof(PageStatusEntry, punch) == 84);
static_assert(offsetof(PageStatusEntry, stapleStop) == 88);
static_assert(offsetof(PageStatusEntry, tab) == 92);
static_assert(offsetof(PageStatusEntry, insertPageNumber) == 96);
static_assert(offsetof(PageStatusEntry, tabPosition) == 100);
static_assert(offsetof(PageStatusEntry, tabText) == 104);
static_assert(offsetof(PageStatusEntry, tabTextOrientation) == 708);
static_assert(offsetof(PageStatusEntry, tabTextVertical) == 712);
static_assert(offsetof(PageStatusEntry, tabTextHorizontal) == 716);
static_assert(offsetof(PageStatusEntry, tabFontName) == 720);
static_assert(offsetof(PageStatusEntry, tabFontStyle) == 784);
static_assert(offsetof(PageStatusEntry, tabFontSize) == 788);
static_assert(offsetof(PageStatusEntry, tabFontColor) == 792);
static_assert(offsetof(PageStatusEntry, tabEntryTray) == 796);

struct TabStatusEntry {
  int32_t list;
  // In order: 1 or 0 for the paper size, width and height times 100, number of tabs, space above,
  // space below, gap and text position.
  int32_t values[8];
  // Filled from the same eight numbers as `values`.
  int32_t valuesAgain[8];
};
static_assert(sizeof(TabStatusEntry) == 68);
static_assert(offsetof(TabStatusEntry, values) == 4);
static_assert(offsetof(TabStatusEntry, valuesAgain) == 36);

struct UserPaperStatusEntry {
  WCHAR name[32];
  int32_t paperId;
  int32_t width;
  int32_t length;
};
static_assert(sizeof(UserPaperStatusEntry) == 76);
static_assert(offsetof(UserPaperStatusEntry, paperId) == 64);
static_assert(offsetof(UserPaperStatusEntry, width) == 68);
static_assert(offsetof(UserPaperStatusEntry, length) == 72);

struct TrayStatusEntry {
  WCHAR name[32];
  int32_t value;
  int32_t paperSize;
  int32_t direction;
  int32_t paperType;
  // For this field and the two after it, -1 stands for no setting, while 0 also covers a feature
  // the model has switched off and a value it does not list.
  int32_t weight;
  int32_t color;
  int32_t prePunched;
};
static_assert(sizeof(TrayStatusEntry) == 92);
static_assert(offsetof(TrayStatusEntry, value) == 64);
static_assert(offsetof(TrayStatusEntry, paperSize) == 68);
static_assert(offsetof(TrayStatusEntry, direction) == 72);
static_assert(offsetof(TrayStatusEntry, paperType) == 76);
static_assert(offsetof(TrayStatusEntry, weight) == 80);
static_assert(offsetof(TrayStatusEntry, color) == 84);
static_assert(offsetof(TrayStatusEntry, prePunched) == 88);

struct NameStatusEntry {
  // The command name for paper and output sizes, and the row's text for media types; the closing
  // entry of the size lists has the fixed name "Unknown".
  WCHAR name[128];
  WCHAR displayName[48];
};
static_assert(sizeof(NameStatusEntry) == 352);
static_assert(offsetof(NameStatusEntry, displayName) == 256);
#pragma pack(pop)

LONG QueryListCount(HANDLE printer, LONG code);
// `block` is a DeviceOptionStatus for the codes 515 to 528 and a FuncStatusBlock for the other
// listed codes. Mixing them up would clear 44 bytes over a smaller block.
LONG QueryFuncStatus(HANDLE printer, void* block, LONG code);
