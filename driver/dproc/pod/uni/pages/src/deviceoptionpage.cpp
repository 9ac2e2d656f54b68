// The printer sheet's Device Option page (page 156, template 207): the installed options of the
// device with their values, the media loaded in each tray, the web connection, and the
// passphrase secure jobs use. The page can ask the device (the device link, else the
// bidirectional print path) and keeps everything in the sheet's DevOption, which the sheet
// stores as printer data when it applies.
#include <cstring>
#include <memory>

#include "attach.h"
#include "authstore.h"
#include "commonpagehook.h"
#include "controlinfo.h"
#include "coreoptitems.h"
#include "ddprocbind.h"
#include "custompaper.h"
#include "devicecustompaper.h"
#include "deviceinformation.h"
#include "deviceoptionrules.h"
#include "devicerefresh.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "drvuserpass.h"
#include "droplisttips.h"
#include "editrules.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "mediatypelist.h"
#include "messageboxes.h"
#include "mytabservices.h"
#include "optioncombo.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "previewpane.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "uicipher.h"
#include "vxlkversion.h"
#include "winuser.h"

namespace {

constexpr LONG kPageId = IDP_DEVICE_OPTION;
constexpr UINT kReinstallTips = 1125;  // the pages' private message: the drop-list tips again
// The limit for typing, filtering and checking the passphrase, and the length of the copy kept in
// the sheet state.
constexpr int kPassphraseChars = 20;
// Size of the working buffers, without the null. It is larger than the typing limit, as a
// character may take more than one byte in the ANSI code page.
constexpr int kPassphraseTextChars = 72;
constexpr int kItemHeight = 16;
constexpr int kRefreshCaption = 8;     // "MessageStr": the question before asking the device
constexpr int kRefreshQuestion = 155;
constexpr int kNoAddressBitmap = 198;  // the warning marks while the printer has no address
constexpr int kNoAddressMask = 199;

// The warning marks and their tool-tip texts ("MessageStr").
struct WarningMark {
  int control;
  int message;
};
// The order gives each mark its place in g_markTips. That array and the loops over it use a fixed
// 3, so all must change together.
constexpr WarningMark kWarningMarks[] = {
    {IDC_NO_ADDRESS_MARK1, 71}, {IDC_NO_ADDRESS_MARK2, 121}, {IDC_NO_ADDRESS_MARK3, 74}};

// The authentication kinds the page writes for the "DevUserAuthentication" option's values.
struct AuthKind {
  const char* value;
  DWORD kind;
};
// The numbers do not follow the order of the rows, so they cannot be worked out from a value's
// position. AuthKindOfOptions gives 0 when no row matches.
constexpr AuthKind kAuthKinds[] = {
    {"DevUserAuthentic_Dis", 1}, {"DevUserAuthentic_Engin", 3}, {"DevUserAuthentic_GeneralSV", 2},
    {"DevUserAuthentic_InterSV", 4}};

const HelpContextRow kHelp[] = {
    {IDC_PRINTER_PICTURE_GROUP, 11100}, {IDC_PRINTER_PICTURE, 11100},     {IDC_DeviceOption_PARTNER, 7020},
    {IDC_DEVICE_OPTION_LIST, 7020},     {IDC_OptionSetting_PARTNER, 7030}, {IDC_OptionSetting, 7030},
    {IDC_INFO_RefreshOption, 7040},     {IDC_RefreshOption, 7040},         {IDC_MediaTypeList_Tray_PARTNER, 7070},
    {IDC_MediaTypeList_Tray, 7070},     {IDC_MediaTypeInfoSetting, 7080},  {IDC_AcquisitionSetting, 7100},
    {IDC_EncryptionKey, 7110},          {IDC_EncryptionKey_op, 7110},      {IDC_Lumidex_PARTNER, 7120},
    {IDC_Lumidex, 7120},                {IDC_StartUp, 7130},               {IDC_HINT_IMAGE, static_cast<DWORD>(-1)},
    {IDC_HINT_TEXT, static_cast<DWORD>(-1)}, {0, 0},
};

// Disabled without the right to change the printer's settings.
const int kLocked[] = {IDC_OptionSetting, IDC_RefreshOption, IDC_MediaTypeInfoSetting, IDC_AcquisitionSetting,
                       IDC_Lumidex,       IDC_StartUp,       IDC_EncryptionKey,        IDC_EncryptionKey_op, 0};

HWND g_tooltip = nullptr;
// One tool-tip window for each row of kWarningMarks, created by Initialise and destroyed by
// Destroy.
HWND g_markTips[3] = {};
// The list's own window procedure while MediaListProc stands in its place; null before that and
// again after WM_DESTROY.
WNDPROC g_mediaListProc = nullptr;
LRESULT g_valueSelection = -1;  // the value combo's selection, put back when a change is refused

const FeatureRecord* Record() { return DialogRecord(); }
DevOption* Dev(PageContext* context) { return GetDevOption(context); }
SheetUiState* Ui(PageContext* context) { return GetSheetUiState(context); }
HWND Tooltip() { return g_tooltip; }

// Compares the row's index field, not its place in the table. The table ends at the first empty
// key.
const DeviceOptionRow* FindOption(LONG index) {
  for (const DeviceOptionRow* row = GetDeviceOptionTable(); row && row->key[0]; ++row)
    if (row->index == index) return row;
  return nullptr;
}

// An option without a value table counts as zero, so Listed leaves it out.
int CountValues(const DeviceOptionRow& row) {
  int n = 0;
  for (const OptionRowS144* v = row.values; v && v->head.key[0]; ++v) ++n;
  return n;
}

// Positions start at 0. A negative position or one past the last value gives null, which callers
// must expect.
const OptionRowS144* ValueOf(const DeviceOptionRow& row, LONG position) {
  int n = 0;
  for (const OptionRowS144* v = row.values; v && v->head.key[0]; ++v, ++n)
    if (n == position) return v;
  return nullptr;
}

// The stored number is a position in the option's values. Without a DevOption, or with an index
// outside the slots, it is 0, the first value.
LONG CurrentValue(const DevOption* dev, const DeviceOptionRow& row) {
  return dev && row.index >= 0 && row.index < DEVICE_OPTION_SLOTS ? dev->nDeviceOptionValue[row.index] : 0;
}

// The option index of the list's selection, -1 without one.
LONG SelectedOption(HWND window) {
  const LRESULT at = SendListBoxGetCurSel(window, IDC_DEVICE_OPTION_LIST);
  if (at < 0) return -1;
  // The option index comes from the item data because list rows and table rows drift apart: if the
  // table's second row is not listed, the list's second row shows the table's third.
  return static_cast<LONG>(SendListBoxGetItemData(window, IDC_DEVICE_OPTION_LIST, static_cast<int>(at)));
}

// An option with fewer than two values offers no choice. The list and its tab stop both use this
// test, so the stop is measured from the same names that are shown.
bool Listed(const DeviceOptionRow& row) { return CountValues(row) > 1 && lstrcmpA(row.key, "OpRelayUnit") != 0; }

// One row per option with a choice: its name, a tab and its value's name; item data the
// option index. The top row and the selection stay.
void FillOptionList(HWND window, PageContext* context) {
  HWND list = GetDlgItem(window, IDC_DEVICE_OPTION_LIST);
  if (!list) return;
  // Scroll position and selection have to be read before the reset, which loses both.
  const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const DevOption* dev = Dev(context);
  for (const DeviceOptionRow* row = GetDeviceOptionTable(); row && row->key[0]; ++row) {
    if (!Listed(*row)) continue;
    // Room for 48 characters of the option's name, the tab, 48 of the value's name and the null.
    // lstrcpynW counts the null, hence the 49 below.
    WCHAR text[48 + 1 + 48 + 1] = {};
    lstrcpynW(text, row->name, 49);
    lstrcatW(text, u"\t");
    // A stored position beyond the option's values leaves the row with its name and the tab only.
    if (const OptionRowS144* value = ValueOf(*row, CurrentValue(dev, *row))) {
      WCHAR name[49] = {};
      lstrcpynW(name, value->name, 49);
      lstrcatW(text, name);
    }
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), row->index);
  }
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  // With no earlier selection, or one past the new end, the first row is taken, so a filled list
  // has a selection.
  if (selection < 0 || selection >= count) selection = 0;
  if (count > 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  // Set after the selection, because LB_SETCURSEL scrolls the selected row into view and would
  // undo an earlier scroll position.
  if (top >= 0 && top < count) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

// The values of the selected option; the current one selected.
void FillValueCombo(HWND window, PageContext* context) {
  const DeviceOptionRow* row = FindOption(SelectedOption(window));
  if (!row || !row->values) {
    // Without a selected option or its values the combo is emptied, so it cannot show the values
    // of the option chosen before.
    SendComboResetContent(window, IDC_OptionSetting);
    return;
  }
  FillOptionCombo(window, IDC_OptionSetting, &row->values->head);
  // Selects by row value, while ChangeOptionValue stores the combo position. The two agree only if
  // an option's values are numbered 0, 1, 2 and so on in row order.
  SelectOptionComboValue(window, IDC_OptionSetting, CurrentValue(Dev(context), *row));
}

// The list's tab stop: the widest option name in dialog units, and ten more.
void SetOptionListTabStop(HWND window) {
  HWND list = GetDlgItem(window, IDC_DEVICE_OPTION_LIST);
  if (!list) return;
  HDC dc = GetDC(list);
  // The names are measured in the list's own font. The old font is put back before the device
  // context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  for (const DeviceOptionRow* row = GetDeviceOptionTable(); row && row->key[0]; ++row) {
    if (!Listed(*row)) continue;
    SIZE size{};
    if (GetTextExtentPoint32W(dc, row->name, lstrlenW(row->name), &size) && size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  const LONG base = LOWORD(GetDialogBaseUnits());
  // A horizontal dialog unit is a quarter of the base width. A name 120 pixels wide with a base of
  // 8 gives 120 * 4 / 8 = 60, so the stop is at 70. A base of 0 skips the division.
  INT stop = static_cast<INT>((base ? widest * 4 / base : widest) + 10);
  SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

// The media list paints its whole width: a repaint of part of a row leaves no stale columns.
LRESULT CALLBACK MediaListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    RECT update{}, client{};
    // The area is widened before the list's own procedure begins to paint, so that procedure
    // already sees full rows. FALSE leaves the background unerased.
    if (GetUpdateRect(list, &update, FALSE)) {
      GetClientRect(list, &client);
      update.left = client.left;
      update.right = client.right;
      InvalidateRect(list, &update, FALSE);
    }
  }
  // The earlier procedure must be called through CallWindowProcW. The default procedure serves
  // only when none was saved.
  return g_mediaListProc ? CallWindowProcW(g_mediaListProc, list, message, wParam, lParam)
                         : DefWindowProcW(list, message, wParam, lParam);
}

// Fills the list from the current DevOption, so it has to be called again after anything that
// changes the trays. Models without MediaTypeInfo skip it.
void RefillMediaList(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  if (!record || !record->MediaTypeInfo) return;
  const DevOption* dev = Dev(context);
  FillMediaTypeListView(window, context, GetDlgItem(window, IDC_MediaTypeList_Tray), dev ? dev->byWeightUnitDev : 0);
}

// Validate empties this address when the page is left, and Activate calls LoadPrinterAddressA
// before it works out the states.
bool HasAddress(PageContext* context) {
  const SheetUiState* ui = Ui(context);
  return ui && ui->szPrinterAddress[0];
}

bool DeviceLinkOn(PageContext* context) {
  const DevOption* dev = Dev(context);
  return dev && dev->nAutoAcquisition != 0;
}

// Both conditions count: a key fetched with the refresh button while the link is off does not lock
// the check box.
bool KeyKnownOverLink(PageContext* context) {
  const SheetUiState* ui = Ui(context);
  return ui && ui->bDeviceKeyKnown && DeviceLinkOn(context);
}

// ---- the passphrase ----

void ShowPassphrase(HWND window, PageContext* context) {
  const SheetUiState* ui = Ui(context);
  if (!ui) return;
  char text[kPassphraseTextChars + 1] = {};
  if (ui->bDeviceKeyKnown) {
    if (ui->nDeviceKeyType != 1 && ui->nDeviceKeyType != 2) return;  // other types leave the field
    lstrcpynA(text, ui->szDeviceKey, sizeof ui->szDeviceKey);
  } else {
    ReadStoredPassphrase(GetSheetPrinterHandle(context), Dev(context), text, sizeof text);
  }
  WCHAR wide[kPassphraseTextChars + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kPassphraseTextChars + 1);
  SetDlgItemTextW(window, IDC_EncryptionKey_op, wide);
  // Both plain copies are wiped, the ANSI one and the wide one, so the passphrase does not stay
  // behind on the stack.
  WipeSecret(text, sizeof text);
  WipeSecret(wide, sizeof wide);
}

// While the device's key is known over the link, the box stays unticked even if nEncryptionKey is
// 1. UpdateStates then disables the edit too, because it goes by the box.
void ShowPassphraseCheck(HWND window, PageContext* context) {
  const DevOption* dev = Dev(context);
  const bool ticked = dev && dev->nEncryptionKey && !KeyKnownOverLink(context);
  CheckDlgButton(window, IDC_EncryptionKey, ticked ? BST_CHECKED : BST_UNCHECKED);
}

// The text of the edit (at most 72 characters) in the ANSI code page, zero-filled.
void ReadPassphraseText(HWND window, char* text, int room) {
  std::memset(text, 0, static_cast<size_t>(room));
  WCHAR wide[kPassphraseTextChars + 1] = {};
  GetDlgItemTextW(window, IDC_EncryptionKey_op, wide, kPassphraseTextChars + 1);
  // One byte is held back and the last byte is set to null below, so the text is terminated even
  // when the conversion does not fit.
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, room - 1, nullptr, nullptr);
  text[room - 1] = 0;
  WipeSecret(wide, sizeof wide);
}

