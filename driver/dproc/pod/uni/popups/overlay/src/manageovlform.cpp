// "Dlg_ManageOvlForm" (templates 127 and 194): the printer's forms that are not in the user's
// list, and the user's registered forms with the selected one's file name, form name and
// location. Each list-view item owns a copy of its form; OK rebuilds the sheet's list from the
// two views, and the forms only on the printer leave the list again when the dialog closes.
#include <cstring>

#include "combofillers.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "editrules.h"
#include "featurerecord.h"
#include "formstore.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "optioncombo.h"
#include "overlayinfo.h"
#include "ownerdraw.h"
#include "bitmapdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "userkey.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// The edit limits count characters and the form name's storage counts bytes. Edited writes a zero
// at index 40 of fileName and index 63 of formName, so those fields need at least 41 and 64 bytes.
constexpr int kFileChars = 40, kFormChars = 31, kFormBytes = 63;
constexpr int kDeviceIconImage = 188, kDeviceIconMask = 189;
constexpr LONG kHintList = 2516, kHintEdited = 2517;

HWND g_tooltip = nullptr;
// Chosen at WM_INITDIALOG and then passed to the device hook with each message.
LONG g_dialogId = IDD_MANAGE_OVL_FORM;
BOOL g_locationIconOff = TRUE;
// The number of locations put into the combo box; Enable needs it to know whether there is a
// choice at all.
int g_locationCount = 0;
BOOL g_filling = FALSE;  // the views or edits are being filled: their notifications stay quiet

// Pairs of a control and its help number, ended by two zeros. A list's caption and its view share
// one number.
const DWORD kHelp[] = {IDC_OvlForm_Available, 4300, IDC_OvlForm_AvailableView, 4300, IDC_OvlForm_Add, 4310,
                       IDC_OvlForm_AddAll, 4320, IDC_OvlForm_Remove, 4330, IDC_OvlForm_DrvList, 4340,
                       IDC_OvlForm_DrvListView, 4340, IDC_OvlForm_New, 4350, IDC_OvlForm_Edit, 4260,
                       IDC_OvlForm_FileName_PARTNER, 4380, IDC_OvlForm_FileName, 4380,
                       IDC_OvlForm_FormName_PARTNER, 4360, IDC_OvlForm_FormName, 4360,
                       IDC_OvlForm_Location_PARTNER, 4370, IDC_OvlForm_Location, 4370,
                       IDC_INFO_OvlForm_Location, 4370, 0, 0};

// key looks up the title in the dialog's display strings; text is the title used when that gives
// nothing.
struct Column {
  LPCSTR key;
  LPCWSTR text;
};
const Column kColumns[3] = {{"OvlForm_FileNameList", u"File Name"},
                            {"OvlForm_FormNameList", u"Overlay Name"},
                            {"OvlForm_LocationList", u"Location"}};

// pFormList is treated as a FormList only while bFormFileList is not set. Callers must be ready
// for null.
FormList* Forms(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui && !ui->bFormFileList ? static_cast<FormList*>(ui->pFormList) : nullptr;
}

HWND View(HWND dialog, int id) { return GetDlgItem(dialog, id); }

int Count(HWND dialog, int id) { return static_cast<int>(SendMessageW(View(dialog, id), LVM_GETITEMCOUNT, 0, 0)); }

