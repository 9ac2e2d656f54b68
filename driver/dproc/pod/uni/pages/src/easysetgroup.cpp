// The easy-set group of the document pages.
#include "easysetgroup.h"

#include <cstring>

#include "adjusters.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "easysetstore.h"
#include "modules.h"
#include "pageframe.h"
#include "presets.h"
#include "printerrecord.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "userkey.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr int kCombo = 1132, kSave = 1133, kEdit = 1134;
constexpr DWORD kMaxPresets = 50;         // an administrator's store, the default entry included
constexpr DWORD kMaxPrivatePresets = 20;  // another user's own presets
constexpr WCHAR kUntitledDefault[] = u"Untitled";

// Process-wide, as the most recently initialised sheet left them: a sheet of one document on
// a printer this computer does not hold may not save or edit presets.
bool g_perDocument = false;
bool g_printerKeyMissing = false;

EasySetStore* Store(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? static_cast<EasySetStore*>(ui->pEasySetStore) : nullptr;
}

void UntitledText(LPWSTR text, int capacity) {
  lstrcpynW(text, kUntitledDefault, capacity);
  for (const DispStringRow* row = g_Disp_Property_0; row->ids[0] || row->key[0]; ++row)
    if (lstrcmpiA(row->key, "EasySetUntitled") == 0 && row->text[0]) {
      lstrcpynW(text, row->text, capacity < 32 ? capacity : 32);
      return;
    }
}

struct PrinterNames {
  WCHAR printer[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
};
PrinterNames NamesOf(HANDLE printer) {
  PrinterNames names;
  GetPrinterNameOfHandle(printer, names.printer, MAX_PATH);
  GetPrinterDriverName(printer, names.driver, MAX_PATH);
  return names;
}

void CreateStore(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->pEasySetStore) return;
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!printer || printer == reinterpret_cast<HANDLE>(-1)) return;
  EasySetStore* store = CreateEmptyEasySetStore();
  if (!store) return;
  const PrinterNames names = NamesOf(printer);
  LoadSharedEasySets(store, printer, FALSE);
  LoadPrivateEasySets(CompanyNameText(), names.driver, names.printer, store);
  EasySetOrderList order{};
  LoadEasySetOrder(CompanyNameText(), names.driver, names.printer, &order);
  ApplyEasySetOrder(&order, store);
  // The preset the document names is the selection.
  const DocDMode* doc = GetDocDMode(context);
  if (doc && doc->CurrentEasySetKind != 3)
    for (PresetNode* n = GetFirstEasySet(store); n; n = GetNextEasySet(n)) {
      const bool kind = doc->CurrentEasySetKind == 0 ? n->isDefaultEntry != 0
                                                     : !n->isDefaultEntry && n->isPrivate == (doc->CurrentEasySetKind == 2);
      if (kind && (n->isDefaultEntry || std::memcmp(n->header.name, doc->CurrentEasySetName, sizeof n->header.name) == 0)) {
        SelectEasySet(store, n);
        break;
      }
    }
  ui->pEasySetStore = store;
}

void DestroyStore(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pEasySetStore) return;
  FreeEasySetStore(static_cast<EasySetStore*>(ui->pEasySetStore));
  ui->pEasySetStore = nullptr;
}

void SaveOrder(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (!store || !ui) return;
  // The first page that sees an apply saves the order, on this apply and every later one.
  if (!ui->hEasySetApplyPage) ui->hEasySetApplyPage = window;
  if (ui->hEasySetApplyPage != window) return;
  const PrinterNames names = NamesOf(GetSheetPrinterHandle(context));
  SaveEasySetOrder(store, CompanyNameText(), names.printer, names.driver);
}

// Applies the chosen preset to the sheet's settings and shows them on the page.
void SelectionChanged(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  if (!store) return;
  const LONG index = static_cast<LONG>(SendDlgItemMessageW(window, kCombo, CB_GETCURSEL, 0, 0));
  const LONG count = static_cast<LONG>(CountEasySets(store));
  PresetNode* node = SelectEasySetByIndex(store, index < count ? index : -1);
  DocDMode* doc = GetDocDMode(context);
  if (node && doc) {
    DEVMODEW* devMode = GetPublicDevMode(context);
    if (devMode) {
      LoadPresetIntoDevMode(GetSheetPrinterHandle(context), node, devMode, doc);
      DoConstraints(0, window, nullptr, 0, -1, 0);
      if (!node->header.flags[0] && doc->bScaleAuto) doc->nScale = static_cast<int16_t>(ComputeFitZoom(DialogRecord(), doc));
      PropSheet_Changed(GetParent(window), window);
    }
  }
  NMHDR header{GetParent(window), 0, PSN_SETACTIVE};
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  InvalidatePreviewPane(window);
}

}  // namespace

BOOL IsSelectedPresetFirstContentSet(const PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  const auto* store = ui ? static_cast<const EasySetStore*>(ui->pEasySetStore) : nullptr;
  const PresetNode* preset = store ? GetSelectedEasySet(store) : nullptr;
  return preset && preset->header.flags[0] ? TRUE : FALSE;
}

BOOL EasySetHasRoom(const EasySetStore* store, BOOL administrator) {
  if (!store) return FALSE;
  return administrator ? CountEasySets(store) < kMaxPresets : CountPrivateEasySets(store) < kMaxPrivatePresets;
}