// The text of the edit becomes the shown copy and, enciphered, the stored passphrase.
void StorePassphrase(HWND window, PageContext* context) {
  SheetUiState* ui = Ui(context);
  DevOption* dev = Dev(context);
  if (!ui || !dev) return;
  char text[kPassphraseTextChars + 1];
  ReadPassphraseText(window, text, sizeof text);
  // The shown copy is what PassphraseEdited compares with, so it is renewed on each store;
  // otherwise the text just saved would count as a change.
  std::memset(ui->szShownPassphrase, 0, sizeof ui->szShownPassphrase);
  lstrcpynA(ui->szShownPassphrase, text, kPassphraseChars + 1);
  StorePagePassphrase(GetSheetPrinterHandle(context), text, dev);
  WipeSecret(text, sizeof text);
}

// ---- the device's answers ----

void RefreshOptionsAndConstraints(HWND window, PageContext* context, LONG control) {
  FillOptionList(window, context);
  FillValueCombo(window, context);
  DoConstraints(0, window, Tooltip(), control, SelectedOption(window), 0);
  DispHintControl(window, context, kPageId);
}

// The result tells whether the DevOption changed. The controls are refreshed even when it did not.
BOOL ApplyOptionAnswersOfRequest(HWND window, PageContext* context, const OptionRequestBlock* request) {
  if (!request || !request->options) return FALSE;
  const BOOL changed = ApplyOptionAnswers(GetDeviceOptionTable(), request->options, request->optionCount, Dev(context));
  if (changed) NotifyPageChanged(window, context);
  RefreshOptionsAndConstraints(window, context, 0);
  return changed;
}