int Selected(HWND dialog, int id) {
  return static_cast<int>(SendMessageW(View(dialog, id), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The entry returned is the view's own copy and not the one in the sheet's list. It stays valid
// only until its item is deleted, so code that deletes the item copies the entry first.
FormListEntry* EntryOf(HWND dialog, int id, int index) {
  if (index < 0) return nullptr;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!SendMessageW(View(dialog, id), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<FormListEntry*>(item.lParam);
}

// Changes selection and focus together. An index of -1 applies to the whole view, which Deselect
// relies on.
void SetSelected(HWND dialog, int id, int index, BOOL selected) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageW(View(dialog, id), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
  if (selected) SendMessageW(View(dialog, id), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// Clears the whole view quietly. It leaves g_filling FALSE, so it must not be called inside a
// stretch that still needs the flag set.
void Deselect(HWND dialog, int id) {
  g_filling = TRUE;
  SetSelected(dialog, id, -1, FALSE);
  g_filling = FALSE;
}

void LocationName(LONG location, LPWSTR text, int chars) {
  // Emptied first, so a location without a name shows as a blank cell.
  text[0] = 0;
  GetOverlayFormLocationName(DialogRecord(), location, text, static_cast<DWORD>(chars));
}

void SetCell(HWND dialog, int id, int row, int column, LPCWSTR text) {
  LVITEMW sub{};
  sub.iSubItem = column;
  // The item structure has no const text pointer, but setting a text only reads it.
  sub.pszText = const_cast<LPWSTR>(text);
  SendMessageW(View(dialog, id), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

// Appends a copy of the entry with its three texts; the index, or -1 when memory is short.
int Append(HWND dialog, int id, const FormListEntry& entry) {
  auto* copy = static_cast<FormListEntry*>(LocalAlloc(LPTR, sizeof(FormListEntry)));
  if (!copy) return -1;
  *copy = entry;
  // The copy stands outside the sheet's list, so it must not keep links to its neighbours there.
  copy->prev = copy->next = nullptr;
  WCHAR file[kFileChars + 2] = {}, form[kFormBytes + 2] = {}, location[64] = {};
  MultiByteToWideChar(CP_ACP, 0, entry.fileName, -1, file, kFileChars + 1);
  MultiByteToWideChar(CP_ACP, 0, entry.formName, -1, form, kFormBytes + 1);
  LocationName(entry.location, location, 64);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = Count(dialog, id);
  item.pszText = file;
  // From here the item owns the copy, and Notify frees it on LVN_DELETEITEM.
  item.lParam = reinterpret_cast<LPARAM>(copy);
  const int at = static_cast<int>(SendMessageW(View(dialog, id), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) {
    // An item that was never inserted sends no LVN_DELETEITEM, so the copy has to be freed here.
    LocalFree(copy);
    return -1;
  }
  SetCell(dialog, id, at, 1, form);
  SetCell(dialog, id, at, 2, location);
  return at;
}

// Measures with the view's own font, since a fresh device context has the system font selected.
// The result is 0 when no context is available.
int TextWidth(HWND view, LPCWSTR text) {
  HDC dc = GetDC(view);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(view, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(view, dc);
  return size.cx;
}

// Falls back to 0 when the view has no header or the header reports no margin.
int HeaderMargin(HWND view) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
  const LRESULT margin = header ? SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0) : 0;
  return static_cast<int>(margin > 0 ? margin : 0);
}

// Fits the file name and form name columns to their widest cell. The location column keeps the
// width that Initialise took from its title.
void SizeColumns(HWND dialog, int id) {
  HWND view = View(dialog, id);
  const int margin = HeaderMargin(view);
  for (int c = 0; c < 2; ++c) {
    int widest = 0;
    for (int i = 0; i < Count(dialog, id); ++i) {
      WCHAR text[kFormBytes + 2] = {};
      LVITEMW sub{};
      sub.iSubItem = c;
      sub.pszText = text;
      sub.cchTextMax = ARRAYSIZE(text);
      SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
      const int w = TextWidth(view, text);
      if (w > widest) widest = w;
    }
    // The extra 16 pixels hold the icon DrawFormRow puts before the file name. With a widest text
    // of 80 and a margin of 6 the columns become 102 and 86 pixels; short ones are raised to 50.
    int width = widest + margin + (c == 0 ? 16 : 0);
    if (width < 50) width = 50;
    SendMessageW(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), width);
  }
}

// Rebuilds both views from the sheet's list. g_filling is set throughout, so selection changes and
// the emptied edits are not taken for the user's input.
void Fill(HWND dialog, const PageContext* context) {
  g_filling = TRUE;
  for (int id : {IDC_OvlForm_AvailableView, IDC_OvlForm_DrvListView}) {
    SendMessageW(View(dialog, id), WM_SETREDRAW, FALSE, 0);
    // Notify handles the deletions even while g_filling is set, so the old copies are freed.
    SendMessageW(View(dialog, id), LVM_DELETEALLITEMS, 0, 0);
  }
  for (const FormListEntry* e = Forms(context) ? GetFormListHead(Forms(context)) : nullptr; e; e = e->next) {
    // A form that is neither registered nor on the device appears in no view, so it also drops out
    // of the sheet's list when OK rebuilds that list from the views.
    if (!e->registered && !e->onDevice) continue;
    // Registered decides: a form that is also on the device goes to the user's view and not to the
    // available one.
    Append(dialog, e->registered ? IDC_OvlForm_DrvListView : IDC_OvlForm_AvailableView, *e);
  }
  SetDlgItemTextW(dialog, IDC_OvlForm_FileName, u"");
  SetDlgItemTextW(dialog, IDC_OvlForm_FormName, u"");
  for (int id : {IDC_OvlForm_AvailableView, IDC_OvlForm_DrvListView}) {
    SizeColumns(dialog, id);
    SendMessageW(View(dialog, id), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(View(dialog, id), nullptr, TRUE);
  }
  g_filling = FALSE;
}

// ---- checking and enabling ----

void EditText(HWND dialog, int id, int chars, LPWSTR text) {
  // text needs room for chars + 1 characters, as the terminator comes on top of the limit.
  text[0] = 0;
  GetDlgItemTextW(dialog, id, text, chars + 1);
}

// Checks the selected registered form against the forms in both views. The file name is read from
// the edit and the location from the item's entry. With nothing selected there is nothing to
// object to, so the answer is TRUE.
BOOL SelectedFormValid(HWND dialog) {
  const int selected = Selected(dialog, IDC_OvlForm_DrvListView);
  if (selected < 0) return TRUE;
  WCHAR file[kFileChars + 1], location[64];
  EditText(dialog, IDC_OvlForm_FileName, kFileChars, file);
  const FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_DrvListView, selected);
  LocationName(entry ? entry->location : 0, location, 64);
  const int others = Count(dialog, IDC_OvlForm_DrvListView) + Count(dialog, IDC_OvlForm_AvailableView);
  ManagedFormName* list = static_cast<ManagedFormName*>(LocalAlloc(LPTR, sizeof(ManagedFormName) * (others + 1)));
  // Each form gets two texts of 64 characters, the file name and the location name, hence 128
  // characters a form. list only points into this block, so both must live until the check is
  // done.
  WCHAR(*texts)[2][64] = static_cast<WCHAR(*)[2][64]>(LocalAlloc(LPTR, sizeof(WCHAR) * 128 * (others + 1)));
  int n = 0;
  for (int id : {IDC_OvlForm_DrvListView, IDC_OvlForm_AvailableView})
    for (int i = 0; list && texts && i < Count(dialog, id); ++i) {
      // The selected form is left out, or it would clash with itself.
      if (id == IDC_OvlForm_DrvListView && i == selected) continue;
      const FormListEntry* other = EntryOf(dialog, id, i);
      if (!other) continue;
      // The block starts zeroed and at most 63 characters are written, so the text stays
      // terminated.
      MultiByteToWideChar(CP_ACP, 0, other->fileName, -1, texts[n][0], 63);
      LocationName(other->location, texts[n][1], 64);
      list[n] = {texts[n][0], texts[n][1]};
      ++n;
    }
  const FeatureRecord* record = DialogRecord();
  // When memory ran short n is 0, and the check covers only the name itself and not the
  // duplicates.
  const BOOL valid = IsManagedFormValid({file, location}, list, n, record && record->PrinterOverlay_FileName == 2);
  if (list) LocalFree(list);
  if (texts) LocalFree(texts);
  return valid;
}

// Sets each control from the present selections and counts. Validate relies on it to narrow what
// it has just enabled in bulk.
void Enable(HWND dialog, PageContext*) {
  const int registered = Selected(dialog, IDC_OvlForm_DrvListView);
  const FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_DrvListView, registered);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_Add, Selected(dialog, IDC_OvlForm_AvailableView) >= 0);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_AddAll, Count(dialog, IDC_OvlForm_AvailableView) > 0);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_Remove, registered >= 0);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_New, TRUE);
  // A form that is on the device keeps its file name and location; only its form name can be
  // edited.
  const BOOL editable = entry && !entry->onDevice;
  EnableDlgItemIfShown(dialog, IDC_OvlForm_FileName_PARTNER, editable);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_FileName, editable);
  // Unfolded, this asks for an editable form, g_locationIconOff set and at least two locations.
  // With a single location the combo box stays disabled, as there is nothing to choose.
  const BOOL location = editable && !(!g_locationIconOff || g_locationCount < 2);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_Location_PARTNER, location);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_Location, location);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_FormName_PARTNER, registered >= 0);
  EnableDlgItemIfShown(dialog, IDC_OvlForm_FormName, registered >= 0);
}

