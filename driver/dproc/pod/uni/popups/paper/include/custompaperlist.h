// "Dlg_CustomPaper" (template 210): the printer's named custom paper sizes, each user paper also
// a spooler form. Below the dialog procedures are the list rules they share, for their tests:
// which rows are user papers, the next free id, the name kept within its field, the list line,
// the stored block, and saving the list with its forms.
#pragma once

#include <vector>

#include "custompaperdata.h"
#include "custompaperlimits.h"
#include "featurerecord.h"
#include "windows.h"

constexpr WORD kFirstUserPaperId = 512;
constexpr WORD kLastUserPaperId = 520;
constexpr int kMaxUserPapers = 9;
// The name field holds 68 characters, its terminator included.
constexpr int kCustomPaperNameChars = 67;

// A user paper: its id below the device papers' 521-1021.
BOOL IsUserCustomPaper(const CustomPaperEntry& row);
int CountUserCustomPapers(const std::vector<CustomPaperEntry>& rows);
// The lowest id from 512 that no row uses; 0 when all nine are taken.
WORD NextUserPaperId(const std::vector<CustomPaperEntry>& rows);
// Copies at most 67 characters of `text` into the row's name and terminates it.
void SetCustomPaperName(CustomPaperEntry* row, LPCWSTR text);
// The list line: the name, a tab, the size in the row's unit ("%s\t(%d x %dmm)" and the fine and
// inch forms), each dimension held to the display range of the limits (0.1 mm).
void FormatCustomPaperLine(const CustomPaperEntry& row, BOOL fine, PaperExtent low, PaperExtent high, LPWSTR text,
                           int capacity);
// The rows as the stored block: user papers first, then device papers (at most 509 rows).
void BuildCustomPaperBlock(const std::vector<CustomPaperEntry>& rows, CustomPaperData* block);

struct CustomPaperSave {
  BOOL variantB;       // the device papers are stored in the list and registered as forms too
  BOOL hfImageMode;    // the sheet leaves the spooler forms alone
  LONG customPaperType;  // the model's "CustomPaperType"
  LONG printableWidth;   // the machine's printable width, 0.1 mm
};
// Writes `block` as "CustomPaperData" first; only when that succeeded are the forms of the
// papers listed at open (variant B: and the device papers of the block) deleted and the forms of
// the block's papers added, so a list that cannot be stored keeps its papers and their forms.
// Answers whether the block was written.
BOOL SaveCustomPaperList(HANDLE printer, const CustomPaperData& atOpen, const CustomPaperData& block,
                         const CustomPaperSave& how);

// The dialog procedures, registered with the launcher by name: variant A, and variant B for a
// model whose "DeviceCustomPaperDlgOpen" is 2.
INT_PTR CALLBACK CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CustomPaper2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
