// The page start checks and the sheet frame redraw.
#include "pagestart.h"

#include <cstring>

#include "attach.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "messageboxes.h"
#include "pageadjusters.h"
#include "paperprofiles.h"
#include "prsht.h"
#include "uicipher.h"
#include "userregistry.h"
#include "winmem.h"
#include "winuser.h"

namespace {

BOOL ModelUsesEntryPaperNames() { return IsEntryPaperNameMode(DialogRecord()); }
BOOL ModelUsesPaperProfiles() { return IsPaperProfileMode(DialogRecord()); }

// The library's own services: those it holds today. The user-setting dialog and the easy-set
// change mark are not part of it yet.
const PageStartOperations kOwnOperations = {
    nullptr,
    nullptr,
    ModelUsesEntryPaperNames,
    RefreshSheetEntryPaperNames,
    ModelUsesPaperProfiles,
    RefreshSheetPaperProfiles,
    CheckFBPostCardStatus,
};
const PageStartOperations* g_operations = &kOwnOperations;

constexpr int kPasswordCipherBytes = sizeof(DocDMode::bySecPassword);

// A copy of the private block's secure-print password, deciphered, wiped when it goes.
class DecipheredPassword {
 public:
  DecipheredPassword(HANDLE printer, const DocDMode& block) {
    memcpy(text_, block.bySecPassword, kPasswordCipherBytes);
    int length = block.nSecPasswordLen;
    if (length < 0 || length > kPasswordCipherBytes) length = 0;
    if (length > 0) DecryptUiText(printer, text_, length, kPasswordCipherBytes);
    else text_[0] = 0;
    text_[kPasswordCipherBytes] = 0;
  }
  ~DecipheredPassword() { SecureZeroMemory(text_, sizeof text_); }
  DecipheredPassword(const DecipheredPassword&) = delete;
  DecipheredPassword& operator=(const DecipheredPassword&) = delete;
  bool Empty() const { return text_[0] == 0; }

 private:
  char text_[kPasswordCipherBytes + 1];
};

bool SecurePrintSettingsIncomplete(const FeatureRecord& record, const DocDMode& block,
                                   const DecipheredPassword& password) {
  if (record.SecurePrintId) return block.szSecurePrintId[0] == 0 || password.Empty();
  return password.Empty();
}

// Step 3: asks for missing secure-print settings when secure print is forced for the printer.
void CheckSecurePrint(HWND page, const PageContext* context, SheetUiState& ui, const FeatureRecord& record,
                      DocDMode& block, const DecipheredPassword& password) {
  const DevOption* dev = GetDevOption(context);
  const DeviceOptionTable* options = GetDeviceOptionTable();
  FixSettingList locked{};
  ReadFixSetting(GetSheetPrinterHandle(context), &locked);
  // The settings-import mark of the private block has no place in the stored layout yet and
  // counts as 0.
  bool prompt = record.PopupUserSettingDlg && dev && IsSecurePrintFixedUnlessLocked(&record, dev, options, &locked) &&
                dev->nPopupUserSettingDlg == 0 && SecurePrintSettingsIncomplete(record, block, password);
  if (prompt && g_operations->runUserSettingDialog) {
    ui.dwFlags = (ui.dwFlags & ~kSheetFlagUserSettingOther) | kSheetFlagUserSettingPrompt;
    if (g_operations->runUserSettingDialog(page, context) == IDOK) {
      if (HWND sheet = GetParent(page)) PropSheet_Changed(sheet, page);
      if (g_operations->markEasySetChanged) g_operations->markEasySetChanged(page, &block);
    }
    ui.dwFlags &= ~(kSheetFlagUserSettingPrompt | kSheetFlagUserSettingOther);
  }
  ui.pageStart.bSecurePrintChecked = 1;
}

// Whether the document names its user: a public user, or a recipient user with a name.
bool DocumentHasUser(const DocDMode& block) {
  if (block.bRecipientUser == 0) return true;
  return block.bRecipientUser == 1 && block.szRecipientUserName[0] != 0;
}

// Step 4: warns when the device authenticates users and the document names no user.
void CheckAuthentication(HWND page, const PageContext* context, SheetUiState& ui, const DocDMode& block) {
  const DevOption* dev = GetDevOption(context);
  const DeviceOptionTable* options = GetDeviceOptionTable();
  LPCSTR mode = dev && options ? SelectedDeviceOptionValue(options, dev, "DevUserAuthentication") : nullptr;
  bool authenticating = mode && strcmp(mode, "DevUserAuthentic_Dis") != 0;
  bool middleServer = mode && strcmp(mode, "DevUserAuthentic_InterSV") == 0;
  // Behind a middle server the document counts as authenticated when the model has the
  // middle-server settings, and no warning is given when it has not: the server asks.
  bool warn = authenticating && !middleServer && !DocumentHasUser(block);
  if (warn) ShowTableMessageBox(page, kAuthWarningCaption, kAuthWarningText, 0, MB_OK | MB_ICONWARNING, 0, 0);
  ui.pageStart.bAuthenticationChecked = 1;
}

// Steps 5 and 6: the cached entry-paper names and paper profiles of the sheet.
void RefreshPaperCaches(HWND page, const PageContext* context) {
  const PageStartOperations& ops = *g_operations;
  if (ops.isEntryPaperNameMode && ops.isEntryPaperNameMode()) {
    HANDLE printer = GetSheetPrinterHandle(context);
    BYTE update = 0;
    if (GetEntryPaperNameUpdateFlag(printer, nullptr, &update) && update) {
      if (ops.refreshEntryPaperNames) ops.refreshEntryPaperNames(page, context);
      SetEntryPaperNameUpdateFlag(printer, nullptr, 0);
    }
  }
  if (ops.isPaperProfileMode && ops.isPaperProfileMode() && ops.refreshPaperProfiles)
    ops.refreshPaperProfiles(page, context);
}

}  // namespace