// The device custom papers of a tray answer, written at once unless the apply writes them.
void TakeDeviceCustomPapers(PageContext* context, const OptionRequestBlock* request) {
  const FeatureRecord* record = Record();
  SheetUiState* ui = Ui(context);
  if (!record || !record->SetCustomPaper_Device || !ui) return;
  // The rebuild stands on the left so that it runs in both cases. When the papers are pending,
  // only the table in memory is renewed, and Apply writes it later.
  if (!RebuildDeviceCustomPapers(ui->szPrinterAddress, request) || ui->bDeviceCustomPapersPending) return;
  HANDLE printer = GetSheetPrinterHandle(context);
  SaveDeviceCustomPaperData(printer);
  auto list = std::make_unique<CustomPaperData>();
  // If the printer's list cannot be read it is zeroed, so the merge starts from an empty list and
  // not from undefined bytes.
  if (!ReadCustomPaperData(printer, list.get())) std::memset(list.get(), 0, sizeof *list);
  MergeDeviceCustomPapers(record, list.get(), GetDeviceCustomPaperData());
  WriteCustomPaperData(printer, list.get());
}

// The result speaks only for the trays; custom papers that were taken over do not count. A request
// without tray answers leaves the papers alone as well.
BOOL ApplyTrayAnswersOfRequest(PageContext* context, const OptionRequestBlock* request, bool withCustomPapers) {
  if (!request || !request->trays) return FALSE;
  const BOOL changed =
      ApplyPageTrayAnswers(Record(), GetMediaTypeLists(), request->trays, request->trayCount, Dev(context));
  if (withCustomPapers) TakeDeviceCustomPapers(context, request);
  return changed;
}

// The device's passphrase answer: TRUE when one arrived.
BOOL ApplyKeyAnswer(HWND window, PageContext* context, const OptionRequestBlock* request) {
  const FeatureRecord* record = Record();
  SheetUiState* ui = Ui(context);
  DevOption* dev = Dev(context);
  DeviceKeyAnswer answer{};
  // The answer is read last, so nothing is fetched from the request unless there is a place to
  // keep it.
  if (!record || !record->EncryptionKey || !ui || !dev || !ReadDeviceKeyAnswer(request, &answer)) return FALSE;
  ui->nDeviceKeyType = answer.type;
  std::memset(ui->szDeviceKey, 0, sizeof ui->szDeviceKey);
  lstrcpynA(ui->szDeviceKey, answer.key, sizeof ui->szDeviceKey);
  ui->bDeviceKeyKnown = 1;
  const int16_t was = dev->nEncryptionKey;
  // Type 2 switches the passphrase on; every other type switches it off.
  dev->nEncryptionKey = answer.type == 2 ? 1 : 0;
  ShowPassphraseCheck(window, context);
  // Must be compared before the answer is wiped on the next line. The page counts as changed if
  // either the key or the on/off flag differs.
  const BOOL differs = StoredPassphraseDiffers(GetSheetPrinterHandle(context), dev, answer.key);
  WipeSecret(&answer, sizeof answer);
  if (differs || was != dev->nEncryptionKey) NotifyPageChanged(window, context);
  return TRUE;
}