// Add, Add All, Remove, New, OK and both views work only while the selected form is valid.
void Validate(HWND dialog, PageContext* context) {
  // An invalid form blocks the views as well, so the user cannot select another row and leave it
  // behind. The edits are not touched, so the name can be corrected, and Cancel stays available.
  const BOOL valid = SelectedFormValid(dialog);
  for (int id : {IDC_OvlForm_Add, IDC_OvlForm_AddAll, IDC_OvlForm_Remove, IDC_OvlForm_New, IDOK,
                 IDC_OvlForm_AvailableView, IDC_OvlForm_DrvListView})
    EnableDlgItemIfShown(dialog, id, valid);
  // Must follow the loop, which also enables buttons such as Add when nothing is selected; Enable
  // then sets them by the real state.
  if (valid) Enable(dialog, context);
  DispHintControl(dialog, context, kHintEdited);
}

// ---- start ----

void Initialise(HWND dialog, PageContext* context) {
  // Reset before the combo box is filled, so the dialog starts on the location with value 0 and
  // New gives that value to its forms.
  if (DocDMode* doc = GetDocDMode(context)) doc->dwOvlSrcType = 0;
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  g_locationIconOff = IsInfoIconOff(nullptr, IDC_INFO_OvlForm_Location);
  for (int id : {IDC_OvlForm_AvailableView, IDC_OvlForm_DrvListView}) {
    HWND view = View(dialog, id);
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    // Without HDS_BUTTONS the header cells do not act as buttons; this dialog has no sorting by
    // column.
    if (header) SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    const int margin = HeaderMargin(view);
    for (int c = 0; c < 3; ++c) {
      WCHAR title[DISP_TEXT_CHARS + 1];
      // The built-in title goes in first and is replaced only when the lookup succeeds with a text
      // that is not empty.
      lstrcpynW(title, kColumns[c].text, DISP_TEXT_CHARS + 1);
      WCHAR own[DISP_TEXT_CHARS + 1] = {};
      if (GetDispStringByKey(g_Disp_Dlg_ManageOvlForm, kColumns[c].key, own, DISP_TEXT_CHARS + 1) && own[0])
        lstrcpynW(title, own, DISP_TEXT_CHARS + 1);
      LVCOLUMNW column{};
      column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      column.fmt = LVCFMT_LEFT;
      // Only the location column keeps this width, because Fill calls SizeColumns for the other
      // two.
      column.cx = TextWidth(view, title) + 2 * margin;
      column.pszText = title;
      column.iSubItem = c;
      SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
  }
  SendDlgItemMessageW(dialog, IDC_OvlForm_FileName, EM_LIMITTEXT, kFileChars, 0);
  // Limits typing only. A name set by the program may be longer, which is why the buffers
  // elsewhere allow kFormBytes.
  SendDlgItemMessageW(dialog, IDC_OvlForm_FormName, EM_LIMITTEXT, kFormChars, 0);
  WCHAR printer[MAX_PATH] = {};
  HANDLE handle = GetSheetPrinterHandle(context);
  if (handle && handle != INVALID_HANDLE_VALUE) GetPrinterNameOfHandle(handle, printer, MAX_PATH);
  // Must come before Fill, which shows whatever the sheet's list holds at that moment. printer
  // stays empty when there is no usable handle.
  if (FormList* forms = Forms(context)) RefreshFormListFromDevice(forms, printer, DefaultFormDeviceSource());
  Fill(dialog, context);
  g_locationCount = 0;
  SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_RESETCONTENT, 0, 0);
  const FeatureRecord* record = DialogRecord();
  // The row with an empty key ends the list; a missing record leaves the combo box empty.
  for (const OptionRowS272* row = record ? record->OvlForm_LocationList : nullptr; row && row->head.key[0]; ++row) {
    const LRESULT at = SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
    // The location's value travels as item data, so later code finds a row by value and need not
    // rely on its position.
    if (at >= 0) SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETITEMDATA, static_cast<WPARAM>(at), row->head.value);
    ++g_locationCount;
  }
  SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETITEMHEIGHT, 0, 16);
  const DocDMode* doc = GetDocDMode(context);
  // Cleared first, so a value that matches no row leaves the box without a selection.
  SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  for (int i = 0; doc && i < g_locationCount; ++i)
    if (SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
        static_cast<LRESULT>(doc->dwOvlSrcType))
      SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  Enable(dialog, context);
  DispHintControl(dialog, context, kHintList);
}

