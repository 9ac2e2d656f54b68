// The per-sheet paper lists "PaperSize" and "OutPaperSize" that every document page builds at
// WM_INITDIALOG and frees at WM_DESTROY: the model's papers, the device's custom papers, the
// printer's custom papers registered as forms and the admitted spooler forms. The constraint
// engine and the pages use them as the option lists of the two features.
#pragma once

#include "custompaper.h"
#include "devicecustompaper.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "pagecontext.h"
#include "windows.h"
#include "winspool.h"

#pragma pack(push, 1)
struct SheetPaperEntry {
  OptionEntry head;     // entry size 228, the key (or the kind name), code, the row's next member, icon
  WCHAR name[68];
  LONG code;            // again: the data-file or device code, (form index + 1) | 0x1000 for a form
  LONG width;           // 0.1 mm
  LONG length;
  LONG widthMicro;      // 0.001 mm, forms only
  LONG lengthMicro;
  LONG margins[4];      // left, top, right, bottom
  LONG reserved;
  LONG fitsUserRange;   // 1 for a form in the user-paper or the long-length range
};
#pragma pack(pop)
static_assert(sizeof(SheetPaperEntry) == 228);
static_assert(offsetof(SheetPaperEntry, name) == 48);
static_assert(offsetof(SheetPaperEntry, fitsUserRange) == 224);

// A sheet paper list: a local-heap array of entries (its count is kept beside it).
struct SheetPaperList {
  SheetPaperEntry entries[1];
};

// Kind names of the entries that do not come from the data file.
#define SHEET_PAPER_CUSTOM "CustomPaper"
#define SHEET_PAPER_OUT_CUSTOM "OutCustomPaper"
#define SHEET_PAPER_SERVER "OutServerPaper"
#define CUSTOM_PAPER_LIST_BOX 1547

void FillSheetPaperEntryFromForm(const FeatureRecord* record, SheetPaperEntry* entry, const FORM_INFO_1W* form,
                                 DWORD formIndex, LPCSTR kind, LONG fits);

// Each builder allocates the list (null and 0 when memory runs out) and answers its count.
LONG BuildPaperSizeList(const FeatureRecord* record, LPCWSTR printerName, const CustomPaperData* customList,
                        BOOL addForms, SheetPaperList** out, const DevOption* devOption);
LONG BuildOutPaperSizeList(const FeatureRecord* record, LPCWSTR printerName, const CustomPaperData* customList,
                           BOOL addForms, const SheetPaperList* paperList, LONG paperCount, SheetPaperList** out);

// Build and free the lists with the library's model and feature items.
void BuildSheetPaperLists(const PageContext* context);
void FreeSheetPaperLists(const PageContext* context);
// The same with the model and the feature items given: the lists become the option lists of
// the "PaperSize" and "OutPaperSize" items, which go back to the model's lists when freed.
struct FeatureItemTable;
void BuildSheetPaperListsFor(const FeatureRecord* record, FeatureItemTable* items, const PageContext* context);
void FreeSheetPaperListsFor(const FeatureRecord* record, FeatureItemTable* items, const PageContext* context);
// The page hook every document page runs with its own message arguments.
void ManageSheetPaperLists(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

SheetPaperList* GetSheetPaperSizeList(const PageContext* context);
SheetPaperList* GetSheetOutPaperSizeList(const PageContext* context);
LONG GetSheetPaperSizeCount(const PageContext* context);
LONG GetSheetOutPaperSizeCount(const PageContext* context);
// The entry selected in the custom paper list box, or null.
SheetPaperEntry* GetCustomPaperListSelection(HWND dialog);
