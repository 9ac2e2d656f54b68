// What the Basic page's sources share: its descriptor, its module state and the helpers that
// keep the document block, the public DEVMODE and the driver core's items in step.
#pragma once

#include "featurerecord.h"
#include "optioncombo.h"
#include "optionrows.h"
#include "pageframe.h"
#include "pagecontext.h"
#include "windows.h"

namespace basicpage {

constexpr LONG kPageId = 100;
constexpr LONG kMyTabCode = 200;
constexpr LONG kFullBleedHintPage = 200;  // the full-bleed checks show the hints of page row 200

// The page's module state (one Basic page a process shows at a time).
struct State {
  HWND tooltip = nullptr;
  BOOL refreshing = FALSE;      // activation refills the controls: the copies edit is not checked
  BOOL settingText = FALSE;     // the page writes an edit's text itself: no user edit to store
  BOOL enterPaper = FALSE;      // the one-shot toggles of an Enter-confirmed selection
  BOOL enterOutPaper = FALSE;
  BOOL enterOutputMethod = FALSE;
};
State& PageState();
extern const PageDescriptor kBasicPage;

const FeatureRecord& Record();
DocDMode* Doc(const PageContext* context);

// The display name of an option row (every row shape keeps it right after its head).
LPCWSTR RowName(const OptionEntry* row);
// The row of a combo entry, or null.
// Fills a combo from an option list (rows of `rowSize` bytes ended by an empty key), each entry
// its display name with the row as item data.
// Selects the entry whose row has the code; none: -1 and FALSE.

// The driver core's items and the public DEVMODE fields of each setting.
void SyncOrientation(const PageContext* context);
void SyncCopiesAndCollate(const PageContext* context);
void SyncTray(const PageContext* context);
void SyncMediaType(const PageContext* context);
void SyncPaperSize(const PageContext* context);
void SyncNoDuplex(const PageContext* context);

// The notifications of a real change: the sheet's and the easy-set group's.
void NotifyChange(HWND window, PageContext* context);
void RedrawPreview(HWND window, PageContext* context);
void Hints(HWND window, PageContext* context, LONG id);

// Paper (basicpapers.cpp).
void FillPaperCombos(HWND window, PageContext* context);
void ShowDocumentPaper(HWND window, PageContext* context);
void ShowOutputPaper(HWND window, PageContext* context);
void ChangeDocumentPaper(HWND window, PageContext* context);
void ChangeOutputPaper(HWND window, PageContext* context);
BOOL StoreDocumentPaperForValidation(HWND window, PageContext* context);
BOOL StoreOutputPaperForValidation(HWND window, PageContext* context);
void SetServerPaperSize(const PageContext* context, DocDMode* doc);

// The other controls (basicsettings.cpp).
void FillSettingCombos(HWND window, PageContext* context);
void ShowSettings(HWND window, PageContext* context);
void SetUpZoomAndCopies(HWND window, PageContext* context);
void UpdateFullBleedControl(HWND window, PageContext* context, BOOL clear);
void UpdateZoomControls(HWND window, PageContext* context);
void ShowFitZoom(HWND window, PageContext* context);
void RefreshPostCardCheck(HWND window, PageContext* context);
BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM lParam);
BOOL Validate(HWND window, PageContext* context);
void ApplyDefaults(HWND window, PageContext* context);
// Activation's fill and show, for the refresh after a pop-up.
void RefreshAfterPopup(HWND window, PageContext* context);

// Drawing (basicdraw.cpp).
BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item);
int MeasureItem(HWND window, int controlId);

}  // namespace basicpage