// Selects the row whose item data equals the location, or none when there is no match. It ends
// with g_filling FALSE, so callers use it outside their own quiet stretches.
void SelectLocation(HWND dialog, LONG location) {
  if (g_locationCount <= 0) return;
  g_filling = TRUE;
  SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  for (int i = 0; i < g_locationCount; ++i)
    if (SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == location)
      SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  g_filling = FALSE;
}

// ---- the buttons ----

// Moves item `index` of the available view to the end of the registered one; FALSE when memory
// is short (nothing moved).
BOOL MoveToRegistered(HWND dialog, int index) {
  FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_AvailableView, index);
  if (!entry) return FALSE;
  // Copied to the stack so the source entry stays as it was should the append fail; only the copy
  // is marked registered.
  FormListEntry copy = *entry;
  copy.registered = 1;
  g_filling = TRUE;
  const int at = Append(dialog, IDC_OvlForm_DrvListView, copy);
  // The old item goes only after the new one exists, so a form is never lost when memory is short.
  if (at >= 0) SendMessageW(View(dialog, IDC_OvlForm_AvailableView), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  g_filling = FALSE;
  if (at < 0) return FALSE;
  // Done after g_filling is cleared, so that Notify loads the moved form into the edits.
  SetSelected(dialog, IDC_OvlForm_DrvListView, at, TRUE);
  return TRUE;
}

