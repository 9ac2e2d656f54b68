// "Dlg_OverlayInfo": one procedure for the form-file layouts 119 (details as text) and 212 (a
// second form for the other pages, details as a table) and the printer-form layout 195. The
// list boxes hold the sheet's list entries as item data, so an index of 1326 is the position the
// private block stores. Browse, Delete and Manage save the lists at once; Cancel after them
// keeps the lists and gives back only the three page settings.
#include "overlayinfo.h"

#include <cstring>

#include "bitmapdraw.h"
#include "combofillers.h"
#include "commonpagehook.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "formfiledialog.h"
#include "formstore.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "paperrow.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "stamplists.h"
#include "userkey.h"
#include "userregistry.h"
#include "winformat.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// The device hook is asked under 119 for both form-file layouts and under 195 for the printer one,
// so layout 212 shares the hook of 119. The popup frame gets the real template number instead.
constexpr LONG kHostDialogId = 119, kPrinterDialogId = 195;
// Resource numbers of the picture and its mask. The drawing code takes the part at offset 0 for a
// shared form and the part at offset 16 for the others.
constexpr int kSharedIconImage = 482, kSharedIconMask = 483;
constexpr int kIconSize = 16;

// The popup frame gets the address of this handle through the descriptor, and Constraints passes
// the handle on.
HWND g_tooltip = nullptr;
// Set at WM_INITDIALOG from the controls the dialog holds and read by Host() and TwoForms() from
// then on. It belongs to the module and not to a window, so the code counts on one such dialog at
// a time.
int g_template = 0;
// The block at the start, for Cancel: the form management dialog it opens takes the sheet's backup.
DocDMode g_backup;  // the template the launcher chose: 119, 212 or 195

// True for 119 and 212. This also decides the type behind the item data of the list boxes:
// FormFileEntry when true, FormListEntry when false. A cast that does not follow this test reads
// the wrong structure.
bool Host() { return g_template != IDD_OVERLAY_INFO_PRINTER; }
bool TwoForms() { return g_template == IDD_OVERLAY_INFO_2; }

// A text looked up by key in the dialog's display strings, with a built-in English text for when
// the lookup gives nothing.
struct Label {
  LPCSTR key;
  LPCWSTR text;
};
// Indexed by the same OVLDETAIL row number that GetOverlayFormDetail takes, so the order here must
// follow those constants or labels and values no longer match.
const Label kDetailLabels[OVLDETAIL_COUNT] = {
    {"OvlInfo_FormName", u"Overlay Name:"}, {"OvlInfo_FileName", u"File Name:"}, {"OvlInfo_Folder", u"Folder:"},
    {"OvlInfo_Paper", u"Paper Size:"},      {"OvlInfo_Orientation", u"Orientation:"},
};
const Label kFirstPageLabel = {"OvlInfo_FirstPage", u"FirstPage"};
const Label kOtherPagesLabel = {"OvlInfo_OtherPages", u"OtherPages"};

// Writes the built-in text first and replaces it only when the lookup succeeds with a non-empty
// string, so the result is usable in either case.
void LabelText(const Label& label, LPWSTR text, int chars) {
  lstrcpynW(text, label.text, chars);
  WCHAR own[DISP_TEXT_CHARS + 1] = {};
  if (GetDispStringByKey(g_Disp_Dlg_OverlayInfo, label.key, own, DISP_TEXT_CHARS + 1) && own[0])
    lstrcpynW(text, own, chars);
}

// Pairs of a control id and its help number, closed by the pair 0, 0. Several controls may share a
// number, as the pages combo and its label do with 4030.
const DWORD kHelp[] = {IDC_Ovl_SelectForm, 4052, IDC_Overlay_op, 4053, IDC_Ovl_OtherPages_PARTNER, 4054,
                       IDC_Ovl_PrintMethod, 4022, IDC_OvlInfo_Info, 4100, IDC_OvlInfo_TEXT, 4100,
                       IDC_OvlInfo_TABLE, 4101, IDC_OvlInfo_PREVIOUS, 4110, IDC_OvlInfo_NEXT, 4120,
                       IDC_Ovl_Browse, 4060, IDC_Ovl_Del, 4070, IDC_Ovl_Pages_PARTNER, 4030, IDC_Ovl_Pages, 4030,
                       IDC_Ovl_Placement_PARTNER, 4040, IDC_Ovl_Placement, 4040, IDC_DEFAULT, 4130,
                       IDC_Ovl_ManageForm, 4142, IDC_Ovl_Download, 4144, IDC_Ovl_OtherPages, 4150, 0, 0};
// The controls Enable switches off when the document settings may not be changed. The loop there
// stops at the 0, so new ids go before it.
const int kLocked[] = {IDC_Ovl_SelectForm, IDC_Overlay_op, IDC_OvlInfo_Info, IDC_OvlInfo_TEXT, IDC_OvlInfo_PREVIOUS,
                       IDC_OvlInfo_NEXT, IDC_Ovl_Del, IDC_Ovl_Browse, IDC_Ovl_PrintMethod, IDC_Ovl_Pages_PARTNER,
                       IDC_Ovl_Pages, IDC_Ovl_Placement_PARTNER, IDC_Ovl_Placement, IDC_DEFAULT, 0};

// ---- the sheet's lists and chosen forms ----

SheetUiState* Ui(const PageContext* context) { return GetSheetUiState(context); }
// pFormList is untyped and bFormFileList says what it points to. Files and Forms test the flag in
// opposite ways, so for one sheet at most one of them answers a list, and code for the wrong
// layout gets null and not a misread structure.
FormFileList* Files(const PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui && ui->bFormFileList ? static_cast<FormFileList*>(ui->pFormList) : nullptr;
}
FormList* Forms(const PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui && !ui->bFormFileList ? static_cast<FormList*>(ui->pFormList) : nullptr;
}

// Compares addresses only and never reads through the entry, so it can also be asked about a
// pointer whose entry has already left the list.
bool InFileList(const FormFileList* list, const void* entry) {
  if (!list || !entry) return false;
  for (const FormFileEntry* e = GetSharedFormFileListHead(list); e; e = e->next)
    if (e == entry) return true;
  for (const FormFileEntry* e = GetFormFileListHead(list); e; e = e->next)
    if (e == entry) return true;
  return false;
}
bool InFormList(const FormList* list, const void* entry) {
  for (const FormListEntry* e = list ? GetFormListHead(list) : nullptr; e; e = e->next)
    if (e == entry) return true;
  return false;
}

// The chosen forms, only while they are entries of the sheet's list.
void* FirstForm(const PageContext* context) {
  // The stored pointer counts only while the list still contains it. After a list was rebuilt or
  // an entry removed, a leftover pointer reads as "no form chosen" and is not followed.
  SheetUiState* ui = Ui(context);
  if (!ui) return nullptr;
  const bool known = Host() ? InFileList(Files(context), ui->pOverlayFirstForm) : InFormList(Forms(context), ui->pOverlayFirstForm);
  return known ? ui->pOverlayFirstForm : nullptr;
}
// Null for the printer layout, which has one form only, and null as well for a pointer that is no
// longer in the list.
void* SecondForm(const PageContext* context) {
  SheetUiState* ui = Ui(context);
  return ui && Host() && InFileList(Files(context), ui->pOverlaySecondForm) ? ui->pOverlaySecondForm : nullptr;
}
// Stores the pointer without checking it; the membership test happens when FirstForm reads it
// back. Null clears the choice.
void SetFirstForm(const PageContext* context, void* entry) {
  if (SheetUiState* ui = Ui(context)) ui->pOverlayFirstForm = entry;
}
void SetSecondForm(const PageContext* context, void* entry) {
  if (SheetUiState* ui = Ui(context)) ui->pOverlaySecondForm = entry;
}
// Set once the lists were changed and saved. Cancel reads it to choose between restoring the whole
// block and restoring the page settings alone.
void SetFormsChanged(const PageContext* context, BOOL changed) {
  if (SheetUiState* ui = Ui(context)) ui->bOverlayFormsChanged = changed;
}

