// The easy-set group of the document pages.
#include "easysetgroup.h"

#include <cstring>

#include "adjusters.h"
#include "commonpagehook.h"
#include "commonuipush.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "doconstraints.h"
#include "easysetstore.h"
#include "modules.h"
#include "finishingavailability.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "presets.h"
#include "printerrecord.h"
#include "prsht.h"
#include "qxvlibws_ids.h"
#include "sheetpresets.h"
#include "sheetuserdata.h"
#include "userkey.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr int kCombo = 1132, kSave = 1133, kEdit = 1134;
// Both limits are compared with a strict less-than in EasySetHasRoom, so a store that has reached
// the number is already full.
constexpr DWORD kMaxPresets = 50;         // an administrator's store, the default entry included
constexpr DWORD kMaxPrivatePresets = 20;  // another user's own presets
constexpr WCHAR kUntitledDefault[] = u"Untitled";

// The My Tab record's flag while the page validates for the Save button.
constexpr int32_t kMyTabValidatingForSave = 4;
// What a page is sent after a pop-up so that it subclasses its combos for item tips again.
constexpr UINT kResubclassCombos = WM_USER + 101;
// Travels as lParam with kResubclassCombos at the end of SaveAction.
constexpr LPARAM kResubclassAfterSave = 167;

// A sheet of one document on a printer this computer does not hold may not save or edit
// presets. Asked of the sheet itself, so that two sheets open at once keep their own rules.
bool IsRestrictedSheet(const PageContext* context) {
  return IsPerDocumentSheet(context) && IsPrinterKeyMissing(GetSheetPrinterHandle(context));
}

// The store hangs on the sheet's shared UI state as an untyped pointer, so the groups of one sheet
// work on the same store. The result is null without UI state, before CreateStore has run and
// after DestroyStore.
EasySetStore* Store(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? static_cast<EasySetStore*>(ui->pEasySetStore) : nullptr;
}

void UntitledText(LPWSTR text, int capacity) {
  // The built-in word goes in first, so the caller has a terminated text even when the table has
  // no matching row or that row's text is empty.
  lstrcpynW(text, kUntitledDefault, capacity);
  for (const DispStringRow* row = g_Disp_Property_0; row->ids[0] || row->key[0]; ++row)
    if (lstrcmpiA(row->key, "EasySetUntitled") == 0 && row->text[0]) {
      // At most 31 characters and the terminator are taken from the row, however large the
      // caller's buffer is.
      lstrcpynW(text, row->text, capacity < 32 ? capacity : 32);
      return;
    }
}

struct PrinterNames {
  WCHAR printer[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
};
// Both buffers start zeroed, so a lookup that writes nothing leaves an empty name.
PrinterNames NamesOf(HANDLE printer) {
  PrinterNames names;
  GetPrinterNameOfHandle(printer, names.printer, MAX_PATH);
  GetPrinterDriverName(printer, names.driver, MAX_PATH);
  return names;
}

void CreateStore(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  // Each page's group runs this for the same sheet. The first call makes the store and the later
  // ones keep it, with the presets and selection it already holds.
  if (!ui || ui->pEasySetStore) return;
  ui->pEasySetStore = CreateEasySetStore(context);
}

void DestroyStore(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pEasySetStore) return;
  FreeEasySetStore(static_cast<EasySetStore*>(ui->pEasySetStore));
  // Clearing the pointer makes the WM_DESTROY of the sheet's other groups harmless: they find
  // nothing left to free, and Store returns null from here on.
  ui->pEasySetStore = nullptr;
}

void FreeSheetLists(const PageContext* context) { FreeSheetUserData(context); }

void SaveOrder(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (!store || !ui) return;
  // The first page that sees an apply saves the order, on this apply and every later one.
  if (!ui->hEasySetApplyPage) ui->hEasySetApplyPage = window;
  // Other pages of the sheet get the same apply notice. They stop here, so one apply writes the
  // order once.
  if (ui->hEasySetApplyPage != window) return;
  const PrinterNames names = NamesOf(GetSheetPrinterHandle(context));
  SaveEasySetOrder(store, CompanyNameText(), names.printer, names.driver);
  SaveSheetUserData(context);
}