void Add(HWND dialog, PageContext* context) {
  // Clears the old selection, so the form being moved ends up as the selected registered one.
  Deselect(dialog, IDC_OvlForm_DrvListView);
  const int index = Selected(dialog, IDC_OvlForm_AvailableView);
  if (index >= 0 && MoveToRegistered(dialog, index)) {
    SizeColumns(dialog, IDC_OvlForm_DrvListView);
    const int left = Count(dialog, IDC_OvlForm_AvailableView);
    if (left == 0) {
      // The view is empty now and Enable is about to disable Add, so the focus moves to a button
      // that stays usable.
      SetDlgItemFocus(dialog, IDOK);
    } else {
      SetDlgItemFocus(dialog, IDC_OvlForm_AvailableView);
      // Selects the form that moved up into the gap, or the new last one: after taking index 3 of
      // four forms, three are left and index 2 is selected.
      SetSelected(dialog, IDC_OvlForm_AvailableView, index < left ? index : left - 1, TRUE);
    }
  }
  Enable(dialog, context);
}

void AddAll(HWND dialog, PageContext* context) {
  Deselect(dialog, IDC_OvlForm_DrvListView);
  // Takes index 0 each time, since the remaining forms move up after each deletion.
  // MoveToRegistered selects each form it moves, so the previous one is deselected first and the
  // last one stays selected.
  while (Count(dialog, IDC_OvlForm_AvailableView) > 0) {
    Deselect(dialog, IDC_OvlForm_DrvListView);
    // The count does not fall when a move fails, so going on would loop forever.
    if (!MoveToRegistered(dialog, 0)) break;
  }
  SizeColumns(dialog, IDC_OvlForm_DrvListView);
  Enable(dialog, context);
}

// A form that is on the device returns to the available view, while one known only to the user's
// list is dropped. Nothing changes until the user answers Yes.
void Remove(HWND dialog, PageContext* context) {
  Deselect(dialog, IDC_OvlForm_AvailableView);
  const int index = Selected(dialog, IDC_OvlForm_DrvListView);
  FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_DrvListView, index);
  if (!entry) return;
  WCHAR file[kFileChars + 1], form[kFormChars + 1];
  EditText(dialog, IDC_OvlForm_FileName, kFileChars, file);
  EditText(dialog, IDC_OvlForm_FormName, kFormChars, form);
  if (ShowTableMessageBoxStr(dialog, 5, 6, 310, MB_YESNO | MB_ICONQUESTION, file, form) != IDYES) return;
  // Copied because deleting the item frees the entry.
  FormListEntry copy = *entry;
  g_filling = TRUE;
  int back = -1;
  if (copy.onDevice) {
    copy.registered = 0;
    back = Append(dialog, IDC_OvlForm_AvailableView, copy);
  }
  // A device form leaves the registered view only when its copy arrived in the other one; if the
  // append failed it stays registered.
  if (!copy.onDevice || back >= 0) SendMessageW(View(dialog, IDC_OvlForm_DrvListView), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  // Cleared while g_filling is set, otherwise the change would reach Edited and blank the names of
  // the form selected at that point.
  SetDlgItemTextW(dialog, IDC_OvlForm_FileName, u"");
  SetDlgItemTextW(dialog, IDC_OvlForm_FormName, u"");
  g_filling = FALSE;
  if (back >= 0) {
    SetSelected(dialog, IDC_OvlForm_AvailableView, back, TRUE);
    SizeColumns(dialog, IDC_OvlForm_AvailableView);
  }
  const int left = Count(dialog, IDC_OvlForm_DrvListView);
  if (left == 0) {
    SetDlgItemFocus(dialog, IDOK);
  } else {
    SetDlgItemFocus(dialog, IDC_OvlForm_DrvListView);
    // The returned form was selected above. As long as registered forms remain the selection
    // belongs to one of them, so it is taken away again; with none left the returned form stays
    // selected.
    if (back >= 0) Deselect(dialog, IDC_OvlForm_AvailableView);
    // Picks the form now at the same index, or the last one. Notify fills the edits from it.
    SetSelected(dialog, IDC_OvlForm_DrvListView, index < left ? index : left - 1, TRUE);
  }
  Enable(dialog, context);
}

