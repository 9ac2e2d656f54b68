// The printer sheet's Settings page (page 157, template 208): printer-wide switches of the
// DevOption (spooling, conflict messages, server forms, secure print and authentication pop-ups,
// the shared form folder), the custom paper dialog and the My Tab management dialog. The
// switches are stored as printer data with the DevOption when the sheet applies.
#include <cstring>
#include <memory>

#include "coreoptitems.h"
#include "custompaperdata.h"
#include "devicecustompaper.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "mytabmanagement.h"
#include "mytabservices.h"
#include "mytabstorage.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "previewpane.h"
#include "printerrecord.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetdata.h"
#include "winuser.h"

namespace {

// The same id serves the hint display, the rule lock query, the preview painter and the page
// descriptor.
constexpr LONG kPageId = IDP_SETTINGS;

// The check boxes and their DevOption switches.
struct SettingCheck {
  int control;
  // A pointer to member, which lets one loop serve all the boxes; it requires each switch to be an
  // int16_t in DevOption.
  int16_t DevOption::*field;
};
// Showing, storing, command handling and validation all go through this table, so a new row is
// enough to connect a plain box. Its visibility still has to be settled in Initialise.
constexpr SettingCheck kChecks[] = {
    {IDC_EMFSpool, &DevOption::nEMFSpool},
    {IDC_DisplayConstMsg, &DevOption::nDisplayConstMsg},
    {IDC_UseServerForm, &DevOption::nUseServerForm},
    {IDC_FirstSheetAll, &DevOption::nFirstSheetAll},
    {IDC_HardSecurityMode, &DevOption::nHardSecurityMode},
    {IDC_VerifyAuthentic, &DevOption::nVerifyAuthentic},
    {IDC_PopupAuthenticDlg, &DevOption::nPopupAuthenticDlg},
    {IDC_FixSecurePrint, &DevOption::nFixSecurePrint},
    {IDC_PopupUserSettingDlg, &DevOption::nPopupUserSettingDlg},
    {IDC_Overlay_Shared, &DevOption::nOverlayShared},
};

const HelpContextRow kHelp[] = {
    {IDC_PRINTER_PICTURE_GROUP, 8010}, {IDC_EMFSpool, 8040}, {IDC_DisplayConstMsg, 8050}, {IDC_UseServerForm, 8060},
    {IDC_MT_Management, 8200},         {IDC_SetCustomPaper, 8070}, {IDC_PRINTER_PICTURE, 11100},
    {IDC_FirstSheetAll, 8075},         {IDC_HardSecurityMode, 8080}, {IDC_VerifyAuthentic, 8082},
    {IDC_PopupAuthenticDlg, 8084},     {IDC_FixSecurePrint, 8087}, {IDC_PopupUserSettingDlg, 8088},
    {IDC_Overlay_Shared, 8089},        {IDC_Overlay_SharedFolder, 8091}, {IDC_HINT_IMAGE, static_cast<DWORD>(-1)},
    {IDC_HINT_TEXT, static_cast<DWORD>(-1)}, {0, 0},
};

// Disabled without the right to change the printer's settings.
const int kLocked[] = {IDC_EMFSpool,       IDC_DisplayConstMsg,     IDC_UseServerForm, IDC_VerifyAuthentic,
                       IDC_PopupAuthenticDlg, IDC_FixSecurePrint,   IDC_PopupUserSettingDlg, IDC_MT_Management,
                       IDC_SetCustomPaper, IDC_Overlay_Shared,      IDC_Overlay_SharedFolder, 0};

HWND g_tooltip = nullptr;

// May return null, unlike the Quality page's function of the same name, so callers test the
// pointer before reading a switch.
const FeatureRecord* Record() { return DialogRecord(); }
DevOption* Dev(PageContext* context) { return GetDevOption(context); }

// Serves as a lookup and, in Command, as the test whether an id is one of the switches; null means
// that it is not.
const SettingCheck* FindCheck(int control) {
  for (const SettingCheck& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

void ShowChecks(HWND window, PageContext* context) {
  const DevOption* dev = Dev(context);
  if (!dev) return;
  // Any nonzero switch value shows as a tick. StoreCheck writes back 1 or 0, so a stored 2 becomes
  // 1 once the page is validated.
  for (const SettingCheck& c : kChecks)
    CheckDlgButton(window, c.control, dev->*c.field ? BST_CHECKED : BST_UNCHECKED);
}

// Whether the sheet's user class opens My Tab with the data file's plain "on".
bool MyTabOpenForUser(PageContext* context) {
  const FeatureRecord* record = Record();
  if (!record || !record->MyTab_Management) return false;
  BYTE flags[3] = {};
  GetMyTabManagementFlags(context, flags, sizeof flags);
  const MyTabManagementFlags model = MyTabFlagsOfModel(record);
  // A user class at or beyond kSheetUserClassCount is replaced by 1, which keeps the index inside
  // the array. The entry must then be exactly 1: a model value of 2 does not open My Tab here.
  return model.open[flags[2] < kSheetUserClassCount ? flags[2] : 1] == 1;
}

void Enable(HWND window, PageContext* context) {
  // Hidden on every pass, but the box stays in kChecks. It therefore still carries nEMFSpool's
  // state, and Validate stores that state back.
  ShowWindow(GetDlgItem(window, IDC_EMFSpool), SW_HIDE);
  ShowWindow(GetDlgItem(window, IDC_INFO_EMFSpool), SW_HIDE);
  EnableDlgItemIfShown(window, IDC_VerifyAuthentic, TRUE);
  EnableDlgItemIfShown(window, IDC_PopupAuthenticDlg, TRUE);
  // A rule may lock the print-start prompt's check box: it then stays disabled.
  EnableDlgItemIfShown(window, IDC_PopupUserSettingDlg, !GetItemLockFlag(kPageId, IDC_PopupUserSettingDlg));
  const DevOption* dev = Dev(context);
  // The folder button follows the page's own shared-form-folder switch.
  EnableDlgItemIfShown(window, IDC_Overlay_SharedFolder, dev && dev->nOverlayShared);
  // Has to follow the enabling above, which would otherwise undo it. The walk through kLocked
  // stops at its closing 0.
  if (!CanChangePrinterSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(window, *id, FALSE);
}

// Decides once which controls the model offers; without a record the model-dependent ones are
// hidden. The ticks are set at the end, for hidden boxes too, because Validate reads them all.
void Initialise(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  g_tooltip = CreateToolWnd(window);
  StoreInfoIconRects(window, GetInfoIconTable());
  DispHintControl(window, context, kPageId);
  const bool hf = GetHFImageMode(context) != 0;
  ShowDlgItem(window, IDC_UseServerForm, !hf);
  ShowDlgItem(window, IDC_FirstSheetAll, record && record->FirstSheetAll);
  ShowDlgItem(window, IDC_HardSecurityMode, record && record->HardSecurityMode);
  for (int id : {IDC_VerifyAuthentic, IDC_INFO_VerifyAuthentic})
    ShowDlgItem(window, id, record && record->VerifyAuthentic);
  for (int id : {IDC_FixSecurePrint, IDC_INFO_FixSecurePrint})
    ShowDlgItem(window, id, record && record->FixSecurePrint == 1);
  for (int id : {IDC_PopupUserSettingDlg, IDC_INFO_PopupUserSettingDlg})
    ShowDlgItem(window, id, record && record->PopupUserSettingDlg);
  for (int id : {IDC_Overlay_Shared, IDC_INFO_Overlay_Shared, IDC_Overlay_SharedFolder})
    ShowDlgItem(window, id, record && record->Overlay_Shared);
  // The device's own custom papers, read once per sheet.
  if (record && record->SetCustomPaper_Device) {
    SheetUiState* ui = GetSheetUiState(context);
    // The flag lives in the sheet's state, so setting up the page again does not reload the papers
    // while it is set. It is set after the load whatever came of it, and the page procedure clears
    // it on WM_DESTROY.
    if (ui && !ui->bDeviceCustomPapersLoaded) {
      LoadDeviceCustomPaperData(GetSheetPrinterHandle(context), GetDeviceCustomPaperData());
      ui->bDeviceCustomPapersLoaded = 1;
    }
  }
  ShowDlgItem(window, IDC_MT_Management, MyTabOpenForUser(context));
  PrepareMyTabManagement(context, TRUE);
  ShowChecks(window, context);
}

void Activate(HWND window, PageContext* context) {
  // Runs before the boxes are set, so if the check alters a switch, the boxes show the new value.
  if (DevOption* dev = Dev(context)) CheckServerFormFolder(dev);
  ShowChecks(window, context);
  PrepareMyTabManagement(context, TRUE);
}

void StoreCheck(HWND window, PageContext* context, LONG control) {
  const SettingCheck* c = FindCheck(control);
  if (c && Dev(context)) Dev(context)->*c->field = IsDlgButtonChecked(window, control) == BST_CHECKED ? 1 : 0;
}
// CheckDlgButton does not send BN_CLICKED, so putting a box back does not lead into ChangeCheck
// again.
void ShowCheck(HWND window, PageContext* context, LONG control) {
  const SettingCheck* c = FindCheck(control);
  if (c && Dev(context)) CheckDlgButton(window, control, Dev(context)->*c->field ? BST_CHECKED : BST_UNCHECKED);
}


void ChangeCheck(HWND window, PageContext* context, int control) {
  DevOption* dev = Dev(context);
  const SettingCheck* c = FindCheck(control);
  if (!dev || !c) return;
  // Turning the shared form folder on asks for the folder first.
  if (control == IDC_Overlay_Shared && IsDlgButtonChecked(window, control) == BST_CHECKED && !(dev->*c->field)) {
    // At this point the new tick exists only in the box. On cancel it is enough to clear the box,
    // because the switch has not been stored yet.
    if (RunOverlaySharedFolderDialog(window, reinterpret_cast<LPARAM>(context)) != IDOK) {
      CheckDlgButton(window, control, BST_UNCHECKED);
      return;
    }
  }
  // The whole block is kept for the switches whose refusal undoes the constraint pass's changes.
  const bool whole = control == IDC_EMFSpool || control == IDC_Overlay_Shared;
  // Copied before StoreCheck, so it holds the old switch value, but after the folder dialog, so a
  // folder chosen there is part of what a refusal restores.
  auto before = std::make_unique<DevOption>(*dev);
  const int16_t was = dev->*c->field;
  StoreCheck(window, context, control);
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  // Answer 100 on one of the two whole-block switches brings back everything, including what the
  // constraint pass changed elsewhere. Answer 101, or 100 on another switch, resets the one field
  // and leaves the other changes of the pass in place.
  if (answer == 100 && whole) *dev = *before;
  else if (answer == 100 || answer == 101) dev->*c->field = was;
  if (answer == 100 || answer == 101) ShowCheck(window, context, control);
  DispHintControl(window, context, kPageId);
  // Compared after a possible restore: a switch that went from 0 to 1 and was refused is 0 again,
  // so nothing is reported.
  if (dev->*c->field != was) NotifyPageChanged(window, context);
  Enable(window, context);
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  // The page answers button clicks alone; every other notification is reported as not handled.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  const int id = LOWORD(wParam);
  if (FindCheck(id)) {
    ChangeCheck(window, context, id);
    return TRUE;
  }
  switch (id) {
    case IDC_Overlay_SharedFolder: {
      DevOption* dev = Dev(context);
      if (!dev) return TRUE;
      WCHAR before[260];
      // The folder is kept so that OK with the same folder does not count as a change. Both sides
      // are compared over the full 260 characters, so the buffer must not be larger than
      // szServerFormFolder.
      std::memcpy(before, dev->szServerFormFolder, sizeof before);
      if (RunOverlaySharedFolderDialog(window, reinterpret_cast<LPARAM>(context)) == IDOK) {
        DoConstraints(0, window, g_tooltip, 0, -1, 0);
        if (std::memcmp(before, dev->szServerFormFolder, sizeof before) != 0) NotifyPageChanged(window, context);
      }
      Enable(window, context);
      return TRUE;
    }
    case IDC_SetCustomPaper:
      // OK by itself counts as a change here, with no comparison of old and new; the My Tab
      // management dialog below is treated the same way.
      if (RunCustomPaperDialog(window, reinterpret_cast<LPARAM>(context)) == IDOK) NotifyPageChanged(window, context);
      return TRUE;
    case IDC_MT_Management:
      if (RunMyTabManagementDialog(window, reinterpret_cast<LPARAM>(context)) == IDOK) NotifyPageChanged(window, context);
      return TRUE;
  }
  return FALSE;
}

// Leaving the page keeps what its boxes show.
BOOL Validate(HWND window, PageContext* context) {
  // Covers hidden boxes as well, which is harmless as long as ShowChecks has filled them from the
  // same switches. No constraint pass is started from here.
  for (const SettingCheck& c : kChecks) StoreCheck(window, context, c.control);
  return FALSE;
}

void Apply(HWND, PageContext* context) {
  ShareMyTabArrangement(context, TRUE);
  InvokeOemUICallback(context, 6);
}

BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  // The printer picture is the one control painted here; FALSE leaves any other to the caller.
  if (item->CtlID != IDC_PRINTER_PICTURE) return FALSE;
  PaintPreviewPane(kPageId, window, item->hDC, &item->rcItem, context, 0);
  return TRUE;
}

// The lock list is null because Enable applies kLocked itself, depending on the right to change
// printer settings.
const PageDescriptor kSettingsPage = {
    PageKind::Settings, kPageId, 0, 8000, 0, g_Disp_Property_11, kHelp, nullptr, &g_tooltip,
    /*adjusters*/ 0, /*secondPass*/ FALSE, Initialise, Activate, Enable, Command, Validate, Apply, DrawItem, nullptr,
    nullptr};

}  // namespace

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_PrnSettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = RunPageProcedure(kSettingsPage, window, message, wParam, lParam);
  // Runs after the frame has dealt with the message, so the context must still be reachable from
  // the window then. Clearing the flag makes the next Initialise read the device's papers anew.
  if (message == WM_DESTROY && Record() && Record()->SetCustomPaper_Device)
    if (PageContext* context = GetPagePropSheetPage(window))
      if (SheetUiState* ui = GetSheetUiState(context)) ui->bDeviceCustomPapersLoaded = 0;
  return result;
}
