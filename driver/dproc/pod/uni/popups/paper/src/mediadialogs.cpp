// The media dialogs: "Dlg_MediaType" (130, the input trays), "Dlg_MediaTypeAuto" (164, the
// bypass tray) and "Dlg_DefaultMediaType" (3151 or 3302) with its tray tab and bypass tab. Each
// edits media descriptions of the document (type, weight, colour, pre-punched) through the same
// four combos, with the device's reported media above them.
#include <cstring>

#include "attach.h"
#include "bindingrules.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgutils.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "featuretablewalkitems.h"
#include "infoicons.h"
#include "mediatypelist.h"
#include "mediatypes.h"
#include "ownerdraw.h"
#include "packedfield.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "walkrun.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// These three arrays go together by index: type, weight, colour, pre-punched. A new combo needs
// its place in each of them, and ListOf and ValueOf must know it too.
constexpr int kCombos[4] = {IDC_MediaType, IDC_MediaWeight, IDC_MediaColor, IDC_MediaPrePunched};
constexpr int kLabels[4] = {IDC_MediaType_PARTNER, IDC_MediaWeight_PARTNER, IDC_MediaColor_PARTNER,
                            IDC_MediaPrePunched_PARTNER};
constexpr LPCSTR kComboColumns[4] = {"MediaTypeList_Type", "MediaTypeList_Weight", "MediaTypeList_Color",
                                     "MediaTypeList_Hole"};
// Private messages from the frame dialog to its tabs: one when a tab comes to the front, one when
// the document's weight unit has changed.
constexpr UINT kTabActivate = 33769, kTabRefresh = 33770;
constexpr LONG kBypassTray = TRAY_AUTO;
constexpr int kTrayControl = IDC_InTray;  // tray changes are checked as the Basic page's tray combo

const FeatureRecord* Record() { return DialogRecord(); }

// What one dialog (or tab) edits.
enum class Edits { Trays, Bypass };
// Tells whether a type choice also becomes the document's own media type: never, for every edited
// record, or only while the selected tray is the one the document had when the dialog opened.
enum class TypeAlso { Nothing, MediaType, MediaTypeForStartTray };
struct Editor {
  LONG dialogId;
  Edits edits;
  TypeAlso typeAlso;
  BOOL tabUnits;  // weight names by unit (the tabs), else base names
};
constexpr Editor kTrayDialog = {IDD_MEDIA_TYPE, Edits::Trays, TypeAlso::MediaType, FALSE};
constexpr Editor kBypassDialog = {IDD_MEDIA_TYPE_AUTO, Edits::Bypass, TypeAlso::Nothing, FALSE};

// The one media dialog that runs (they are modal on the UI thread).
struct MediaDialogRun {
  // -1 means that no row is selected yet, and EditedRecord then finds no tray to edit.
  int row = -1;            // the selected row of the tray list
  LONG startTray = 0;      // nDefaultSource and nMediaType when the dialog opened
  LONG startMedia = 0;
  BOOL warned = FALSE;     // the last tray change was warned about: the combos wait
  BOOL holdRow = FALSE;    // the last tray change was refused: the next selection is undone
  // While this is set, RowChanged ignores the selection messages that the list sends for the
  // dialog's own changes.
  BOOL selecting = FALSE;  // the dialog selects a row itself
  LONG weightUnit = -1;    // the unit the weight combo names its entries in (-1 base names)
  HWND trayTab = nullptr, bypassTab = nullptr;
  HMODULE theme = nullptr;
};
// Shared by all the dialogs and tabs here. The hide handlers reset it at the start, so nothing
// carries over from the dialog before; a second dialog open at the same time would overwrite it.
MediaDialogRun g_run;

// ---- the rows ----

template <typename Row>
const Row* Next(const Row* row) {
  // Rows have the size stated in their own head, not the size of the type. Loops must check for a
  // positive size as well as for the empty key, or they would stand still.
  return reinterpret_cast<const Row*>(reinterpret_cast<const BYTE*>(row) + row->head.rowSize);
}
const OptionEntry* Next(const OptionEntry* row) {
  return reinterpret_cast<const OptionEntry*>(reinterpret_cast<const BYTE*>(row) + row->rowSize);
}
// The rows come from the model's feature record and are not copied; the combos keep pointers to
// them as item data.
const OptionEntry* ListOf(int combo) {
  const FeatureRecord* r = Record();
  if (!r) return nullptr;
  switch (combo) {
    case IDC_MediaType: return r->MediaTypeList ? &r->MediaTypeList->head : nullptr;
    case IDC_MediaWeight: return r->MediaWeightList ? &r->MediaWeightList->head : nullptr;
    case IDC_MediaColor: return r->MediaColorList ? &r->MediaColorList->head : nullptr;
    case IDC_MediaPrePunched: return r->MediaPrePunchedList ? &r->MediaPrePunchedList->head : nullptr;
    default: return nullptr;
  }
}
LPCWSTR NameOf(int combo, const OptionEntry* row) {
  if (!row) return u"";
  // Only the tabs set a weight unit. Without one the base name is used, which lies directly behind
  // the row's common head.
  if (combo == IDC_MediaWeight && g_run.weightUnit >= 0)
    return GetMediaWeightName(Record(), reinterpret_cast<const MediaWeightRow*>(row), g_run.weightUnit);
  return reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionEntry));
}

// The media record a dialog edits: the selected tray's, or the bypass tray's.
PTInfo* EditedRecord(const Editor& e, HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return nullptr;
  // The bypass tray has one record of its own, so no row needs to be selected for it.
  if (e.edits == Edits::Bypass) return &doc->PTInfoAuto;
  HWND list = GetDlgItem(dialog, IDC_MediaTray_LIST);
  if (!list || g_run.row < 0) return nullptr;
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = g_run.row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  // The list item carries the tray's code, not its place in the document, so the code has to be
  // mapped. An index outside 0 to 9 has no record and gives null.
  const LONG index = GetTrayIndex(Record(), static_cast<LONG>(it.lParam), doc);
  return index >= 0 && index <= 9 ? &doc->PTInfoEach[index] : nullptr;
}
LONG RowTray(HWND dialog, int row) {
  // Zeroed first, so the tray code comes out as 0 if the list cannot supply the item.
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = row;
  SendDlgItemMessageW(dialog, IDC_MediaTray_LIST, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return static_cast<LONG>(it.lParam);
}

// The 16-bit field of a combo (packed in the document: reached whole through LoadPackedField).
int16_t* FieldOf(PTInfo& t, int combo) {
  // Pre-punched is a single byte and has no 16-bit field, hence null; ValueOf and SetValue handle
  // it before they come here.
  switch (combo) {
    case IDC_MediaType: return &t.nPaperType2;
    case IDC_MediaWeight: return &t.nPaperWeight;
    case IDC_MediaColor: return &t.nPaperColor;
    default: return nullptr;
  }
}
LONG ValueOf(const PTInfo& t, int combo) {
  if (combo == IDC_MediaPrePunched) return t.nPaperPrePunched;
  // The cast only allows the field lookup to be shared; nothing is written.
  return LoadPackedField<int16_t>(FieldOf(const_cast<PTInfo&>(t), combo));
}
void SetValue(PTInfo& t, int combo, LONG value) {
  if (combo == IDC_MediaPrePunched)
    t.nPaperPrePunched = static_cast<uint8_t>(value);
  else
    StorePackedField<int16_t>(FieldOf(t, combo), static_cast<int16_t>(value));
}

// ---- the four combos ----

void FillCombos(HWND dialog) {
  // Each entry keeps a pointer to its option row. SelectCode, ChangeCombo and the drawing all read
  // that pointer back, so an entry must never be added without it.
  for (int combo : kCombos) {
    HWND c = GetDlgItem(dialog, combo);
    if (!c) continue;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const OptionEntry* row = ListOf(combo); row && row->key[0] && row->rowSize > 0; row = Next(row)) {
      const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NameOf(combo, row)));
      SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    }
  }
}