// The options and the key answer of a request, then the list and the constraints.
void ApplyOptionAndKeyAnswers(HWND window, PageContext* context, const OptionRequestBlock* request) {
  // The request's optionsRead flag has to be set as well; without it the option answers are not
  // looked at.
  const BOOL options = request && request->optionsRead && ApplyOptionAnswersOfRequest(window, context, request);
  const BOOL key = ApplyKeyAnswer(window, context, request);
  // Either answer leads to a full refresh of list and combo. With neither, the constraints still
  // run once, under the refresh button's id.
  if (options || key)
    RefreshOptionsAndConstraints(window, context, 0);
  else
    DoConstraints(0, window, Tooltip(), IDC_RefreshOption, SelectedOption(window), 0);
}

VxlkComRecord* LinkRecord(PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui ? static_cast<VxlkComRecord*>(ui->pVxlkComRecord) : nullptr;
}

// Everything an answer of the device link brings, as at activation.
void ApplyAllAnswers(HWND window, PageContext* context, const OptionRequestBlock* request) {
  const FeatureRecord* record = Record();
  // The trays are applied before the media list is refilled, so the list shows the new media.
  // Custom papers come along only on models with AutoAcquireCustomPaper.
  ApplyTrayAnswersOfRequest(context, request, record && record->AutoAcquireCustomPaper);
  RefillMediaList(window, context);
  ApplyOptionAndKeyAnswers(window, context, request);
}

// ---- the states ----

void ShowWarningMarks(HWND window, PageContext* context) {
  const bool show = !HasAddress(context);
  for (int i = 0; i < 3; ++i) {
    ShowDlgItem(window, kWarningMarks[i].control, show);
    if (g_markTips[i]) SendMessageW(g_markTips[i], TTM_ACTIVATE, show ? TRUE : FALSE, 0);
  }
}

void UpdateStates(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  const DevOption* dev = Dev(context);
  const SheetUiState* ui = Ui(context);
  // True while nothing has come over the link, because it is off or its acquisition is not done.
  // Only then may the values be set by hand.
  const bool linkQuiet = !DeviceLinkOn(context) || !(ui && ui->bAcquisitionDone);
  // A version of 0.0 keeps the value combo usable even after an acquisition over the link.
  const bool noVersion = GetDeviceVxlkVersion(record, dev, GetDeviceOptionTable()) == 0.0;
  EnableDlgItemIfShown(window, IDC_OptionSetting, linkQuiet || noVersion);
  EnableDlgItemIfShown(window, IDC_MediaTypeInfoSetting, linkQuiet);
  ShowWarningMarks(window, context);
  if (record && record->EncryptionKey) {
    EnableDlgItemIfShown(window, IDC_EncryptionKey, !KeyKnownOverLink(context));
    // The box is corrected before the next line reads it, since the edit's state follows the box.
    if (KeyKnownOverLink(context)) ShowPassphraseCheck(window, context);
    EnableDlgItemIfShown(window, IDC_EncryptionKey_op, IsDlgButtonChecked(window, IDC_EncryptionKey) == BST_CHECKED);
  }
  EnableDlgItemIfShown(window, IDC_StartUp, (dev && dev->bLumidex != 0) || HasAddress(context));
  // Comes last so that a missing right overrides whatever the lines above enabled.
  if (!CanChangePrinterSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(window, *id, FALSE);
}

void Enable(HWND window, PageContext* context) { UpdateStates(window, context); }

// Looks the option up by key and compares the key of its value, so it does not depend on the
// table's order. A model without the option gives false.
bool InterimAuthChosen(PageContext* context) {
  const DeviceOptionRow* row = nullptr;
  for (const DeviceOptionRow* r = GetDeviceOptionTable(); r && r->key[0]; ++r)
    if (lstrcmpA(r->key, "DevUserAuthentication") == 0) row = r;
  const OptionRowS144* value = row ? ValueOf(*row, CurrentValue(Dev(context), *row)) : nullptr;
  return value && lstrcmpA(value->head.key, "DevUserAuthentic_InterSV") == 0;
}

// Turns the chosen value into the number that Apply writes with WriteAuthType; 0 stands for a
// missing option or a value not in kAuthKinds.
DWORD AuthKindOfOptions(PageContext* context) {
  for (const DeviceOptionRow* r = GetDeviceOptionTable(); r && r->key[0]; ++r) {
    if (lstrcmpA(r->key, "DevUserAuthentication") != 0) continue;
    const OptionRowS144* value = ValueOf(*r, CurrentValue(Dev(context), *r));
    for (const AuthKind& k : kAuthKinds)
      if (value && lstrcmpA(value->head.key, k.value) == 0) return k.kind;
  }
  return 0;
}

// Called on activation and again on the private message kReinstallTips.
void InstallTips(HWND window, PageContext* context) { SubclassSheetCombo(context, window, IDC_OptionSetting); }

// ---- the handlers ----

void Initialise(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  HWND media = GetDlgItem(window, IDC_MediaTypeList_Tray);
  // Keeps the procedure that is being replaced; MediaListProc forwards to it and WM_DESTROY puts
  // it back.
  if (media)
    g_mediaListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(media, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MediaListProc)));
  g_tooltip = CreateToolWnd(window);
  for (int i = 0; i < 3; ++i) {
    g_markTips[i] = CreateToolWnd(window);
    WCHAR text[290] = {};
    GetMessageText(kWarningMarks[i].message, text, 290);
    if (HWND mark = GetDlgItem(window, kWarningMarks[i].control)) {
      RECT r{};
      // Client coordinates of the mark itself, because the tip is attached to the mark and not to
      // the page.
      GetClientRect(mark, &r);
      AddRectToolTip(mark, g_markTips[i], text, r.left, r.top, r.right, r.bottom);
    }
  }
  StoreInfoIconRects(window, GetInfoIconTable());
  DispHintControl(window, context, kPageId);
  // Can run before the list has rows, as it measures the names in the option table.
  SetOptionListTabStop(window);
  SendEditLimitText(window, IDC_EncryptionKey_op, kPassphraseChars);
  FillOptionList(window, context);
  // A newly opened page starts at the first option, whatever FillOptionList kept.
  SendMessageW(GetDlgItem(window, IDC_DEVICE_OPTION_LIST), LB_SETCURSEL, 0, 0);
  if (record && record->SetCustomPaper_Device) {
    SheetUiState* ui = Ui(context);
    // The papers are loaded once while the page exists; Destroy clears the flag, so the next page
    // loads them again.
    if (ui && !ui->bDeviceCustomPapersLoaded) {
      LoadDeviceCustomPaperData(GetSheetPrinterHandle(context), GetDeviceCustomPaperData());
      ui->bDeviceCustomPapersLoaded = 1;
    }
    if (ui) ui->bDeviceCustomPapersPending = 0;
  }
  SetupMediaTypeListColumns(window, media, TRUE);
  // Label, list and button appear or vanish together, by the model's feature record.
  for (int id : {IDC_MediaTypeList_Tray_PARTNER, IDC_MediaTypeList_Tray, IDC_MediaTypeInfoSetting})
    ShowDlgItem(window, id, record && record->MediaTypeInfo);
  for (int id : {IDC_EncryptionKey, IDC_EncryptionKey_op}) ShowDlgItem(window, id, record && record->EncryptionKey);
  // Empties the sheet's record of subclassed combos, so that InstallTips starts afresh with this
  // page's window.
  ClearSheetComboSubclassList(context);
}

