// The printer's colour resources behind the colour dialogs: the sheet's record
// (ColorResourceLists in the UI state), its per-user registry cache under
// HKEY_CURRENT_USER\Software\<company>\<driver>\<printer>\Printer Resident, the conversion of
// the printer's answer, the fixed first entries, the check of the document's selections and the
// drawing of a list entry in an owner-drawn combo.
#pragma once

#include "colorresources.h"
#include "pagecontext.h"
#include "windows.h"

// The sheet's record, or null.
ColorResourceLists* GetColorResourceLists(const PageContext* context);

// Fills the record from the cache; 1 when all seven parts were read (the lists-present flag is
// then set), else 0 with what was read before the failing part left in place.
int LoadPrinterResidentLists(const PageContext* context);
// Writes the record to the cache; every part is written whatever the others did; 1 when all
// seven succeeded.
int SavePrinterResidentLists(const PageContext* context);
// Asks the printer through the device library; 1 when the record was replaced by its answer.
// With `report` a failure is told in a message box owned by `dialog`.
int RefreshColorListsFromDevice(HWND dialog, const PageContext* context, BOOL report);
// Writes the printer's entries, last indexes, defaults and engine screens into a cleared record.
// Counts beyond the blocks of the answer or the lists are cut to them.
void ConvertColorConfigStatus(const ColorConfigStatusRecord* answer, ColorResourceLists* lists);
// Writes the data-file colour configurations and the fixed first entries, and builds the copied
// lists (graphics and text device links, detail tone curves).
void AddFixedColorListEntries(const PageContext* context);
// Puts back the sheet default of each document selection that names a printer entry (number
// 100 or below) missing from its list.
void ValidateColorListSelections(const PageContext* context);
// The tip of an entry of the dropped colour-configuration list of a page (whose DWLP_USER is its
// page context): 1, with the printer's default configuration name in `text`, for entry 1 while
// the printer's lists are present; else 0. The control is not looked at.
int GetColorComboTipText(HWND page, int controlId, int index, LPWSTR text, int count);
// Draws an entry of a colour list (the item data) in an owner-drawn combo box.
void DrawColorListComboItem(const DRAWITEMSTRUCT* item);

// The answers of the refresh.
constexpr int kColorListsPrinterSilent = 153;  // "MessageStr": the printer did not answer
constexpr int kColorListsCannotAsk = 154;      // "MessageStr": the printer could not be asked