// Selects by the option's code, since positions follow the model's list. A code the list does not
// have clears the selection instead of leaving the former one.
void SelectCode(HWND dialog, int combo, LONG code) {
  HWND c = GetDlgItem(dialog, combo);
  const LRESULT count = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    auto* row = reinterpret_cast<const OptionEntry*>(SendMessageW(c, CB_GETITEMDATA, i, 0));
    if (row && reinterpret_cast<LRESULT>(row) != CB_ERR && row->value == code) {
      SendMessageW(c, CB_SETCURSEL, i, 0);
      return;
    }
  }
  if (c) SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void ShowCombos(const Editor& e, HWND dialog, PageContext* context) {
  const PTInfo* t = EditedRecord(e, dialog, context);
  // With no record to edit, code -1 is looked for, which normally leaves the combos without a
  // selection.
  for (int combo : kCombos) SelectCode(dialog, combo, t ? ValueOf(*t, combo) : -1);
}

// The weight, colour and pre-punched combos only where the tray list shows their column.
void ShowCombosByColumn(HWND dialog) {
  // Starts at 1: the type combo is not tied to a column and is left as it is.
  for (int k = 1; k < 4; ++k) {
    const BOOL shown = IsMediaTypeColumnShown(Record(), kComboColumns[k]);
    ShowDlgItem(dialog, kCombos[k], shown);
    ShowDlgItem(dialog, kLabels[k], shown);
  }
}

// Each label is switched together with its combo, so the pair looks the same.
void EnableCombos(HWND dialog, BOOL on) {
  for (int k = 0; k < 4; ++k) {
    EnableDlgItemIfShown(dialog, kCombos[k], on);
    EnableDlgItemIfShown(dialog, kLabels[k], on);
  }
}

void DrawComboItem(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  FillItemBackground(item, 0);
  auto* row = reinterpret_cast<const OptionEntry*>(item->itemData);
  // The name is built again from the row at each drawing, so it follows the current weight unit;
  // icon 0 draws the text alone.
  if (row && static_cast<LRESULT>(item->itemData) != CB_ERR)
    DrawItemIconAndText(item, row->iconShown ? row->iconId : 0, NameOf(static_cast<int>(item->CtlID), row));
  if ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem) DrawItemFocusFrame(item, 0);
}

void RefreshTrayRows(HWND dialog, PageContext* context) {
  // Refilling reselects the row: that is no choice of the user's.
  const BOOL was = g_run.selecting;
  g_run.selecting = TRUE;
  FillTrayMediaList(GetDlgItem(dialog, IDC_MediaTray_LIST), Record(), GetDocDMode(context), g_run.weightUnit);
  g_run.selecting = was;
}

// Writes the choice into the document first, because the constraint check is given only the
// control and not the new value. If the check refuses or warns, the old value goes back into the
// document and the combo.
void ChangeCombo(const Editor& e, HWND dialog, PageContext* context, int combo) {
  PTInfo* t = EditedRecord(e, dialog, context);
  DocDMode* doc = GetDocDMode(context);
  HWND c = GetDlgItem(dialog, combo);
  if (!t || !doc || !c) return;
  const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
  auto* row = at >= 0 ? reinterpret_cast<const OptionEntry*>(SendMessageW(c, CB_GETITEMDATA, at, 0)) : nullptr;
  // An entry without its option row has no code to store, so the choice is ignored.
  if (!row || reinterpret_cast<LRESULT>(row) == CB_ERR) return;
  const LONG kept = ValueOf(*t, combo);
  const int16_t keptMedia = doc->nMediaType;
  SetValue(*t, combo, row->value);
  BOOL alsoType = FALSE;
  if (combo == IDC_MediaType) {
    // The document's own type follows the record at once where the dialog asks for it, so the
    // constraints are checked with both values in step.
    alsoType = e.typeAlso == TypeAlso::MediaType ||
               (e.typeAlso == TypeAlso::MediaTypeForStartTray && RowTray(dialog, g_run.row) == g_run.startTray);
    if (alsoType) doc->nMediaType = static_cast<int16_t>(row->value);
  }
  // Must come after both writes and before the hints and the list are refreshed, so that those
  // show the final outcome and not a value that is taken back.
  const LONG answer = DoConstraints(0, dialog, nullptr, combo, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    SetValue(*t, combo, kept);
    doc->nMediaType = keptMedia;
    SelectCode(dialog, combo, kept);
  }
  DispHintControl(dialog, context, e.dialogId);
  // The tray list shows each tray's media, so it has to follow even when the choice was undone.
  if (e.edits == Edits::Trays) RefreshTrayRows(dialog, context);
}

// A choice in one of the four media combos; FALSE for another control.
BOOL ChangeMediaCombo(const Editor& e, HWND dialog, PageContext* context, int id) {
  // Only the four media combos are taken; another id returns FALSE, so the caller can treat the
  // message as not handled.
  for (int combo : kCombos)
    if (id == combo) {
      ChangeCombo(e, dialog, context, combo);
      return TRUE;
    }
  return FALSE;
}

// ---- the tray list ----

