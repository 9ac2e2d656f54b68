// Small services the pages, pop-ups and settings documents share: identity texts of the
// driver, string helpers, file-name and duplicate-name checks of the form and profile managers,
// owner-draw helpers and the TrueType font list.
#pragma once

#include <cstdint>

#include "deviceoptions.h"
#include "pagecontext.h"
#include "wingdi.h"
#include "windows.h"

struct DriverDataFile;
struct DispStringRow;

// The company part of the per-user registry key: "TERVANE" until the data file's
// "RegistryKeySetting" "VendorName" replaces it at start-up.
LPCWSTR CompanyNameText();
void SetCompanyNameText(LPCWSTR name);
void GetCompanyNameImpl(LPWSTR buffer, int count);

LPCWSTR GetDriverEnvironment(HANDLE printer);
LPCWSTR GetDriverNameStatic(HANDLE printer);
// The default face of the tab-text dialog: the Japanese gothic face for language 17, else "Arial".
void InitDefaultTabTextFaceName();
LPCWSTR GetDefaultTabTextFaceName();

// A tab-paper setting of a per-page list (one of its two 36-byte tab settings): the tab paper,
// its sizes in 0.1 mm, the number of tab positions, the spaces above and below the tabs and the
// gap in millimetres, and the text position.
#pragma pack(push, 1)
struct TabPaperSetting {
  int32_t nPaperSize;
  int32_t sizPaper_cx;
  int32_t sizPaper_cy;
  int32_t ofsHorzTab;
  int32_t nNumberOfTab;
  int32_t nSpaceAbove;
  int32_t nSpaceBelow;
  int32_t nGap;
  int32_t nTextPosition;
};
#pragma pack(pop)
static_assert(sizeof(TabPaperSetting) == 36, "a per-page list's tab setting");
// The tab paper a new tab setting starts from when the data file names none.
#define DEFAULT_TAB_PAPER_CODE 9
// Start-up: the tab-text face and the default tab setting, from the model's tab-paper row of
// `defaultKey` (the data file's default of "TabPaperPaperSize"; empty: the row of code 9).
// Without such a row the default setting stays unset.
void InitFontAndTabPaperDefaults(LPCSTR defaultKey);
// The default tab setting, or null when the model has no row for the default tab paper.
const TabPaperSetting* GetDefaultTabPaperSetting();
int CanAdministerPrinter(LPCWSTR printerName);
// CanAdministerPrinter for the sheet's printer; 0 without a printer.
int HasAdministerAccess(const PageContext* context);

LPWSTR DuplicateLocalString(LPCWSTR text);
LPWSTR AppendLocalString(LPWSTR first, LPCWSTR second);
void SplitAtComma(LPCWSTR text, LPWSTR first, int firstSize, LPWSTR second, int secondSize);
// Option identifiers: {char key[32], ..., wide name at nameOffset}.
int IsSameOptionKey(const void* a, const void* b, size_t nameOffset);
int GetDispStringByKey(const DispStringRow* table, LPCSTR key, LPWSTR buffer, int length);
int IniKeyExists(LPCWSTR section, LPCWSTR key, LPCWSTR file);

int IsValidShortFileName(LPCWSTR text);
int IsOverlayFormNameUnique(HWND dialog);
int IsProfileNameUnique(HWND dialog);

void DrawItemFocusFrame(const DRAWITEMSTRUCT* item, int inflate);
void FillItemBackground(const DRAWITEMSTRUCT* item, int inflate);
void DrawItemModuleIconAndText(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text, HMODULE module);
void ValidateDlgItemRect(SheetUiState* ui, HWND dialog, int controlId);

// A list of TrueType faces, unique by name (compared case-sensitively), in the order added.
struct FontNameEntry {
  WCHAR name[65];
  LOGFONTW font;
  FontNameEntry* next;
};
class CFontNameList {
 public:
  CFontNameList() = default;
  virtual ~CFontNameList();
  CFontNameList(const CFontNameList&) = delete;
  CFontNameList& operator=(const CFontNameList&) = delete;
  // FALSE when the name is listed already or memory is short.
  BOOL AddUnique(LPCWSTR name, const LOGFONTW& font);
  const FontNameEntry* Head() const { return head_; }

 private:
  FontNameEntry* head_ = nullptr;
};

// Exports.
extern "C" {
void GetCompanyName(LPWSTR buffer, int count);
int SetChildInfo();
}

// The language code text of the model's language id, upper-cased ("%04x" when it has none).
LPCWSTR GetDriverLanguageText();
// The value of the "OvlForm_Location" row with that key (compared exactly); 0 and the list's
// first value when none matches.
int GetOvlFormLocationValue(LPCSTR key, LONG* value);
struct KeyedOptionRow {
  CHAR key[32];
  WCHAR name[48];
};
struct KeyedOption {
  CHAR key[32];
  LONG value;
  WCHAR name[48];
};
void SetKeyedOption(KeyedOption* record, const KeyedOptionRow* row, LONG value);

extern "C" int Prc_GetDefaultInPaperKey(LPSTR buffer, int length, DriverDataFile* file);