void Activate(HWND window, PageContext* context) {
  SheetUiState* ui = Ui(context);
  DevOption* dev = Dev(context);
  if (!ui || !dev) return;
  InvalidatePreviewPane(window);
  LoadPrinterAddressA(nullptr, context);
  // Empty from the start, so the Free at the end is right on every path, also when no request was
  // made.
  OptionRequestBlock request{};
  // The flag holds for a single activation and is used up here; Validate clears it too.
  if (ui->bSkipOneDeviceQuery) {
    ui->bSkipOneDeviceQuery = 0;
  } else {
    ui->bDeviceOptionsRead = 1;
    // An earlier key does not count any more; ApplyKeyAnswer sets the flag again if the device
    // sends one.
    ui->bDeviceKeyKnown = 0;
    if (DeviceLinkOn(context)) {
      if (AcquireDeviceOptions(window, GetSheetPrinterHandle(context), LinkRecord(context), dev, GetDocDMode(context),
                               ui, &request)) {
        // Cleared before the answers are applied, so TakeDeviceCustomPapers writes the papers at
        // once and does not leave them for Apply.
        ui->bDeviceCustomPapersPending = 0;
        ApplyAllAnswers(window, context, &request);
      }
    } else {
      ProbeBidirectionalPath(context);
    }
  }
  // Repeated here because the query may have been skipped or brought nothing, and the controls
  // must be filled in that case too.
  FillOptionList(window, context);
  FillValueCombo(window, context);
  DoConstraints(0, window, Tooltip(), 0, SelectedOption(window), 0);
  DispHintControl(window, context, kPageId);
  char shown[kPassphraseTextChars + 1] = {};
  ReadStoredPassphrase(GetSheetPrinterHandle(context), dev, shown, sizeof shown);
  // The shown copy is set before ShowPassphrase fills the edit, because filling an edit can raise
  // EN_UPDATE, and PassphraseEdited would compare the text with an outdated copy.
  std::memset(ui->szShownPassphrase, 0, sizeof ui->szShownPassphrase);
  lstrcpynA(ui->szShownPassphrase, shown, kPassphraseChars + 1);
  ui->bShownPassphraseFlag = static_cast<BYTE>(dev->nEncryptionKey ? 1 : 0);
  WipeSecret(shown, sizeof shown);
  ShowPassphraseCheck(window, context);
  ShowPassphrase(window, context);
  FillOptionComboFromTable(window, IDC_Lumidex, "Lumidex");
  SelectOptionComboValue(window, IDC_Lumidex, dev->bLumidex);
  RefillMediaList(window, context);
  UpdateStates(window, context);
  // The starting point for a refusal: ChangeOptionValue returns to this selection.
  g_valueSelection = SendComboGetCurSel(window, IDC_OptionSetting);
  // Kept so that Apply can tell whether the authentication was switched in the meantime.
  ui->bInterimAuthAtActivation = InterimAuthChosen(context) ? 1 : 0;
  InstallTips(window, context);
  OptionRequestBlock::Free(&request);
}

// Only the view moves to another option and no setting changes, so the page is not marked as
// changed.
void ChangeOptionSelection(HWND window, PageContext* context) {
  DoConstraints(0, window, Tooltip(), IDC_DEVICE_OPTION_LIST, SelectedOption(window), 0);
  DispHintControl(window, context, kPageId);
  FillValueCombo(window, context);
  // Taken after the combo was refilled; a position from the previous option's values would be
  // wrong here.
  g_valueSelection = SendComboGetCurSel(window, IDC_OptionSetting);
  UpdateStates(window, context);
}

void ChangeOptionValue(HWND window, PageContext* context) {
  DevOption* dev = Dev(context);
  const LONG option = SelectedOption(window);
  const DeviceOptionRow* row = FindOption(option);
  const LRESULT at = SendComboGetCurSel(window, IDC_OptionSetting);
  if (!dev || !row || at < 0 || option < 0 || option >= DEVICE_OPTION_SLOTS) return;
  // The whole record is copied, not just the one value, because the tray chain rule can change
  // other options that a refusal must also undo.
  auto before = std::make_unique<DevOption>(*dev);
  // The combo position becomes the stored value: choosing the third row stores 2.
  dev->nDeviceOptionValue[option] = static_cast<int32_t>(at);
  ApplyTrayChainRule(GetDeviceOptionTable(), dev, option);
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_OptionSetting, option, 0);
  // Answers 100 and 101 mean the change is refused. Without a remembered selection there is
  // nothing to go back to, and the new value stays.
  if ((answer == 100 || answer == 101) && g_valueSelection >= 0) {
    *dev = *before;
    SendComboSetCurSel(window, IDC_OptionSetting, static_cast<int>(g_valueSelection));
  }
  DispHintControl(window, context, kPageId);
  // The list is rebuilt because its rows carry the value names, and the chain rule may have
  // altered more than one.
  FillOptionList(window, context);
  g_valueSelection = SendComboGetCurSel(window, IDC_OptionSetting);
  RefillMediaList(window, context);
  // Compared after a possible restore, so a refused change does not mark the page.
  if (std::memcmp(before.get(), dev, sizeof *dev) != 0) NotifyPageChanged(window, context);
  InvalidatePreviewPane(window);
  UpdateStates(window, context);
}