void MarkChanged(HWND dialog, const PageContext* context) {
  SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
  MarkEasySetChanged(dialog, GetDocDMode(context));
}

// Control 0 runs the check without naming a changed control. The answer matters to ValueChanged,
// which takes back the new value on 100 or 101.
LONG Constraints(HWND dialog, LONG control) { return DoConstraints(0, dialog, g_tooltip, control, -1, 0); }

// Both names start empty and stay so when the sheet has no usable printer handle, so callers can
// pass them on without a test.
struct SheetNames {
  WCHAR printer[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
};
SheetNames NamesOf(const PageContext* context) {
  SheetNames names;
  HANDLE printer = GetSheetPrinterHandle(context);
  // Null and INVALID_HANDLE_VALUE both count as having no printer.
  if (printer && printer != INVALID_HANDLE_VALUE) {
    GetPrinterNameOfHandle(printer, names.printer, MAX_PATH);
    GetPrinterDriverName(printer, names.driver, MAX_PATH);
  }
  return names;
}

// Answers a pointer into the given path, not a copy, so it lives as long as the path does.
// "C:\forms\logo.bin" gives "logo.bin", a path that ends in a separator gives an empty text, and
// so does null.
LPCWSTR FileNameOf(LPCWSTR path) {
  LPCWSTR name = path ? path : u"";
  for (LPCWSTR p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return name;
}

// ---- list texts ----

void FormFileRowText(const FormFileEntry& entry, LPWSTR text, int chars) {
  WCHAR form[65] = {};
  GetFormFileDisplayName(entry.header, form, 65);
  // The form name follows in brackets only when the header supplies one; otherwise the row is the
  // bare file name.
  if (form[0])
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s (%s)", FileNameOf(entry.path), static_cast<LPCWSTR>(form));
  else
    lstrcpynW(text, FileNameOf(entry.path), chars);
}

void FormListRowText(const FormListEntry& entry, LPWSTR text, int chars) {
  // The printer's form entries hold names in the ANSI code page. Each conversion is given one
  // character less than its zeroed buffer, 41 of 42 and 64 of 65, so the last character stays 0
  // and the text is terminated even when a name does not fit.
  WCHAR name[42] = {}, form[65] = {}, location[64] = {};
  MultiByteToWideChar(CP_ACP, 0, entry.fileName, -1, name, 41);
  MultiByteToWideChar(CP_ACP, 0, entry.formName, -1, form, 64);
  GetOverlayFormLocationName(DialogRecord(), entry.location, location, 64);
  if (form[0])
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s (%s) %s", static_cast<LPCWSTR>(name),
                     static_cast<LPCWSTR>(form), static_cast<LPCWSTR>(location));
  else
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s %s", static_cast<LPCWSTR>(name),
                     static_cast<LPCWSTR>(location));
}