// The row the dialog starts on: the document's tray when it is an unrestricted input tray,
// else the next unrestricted input tray after it in the tray list's order (the first from the
// top when none follows).
int StartRow(HWND dialog, const DocDMode* doc) {
  const FeatureRecord* r = Record();
  if (!r || !r->InTrayList) return 0;
  // The trays in list order with their rows.
  struct Tray {
    LONG code;
    BOOL restricted;
    int row;
  } trays[64];
  // Row numbers are given only to input trays, at most ten, while the bypass tray gets -1. For
  // input, bypass, input the rows are 0, -1 and 1, so a place in the list cannot be used as a row
  // number.
  int n = 0, rows = 0, at = -1;
  for (const OptionRowS256* t = r->InTrayList; t->head.key[0] && t->head.rowSize > 0 && n < 64; t = Next(t)) {
    const BOOL input = t->head.value != kBypassTray;
    trays[n] = {t->head.value, t->head.iconShown != 0, input && rows < 10 ? rows++ : -1};
    // The document's tray is remembered even if it has no row, because the search below goes on
    // from its place.
    if (t->head.value == doc->nDefaultSource) at = n;
    ++n;
  }
  (void)dialog;
  if (at >= 0 && trays[at].row >= 0 && !trays[at].restricted) return trays[at].row;
  // Goes once round the list, beginning after the document's tray. With four trays and at = 1 the
  // order is 2, 3, 0, 1. With at = -1 the first step gives (-1 + 1 + 4) % 4 = 0, so the search
  // begins at the top.
  for (int step = 1; step <= n; ++step) {
    const Tray& t = trays[(at + step + n) % n];
    if (t.row >= 0 && !t.restricted) return t.row;
  }
  return 0;
}

// Deselects all rows and then selects one, with the selecting flag set so that the resulting
// messages do not run the constraints. The caller has to keep g_run.row in step itself. The flag
// is FALSE afterwards, whatever it was before.
void SelectRow(HWND list, int row) {
  g_run.selecting = TRUE;
  LVITEMW off{};
  off.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1 addresses all items of the list at once.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&off));
  LVITEMW on{};
  on.stateMask = on.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&on));
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
  g_run.selecting = FALSE;
}

// Makes the newly selected tray the document's tray on trial and lets the constraints judge it. If
// refused, the old tray and row come back; if warned, the row changes but the combos are disabled;
// otherwise they show the new tray's media.
void RowChanged(const Editor& e, HWND dialog, PageContext* context, int row) {
  DocDMode* doc = GetDocDMode(context);
  HWND list = GetDlgItem(dialog, IDC_MediaTray_LIST);
  // A message for the row already selected, or one caused by the dialog itself, is not a choice of
  // the user.
  if (!doc || row == g_run.row || g_run.selecting) return;
  // After a refusal the next selection is undone once without asking the constraints again; the
  // flag is cleared first so that the one after it counts.
  if (g_run.holdRow) {
    g_run.holdRow = FALSE;
    SelectRow(list, g_run.row);
    return;
  }
  // Kept as the document's value and not taken from the old row's tray, so a refusal restores
  // exactly what was there.
  const int16_t kept = doc->nDefaultSource;
  doc->nDefaultSource = static_cast<int16_t>(RowTray(dialog, row));
  const LONG answer = DoConstraints(0, dialog, nullptr, kTrayControl, -1, 0);
  if (answer == CONSTRAINT_REFUSED) {
    doc->nDefaultSource = kept;
    SelectRow(list, g_run.row);
    g_run.holdRow = TRUE;
    return;
  }
  g_run.row = row;
  g_run.warned = answer == CONSTRAINT_WARNED;
  // Enabled only if the tray change passed without a warning and the document may be changed at
  // all; a later change that passes enables the combos again.
  EnableCombos(dialog, !g_run.warned && CanChangeDocSettings(context));
  ShowCombos(e, dialog, context);
}

BOOL ReportedValue(LONG value) { return value != -1; }

// "DevStatusCopy": the media the device reports for each input tray become the document's.
void CopyDeviceStatus(HWND dialog, PageContext* context, const Editor& e) {
  // Trays are matched by key in three places: the model's list, the device's records and the
  // document's records. Their order may therefore differ, and a tray missing from one of them is
  // passed over.
  const FeatureRecord* r = Record();
  DocDMode* doc = GetDocDMode(context);
  const DevOption* dev = GetDevOption(context);
  if (!r || !doc || !dev) return;
  // A value whose column the model does not show is not copied, so the user is not given a setting
  // that the dialog would not display.
  const BOOL weight = IsMediaTypeColumnShown(r, "MediaTypeList_Weight");
  const BOOL colour = IsMediaTypeColumnShown(r, "MediaTypeList_Color");
  const BOOL hole = IsMediaTypeColumnShown(r, "MediaTypeList_Hole");
  for (const OptionRowS256* t = r->InTrayList; t && t->head.key[0] && t->head.rowSize > 0; t = Next(t)) {
    // The bypass tray has its own record and dialog, and takes no part in the copy.
    if (t->head.value == kBypassTray) continue;
    for (const TrayRecord& reported : dev->Tray) {
      if (_strnicmp(reported.szTrayKey, t->head.key, sizeof reported.szTrayKey) != 0) continue;
      for (PTInfo& mine : doc->PTInfoEach) {
        if (_strnicmp(mine.szKey, t->head.key, sizeof mine.szKey) != 0) continue;
        // -1 means that the device reported no value, and the document's own stays. Each value is
        // judged separately, so a tray can be taken over in part.
        if (ReportedValue(reported.PaperType)) mine.nPaperType2 = reported.PaperType;
        if (weight && ReportedValue(reported.PaperWeight)) mine.nPaperWeight = reported.PaperWeight;
        if (colour && ReportedValue(reported.PaperColor)) mine.nPaperColor = reported.PaperColor;
        // Only the low byte counts here: 255 in it means "not reported", which also covers -1.
        if (hole && (reported.PaperPrePunched & 0xFF) != 255)
          mine.nPaperPrePunched = static_cast<uint8_t>(reported.PaperPrePunched);
      }
    }
  }
  // The values were written straight into the document, so the rows and the combos must both be
  // read again.
  RefreshTrayRows(dialog, context);
  ShowCombos(e, dialog, context);
}

// ---- the device list ----

void SetUpDeviceList(HWND dialog, PageContext* context) {
  DevOption* dev = GetDevOption(context);
  auto* state = reinterpret_cast<const DeviceStateBlock*>(GetSheetDeviceTrayInfo(context));
  // A valid device state replaces the tray records in the device options. CopyDeviceStatus reads
  // those records later, so this decides what it copies.
  if (dev && state && state->bValid) std::memcpy(dev->Tray, state->trays, sizeof dev->Tray);
  HWND list = GetDlgItem(dialog, IDC_MediaTypeList_Tray);
  SetupMediaTypeListColumns(dialog, list, TRUE);
  const DocDMode* doc = GetDocDMode(context);
  FillMediaTypeListView(dialog, context, list, doc ? doc->byWeightUnitDoc : 0);
}