void ChangeWebConnection(HWND window, PageContext* context) {
  DevOption* dev = Dev(context);
  const OptionEntry* row = GetSelectedOptionRow(window, IDC_Lumidex);
  if (!dev || !row) return;
  const uint8_t was = dev->bLumidex;
  dev->bLumidex = static_cast<uint8_t>(row->value);
  // -1 stands for the option, as the web connection is a field of its own and not one of the
  // device options.
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_Lumidex, -1, 0);
  if (answer == 100 || answer == 101) {
    // Only this byte is put back on a refusal; the combo is then selected from the old value.
    dev->bLumidex = was;
    SelectOptionComboValue(window, IDC_Lumidex, was);
  }
  DispHintControl(window, context, kPageId);
  if (dev->bLumidex != was) NotifyPageChanged(window, context);
  UpdateStates(window, context);
}

void ChangePassphraseCheck(HWND window, PageContext* context) {
  DevOption* dev = Dev(context);
  const FeatureRecord* record = Record();
  if (!dev || !record || !record->EncryptionKey) return;
  const int16_t was = dev->nEncryptionKey;
  // The record has to hold the new state before the constraints run; a refusal puts the old value
  // back and redraws the box from it.
  dev->nEncryptionKey = IsDlgButtonChecked(window, IDC_EncryptionKey) == BST_CHECKED ? 1 : 0;
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_EncryptionKey, -1, 0);
  if (answer == 100 || answer == 101) {
    dev->nEncryptionKey = was;
    ShowPassphraseCheck(window, context);
  }
  DispHintControl(window, context, kPageId);
  if (dev->nEncryptionKey != was) NotifyPageChanged(window, context);
  // Also switches the edit on or off, since its state follows the check box.
  UpdateStates(window, context);
}

void PassphraseEdited(HWND window, PageContext* context) {
  SheetUiState* ui = Ui(context);
  if (!ui) return;
  // With the link off, typed text takes the place of a key fetched from the device, so that key no
  // longer counts as known.
  if (!DeviceLinkOn(context)) ui->bDeviceKeyKnown = 0;
  // The filter has to run before the text is read, so that the comparison sees what is left in the
  // edit.
  FilterEditFieldOnUpdate(window, nullptr, IDC_EncryptionKey_op, 0, 0, 0, kPassphraseChars);
  char text[kPassphraseTextChars + 1];
  ReadPassphraseText(window, text, sizeof text);
  // Going back to the text that was shown counts as no change.
  if (lstrcmpA(text, ui->szShownPassphrase) != 0) NotifyPageChanged(window, context);
  WipeSecret(text, sizeof text);
}

void RefreshFromDevice(HWND window, PageContext* context) {
  SheetUiState* ui = Ui(context);
  DevOption* dev = Dev(context);
  const FeatureRecord* record = Record();
  if (!ui || !dev) return;
  // Any answer but Yes ends here, before the device is asked and with nothing altered.
  if (ShowTableMessageBox(window, kRefreshCaption, kRefreshQuestion, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) != IDYES)
    return;
  OptionRequestBlock request{};
  BOOL cancelled = FALSE, restored = FALSE, changed = FALSE;
  // The state before the request; the comparison at the end catches changes that reached the
  // DevOption by any of the steps between.
  auto before = std::make_unique<DevOption>(*dev);
  if (AcquireDeviceOptionsAndTrays(window, GetSheetPrinterHandle(context), LinkRecord(context), dev,
                                   GetDocDMode(context), ui, &request, &cancelled, &restored, &changed) &&
      !cancelled) {
    if (changed || restored) NotifyPageChanged(window, context);
    ApplyOptionAnswersOfRequest(window, context, &request);
    // Forgets the earlier key first, so an old one is not taken for an answer when the device
    // sends none.
    ui->bDeviceKeyKnown = 0;
    if (ApplyKeyAnswer(window, context, &request)) ShowPassphrase(window, context);
    DoConstraints(0, window, Tooltip(), IDC_DEVICE_OPTION_LIST, SelectedOption(window), 0);
    UpdateStates(window, context);
    // Set before the trays are applied, so the papers are only rebuilt in memory and wait for
    // Apply. Activate does the opposite and has them written at once.
    if (record && record->SetCustomPaper_Device) ui->bDeviceCustomPapersPending = 1;
    ApplyTrayAnswersOfRequest(context, &request, true);
    if (std::memcmp(before.get(), dev, sizeof *dev) != 0) NotifyPageChanged(window, context);
  }
  // These steps also run after a cancelled or failed request, so the page shows whatever the
  // DevOption now holds.
  InvalidatePreviewPane(window);
  MarkTraysWithoutPaperName(dev);
  RefillMediaList(window, context);
  OptionRequestBlock::Free(&request);
}