// The item data is the entry itself and not a copy. The list keeps owning it, so whoever removes
// an entry must remove its row too.
int AddListItem(HWND dialog, int control, LPCWSTR text, const void* data) {
  const LRESULT at = SendDlgItemMessageW(dialog, control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The data goes to the index LB_ADDSTRING answered. LB_ERR and LB_ERRSPACE are negative, and
  // then there is no row to attach it to.
  if (at >= 0)
    SendDlgItemMessageW(dialog, control, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
  return static_cast<int>(at);
}

// Null for no selection, for an index outside the box and for a missing entry alike, so callers
// need one test.
void* ListItem(HWND dialog, int control, int index) {
  if (index < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, control, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

// The reverse of ListItem: finds the row by its entry and not by its text, as two forms may show
// the same text. It answers -1 for null or an entry without a row, which Select turns into
// "nothing selected".
int IndexOfItem(HWND dialog, int control, const void* entry) {
  if (!entry) return -1;
  const int count = static_cast<int>(SendDlgItemMessageW(dialog, control, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (ListItem(dialog, control, i) == entry) return i;
  return -1;
}

// The control is looked up first because a message to a missing one answers 0, which would read as
// "row 0 is selected". Layouts without the second list must get -1 here.
int Selection(HWND dialog, int control) {
  if (!GetDlgItem(dialog, control)) return -1;
  const LRESULT at = SendDlgItemMessageW(dialog, control, LB_GETCURSEL, 0, 0);
  return at == LB_ERR ? -1 : static_cast<int>(at);
}

// An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so after calling this
// the code must set the chosen form itself.
void Select(HWND dialog, int control, int index) {
  SendDlgItemMessageW(dialog, control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ItemCount(HWND dialog, int control) {
  if (!GetDlgItem(dialog, control)) return 0;
  return static_cast<int>(SendDlgItemMessageW(dialog, control, LB_GETCOUNT, 0, 0));
}

// Shared entries, then own ones, in 1326 and (when present) 3169.
void FillHostLists(HWND dialog, const PageContext* context) {
  FormFileList* list = Files(context);
  // Both boxes are filled from the same walk, so one index names the same form in both; Delete
  // relies on that. With two shared and three own forms, the first own form is at index 2.
  for (int control : {IDC_Overlay_op, IDC_Ovl_OtherPages_PARTNER}) {
    HWND box = GetDlgItem(dialog, control);
    if (!box) continue;
    // Redrawing is off while the rows are replaced, and the box is invalidated once afterwards,
    // which avoids flicker.
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    // Room for 340 characters: a file name of 259, a form name of 64 and the three characters of "
    // (" and ")" come to 326.
    WCHAR text[MAX_PATH + 80];
    if (list) {
      for (FormFileEntry* e = GetSharedFormFileListHead(list); e; e = e->next) {
        FormFileRowText(*e, text, ARRAYSIZE(text));
        AddListItem(dialog, control, text, e);
      }
      for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) {
        FormFileRowText(*e, text, ARRAYSIZE(text));
        AddListItem(dialog, control, text, e);
      }
    }
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box, nullptr, TRUE);
  }
}

void FillPrinterList(HWND dialog, const PageContext* context) {
  SendDlgItemMessageW(dialog, IDC_Overlay_op, LB_RESETCONTENT, 0, 0);
  WCHAR text[200];
  for (FormListEntry* e = Forms(context) ? GetFormListHead(Forms(context)) : nullptr; e; e = e->next) {
    // Forms that are not registered get no row, so row numbers count registered forms only. If the
    // second of three entries is not registered, the third one is row 1.
    if (!e->registered) continue;
    FormListRowText(*e, text, ARRAYSIZE(text));
    AddListItem(dialog, IDC_Overlay_op, text, e);
  }
}

// ---- the option combos ----

const OptionDisplayTable* PagesTable() { return FindOptionDisplayTable("Ovl_Pages"); }

// "Ovl_FirstPage" in the second layout shows the name of "Ovl_FirstPageOnly".
void PagesRowName(const OptionEntry* row, LPWSTR text, int chars) {
  // Only the name is swapped. The row in the item data, and with it the value stored in the block,
  // stays that of the original row; without an "Ovl_FirstPageOnly" row the original name is kept
  // as well.
  const OptionDisplayTable* table = PagesTable();
  if (row && TwoForms() && table && lstrcmpiA(row->key, "Ovl_FirstPage") == 0)
    if (const OptionEntry* only = FindOptionTableRow(*table, "Ovl_FirstPageOnly")) row = only;
  CopyOptionRowName(row, text, chars);
}

// The item data points into the option table, which has to outlive the combo's rows.
void AddComboRow(HWND dialog, int control, const OptionEntry* row) {
  WCHAR name[OPTION_NAME_CHARS] = {};
  CopyOptionRowName(row, name, OPTION_NAME_CHARS);
  const LRESULT at = SendDlgItemMessageW(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  if (at >= 0)
    SendDlgItemMessageW(dialog, control, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
}

// A negative index covers the CB_ERR that CB_GETCURSEL gives without a choice, so its answer can
// be passed in untested.
const OptionEntry* ComboRow(HWND dialog, int control, LRESULT index) {
  if (index < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, control, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<const OptionEntry*>(data);
}

// Selects by the value of the row and not by its position, because the combo may offer only part
// of the table. A value without a row clears the choice, and Ok then refuses to close until the
// user picks one.
void SelectComboValue(HWND dialog, int control, LONG value) {
  const LRESULT count = SendDlgItemMessageW(dialog, control, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (const OptionEntry* row = ComboRow(dialog, control, i); row && row->value == value) {
      SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The pages combo offers the rows up to the first one with an empty key or the value 0.
void FillPages(HWND dialog, const PageContext* context) {
  SendDlgItemMessageW(dialog, IDC_Ovl_Pages, CB_RESETCONTENT, 0, 0);
  if (const OptionDisplayTable* table = PagesTable())
    for (DWORD i = 0; i < OptionTableRowCount(*table); ++i) {
      const OptionEntry* row = OptionTableRow(*table, i);
      if (!row || !row->key[0] || row->value == 0) break;
      AddComboRow(dialog, IDC_Ovl_Pages, row);
    }
  // Resetting the combo lost its choice, so it is taken from the block again. Callers must have
  // put the final nOverlay into the block before they refill.
  if (const DocDMode* doc = GetDocDMode(context)) SelectComboValue(dialog, IDC_Ovl_Pages, doc->nOverlay);
}

// Unlike the pages, a row with the value 0 is a normal choice here and does not end the list. The
// caller selects the stored value afterwards.
void FillPlacement(HWND dialog) {
  SendDlgItemMessageW(dialog, IDC_Ovl_Placement, CB_RESETCONTENT, 0, 0);
  if (const OptionDisplayTable* table = FindOptionDisplayTable("Ovl_Placement"))
    for (DWORD i = 0; i < OptionTableRowCount(*table); ++i) {
      const OptionEntry* row = OptionTableRow(*table, i);
      if (!row || !row->key[0]) break;
      AddComboRow(dialog, IDC_Ovl_Placement, row);
    }
}

// ---- the details ----

void HeaderOf(const FormFileEntry* entry, FormFileHeader* header) {
  // A null entry, an entry without a path and an unreadable file all give a header of zeros. The
  // second clearing removes whatever a failed read left behind. Zero sizes then lead to an empty
  // paper name.
  std::memset(header, 0, sizeof *header);
  if (entry && entry->path && !ReadFormFileHeader(entry->path, header)) std::memset(header, 0, sizeof *header);
}

// A disabled control that keeps the focus leaves the dialog without keyboard input, so the focus
// moves to the next control before the button is switched off.
void FocusAwayIfDisabling(HWND dialog, int control, BOOL enable) {
  HWND button = GetDlgItem(dialog, control);
  if (!enable && button && GetFocus() == button) SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EnableDlgItemIfShown(dialog, control, enable);
}

// Width in pixels of the widest detail label as it will be shown, including texts from the display
// strings. It sizes the tab stop of the text layout and the first column of the table.
int LabelWidth(HWND control) {
  HDC dc = GetDC(control);
  if (!dc) return 0;
  // A fresh device context has the system font, so the control's own font must be selected before
  // measuring. The old font goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (const Label& label : kDetailLabels) {
    WCHAR text[DISP_TEXT_CHARS + 1];
    LabelText(label, text, DISP_TEXT_CHARS + 1);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    if (size.cx > widest) widest = size.cx;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return widest;
}

// Fills the single text box of layout 119 with one "label, tab, value" line for each detail; the
// tab stop set in Initialise lines the values up. Without a chosen form the box stays empty.
void DetailsText(HWND dialog, const PageContext* context) {
  SetDlgItemTextW(dialog, IDC_OvlInfo_TEXT, u"");
  auto* first = static_cast<FormFileEntry*>(FirstForm(context));
  if (first) {
    FormFileHeader header;
    HeaderOf(first, &header);
    // One row needs at most DISP_TEXT_CHARS for the label, kOverlayDetailChars - 1 for the value,
    // a tab and two line ends, which is the sum in the brackets. The extra row holds the
    // terminator, and this bound is what lets lstrcatW append without a length.
    WCHAR text[(kOverlayDetailChars + DISP_TEXT_CHARS + 4) * (OVLDETAIL_COUNT + 1)] = {};
    for (int row = 0; row < OVLDETAIL_COUNT; ++row) {
      WCHAR label[DISP_TEXT_CHARS + 1], value[kOverlayDetailChars];
      LabelText(kDetailLabels[row], label, DISP_TEXT_CHARS + 1);
      GetOverlayFormDetail(DialogRecord(), first->path, header, row, value, kOverlayDetailChars);
      WCHAR line[kOverlayDetailChars + DISP_TEXT_CHARS + 8];
      // The folder row gets a second line end, which leaves a blank line between the lines about
      // the file and those about the paper.
      QxvCheckedFormat(line, ARRAYSIZE(line), row == OVLDETAIL_FOLDER ? u"%s\t%s\r\n\r\n" : u"%s\t%s\r\n",
                       static_cast<LPCWSTR>(label), static_cast<LPCWSTR>(value));
      lstrcatW(text, line);
    }
    SetDlgItemTextW(dialog, IDC_OvlInfo_TEXT, text);
  }
  // Without a chosen form both buttons go off; otherwise each one depends on a neighbour in the
  // entry's links.
  FocusAwayIfDisabling(dialog, IDC_OvlInfo_PREVIOUS, first && first->prev ? TRUE : FALSE);
  FocusAwayIfDisabling(dialog, IDC_OvlInfo_NEXT, first && first->next ? TRUE : FALSE);
}

HWND Table(HWND dialog) { return GetDlgItem(dialog, IDC_OvlInfo_TABLE); }

void ShowTableHeader(HWND dialog, BOOL show) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(Table(dialog), LVM_GETHEADER, 0, 0));
  if (header) ShowWindow(header, show ? SW_SHOW : SW_HIDE);
}

// Zero for a table without columns and also for one without a header window. DetailsTable takes
// zero as the sign to insert its columns.
int TableColumnCount(HWND dialog) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(Table(dialog), LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void SetColumn(HWND dialog, int column, int width, LPCWSTR title) {
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH | LVCF_TEXT;
  c.cx = width;
  c.pszText = const_cast<LPWSTR>(title);
  SendMessageW(Table(dialog), LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
}

// LVM_SETITEMTEXTW takes the row from wParam and reads only the subitem and the text from the
// structure, so no mask is set. The row must exist already.
void SetCell(HWND dialog, int row, int column, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text);
  SendMessageW(Table(dialog), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The first value column's title: the chosen pages row, with its two exceptions.
void FirstColumnTitle(HWND dialog, BOOL otherPages, LPWSTR text, int chars) {
  // Empty when the pages combo has no choice.
  text[0] = 0;
  const OptionEntry* row = ComboRow(dialog, IDC_Ovl_Pages, SendDlgItemMessageW(dialog, IDC_Ovl_Pages, CB_GETCURSEL, 0, 0));
  if (!row) return;
  // With a second form for the other pages, "Ovl_AllPage" would be the wrong heading for the first
  // form, as that column then stands for the first page alone.
  if (otherPages && lstrcmpiA(row->key, "Ovl_AllPage") == 0) {
    LabelText(kFirstPageLabel, text, chars);
    return;
  }
  PagesRowName(row, text, chars);
}

// Rebuilds the table of layout 212: labels in column 0, the first form in column 1 and the second
// form in column 2. Rows are replaced on each call, while the columns stay until there is no first
// form.
void DetailsTable(HWND dialog, const PageContext* context) {
  HWND table = Table(dialog);
  if (!table) return;
  Constraints(dialog, 0);
  SendMessageW(table, LVM_DELETEALLITEMS, 0, 0);
  auto* first = static_cast<FormFileEntry*>(FirstForm(context));
  auto* second = static_cast<FormFileEntry*>(SecondForm(context));
  if (!first) {
    // Takes away the leading column until the message fails. The next call with a form then finds
    // no columns and inserts the three again.
    while (SendMessageW(table, LVM_DELETECOLUMN, 0, 0)) {
    }
    ShowTableHeader(dialog, FALSE);
    ShowScrollBar(table, SB_HORZ, FALSE);
    FocusAwayIfDisabling(dialog, IDC_OvlInfo_PREVIOUS, FALSE);
    FocusAwayIfDisabling(dialog, IDC_OvlInfo_NEXT, FALSE);
    return;
  }
  RECT area{};
  GetClientRect(table, &area);
  const int labelWidth = LabelWidth(table) + 8;
  // Held at 0 when the labels alone are wider than the table, so no column gets a negative width.
  const int rest = area.right - area.left - labelWidth > 0 ? area.right - area.left - labelWidth : 0;
  if (TableColumnCount(dialog) == 0)
    for (int c = 0; c < 3; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
      column.fmt = LVCFMT_LEFT;
      column.cx = c == 0 ? labelWidth : rest / 2;
      column.pszText = const_cast<LPWSTR>(u"");
      column.iSubItem = c;
      SendMessageW(table, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
  ShowTableHeader(dialog, TRUE);
  // Three columns are kept in both states; without other pages the third one gets width 0. With a
  // client width of 400 and a label column of 100, the values get 300 and 0, or 150 and 150 with
  // other pages.
  const BOOL other = IsDlgButtonChecked(dialog, IDC_Ovl_OtherPages) == BST_CHECKED;
  WCHAR title[DISP_TEXT_CHARS + OPTION_NAME_CHARS] = {};
  FirstColumnTitle(dialog, other, title, ARRAYSIZE(title));
  SetColumn(dialog, 0, labelWidth, u"");
  SetColumn(dialog, 1, other ? rest / 2 : rest, title);
  title[0] = 0;
  if (other) LabelText(kOtherPagesLabel, title, ARRAYSIZE(title));
  // The remainder and not another half, so an odd width is used up: 301 splits into 150 and 151.
  SetColumn(dialog, 2, other ? rest - rest / 2 : 0, title);
  // Each file is read once before the loop, not once for each row. A missing second form gives a
  // header of zeros and its column stays empty.
  FormFileHeader firstHeader, secondHeader;
  HeaderOf(first, &firstHeader);
  HeaderOf(second, &secondHeader);
  for (int row = 0; row < OVLDETAIL_COUNT; ++row) {
    WCHAR label[DISP_TEXT_CHARS + 1], value[kOverlayDetailChars];
    LabelText(kDetailLabels[row], label, DISP_TEXT_CHARS + 1);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = label;
    // The row has to be inserted with its label first, since SetCell can only write into an
    // existing row.
    SendMessageW(table, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    GetOverlayFormDetail(DialogRecord(), first->path, firstHeader, row, value, kOverlayDetailChars);
    SetCell(dialog, row, 1, value);
    if (other && second) {
      GetOverlayFormDetail(DialogRecord(), second->path, secondHeader, row, value, kOverlayDetailChars);
      SetCell(dialog, row, 2, value);
    }
  }
  // Brings the first row back into view after the refill.
  SendMessageW(table, LVM_ENSUREVISIBLE, 0, FALSE);
  FocusAwayIfDisabling(dialog, IDC_OvlInfo_PREVIOUS, first->prev ? TRUE : FALSE);
  FocusAwayIfDisabling(dialog, IDC_OvlInfo_NEXT, first->next ? TRUE : FALSE);
}

void RefreshDetails(HWND dialog, const PageContext* context) {
  // The printer layout has no detail controls. For the others the template picks the table or the
  // text.
  if (!Host()) return;
  if (TwoForms())
    DetailsTable(dialog, context);
  else
    DetailsText(dialog, context);
}

// ---- enabling ----

bool IsSharedEntry(const PageContext* context, const void* entry) {
  // Looks only through the shared part of the file list, again by address. In the printer layout
  // there is no file list, so the answer is false.
  const FormFileList* list = Files(context);
  for (const FormFileEntry* e = list ? GetSharedFormFileListHead(list) : nullptr; e; e = e->next)
    if (e == entry) return true;
  return false;
}

// Works out the enabled state from the lists and the chosen forms, so it has to run after both
// were updated. The popup frame also gets it through the descriptor.
void Enable(HWND dialog, PageContext* context) {
  const BOOL any = ItemCount(dialog, IDC_Overlay_op) > 0;
  for (int id : {IDC_Ovl_SelectForm, IDC_Overlay_op, IDC_Ovl_Pages_PARTNER, IDC_Ovl_Pages, IDC_Ovl_Placement_PARTNER,
                 IDC_Ovl_Placement})
    EnableDlgItemIfShown(dialog, id, any);
  if (!any) {
    for (int id : {IDC_Ovl_Del, IDC_Ovl_OtherPages, IDC_Ovl_OtherPages_PARTNER}) EnableDlgItemIfShown(dialog, id, FALSE);
  } else {
    void* first = FirstForm(context);
    // Off only for a shared file form. With nothing chosen the button stays on, and Delete returns
    // without doing anything.
    EnableDlgItemIfShown(dialog, IDC_Ovl_Del, !first || !Host() || !IsSharedEntry(context, first));
    if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER)) {
      EnableDlgItemIfShown(dialog, IDC_Ovl_OtherPages, TRUE);
      // The second list can be used only while its check box is set. The check box itself is
      // available as soon as there is a form.
      EnableDlgItemIfShown(dialog, IDC_Ovl_OtherPages_PARTNER, IsDlgButtonChecked(dialog, IDC_Ovl_OtherPages) == BST_CHECKED);
    }
  }
  // Comes last because it overrides what was enabled above; moved earlier, it would be undone.
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

void AfterListCommand(HWND dialog, PageContext* context) {
  Enable(dialog, context);
  InvalidatePreviewPane(dialog);
}

// ---- start ----

void CheckStoredChoice(HWND dialog, const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  FormFileList* list = Files(context);
  if (!doc || !list) return;
  const SheetNames names = NamesOf(context);
  WCHAR path[MAX_PATH] = {};
  FormFileHeader header;
  // The position is good only when it leads to a stored path and that file has a readable header.
  // The header is not tried without a path.
  const bool valid = ReadStoredFormPath(CompanyNameText(), names.printer, names.driver, doc->nFormListPos, path, MAX_PATH) &&
                     ReadFormFileHeader(path, &header);
  // With own forms left, a bad position falls back to 0, the first form. Without them the overlay
  // is switched off and the position becomes -1.
  if (!valid) {
    const BYTE overlay = doc->bOverlay;
    const int16_t position = doc->nFormListPos;
    if (!GetFormFileListHead(list)) {
      doc->bOverlay = 0;
      doc->nFormListPos = -1;
    } else {
      doc->nFormListPos = 0;
    }
    // Only a real difference counts as a change, so opening the dialog on a block that already has
    // these values does not mark the sheet.
    if (overlay != doc->bOverlay || position != doc->nFormListPos) MarkChanged(dialog, context);
  }
  SaveFormFileList(list);
}

void Initialise(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // Clears the flag a previous run on the same sheet may have left; otherwise Cancel would keep
  // changes it should take back.
  SetFormsChanged(context, FALSE);
  if (GetDlgItem(dialog, IDC_OvlInfo_TEXT)) {
    const LONG base = LOWORD(GetDialogBaseUnits());
    // EM_SETTABSTOPS wants dialog units, and four of them make one base character width. Labels 80
    // pixels wide with a base of 8 give 80 * 4 / 8 + 4 = 44, the last 4 being the gap before the
    // values.
    const int stop = base > 0 ? LabelWidth(GetDlgItem(dialog, IDC_OvlInfo_TEXT)) * 4 / base + 4 : 4;
    SendDlgItemMessageW(dialog, IDC_OvlInfo_TEXT, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  if (TwoForms()) ShowTableHeader(dialog, FALSE);
  // Must precede the choice of forms below, because it may correct the position that choice starts
  // from.
  if (Host()) CheckStoredChoice(dialog, context);
  // Opened without its page choosing the forms: the block's positions choose them.
  if (SheetUiState* ui = Ui(context); ui && !FirstForm(context) && !SecondForm(context)) ChooseSheetOverlayForms(context);
  if (Host()) {
    FillHostLists(dialog, context);
    FillPages(dialog, context);
    FillPlacement(dialog);
    // The boxes are filled before anything is selected, since the selection looks for the row that
    // carries the chosen entry. A form without a row leaves nothing selected.
    Select(dialog, IDC_Overlay_op, IndexOfItem(dialog, IDC_Overlay_op, FirstForm(context)));
    if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER)) {
      Select(dialog, IDC_Ovl_OtherPages_PARTNER, IndexOfItem(dialog, IDC_Ovl_OtherPages_PARTNER, SecondForm(context)));
      CheckDlgButton(dialog, IDC_Ovl_OtherPages, doc && doc->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
    }
    if (doc) SelectComboValue(dialog, IDC_Ovl_Placement, doc->nFormLaying);
  } else {
    FillPrinterList(dialog, context);
    FillPages(dialog, context);
    Select(dialog, IDC_Overlay_op, IndexOfItem(dialog, IDC_Overlay_op, FirstForm(context)));
    if (!IsInstalledDLManager()) EnableDlgItemIfShown(dialog, IDC_Ovl_Download, FALSE);
    Constraints(dialog, 0);
  }
  // Runs after the selections and the check box were set, because the enabling reads both.
  Enable(dialog, context);
  RefreshDetails(dialog, context);
  Constraints(dialog, 0);
  if (const FeatureRecord* record = DialogRecord(); record && record->PrinterOverlay_DLMgr == 0)
    ShowDlgItem(dialog, IDC_Ovl_Download, FALSE);
}

// ---- changes ----

void StoreSelections(HWND dialog, const PageContext* context) {
  // Writes the rows selected now, so the boxes must already show the new choice. No selection is
  // stored as -1, and layouts without the second list leave nFormListPos2p as it was.
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  doc->nFormListPos = static_cast<int16_t>(Selection(dialog, IDC_Overlay_op));
  if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER))
    doc->nFormListPos2p = static_cast<int16_t>(Selection(dialog, IDC_Ovl_OtherPages_PARTNER));
}

// Only the chosen entry is recorded here. The position in the block is written by Ok, or by Browse
// and Delete, so a mere selection leaves the block's positions alone.
void ListSelectionChanged(HWND dialog, PageContext* context, int control) {
  void* entry = ListItem(dialog, control, Selection(dialog, control));
  if (control == IDC_Overlay_op)
    SetFirstForm(context, entry);
  else
    SetSecondForm(context, entry);
  // Delete follows the chosen form (it is kept from shared forms), so the enabling is updated
  // here too; the preview does not change with the selection.
  Enable(dialog, context);
  if (!Host()) return;
  RefreshDetails(dialog, context);
  Constraints(dialog, control);
}

// Copies one setting from the block to its control, the opposite direction of ValueChanged. It
// puts the display right after a refused value or after the defaults were loaded.
void ShowByteValue(HWND dialog, const PageContext* context, int control) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (control == IDC_Ovl_Pages) SelectComboValue(dialog, IDC_Ovl_Pages, doc->nOverlay);
  if (control == IDC_Ovl_Placement) SelectComboValue(dialog, IDC_Ovl_Placement, doc->nFormLaying);
  if (control == IDC_Ovl_OtherPages) CheckDlgButton(dialog, IDC_Ovl_OtherPages, doc->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
}

void ValueChanged(HWND dialog, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // One path serves the three byte settings: the pages, the placement and the check box for the
  // other pages.
  BYTE* field = control == IDC_Ovl_Pages ? &doc->nOverlay : control == IDC_Ovl_Placement ? &doc->nFormLaying : &doc->bEnable2p;
  // Kept so that a refused value can be put back and so that a real change can be told from
  // choosing the same value again.
  const BYTE old = *field;
  if (control == IDC_Ovl_OtherPages) {
    *field = IsDlgButtonChecked(dialog, control) == BST_CHECKED ? 1 : 0;
  } else {
    const OptionEntry* row = ComboRow(dialog, control, SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0));
    if (!row) return;
    *field = static_cast<BYTE>(row->value);
  }
  // The new value is in the block before the check runs, so the check judges the state as it would
  // be.
  const LONG answer = Constraints(dialog, control);
  // These two answers refuse the value: the block and the control both go back. For example,
  // nOverlay going from 1 to 2 with the answer 100 ends at 1 again and does not mark the sheet.
  if (answer == 100 || answer == 101) {
    *field = old;
    ShowByteValue(dialog, context, control);
  }
  if (*field != old) {
    MarkChanged(dialog, context);
    // The refill also selects nOverlay from the block again.
    if (control == IDC_Ovl_OtherPages) FillPages(dialog, context);
  }
  // The placement does not appear in the details, so changing it needs no refill there.
  if (Host() && control != IDC_Ovl_Placement) RefreshDetails(dialog, context);
  AfterListCommand(dialog, context);
}

// ---- the buttons ----

void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  // Compared before the copy below, as afterwards the two blocks no longer differ in these fields.
  // Only the three page settings return to their defaults; the chosen forms stay.
  const bool changed = doc->nOverlay != defaults->nOverlay || doc->nFormLaying != defaults->nFormLaying ||
                       doc->bEnable2p != defaults->bEnable2p;
  doc->nOverlay = defaults->nOverlay;
  doc->nFormLaying = defaults->nFormLaying;
  doc->bEnable2p = defaults->bEnable2p;
  // The pages combo is not shown here because FillPages selects its value when something changed.
  ShowByteValue(dialog, context, IDC_Ovl_OtherPages);
  ShowByteValue(dialog, context, IDC_Ovl_Placement);
  if (changed) {
    Constraints(dialog, 0);
    FillPages(dialog, context);
    RefreshDetails(dialog, context);
    MarkChanged(dialog, context);
  }
  AfterListCommand(dialog, context);
}

// Moves the choices from the controls into the block and closes with IDOK. The positions are
// written before the combos are checked, so they are already stored when a missing choice keeps
// the dialog open.
void Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  doc->nFormListPos = static_cast<int16_t>(Selection(dialog, IDC_Overlay_op));
  if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER)) {
    doc->nFormListPos2p = static_cast<int16_t>(Selection(dialog, IDC_Ovl_OtherPages_PARTNER));
    // Without a second form the other pages cannot have one of their own, so the setting goes off.
    // The pages combo is refilled before it is read below, so the value read there fits the new
    // state.
    if (doc->nFormListPos2p == -1) {
      doc->bEnable2p = 0;
      Constraints(dialog, 0);
      FillPages(dialog, context);
    }
  }
  const OptionEntry* pages = ComboRow(dialog, IDC_Ovl_Pages, SendDlgItemMessageW(dialog, IDC_Ovl_Pages, CB_GETCURSEL, 0, 0));
  const OptionEntry* placement =
      Host() ? ComboRow(dialog, IDC_Ovl_Placement, SendDlgItemMessageW(dialog, IDC_Ovl_Placement, CB_GETCURSEL, 0, 0)) : nullptr;
  if (!pages || (Host() && !placement)) return;  // a combo without a choice keeps the dialog open
  doc->nOverlay = static_cast<BYTE>(pages->value);
  if (placement) doc->nFormLaying = static_cast<BYTE>(placement->value);
  EndDialog(dialog, IDOK);
}

void Cancel(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* backup = &g_backup;
  SheetUiState* ui = Ui(context);
  // The positions in the block are indexes into lists that have changed, so the old ones could
  // name another form or none. If the first of three forms was deleted, an old position of 2 would
  // lie past the end. The result is IDOK because the block does keep changes.
  if (doc && backup && ui && ui->bOverlayFormsChanged) {
    // The lists were saved already: only the page settings go back.
    doc->nOverlay = backup->nOverlay;
    doc->nFormLaying = backup->nFormLaying;
    doc->bEnable2p = backup->bEnable2p;
    EndDialog(dialog, IDOK);
    return;
  }
  // No list was changed, so the whole block goes back, including the positions.
  if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

void Manage(HWND dialog, PageContext* context) {
  // Any other result leaves the list, the block and the flag as they are.
  if (RunManageOvlFormDialog(dialog, reinterpret_cast<LPARAM>(context)) != IDOK) return;
  // The management rebuilds the list: the block's position names the first form again.
  if (!FirstForm(context)) ChooseSheetOverlayForms(context);
  FillPrinterList(dialog, context);
  Select(dialog, IDC_Overlay_op, IndexOfItem(dialog, IDC_Overlay_op, FirstForm(context)));
  // The pages combo is not refilled here, only set to the value the block has now.
  if (const DocDMode* doc = GetDocDMode(context)) SelectComboValue(dialog, IDC_Ovl_Pages, doc->nOverlay);
  if (FormList* forms = Forms(context)) SaveFormList(forms);
  // From here on Cancel keeps the positions, since the list was saved just above.
  SetFormsChanged(context, TRUE);
  MarkChanged(dialog, context);
}

void Download(HWND dialog) {
  // A message appears only when the manager could not be started; text 410 and caption 8 come from
  // the message texts.
  if (!StartDLManager()) {
    WCHAR text[MESSAGE_BOX_TEXT_CHARS] = {}, caption[MESSAGE_BOX_TEXT_CHARS] = {};
    GetMessageText(410, text, MESSAGE_BOX_TEXT_CHARS);
    GetMessageText(8, caption, MESSAGE_BOX_TEXT_CHARS);
    MessageBoxW(dialog, text, caption, MB_OK | MB_ICONWARNING);
  }
  InvalidatePreviewPane(dialog);
}

void Browse(HWND dialog, PageContext* context) {
  FormFileList* list = Files(context);
  const SheetNames names = NamesOf(context);
  FormFileDialogRequest request{};
  request.mode = kFormDialogImport;
  request.company = CompanyNameText();
  request.printerName = names.printer;
  request.driverName = names.driver;
  request.owner = dialog;
  // The form chosen now fills in the path and the name the dialog starts with. Without a selection
  // both stay empty.
  if (auto* chosen = static_cast<FormFileEntry*>(ListItem(dialog, IDC_Overlay_op, Selection(dialog, IDC_Overlay_op)))) {
    lstrcpynW(request.path, chosen->path ? chosen->path : u"", MAX_PATH);
    GetFormFileDisplayName(chosen->header, request.formName, ARRAYSIZE(request.formName));
  }
  if (list && GetFormFileName(&request)) {
    SetFormsChanged(context, TRUE);
    int existing = -1;
    // Looks for the picked file among the rows, ignoring case as Windows file names do. A file
    // already listed is selected instead of being added a second time.
    for (int i = 0; i < ItemCount(dialog, IDC_Overlay_op) && existing < 0; ++i) {
      auto* e = static_cast<FormFileEntry*>(ListItem(dialog, IDC_Overlay_op, i));
      if (e && e->path && lstrcmpiW(e->path, request.path) == 0) existing = i;
    }
    if (existing >= 0) {
      Select(dialog, IDC_Overlay_op, existing);
      StoreSelections(dialog, context);
      SetFirstForm(context, ListItem(dialog, IDC_Overlay_op, existing));
    } else if (FormFileEntry* added = AddFormFileEntry(list, request.path)) {
      // FillHostLists empties both boxes, so the second selection is noted first and set again
      // before StoreSelections reads it. It is -1 in layout 119, which has no second list.
      const int second = Selection(dialog, IDC_Ovl_OtherPages_PARTNER);
      FillHostLists(dialog, context);
      Select(dialog, IDC_Overlay_op, IndexOfItem(dialog, IDC_Overlay_op, added));
      if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER)) Select(dialog, IDC_Ovl_OtherPages_PARTNER, second);
      StoreSelections(dialog, context);
      SetFirstForm(context, added);
      // Without a valid second form the new one takes that place too, and the second list is set
      // to it below.
      if (!SecondForm(context)) SetSecondForm(context, added);
    }
    // Selects by entry, so the row shown agrees with the chosen second form whichever branch was
    // taken.
    if (GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER))
      Select(dialog, IDC_Ovl_OtherPages_PARTNER, IndexOfItem(dialog, IDC_Ovl_OtherPages_PARTNER, SecondForm(context)));
    SaveFormFileList(list);
    RefreshDetails(dialog, context);
  }
  MarkChanged(dialog, context);
  AfterListCommand(dialog, context);
}

// Asks first, then removes the form from the chosen forms, the list and the boxes, saves the list,
// and picks a new first form or sets up the empty state.
void Delete(HWND dialog, PageContext* context) {
  const int at = Selection(dialog, IDC_Overlay_op);
  void* entry = ListItem(dialog, IDC_Overlay_op, at);
  DocDMode* doc = GetDocDMode(context);
  if (!entry || !doc) return;
  // The names for the question are copied from the entry while it is still in the list.
  WCHAR file[MAX_PATH] = {}, form[65] = {};
  if (Host()) {
    auto* e = static_cast<FormFileEntry*>(entry);
    lstrcpynW(file, FileNameOf(e->path), MAX_PATH);
    GetFormFileDisplayName(e->header, form, 65);
  } else {
    auto* e = static_cast<FormListEntry*>(entry);
    MultiByteToWideChar(CP_ACP, 0, e->fileName, -1, file, 41);
    MultiByteToWideChar(CP_ACP, 0, e->formName, -1, form, 64);
  }
  if (ShowTableMessageBoxStr(dialog, 5, 6, 310, MB_YESNO | MB_ICONQUESTION, file, form) != IDYES) return;
  SetFormsChanged(context, TRUE);
  const bool second = GetDlgItem(dialog, IDC_Ovl_OtherPages_PARTNER) != nullptr;
  if (Host()) {
    // The choices are cleared before the entry is removed. FirstForm and SecondForm only answer
    // entries that are in the list, so after the removal this comparison would fail and the old
    // pointers would stay in the sheet state.
    if (SecondForm(context) == entry) SetSecondForm(context, nullptr);
    if (FirstForm(context) == entry) SetFirstForm(context, nullptr);
    RemoveFormFileEntry(Files(context), static_cast<FormFileEntry*>(entry));
    SendDlgItemMessageW(dialog, IDC_Overlay_op, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    // The same index is right for both boxes because FillHostLists gives them the same rows in the
    // same order.
    if (second) SendDlgItemMessageW(dialog, IDC_Ovl_OtherPages_PARTNER, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SaveFormFileList(Files(context));
  } else {
    if (FirstForm(context) == entry) SetFirstForm(context, nullptr);
    RemoveFormListEntry(Forms(context), static_cast<FormListEntry*>(entry));
    SendDlgItemMessageW(dialog, IDC_Overlay_op, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SaveFormList(Forms(context));
  }
  if (ItemCount(dialog, IDC_Overlay_op) > 0) {
    Select(dialog, IDC_Overlay_op, 0);
    if (second) {
      // Negative when the deleted form was also the second one, as deleting the selected row
      // leaves no selection. The first remaining form then takes its place.
      if (Selection(dialog, IDC_Ovl_OtherPages_PARTNER) < 0) {
        Select(dialog, IDC_Ovl_OtherPages_PARTNER, 0);
        SetSecondForm(context, ListItem(dialog, IDC_Ovl_OtherPages_PARTNER, 0));
      }
      // In the two-form layout a deletion switches the separate form for the other pages off, and
      // the check box and the pages combo are brought in line.
      doc->bEnable2p = 0;
      Constraints(dialog, 0);
      ShowByteValue(dialog, context, IDC_Ovl_OtherPages);
      FillPages(dialog, context);
    }
    SetDlgItemFocus(dialog, IDC_Overlay_op);
    // Set by hand because selecting a row from code sends no notification.
    SetFirstForm(context, ListItem(dialog, IDC_Overlay_op, 0));
    RefreshDetails(dialog, context);
  } else {
    if (!Host()) {
      // With the last printer form gone, the block must not keep its file name, and the source
      // type returns to the default.
      std::memset(doc->szOvlFname_PS, 0, sizeof doc->szOvlFname_PS);
      if (const DocDMode* defaults = ReloadSheetDefaultDMode(context)) doc->dwOvlSrcType = defaults->dwOvlSrcType;
    }
    SetFirstForm(context, nullptr);
    if (Host() && second) {
      SetSecondForm(context, nullptr);
      // Without a first form this takes the columns away and hides the table header.
      RefreshDetails(dialog, context);
    } else if (Host()) {
      SetDlgItemTextW(dialog, IDC_OvlInfo_TEXT, u"");
    }
    // The list and the Delete button are about to be disabled, so the focus goes to the button
    // that can bring in a form again.
    SetDlgItemFocus(dialog, Host() ? IDC_Ovl_Browse : IDC_Ovl_ManageForm);
  }
  // Runs once the boxes are final; with an empty list it stores -1.
  StoreSelections(dialog, context);
  MarkChanged(dialog, context);
  AfterListCommand(dialog, context);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  // The selection codes of the lists and combos are handled before the test for BN_CLICKED, which
  // would drop them. Enter and Esc arrive as IDOK and IDCANCEL with the code 0, the value of
  // BN_CLICKED, so they pass it. FALSE reports a command not handled here.
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == IDC_Overlay_op || id == IDC_Ovl_OtherPages_PARTNER) && code == LBN_SELCHANGE) {
    ListSelectionChanged(dialog, context, id);
    return TRUE;
  }
  if ((id == IDC_Ovl_Pages || id == IDC_Ovl_Placement) && code == CBN_SELENDOK) {
    ValueChanged(dialog, context, id);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL: Cancel(dialog, context); return TRUE;
    case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
    case IDC_Ovl_OtherPages: ValueChanged(dialog, context, id); return TRUE;
    case IDC_Ovl_ManageForm:
      Manage(dialog, context);
      AfterListCommand(dialog, context);
      return TRUE;
    case IDC_Ovl_Download: Download(dialog); return TRUE;
    case IDC_Ovl_Browse:
      if (Host()) Browse(dialog, context);
      return TRUE;
    case IDC_Ovl_Del: Delete(dialog, context); return TRUE;
    default: return FALSE;
  }
}

// ---- drawing ----

void DrawFormItem(HWND dialog, const PageContext* context, const DRAWITEMSTRUCT* item) {
  // An owner-drawn list box without rows asks for item -1 to show the focus; there is no text to
  // draw for it.
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(item->hwndItem);
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(dc, &item->rcItem, brush);
  DeleteObject(brush);
  // Half a base character width is the gap on both sides of the icon. With a base of 8 the icon
  // starts at 4 and the text at 4 + 4 + 16 = 24; without icons the text starts at 4.
  const int half = LOWORD(GetDialogBaseUnits()) / 2;
  int textLeft = item->rcItem.left + half;
  const FeatureRecord* record = DialogRecord();
  // The icon column appears only when the model's record allows shared overlays. The text moves
  // right even if the picture cannot be loaded, so the rows stay aligned.
  if (Host() && record && record->Overlay_Shared == 1) {
    HINSTANCE pictures = GetImgResInst();
    HBITMAP image = pictures ? LoadBitmapW(pictures, MAKEINTRESOURCEW(kSharedIconImage)) : nullptr;
    HBITMAP mask = pictures ? LoadBitmapW(pictures, MAKEINTRESOURCEW(kSharedIconMask)) : nullptr;
    const void* entry = ListItem(dialog, static_cast<int>(item->CtlID), static_cast<int>(item->itemID));
    // Centres the icon: a row 20 pixels high leaves 2 above it.
    const int top = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - kIconSize) / 2;
    if (image)
      DrawMaskedBitmap(dc, item->rcItem.left + half, top, image, mask, 0, IsSharedEntry(context, entry) ? 0 : kIconSize,
                       kIconSize, kIconSize);
    // The bitmaps are loaded for each row drawn and must be deleted each time, or every repaint
    // would use up GDI objects.
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    textLeft += half + kIconSize;
  }
  // LB_GETTEXT takes no buffer length, so this must be at least as large as the buffer the rows
  // were built in. Enlarge both together.
  WCHAR text[MAX_PATH + 80] = {};
  SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  // Disabled goes before selected, so a chosen row in a locked list is still shown grey.
  const COLORREF oldText =
      SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT area = item->rcItem;
  area.left = textLeft;
  // DT_NOPREFIX keeps an ampersand in a file name visible instead of underlining the next letter.
  DrawTextW(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
}

void DrawPagesItem(const DRAWITEMSTRUCT* item) {
  // Item -1 is the combo's field without a choice and is drawn with no icon and an empty name. The
  // name comes from the row, not from the combo's text, so the swapped name of the second layout
  // appears here.
  const OptionEntry* row = item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const OptionEntry*>(item->itemData);
  WCHAR name[OPTION_NAME_CHARS] = {};
  if (row) PagesRowName(row, name, OPTION_NAME_CHARS);
  DrawItemIconAndText(item, row && row->iconShown ? static_cast<int>(row->iconId) : 0, name);
}

BOOL Draw(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_Overlay_op:
    case IDC_Ovl_OtherPages_PARTNER: DrawFormItem(dialog, context, item); return TRUE;
    case IDC_Ovl_Pages: DrawPagesItem(item); return TRUE;
    case IDC_Ovl_Placement: DrawOwnerDrawIconItem(item); return TRUE;
    case IDC_HINT_IMAGE: DrawItemCenteredBitmap(nullptr, item); return TRUE;
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext*, const NMHDR* header) {
  if (header->idFrom != IDC_OvlInfo_TABLE) return FALSE;
  if (header->code == LVN_ITEMCHANGING) {
    // A dialog procedure passes the result of a notification through DWLP_MSGRESULT; TRUE alone
    // only says it was handled. The 1 forbids the change.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);  // rows of the details cannot be selected
    return TRUE;
  }
  if (header->code == NM_CUSTOMDRAW) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header));
    LRESULT answer = CDRF_DODEFAULT;
    // The list view asks in stages, and each answer requests the next one: the whole table, then
    // each row, then each cell. Without the first two answers the cell colours would never be
    // asked for.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
      RECT area{};
      GetClientRect(header->hwndFrom, &area);
      FillRect(draw->nmcd.hdc, &area, GetSysColorBrush(COLOR_BTNFACE));
      answer = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      answer = CDRF_NOTIFYSUBITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
      // The label column takes the dialog's face colour and the value columns the window colour.
      draw->clrTextBk = GetSysColor(draw->iSubItem == 0 ? COLOR_BTNFACE : COLOR_WINDOW);
      draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
    }
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  return FALSE;
}

// The members are given by position, so a null must stay for each unused one. From here the frame
// gets the handlers, the tooltip handle and the block g_backup, which the code above only reads.
const PopupDescriptor kOverlayInfo = {
    kHostDialogId, g_Disp_Dlg_OverlayInfo, kHelp, 4010, nullptr, &g_tooltip, TRUE, nullptr, nullptr, nullptr, 0,
    nullptr, nullptr, Enable, Command, nullptr, nullptr, Notify, Draw, 16, Initialise, TRUE, &g_backup,
};

// Recognises the layout by its controls: the table exists only in 212, the text box only in 119,
// and a dialog with neither is taken as the printer layout.
LONG TemplateOf(HWND dialog) {
  if (GetDlgItem(dialog, IDC_OvlInfo_TABLE)) return IDD_OVERLAY_INFO_2;
  if (GetDlgItem(dialog, IDC_OvlInfo_TEXT)) return IDD_OVERLAY_INFO;
  return IDD_OVERLAY_INFO_PRINTER;
}

}  // namespace

// Looks for the row whose width and length both match exactly. If none does, the first row with
// the value 256 gives the name, and without such a row the text stays empty.
void GetOverlayFormPaperName(const FeatureRecord* record, LONG width, LONG length, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  text[0] = 0;
  if (width <= 0 || length <= 0) return;  // a header that could not be read names no paper
  const PaperSizeRow* list = record ? record->PaperSizeList : nullptr;
  const PaperSizeRow* fallback = nullptr;
  for (const PaperSizeRow* row = list; row && row->head.key[0]; ++row) {
    if (row->width == width && row->length == length) {
      // Copies at most 48 characters, terminator included, and fewer when the caller's buffer is
      // smaller.
      lstrcpynW(text, row->name, chars < 48 ? chars : 48);
      return;
    }
    if (row->head.value == 256 && !fallback) fallback = row;
  }
  if (fallback) lstrcpynW(text, fallback->name, chars < 48 ? chars : 48);
}

// Gives one detail as text for both the text box and the table, so the two layouts show the same
// values. The text is emptied first, so an unknown row or an unknown orientation gives an empty
// result.
void GetOverlayFormDetail(const FeatureRecord* record, LPCWSTR path, const FormFileHeader& header, int row, LPWSTR text,
                          int chars) {
  if (!text || chars <= 0) return;
  text[0] = 0;
  switch (row) {
    case OVLDETAIL_FORM_NAME: GetFormFileDisplayName(header, text, static_cast<DWORD>(chars)); return;
    case OVLDETAIL_FILE_NAME: lstrcpynW(text, FileNameOf(path), chars); return;
    case OVLDETAIL_FOLDER: {
      LPCWSTR name = FileNameOf(path);
      // For "C:\forms\logo.bin" the name starts at 9; dropping the separator leaves 8, and a count
      // of 9 copies "C:\forms" and the terminator. A bare file name has length 0, so only the
      // terminator is written.
      int length = path ? static_cast<int>(name - path) : 0;
      if (length > 0 && (path[length - 1] == u'\\' || path[length - 1] == u'/')) --length;
      lstrcpynW(text, path ? path : u"", length + 1 < chars ? length + 1 : chars);
      return;
    }
    case OVLDETAIL_PAPER: GetOverlayFormPaperName(record, header.paperWidth, header.paperLength, text, chars); return;
    case OVLDETAIL_ORIENTATION:
      if (header.orientation == kFormOrientationPortrait) lstrcpynW(text, u"Portrait", chars);
      if (header.orientation == kFormOrientationLandscape) lstrcpynW(text, u"Landscape", chars);
      return;
    default: return;
  }
}

INT_PTR CALLBACK OverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The layout must be known before the hook and the frame run, because Host() decides the hook id
  // just below and the start code in Initialise.
  if (message == WM_INITDIALOG) g_template = static_cast<int>(TemplateOf(dialog));
  const LONG id = Host() ? kHostDialogId : kPrinterDialogId;
  INT_PTR answer = 0;
  // The device hook sees each message first; when it handles one, its answer is final and the
  // frame does not get it.
  if (RunPopupDeviceHook(id, dialog, message, wParam, lParam, &answer)) return answer;
  // Windows asks for the item height of an owner-drawn combo while the dialog is being created,
  // before WM_INITDIALOG, so this answer does not depend on the template.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item && (item->CtlID == IDC_Ovl_Pages || item->CtlID == IDC_Ovl_Placement)) {
      item->itemHeight = 16;
      return TRUE;
    }
  }
  // Works on a copy, because the descriptor is constant while the template number differs between
  // the three layouts.
  PopupDescriptor popup = kOverlayInfo;
  popup.dialogId = g_template;
  return RunPopupFrame(popup, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the global object below registers the procedure under its name while the
// module's static objects are set up, before a dialog can ask for it.
struct RegisterOverlayInfo {
  RegisterOverlayInfo() { RegisterDialogProcedure("OverlayInfoDlgProc", OverlayInfoDlgProc); }
} g_registerOverlayInfo;
}  // namespace