// Adds an empty registered form at the end and leaves the user in its file name field. onDevice is
// 0, so the file name can be edited.
void New(HWND dialog, PageContext* context) {
  Deselect(dialog, IDC_OvlForm_AvailableView);
  FormListEntry entry{};
  entry.registered = 1;
  const DocDMode* doc = GetDocDMode(context);
  entry.location = doc ? static_cast<LONG>(doc->dwOvlSrcType) : 0;
  g_filling = TRUE;
  const int at = Append(dialog, IDC_OvlForm_DrvListView, entry);
  g_filling = FALSE;
  if (at < 0) return;
  // Selected only after the quiet stretch, so that Notify loads the empty names into the edits.
  Deselect(dialog, IDC_OvlForm_DrvListView);
  SetSelected(dialog, IDC_OvlForm_DrvListView, at, TRUE);
  SelectLocation(dialog, entry.location);
  // An empty file name is invalid, so OK, the buttons and both views stay disabled until a name
  // has been typed.
  Validate(dialog, context);
  SetDlgItemFocus(dialog, IDC_OvlForm_FileName);
  DispHintControl(dialog, context, kHintEdited);
}

void Ok(HWND dialog, PageContext* context) {
  // Empties the sheet's list and builds it again from the items, so edits reach the sheet only
  // here and Cancel discards them. Without a list the dialog just closes.
  FormList* forms = Forms(context);
  if (forms) {
    while (FormListEntry* head = GetFormListHead(forms)) RemoveFormListEntry(forms, head);
    // The available forms are added first and the registered ones after them, each in view order.
    for (int id : {IDC_OvlForm_AvailableView, IDC_OvlForm_DrvListView})
      for (int i = 0; i < Count(dialog, id); ++i) {
        const FormListEntry* item = EntryOf(dialog, id, i);
        if (!item) continue;
        FormListEntry* added = AddFormListEntry(forms, item->fileName, item->location);
        if (!added) continue;
        // AddFormListEntry receives only the file name and location; the remaining fields are
        // carried over one by one.
        std::memcpy(added->formName, item->formName, sizeof added->formName);
        added->onDevice = item->onDevice;
        added->registered = item->registered;
        added->location = item->location;
      }
  }
  EndDialog(dialog, IDOK);
}

// A change of the selected registered form's file name, form name or location.
void Edited(HWND dialog, PageContext* context, int control) {
  // An edit concerns the registered form alone, so no available form stays selected beside it.
  Deselect(dialog, IDC_OvlForm_AvailableView);
  const int index = Selected(dialog, IDC_OvlForm_DrvListView);
  FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_DrvListView, index);
  if (entry) {
    if (control == IDC_OvlForm_FileName || control == IDC_OvlForm_FormName) {
      const bool file = control == IDC_OvlForm_FileName;
      WCHAR text[kFormBytes + 1];
      // The form name is read up to kFormBytes, beyond the typing limit, so a longer name loaded
      // from the entry is not cut when it is edited.
      EditText(dialog, control, file ? kFileChars : kFormBytes, text);
      SetCell(dialog, IDC_OvlForm_DrvListView, index, file ? 0 : 1, text);
      CHAR* to = file ? entry->fileName : entry->formName;
      const int bytes = file ? kFileChars : kFormBytes;
      // Clears the whole field, so a shorter name leaves no tail of the old one in the bytes Ok
      // copies later.
      std::memset(to, 0, static_cast<size_t>(bytes) + 1);
      // The limit is in bytes: in a double-byte code page 31 typed characters take up to 62 bytes,
      // and the terminator makes 63.
      WideCharToMultiByte(CP_ACP, 0, text, -1, to, bytes, nullptr, nullptr);
      to[bytes] = 0;
    } else {
      const LRESULT at = SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives a negative value when nothing is chosen; the entry then keeps its
      // location.
      if (at >= 0) {
        entry->location = static_cast<LONG>(SendDlgItemMessageW(dialog, IDC_OvlForm_Location, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
        WCHAR name[64];
        LocationName(entry->location, name, 64);
        SetCell(dialog, IDC_OvlForm_DrvListView, index, 2, name);
      }
    }
  }
  // Runs after the entry is updated, because SelectedFormValid takes the location from there.
  Validate(dialog, context);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_OvlForm_FileName || id == IDC_OvlForm_FormName) {
    // EN_UPDATE arrives before EN_CHANGE, so the text is already filtered when Edited stores it.
    if (code == EN_UPDATE && !g_filling)
      FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, id == IDC_OvlForm_FileName ? kFileChars : kFormBytes);
    // Without the flag, filling the edits from a newly selected row would count as typing and
    // write the text back.
    if (code == EN_CHANGE && !g_filling) Edited(dialog, context, id);
    return TRUE;
  }
  if (id == IDC_OvlForm_Location && code == CBN_SELENDOK) {
    if (!g_filling) Edited(dialog, context, id);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_OvlForm_Add: Add(dialog, context); return TRUE;
    case IDC_OvlForm_AddAll: AddAll(dialog, context); return TRUE;
    case IDC_OvlForm_Remove: Remove(dialog, context); return TRUE;
    case IDC_OvlForm_New: New(dialog, context); return TRUE;
    default: return FALSE;
  }
}

