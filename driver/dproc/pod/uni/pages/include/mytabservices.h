// The services every document page calls so that it behaves the same whether or not My Tab
// hosts it: with no My Tab context they answer as for a page that is not hosted.
#pragma once

#include "pagecontext.h"
#include "windows.h"

MyTabContext* GetMyTabContext(HWND window, const PageContext* context);
// The context exists and carries the "ZVMT" tag.
BOOL IsPageHostedOnMyTab(const PageContext* context);
// The sheet's My Tab page open flag.
BOOL IsMyTabPageOpen(HWND window);
// Whether the control may appear for this model (the table of the My Tab controls).
BOOL IsMyTabControlEnabled(const PageContext* context, int controlId);

// PSM_CHANGED: to the root sheet naming the My Tab page when hosted, else to the page's own
// sheet naming the page.
void NotifyPageChanged(HWND window, const PageContext* context);
// SetWindowLongPtr on the parent when hosted, else on the page.
void SetPageDlgResult(HWND window, const PageContext* context, int index, LONG_PTR value);
void SetMyTabChangeBits(HWND window, const PageContext* context, LONG value);
// The group rectangles a page records while My Tab is open and the page is not hosted.
// Records (and frees) the places of the page's My Tab group controls while the My Tab page is
// open and the page is shown on its own.
void CollectMyTabGroupRects(HWND window, const PageContext* context, int templateId);
void FreeMyTabGroupRects(HWND window, const PageContext* context, int templateId);
// The group control whose recorded place holds the point (page client coordinates), 0 none.
int FindMyTabGroupControlAt(const PageContext* context, int templateId, POINT client);
// A hostable page's index (0-6) by its template id, -1 for another page.
int GetHostedPageIndex(int templateId);
// The available list of the sheet's model: for each page with an offered group its template id,
// its offered groups (leader first, each ended by -1), then -2; 0 ends it. A group is offered by
// IsMyTabControlEnabled of its leader. LocalAlloc'd; `idCount` (may be null) gets the number of
// control ids in it. Null when it cannot be allocated.
int32_t* BuildMyTabControlList(const PageContext* context, int* idCount);
// Whether `leader` leads a group of the available list.
BOOL IsMyTabLeaderOffered(const int32_t* available, int32_t leader);
// The leader of the group a control belongs to on a page, 0 when it is in none.
int GetMyTabGroupLeader(int templateId, int controlId);
// The page's WM_CONTEXTMENU: nonzero when My Tab took the click (only while My Tab is open).
int ShowMyTabMenuForPage(HWND window, int templateId, HWND clicked, LPARAM point);
// The refresh a page runs at activation while My Tab is open; answers 1.
int RevalidatePage(HWND window, PageContext* context, LONG hintId, BOOL showHints, BOOL secondPass, DWORD adjusters);

// The page adjusters of the bits (1 poster, 2 booklet, 4 binding edge, 8 N-up layout, 0x10
// booklet order, 0x20 layout mode, 0x40 staple position, 0x80 punch position); each that
// changed the document tells the sheet and marks the easy-set group changed.
void RunPageAdjusters(HWND window, PageContext* context, DWORD adjusters);

// Shortens the captions of the listed controls (0 ends the list) that do not fit their windows:
// the last characters before an accelerator suffix "(&x)" give way to "...", the suffix stays.
void FitControlCaptions(HWND window, const int* ids);
// The caption text fitting `width` pixels as measured by `measure` (the width of a text of n
// characters; "&" not counted): the rule of FitControlCaptions on its own, for its callers and
// tests. Answers whether the text changed.
BOOL FitCaptionText(LPWSTR text, int capacity, int width, int (*measure)(LPCWSTR text, int length, void* data),
                    void* data);

// Installs the sheet's drop-list item tips on whichever of the combos with item tips the window
// has (1138, 3339, 3014, 1286, 1053, 1179, 1144, 1305, 1314); a window with none of them leaves
// the sheet's list alone. Answers the number of combos subclassed.
int InstallPageComboTips(HWND window, const PageContext* context);

// The WM_PAINT of the pages with a logo: QXVDDPRC's DrawLogoImage when bound; answers 1.
int PaintLogoImage(HWND window, LONG kind);
