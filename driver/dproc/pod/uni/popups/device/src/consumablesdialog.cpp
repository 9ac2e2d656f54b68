// The consumables dialog (template 152): the state of up to twelve supplies of the device as
// the network reports them, read again on request, and the supplies shop. It ends only
// through Cancel.
#include "devicesheetdialogs.h"

#include <cstdio>
#include <cstring>

#include "commctrl.h"
#include "consumablecaptions.h"
#include "ddprocbind.h"
#include "devicedata.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "userkey.h"
#include "winuser.h"

namespace {

// The shop opened when the data file names none that may be opened.
constexpr char16_t kDefaultShop[] = u"https://supplies.example.com/";

// The display-string keys of the state codes 1 to 5.
constexpr const char* kStateKeys[] = {"ConsumEmpty", "ConsumNearEmpty", "ConsumNearFull", "ConsumFull",
                                      "ConsumReady"};

// The four controls of supply n follow its label at one step each.
int Label(int n) { return IDC_CONSUMABLE1_NAME + 4 * n; }
int State(int n) { return Label(n) + 1; }
int Bar(int n) { return Label(n) + 2; }
int Percent(int n) { return Label(n) + 3; }

const DWORD kHelp[] = {
    IDC_CONSUMABLES_SHOP, 7240, IDC_CONSUMABLES_REFRESH, 7250, IDC_HINT_IMAGE, static_cast<DWORD>(-1),
    IDC_HINT_TEXT, static_cast<DWORD>(-1), IDC_SEPARATOR_LINE, static_cast<DWORD>(-1),
#define SUPPLY_HELP(n, context) \
  IDC_CONSUMABLE##n##_NAME, context, IDC_CONSUMABLE##n##_STATE, context, IDC_CONSUMABLE##n##_LEVEL, context, \
      IDC_CONSUMABLE##n##_PERCENT, context
    SUPPLY_HELP(1, 7150), SUPPLY_HELP(2, 7160), SUPPLY_HELP(3, 7170), SUPPLY_HELP(4, 7180), SUPPLY_HELP(5, 7190),
    SUPPLY_HELP(6, 7191), SUPPLY_HELP(7, 7192), SUPPLY_HELP(8, 7193), SUPPLY_HELP(9, 7194), SUPPLY_HELP(10, 7195),
    SUPPLY_HELP(11, 7200), SUPPLY_HELP(12, 7196),
#undef SUPPLY_HELP
    0, 0};

using IsModelOkFn = BOOL (*)(LPCSTR address);
using SupplyRequestFn = BOOL (*)(LPCSTR address, LONG count, SupplyEntry* rows);

void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

void Hide(HWND dialog, PageContext*) {
  FillConsumableRows(dialog, g_Disp_Dlg_Consumables);
  if (!DeviceValues().consumablesShop) {
    // Without the shop switch the button takes no room and no click.
    if (HWND shop = GetDlgItem(dialog, IDC_CONSUMABLES_SHOP)) {
      SetWindowPos(shop, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      EnableWindow(shop, FALSE);
    }
  }
}

void Refresh(HWND dialog, PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  char address[sizeof ui->szPrinterAddress + 1] = {};
  std::memcpy(address, ui->szPrinterAddress, sizeof ui->szPrinterAddress);
  if (!address[0]) return;
  auto modelOk = reinterpret_cast<IsModelOkFn>(DDProc().MIB_IsModelOK);
  auto request = reinterpret_cast<SupplyRequestFn>(DDProc().MIB_MrkSupRequest);
  if (!modelOk || !modelOk(address)) {
    WCHAR name[260] = {};
    GetPrinterNameOfHandle(GetSheetPrinterHandle(context), name, 260);
    MessageBoxW(dialog, u"Printer is not support.", name, MB_OK | MB_ICONWARNING);
    return;
  }
  SupplyEntry rows[kConsumableRows] = {};
  for (int n = 0; n < kConsumableRows; ++n) std::snprintf(rows[n].name, sizeof rows[n].name, "Consumable%d", n + 1);
  if (!request || !request(address, kConsumableRows, rows)) return;
  ConsumableRowView views[kConsumableRows];
  for (int n = 0; n < kConsumableRows; ++n) views[n] = ViewOfConsumableRow(rows[n]);
  for (int n = 0; n < kConsumableRows; ++n) {
    const ConsumableRowView& v = views[n];
    Show(dialog, Label(n), v.label);
    Show(dialog, State(n), v.state);
    Show(dialog, Bar(n), v.bar);
    Show(dialog, Percent(n), v.bar);
    if (v.bar) {
      SendDlgItemMessageW(dialog, Bar(n), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendDlgItemMessageW(dialog, Bar(n), PBM_SETBARCOLOR, 0, static_cast<LPARAM>(v.colour));
      SendDlgItemMessageW(dialog, Bar(n), PBM_SETPOS, static_cast<WPARAM>(v.level), 0);
      WCHAR text[16];
      wsprintfW(text, u"%d%%", v.level);
      SetDlgItemTextW(dialog, Percent(n), text);
    }
    if (v.state) {
      const DispStringRow* row = v.stateKey ? FindDispStringRow(g_Disp_Dlg_Consumables, v.stateKey) : nullptr;
      WCHAR text[DISP_TEXT_CHARS + 1] = {};
      if (row) std::memcpy(text, row->text, sizeof row->text);
      SetDlgItemTextW(dialog, State(n), text);
    }
  }
}

void OpenShop(HWND dialog) {
  WCHAR address[SERVICE_TEXT_BYTES + 1] = {};
  char text[SERVICE_TEXT_BYTES + 1] = {};
  std::memcpy(text, DeviceValues().consumablesUrl, SERVICE_TEXT_BYTES);
  MultiByteToWideChar(CP_ACP, 0, text, -1, address, SERVICE_TEXT_BYTES + 1);
  // Only a web address of the http or https scheme leaves the driver; anything else, the
  // empty text included, opens the built-in shop.
  if (!address[0] || !ShellOpenWebAddress(dialog, address)) ShellOpenWebAddress(dialog, kDefaultShop);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_CONSUMABLES_REFRESH: Refresh(dialog, context); return TRUE;
    case IDC_CONSUMABLES_SHOP: OpenShop(dialog); return TRUE;
    case IDOK: return TRUE;  // the dialog ends only through Cancel
  }
  return FALSE;
}

HWND g_tooltip = nullptr;

const PopupDescriptor kConsumables = {
    IDD_CONSUMABLES, nullptr, kHelp, 0, nullptr, &g_tooltip, FALSE, nullptr, nullptr, nullptr, 0, Hide, Refresh,
    nullptr, Command, nullptr, nullptr,
};

}  // namespace

ConsumableRowView ViewOfConsumableRow(const SupplyEntry& row) {
  ConsumableRowView v{};
  switch (row.kind) {
    case 1:
      v.label = v.bar = true;
      v.level = row.value < 0 ? 0 : (row.value > 100 ? 100 : static_cast<int>(row.value));
      v.colour = static_cast<COLORREF>(row.colour);
      break;
    case 2:
      v.label = v.state = true;
      v.stateKey = row.value >= 1 && row.value <= 5 ? kStateKeys[row.value - 1] : nullptr;
      break;
    case 3: break;  // not present: nothing of the row shows
    default: v.label = true; break;
  }
  return v;
}

INT_PTR CALLBACK ConsumablesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kConsumables, dialog, message, wParam, lParam);
}

namespace {
struct RegisterConsumables {
  RegisterConsumables() { RegisterDialogProcedure("ConsumablesDlgProc", ConsumablesDlgProc); }
} g_registerConsumables;
}  // namespace
