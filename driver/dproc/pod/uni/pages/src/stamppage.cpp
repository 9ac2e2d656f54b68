// The Stamp/Composition page: the document's watermark, overlay (host forms, forms on a shared
// folder, device overlays), header/footer, copy protect, date/time and page-number stamps,
// numbering and crop marks. Every setting lives in the document block; the lists come from the
// sheet (stamplists.h); the edit dialogs open through their launchers.
#include "pagehelptables.h"
#include "stamppage.h"

#include <cstring>
#include <new>
#include <vector>

#include "bitmapdraw.h"
#include "combofillers.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "editrules.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "formstore.h"
#include "hfdevicesettings.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "mytabservices.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "optionrowitem.h"
#include "ownerdraw.h"
#include "pageframe.h"
#include "ruleapply.h"
#include "qxvlibws_ids.h"
#include "smallutils.h"
#include "stamplists.h"
#include "userregistry.h"
#include "watermarkdrawinfo.h"
#include "watermarklists.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr LONG kPageId = 104;
constexpr int kPasswordChars = 73;

HWND g_tooltip = nullptr;

constexpr int kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1326, 1272, 1275, 1276, 1205, 3103, 3104, 3106,
                           1032, 1208, 1280, 1056, 1054, 1234, 2629, 2113, 2114, 1202, 2116, 1164, 2338, 3175, 2632, 0};
constexpr HelpContextRow kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1069, DWORD(-1)}, {1208, 5010}, {1280, 5010}, {1255, 5350}, {1056, 5030}, {1054, 5040},
    {1234, 5050}, {1202, 5360}, {1162, 5362}, {2116, 5360}, {1164, 5370}, {3175, 5370}, {1166, 5372},
    {2191, 5370}, {2629, 5520}, {2113, 5390}, {2114, 5392}, {2115, 5394}, {1135, DWORD(-1)}, {1205, 5380},
    {1219, 4020}, {1326, 4020}, {1276, 4050}, {3103, 5381}, {3104, 5381}, {1279, 4080}, {3107, 5382},
    {1210, 4080}, {1271, 4030}, {1272, 4030}, {1274, 4040}, {1275, 4040}, {1074, DWORD(-1)}, {1015, DWORD(-1)},
    {1016, DWORD(-1)}, {1201, 9520}, {1130, 11000}, {1032, 9510}, {3150, 9800}, {2338, 5410}, {2339, 5411},
    {2631, 40000}, {2632, 40000}, {2633, 40001}, {0, 0}};

const FeatureRecord& Record() {
  static const FeatureRecord none{};
  const FeatureRecord* record = DialogRecord();
  return record ? *record : none;
}

LONG DialogType() { return OverlayDialogType(DialogRecord()); }

BOOL Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED ? TRUE : FALSE; }

void Enable(HWND window, int id, BOOL on) { EnableDlgItemIfShown(window, id, on); }

void MarkChanged(HWND window, PageContext* context) {
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, GetDocDMode(context));
}

// ---- the check boxes ----

struct CheckBinding {
  int control;
  size_t offset;
};
constexpr CheckBinding kChecks[] = {
    {IDC_Watermark, offsetof(DocDMode, bWmk)},
    {IDC_HeaderFooter, offsetof(DocDMode, bHeadFooter)},
    {IDC_Numbering, offsetof(DocDMode, bNumbering)},
    {IDC_CopyProtect, offsetof(DocDMode, bCopyProtect)},
    {IDC_DateTime, offsetof(DocDMode, DateTimePageNo_bDateTime)},
    {IDC_PageNumber, offsetof(DocDMode, DateTimePageNo_bPageNo)},
    {IDC_Numbering_2, offsetof(DocDMode, DateTimePageNo_bNumbering)},
    {IDC_Overlay, offsetof(DocDMode, bOverlay)},
    {IDC_Ovl_Create, offsetof(DocDMode, bCreateForm)},
    {IDC_CropMark, offsetof(DocDMode, bCropMark)},
};

const CheckBinding* FindCheck(LONG control) {
  for (const CheckBinding& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

BYTE* CheckField(PageContext* context, LONG control) {
  const CheckBinding* b = FindCheck(control);
  DocDMode* doc = GetDocDMode(context);
  return b && doc ? reinterpret_cast<BYTE*>(doc) + b->offset : nullptr;
}

void StoreCheck(HWND window, PageContext* context, LONG control) {
  if (BYTE* field = CheckField(context, control)) StoreCheckToField(window, control, field, 1);
}
void ShowCheck(HWND window, PageContext* context, LONG control) {
  if (BYTE* field = CheckField(context, control)) ShowFieldAsCheck(window, control, field, 1);
}

// ---- the option combos ----

struct ComboBinding {
  int control;
  size_t offset;
  size_t bytes;
  LPCSTR table;
};
constexpr ComboBinding kCombos[] = {
    {IDC_Ovl_Pages, offsetof(DocDMode, nOverlay), 1, "Ovl_Pages"},
    {IDC_Ovl_Placement, offsetof(DocDMode, nFormLaying), 1, "Ovl_Placement"},
    {IDC_Overlay_Switch, offsetof(DocDMode, nOverlay_Switch_op), 1, "Overlay_Switch"},
    {IDC_HeaderFooter_PARTNER2, offsetof(DocDMode, nHFE_DevSetting), 2, "HFE_SelectDevSetting"},
};

const ComboBinding* FindCombo(LONG control) {
  for (const ComboBinding& c : kCombos)
    if (c.control == control) return &c;
  return nullptr;
}

LONG ReadField(const DocDMode* doc, size_t offset, size_t bytes) {
  const BYTE* at = reinterpret_cast<const BYTE*>(doc) + offset;
  if (bytes == 2) {
    int16_t v = 0;
    std::memcpy(&v, at, 2);
    return v;
  }
  return *at;
}

void WriteField(DocDMode* doc, size_t offset, size_t bytes, LONG value) {
  BYTE* at = reinterpret_cast<BYTE*>(doc) + offset;
  if (bytes == 2) {
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    *at = static_cast<BYTE>(value);
  }
}

void FillCombo(HWND window, const ComboBinding& b) { FillOptionComboFromTable(window, b.control, b.table); }

void ShowCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  const DocDMode* doc = GetDocDMode(context);
  if (b && doc) SelectOptionComboValue(window, control, ReadField(doc, b->offset, b->bytes));
}

void StoreCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  DocDMode* doc = GetDocDMode(context);
  const OptionEntry* row = GetSelectedOptionRow(window, control);
  if (b && doc && row) WriteField(doc, b->offset, b->bytes, row->value);
}