void RunAcquisitionSettings(HWND window, PageContext* context) {
  SheetUiState* ui = Ui(context);
  DevOption* dev = Dev(context);
  const FeatureRecord* record = Record();
  if (!ui || !dev) return;
  // What the dialog can change is copied first. OK alone does not prove a change, and without one
  // the device is not asked again.
  const int16_t link = dev->nAutoAcquisition;
  const uint8_t mode = dev->byDestCustomize;
  WCHAR address[64];
  std::memcpy(address, dev->szDestAddress, sizeof address);
  // This copy holds the password in plain text, so it is wiped as soon as the comparison is done.
  auto password = std::make_unique<DeviceUserRecord>(ui->deviceUser);
  const bool ok = RunAcquisitionSettingDialog(window, reinterpret_cast<LPARAM>(context)) == IDOK;
  const bool changed = link != dev->nAutoAcquisition || mode != dev->byDestCustomize ||
                       std::memcmp(address, dev->szDestAddress, sizeof address) != 0 ||
                       std::memcmp(password->szText, ui->deviceUser.szText, sizeof password->szText) != 0;
  WipeSecret(password.get(), sizeof *password);
  if (ok && changed) {
    NotifyPageChanged(window, context);
    // The settings may have changed how the device is reached, so the address is loaded again
    // before the device is asked.
    LoadPrinterAddressA(nullptr, context);
    OptionRequestBlock request{};
    if (DeviceLinkOn(context)) {
      if (ReacquireDeviceOptions(window, GetSheetPrinterHandle(context), LinkRecord(context), dev,
                                 GetDocDMode(context), ui, &request)) {
        // Where the papers are taken over automatically, they are no longer left to Apply;
        // ApplyAllAnswers then writes them at once.
        if (record && record->AutoAcquireCustomPaper && record->SetCustomPaper_Device)
          ui->bDeviceCustomPapersPending = 0;
        ApplyAllAnswers(window, context, &request);
      }
    } else {
      // Without the link no key can be known over it, so the page returns to the stored
      // passphrase's state.
      ui->bDeviceKeyKnown = 0;
      ui->bDeviceOptionsRead = 1;
      ProbeBidirectionalPath(context);
    }
    OptionRequestBlock::Free(&request);
  }
  // Runs after Cancel as well, so constraints and states are worked out afresh however the dialog
  // was closed.
  DoConstraints(0, window, Tooltip(), IDC_RefreshOption, -1, 0);
  UpdateStates(window, context);
  InvalidatePreviewPane(window);
}

void OpenDeviceWebPage(HWND window, PageContext* context, int control) {
  const DevOption* dev = Dev(context);
  const SheetUiState* ui = Ui(context);
  if (!ui || !ui->szPrinterAddress[0]) return;
  // The start button opens the page only while the web connection is 0; the other button has no
  // such condition.
  if (control == IDC_StartUp && dev && dev->bLumidex != 0) return;
  WCHAR url[96];
  if (BuildPrinterWebAddress(ui->szPrinterAddress, url, 96)) ShellOpenFile(window, url);
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // These controls are answered with TRUE for every notification, also for those not acted on, so
  // none of them reaches the button part below.
  switch (id) {
    case IDC_DEVICE_OPTION_LIST:
      if (code == LBN_SELCHANGE) ChangeOptionSelection(window, context);
      return TRUE;
    case IDC_OptionSetting:
      if (code == CBN_SELENDOK) ChangeOptionValue(window, context);
      return TRUE;
    case IDC_Lumidex:
      if (code == CBN_SELENDOK) ChangeWebConnection(window, context);
      return TRUE;
    case IDC_EncryptionKey_op:
      if (code == EN_UPDATE) PassphraseEdited(window, context);
      return TRUE;
  }
  // BN_CLICKED is 0, so this lets button clicks through and ends the other notifications.
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_RefreshOption: RefreshFromDevice(window, context); return TRUE;
    case IDC_AcquisitionSetting: RunAcquisitionSettings(window, context); return TRUE;
    case IDC_EncryptionKey: ChangePassphraseCheck(window, context); return TRUE;
    case IDC_DEVICE_WEB_PAGE:
    case IDC_StartUp: OpenDeviceWebPage(window, context, id); return TRUE;
    case IDC_CONSUMABLES: RunConsumablesDialog(window, reinterpret_cast<LPARAM>(context)); return TRUE;
    case IDC_MediaTypeInfoSetting: RefillMediaList(window, context); return TRUE;
  }
  return FALSE;
}

// Leaving the page: the core's options follow the DevOption, the web connection and the
// passphrase are kept; a missing connection or a passphrase its rule refuses keeps the page.
BOOL Validate(HWND window, PageContext* context) {
  DevOption* dev = Dev(context);
  SheetUiState* ui = Ui(context);
  // FALSE lets the page go and TRUE keeps it, so a missing state does not trap the user here.
  if (!dev || !ui) return FALSE;
  if (!GetHFImageMode(context)) SyncCoreInstallableOptions(context, dev);
  // Emptied on leaving; the next activation loads the address anew.
  ui->szPrinterAddress[0] = 0;
  ui->bSkipOneDeviceQuery = 0;
  const OptionEntry* row = GetSelectedOptionRow(window, IDC_Lumidex);
  // The web connection must have a value. Without one the page stays and the focus goes to the
  // combo.
  if (!row) {
    SetDlgItemFocus(window, IDC_Lumidex);
    return TRUE;
  }
  dev->bLumidex = static_cast<uint8_t>(row->value);
  const FeatureRecord* record = Record();
  if (!record || !record->EncryptionKey) return FALSE;
  // The text is checked only while the box is ticked. With the box clear it is stored as it
  // stands.
  if (IsDlgButtonChecked(window, IDC_EncryptionKey) != BST_CHECKED ||
      ValidateEditField(window, nullptr, IDC_EncryptionKey_op, 0, 0, 0, kPassphraseChars)) {
    StorePassphrase(window, context);
    return FALSE;
  }
  SetDlgItemFocus(window, IDC_EncryptionKey_op);
  return TRUE;
}

// The middle server starts over when its authentication was turned on or off.
void ResetMiddleServer(HANDLE printer) {
  LPCWSTR company = CompanyNameText();
  DeleteControlInfo(printer, company);
  DeleteMiddleServerRenewalFlag(printer, company);
  DeleteInterimUi(printer, company);
  DeleteInterimUiTmp(printer, company);
  WriteMiddleServerUpdateFlag(printer, company, 1);
  WriteMiddleServerResetFlag(printer, company, 0);
  WriteAuthUserType(printer, company, 0);
}

