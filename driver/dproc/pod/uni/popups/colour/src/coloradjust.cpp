// "Dlg_ColorAdjust" (template 228) and its two tab pages, modeless children placed on frame
// 3398: "ColAdj_ColSettingTab1" (230, the colour configuration) and "ColAdj_ColSettingTab2" (231,
// the tone curve). The three windows edit the sheet's private block in place; Cancel puts it
// back from the sheet's backup. The lists come from the sheet's colour resources: asked of the
// printer when it opens with automatic acquisition on, else read from the registry cache.
#include "coloradjust.h"

#include <cstring>

#include "colorlistcombo.h"
#include "colorresourcelists.h"
#include "combofillers.h"
#include "commctrl.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "mytabservices.h"
#include "optioncombo.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "tabpages.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// The height MeasureItem gives to every owner-drawn combo box of the dialog and both pages.
constexpr int kItemHeight = 16;
constexpr DWORD kDialogHelp = 6153;
constexpr int16_t kDetailedConfiguration = 103;  // the configuration set up in the detail dialog
// The number TakePrinterToneCurve stores when the record holds no printer lists.
constexpr int16_t kNoToneCurve = 101;

// Pairs of control number and help number, closed by 0, 0. A new control needs its pair in front
// of that end mark; the two page tables below have the same form.
const DWORD kDialogHelpPairs[] = {IDC_ColAdj_RefreshOption, 6159, IDC_ColAdj_ScrImage_PARTNER, 6271,
                                  IDC_ColAdj_ScrImage, 6271, IDC_ColAdj_ScrTextGraph_PARTNER, 6272,
                                  IDC_ColAdj_ScrTextGraph, 6272, IDC_ColAdj_Detail_TAB, static_cast<DWORD>(-1),
                                  IDC_HINT_IMAGE, static_cast<DWORD>(-1), IDC_SEPARATOR_LINE, static_cast<DWORD>(-1),
                                  IDC_DEFAULT, 9510, 0, 0};
const DWORD kTab1HelpPairs[] = {IDC_INFO_ColAdj_ColConf, 6202, IDC_ColAdj_ColConf_PARTNER, 6202,
                                IDC_ColAdj_ColConf, 6202, IDC_ColAdj_ColConf_Detail, 6173,
                                IDC_HINT_TEXT_2, static_cast<DWORD>(-1), IDC_HINT_IMAGE_2, static_cast<DWORD>(-1), 0, 0};
const DWORD kTab2HelpPairs[] = {IDC_INFO_ColAdj_ToneCrv, 6990, IDC_ColAdj_ToneCrv_PARTNER, 6990,
                                IDC_ColAdj_ToneCrv, 6990, IDC_ColAdj_DevStatusCopy, 6174,
                                IDC_HINT_TEXT_3, static_cast<DWORD>(-1), IDC_HINT_IMAGE_3, static_cast<DWORD>(-1), 0, 0};

// The tooltip windows of the dialog and its pages (one colour adjustment dialog runs at a time).
HWND g_dialogTip = nullptr;
HWND g_tab1Tip = nullptr;
HWND g_tab2Tip = nullptr;

// Null until WM_INITDIALOG has stored the context, so the dialog procedures test the result before
// they use it.
PageContext* ContextOf(HWND window) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)); }

const FeatureRecord* Model() { return DialogRecord(); }

// ---- the screens of the dialog ----

struct ScreenCombo {
  int control;
  // The 16-bit field of the private block that holds the choice. Pointers to members let one set
  // of functions serve every row of kScreens.
  int16_t DocDMode::*field;
  // The model's rows offered for this screen; the pointer in the record may be null, which
  // FillScreens allows for.
  OptionRowS144* FeatureRecord::*rows;
};
// Filling, selecting, storing, defaulting and drawing all loop over this table, so a new row gets
// them at once. UpdateDialogState names its controls separately and would need the new control
// too.
const ScreenCombo kScreens[] = {
    {IDC_ColAdj_ScrImage, &DocDMode::nColAdj_ScrImage, &FeatureRecord::ColAdj_ScrImageList},
    {IDC_ColAdj_ScrTextGraph, &DocDMode::nColAdj_ScrTextGraph, &FeatureRecord::ColAdj_ScrTextGraphList},
};

