// What the date/time, page-number, copy-protect and copy-guard dialogs share: the item a change
// names to the constraint engine, the date/time sample, the colour chips, position cells and
// picture pairs of their owner-drawn lists, and the print-item rule of the copy-protect pages.
#pragma once

#include <cstdint>

#include "optionrows.h"
#include "pagecontext.h"
#include "windows.h"

// The item a change of `control` names to the constraint engine: the Stamp/Composition page's
// item where the setting is bound there (the date, page-number and numbering checks), else the
// control itself.
LONG StampChangeItem(LONG control);

// The change rule: the field's bytes are kept, `store` writes the control's state into the
// block; the engine runs for the control's item with the tooltip window; its answers 100 and 101
// put the bytes back and `show` shows them again. Answers the engine's result.
LONG RunStampChange(HWND dialog, HWND tooltip, LONG control, void* field, size_t bytes,
                    void (*store)(HWND dialog, LONG control, void* data), void (*show)(HWND dialog, LONG control, void* data),
                    void* data);

// The sample of a date/time record: the names of the "DateFormat" and "TimeFormat" rows of the
// record's formats without their enclosing characters, the time after a blank when it is shown;
// at most 31 characters. The control keeps its text when either format has no row.
void ShowDateTimeSample(HWND dialog, int control, uint16_t dateFormat, int32_t timeShown, uint16_t timeFormat);

// The colour chips: the date, page-number and copy-protect colours count 1 black, 2 red,
// 3 green, 4 blue, 5 yellow, 6 magenta, 7 cyan; the numbering colours 0 black, 1 red, 2 blue,
// 3 green, 4 yellow, 5 magenta, 6 cyan. 0 for a value without a chip.
enum class StampColours { Stamp, Numbering };
int StampColourChip(StampColours kind, LONG value);
// A colour entry: its stop icon and text while the row is restricted, else its chip (masked by
// the chip mask) and text.
void DrawStampColorItem(const DRAWITEMSTRUCT* item, StampColours kind);
// A position entry: cell 2n - 2 of the position strip for position n, then its text.
void DrawStampPositionItem(const DRAWITEMSTRUCT* item);
// A picture strip entry: the 32 x 32 cell `row` of the strip image/mask, then the row's text.
void DrawStampStripItem(const DRAWITEMSTRUCT* item, int image, int mask, int (*cellOf)(LONG value));
// An item of a stamp-text combo: its icon and name; a registered stamp named by the device shows
// "*" before its name.
void DrawStampTextItem(const DRAWITEMSTRUCT* item);
// The mask with AND, then the image with XOR, at the item's top, centred across, at the image's
// size; nothing unless both bitmaps load.
void DrawItemBitmapPair(const DRAWITEMSTRUCT* item, int image, int mask);

// The cells of the copy-protect pictures by the option value.
int TextAngleCell(LONG value);    // 0: cell 2, 1: cell 1, 2: cell 0
int TwoWayCell(LONG value);       // 1: cell 1, else 0 (effect and placement)

// The five print-item checks of a copy-protect page: stamp text, date/time, serial number,
// distribution number, job number.
struct PrintItemChecks {
  int ids[5];
};
// The document's five print-item fields in that order.
uint8_t* PrintItemField(DocDMode* doc, int index);
// A print-item check after its change: records itself as the last one unchecked while its
// field is 0, clears the record (-1) when it is 1.
void NotePrintItem(PageContext* context, int control, uint8_t value);
// Whether the page may be left: yes when an item is printed; otherwise message 260 (caption 7)
// and, when the box was shown, the item unchecked last (the stamp text when none) is checked,
// focused and set again, `refresh` shows the page's states and the answer is FALSE.
BOOL CheckPrintItems(HWND page, PageContext* context, const PrintItemChecks& checks,
                     void (*refresh)(HWND page, PageContext* context));