// The top edge in the dialog's own coordinates, or 0 if the control does not exist. Callers
// subtract two of them to learn how far to move the controls.
int TopOf(HWND dialog, int id) {
  RECT r{};
  if (HWND c = GetDlgItem(dialog, id)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r.top;
}
// Closes the gap left by hidden controls: each listed control moves up and the dialog becomes
// shorter by the same amount. With by = 80 a control at 200 goes to 120 and a dialog 400 high
// becomes 320. Controls the dialog lacks are skipped.
void MoveUp(HWND dialog, const int* ids, int count, int by) {
  for (int i = 0; i < count; ++i) {
    HWND c = GetDlgItem(dialog, ids[i]);
    if (!c) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(c, nullptr, r.left, r.top - by, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT w{};
  GetWindowRect(dialog, &w);
  // The height is the outer one with the frame, so subtracting the shift is enough and no client
  // size has to be computed.
  SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - by, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DisableAll(HWND dialog, const int* ids) {
  // The lists end with 0, so each one needs that last entry.
  for (; *ids; ++ids) EnableDlgItemIfShown(dialog, *ids, FALSE);
}

BOOL DrawDialogItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  // Combos are recognised by type and not by id, so the weight unit combos are drawn the same way
  // as the media combos.
  if (item->CtlType == ODT_COMBOBOX) {
    DrawComboItem(item);
    return TRUE;
  }
  if (item->CtlID == IDC_MediaTypeList_Tray) {
    DrawMediaTypeListItem(dialog, item, 0, item->hwndItem, 0, TRUE);
    return TRUE;
  }
  if (item->CtlID == IDC_MediaTray_LIST) {
    DrawTrayMediaListItem(item->hwndItem, item, Record());
    return TRUE;
  }
  if (item->CtlID == IDC_HINT_IMAGE) {
    DrawItemCenteredBitmap(nullptr, item);
    return TRUE;
  }
  return FALSE;
}

BOOL MeasureDialogItem(LPARAM lParam) {
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!m) return FALSE;
  // One fixed height for every owner-drawn item of these dialogs.
  m->itemHeight = 16;
  return TRUE;
}

// Only the four media values are taken. The tray key and the weight unit stay, since the key ties
// the record to its tray.
void TakeDefaults(PTInfo* t, const PTInfo& from) {
  if (!t) return;
  t->nPaperType2 = from.nPaperType2;
  t->nPaperWeight = from.nPaperWeight;
  t->nPaperColor = from.nPaperColor;
  t->nPaperPrePunched = from.nPaperPrePunched;
}

// ---- "Dlg_MediaType" ----

const DWORD kTrayHelp[] = {1845, 1510, 1844, 1510, 1846, 1520, 1848, 1520, 1005, 1530, 1003, 1530, 1084, 1570,
                           1086, 1570, 1089, 1535, 1091, 1535, 1097, 1540, 1094, 1540, 1899, 1550, 1032, 9510, 0, 0};
const int kTrayLocked[] = {1846, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1899, 1845, 0};
HWND g_tooltip = nullptr;

void TrayHide(HWND, PageContext* context) {
  SetMediaTypeDialogMode(MEDIA_DIALOG_TRAY);
  const DocDMode* doc = GetDocDMode(context);
  // The reset has to come before the start values are kept, or it would wipe them.
  g_run = MediaDialogRun{};
  // Moving through the tray list changes the document's tray, so the starting tray and type are
  // kept here and put back when the dialog is destroyed.
  g_run.startTray = doc ? doc->nDefaultSource : 0;
  g_run.startMedia = doc ? doc->nMediaType : 0;
}

// Fills the dialog in a fixed order: the combos and the tray rows come first, then the start row
// is chosen, because the edited record and the constraints depend on it. Layout and locking follow
// when all contents are in place.
void TrayFill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  HWND list = GetDlgItem(dialog, IDC_MediaTray_LIST);
  if (!doc || !list) return;
  FillCombos(dialog);
  // The columns are set up only while the list has no items, so filling the dialog again does not
  // add them twice.
  if (!SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) SetupTrayMediaList(list, Record());
  RefreshTrayRows(dialog, context);
  const int row = StartRow(dialog, doc);
  // Set before SelectRow, whose messages are ignored, so nothing else would record the row.
  g_run.row = row;
  // The constraints read the tray from the document, so it must name the selected row before they
  // run.
  doc->nDefaultSource = static_cast<int16_t>(RowTray(dialog, row));
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, context, IDD_MEDIA_TYPE);
  SelectRow(list, row);
  SetUpDeviceList(dialog, context);
  const FeatureRecord* r = Record();
  if (r && !r->Dlg_MediaType_DevStatus) {
    // The distance between the label of the device list and the label of the tray list is the
    // height freed when the device list is hidden.
    const int by = TopOf(dialog, IDC_MediaTray_PARTNER) - TopOf(dialog, IDC_MediaTypeList_Tray_PARTNER);
    for (int id : {IDC_MediaTypeList_Tray_PARTNER, IDC_MediaTypeList_Tray, IDC_DevStatusCopy}) ShowDlgItem(dialog, id, FALSE);
    const int moved[] = {1846, 1848, 1005, 1003, 1089, 1091, 1084, 1086, 1097, 1094, IDOK, IDCANCEL, IDHELP};
    MoveUp(dialog, moved, sizeof moved / sizeof *moved, by);
  }
  ShowCombosByColumn(dialog);
  ShowCombos(kTrayDialog, dialog, context);
  // Comes last, so that nothing done while filling can enable the controls of a locked document
  // again.
  if (!CanChangeDocSettings(context)) DisableAll(dialog, kTrayLocked);
}

BOOL TrayCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // CBN_SELENDOK comes when the user accepts an entry, so merely moving through an open list does
  // not run the constraints.
  if (code == CBN_SELENDOK) return ChangeMediaCombo(kTrayDialog, dialog, context, id);
  if (code != BN_CLICKED) return FALSE;
  if (id == IDC_DevStatusCopy) {
    CopyDeviceStatus(dialog, context, kTrayDialog);
    return TRUE;
  }
  if (id == IDC_DEFAULT) {
    const DocDMode* defaults = ReloadSheetDefaultDMode(context);
    DocDMode* doc = GetDocDMode(context);
    const LONG index = doc ? GetTrayIndex(Record(), RowTray(dialog, g_run.row), doc) : -1;
    // Resets the selected tray only; the other trays keep their media. The index is checked
    // because a tray may have no record in the document.
    if (defaults && index >= 0 && index <= 9) TakeDefaults(&doc->PTInfoEach[index], defaults->PTInfoEach[index]);
    RefreshTrayRows(dialog, context);
    ShowCombos(kTrayDialog, dialog, context);
    FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
    return TRUE;
  }
  return FALSE;
}

const PopupDescriptor kMediaType = {
    IDD_MEDIA_TYPE, g_Disp_Dlg_MediaType, kTrayHelp, 1500, kTrayLocked, &g_tooltip, FALSE, nullptr, nullptr,
    nullptr, 0, TrayHide, TrayFill, nullptr, TrayCommand, nullptr, nullptr,
};

