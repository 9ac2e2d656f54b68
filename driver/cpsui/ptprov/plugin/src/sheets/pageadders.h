// The plug-in's property pages: one table row per page (its procedure exported by QXVUIPRC,
// its template in QXVLIBWS, the data-file entry of its title) and the adder that answers the
// sheet reasons for one page.
#pragma once

#include "compstui.h"
#include "sheetdata.h"

enum class SheetPage { MyTab, Basic, Layout, Finishing, Cover, Stamp, Quality, Other, DeviceOption, Settings };

struct SheetPageRow {
  SheetPage page;
  const char* procedure;  // export of QXVUIPRC
  WORD templateId;        // resource of QXVLIBWS
  const char* section;    // title: entry `key` of `section` in QXVDDPRC.QDT
  const char* key;
};
const SheetPageRow& SheetPageOf(SheetPage page);

constexpr WORD kMyTabIconId = 920;
constexpr int kPageTitleChars = 48;  // at most 47 characters and the terminator

// The page's title from the data file beside the module, through QXVUIPRC's display strings:
// 1 when QXVUIPRC answered (the title may be empty), 0 when it or its export is missing.
int LoadPageTitle(const char* section, const char* key, WCHAR (&title)[kPageTitleChars]);

// Answers one sheet reason for a page. Document pages pass the document record as the page's
// parameter, printer pages the printer record.
HRESULT AddSheetPage(SheetPage page, PROPSHEETUI_INFO* info, LPARAM lParam, SheetDataDocument* doc,
                     SheetDataPrinter* printer);

// The title the plug-in gives the sheet's header.
constexpr char16_t kSheetHeaderTitle[] = u"OEM UI Page";