void StoreDeviceLinkPassword(PageContext* context) {
  SheetUiState* ui = Ui(context);
  if (!ui) return;
  char text[kVexlinkDrvUserPassCipher + 1] = {};
  // The size passed leaves one byte of the buffer untouched, and the line below closes the text
  // inside the part that is enciphered.
  WideCharToMultiByte(1252, 0, ui->deviceUser.szText, -1, text, kVexlinkDrvUserPassCipher, nullptr, nullptr);
  text[kVexlinkDrvUserPassCipher - 1] = 0;
  // Enciphers in place, so text holds the cipher afterwards. An empty password gives length 0, and
  // what was stored before is left alone.
  const int length = text[0] ? EncryptUiText(GetSheetPrinterHandle(context), text, kVexlinkDrvUserPassCipher) : 0;
  if (length > 0 && length <= kVexlinkDrvUserPassCipher) {
    BYTE record[kVexlinkDrvUserPassBytes] = {};
    std::memcpy(record, text, static_cast<size_t>(length));
    // The cipher may contain null bytes, so its length is kept beside it in two bytes; memcpy
    // writes them without asking for alignment.
    const uint16_t stored = static_cast<uint16_t>(length);
    std::memcpy(record + kVexlinkDrvUserPassLengthAt, &stored, sizeof stored);
    // The sheet's own copy is renewed together with the printer data, so both hold the same
    // record.
    std::memcpy(ui->deviceUser.stored, record, sizeof ui->deviceUser.stored);
    WriteVexlinkDrvUserPass(GetSheetPrinterHandle(context), record);
    WipeSecret(record, sizeof record);
  }
  WipeSecret(text, sizeof text);
}

void Apply(HWND window, PageContext* context) {
  const FeatureRecord* record = Record();
  SheetUiState* ui = Ui(context);
  HANDLE printer = GetSheetPrinterHandle(context);
  StorePassphrase(window, context);
  InvokeOemUICallback(context, 6);
  if (!GetHFImageMode(context)) WriteFreeMem(context);
  if (record && record->InterimAuthenticSetting) {
    WriteAuthType(printer, CompanyNameText(), AuthKindOfOptions(context));
    const bool interim = InterimAuthChosen(context);
    // Compared with the state at activation, so changing between the other kinds of authentication
    // resets nothing.
    if (ui && interim != (ui->bInterimAuthAtActivation != 0)) ResetMiddleServer(printer);
    // Moves the starting point, so a second Apply without a new change does not reset the server
    // again.
    if (ui) ui->bInterimAuthAtActivation = interim ? 1 : 0;
  }
  // Writes what RefreshFromDevice held back, then clears the mark so that it is saved once.
  if (record && record->SetCustomPaper_Device && ui && ui->bDeviceCustomPapersPending) {
    SaveDeviceCustomPaperData(printer);
    ui->bDeviceCustomPapersPending = 0;
  }
  StoreDeviceLinkPassword(context);
}

BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_PRINTER_PICTURE:
      PaintPreviewPane(kPageId, window, item->hDC, &item->rcItem, context, 0);
      return TRUE;
    case IDC_OptionSetting:
    case IDC_Lumidex: {
      // An owner-drawn combo without a selection asks for item -1, which has no row to draw.
      if (item->itemID == static_cast<UINT>(-1)) return TRUE;
      const OptionEntry* row = GetOptionComboRow(window, static_cast<int>(item->CtlID), item->itemID);
      if (!row) return TRUE;
      // The combo rows are entries that stand at the head of the wider row type, which is where
      // the name is read from. This holds only for combos filled with such rows.
      const auto* wide = reinterpret_cast<const OptionRowS144*>(row);
      DrawItemIconAndText(item, row->iconShown ? static_cast<int>(row->iconId) : 0, wide->name);
      return TRUE;
    }
    case IDC_MediaTypeList_Tray:
      DrawMediaTypeListItem(window, item, 0, item->hwndItem, 0, TRUE);
      return TRUE;
    case IDC_NO_ADDRESS_MARK1:
    case IDC_NO_ADDRESS_MARK2:
    case IDC_NO_ADDRESS_MARK3:
      DrawItemPicture(item, kNoAddressBitmap, kNoAddressMask, OWNERDRAW_PICTURE_CENTRE_X | OWNERDRAW_PICTURE_CENTRE_Y);
      return TRUE;
  }
  return FALSE;
}

// Gives a height only for the controls that DrawItem draws row by row; the others get 0.
int MeasureItem(HWND, int control) {
  return control == IDC_OptionSetting || control == IDC_Lumidex || control == IDC_MediaTypeList_Tray ? kItemHeight : 0;
}

// The initialisers are positional: the handlers must keep the field order of PageDescriptor.
const PageDescriptor kDeviceOptionPage = {
    PageKind::DeviceOption, kPageId, 0, 7000, 0, g_Disp_Property_10, kHelp, nullptr, &g_tooltip,
    /*adjusters*/ 0, /*secondPass*/ FALSE, Initialise, Activate, Enable, Command, Validate, Apply, DrawItem, MeasureItem,
    nullptr};

void Destroy(PageContext* context) {
  SheetUiState* ui = Ui(context);
  if (ui && ui->pUsbStatusBlock) {
    using DeleteStatusFn = void (*)(void*);
    // The block goes back through the release function of the DDProc library, if it has one. The
    // pointer is cleared afterwards, so it cannot be used or released twice.
    if (auto release = reinterpret_cast<DeleteStatusFn>(DDProc().DDProc_DeletePrinterStatus_USB))
      release(ui->pUsbStatusBlock);
    ui->pUsbStatusBlock = nullptr;
  }
  const FeatureRecord* record = Record();
  if (ui && record && record->SetCustomPaper_Device) ui->bDeviceCustomPapersLoaded = 0;
  // Taken by reference so that the array entry itself is cleared and ShowWarningMarks skips it.
  for (HWND& tip : g_markTips) {
    if (tip) DestroyWindow(tip);
    tip = nullptr;
  }
}

}  // namespace

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_PrnDeviceOptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Not looked up during WM_INITDIALOG, so it is null then, and each use below tests it.
  PageContext* context = message == WM_INITDIALOG ? nullptr : GetPagePropSheetPage(window);
  // The page's own cleanup runs before the frame handles the message. The list gets its old
  // procedure back first, so it no longer calls MediaListProc while it is torn down.
  if (message == WM_DESTROY) {
    if (HWND media = GetDlgItem(window, IDC_MediaTypeList_Tray); media && g_mediaListProc)
      SetWindowLongPtrW(media, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mediaListProc));
    g_mediaListProc = nullptr;
    if (context) Destroy(context);
  }
  const INT_PTR result = RunPageProcedure(kDeviceOptionPage, window, message, wParam, lParam);
  // Done after the frame has had the message, so the combo is subclassed on top of whatever the
  // frame did.
  if (context && message == kReinstallTips) InstallTips(window, context);
  return result;
}