// A control the template lacks is skipped; a model without a record or without rows passes a null
// list head on.
void FillScreens(HWND dialog) {
  const FeatureRecord* record = Model();
  for (const ScreenCombo& s : kScreens) {
    if (!GetDlgItem(dialog, s.control)) continue;
    const OptionRowS144* rows = record ? record->*s.rows : nullptr;
    FillOptionCombo(dialog, s.control, rows ? &rows->head : nullptr);
  }
}

// Run after FillScreens: the stored value can only be selected among entries the combo already
// holds.
void SelectScreens(HWND dialog) {
  const DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  for (const ScreenCombo& s : kScreens)
    if (GetDlgItem(dialog, s.control)) SelectOptionComboValue(dialog, s.control, doc->*s.field);
}

// Index 0 is the colour configuration page and 1 the tone curve page, in the order CreatePages
// lists them. The result can be null, and callers test it.
HWND TabPage(HWND dialog, int index) { return GetTabPageWindow(GetDlgItem(dialog, IDC_ColAdj_Detail_TAB), index); }

// Both pages are refilled, the hidden one too, because switching tabs does not fill a list again:
// the pages ignore kColorPageShown.
void RefreshPages(HWND dialog) {
  for (int i = 0; i < 2; ++i)
    if (HWND page = TabPage(dialog, i)) SendMessageW(page, kColorPageRefresh, 0, 0);
}

// This only disables controls and never enables them again. The controls on the pages are left to
// UpdatePageState, since they belong to other windows.
void UpdateDialogState(HWND dialog) {
  PageContext* context = ContextOf(dialog);
  UpdatePrinterInfoButton(dialog, context);
  if (CanChangeDocSettings(context)) return;
  for (int id : {IDC_ColAdj_RefreshOption, IDC_ColAdj_Scr, IDC_ColAdj_ScrImage_PARTNER, IDC_ColAdj_ScrImage,
                 IDC_ColAdj_ScrTextGraph_PARTNER, IDC_ColAdj_ScrTextGraph, IDC_ColAdj_Detail_TAB})
    EnableDlgItemIfShown(dialog, id, FALSE);
}

void CreatePages(HWND dialog, PageContext* context) {
  WCHAR captions[2][DISP_TEXT_CHARS] = {};
  GetDispStringByKey(g_Disp_Dlg_ColorAdjust_Detail, "ColAdj_ColSettingTab1", captions[0], DISP_TEXT_CHARS);
  GetDispStringByKey(g_Disp_Dlg_ColorAdjust_Detail, "ColAdj_ColSettingTab2", captions[1], DISP_TEXT_CHARS);
  HostedTabPage pages[2] = {{IDD_COLOR_ADJUST_TAB1, ColorSettingTab1Proc, captions[0], nullptr},
                            {IDD_COLOR_ADJUST_TAB2, ColorSettingTab2Proc, captions[1], nullptr}};
  const DocDMode* doc = GetDocDMode(context);
  // Colour mode 1 opens on the tone curve page (index 1); any other mode, or a missing private
  // block, opens on the colour configuration page (index 0).
  const int first = doc && doc->nColorMode == 1 ? 1 : 0;
  // The context goes along as the creation parameter, and RunPage takes it from lParam of
  // WM_INITDIALOG. Without it a page would have no private block and no lists.
  CreateHostedTabPages(dialog, IDC_ColAdj_Detail_TAB, IDC_ColAdj_Detail_PAGE, pages, 2, first,
                       reinterpret_cast<LPARAM>(context));
  // Only the page shown first starts enabled, the same state TabNotify keeps up at each later
  // switch.
  for (int i = 0; i < 2; ++i)
    if (pages[i].window) EnableWindow(pages[i].window, i == first);
  if (pages[first].window) SendMessageW(pages[first].window, kColorPageShown, 0, 0);
}

void Initialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // The record is emptied first because a cache read that fails halfway leaves the parts it did
  // read in place; without this they would mix with entries from an earlier opening.
  if (ColorResourceLists* lists = GetColorResourceLists(context)) std::memset(lists, 0, sizeof *lists);
  const DevOption* dev = GetDevOption(context);
  // With automatic acquisition on, the printer is asked without a message box on failure, and a
  // good answer goes straight to the cache. If the setting is off or the printer gives no answer,
  // the cache is read instead.
  if (dev && dev->nAutoAcquisition && RefreshColorListsFromDevice(dialog, context, FALSE))
    SavePrinterResidentLists(context);
  else
    LoadPrinterResidentLists(context);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_ColorAdjust_Detail);
  g_dialogTip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, context, IDD_COLOR_ADJUST_DETAIL);
  // The copy Cancel puts back. Each page makes it again in InitialisePage, after the selections
  // were validated, so Cancel returns to the validated selections and not to a missing printer
  // entry.
  if (DocDMode* doc = GetDocDMode(context))
    if (DocDMode* backup = GetDialogBackupDMode(context)) std::memcpy(backup, doc, sizeof(DocDMode));
  // The fixed entries come first, the check of the selections second and the pages last: the check
  // needs complete lists, and each page fills its combo from the record while it initialises.
  AddFixedColorListEntries(context);
  ValidateColorListSelections(context);
  CreatePages(dialog, context);
  FillScreens(dialog);
  SelectScreens(dialog);
  UpdateDialogState(dialog);
  FocusDlgItemIfNeeded(dialog, IDC_ColAdj_RefreshOption);
}

// Stores the new choice under the constraint engine. If the engine answers 100 or 101, the two
// bytes of the field are put back and the second function selects the old value in the combo
// again.
void ScreenChanged(HWND dialog, const ScreenCombo& s) {
  DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  RunColorSettingChange(
      dialog, g_dialogTip, s.control, &(doc->*s.field), sizeof(int16_t),
      [&] {
        // Without a selected row the field stays as it is. Only the low byte of the row's value is
        // stored: 258 (0x102) would be kept as 2.
        if (const OptionEntry* row = GetSelectedOptionRow(dialog, s.control))
          doc->*s.field = static_cast<int16_t>(row->value & 0xFF);
      },
      [&] { SelectOptionComboValue(dialog, s.control, doc->*s.field); });
  UpdateDialogState(dialog);
}

// Takes the screens and the two page selections from the reloaded sheet defaults. The edits go
// into the private block, so Cancel still undoes them.
void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  bool changed = false;
  if (doc && defaults) {
    for (const ScreenCombo& s : kScreens)
      if (doc->*s.field != defaults->*s.field) {
        doc->*s.field = defaults->*s.field;
        changed = true;
      }
    // The call stands to the left of || on purpose: with `changed` first, a true value would skip
    // the call and leave the selection without its default.
    changed = TakeDefaultSelection(&doc->ColAdj_ColConfInfo, defaults->ColAdj_ColConfInfo) || changed;
    changed = TakeDefaultSelection(&doc->ColAdj_ToneCrvInfo, defaults->ColAdj_ToneCrvInfo) || changed;
  }
  SelectScreens(dialog);
  // The constraints run only when a value differed; the redraw and the refill of the pages below
  // happen in either case.
  if (changed) {
    DoConstraints(0, dialog, nullptr, 0, -1, 0);
    DispHintControl(dialog, context, IDD_COLOR_ADJUST_DETAIL);
  }
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateDialogState(dialog);
  // The pages have their own combos, which show the default selections only after being filled
  // again from the block.
  RefreshPages(dialog);
}

void Refresh(HWND dialog, PageContext* context) {
  // On failure the user is told in a message box and nothing else happens: the record, the cache
  // and the combos keep what they had.
  if (!RefreshColorListsFromDevice(dialog, context, TRUE)) return;
  // Saved before the fixed entries are added, so the cache holds the printer's answer alone.
  // Initialise adds the fixed entries after each load as well.
  SavePrinterResidentLists(context);
  AddFixedColorListEntries(context);
  // The new answer may lack an entry the document names. Such a selection must fall back to its
  // default before the pages are filled, or their combos would show no selection.
  ValidateColorListSelections(context);
  RefreshPages(dialog);
  FillScreens(dialog);
  SelectScreens(dialog);
  UpdateDialogState(dialog);
}