// ---- the sheet's font list and watermark drawing description ----

void ReleaseSheetDrawing(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->nWatermarkDrawInfoUsers <= 0) return;
  if (--ui->nWatermarkDrawInfoUsers > 0) return;
  if (ui->pWatermarkDrawInfo) LocalFree(ui->pWatermarkDrawInfo);
  ui->pWatermarkDrawInfo = nullptr;
  delete static_cast<CFontNameList*>(ui->pFontList);
  ui->pFontList = nullptr;
}

void RebuildDrawInfo(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  auto* info = ui ? static_cast<WatermarkDrawInfo*>(ui->pWatermarkDrawInfo) : nullptr;
  if (!info || !doc) return;
  LONG size[2] = {2100, 2970}, margins[4] = {};
  GetPaperSizeAndMarginsOf(DialogRecord(), doc, doc->nPaperSize, FALSE, size, margins);
  SetWatermarkDrawPage(info, doc->nOrientation != SHEET_LANDSCAPE, size[0], size[1]);
  BuildWatermarkDrawInfo(info, *DocWatermark(doc));
}

// ---- the watermark list ----

const WatermarkOrderEntry* SelectedOrderEntry(HWND window) {
  const LRESULT at = SendDlgItemMessageW(window, IDC_Watermark_op, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return nullptr;
  const LRESULT data = SendDlgItemMessageW(window, IDC_Watermark_op, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  return data && data != LB_ERR ? reinterpret_cast<const WatermarkOrderEntry*>(data) : nullptr;
}

// Copies the listed watermark into the document block; FALSE when the entry names nothing.
BOOL TakeListedWatermark(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const SheetUiState* ui = GetSheetUiState(context);
  const WatermarkOrderEntry* entry = SelectedOrderEntry(window);
  const WatermarkRecord* record = entry ? FindOrderedWatermark(ui, *entry) : nullptr;
  if (!doc || !record) return FALSE;
  std::memcpy(DocWatermark(doc), record, sizeof *record);
  doc->wWmkListPos = static_cast<uint16_t>(SendDlgItemMessageW(window, IDC_Watermark_op, LB_GETCURSEL, 0, 0));
  return TRUE;
}

void ShowWatermarkSelection(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const SheetUiState* ui = GetSheetUiState(context);
  if (!doc) return;
  const LONG count = static_cast<LONG>(SendDlgItemMessageW(window, IDC_Watermark_op, LB_GETCOUNT, 0, 0));
  bool changed = false;
  if (doc->wWmkListPos != 0 && doc->wWmkListPos >= count) {
    doc->wWmkListPos = 0;
    changed = true;
  }
  SendDlgItemMessageW(window, IDC_Watermark_op, LB_SETCURSEL, doc->wWmkListPos, 0);
  const WatermarkOrderEntry* entry = SelectedOrderEntry(window);
  const WatermarkRecord* listed = entry ? FindOrderedWatermark(ui, *entry) : nullptr;
  WatermarkRecord* own = DocWatermark(doc);
  if (listed) {
    // The lists' records follow each other at 449 bytes, so their texts are compared in an
    // aligned copy.
    alignas(4) WatermarkRecord record;
    std::memcpy(&record, listed, sizeof record);
    if (lstrcmpW(record.szWmkTitle, own->szWmkTitle) != 0 || lstrcmpW(record.szWmkStr, own->szWmkStr) != 0) {
      std::memcpy(own, &record, sizeof record);
      changed = true;
    }
  }
  if (changed) MarkChanged(window, context);
}

// ---- the overlay controls ----

void RefillOverlayList(HWND window, PageContext* context) {
  FillOverlayList(window, context, IDC_Overlay_op);
  SelectOverlayListEntry(window, context, IDC_Overlay_op);
}

void ShowSummary(HWND window, PageContext* context) {
  WCHAR text[1200] = {};
  ComposeOverlaySummary(context, text, ARRAYSIZE(text));
  SetDlgItemTextW(window, IDC_OVERLAY_SUMMARY, text);
}

// Mode 4 (host create and share) needs a shared folder that may be written.
void ResetOverlayShareModeIfUnwritable(PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DevOption* dev = GetDevOption(context);
  if (!doc || doc->nOverlay_Switch_op != OVERLAY_HOST_CREATE_SHARE) return;
  const bool unset = !dev || !dev->nOverlayShared || !dev->szServerFormFolder[0];
  if (unset || dev->nServerFormFolderState != 17) doc->nOverlay_Switch_op = OVERLAY_HOST_CREATE;
}

BOOL DeviceLinkOn(const PageContext* context) {
  const DevOption* dev = GetDevOption(context);
  return dev && dev->nAutoAcquisition ? TRUE : FALSE;
}

// ---- the copy-protect password ----

BOOL RunPasswordDialog(HWND window, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (ui) ui->bStampPopupBusy = 1;
  const INT_PTR result = RunPagePopup(window, context, RunCopyProtect2EditDialog);
  if (ui) ui->bStampPopupBusy = 0;
  if (result != IDOK) return FALSE;
  SelectCopyGuardComboEntry(window, context, IDC_CopyProtect_op);
  return TRUE;
}

void UpdateControls(HWND window, PageContext* context);

const PageDescriptor& StampPage();

// ---- initialisation ----

void HideUnlessAllowed(HWND window, PageContext* context, std::initializer_list<int> ids) {
  for (int id : ids)
    if (!IsMyTabControlEnabled(context, id)) ShowDlgItem(window, id, FALSE);
}

void Initialise(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  SheetUiState* ui = GetSheetUiState(context);
  const BOOL hosted = IsPageHostedOnMyTab(context);
  CollectMyTabGroupRects(window, context, 204);
  if (!hosted) {
    g_tooltip = CreateToolWnd(window);
    DispHintControl(window, context, kPageId);
  }
  HideUnlessAllowed(window, context, {2191, 2194});
  if (ui) {
    CreateSheetFontList(window, ui);
    for (COLORREF& c : ui->customColours) c = RGB(255, 255, 255);
    if (!ui->pWatermarkDrawInfo) ui->pWatermarkDrawInfo = AllocWatermarkDrawInfo();
    ++ui->nWatermarkDrawInfoUsers;
  }
  const LONG type = DialogType();
  if (type == 1 || type == 2) CheckStoredOverlayForm(window, context);

  HideUnlessAllowed(window, context, {1164, 2191, 3175, 1166, 2113, 2192, 2114, 2193, 2115, 1202, 2194, 2116, 1162,
                                      2338, 2340, 2339, 2629, 2630});
  if (record.Overlay && type == 2) {
    HideUnlessAllowed(window, context, {3106, 2533, 1276, 1219, 1205, 3107});
    ShowDlgItem(window, IDC_Ovl_hostDevice_Info, IsMyTabControlEnabled(context, IDC_Ovl_hostDevice_Info));
    HideUnlessAllowed(window, context, {1279});
  } else {
    HideUnlessAllowed(window, context, {3105, 3103, 3104, 3106, 1276, 1219, 1205, 3107, 1279, 1326});
  }
  if (!record.DefMediaType_WaterMark) ShowDlgItem(window, IDC_DEFAULT_MEDIA_TYPE, FALSE);
  HideUnlessAllowed(window, context, {1210, 1164, 1166, 2631, 2632, 2633});

  if (!hosted) StoreInfoIconRects(window, GetInfoIconTable());
  if (ui) {
    ResetDeviceOverlayDisplayTable(ui);
    if (ui->bDeviceOverlayListValid) BuildDeviceOverlayDisplayTable(ui);
  }
  if (record.CopyProtect != 256 && record.CopyProtect != 2) {
    ShowDlgItem(window, IDC_CopyProtect_op, FALSE);
    HWND check = GetDlgItem(window, IDC_CopyProtect), button = GetDlgItem(window, IDC_CopyProtectDetail);
    if (check && button) {
      RECT c{}, b{}, units{0, 0, 0, 5};
      GetWindowRect(check, &c);
      GetWindowRect(button, &b);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&c), 2);
      MapDialogRect(window, &units);
      SetWindowPos(button, nullptr, c.left, c.bottom + units.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  ResetOverlayShareModeIfUnwritable(context);
}

// ---- activation ----

void Activate(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  RescanSharedFormFolder(context);
  FitWatermarkTextSize(context);
  if (!IsMyTabPageOpen(window)) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
  }
  RebuildDrawInfo(context);
  const LONG type = DialogType();

  FillWatermarkList(window, context, IDC_Watermark_op);
  ShowCheck(window, context, IDC_Watermark);
  ShowWatermarkSelection(window, context);
  for (int id : {IDC_HeaderFooter, IDC_CopyProtect, IDC_Numbering}) ShowCheck(window, context, id);
  if (record.DateTimePage_DlgType == 3) ShowCheck(window, context, IDC_Numbering_2);
  if (record.CopyProtect == 2) {
    FillCopyGuardCombo(window, context, IDC_CopyProtect_op);
    SelectCopyGuardComboEntry(window, context, IDC_CopyProtect_op);
  }
  FillOverlayList(window, context, IDC_Overlay_op);
  if (type == 2) FillCombo(window, kCombos[2]);
  FillCombo(window, kCombos[0]);
  FillCombo(window, kCombos[1]);
  ApplyDeviceHeaderFooterSettings(window, context);
  FillCombo(window, kCombos[3]);
  if (type != 2) {
    ShowCheck(window, context, IDC_Ovl_Create);
    ShowCheck(window, context, IDC_Overlay);
  } else {
    ShowCombo(window, context, IDC_Overlay_Switch);
  }
  SelectOverlayListEntry(window, context, IDC_Overlay_op);
  ShowSummary(window, context);
  ShowCombo(window, context, IDC_Ovl_Pages);
  ShowCombo(window, context, IDC_Ovl_Placement);
  ShowCheck(window, context, IDC_DateTime);
  ShowCheck(window, context, IDC_PageNumber);
  ShowCombo(window, context, IDC_HeaderFooter_PARTNER2);
  ShowCheck(window, context, IDC_CropMark);
}

// ---- the enabling pass ----

void PlaceSummaryOverList(HWND window) {
  HWND list = GetDlgItem(window, IDC_Overlay_op), summary = GetDlgItem(window, IDC_OVERLAY_SUMMARY);
  if (!list || !summary) return;
  RECT r{};
  GetWindowRect(list, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(summary, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpdateControls(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const LONG type = DialogType();
  const LONG mode = doc->nOverlay_Switch_op;
  auto locked = [&](int id) { return GetItemLockFlag(kPageId, id) ? TRUE : FALSE; };

  if (locked(IDC_HeaderFooter)) {
    for (int id : {IDC_HeaderFooter, IDC_HeaderFooter_PARTNER2, IDC_HeaderFooterDetail}) Enable(window, id, FALSE);
  } else {
    Enable(window, IDC_HeaderFooter_PARTNER2, doc->bHeadFooter != 0);
    Enable(window, IDC_HeaderFooterDetail, doc->bHeadFooter != 0);
  }
  Enable(window, IDC_CopyProtectDetail, doc->bCopyProtect != 0);
  if (record.CopyProtect == 2) Enable(window, IDC_CopyProtect_op, doc->bCopyProtect != 0);
  for (int id : {IDC_Watermark_op, IDC_WM_AddEdit, IDC_WM_Transparent, IDC_WM_FirstPage, IDC_WM_Repeat})
    Enable(window, id, doc->bWmk != 0);

  const LONG listCount = static_cast<LONG>(SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETCOUNT, 0, 0));
  const BOOL summaryAllowed = IsMyTabControlEnabled(context, IDC_OVERLAY_SUMMARY);
  if (type == 2) {
    Enable(window, IDC_Overlay_Switch, !locked(IDC_Overlay_Switch));
    const bool summary = mode == OVERLAY_NO_SETTING || mode == OVERLAY_DEVICE_PRINT ||
                         (doc->bEnable2p && mode == OVERLAY_HOST_PRINT);
    if (summary && summaryAllowed) {
      PlaceSummaryOverList(window);
      ShowDlgItem(window, IDC_OVERLAY_SUMMARY, TRUE);
      ShowDlgItem(window, IDC_Overlay_op, FALSE);
    } else if (IsMyTabControlEnabled(context, IDC_Overlay_op)) {
      ShowDlgItem(window, IDC_Overlay_op, TRUE);
      ShowDlgItem(window, IDC_OVERLAY_SUMMARY, FALSE);
    }
    if (mode == OVERLAY_HOST_CREATE || mode == OVERLAY_DEVICE_PRINT || mode == OVERLAY_HOST_CREATE_SHARE) {
      Enable(window, IDC_Overlay_op, FALSE);
    } else {
      Enable(window, IDC_Overlay_op, !locked(IDC_Overlay_op));
      if (SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETCURSEL, 0, 0) == LB_ERR && listCount > 0)
        SendDlgItemMessageW(window, IDC_Overlay_op, LB_SETCURSEL, 0, 0);
    }
    if (mode == OVERLAY_DEVICE_PRINT)
      Enable(window, IDC_OVERLAY_SUMMARY, !locked(IDC_OVERLAY_SUMMARY));
    else
      Enable(window, IDC_OVERLAY_SUMMARY, doc->bEnable2p && mode == OVERLAY_HOST_PRINT);
    if (mode == OVERLAY_NO_SETTING || mode == OVERLAY_HOST_CREATE || mode == OVERLAY_HOST_CREATE_SHARE)
      Enable(window, IDC_Ovl_hostDevice_Info, FALSE);
    else
      Enable(window, IDC_Ovl_hostDevice_Info, !locked(IDC_Ovl_hostDevice_Info));
  } else {
    Enable(window, IDC_Overlay_op, doc->bOverlay != 0);
    if (doc->bOverlay && doc->bEnable2p && summaryAllowed) {
      PlaceSummaryOverList(window);
      ShowDlgItem(window, IDC_OVERLAY_SUMMARY, TRUE);
      Enable(window, IDC_OVERLAY_SUMMARY, doc->bOverlay != 0);
    }
    Enable(window, IDC_Overlay_op, doc->bOverlay != 0 || listCount == 0);
    if (record.SoftOverlay_DlgType == 2)
      Enable(window, IDC_Ovl_Info, doc->bOverlay != 0 || !doc->bEnable2p);
    else
      Enable(window, IDC_Ovl_Info, !doc->bCreateForm);
  }
  Enable(window, IDC_Ovl_Create, !doc->bOverlay);
  Enable(window, IDC_Overlay, !doc->bCreateForm && listCount > 0);
  Enable(window, IDC_DateTime_PARTNER,
         doc->DateTimePageNo_bDateTime || doc->DateTimePageNo_bPageNo ||
             (record.DateTimePage_DlgType == 3 && doc->DateTimePageNo_bNumbering));
  if (record.HeaderFooterNumber_Number) Enable(window, IDC_NumberingDetail, doc->bNumbering != 0);
  Enable(window, IDC_CropMarkDetail, doc->bCropMark != 0);
  UpdatePrinterInfoButton(window, context);
  LockPageControls(window, context, kLocked);
}

// ---- the change handlers ----

// The shared pattern of every setting: kept value, store, constraints (restore on 100 and
// 101), hints, notification, enabling pass, preview.
LONG RunChange(HWND window, PageContext* context, LONG control, void* field, size_t bytes,
               void (*store)(HWND, PageContext*, LONG), void (*show)(HWND, PageContext*, LONG)) {
  FieldChange change{field, bytes, store, show, kPageId, TRUE, TRUE};
  return RunChangeProtocol(StampPage(), window, context, control, change);
}

void ChangeCheck(HWND window, PageContext* context, LONG control) {
  if (BYTE* field = CheckField(context, control)) RunChange(window, context, control, field, 1, StoreCheck, ShowCheck);
}

void StoreWatermarkCheck(HWND window, PageContext* context, LONG control) {
  StoreCheck(window, context, control);
  const DocDMode* doc = GetDocDMode(context);
  if (doc && doc->bWmk) TakeListedWatermark(window, context);
  FitWatermarkTextSize(context);
}

void ShowWatermark(HWND window, PageContext* context, LONG) {
  ShowCheck(window, context, IDC_Watermark);
  if (const DocDMode* doc = GetDocDMode(context))
    SendDlgItemMessageW(window, IDC_Watermark_op, LB_SETCURSEL, doc->wWmkListPos, 0);
}

// The watermark fields the check box and the list change: bWmk, the list position and the record.
size_t WatermarkBytes() { return offsetof(DocDMode, WmkInfo_bMultiStamp) + 1 - offsetof(DocDMode, bWmk); }

// The change pattern over the watermark's fields, which are more than the frame's protocol keeps.
bool RunWatermarkChange(HWND window, PageContext* context, LONG control, BYTE* field, size_t bytes,
                        void (*store)(HWND, PageContext*, LONG)) {
  std::vector<BYTE> kept(field, field + bytes);
  store(window, context, control);
  const LONG answer = DoConstraints(0, window, g_tooltip, control, -1, 0);
  if (answer == 100 || answer == 101) {
    std::memcpy(field, kept.data(), bytes);
    ShowWatermark(window, context, control);
  }
  DispHintControl(window, context, kPageId);
  const bool changed = std::memcmp(kept.data(), field, bytes) != 0;
  if (changed) MarkChanged(window, context);
  UpdateControls(window, context);
  return changed;
}

void ChangeWatermark(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (RunWatermarkChange(window, context, IDC_Watermark, &doc->bWmk, WatermarkBytes(), StoreWatermarkCheck))
    RebuildDrawInfo(context);
  InvalidatePreviewPane(window);
}

void StoreWatermarkList(HWND window, PageContext* context, LONG) {
  if (!TakeListedWatermark(window, context)) {
    FillWatermarkList(window, context, IDC_Watermark_op);
    SendDlgItemMessageW(window, IDC_Watermark_op, LB_SETCURSEL, 0, 0);
    TakeListedWatermark(window, context);
  }
  FitWatermarkTextSize(context);
}

void ChangeWatermarkList(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // The list position and the record follow bWmk in the block.
  RunWatermarkChange(window, context, IDC_Watermark_op, reinterpret_cast<BYTE*>(&doc->wWmkListPos),
                     WatermarkBytes() - 1, StoreWatermarkList);
  RebuildDrawInfo(context);
  if (doc->bWmk) InvalidatePreviewPane(window);
}

void ChangeHeaderFooter(HWND window, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (Checked(window, IDC_HeaderFooter) && DeviceLinkOn(context) && ui && !ui->bHeaderFooterValid) {
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (RefreshDeviceHeaderFooterList(window, context)) {
      FillCombo(window, kCombos[3]);
      ShowCombo(window, context, IDC_HeaderFooter_PARTNER2);
    }
    SetCursor(old);
  }
  ChangeCheck(window, context, IDC_HeaderFooter);
}

// Whether the stored copy-protect password is long enough for the password rule; the decrypted
// copy is wiped once measured.
BOOL PasswordLongEnough(const PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const EditFieldRule* rule = FindEditFieldRule(IDC_CSE_Password);
  const LONG minimum = rule && rule->minLength != EDIT_NO_LIMIT ? rule->minLength : 0;
  int stored = doc->nCopyPasswordLen;
  if (stored < 0) stored = 0;
  if (stored > kPasswordChars) stored = kPasswordChars;
  WCHAR clear[kPasswordChars + 1] = {};
  if (stored > 0) DecryptStoredPasswordToWide(context, doc->byCopyPassword, 0, stored, clear);
  const LONG length = lstrlenW(clear);
  SecureZeroMemory(clear, sizeof clear);
  return length >= minimum ? TRUE : FALSE;
}

void ChangeCopyProtect(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (Checked(window, IDC_CopyProtect) && doc->nCSE_CopyProtectOp == COPY_PROTECT_PASSWORD_COPY && !EnsureCopyProtectPassword(window, context))
    CheckDlgButton(window, IDC_CopyProtect, BST_UNCHECKED);
  ChangeCheck(window, context, IDC_CopyProtect);
}

void StoreCopyGuard(HWND window, PageContext* context, LONG) {
  StoreCopyGuardComboSelection(window, context, IDC_CopyProtect_op);
}
void ShowCopyGuard(HWND window, PageContext* context, LONG) {
  SelectCopyGuardComboEntry(window, context, IDC_CopyProtect_op);
}

void ChangeCopyGuard(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const BYTE before = doc->nCSE_CopyProtectOp;
  if (!StoreCopyGuardComboSelection(window, context, IDC_CopyProtect_op)) return;
  const BYTE chosen = doc->nCSE_CopyProtectOp;
  doc->nCSE_CopyProtectOp = before;
  if (chosen == 2 && !EnsureCopyProtectPassword(window, context)) {
    SelectCopyGuardComboEntry(window, context, IDC_CopyProtect_op);
    return;
  }
  RunChange(window, context, IDC_CopyProtect_op, &doc->nCSE_CopyProtectOp, 1, StoreCopyGuard, ShowCopyGuard);
}

void ChangeCombo(HWND window, PageContext* context, LONG control) {
  const ComboBinding* b = FindCombo(control);
  DocDMode* doc = GetDocDMode(context);
  if (!b || !doc || !GetSelectedOptionRow(window, control)) return;
  if (control == IDC_Overlay_Switch) {
    SheetUiState* ui = GetSheetUiState(context);
    const OptionEntry* row = GetSelectedOptionRow(window, control);
    if (row->value == OVERLAY_DEVICE_PRINT && DialogType() == 2 && DeviceLinkOn(context) && ui &&
        !ui->bDeviceOverlayListValid) {
      HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      RefreshDeviceOverlayList(window, context);
      SetCursor(old);
    }
  }
  RunChange(window, context, control, reinterpret_cast<BYTE*>(doc) + b->offset, b->bytes, StoreCombo, ShowCombo);
  if (control == IDC_Overlay_Switch) {
    RefillOverlayList(window, context);
    ShowSummary(window, context);
    UpdateControls(window, context);
  }
}

void ChangeOverlay(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const bool on = Checked(window, IDC_Overlay);
  const LONG count = static_cast<LONG>(SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETCOUNT, 0, 0));
  if (on && count > 0 && doc->nFormListPos == -1) {
    doc->nFormListPos = 0;
    SendDlgItemMessageW(window, IDC_Overlay_op, LB_SETCURSEL, 0, 0);
  }
  ChangeCheck(window, context, IDC_Overlay);
  RefillOverlayList(window, context);
  ShowSummary(window, context);
  UpdateControls(window, context);
}

void ChangeCreateForm(HWND window, PageContext* context) {
  ChangeCheck(window, context, IDC_Ovl_Create);
  RefillOverlayList(window, context);
  UpdateControls(window, context);
}

void StoreOverlayList(HWND window, PageContext* context, LONG) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const LRESULT at = SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  doc->nFormListPos = static_cast<int16_t>(at);
  if (DialogType() != 0) return;
  const LRESULT data = SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  const auto* entry = data && data != LB_ERR ? reinterpret_cast<const FormListEntry*>(data) : nullptr;
  const DocDMode* defaults = GetSheetDefaultDocDMode(context);
  WCHAR name[41] = {};
  if (entry) {
    MultiByteToWideChar(CP_ACP, 0, entry->fileName, -1, name, 41);
    name[40] = 0;
    doc->dwOvlSrcType = entry->location;
  } else if (defaults) {
    std::memcpy(name, defaults->szOvlFname_PS, sizeof name);
    doc->dwOvlSrcType = defaults->dwOvlSrcType;
  }
  if (std::memcmp(name, doc->szOvlFname_PS, sizeof name) != 0) {
    std::memcpy(doc->szOvlFname_PS, name, sizeof name);
    NotifyPageChanged(window, context);
  }
}

void ShowOverlayList(HWND window, PageContext* context, LONG) { SelectOverlayListEntry(window, context, IDC_Overlay_op); }

void ChangeOverlayList(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  RunChange(window, context, IDC_Overlay_op, &doc->nFormListPos, sizeof doc->nFormListPos, StoreOverlayList,
            ShowOverlayList);
  if (!OverlayTwoFormView(DialogRecord(), doc)) SelectOverlayListEntry(window, context, IDC_Overlay_op);
}

// ---- the edit buttons ----

void AfterEdit(HWND window, PageContext* context, bool fullPass) {
  if (fullPass) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
  }
  Activate(window, context);
  UpdateControls(window, context);
  InvalidatePreviewPane(window);
}