// ---- "Dlg_MediaTypeAuto" ----

const DWORD kBypassHelp[] = {1845, 1600, 1844, 1600, 1005, 1610, 1003, 1610, 1084, 1620, 1086, 1620,
                             1089, 1630, 1091, 1630, 1097, 1640, 1094, 1640, 1032, 9510, 0, 0};
// The bypass dialog has no tray list and no device copy button, so its list of locked controls
// differs from that of the tray dialog.
const int kBypassLocked[] = {1845, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1032, 0};

void BypassHide(HWND, PageContext*) {
  SetMediaTypeDialogMode(MEDIA_DIALOG_AUTO);
  // No start values are kept: this dialog edits the bypass record alone and leaves the document's
  // tray and type as they are.
  g_run = MediaDialogRun{};
}

// Needs no start row and no constraint run, as there is one fixed record to show.
void BypassFill(HWND dialog, PageContext* context) {
  FillCombos(dialog);
  SetUpDeviceList(dialog, context);
  ShowCombosByColumn(dialog);
  ShowCombos(kBypassDialog, dialog, context);
  if (!CanChangeDocSettings(context)) DisableAll(dialog, kBypassLocked);
}

BOOL BypassCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELENDOK) return ChangeMediaCombo(kBypassDialog, dialog, context, id);
  if (code == BN_CLICKED && id == IDC_DEFAULT) {
    const DocDMode* defaults = ReloadSheetDefaultDMode(context);
    // The bypass tray's record is taken from the reloaded defaults; its combos are shown again
    // just below.
    if (DocDMode* doc = GetDocDMode(context); doc && defaults) TakeDefaults(&doc->PTInfoAuto, defaults->PTInfoAuto);
    ShowCombos(kBypassDialog, dialog, context);
    FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
    return TRUE;
  }
  return FALSE;
}

const PopupDescriptor kMediaTypeAuto = {
    IDD_MEDIA_TYPE_AUTO, g_Disp_Dlg_MediaTypeAuto, kBypassHelp, 1560, kBypassLocked, &g_tooltip, FALSE, nullptr,
    nullptr, nullptr, 0, BypassHide, BypassFill, nullptr, BypassCommand, nullptr, nullptr,
};

// The messages the popup frame leaves to these dialogs.
INT_PTR RunMediaDialog(const PopupDescriptor& popup, const Editor& e, HWND dialog, UINT message, WPARAM wParam,
                       LPARAM lParam) {
  // Null until the window's user data has been set, so the branches that use it test it first.
  PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!context || !header || header->idFrom != IDC_MediaTray_LIST) break;
      if (header->code == LVN_ITEMCHANGED) {
        auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a row going from unselected to selected counts. The list also reports the old row
        // losing its selection, which would otherwise run the change twice.
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
          RowChanged(e, dialog, context, change->iItem);
        return TRUE;
      }
      if (header->code == LVN_KEYDOWN) {
        // A key press ends the hold, so a move by keyboard after a refusal is judged by the
        // constraints and not simply undone.
        g_run.holdRow = FALSE;
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM:
      if (DrawDialogItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    // Answered without a context, because Windows can ask for item heights before WM_INITDIALOG
    // has supplied one.
    case WM_MEASUREITEM: return MeasureDialogItem(lParam);
    case WM_DESTROY:
      if (context && e.edits == Edits::Trays)
        if (DocDMode* doc = GetDocDMode(context)) {
          // Puts back the tray and type from before the dialog, which were changed only to let the
          // constraints judge each row. The media chosen for the trays stay in their own records.
          doc->nDefaultSource = static_cast<int16_t>(g_run.startTray);
          doc->nMediaType = static_cast<int16_t>(g_run.startMedia);
        }
      SetMediaTypeDialogMode(MEDIA_DIALOG_NONE);
      g_run.warned = FALSE;
      return FALSE;
    default: break;
  }
  return RunPopupProcedure(popup, dialog, message, wParam, lParam);
}

// ---- the tabs of "Dlg_DefaultMediaType" ----

struct TabState {
  Editor editor;
  // Says which of the two tabs is running; the tray list, the device copy and the reset button are
  // handled only where this is FALSE.
  BOOL bypass;
};

const int kTrayTabLocked[] = {1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1899, 3305, 3252, 3253, 0};
const int kBypassTabLocked[] = {1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 3305, 3252, 3253, 0};

// Separates the two forms of the dialog. In the first one weight unit serves the whole document;
// in the other each tray record has its own, chosen on the tab.
BOOL FirstLayout() {
  const FeatureRecord* r = Record();
  return r && r->Dlg_DefaultMediaType == 1;
}

LONG TabWeightUnit(const PageContext* context, const PTInfo* t) {
  const DocDMode* doc = GetDocDMode(context);
  if (FirstLayout()) return doc ? doc->byWeightUnitDoc : 0;
  // Only the low byte of the record's unit is used, here and in the unit combo, so both agree on
  // the value.
  return t ? (t->nPaperWeightUnit & 0xFF) : 0;
}

void FillUnitCombo(HWND dialog, LONG unit) {
  HWND c = GetDlgItem(dialog, IDC_MediaType_WeightUnitDoc);
  const FeatureRecord* r = Record();
  if (!c || !r) return;
  SendMessageW(c, CB_RESETCONTENT, 0, 0);
  // The row pointer itself is passed as the string. In an owner-drawn combo without its own
  // strings it becomes the item data, which SelectCode and the drawing then read.
  for (const OptionRowS144* row = r->WeightUnitDocList; row && row->head.key[0] && row->head.rowSize > 0; row = Next(row))
    SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&row->head));
  SelectCode(dialog, IDC_MediaType_WeightUnitDoc, unit);
}

// The kept media of the rule conditions: the input tray's entry paper when one is chosen on a
// model with entry-paper names, else the record's own.
void KeepRuleMedia(const PageContext* context, const PTInfo* t, LONG tray) {
  // Keeps the tray and its media in the dialog state for the rules. The document must exist: the
  // tabs call this only after checking it.
  const DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* r = Record();
  MediaDialogState& m = MediaDialog();
  m.tray = tray;
  const TrayEntryName& entry = doc->TrayEntryNameSetInfo_InTaryEntryName;
  // A chosen entry paper takes precedence over the tray's record, because it brings its own type,
  // weight and punching.
  if (r && r->EntryPaperName && entry.nEntryNameIndex != 0) {
    m.mediaType = entry.nValueMediaType;
    m.mediaWeight = entry.nValueMediaWeight;
    m.prePunched = entry.nValueMediaPunch;
  } else if (t) {
    // For the bypass tray the type comes from its record, for an input tray from the document's
    // media type.
    m.mediaType = t == &doc->PTInfoAuto ? t->nPaperType2 : doc->nMediaType;
    m.mediaWeight = t->nPaperWeight;
    m.prePunched = t->nPaperPrePunched;
  }
}