// Applies the chosen preset to the sheet's settings and shows them on the page.
void SelectionChanged(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  if (!store) return;
  const LONG index = static_cast<LONG>(SendDlgItemMessageW(window, kCombo, CB_GETCURSEL, 0, 0));
  const LONG count = static_cast<LONG>(CountEasySets(store));
  // The untitled entry follows the presets, so its index is not below the count and becomes -1, as
  // does an empty selection. With 5 presets, index 4 picks the fifth and index 5 gives -1.
  PresetNode* node = SelectEasySetByIndex(store, index < count ? index : -1);
  DocDMode* doc = GetDocDMode(context);
  if (node && doc) {
    // The order matters: the preset fills the block, the constraints then adjust it, and the fit
    // zoom below is computed from the adjusted block.
    ApplyEasySetToSheet(node, context);
    PushPaperSettingsToCommonUi(window, context);
    CheckFBPostCardPaper(context);
    DoConstraints(0, window, nullptr, 0, -1, 0);
    // A preset whose paper section flag is clear leaves automatic scaling to this sheet, so the
    // zoom is worked out again here. When the flag is set, nScale stays as the steps above left
    // it.
    if (!node->header.flags[kSectionPaper] && doc->bScaleAuto)
      doc->nScale = static_cast<int16_t>(ComputeFitZoom(DialogRecord(), doc));
    PropSheet_Changed(GetParent(window), window);
  }
  // The page is sent its own activation notice so that it reloads its controls from the block.
  // Where the page passes it on to EasySetGroupProc, the combo is refilled too. This also happens
  // when no preset was applied.
  NMHDR header{GetParent(window), 0, PSN_SETACTIVE};
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  InvalidatePreviewPane(window);
}

// These three steps depend on each other: filling drops the old entries and their node pointers,
// selecting searches the new item data, and the buttons are judged by the entry then selected.
void ShowStore(HWND window, const PageContext* context) {
  FillEasySetCombo(window, context);
  SelectEasySetComboEntry(window, context);
  UpdateEasySetButtons(window, context);
}

// Save: the page validates first; the save dialog adds the new preset and selects it.
void SaveAction(HWND window, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  MyTabContext* mytab = ui ? ui->pMyTab : nullptr;
  if (mytab) mytab->nFlags |= kMyTabValidatingForSave;
  // The page gets the notice it would get on being left, so its usual checks run against the
  // current input. A nonzero answer means it refuses, and the save dialog is not opened.
  NMHDR header{GetParent(window), 0, PSN_KILLACTIVE};
  const LRESULT refused = SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  // Cleared before the answer is looked at, so that a refusal does not leave the page in its
  // validating state.
  if (mytab) mytab->nFlags &= ~kMyTabValidatingForSave;
  if (refused) return;
  // Taken before the dialog runs, so the message at the end depends on what the page had
  // subclassed beforehand, not on what the pop-up left.
  const bool hadSubclassedCombos = ui && ui->comboSubclass.nCount > 0;
  SetPopupActive(context, 1);
  const INT_PTR result = RunSaveEasySetDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    // The block's current preset is brought in line with the store first, because ShowStore then
    // displays whatever the store has selected.
    SyncCurrentEasySet(GetDocDMode(context), window, Store(context));
    ShowStore(window, context);
    SetFocus(window);
  }
  // Runs after a cancel as well, as do the position marks and the resubclass message below.
  DoConstraints(0, window, nullptr, 0, -1, 0);
  UpdateStaplePunchPositionNames(window, context, 0);
  if (hadSubclassedCombos) SendMessageW(window, kResubclassCombos, 0, kResubclassAfterSave);
}

// Edit: the edit dialog changes the store; the page shows what it left.
void EditAction(HWND window, const PageContext* context) {
  SetPopupActive(context, 1);
  const INT_PTR result = RunEditEasySetDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) {
    SyncCurrentEasySet(GetDocDMode(context), window, Store(context));
    // The edit dialog can rebuild the store, which makes the node pointers in the combo stale. The
    // selection is therefore set again in the store, and ShowStore then replaces every entry.
    SelectCurrentEasySet(Store(context), context, FALSE);
    ShowStore(window, context);
  }
  DoConstraints(0, window, nullptr, 0, -1, 0);
  UpdateStaplePunchPositionNames(window, context, 0);
  InvalidatePreviewPane(window);
}

}  // namespace

// A missing UI state, store or selection each gives FALSE, so the caller cannot tell these from a
// preset whose first flag is clear.
BOOL IsSelectedPresetFirstContentSet(const PageContext* context) {
  const SheetUiState* ui = GetSheetUiState(context);
  const auto* store = ui ? static_cast<const EasySetStore*>(ui->pEasySetStore) : nullptr;
  const PresetNode* preset = store ? GetSelectedEasySet(store) : nullptr;
  return preset && preset->header.flags[0] ? TRUE : FALSE;
}