void EditButton(HWND window, PageContext* context, INT_PTR (*launcher)(HWND, LPARAM), bool fullPass) {
  if (RunPagePopup(window, context, launcher) == IDOK) AfterEdit(window, context, fullPass);
}

void EditCopyProtect(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  auto* launcher = record.CopyProtect_DlgType == 3 ? RunCopyProtectPatternDialog
                   : record.CopyProtect == 2       ? RunCopyProtect2EditDialog
                                                   : RunCopyProtectEditDialog;
  EditButton(window, context, launcher, false);
}

void EditOverlay(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (DialogType() == 2 && doc->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT) {
    if (RunPagePopup(window, context, RunDevOverlayInfoDialog) == IDOK) ShowSummary(window, context);
    return;
  }
  ChooseSheetOverlayForms(context);
  if (RunPagePopup(window, context, RunOverlayInfoDialog) != IDOK) return;
  DoConstraints(0, window, g_tooltip, 0, -1, 0);
  DispHintControl(window, context, kPageId);
  RefillOverlayList(window, context);
  if (SendDlgItemMessageW(window, IDC_Overlay_op, LB_GETCOUNT, 0, 0) <= 0 && doc->bOverlay) {
    doc->bOverlay = 0;
    CheckDlgButton(window, IDC_Overlay, BST_UNCHECKED);
  }
  ShowSummary(window, context);
  UpdateControls(window, context);
  InvalidatePreviewPane(window);
}