// Shows the whole tab afresh from the document. The unit must be set first, since the weight names
// depend on it; filling the combos clears their selection, so the values are selected only after
// that.
void TabShowAll(const TabState& s, HWND tab, PageContext* context) {
  PTInfo* t = EditedRecord(s.editor, tab, context);
  g_run.weightUnit = TabWeightUnit(context, t);
  const LRESULT weight = SendDlgItemMessageW(tab, IDC_MediaWeight, CB_GETCURSEL, 0, 0);
  (void)weight;
  FillCombos(tab);
  if (!s.bypass) RefreshTrayRows(tab, context);
  ShowCombos(s.editor, tab, context);
  const FeatureRecord* r = Record();
  // The unit controls on a tab are used only where each record has its own unit; in the first
  // layout the frame dialog shows the single one.
  if (r && r->MediaType_WeightUnit && !FirstLayout() && t) {
    FillUnitCombo(tab, t->nPaperWeightUnit & 0xFF);
    SetWeightUnitLabel(r, tab, t->nPaperWeightUnit & 0xFF, IDC_MediaType_WeightUnitDoc_PARTNER2, r->WeightUnitDocList,
                       sizeof(OptionRowS144));
  }
}

// Shared by both tabs, with the state telling them apart. As plain child dialogs they do not pass
// through the popup frame, so the context, the texts and the locking are handled here.
INT_PTR CALLBACK TabProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam, const TabState& s) {
  PageContext* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(tab, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      context = reinterpret_cast<PageContext*>(lParam);
      // CreateTab passes the context as the creation parameter; later messages do not carry it, so
      // it is kept with the window.
      SetWindowLongPtrW(tab, DWLP_USER, lParam);
      ReplaceDlgDispString(tab, g_Disp_Dlg_DefaultMediaType);
      DocDMode* doc = GetDocDMode(context);
      if (!doc) return TRUE;
      const FeatureRecord* r = Record();
      if (!s.bypass) {
        HWND list = GetDlgItem(tab, IDC_MediaTray_LIST);
        SetupTrayMediaList(list, r);
        RefreshTrayRows(tab, context);
        g_run.row = StartRow(tab, doc);
        // If the document uses the bypass tray it stays so, although the tray tab still shows a
        // start row.
        if (doc->nDefaultSource != kBypassTray) doc->nDefaultSource = static_cast<int16_t>(RowTray(tab, g_run.row));
        SelectRow(list, g_run.row);
        // The rule media are kept before the first constraint run below, which should judge the
        // tray shown.
        KeepRuleMedia(context, EditedRecord(s.editor, tab, context), RowTray(tab, g_run.row));
        if (!r || !r->Dlg_MediaType_DevStatus) ShowDlgItem(tab, IDC_DevStatusCopy, FALSE);
      } else if (doc->nDefaultSource == kBypassTray) {
        KeepRuleMedia(context, &doc->PTInfoAuto, kBypassTray);
      }
      TabShowAll(s, tab, context);
      ShowCombosByColumn(tab);
      const BOOL units = r && r->MediaType_WeightUnit && !FirstLayout();
      for (int id : {IDC_MediaType_WeightUnitDoc_PARTNER, IDC_MediaType_WeightUnitDoc, IDC_MediaType_WeightUnitDoc_PARTNER2})
        ShowDlgItem(tab, id, units);
      // Both tabs are created together, so the bypass tab checks the constraints at this point
      // only if the document really uses that tray.
      if (!s.bypass || doc->nDefaultSource == kBypassTray) DoConstraints(0, tab, nullptr, 0, -1, 0);
      DispHintControl(tab, context, s.editor.dialogId);
      if (!CanChangeDocSettings(context)) DisableAll(tab, s.bypass ? kBypassTabLocked : kTrayTabLocked);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!context) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == CBN_SELENDOK && id == IDC_MediaType_WeightUnitDoc) {
        PTInfo* t = EditedRecord(s.editor, tab, context);
        HWND c = GetDlgItem(tab, id);
        const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
        auto* row = at >= 0 ? reinterpret_cast<const OptionEntry*>(SendMessageW(c, CB_GETITEMDATA, at, 0)) : nullptr;
        if (!t || !row || reinterpret_cast<LRESULT>(row) == CB_ERR) return TRUE;
        // Same pattern as for the media combos: the new unit is written, checked and taken back if
        // refused or warned about.
        const int16_t kept = t->nPaperWeightUnit;
        t->nPaperWeightUnit = static_cast<int16_t>(row->value);
        const LONG answer = DoConstraints(0, tab, nullptr, id, -1, 0);
        if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) t->nPaperWeightUnit = kept;
        // Runs in either case: the unit combo, the weight names and the rows are built from the
        // record again, so a unit that was taken back disappears from the screen too.
        TabShowAll(s, tab, context);
        DispHintControl(tab, context, s.editor.dialogId);
        return TRUE;
      }
      if (code == CBN_SELENDOK) return ChangeMediaCombo(s.editor, tab, context, id);
      if (code != BN_CLICKED) return FALSE;
      if (id == IDC_DevStatusCopy && !s.bypass) {
        CopyDeviceStatus(tab, context, s.editor);
        return TRUE;
      }
      if (id == IDC_DEFAULT && !s.bypass) {
        const DocDMode* defaults = ReloadSheetDefaultDMode(context);
        DocDMode* doc = GetDocDMode(context);
        const LONG index = doc ? GetTrayIndex(Record(), RowTray(tab, g_run.row), doc) : -1;
        if (defaults && index >= 0 && index <= 9) TakeDefaults(&doc->PTInfoEach[index], defaults->PTInfoEach[index]);
        TabShowAll(s, tab, context);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!context || s.bypass || !header || header->idFrom != IDC_MediaTray_LIST) return FALSE;
      if (header->code == LVN_ITEMCHANGED) {
        auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The flag is tested here as well as in RowChanged, because TabShowAll refills the list
        // and so causes selection messages itself; reacting to those would start the refresh over
        // again.
        if (!g_run.selecting && (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED)) {
          RowChanged(s.editor, tab, context, change->iItem);
          TabShowAll(s, tab, context);
        }
      } else if (header->code == LVN_KEYDOWN) {
        g_run.holdRow = FALSE;
      }
      return TRUE;
    }
    case WM_DRAWITEM: return DrawDialogItem(tab, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MEASUREITEM: return MeasureDialogItem(lParam);
    case WM_DESTROY:
      SetMediaTypeDialogMode(MEDIA_DIALOG_NONE);
      g_run.warned = FALSE;
      return FALSE;
    default: break;
  }
  // The private messages below need the context, which a tab has only after WM_INITDIALOG.
  if (!context) return FALSE;
  if (message == kTabActivate) {
    DocDMode* doc = GetDocDMode(context);
    if (doc) {
      // The tab in front decides the document's tray: the bypass tray or the selected row's. It
      // has to be set before the constraints run, as they read it.
      doc->nDefaultSource = static_cast<int16_t>(s.bypass ? kBypassTray : RowTray(tab, g_run.row));
      if (!s.bypass) RefreshTrayRows(tab, context);
    }
    DoConstraints(0, tab, nullptr, 0, -1, 0);
    TabShowAll(s, tab, context);
    return TRUE;
  }
  // The unit belongs to the document here, so the names are redrawn for the current tray without
  // changing it.
  if (message == kTabRefresh) {
    TabShowAll(s, tab, context);
    if (!s.bypass) DoConstraints(0, tab, nullptr, 0, -1, 0);
    return TRUE;
  }
  return FALSE;
}