const PageStartOperations& GetPageStartOperations() { return *g_operations; }

void SetPageStartOperations(const PageStartOperations* operations) {
  g_operations = operations ? operations : &kOwnOperations;
}

void HandlePageAuthPrompt(HWND page, UINT message, WPARAM, const PageContext* context) {
  if (message == WM_INITDIALOG) RunPageStartChecks(page, context);
  else if (message == kPageStartRedrawMessage) RedrawSheetFrame(page);
}

void RunPageStartChecks(HWND page, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  DocDMode* block = GetDocDMode(context);
  const FeatureRecord* record = GetFeatureRecord();
  if (!ui) return;
  PageStartMarks& marks = ui->pageStart;
  if (!marks.bFrameRedrawPosted) {
    marks.bFrameRedrawPosted = 1;
    PostMessageW(page, kPageStartRedrawMessage, 0, 0);
  }
  if (block && block->bAutoApply) {
    // Settings the sheet confirms unseen ask nothing; what its OK stores no longer carries
    // the mark, so the next sheet opens normally.
    block->bAutoApply = 0;
    return;
  }
  if (block && record) {
    DecipheredPassword password(GetSheetPrinterHandle(context), *block);
    if (!marks.bSecurePrintChecked) CheckSecurePrint(page, context, *ui, *record, *block, password);
  }
  if (!marks.bAuthenticationChecked) {
    if (block) CheckAuthentication(page, context, *ui, *block);
    else marks.bAuthenticationChecked = 1;
  }
  RefreshPaperCaches(page, context);
  if (record && record->FullBleed_PostCard && !marks.bPostCardChecked) {
    marks.bPostCardChecked = 1;
    if (g_operations->askPostCardStatus) g_operations->askPostCardStatus(context);
  }
  marks.bPageStarted = 1;
}

void RedrawSheetFrame(HWND page) {
  PageContext* context = GetPagePropSheetPage(page);
  SheetUiState* ui = GetSheetUiState(context);
  HWND sheet = GetParent(page);
  if (!ui || !ui->pageStart.bFrameRedrawRequested || !sheet || !IsWindow(sheet)) return;
  RECT area{};
  if (!GetWindowRect(sheet, &area)) return;
  MapWindowPoints(nullptr, sheet, reinterpret_cast<LPPOINT>(&area), 2);
  RedrawWindow(sheet, &area, nullptr, RDW_FRAME | RDW_ERASENOW | RDW_ERASE | RDW_INVALIDATE);
}