// The two limits count different things. An administrator is held to 50 entries in the whole
// store, anyone else to 20 private ones: with 50 entries of which 19 are private, the
// administrator has no room and the other user still has.
BOOL EasySetHasRoom(const EasySetStore* store, BOOL administrator) {
  if (!store) return FALSE;
  return administrator ? CountEasySets(store) < kMaxPresets : CountPrivateEasySets(store) < kMaxPrivatePresets;
}

void FillEasySetCombo(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  // Tips are attached by entry index, so the old ones have to go together with the entries they
  // belong to.
  if (store) ClearComboTip(GetEasySetComboTip(store));
  SendDlgItemMessageW(window, kCombo, CB_RESETCONTENT, 0, 0);
  if (!store) return;
  LONG position = 0;
  for (PresetNode* n = GetFirstEasySet(store); n; n = GetNextEasySet(n), ++position) {
    // The name is copied as a whole field without looking for a terminator. The zeroed buffer
    // supplies one, provided the field leaves at least one WCHAR over.
    WCHAR name[33] = {};
    std::memcpy(name, n->header.name, sizeof n->header.name);
    const LRESULT at = SendDlgItemMessageW(window, kCombo, CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(name));
    if (at < 0) continue;
    // The entry carries the node's address, not a copy. It is good for as long as the store keeps
    // that node, which is why a rebuilt store calls for a refill.
    SendDlgItemMessageW(window, kCombo, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(n));
    // The entry's drop-list tip is the preset's comment.
    constexpr DWORD kCommentChars = sizeof n->header.comment / sizeof(WCHAR);
    if (WCHAR* tip = AddComboTipItem(GetEasySetComboTip(store), static_cast<LONG>(at), kCommentChars))
      std::memcpy(tip, n->header.comment, sizeof n->header.comment);
  }
}

void SelectEasySetComboEntry(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  const PresetNode* selected = store ? GetSelectedEasySet(store) : nullptr;
  const LRESULT count = SendDlgItemMessageW(window, kCombo, CB_GETCOUNT, 0, 0);
  // With no preset selected the search is for null, which matches an untitled entry already in the
  // list, so repeated calls do not add a second one.
  for (LRESULT i = 0; i < count; ++i)
    if (reinterpret_cast<const PresetNode*>(SendDlgItemMessageW(window, kCombo, CB_GETITEMDATA, i, 0)) == selected) {
      SendDlgItemMessageW(window, kCombo, CB_SETCURSEL, i, 0);
      return;
    }
  WCHAR untitled[32];
  UntitledText(untitled, 32);
  const LRESULT at = SendDlgItemMessageW(window, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(untitled));
  if (at < 0) return;
  // Zero item data is what marks the untitled entry. UpdateEasySetButtons and DrawEasySetItem
  // recognise it by that, not by its text.
  SendDlgItemMessageW(window, kCombo, CB_SETITEMDATA, at, 0);
  SendDlgItemMessageW(window, kCombo, CB_SETCURSEL, at, 0);
}

void UpdateEasySetButtons(HWND window, const PageContext* context) {
  EasySetStore* store = Store(context);
  const LRESULT index = SendDlgItemMessageW(window, kCombo, CB_GETCURSEL, 0, 0);
  // Save is offered for settings that belong to no preset. With a stored preset selected the item
  // data is nonzero and the button is disabled.
  const bool untitled = index >= 0 && !SendDlgItemMessageW(window, kCombo, CB_GETITEMDATA, index, 0);
  const bool restricted = IsRestrictedSheet(context);
  EnableDlgItemIfShown(window, kSave, !restricted && untitled && EasySetHasRoom(store, HasAdministerAccess(context)));
  EnableDlgItemIfShown(window, kEdit, !restricted && store);
}