void StartDownloadManager(HWND window) {
  if (!StartDLManager()) ShowTableMessageBox(window, 244, 241, 0, MB_ICONWARNING, 0, 0);
  InvalidatePreviewPane(window);
}

// ---- Default ----

void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  const FeatureRecord& record = Record();
  const LONG type = DialogType();
  bool changed = false;
  auto take = [&](int control, size_t from, size_t bytes) {
    if (control && !GetDlgItem(window, control)) return;
    BYTE* field = reinterpret_cast<BYTE*>(doc) + from;
    const BYTE* value = reinterpret_cast<const BYTE*>(defaults) + from;
    if (std::memcmp(field, value, bytes) != 0) {
      std::memcpy(field, value, bytes);
      changed = true;
    }
  };
  take(IDC_Watermark, offsetof(DocDMode, bWmk), 1);
  take(IDC_Watermark_op, offsetof(DocDMode, wWmkListPos), WatermarkBytes() - 1);
  take(IDC_HeaderFooter, offsetof(DocDMode, bHeadFooter), 1);
  take(IDC_Numbering, offsetof(DocDMode, bNumbering), 1);
  if (record.DateTimePage_DlgType == 3) take(IDC_Numbering_2, offsetof(DocDMode, DateTimePageNo_bNumbering), 1);
  take(IDC_HeaderFooter_PARTNER2, offsetof(DocDMode, nHFE_DevSetting), 2);
  take(IDC_CopyProtect, offsetof(DocDMode, bCopyProtect), 1);
  take(IDC_CopyProtect_op, offsetof(DocDMode, nCSE_CopyProtectOp), 1);
  take(IDC_Overlay_Switch, offsetof(DocDMode, nOverlay_Switch_op), 1);
  take(IDC_Overlay, offsetof(DocDMode, bOverlay), 1);
  if ((type == 1 && doc->bOverlay) || (type == 2 && doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT))
    take(IDC_Overlay_op, offsetof(DocDMode, nFormListPos), 2);
  if (type == 0 || type == 1) take(IDC_Ovl_Pages, offsetof(DocDMode, nOverlay), 1);
  if (type == 1) {
    take(IDC_Ovl_Placement, offsetof(DocDMode, nFormLaying), 1);
    take(IDC_Ovl_Create, offsetof(DocDMode, bCreateForm), 1);
  }
  if (type == 0) take(IDC_Overlay_op, offsetof(DocDMode, szOvlFname_PS), sizeof doc->szOvlFname_PS);
  take(IDC_DateTime, offsetof(DocDMode, DateTimePageNo_bDateTime), 1);
  take(IDC_PageNumber, offsetof(DocDMode, DateTimePageNo_bPageNo), 1);
  take(IDC_CropMark, offsetof(DocDMode, bCropMark), 1);
  if (RestoreBuiltInPrinterWatermarks(GetSheetUiState(context))) changed = true;
  if (changed) {
    DoConstraints(0, window, g_tooltip, 0, -1, 0);
    DispHintControl(window, context, kPageId);
    MarkChanged(window, context);
    SetMyTabChangeBits(window, context, 1);
  }
  Activate(window, context);
  UpdateControls(window, context);
  InvalidatePreviewPane(window);
}

