// The My Tab page (template 800), its scrollable child dialog (802) that holds the copies of
// the arranged groups, the waiting dialog (840) and the My Tab context menu (900).
#pragma once

#include <cstdint>
#include <string>

#include "exportdecl.h"
#include "pagecontext.h"
#include "windows.h"

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocMyTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Prc_DocMyTabChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Prc_DocMyTabWaitingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// rebuild: the child dialog re-initialised in place; neither: it is destroyed; create: made at
// the place of control 1878.
void RebuildMyTab(HWND page, PageContext* context, BOOL rebuild, BOOL create);

// The entry papers chosen in the copies of the entry-paper combos (3014, 3017, 3020, 3023) on
// the child dialog, stored in the document settings; combos that are not copied are left alone.
void StoreMyTabEntryPapers(HWND child, const PageContext* context);

// The management flags let this user arrange My Tab (open 1 with edit 1 or 2, open 2 with edit
// 2), or the user may edit the shared arrangement.
BOOL CanArrangeMyTab(const PageContext* context);
// Whether the guide at the top of the child dialog is shown.
BOOL IsMyTabGuideShown(const PageContext* context);

// The My Tab context menu for the clicked control; nonzero when a menu was shown.
int TrackMyTabContextMenu(HWND window, HWND clicked, LPARAM point);
// One command of the menu (902 left, 903 right, 904 up, 905 down, 906 delete) on an arrangement
// (left leaders, -1, right leaders, 0) of `room` values; answers whether it changed.
bool ApplyMyTabMenuCommand(int32_t* arrangement, int room, int leader, int command);

// The My Tab setting dialog (template 820); after OK the content is rebuilt and it answers 1,
// else 0 with nothing changed.
int RunMyTabSettingDialog(HWND page, PageContext* context);
// The setting dialog's procedure; its parameter is the page context.
INT_PTR CALLBACK MyTabSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The window whose help a click at `screen` (-1, -1 from the keyboard) on `hit` in the setting
// dialog shows: over the column frame 852 the control of the frame under the point (the frame
// itself where there is none), over the My Tab tab 844 the column label under the point; the
// frame 851 of the offered groups gives their list 822.
HWND MyTabSettingHelpWindow(HWND dialog, HWND hit, POINT screen);
// A push button drawn by My Tab (the page's setting button, the setting dialog's arrow buttons;
// owner-drawn before Windows XP, custom-drawn after): its frame, pushed when selected, icon
// `iconId` of the template library (none for 0) 5 pixels from the left edge and vertically
// centred, the caption centred in the room right of the icon, greyed when the button is
// disabled, and the focus rectangle.
void DrawMyTabIconButton(HWND button, HDC dc, RECT r, bool pushed, bool focused, int iconId);
// The name a group is shown by in the setting dialog, by its leader.
std::u16string MyTabGroupName(int leader);