void FillEasySetCombo(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  SendDlgItemMessageW(window, kCombo, CB_RESETCONTENT, 0, 0);
  if (!store) return;
  LONG position = 0;
  for (PresetNode* n = GetFirstEasySet(store); n; n = GetNextEasySet(n), ++position) {
    WCHAR name[33] = {};
    std::memcpy(name, n->header.name, sizeof n->header.name);
    const LRESULT at = SendDlgItemMessageW(window, kCombo, CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendDlgItemMessageW(window, kCombo, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(n));
  }
}

void SelectEasySetComboEntry(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  const PresetNode* selected = store ? GetSelectedEasySet(store) : nullptr;
  const LRESULT count = SendDlgItemMessageW(window, kCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (reinterpret_cast<const PresetNode*>(SendDlgItemMessageW(window, kCombo, CB_GETITEMDATA, i, 0)) == selected) {
      SendDlgItemMessageW(window, kCombo, CB_SETCURSEL, i, 0);
      return;
    }
  WCHAR untitled[32];
  UntitledText(untitled, 32);
  const LRESULT at = SendDlgItemMessageW(window, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(untitled));
  if (at < 0) return;
  SendDlgItemMessageW(window, kCombo, CB_SETITEMDATA, at, 0);
  SendDlgItemMessageW(window, kCombo, CB_SETCURSEL, at, 0);
}

void UpdateEasySetButtons(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  const LRESULT index = SendDlgItemMessageW(window, kCombo, CB_GETCURSEL, 0, 0);
  const bool untitled = index >= 0 && !SendDlgItemMessageW(window, kCombo, CB_GETITEMDATA, index, 0);
  const bool restricted = g_perDocument && g_printerKeyMissing;
  EnableDlgItemIfShown(window, kSave, !restricted && untitled && EasySetHasRoom(store, HasAdministerAccess(context)));
  EnableDlgItemIfShown(window, kEdit, !restricted && store);
}

void DrawEasySetItem(HWND window, const DRAWITEMSTRUCT* item, int source) {
  if (!item || (item->CtlType != ODT_COMBOBOX && item->CtlType != ODT_LISTBOX)) return;
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  const PresetNode* node = reinterpret_cast<const PresetNode*>(item->itemData);
  if (node && !source) node = *reinterpret_cast<PresetNode* const*>(item->itemData);
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    const int m = LOWORD(GetDialogBaseUnits()) / 2;
    const LONG left = item->rcItem.left, top = item->rcItem.top, height = item->rcItem.bottom - item->rcItem.top;
    HINSTANCE images = GetImgResInst();
    auto cell = [&](int imageId, int maskId, int row, LONG x) {
      HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(imageId)) : nullptr;
      HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(maskId)) : nullptr;
      if (image && mask) {
        HDC source = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(source, mask);
        const LONG y = top + (height - 16) / 2;
        BitBlt(item->hDC, x, y, 16, 16, source, 0, row, SRCAND);
        SelectObject(source, image);
        BitBlt(item->hDC, x, y, 16, 16, source, 0, row, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
      }
      if (image) DeleteObject(image);
      if (mask) DeleteObject(mask);
    };
    const bool inList = (item->itemState & ODS_COMBOBOXEDIT) == 0;
    LONG textLeft = left + m;
    if (node) {
      cell(482, 483, node->isPrivate ? 16 : 0, left + m);
      if (node->header.iconShown) cell(480, 481, node->header.iconNumber * 16, left + m + 18);
      textLeft = inList || node->header.iconShown ? left + m + 18 + 16 + m : left + m + 16 + m;
    } else if (inList) {
      textLeft = left + m + 18 + 16 + m;
    }
    WCHAR text[260] = {};
    if (node) std::memcpy(text, node->header.name, sizeof node->header.name);
    else if (item->hwndItem) SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor((item->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                                        : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                           : COLOR_WINDOWTEXT));
    RECT r = item->rcItem;
    r.left = textLeft;
    DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusFrame(item, 0);
  (void)window;
}

void EasySetGroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const PageContext* context = reinterpret_cast<const PageContext*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    CreateStore(context);
    g_perDocument = IsPerDocumentSheet(context) != 0;
    g_printerKeyMissing = IsPrinterKeyMissing(GetSheetPrinterHandle(context)) != 0;
    return;
  }
  const PageContext* context = GetPagePropSheetPage(window);
  switch (message) {
    case WM_DESTROY: DestroyStore(context); return;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == kCombo) DrawEasySetItem(window, item, 1);
      return;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return;
      if (header->code == PSN_SETACTIVE && GetDlgItem(window, kCombo)) {
        FillEasySetCombo(window, context);
        SelectEasySetComboEntry(window, context);
        UpdateEasySetButtons(window, context);
        if (DocDMode* doc = GetDocDMode(context)) ConvertPunchPositionForSheet(DialogRecord(), doc);
      } else if (header->code == PSN_APPLY) {
        SaveOrder(window, context);
      }
      return;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kCombo && HIWORD(wParam) == CBN_SELCHANGE) SelectionChanged(window, context);
      return;
    default: return;
  }
}

void MarkEasySetChanged(HWND window, DocDMode* block) {
  const PageContext* context = GetPagePropSheetPage(window);
  SheetUiState* ui = GetSheetUiState(context);
  if (!block || !ui || !ui->pEasySetStore) return;
  // A page hosted on My Tab marks the group of the My Tab page that holds it.
  if (ui->pMyTab && std::memcmp(ui->pMyTab->tag, kMyTabTag, 4) == 0 && GetParent(window)) window = GetParent(window);
  block->CurrentEasySetKind = 3;
  std::memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
  SelectEasySetByIndex(static_cast<EasySetStore*>(ui->pEasySetStore), -1);
  SelectEasySetComboEntry(window, context);
  UpdateEasySetButtons(window, context);
}
