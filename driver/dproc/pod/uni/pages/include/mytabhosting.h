// My Tab hosting: copies of the other document pages' control groups on the My Tab child dialog,
// laid out in two columns, and the page procedures of those pages run on the copies with the
// child dialog as their window.
#pragma once

#include <cstdint>
#include <vector>

#include "pagecontext.h"
#include "windows.h"

// MyTabContext::nFlags: set while the child dialog brings its copies in step.
constexpr int32_t kMyTabRefreshing = 0x40;

struct DispStringRow;

// A page My Tab can host: its template id, its page procedure, its enabling pass and the
// display-string table of its controls.
struct HostedPageRow {
  int templateId;
  DLGPROC procedure;
  void (*enable)(HWND window, PageContext* context);
  const DispStringRow* texts;
};
// The seven hostable pages in their fixed order, ended by a zero row.
const HostedPageRow* HostedPageTable();
// The row of a template id, null for another page.
const HostedPageRow* FindHostedPage(int templateId);

// The layout of the copies, in dialog units, without windows: one item per placed control in
// placement order.
struct MyTabLayoutItem {
  int id;
  int classCode;     // 128-133 the predefined classes, 144-148 the common controls, 0 another
  DWORD style;
  bool leader;       // leads a group of the arrangement
  bool right;        // placed in the right column
  RECT templateRect; // x, y, x + cx, y + cy as the page template gives them
  bool enabled;      // IsMyTabControlEnabled of the control
};
struct MyTabLayoutResult {
  std::vector<RECT> rects;  // per item; empty (all zero) for an item that is not created
  std::vector<bool> created;
  int contentHeight = 0;    // the taller column's bottom
};
// Column origins 17 and 149, right limits 132 and 264; the columns start at 1, or at 69 with the
// guide shown.
MyTabLayoutResult LayoutMyTabItems(const std::vector<MyTabLayoutItem>& items, bool guideShown);

// The one-word class code of a template item's class field (an ordinal 0xFFFF n, or a name),
// 0 for a class that is not recognised.
int MyTabClassCode(const WORD* classField, size_t words);

// Marks a dialog template's items for My Tab: each item's class field gets its class code over
// its first word and a placement mark over its second (bit 0 a leader of `arrangement`, bit 1
// in its right column). Only the plain template form is annotated: an extended template, a
// damaged one, or an item whose class field is shorter than two words answers false with the
// template left as it was. `items` (may be null) gets each item's byte offset.
bool AnnotateMyTabTemplate(BYTE* block, size_t size, const int32_t* arrangement, std::vector<size_t>* items);

// Builds the content of the child dialog from the context's arrangement: hosted pages, the
// template copies and the copies of the controls. Answers the number of copies.
int PrepareMyTabControls(HWND child, PageContext* context, bool guideShown);
// The content height in dialog units (0 without content).
int MyTabContentHeight(const PageContext* context);
int MyTabCopyCount(const PageContext* context);
// Destroys the copies and frees the template copies and lists of the content.
void FreeMyTabContent(HWND child, PageContext* context);

// Sends a message of the child dialog to every hosted page procedure (the copies' own window
// procedures put back meanwhile); a page that handles a WM_COMMAND other than 1032, or refuses
// PSN_KILLACTIVE, ends the round. Answers the last page procedure's result.
INT_PTR ForwardToHostedPages(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the enabling pass of every hostable page on the child dialog.
void RunHostedEnablingPasses(HWND child, PageContext* context);
// The child dialog's WM_COMMAND after the radio filter: forwards it and keeps the copies in step.
INT_PTR HandleMyTabChildCommand(HWND child, PageContext* context, WPARAM wParam, LPARAM lParam);
// Sends a notification of `code` from the sheet to every hosted page.
INT_PTR ForwardMyTabNotification(HWND child, UINT code);
// The copies' help pairs {id, context} ended by {0, 0}, for WM_HELP of the child dialog.
const DWORD* MyTabChildHelp(const PageContext* context);
// The leader of the arrangement group a copy belongs to, 0 none.
int FindMyTabCopyLeader(const PageContext* context, int controlId);
// The drop-list tips installed again on the copies, with their own window procedures meanwhile.
void ReinstallMyTabComboTips(HWND child, const PageContext* context);
// Scrolls the content to `position` pixels (clamped); implemented by the My Tab page.
void ScrollMyTab(HWND child, PageContext* context, int position);