// A click of a page's button that reached the dialog goes on to the page.
void ForwardToPage(HWND dialog, int index, int button) {
  HWND page = TabPage(dialog, index);
  if (!page) return;
  // The click is built anew with the page's own button handle, so the page handles it like a click
  // that reached it directly.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, button)));
}

// The shown page is the one enabled: the other is hidden and disabled.
BOOL TabNotify(HWND dialog, const NMHDR* header) {
  if (!header || header->idFrom != IDC_ColAdj_Detail_TAB) return FALSE;
  HWND tab = header->hwndFrom;
  // The current tab is the one being left during TCN_SELCHANGING and the one being entered during
  // TCN_SELCHANGE, so the same lookup finds the page to hide and then the page to show.
  HWND page = GetTabPageWindow(tab, static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
  if (header->code == TCN_SELCHANGING) {
    if (page && IsWindow(page)) {
      ShowWindow(page, SW_HIDE);
      EnableWindow(page, FALSE);
    }
    // A result of 0 lets the tab change go ahead; a dialog procedure has to hand it over through
    // DWLP_MSGRESULT.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    if (page) {
      SendMessageW(page, kColorPageShown, 0, 0);
      EnableWindow(page, TRUE);
      ShowWindow(page, SW_SHOW);
    }
    // The focus may have been on a control of the page just hidden, so it is put on the tab
    // control.
    SetFocus(tab);
    return TRUE;
  }
  return FALSE;
}

BOOL MeasureItem(LPARAM lParam) {
  auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
  item->itemHeight = kItemHeight;
  return TRUE;
}

// The picture control is told by its number; any other item goes to the info icon drawing, whose
// answer tells whether the message was handled.
BOOL DrawPicturesAndIcons(HWND window, const DRAWITEMSTRUCT* item, int picture) {
  if (static_cast<int>(item->CtlID) == picture) {
    DrawItemCenteredBitmap(nullptr, item);
    return TRUE;
  }
  return DrawInfoIconItem(window, item);
}

// ---- the pages ----

// What tells the two pages apart: their template, list, selection, tooltip and controls.
struct ColorPage {
  // Also names the page to the device hook and to the hint control.
  LONG templateId;
  int list;
  int icon;
  int label;
  // Opens the detail dialog on the first page and takes the printer's tone curve on the second.
  int button;
  int picture;
  NamedIndex DocDMode::*selection;
  ColorResourceList ColorResourceLists::*entries;
  // The address of the global and not its value, because the tooltip window is created only in
  // InitialisePage.
  HWND* tooltip;
  const DWORD* help;
};
const ColorPage kTab1 = {IDD_COLOR_ADJUST_TAB1, IDC_ColAdj_ColConf, IDC_INFO_ColAdj_ColConf, IDC_ColAdj_ColConf_PARTNER,
                         IDC_ColAdj_ColConf_Detail, IDC_HINT_IMAGE_2, &DocDMode::ColAdj_ColConfInfo,
                         &ColorResourceLists::colorConfigs, &g_tab1Tip, kTab1HelpPairs};
const ColorPage kTab2 = {IDD_COLOR_ADJUST_TAB2, IDC_ColAdj_ToneCrv, IDC_INFO_ColAdj_ToneCrv, IDC_ColAdj_ToneCrv_PARTNER,
                         IDC_ColAdj_DevStatusCopy, IDC_HINT_IMAGE_3, &DocDMode::ColAdj_ToneCrvInfo,
                         &ColorResourceLists::toneCurves, &g_tab2Tip, kTab2HelpPairs};

void FillPageList(HWND page, const ColorPage& p) {
  PageContext* context = ContextOf(page);
  const ColorResourceLists* lists = GetColorResourceLists(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!lists || !doc) return;
  FillColorListCombo(page, p.list, lists->*p.entries);
  // The entry is found by number, not by name. When no entry has the number, the combo shows no
  // selection and the document keeps its value.
  SelectColorListNumber(page, p.list, (doc->*p.selection).nIndex);
}