void DrawEasySetItem(HWND window, const DRAWITEMSTRUCT* item, int source) {
  if (!item || (item->CtlType != ODT_COMBOBOX && item->CtlType != ODT_LISTBOX)) return;
  // Windows passes -1 for an empty list or an empty selection field. There is no item data to read
  // then, so the focus frame is all that is drawn.
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  const PresetNode* node = reinterpret_cast<const PresetNode*>(item->itemData);
  // With source 0 the item data is the address of a node pointer and needs one more step.
  // Otherwise it is the node itself.
  if (node && !source) node = *reinterpret_cast<PresetNode* const*>(item->itemData);
  if (node && source) {
    // A page's combo may still hold entries of a store the edit dialog has rebuilt since the
    // combo was last filled (another page's group): only a preset the store holds is drawn.
    const PresetNode* held = GetFirstEasySet(Store(GetPagePropSheetPage(window)));
    while (held && held != node) held = GetNextEasySet(held);
    // The search compares addresses without reading the node, so a stale pointer is never
    // followed. The entry is then drawn from the combo's own text, without icons.
    if (!held) node = nullptr;
  }
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    // The margin is half the average character width of the system font: a width of 8 gives 4
    // pixels.
    const int m = LOWORD(GetDialogBaseUnits()) / 2;
    const LONG left = item->rcItem.left, top = item->rcItem.top, height = item->rcItem.bottom - item->rcItem.top;
    HINSTANCE images = GetImgResInst();
    // Draws one 16 by 16 cell from a vertical strip, centred in the item's height. The row
    // argument is a pixel offset into the strip, so the second cell is 16. If either bitmap is
    // missing nothing is drawn.
    auto cell = [&](int imageId, int maskId, int row, LONG x) {
      HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(imageId)) : nullptr;
      HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(maskId)) : nullptr;
      if (image && mask) {
        HDC source = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(source, mask);
        const LONG y = top + (height - 16) / 2;
        // The mask must go first: it blacks out the icon's shape and keeps the background, and the
        // XOR then puts the colours into the hole.
        BitBlt(item->hDC, x, y, 16, 16, source, 0, row, SRCAND);
        SelectObject(source, image);
        BitBlt(item->hDC, x, y, 16, 16, source, 0, row, SRCINVERT);
        // The bitmaps have to be out of the device context before they can be deleted below.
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
      // In the list the second icon's column is reserved even when empty, so that the names line
      // up. With left 0 and margin 4, text starts at 42 there, but at 24 in the selection field of
      // a preset without an icon.
      textLeft = inList || node->header.iconShown ? left + m + 18 + 16 + m : left + m + 16 + m;
    } else if (inList) {
      textLeft = left + m + 18 + 16 + m;
    }
    WCHAR text[260] = {};
    // The name comes from the node when there is one. The untitled entry and stale entries ask the
    // combo for their string.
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
    // During WM_INITDIALOG the context comes from lParam. Every later message asks
    // GetPagePropSheetPage for it.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    LoadSheetUserData(context);
    CreateStore(context);
    return;
  }
  const PageContext* context = GetPagePropSheetPage(window);
  switch (message) {
    case WM_DESTROY:
      DestroyStore(context);
      FreeSheetLists(context);
      return;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == kCombo) DrawEasySetItem(window, item, 1);
      return;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return;
      // Pages whose template lacks the combo skip both the refill and the punch position
      // conversion.
      if (header->code == PSN_SETACTIVE && GetDlgItem(window, kCombo)) {
        ShowStore(window, context);
        if (DocDMode* doc = GetDocDMode(context)) ConvertPunchPositionForSheet(DialogRecord(), doc);
      } else if (header->code == PSN_APPLY) {
        SaveOrder(window, context);
      }
      return;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kCombo) {
        // The tip handler sees each combo notification before the selection is acted on, since
        // SelectionChanged may refill the combo and its tips.
        if (EasySetStore* store = Store(context)) HandleEasySetComboTipCommand(GetEasySetComboTip(store), window, wParam, lParam);
        if (code == CBN_SELCHANGE) SelectionChanged(window, context);
      } else if (id == kSave && code == BN_CLICKED) {
        SaveAction(window, context);
      } else if (id == kEdit && code == BN_CLICKED) {
        EditAction(window, context);
      }
      return;
    }
    default: return;
  }
}

void MarkEasySetChanged(HWND window, DocDMode* block) {
  // Looked up before window may be replaced by its parent below, so the context stays that of the
  // page that reported the change.
  const PageContext* context = GetPagePropSheetPage(window);
  SheetUiState* ui = GetSheetUiState(context);
  if (!block || !ui || !ui->pEasySetStore) return;
  // A page hosted on My Tab marks the group of the My Tab page that holds it.
  if (ui->pMyTab && std::memcmp(ui->pMyTab->tag, kMyTabTag, 4) == 0 && GetParent(window)) window = GetParent(window);
  // The block, the store and the combo are changed together: kind 3 with an empty name in the
  // block, selection -1 in the store, and the untitled entry in the combo. Changing one alone
  // would let the page show a preset the settings no longer match.
  block->CurrentEasySetKind = 3;
  std::memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
  SelectEasySetByIndex(static_cast<EasySetStore*>(ui->pEasySetStore), -1);
  SelectEasySetComboEntry(window, context);
  UpdateEasySetButtons(window, context);
}