// Built anew for each message, because the layout comes from the feature record. On this tab a
// type choice reaches the document's own type only for the tray the document started with; for
// other trays it stays in their record.
TabState TrayTabState() {
  return {{FirstLayout() ? IDD_DEFAULT_MEDIA_TYPE_TAB1 : IDD_DEFAULT_MEDIA_TYPE_2_TAB1, Edits::Trays,
           TypeAlso::MediaTypeForStartTray, TRUE},
          FALSE};
}
// On the bypass tab each type choice also becomes the document's type.
TabState BypassTabState() {
  return {{FirstLayout() ? IDD_DEFAULT_MEDIA_TYPE_TAB2 : IDD_DEFAULT_MEDIA_TYPE_2_TAB2, Edits::Bypass, TypeAlso::MediaType,
           TRUE},
          TRUE};
}

// A dialog procedure has no room for extra arguments, so these two only add their tab's state.
INT_PTR CALLBACK TrayTabProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam) {
  return TabProc(tab, message, wParam, lParam, TrayTabState());
}
INT_PTR CALLBACK BypassTabProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam) {
  return TabProc(tab, message, wParam, lParam, BypassTabState());
}

// ---- "Dlg_DefaultMediaType" ----

const DWORD kDefaultHelp[] = {1845, 1510, 1844, 1510, 3253, 1650, 3252, 1650, 3254, 1650, 0, 0};
const int kDefaultLocked[] = {1845, 3253, 3153, 0};

LONG DefaultDialogId() { return FirstLayout() ? IDD_DEFAULT_MEDIA_TYPE : IDD_DEFAULT_MEDIA_TYPE_2; }

// Creates the tab as a child dialog and lays it over the page placeholder, whose rectangle gives
// place and size. Returns null if it cannot be created, and callers have to allow for that.
HWND CreateTab(HWND dialog, PageContext* context, int templateId, DLGPROC proc) {
  HWND child = CreateDialogParamW(DialogTemplateModule(), MAKEINTRESOURCEW(templateId), dialog, proc,
                                  reinterpret_cast<LPARAM>(context));
  if (!child) return nullptr;
  RECT r{};
  if (HWND place = GetDlgItem(dialog, IDC_DefaultMediaType_PAGE)) {
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  SetWindowPos(child, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  if (g_run.theme) {
    using EnableThemeFn = HRESULT (*)(HWND, DWORD);
    // Looked up at run time, so a system without this function simply shows the tab with a plain
    // background. It needs the library that DefaultFill holds loaded while the tabs are created.
    if (auto enable = reinterpret_cast<EnableThemeFn>(GetProcAddress(g_run.theme, "EnableThemeDialogTexture")))
      enable(child, 6);
  }
  return child;
}

void ActivateTab(HWND dialog, int index) {
  HWND child = index == 1 ? g_run.bypassTab : g_run.trayTab;
  // The mode is switched before the tab is told, because activation runs the constraints. It is
  // switched even if the tab does not exist.
  SetMediaTypeDialogMode(index == 1 ? MEDIA_DIALOG_AUTO : MEDIA_DIALOG_TRAY);
  if (!child) return;
  // Sent before the window is shown, so the tab appears with its contents already up to date.
  SendMessageW(child, kTabActivate, 0, 0);
  ShowWindow(child, SW_SHOW);
  (void)dialog;
}

void DefaultHide(HWND, PageContext*) {
  g_run = MediaDialogRun{};
}

void DefaultFill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  const FeatureRecord* r = Record();
  if (!doc || !r) return;
  SetUpDeviceList(dialog, context);
  if (!r->Dlg_MediaType_DevStatus) {
    // Without the device list the tabs and buttons move up by the distance from its label to the
    // tab control.
    const int by = TopOf(dialog, IDC_DefaultMediaType_TAB) - TopOf(dialog, IDC_MediaTypeList_Tray_PARTNER);
    ShowDlgItem(dialog, IDC_MediaTypeList_Tray_PARTNER, FALSE);
    ShowDlgItem(dialog, IDC_MediaTypeList_Tray, FALSE);
    const int moved[] = {IDC_DefaultMediaType_TAB, IDC_DefaultMediaType_PAGE, IDOK, IDCANCEL, IDHELP};
    MoveUp(dialog, moved, sizeof moved / sizeof *moved, by);
  }
  // Has to precede the creation of the tabs: the tray tab changes the document's tray while it
  // starts, and a type choice is compared with this value later.
  g_run.startTray = doc->nDefaultSource;
  g_run.startMedia = doc->nMediaType;
  g_run.theme = LoadLibraryW(u"uxtheme.dll");
  const BOOL first = FirstLayout();
  g_run.trayTab = CreateTab(dialog, context, first ? IDD_DEFAULT_MEDIA_TYPE_TAB1 : IDD_DEFAULT_MEDIA_TYPE_2_TAB1, TrayTabProc);
  g_run.bypassTab =
      CreateTab(dialog, context, first ? IDD_DEFAULT_MEDIA_TYPE_TAB2 : IDD_DEFAULT_MEDIA_TYPE_2_TAB2, BypassTabProc);
  // The theme library is needed only while the tabs are created; the pointer is cleared so that
  // nothing uses it after it is freed.
  if (g_run.theme) {
    FreeLibrary(g_run.theme);
    g_run.theme = nullptr;
  }
  HWND tabs = GetDlgItem(dialog, IDC_DefaultMediaType_TAB);
  const struct {
    LPCSTR key;
    HWND child;
  } items[2] = {{"MediaTypeTab", g_run.trayTab}, {"MediaTypeAutoTab", g_run.bypassTab}};
  for (int i = 0; i < 2; ++i) {
    WCHAR text[DISP_TEXT_CHARS] = {};
    if (const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_DefaultMediaType, items[i].key))
      lstrcpynW(text, row->text, DISP_TEXT_CHARS);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // Each tab item carries its child window, which links the tab control to the dialog it stands
    // for.
    item.lParam = reinterpret_cast<LPARAM>(items[i].child);
    SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  // Only the value 1 opens the bypass tab; any other value, or a missing UI state, opens the tray
  // tab.
  const int shown = ui && ui->nDefaultMediaTypeTab == 1 ? 1 : 0;
  SendMessageW(tabs, TCM_SETCURSEL, shown, 0);
  if (g_run.trayTab) ShowWindow(g_run.trayTab, shown == 0 ? SW_SHOW : SW_HIDE);
  if (g_run.bypassTab) ShowWindow(g_run.bypassTab, shown == 1 ? SW_SHOW : SW_HIDE);
  ActivateTab(dialog, shown);
  const BOOL units = r->MediaType_WeightUnit != 0;
  if (units) {
    FillUnitCombo(dialog, doc->byWeightUnitDoc);
    SetWeightUnitLabel(r, dialog, doc->byWeightUnitDoc, IDC_MediaType_WeightUnitDoc_PARTNER2, r->WeightUnitDocList,
                       sizeof(OptionRowS144));
  }
  for (int id : {IDC_MediaType_WeightUnitDoc_PARTNER, IDC_MediaType_WeightUnitDoc, IDC_MediaType_WeightUnitDoc_PARTNER2})
    ShowDlgItem(dialog, id, units);
  if (!CanChangeDocSettings(context)) DisableAll(dialog, kDefaultLocked);
  SetDlgItemFocus(dialog, IDC_MediaTypeList_Tray);
}

HWND ShownTab(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, IDC_DefaultMediaType_TAB);
  // No selection gives -1 and so counts as the tray tab. The result is null if that tab was not
  // created.
  return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 1 ? g_run.bypassTab : g_run.trayTab;
}