void UpdatePageState(HWND page, const ColorPage& p) {
  PageContext* context = ContextOf(page);
  const DocDMode* doc = GetDocDMode(context);
  // The detail button works only for configuration 103: choosing 103 enables it, any other number
  // disables it. This comes before the permission check below, which can then still switch it off.
  if (&p == &kTab1)
    EnableDlgItemIfShown(page, IDC_ColAdj_ColConf_Detail,
                         doc && doc->ColAdj_ColConfInfo.nIndex == kDetailedConfiguration);
  if (CanChangeDocSettings(context)) return;
  for (int id : {p.label, p.list, p.button}) EnableDlgItemIfShown(page, id, FALSE);
}

void InitialisePage(HWND page, PageContext* context, const ColorPage& p) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(page, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(page, g_Disp_Dlg_ColorAdjust_Detail);
  *p.tooltip = CreateToolWnd(page);
  StoreInfoIconRects(page, GetInfoIconTable());
  DoConstraints(0, page, nullptr, 0, -1, 0);
  DispHintControl(page, context, p.templateId);
  // Both pages share the dialog's backup, so this copy replaces the one made by Initialise.
  if (DocDMode* doc = GetDocDMode(context))
    if (DocDMode* backup = GetDialogBackupDMode(context)) std::memcpy(backup, doc, sizeof(DocDMode));
  FillPageList(page, p);
  UpdatePageState(page, p);
}

// Number and name are kept and put back together, since the whole NamedIndex is handed over as the
// field. The state is updated afterwards because a move to or from configuration 103 switches the
// detail button.
void PageListChanged(HWND page, const ColorPage& p) {
  DocDMode* doc = GetDocDMode(ContextOf(page));
  if (!doc) return;
  NamedIndex& selection = doc->*p.selection;
  RunColorSettingChange(
      page, *p.tooltip, p.list, &selection, sizeof selection, [&] { StoreColorListSelection(page, p.list, &selection); },
      [&] { SelectColorListNumber(page, p.list, selection.nIndex); });
  UpdatePageState(page, p);
}

void RunDetail(HWND page) {
  PageContext* context = ContextOf(page);
  SetPopupActive(context, 1);
  const INT_PTR result = RunColorConfDetailDialog(page, reinterpret_cast<LPARAM>(context));
  // Cleared before the result is looked at, so a cancelled detail dialog does not leave the popup
  // flag set.
  SetPopupActive(context, 0);
  // Only OK reports a change to the sheet and marks the easy setting as changed.
  if (result != IDOK) return;
  NotifyPageChanged(page, context);
  MarkEasySetChanged(page, GetDocDMode(context));
  UpdatePageState(page, kTab1);
}

// The printer's default tone curve, when the printer's lists are present and name one the list
// holds; without the lists no tone curve at all.
void TakePrinterToneCurve(HWND page) {
  PageContext* context = ContextOf(page);
  const ColorResourceLists* lists = GetColorResourceLists(context);
  DocDMode* doc = GetDocDMode(context);
  if (!lists || !doc) return;
  if (lists->bListsPresent)
    TakeColorListDefaultName(lists->toneCurves, lists->szDefaultToneCurve, &doc->ColAdj_ToneCrvInfo);
  else
    doc->ColAdj_ToneCrvInfo.nIndex = kNoToneCurve;
  // The combo is set from the block in both cases; if the list has no entry of that number, it
  // ends up without a selection.
  SelectColorListNumber(page, kTab2.list, doc->ColAdj_ToneCrvInfo.nIndex);
  UpdatePageState(page, kTab2);
}