// ---- validation ----

BOOL Validate(HWND window, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const SheetUiState* ui = GetSheetUiState(context);
  if (!doc || DialogType() != 2 || doc->nOverlay_Switch_op != OVERLAY_HOST_PRINT) return FALSE;
  const auto* list = ui && ui->bFormFileList ? static_cast<const FormFileList*>(ui->pFormList) : nullptr;
  if (list && (GetFormFileListHead(list) || GetSharedFormFileListHead(list))) return FALSE;
  ShowTableMessageBox(window, 7, 295, 0, MB_ICONWARNING, 0, 0);
  return TRUE;
}

// ---- drawing ----

// The 16 x 16 icon of a listed watermark or form: the upper half of 482/483 for the printer's
// (or shared) ones, the lower half for the user's own.
void DrawListIcon(const DRAWITEMSTRUCT* item, bool upper, int x, int y) {
  HMODULE images = GetImgResInst();
  HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(482)) : nullptr;
  HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(483)) : nullptr;
  if (image && mask) DrawMaskedBitmap(item->hDC, x, y, image, mask, 0, upper ? 0 : 16, 16, 16);
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

void DrawListRow(HWND window, const DRAWITEMSTRUCT* item, int icon /* 0 none, 1 upper, 2 lower */) {
  if (item->itemID == static_cast<UINT>(-1)) {
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    return;
  }
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) || !IsWindowEnabled(item->hwndItem);
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected && !disabled ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT units{0, 0, 2, 0};  // half a dialog base unit (four units a base unit)
  MapDialogRect(window, &units);
  RECT text = item->rcItem;
  text.left += units.right;
  if (icon) {
    const int y = item->rcItem.top + ((item->rcItem.bottom - item->rcItem.top) - 16) / 2;
    DrawListIcon(item, icon == 1, text.left, y);
    text.left += 18;
  }
  WCHAR buffer[2 * MAX_PATH + 160] = {};
  SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(buffer));
  DrawTextW(item->hDC, buffer, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

void DrawStarredItem(const DRAWITEMSTRUCT* item) {
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    FillItemBackground(item, 0);
    if (auto* row = reinterpret_cast<OptionEntry*>(item->itemData)) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(row);
      const DWORD rowSize = static_cast<DWORD>(row->rowSize);
      WCHAR text[64] = {};
      if (rowSize > OPTION_SHOWN_OFFSET && bytes[OPTION_SHOWN_OFFSET]) text[0] = u'*';
      CopyOptionRowName(row, text + lstrlenW(text), 62);
      DrawItemIconAndText(item, 0, text);
    }
  }
  if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusFrame(item, 0);
}

BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = GetDocDMode(context);
  switch (item->CtlID) {
    case IDC_Watermark_op: {
      const auto* entry = reinterpret_cast<const WatermarkOrderEntry*>(item->itemData);
      DrawListRow(window, item, entry ? (entry->bPublic ? 1 : 2) : 0);
      return TRUE;
    }
    case IDC_Overlay_op: {
      int icon = 0;
      const bool view = doc && doc->bEnable2p && doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT;
      if (OverlaySharedOn(DialogRecord()) && !view && item->itemData && item->itemID != static_cast<UINT>(-1))
        icon = reinterpret_cast<const FormFileEntry*>(item->itemData)->shared == 1 ? 1 : 2;
      DrawListRow(window, item, icon);
      return TRUE;
    }
    case IDC_Ovl_Pages:
    case IDC_Ovl_Placement:
    case IDC_Overlay_Switch: return DrawOptionRowItem(item);
    case IDC_HeaderFooter_PARTNER2: DrawStarredItem(item); return TRUE;
    case IDC_CopyProtect_op: DrawTypedIconItem(item); return TRUE;
    default: return FALSE;
  }
}

int MeasureItem(HWND, int controlId) {
  switch (controlId) {
    case IDC_Ovl_Pages:
    case IDC_Ovl_Placement:
    case IDC_HeaderFooter_PARTNER2:
    case IDC_Overlay_Switch: return 16;
    case IDC_CopyProtect_op: return 32;
    default: return 0;
  }
}

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == CBN_SELENDOK) {
    switch (id) {
      case IDC_Ovl_Pages:
      case IDC_Ovl_Placement:
      case IDC_HeaderFooter_PARTNER2:
      case IDC_Overlay_Switch: ChangeCombo(window, context, id); return TRUE;
      case IDC_CopyProtect_op: ChangeCopyGuard(window, context); return TRUE;
      default: return FALSE;
    }
  }
  if (code == LBN_SELCHANGE) {
    if (id == IDC_Watermark_op) ChangeWatermarkList(window, context);
    else if (id == IDC_Overlay_op) ChangeOverlayList(window, context);
    else return FALSE;
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_Watermark: ChangeWatermark(window, context); return TRUE;
    case IDC_HeaderFooter: ChangeHeaderFooter(window, context); return TRUE;
    case IDC_CopyProtect: ChangeCopyProtect(window, context); return TRUE;
    case IDC_Overlay: ChangeOverlay(window, context); return TRUE;
    case IDC_Ovl_Create: ChangeCreateForm(window, context); return TRUE;
    case IDC_Numbering:
    case IDC_DateTime:
    case IDC_PageNumber:
    case IDC_Numbering_2:
    case IDC_CropMark: ChangeCheck(window, context, id); return TRUE;
    case IDC_WM_AddEdit: EditButton(window, context, RunWatermarkDialog, true); return TRUE;
    case IDC_Ovl_Info:
    case IDC_Ovl_hostDevice_Info: EditOverlay(window, context); return TRUE;
    case IDC_HeaderFooterDetail: EditButton(window, context, RunHeaderFooterDialog, false); return TRUE;
    case IDC_NumberingDetail: EditButton(window, context, RunNumberingEditDialog, false); return TRUE;
    case IDC_CopyProtectDetail: EditCopyProtect(window, context); return TRUE;
    case IDC_DateTime_PARTNER: EditButton(window, context, RunDateTimePageEditDialog, true); return TRUE;
    case IDC_CropMarkDetail: EditButton(window, context, RunCropMarkDialog, false); return TRUE;
    case IDC_DEFAULT_MEDIA_TYPE:
      if (RunPagePopup(window, context, RunDefaultMediaTypeDialog) == IDOK) AfterEdit(window, context, false);
      return TRUE;
    case IDC_Ovl_Download: StartDownloadManager(window); return TRUE;
    case IDC_EASYSET_SAVE:
    case IDC_EASYSET_EDIT: UpdateControls(window, context); return TRUE;
    case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
    default: return FALSE;
  }
}

const PageDescriptor kStampPage = {
    PageKind::Document, kPageId, 204, 4000, 4, g_Disp_Property_4, kHelp, kLocked, &g_tooltip,
    /*adjusters*/ 3, /*secondPass*/ TRUE, Initialise, Activate, UpdateControls, Command, Validate,
    nullptr, DrawItem, MeasureItem, nullptr};

const PageDescriptor& StampPage() { return kStampPage; }

}  // namespace

BOOL EnsureCopyProtectPassword(HWND window, PageContext* context) {
  if (PasswordLongEnough(context)) return TRUE;
  return RunPasswordDialog(window, context);
}

void UpdateStampPageControls(HWND window, PageContext* context) { UpdateControls(window, context); }

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocWOProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) ReleaseSheetDrawing(reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)));
  return RunPageProcedure(kStampPage, window, message, wParam, lParam);
}

const HelpContextRow* StampPageHelpTable() { return kHelp; }