// Handles both views: it frees the copies of deleted items and follows selection changes into the
// edits and buttons.
BOOL Notify(HWND dialog, PageContext* context, const NMHDR* header) {
  if (header->idFrom != IDC_OvlForm_AvailableView && header->idFrom != IDC_OvlForm_DrvListView) return FALSE;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Tested before g_filling, since Fill, MoveToRegistered and Remove delete items while the flag
  // is set and their copies still have to be freed.
  if (header->code == LVN_DELETEITEM) {
    if (change->lParam) LocalFree(reinterpret_cast<HLOCAL>(change->lParam));
    return TRUE;
  }
  if (header->code != LVN_ITEMCHANGED || g_filling) return FALSE;
  // Reacts only when a row goes from unselected to selected, so a mere focus change does not
  // reload the edits.
  if (header->idFrom == IDC_OvlForm_DrvListView && (change->uNewState & LVIS_SELECTED) &&
      !(change->uOldState & LVIS_SELECTED)) {
    const FormListEntry* entry = EntryOf(dialog, IDC_OvlForm_DrvListView, change->iItem);
    if (entry) {
      WCHAR file[kFileChars + 2] = {}, form[kFormBytes + 2] = {};
      MultiByteToWideChar(CP_ACP, 0, entry->fileName, -1, file, kFileChars + 1);
      MultiByteToWideChar(CP_ACP, 0, entry->formName, -1, form, kFormBytes + 1);
      g_filling = TRUE;
      SetDlgItemTextW(dialog, IDC_OvlForm_FileName, file);
      SetDlgItemTextW(dialog, IDC_OvlForm_FormName, form);
      g_filling = FALSE;
      // Called after g_filling is cleared because it sets and clears the flag itself.
      SelectLocation(dialog, entry->location);
    }
  }
  // Runs for both views and for deselection too, so the buttons follow every change that is not
  // quiet.
  Enable(dialog, context);
  return FALSE;
}