INT_PTR RunPage(const ColorPage& p, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The device hook sees each message first, even WM_INITDIALOG, and ends the handling when it
  // takes one.
  if (RunPopupDeviceHook(p.templateId, page, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(page, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    InitialisePage(page, reinterpret_cast<PageContext*>(lParam), p);
    return TRUE;
  }
  // Answered before the context is fetched: Windows sends WM_MEASUREITEM for a combo box while it
  // is being created, ahead of WM_INITDIALOG, when DWLP_USER is still empty.
  if (message == WM_MEASUREITEM) return MeasureItem(lParam);
  PageContext* context = ContextOf(page);
  if (!context) return FALSE;
  switch (message) {
    case kColorPageShown: return TRUE;
    // The list is filled and selected first, then the constraints run on the page, and the button
    // states come last because they depend on the selection.
    case kColorPageRefresh:
      FillPageList(page, p);
      DoConstraints(0, page, nullptr, 0, -1, 0);
      UpdatePageState(page, p);
      InvalidateRect(page, nullptr, TRUE);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // CBN_SELENDOK comes when the user accepts an entry, not when code sets the selection, so
      // putting an old choice back does not start another change.
      if (id == p.list && code == CBN_SELENDOK) {
        PageListChanged(page, p);
        return TRUE;
      }
      if (id == p.button && code == BN_CLICKED) {
        if (&p == &kTab1)
          RunDetail(page);
        else
          TakePrinterToneCurve(page);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      // The item data of this list are colour list entries and need their own drawing; the option
      // combos of the dialog hold other records.
      if (static_cast<int>(item->CtlID) == p.list) {
        DrawColorListComboItem(item);
        return TRUE;
      }
      return DrawPicturesAndIcons(page, item, p.picture);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, p.help);
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(IDD_COLOR_ADJUST_DETAIL, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Initialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;  // the focus is placed
  }
  // As on the pages, this must be answered before the context exists.
  if (message == WM_MEASUREITEM) return MeasureItem(lParam);
  PageContext* context = ContextOf(dialog);
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // The notification code is tested before the control number, so a combo that is not in
      // kScreens goes unanswered.
      if (code == CBN_SELENDOK) {
        for (const ScreenCombo& s : kScreens)
          if (s.control == id) {
            ScreenChanged(dialog, s);
            return TRUE;
          }
        return FALSE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        // Nothing is copied here, because every control has already written its choice into the
        // private block.
        case IDOK: EndDialog(dialog, IDOK); return TRUE;
        case IDCANCEL: {
          DocDMode* doc = GetDocDMode(context);
          const DocDMode* backup = GetDialogBackupDMode(context);
          // Takes back the edits of the dialog and both pages in one copy. Printer lists fetched
          // by a refresh, and the cache written from them, stay as they are.
          if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
        case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
        case IDC_ColAdj_RefreshOption: Refresh(dialog, context); return TRUE;
        case IDC_ColAdj_ColConf_Detail: ForwardToPage(dialog, 0, id); return TRUE;
        case IDC_ColAdj_DevStatusCopy: ForwardToPage(dialog, 1, id); return TRUE;
        default: return FALSE;
      }
    }
    case WM_NOTIFY: return TabNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      for (const ScreenCombo& s : kScreens)
        if (static_cast<int>(item->CtlID) == s.control) {
          DrawOwnerDrawIconItem(item);
          return TRUE;
        }
      return DrawPicturesAndIcons(dialog, item, IDC_HINT_IMAGE);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kDialogHelpPairs);
    default: return FALSE;
  }
}

// A dialog procedure has no parameter for extra data, so each page has a thin one that binds its
// ColorPage record.
INT_PTR CALLBACK ColorSettingTab1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(kTab1, page, message, wParam, lParam);
}

INT_PTR CALLBACK ColorSettingTab2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(kTab2, page, message, wParam, lParam);
}

namespace {
// Its only instance is a static object, so the registration is done when the library is loaded,
// before a dialog can be opened by the procedure's name.
struct RegisterColorAdjust {
  RegisterColorAdjust() {
    RegisterDialogProcedure("ColorAdjustDlgProc", ColorAdjustDlgProc);
    // The present sources are read, one member is replaced and the whole is written back, so tips
    // set by other modules are kept.
    DropListTipSources sources = GetDropListTipSources();
    sources.colorComboTip = GetColorComboTipText;
    SetDropListTipSources(sources);
  }
} g_registerColorAdjust;
}  // namespace