// Handles only the document's weight unit. The other messages of this kind belong to the popup
// frame or go straight to the tabs.
BOOL DefaultCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  if (LOWORD(wParam) != IDC_MediaType_WeightUnitDoc || HIWORD(wParam) != CBN_SELENDOK) return FALSE;
  DocDMode* doc = GetDocDMode(context);
  HWND c = GetDlgItem(dialog, IDC_MediaType_WeightUnitDoc);
  const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
  auto* row = at >= 0 ? reinterpret_cast<const OptionEntry*>(SendMessageW(c, CB_GETITEMDATA, at, 0)) : nullptr;
  if (!doc || !row || reinterpret_cast<LRESULT>(row) == CB_ERR) return TRUE;
  const uint8_t kept = doc->byWeightUnitDoc;
  doc->byWeightUnitDoc = static_cast<uint8_t>(row->value);
  const LONG answer = DoConstraints(0, dialog, nullptr, IDC_MediaType_WeightUnitDoc, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->byWeightUnitDoc = kept;
    // The combo already shows the user's choice, so it must be set back along with the document.
    SelectCode(dialog, IDC_MediaType_WeightUnitDoc, kept);
  }
  DispHintControl(dialog, context, DefaultDialogId());
  SetWeightUnitLabel(Record(), dialog, doc->byWeightUnitDoc, IDC_MediaType_WeightUnitDoc_PARTNER2,
                     Record()->WeightUnitDocList, sizeof(OptionRowS144));
  // The tab in front has to name its weights in the new unit at once. The hidden one needs no
  // message, since activating it shows everything again.
  if (HWND child = ShownTab(dialog)) SendMessageW(child, kTabRefresh, 0, 0);
  // The device list names weights too, so it is filled again with the unit that finally holds, old
  // or new.
  FillMediaTypeListView(dialog, context, GetDlgItem(dialog, IDC_MediaTypeList_Tray), doc->byWeightUnitDoc);
  return TRUE;
}

// The two descriptors differ only in the dialog id; texts, help, locked controls and handlers are
// shared, and the handlers ask FirstLayout where the forms differ.
const PopupDescriptor kDefaultMediaType1 = {
    IDD_DEFAULT_MEDIA_TYPE, g_Disp_Dlg_DefaultMediaType, kDefaultHelp, 9820, kDefaultLocked, &g_tooltip, FALSE,
    nullptr, nullptr, nullptr, 0, DefaultHide, DefaultFill, nullptr, DefaultCommand, nullptr, nullptr,
};
const PopupDescriptor kDefaultMediaType2 = {
    IDD_DEFAULT_MEDIA_TYPE_2, g_Disp_Dlg_DefaultMediaType, kDefaultHelp, 9820, kDefaultLocked, &g_tooltip, FALSE,
    nullptr, nullptr, nullptr, 0, DefaultHide, DefaultFill, nullptr, DefaultCommand, nullptr, nullptr,
};

}  // namespace

INT_PTR CALLBACK MediaTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunMediaDialog(kMediaType, kTrayDialog, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK MediaTypeAutoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunMediaDialog(kMediaTypeAuto, kBypassDialog, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK DefaultMediaTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Chosen by the same test that picks the tab templates, so the frame and its tabs belong to the
  // same layout.
  const PopupDescriptor& popup = FirstLayout() ? kDefaultMediaType1 : kDefaultMediaType2;
  switch (message) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != IDC_DefaultMediaType_TAB) break;
      HWND tabs = GetDlgItem(dialog, IDC_DefaultMediaType_TAB);
      // Arrives while the old tab is still the selected one, which is why its child can be hidden
      // here. The change message below comes when the new tab is already selected.
      if (header->code == TCN_SELCHANGING) {
        HideSelectedTabChild(tabs);
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        ActivateTab(dialog, static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)));
        // Returns the focus to the tab control, so that the arrow keys go on switching tabs.
        SetFocus(tabs);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM:
      if (DrawDialogItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_MEASUREITEM: return MeasureDialogItem(lParam);
    case WM_DESTROY:
      SetMediaTypeDialogMode(MEDIA_DIALOG_NONE);
      // The tabs are child windows and are destroyed with the dialog, so their handles must not be
      // used again.
      g_run.trayTab = g_run.bypassTab = nullptr;
      return FALSE;
    default: break;
  }
  return RunPopupProcedure(popup, dialog, message, wParam, lParam);
}

namespace {
struct RegisterMediaDialogs {
  // Runs when the static object below is constructed, at program or module start, and makes the
  // three procedures available by name before a dialog is opened.
  RegisterMediaDialogs() {
    RegisterDialogProcedure("MediaTypeDlgProc", MediaTypeDlgProc);
    RegisterDialogProcedure("MediaTypeAutoDlgProc", MediaTypeAutoDlgProc);
    RegisterDialogProcedure("DefaultMediaTypeDlgProc", DefaultMediaTypeDlgProc);
  }
} g_registerMediaDialogs;
}  // namespace