void DrawFormRow(HWND dialog, const DRAWITEMSTRUCT* item) {
  HWND view = item->hwndItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // Validate disables the views while the selected form is invalid, and the rows are then drawn in
  // the inactive colours.
  const bool enabled = IsWindowEnabled(view) != FALSE;
  // System colour brushes belong to the system, so this one is not deleted, unlike the bitmaps
  // below.
  HBRUSH brush = GetSysColorBrush(selected ? (enabled ? COLOR_HIGHLIGHT : COLOR_INACTIVECAPTION)
                                           : (enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  FillRect(item->hDC, &item->rcItem, brush);
  const FormListEntry* entry = EntryOf(dialog, static_cast<int>(item->CtlID), static_cast<int>(item->itemID));
  // The available view marks all its forms with the device icon; the registered view marks only
  // those that are also on the device.
  if (entry && (item->CtlID == IDC_OvlForm_AvailableView || entry->onDevice)) {
    HINSTANCE pictures = GetImgResInst();
    HBITMAP image = pictures ? LoadBitmapW(pictures, MAKEINTRESOURCEW(kDeviceIconImage)) : nullptr;
    HBITMAP mask = pictures ? LoadBitmapW(pictures, MAKEINTRESOURCEW(kDeviceIconMask)) : nullptr;
    if (image) DrawMaskedBitmap(item->hDC, item->rcItem.left, item->rcItem.top, image, mask, 0, 0, 16, 16);
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
  const COLORREF oldText =
      SetTextColor(item->hDC, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  // A quarter of the horizontal base unit is one dialog unit: with a base of 8 the text is inset
  // by 2 pixels.
  const int quarter = LOWORD(GetDialogBaseUnits()) / 4;
  LONG left = item->rcItem.left;
  for (int c = 0; c < 3; ++c) {
    const LONG width = static_cast<LONG>(SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    WCHAR text[kFormBytes + 2] = {};
    LVITEMW sub{};
    sub.iSubItem = c;
    sub.pszText = text;
    sub.cchTextMax = ARRAYSIZE(text);
    SendMessageW(view, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&sub));
    // The first column also skips the 16 pixel icon whether or not one was drawn, so the file
    // names line up. With an inset of 2 they begin at 18.
    RECT cell{left + (c == 0 ? 16 : 0) + quarter, item->rcItem.top, left + width, item->rcItem.bottom};
    DrawTextW(item->hDC, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    left += width;
  }
  SetBkMode(item->hDC, oldMode);
  SetTextColor(item->hDC, oldText);
  if ((item->itemState & ODS_FOCUS) && GetFocus() == view) DrawFocusRect(item->hDC, &item->rcItem);
}

// Routes each owner-drawn control to its painter; FALSE tells the caller that the control is not
// one of these.
BOOL Draw(HWND dialog, PageContext*, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_OvlForm_AvailableView:
    case IDC_OvlForm_DrvListView: DrawFormRow(dialog, item); return TRUE;
    case IDC_HINT_IMAGE: DrawItemCenteredBitmap(nullptr, item); return TRUE;
    case IDC_OvlForm_Location: DrawOwnerDrawIconItem(item); return TRUE;
    default: return FALSE;
  }
}

// Filled by position, so the order must match PopupDescriptor. The first field is 0 because this
// dialog has two templates, told apart at run time through g_dialogId.
const PopupDescriptor kManageOvlForm = {
    0, g_Disp_Dlg_ManageOvlForm, kHelp, 4190, nullptr, &g_tooltip, TRUE, nullptr, nullptr, nullptr, 0,
    nullptr, nullptr, Enable, Command, nullptr, nullptr, Notify, Draw, 16, Initialise, TRUE, nullptr,
};

}  // namespace

// A form needs a file name, and no other form may have the same name in the same location. File
// names are compared without regard to case, locations exactly, and a null location counts as
// empty. "LOGO" and "logo" clash in one location but not in two different ones.
BOOL IsManagedFormValid(const ManagedFormName& form, const ManagedFormName* others, int count, BOOL shortNames) {
  if (!form.fileName || !form.fileName[0]) return FALSE;
  for (int i = 0; others && i < count; ++i)
    if (others[i].fileName && lstrcmpiW(others[i].fileName, form.fileName) == 0 &&
        lstrcmpW(others[i].location ? others[i].location : u"", form.location ? form.location : u"") == 0)
      return FALSE;
  // The short-name rule applies only when the caller asks for it; otherwise a name that passed the
  // loop is accepted.
  return !shortNames || IsValidShortFileName(form.fileName) ? TRUE : FALSE;
}

INT_PTR CALLBACK ManageOvlFormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Decided before the hook below, which needs the id of the template in use.
    const FeatureRecord* record = DialogRecord();
    g_dialogId = record && record->PrinterOverlay_MgrType == 2 ? IDD_MANAGE_OVL_FORM_2 : IDD_MANAGE_OVL_FORM;
  }
  INT_PTR answer = 0;
  // When the hook has answered a message, neither the code below nor the common frame sees it.
  if (RunPopupDeviceHook(g_dialogId, dialog, message, wParam, lParam, &answer)) return answer;
  // A fixed-height owner-drawn list view asks for its row height while it is being created, before
  // WM_INITDIALOG, so the answer uses no page context. 16 is also the height of the icon in
  // DrawFormRow.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item && (item->CtlID == IDC_OvlForm_AvailableView || item->CtlID == IDC_OvlForm_DrvListView)) {
      item->itemHeight = 16;
      return TRUE;
    }
  }
  if (message == WM_DESTROY) {
    auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Runs for OK and Cancel alike. It must come after Ok, which has put the device's forms back
    // into the list; EndDialog leads here only once Ok has rebuilt it.
    if (FormList* forms = context ? Forms(context) : nullptr) PruneDeviceOnlyForms(forms);
  }
  return RunPopupFrame(kManageOvlForm, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the static object makes the procedure known by name when the module's statics
// are initialised.
struct RegisterManageOvlForm {
  RegisterManageOvlForm() { RegisterDialogProcedure("ManageOvlFormDlgProc", ManageOvlFormDlgProc); }
} g_registerManageOvlForm;
}  // namespace
