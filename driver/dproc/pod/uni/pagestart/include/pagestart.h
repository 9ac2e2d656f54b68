// The checks that run when a document property page opens: the secure-print settings prompt,
// the user-authentication warning, the entry-paper and paper-profile refresh, the full-bleed
// post-card question, and the sheet frame redraw that the first page asks for. Each check that
// asks the user or the device runs at the first page of a sheet only; its mark lives in the
// sheet's UI state (SheetUiState::pageStart).
#pragma once

#include "pagecontext.h"
#include "windows.h"

// The private message a page posts to itself at its first start to have the sheet frame redrawn.
constexpr UINT kPageStartRedrawMessage = 33268;

// Entry 7 (caption) and 281 (text) of the "MessageStr" table: the document has no user while
// the device authenticates users.
constexpr int kAuthWarningCaption = 7;
constexpr int kAuthWarningText = 281;

// The services of other parts of the library the checks call. A null entry is a service that is
// not present: its step is skipped (the check's mark is still set).
struct PageStartOperations {
  // The user-setting dialog ("Dlg_UserSetting"); the button that closed it.
  int (*runUserSettingDialog)(HWND page, const PageContext* context);
  // Puts the page's easy-set group into the changed state.
  void (*markEasySetChanged)(HWND page, DocDMode* block);
  // Whether the model selects paper by entry-paper names, and the refresh of the sheet's names:
  // load the cached list, ask the device when the sheet holds none, reload the sheet's names.
  BOOL (*isEntryPaperNameMode)();
  void (*refreshEntryPaperNames)(HWND page, const PageContext* context);
  // The same for paper profiles: load the cached list, ask the device and store the answer when
  // the sheet holds none.
  BOOL (*isPaperProfileMode)();
  void (*refreshPaperProfiles)(HWND page, const PageContext* context);
  // Asks the device whether full-bleed post-card printing is possible.
  LONG (*askPostCardStatus)(const PageContext* context);
};

// The operations in use (the library's own unless replaced).
const PageStartOperations& GetPageStartOperations();
// Replaces the operations (null puts the library's own back).
void SetPageStartOperations(const PageStartOperations* operations);

// The page hook: WM_INITDIALOG runs the page start checks, kPageStartRedrawMessage redraws the
// sheet frame; other messages are ignored.
void HandlePageAuthPrompt(HWND page, UINT message, WPARAM wParam, const PageContext* context);
void RunPageStartChecks(HWND page, const PageContext* context);
void RedrawSheetFrame(HWND page);
