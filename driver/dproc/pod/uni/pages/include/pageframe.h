// The frame every property page of QXVUIPRC runs in: the hooks that see each message before
// the page (a chain per page kind, as data), the message switch, and the protocols the pages
// share (initialisation, change, activation, validation, apply). A page is one descriptor row:
// its ids, its tables and its handlers; what a page leaves null the frame does as the default.
#pragma once

#include "dispstrings.h"
#include "pagecontext.h"
#include "windows.h"

// The page kinds that differ in their hook chains.
enum class PageKind : int {
  BasicOther,    // Basic, Other, My Tab: the common page hook before the paper lists
  Document,      // Layout, Quality, Stamp/Composition, Finishing: the common page hook after them
  Cover,         // Cover Page: no authentication prompt
  Initialize,    // no dialog pre-handler
  Version,       // tab tips, the device library's hook and the authentication prompt only
  DeviceOption,  // printer pages
  Settings,
};

// The hooks of the chain, in no particular order; the chain of a kind orders them.
enum class PageHook : int {
  AutoApply,
  TabToolTips,
  EasySetGroup,
  CommonPage,
  PaperLists,
  DeviceLibrary,  // QXVDDPRC's DDProc_DlgProc: the only hook that may claim a message
  Preprocess,
  AuthPrompt,
};

// The chain of a kind, ended by count; for tests and listings.
const PageHook* PageHookChain(PageKind kind, int* count);

struct PageDescriptor;
typedef void (*PageHandler)(HWND page, PageContext* context);
typedef BOOL (*PageCommandHandler)(HWND page, PageContext* context, WPARAM wParam, LPARAM lParam);
typedef BOOL (*PageDrawHandler)(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);

// A help-context table: control id and context pairs ended by {0, 0}; context -1 means no help.
struct HelpContextRow {
  DWORD control;
  DWORD context;
};

struct PageDescriptor {
  PageKind kind;
  LONG pageId;        // passed to the hooks, the hints and the common-item texts
  LONG myTabCode;     // 0: none
  DWORD helpContext;  // the page's own help context (PSN_HELP)
  LONG logoKind;      // 0: no WM_PAINT handling
  const DispStringRow* texts;  // the page's display-string table
  const HelpContextRow* help;  // ended by {0, 0}
  const int* locked;           // ended by 0; disabled when the sheet may not be changed
  HWND* tooltip;               // the page's module-level tooltip window
  DWORD adjusters;             // the page adjusters its activation runs (RevalidatePage's bits)
  BOOL secondPass;             // RevalidatePage runs the constraint pass twice
  PageHandler initialise;      // after the frame's first two steps (context, texts)
  PageHandler activate;        // fills the controls after the frame's full pass
  PageHandler enable;          // the enabling pass
  PageCommandHandler command;  // WM_COMMAND: TRUE when handled
  BOOL (*validate)(HWND page, PageContext* context);  // TRUE: the page may not be left
  PageHandler apply;           // null: the frame's apply path (the core's apply-now callback)
  PageDrawHandler drawItem;    // owner-drawn items the frame does not draw itself
  int (*measureItem)(HWND page, int controlId);       // item height of an owner-drawn combo, 0 none
  BOOL (*paint)(HWND page);    // a page that paints itself (else the logo of logoKind)
  // What a page adds to the frame's notifications (each may be null): PSN_HELP runs helpTrace
  // first and shows the help context only when it answers FALSE; every other notification than
  // the four the frame handles goes to otherNotify.
  BOOL (*helpTrace)(HWND page, PageContext* context);
  void (*otherNotify)(HWND page, PageContext* context, const NMHDR* header);
};

// The page procedure of one descriptor.
INT_PTR RunPageProcedure(const PageDescriptor& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The hook chain of the descriptor's kind alone: TRUE when the device library claimed the
// message (its answer in *result), for a page that runs its own switch after the chain.
BOOL RunPageHookChain(const PageDescriptor& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      INT_PTR* result);

// ---- the protocols the page handlers use ----

// Disables every control of the locked-control list when the sheet may not be changed (hidden
// controls stay hidden).
void LockPageControls(HWND window, const PageContext* context, const int* locked);
// The activation protocol's first full pass: focus on the tab strip, the constraint pass, hints.
void RunActivationPass(const PageDescriptor& page, HWND window, PageContext* context, DWORD adjusters);

// One change of a bound field: the field's bytes are kept, `store` writes the control's new
// state, the constraint engine runs for the control; its answers 100 and 101 put the kept bytes
// back and `show` shows them again. Then the hints of `hintId`, the change notification (and the
// easy-set mark when `markEasySet`) when the bytes differ, the enabling pass and the preview.
// Answers the engine's result.
struct FieldChange {
  void* field;
  size_t bytes;
  void (*store)(HWND window, PageContext* context, LONG control);
  void (*show)(HWND window, PageContext* context, LONG control);
  LONG hintId;
  BOOL markEasySet;
  BOOL redrawPreview;
};
LONG RunChangeProtocol(const PageDescriptor& page, HWND window, PageContext* context, LONG control,
                       const FieldChange& change);

// A check box bound to a field of 1 or 4 bytes: store and show for FieldChange.
void StoreCheckToField(HWND window, LONG control, void* field, size_t bytes);
void ShowFieldAsCheck(HWND window, LONG control, const void* field, size_t bytes);

// Opens a pop-up the way every page button does: the sheet's pop-up flag set around the
// launcher; on IDOK the change notification and the easy-set mark.
INT_PTR RunPagePopup(HWND window, PageContext* context, INT_PTR (*launcher)(HWND owner, LPARAM param));

// The help of a control: WM_HELP and WM_CONTEXTMENU through the help-context table.
void ShowControlHelp(HWND control, UINT command, const HelpContextRow* help);

// Puts the settings into the changed state of the easy-set group: the block's current preset
// becomes "changed" (kind 3, no name). Nothing when the window has no page context or the sheet
// has no preset store.
void MarkEasySetChanged(HWND window, DocDMode* block);

// The easy-set group's page hook belongs to the preset store; it joins the chain when that
// store registers it.
typedef void (*EasySetGroupHook)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetEasySetGroupHook(EasySetGroupHook hook);
