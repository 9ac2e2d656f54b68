// The paper the driver chose for a page, as the private keywords of the ticket carry it, and the
// writers that put paper size, media size and input tray into the ticket of a page a filter
// inserts (call them in the order WritePaperSizes, WritePageMediaSize, WriteInputBin,
// RemoveInsertPageType). Every writer builds its new Feature whole before it removes the old
// one, so a writer that fails leaves the ticket as it was.
#pragma once

#include "comref.h"
#include "printticketaccessor.h"

// One paper, sizes in 0.01 mm, the rest in device dots; the defaults are A4 at 600 dpi with a
// 100-dot margin on every side. Copying copies every field.
struct PaperSizeInfo {
  Bstr optionName;                    // without the Devmode prefix; null when unread
  LONG deviceNameKind = kNsKeywords;  // namespace kind of the device ticket name
  Bstr deviceName;                    // ZVDevicePrintTicketName without its prefix (as "ISOA4")
  LONG width = 21000;
  LONG height = 29700;
  LONG widthDots = 4960;
  LONG heightDots = 7015;
  LONG printableWidthDots = 4760;
  LONG printableHeightDots = 6815;
  LONG leftMarginDots = 100;
  LONG topMarginDots = 100;
  LONG rightMarginDots = 100;   // widthDots - leftMarginDots - printableWidthDots
  LONG bottomMarginDots = 100;  // heightDots - topMarginDots - printableHeightDots
};

// The page paper and the sheet that comes out; with either flag set the output record is a copy
// of the page record (not doubled for "PaperSizeTwice").
struct PaperSizePair {
  PaperSizeInfo page;
  PaperSizeInfo output;
  LONG outputIsPageSize = 0;     // the output option was "UsePaperSize"
  LONG outputIsTwicePageSize = 0;  // the output option was "PaperSizeTwice"
};

// The PageMediaSize option to write, sizes in micrometres.
struct MediaSizeOption {
  LONG width = 210000;
  LONG height = 279000;
  Bstr optionName{u"_Undefined_"};
  LONG optionKind = kNsKeywords;
};

// The tray of an inserted page: index 0 to 13 of the tray list, or the device's own name.
struct InputBinSelection {
  LONG trayIndex = 0;
  LONG optionKind = kNsKeywords;
  Bstr deviceName;  // when not empty, written as the option name with optionKind
};

// Duplex type 0 "Simplex", 1 "Duplex", 2 "Booklet", 3 "BookletNoreduction"; booklet binding
// 0 "Left", 1 "Right", 2 "Top", 3 "Bottom"; border 1 when "ON".
struct DuplexSettings {
  LONG duplexType = 0;
  LONG bookletBinding = 0;
  LONG bookletBorder = 0;
};

// The tray list of PageInputBin, by index: option and namespace kind.
struct InputBinRow {
  const WCHAR* option;
  int kind;
};
extern const InputBinRow kInputBins[14];

// Readers: 0x80070490 means the ticket does not hold the value.
HRESULT ReadPagePaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper);
// A paper Feature read as PageZVdmPaperSize is: its eight numbers (stem + "Width" ...), its
// device ticket name (empty when absent or unusable) and its option.
HRESULT ReadPaperSizeFeature(CPrintTicketAccessor* reader, const WCHAR* stem, PaperSizeInfo* paper);
HRESULT ReadOutputPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper);
// The half and quarter output papers (the device imposes the reduced pages on them), read as the
// page paper is: the numbers first (0x80070490 at the first when the Feature is absent).
HRESULT ReadOutputHalfPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper);
HRESULT ReadOutputQuarterPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper);
HRESULT ReadPaperSizes(CPrintTicketAccessor* reader, PaperSizePair* pair);
// Callers clear the record first: an option outside a list leaves that value as it was.
HRESULT ReadDuplexSettings(CPrintTicketAccessor* reader, DuplexSettings* duplex);

MediaSizeOption MakeMediaSizeOption(const PaperSizeInfo& paper);
// The output record when which is 1, the page record otherwise.
MediaSizeOption MakeMediaSizeOptionFromPair(const PaperSizePair& pair, int which);
InputBinSelection MakeInputBinSelection(LONG trayIndex, LONG kind, const WCHAR* deviceName);

// Writers. A paper without a device name is written without its ZVDevicePrintTicketName.
HRESULT WritePagePaperSize(CPrintTicketAccessor* accessor, const PaperSizeInfo* paper);
HRESULT WriteOutputPaperSize(CPrintTicketAccessor* accessor, const PaperSizeInfo* paper);
// The page record, then (when that succeeded) the output record; the flags are not written.
HRESULT WritePaperSizes(CPrintTicketAccessor* accessor, const PaperSizePair* pair);
HRESULT WritePageMediaSize(CPrintTicketAccessor* accessor, const MediaSizeOption* media);
// E_INVALIDARG for a tray index outside 0 to 13 (the ticket unchanged).
HRESULT WriteInputBin(CPrintTicketAccessor* accessor, const InputBinSelection* bin);
// Removes every PageFilterInsertPageType Feature of the second private namespace.
HRESULT RemoveInsertPageType(CPrintTicketAccessor* accessor);
