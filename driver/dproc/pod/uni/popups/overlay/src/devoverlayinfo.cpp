// "Dlg_DevOverlayInfo" (template 3108): the overlays kept in the printer for the surface and the
// back of each sheet, what the printer reports about the two chosen, and asking it again. With
// "the back as the surface" set, the surface's number, colour, density and placement are copied
// to the back wherever they change.
#include <cstring>

#include "combofillers.h"
#include "commctrl.h"
#include "devoverlaylist.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "monodriver.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "pageframe.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "sheetdata.h"
#include "stamplists.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "vxlkversion.h"
#include "attach.h"
#include "winuser.h"

namespace {

// The id under which this dialog asks for locked controls, shows its hints, names itself to the
// device hook and identifies itself in its popup descriptor.
constexpr LONG kDialogId = 3108;
// The limits hold in four places: the up-down range, the arrow clicks in Notify, the check in
// ReadDensity and the clamping in Ok. Both fit the single byte that stores a density.
constexpr LONG kDensityMin = 20, kDensityMax = 100;
constexpr int kDetailRows = 6;

HWND g_tooltip = nullptr;
// The list's own window procedure while DetailsProc stands in for it; null means nothing is
// subclassed. There is one pointer for the whole module, so it serves one open dialog at a time.
WNDPROC g_detailsProc = nullptr;
// The block at the start, for Cancel: the overlay list dialog it opens takes the sheet's backup.
DocDMode g_backup;
BOOL g_showing = FALSE;  // values are being shown: the controls' notifications stay quiet

// One side's controls and its four bytes (number, colour, density, placement) after the print flag.
struct Side {
  int print, numberLabel, number, list, colourLabel, colour, densityLabel, density, upDown, densityRange, placementLabel,
      placement;
  // Names of the option tables that give the three combos their rows. The number table is looked
  // up row by row in NumberRow, the other two are loaded whole.
  LPCSTR numberTable, colourTable, placementTable;
};
const Side kSurface = {IDC_DevOvlSurfacePrint,
                       IDC_DevOvlSurfaceSelName_PARTNER,
                       IDC_DevOvlSurfaceSelName,
                       IDC_DevOvlSurfaceDev,
                       IDC_DevOvlSurfaceSelColor_PARTNER,
                       IDC_DevOvlSurfaceSelColor,
                       IDC_DevOvlSurfaceSelDensity_PARTNER,
                       IDC_DevOvlSurfaceSelDensity,
                       IDC_DevOvlSurfaceSelDensity_PARTNER2,
                       IDC_DevOvlSurfaceSelDensity_PARTNER3,
                       IDC_DevOvlSurfaceSelPlacement_PARTNER,
                       IDC_DevOvlSurfaceSelPlacement,
                       "DevOvlSurfaceSelName",
                       "DevOvlSurfaceSelColor",
                       "DevOvlSurfaceSelPlacement"};
const Side kBack = {IDC_DevOvlBackPrint,
                    IDC_DevOvlBackSelName_PARTNER,
                    IDC_DevOvlBackSelName,
                    IDC_DevOvlBackDev,
                    IDC_DevOvlBackSelColor_PARTNER,
                    IDC_DevOvlBackSelColor,
                    IDC_DevOvlBackSelDensity_PARTNER,
                    IDC_DevOvlBackSelDensity,
                    IDC_DevOvlBackSelDensity_PARTNER2,
                    IDC_DevOvlBackSelDensity_PARTNER3,
                    IDC_DevOvlBackSelPlacement_PARTNER,
                    IDC_DevOvlBackSelPlacement,
                    "DevOvlBackSelName",
                    "DevOvlBackSelColor",
                    "DevOvlBackSelPlacement"};

uint8_t* PrintFlag(DocDMode* doc, bool surface) {
  return surface ? &doc->DevOvlInfo_bDevOvlSurfacePrint : &doc->DevOvlInfo_bDevOvlBackPrint;
}
// Points at the first of a side's four bytes; the others are reached by the offsets kNumber to
// kPlacement. This relies on number, colour, density and placement lying next to each other in
// that order in DocDMode.
uint8_t* SideBytes(DocDMode* doc, bool surface) {
  return surface ? &doc->DevOvlInfo_DevOvlSurface_nDevOvlNo : &doc->DevOvlInfo_DevOvlBack_nDevOvlNo;
}
constexpr int kNumber = 0, kColour = 1, kDensity = 2, kPlacement = 3;

// Copies the four bytes in one go. The print flag is not among them, so the back keeps its own
// choice of being printed or not.
void CopySurfaceToBack(DocDMode* doc) { std::memcpy(SideBytes(doc, false), SideBytes(doc, true), 4); }

// Pairs of control id and help id, closed by 0, 0. A label shares the help id of the control it
// belongs to.
const DWORD kHelp[] = {IDC_DevOverlayInfoList_PARTNER, 13310, IDC_DevOverlayInfoList, 13310, IDC_DevOvlGetDevInfo, 13320,
                       IDC_DevOvlSurface_GROUP, 13330, IDC_DevOvlSurfacePrint, 13330,
                       IDC_DevOvlSurfaceSelName_PARTNER, 13340, IDC_DevOvlSurfaceSelName, 13340,
                       IDC_DevOvlSurfaceDev, 13350, IDC_DevOvlSurfaceSelColor_PARTNER, 13360,
                       IDC_DevOvlSurfaceSelColor, 13360, IDC_DevOvlSurfaceSelDensity_PARTNER, 13370,
                       IDC_DevOvlSurfaceSelDensity, 13370, IDC_DevOvlSurfaceSelDensity_PARTNER2, 13370,
                       IDC_DevOvlSurfaceSelDensity_PARTNER3, 13370, IDC_DevOvlSurfaceSelPlacement_PARTNER, 13380,
                       IDC_DevOvlSurfaceSelPlacement, 13380, IDC_DevOvlBack_GROUP, 13400, IDC_DevOvlBackPrint, 13400,
                       IDC_DevOvlBackSelName_PARTNER, 13410, IDC_DevOvlBackSelName, 13410, IDC_DevOvlBackDev, 13420,
                       IDC_DevOvlBackSelColor_PARTNER, 13430, IDC_DevOvlBackSelColor, 13430,
                       IDC_DevOvlBackSelDensity_PARTNER, 13440, IDC_DevOvlBackSelDensity, 13440,
                       IDC_DevOvlBackSelDensity_PARTNER2, 13440, IDC_DevOvlBackSelDensity_PARTNER3, 13440,
                       IDC_DevOvlBackSelPlacement_PARTNER, 13450, IDC_DevOvlBackSelPlacement, 13450,
                       IDC_DevOvlSameSurface, 13460, IDC_DevOvlPages_PARTNER, 13470, IDC_DevOvlPages, 13470,
                       IDC_DEFAULT, 9510, 0, 0};

const LPCSTR kRowLabels[kDetailRows] = {"DevOvlName", "DevOvlPaper", "DevOvlOrientation",
                                        "DevOvlColor", "DevOvlResolution", "DevOvlDate"};
// Where each row finds its text in a printer overlay's display row: an index into szTexts, or -1
// for the separate szName field.
const int kRowTexts[kDetailRows] = {-1, DEVOVL_TEXT_SIZE, DEVOVL_TEXT_DIRECTION, DEVOVL_TEXT_COLOUR,
                                    DEVOVL_TEXT_RESOLUTION, DEVOVL_TEXT_PAGES};

HWND Details(HWND dialog) { return GetDlgItem(dialog, IDC_DevOverlayInfoList); }

void DisplayText(LPCSTR key, LPWSTR text, int chars) {
  text[0] = 0;
  GetDispStringByKey(g_Disp_Dlg_DevOverlayInfo, key, text, chars);
}

// ---- the details ----

void BuildDetails(HWND dialog) {
  // The columns go in before the rows, and the rows must exist before ShowDetailColumn runs,
  // because setting a cell's text only works on an item that is already there.
  HWND list = Details(dialog);
  if (!list) return;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // Without the button style the header titles no longer react to clicks.
  if (header) SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
  RECT area{};
  GetClientRect(list, &area);
  // Three equal columns, with 3 pixels held back from the client width: 303 pixels give (303 - 3)
  // / 3 = 100 for each. A remainder of the division stays unused at the right.
  const int width = (area.right - area.left - 3) / 3;
  // The first column holds the row labels and has no title of its own.
  const LPCSTR titles[3] = {nullptr, "DevOvlSurface", "DevOvlBack"};
  for (int c = 0; c < 3; ++c) {
    WCHAR title[DISP_TEXT_CHARS + 1] = {};
    if (titles[c]) DisplayText(titles[c], title, DISP_TEXT_CHARS + 1);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = c;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  for (int r = 0; r < kDetailRows; ++r) {
    WCHAR label[DISP_TEXT_CHARS + 1] = {};
    DisplayText(kRowLabels[r], label, DISP_TEXT_CHARS + 1);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = label;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// Fills one value column from what the sheet's state holds about an overlay. Numbers start at 1
// and the rows at 0, so overlay 7 is read from deviceOverlayRows[6].
void ShowDetailColumn(HWND dialog, const PageContext* context, int column, LONG number) {
  const SheetUiState* ui = GetSheetUiState(context);
  if (!ui || number < 1 || number > kDeviceOverlayEntries) return;  // outside 1 to 100: the column stays
  const DeviceOverlayDisplayRow& row = ui->deviceOverlayRows[number - 1];
  for (int r = 0; r < kDetailRows; ++r) {
    WCHAR text[kDeviceOverlayTextChars + 1] = {};
    // The copy is cut to the buffer and ends with a null even when the source text is longer.
    lstrcpynW(text, kRowTexts[r] < 0 ? row.szName : row.szTexts[kRowTexts[r]], kDeviceOverlayTextChars + 1);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    SendMessageW(Details(dialog), LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
  }
}

void ShowDetails(HWND dialog, const PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Column 1 belongs to the surface and column 2 to the back; column 0 keeps the labels from
  // BuildDetails.
  ShowDetailColumn(dialog, context, 1, doc->DevOvlInfo_DevOvlSurface_nDevOvlNo);
  ShowDetailColumn(dialog, context, 2, doc->DevOvlInfo_DevOvlBack_nDevOvlNo);
  InvalidateRect(Details(dialog), nullptr, TRUE);
}

// The list hands over a whole row at once, so the cells are found by adding up the current column
// widths. The text is drawn transparently, so the column colours painted by DetailsProc stay
// visible behind it.
void DrawDetailRow(HWND dialog, const DRAWITEMSTRUCT* item) {
  HWND list = Details(dialog);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const COLORREF oldText = SetTextColor(item->hDC, GetSysColor(COLOR_WINDOWTEXT));
  LONG left = item->rcItem.left;
  for (int c = 0; c < 3; ++c) {
    const LONG width = static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    // Room for either kind of cell, a display string in the label column or a printer text in the
    // value columns.
    WCHAR text[kDeviceOverlayTextChars + DISP_TEXT_CHARS + 1] = {};
    LVITEMW sub{};
    sub.iSubItem = c;
    sub.pszText = text;
    sub.cchTextMax = ARRAYSIZE(text);
    SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&sub));
    // Labels are indented by 1 pixel and values by 3. With columns of 100 pixels and a row
    // starting at 0, the texts begin at 1, 103 and 203.
    RECT cell{left + (c == 0 ? 1 : 3), item->rcItem.top + 2, left + width, item->rcItem.bottom};
    DrawTextW(item->hDC, text, -1, &cell, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
    left += width;
  }
  SetTextColor(item->hDC, oldText);
  SetBkMode(item->hDC, oldMode);
}

// Below the header: the value columns in the window colour while their side is printed.
LRESULT CALLBACK DetailsProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    HWND dialog = GetParent(list);
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT area{};
    GetClientRect(list, &area);
    RECT headerArea{};
    // Only the header's height is used, so screen coordinates do no harm here. Without a header
    // the rectangle stays zero and painting starts at the top of the client area.
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0))) GetWindowRect(header, &headerArea);
    area.top += headerArea.bottom - headerArea.top;
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    LONG left = area.left;
    for (int c = 0; c < 3; ++c) {
      const LONG width = static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
      // The label column has no check box, gets 0 and so keeps the button face colour. The check
      // boxes are read directly, so a repaint after a click is enough to recolour a column.
      const int check = c == 1 ? IDC_DevOvlSurfacePrint : c == 2 ? IDC_DevOvlBackPrint : 0;
      if (check && IsDlgButtonChecked(dialog, check) == BST_CHECKED) {
        RECT column{left, area.top, left + width, area.bottom};
        FillRect(dc, &column, GetSysColorBrush(COLOR_WINDOW));
      }
      left += width;
    }
    // A result other than zero tells Windows that the background is done; passing the message on
    // would paint over the colours.
    return 1;
  }
  return g_detailsProc ? CallWindowProcW(g_detailsProc, list, message, wParam, lParam) : DefWindowProcW(list, message, wParam, lParam);
}

// ---- the combos ----

const OptionEntry* NumberRow(LPCSTR table, LONG number) {
  const OptionDisplayTable* t = FindOptionDisplayTable(table);
  if (!t) return nullptr;
  for (DWORD i = 0; i < OptionTableRowCount(*t); ++i) {
    const OptionEntry* row = OptionTableRow(*t, i);
    if (row && row->key[0] && row->value == number) return row;
  }
  return number >= 1 && static_cast<DWORD>(number) <= OptionTableRowCount(*t) ? OptionTableRow(*t, number - 1) : nullptr;
}

// The 100 numbers in the order the overlay list left them; each item's data its option row.
void FillNumbers(HWND dialog, const PageContext* context, const Side& side) {
  LONG order[kDeviceOverlayOrderCount];
  LoadDeviceOverlayOrder(GetSheetPrinterHandle(context), order);
  // Emptying the combo also loses its selection, so whoever calls this must select the stored
  // number again afterwards, as Initialise does through ShowAll and OverlayList does itself.
  SendDlgItemMessageW(dialog, side.number, CB_RESETCONTENT, 0, 0);
  // A number without an option row is left out of the combo.
  for (LONG n : order)
    if (const OptionEntry* row = NumberRow(side.numberTable, n)) AddOptionComboRow(dialog, side.number, row);
}

void ShowSide(HWND dialog, const PageContext* context, bool surface) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const Side& side = surface ? kSurface : kBack;
  const uint8_t* bytes = SideBytes(doc, surface);
  // Setting the density text sends EN_CHANGE at once. The flag makes Command drop it; otherwise
  // merely showing the surface would run DensityChanged and write to the settings.
  g_showing = TRUE;
  CheckDlgButton(dialog, side.print, *PrintFlag(doc, surface) ? BST_CHECKED : BST_UNCHECKED);
  SelectOptionComboValue(dialog, side.number, bytes[kNumber]);
  SelectOptionComboValue(dialog, side.colour, bytes[kColour]);
  SelectOptionComboValue(dialog, side.placement, bytes[kPlacement]);
  SetDlgItemInt(dialog, side.density, bytes[kDensity], FALSE);
  // The up-down's position has to follow the text, because Notify works out the next value from
  // that position.
  SendDlgItemMessageW(dialog, side.upDown, UDM_SETPOS32, 0, bytes[kDensity]);
  g_showing = FALSE;
}

void ShowAll(HWND dialog, const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  ShowDetails(dialog, context);
  ShowSide(dialog, context, true);
  ShowSide(dialog, context, false);
  CheckDlgButton(dialog, IDC_DevOvlSameSurface, doc->DevOvlInfo_bDevOvlSameSurface ? BST_CHECKED : BST_UNCHECKED);
  SelectOptionComboValue(dialog, IDC_DevOvlPages, doc->DevOvlInfo_nDevOvlPages);
}

// ---- enabling ----

void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  auto set = [&](int id, bool allow) { EnableControlUnlessLocked(dialog, kDialogId, id, allow ? TRUE : FALSE); };
  const bool surface = IsDlgButtonChecked(dialog, IDC_DevOvlSurfacePrint) == BST_CHECKED;
  const bool back = IsDlgButtonChecked(dialog, IDC_DevOvlBackPrint) == BST_CHECKED;
  const bool same = IsDlgButtonChecked(dialog, IDC_DevOvlSameSurface) == BST_CHECKED;
  const bool mono = IsMonoDriver(GetSheetPrinterHandle(context), nullptr) != FALSE;
  for (int pass = 0; pass < 2; ++pass) {
    const Side& side = pass == 0 ? kSurface : kBack;
    // While the back follows the surface its own controls are off, even when it is printed. The
    // check box that ends the copying stays available as long as the back is printed.
    const bool on = pass == 0 ? surface : back && !same;
    // Density cannot be set while the side's stored placement is 2.
    const bool front = (pass == 0 ? doc->DevOvlInfo_DevOvlSurface_nDevOvlPlacement : doc->DevOvlInfo_DevOvlBack_nDevOvlPlacement) == 2;
    for (int id : {side.numberLabel, side.number, side.list, side.placementLabel, side.placement}) set(id, on);
    // Colour is offered only when the driver is not a monochrome one.
    for (int id : {side.colourLabel, side.colour}) set(id, on && !mono);
    for (int id : {side.densityLabel, side.density, side.upDown, side.densityRange}) set(id, on && !front);
  }
  set(IDC_DevOvlSameSurface, back);
  set(IDC_DevOvlPages_PARTNER, surface || back);
  set(IDC_DevOvlPages, surface || back);
  // This has to come last: for a user who may not change the document settings it overrides what
  // was enabled above.
  if (!CanChangeDocSettings(context)) {
    for (int id : {IDC_DevOverlayInfoList_PARTNER, IDC_DevOverlayInfoList, IDC_DevOvlGetDevInfo, IDC_DEFAULT})
      EnableDlgItemIfShown(dialog, id, FALSE);
    // Goes through the ids from the surface's print box to the pages combo as one unbroken range.
    // A new control of this block with an id outside it would stay enabled.
    for (int id = IDC_DevOvlSurfacePrint; id <= IDC_DevOvlPages; ++id) EnableDlgItemIfShown(dialog, id, FALSE);
  }
}

// ---- start ----

void Initialise(HWND dialog, PageContext* context) {
  // The previous procedure is kept for DetailsProc to call, and DevOverlayInfoDlgProc puts it back
  // when the dialog is destroyed.
  g_detailsProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(Details(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DetailsProc)));
  for (const Side* side : {&kSurface, &kBack}) {
    // Three characters are enough for the highest density, 100.
    SendDlgItemMessageW(dialog, side->density, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(dialog, side->upDown, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(dialog, side->upDown, UDM_SETRANGE32, kDensityMin, kDensityMax);
  }
  BuildDetails(dialog);
  // The combos need their rows before ShowAll can select the stored values in them.
  FillNumbers(dialog, context, kSurface);
  FillNumbers(dialog, context, kBack);
  for (const Side* side : {&kSurface, &kBack}) {
    FillOptionComboFromTable(dialog, side->colour, side->colourTable);
    FillOptionComboFromTable(dialog, side->placement, side->placementTable);
  }
  FillOptionComboFromTable(dialog, IDC_DevOvlPages, "DevOvlPages");
  ShowAll(dialog, context);
  // Control 0 stands for no particular control, as the check here concerns the values as a whole.
  // Enable follows so that it sees the state the constraints leave.
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  Enable(dialog, context);
  // With a version of 0.0 for the device, the button that asks the printer is hidden.
  if (GetDeviceVxlkVersion(DialogRecord(), GetDevOption(context), GetDeviceOptionTable()) == 0.0)
    ShowDlgItem(dialog, IDC_DevOvlGetDevInfo, FALSE);
}

// ---- changes ----

// Which byte a control edits.
uint8_t* FieldOf(DocDMode* doc, int control) {
  if (!doc) return nullptr;
  switch (control) {
    case IDC_DevOvlSurfacePrint: return PrintFlag(doc, true);
    case IDC_DevOvlSurfaceSelName: return SideBytes(doc, true) + kNumber;
    case IDC_DevOvlSurfaceSelColor: return SideBytes(doc, true) + kColour;
    case IDC_DevOvlSurfaceSelPlacement: return SideBytes(doc, true) + kPlacement;
    case IDC_DevOvlBackPrint: return PrintFlag(doc, false);
    case IDC_DevOvlBackSelName: return SideBytes(doc, false) + kNumber;
    case IDC_DevOvlBackSelColor: return SideBytes(doc, false) + kColour;
    case IDC_DevOvlBackSelPlacement: return SideBytes(doc, false) + kPlacement;
    case IDC_DevOvlSameSurface: return &doc->DevOvlInfo_bDevOvlSameSurface;
    case IDC_DevOvlPages: return &doc->DevOvlInfo_nDevOvlPages;
    // Null marks a control that Changed does not handle, and Command uses it to ignore other
    // combos. The density edits are among these: they go through DensityChanged, DensityLeft and
    // Ok.
    default: return nullptr;
  }
}

bool IsCheck(int control) {
  return control == IDC_DevOvlSurfacePrint || control == IDC_DevOvlBackPrint || control == IDC_DevOvlSameSurface;
}

// Writes a control's state into its byte. Callers treat FALSE as nothing usable chosen: Changed
// stops there, and Ok keeps the dialog open with the focus on that control.
BOOL StoreControl(HWND dialog, int control, uint8_t* field) {
  if (IsCheck(control)) {
    *field = IsDlgButtonChecked(dialog, control) == BST_CHECKED ? 1 : 0;
    return TRUE;
  }
  return StoreSelectedOptionValue(dialog, control, field);
}

// The reverse of StoreControl, used to put the old value back on screen; notifications are muted
// so that this does not count as a new change.
void ShowControl(HWND dialog, int control, const uint8_t* field) {
  g_showing = TRUE;
  if (IsCheck(control))
    CheckDlgButton(dialog, control, *field ? BST_CHECKED : BST_UNCHECKED);
  else
    SelectOptionComboValue(dialog, control, *field);
  g_showing = FALSE;
}

// The new value is stored first, because the constraints are checked against the settings, and
// taken back if they refuse it. Only a value that really differs from the old one goes on to the
// copying, repainting and change marks below.
void Changed(HWND dialog, PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  uint8_t* field = doc ? FieldOf(doc, control) : nullptr;
  if (!field) return;
  const uint8_t old = *field;
  if (!StoreControl(dialog, control, field)) return;
  const LONG answer = DoConstraints(0, dialog, g_tooltip, control, -1, 0);
  // Both answers undo the change. The byte then equals its old value again, so the whole switch
  // below is skipped.
  if (answer == 100 || answer == 101) {
    *field = old;
    ShowControl(dialog, control, field);
  }
  DispHintControl(dialog, context, kDialogId);
  if (*field != old) {
    // Read after the store, so for the "same" check box itself this is already the new state.
    const bool same = doc->DevOvlInfo_bDevOvlSameSurface != 0;
    switch (control) {
      case IDC_DevOvlSurfacePrint:
      case IDC_DevOvlBackPrint:
        SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
        // DetailsProc colours the columns by the print boxes, so the list must be painted again.
        InvalidateRect(Details(dialog), nullptr, TRUE);
        break;
      case IDC_DevOvlSameSurface:
        // Ticking the box overwrites the back's four values and checks the constraints again,
        // since the back has changed too. Clearing it leaves the copied values in place as a
        // starting point.
        if (same) {
          CopySurfaceToBack(doc);
          ShowDetails(dialog, context);
          ShowSide(dialog, context, false);
          DoConstraints(0, dialog, g_tooltip, control, -1, 0);
        }
        SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
        break;
      case IDC_DevOvlSurfaceSelName:
        if (same) {
          // Copied before ShowDetails, so that both columns show the new overlay: changing the
          // surface from 3 to 7 sets the back's number to 7 as well.
          CopySurfaceToBack(doc);
          ShowSide(dialog, context, false);
        }
        MarkEasySetChanged(dialog, doc);
        ShowDetails(dialog, context);
        break;
      case IDC_DevOvlSurfaceSelColor:
        if (same) {
          CopySurfaceToBack(doc);
          ShowSide(dialog, context, false);
        }
        MarkEasySetChanged(dialog, doc);
        break;
      case IDC_DevOvlSurfaceSelPlacement:
        if (same) {
          CopySurfaceToBack(doc);
          ShowSide(dialog, context, false);
          // The first check saw only the surface's new placement; the copy has now changed the
          // back's, so the constraints run once more.
          DoConstraints(0, dialog, g_tooltip, control, -1, 0);
        }
        MarkEasySetChanged(dialog, doc);
        break;
      case IDC_DevOvlBackSelName:
        MarkEasySetChanged(dialog, doc);
        ShowDetails(dialog, context);
        break;
      default: MarkEasySetChanged(dialog, doc); break;
    }
  }
  Enable(dialog, context);
}

// TRUE only for a readable number from 20 to 100. The value may have been written even when the
// answer is FALSE, so use it only after TRUE.
BOOL ReadDensity(HWND dialog, int edit, LONG* value) {
  return ReadEditNumber(dialog, edit, value) && *value >= kDensityMin && *value <= kDensityMax;
}

void DensityChanged(HWND dialog, PageContext* context, const Side& side) {
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, side.density, text, 16);
  TrimEditToNumber(dialog, side.density, text, FALSE, FALSE);
  DocDMode* doc = GetDocDMode(context);
  LONG value = 0;
  // Runs on each keystroke, so unfinished input must not be stored: while 100 is typed, 1 and 10
  // are below 20 and ignored, and only 100 reaches the settings. The back's own density is not
  // stored here; Ok reads it from its edit.
  if (doc && &side == &kSurface && ReadDensity(dialog, side.density, &value)) {
    SideBytes(doc, true)[kDensity] = static_cast<uint8_t>(value);
    if (doc->DevOvlInfo_bDevOvlSameSurface) {
      SideBytes(doc, false)[kDensity] = static_cast<uint8_t>(value);
      // Mutes the EN_CHANGE that writing the back's edit sends.
      g_showing = TRUE;
      SetDlgItemInt(dialog, kBack.density, static_cast<UINT>(value), FALSE);
      g_showing = FALSE;
    }
  }
  Enable(dialog, context);
}

void DensityLeft(HWND dialog, PageContext* context, const Side& side) {
  // Checked on leaving the field rather than on each keystroke. The answer 100 sends the user back
  // into the edit.
  if (DoConstraints(0, dialog, nullptr, side.density, -1, 0) == 100)
    SetDlgItemFocus(dialog, side.density);
  else
    DispHintControl(dialog, context, kDialogId);
  Enable(dialog, context);
}

// ---- the buttons ----

BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (doc->DevOvlInfo_bDevOvlSameSurface) CopySurfaceToBack(doc);
  const bool surface = IsDlgButtonChecked(dialog, IDC_DevOvlSurfacePrint) == BST_CHECKED;
  const bool back = IsDlgButtonChecked(dialog, IDC_DevOvlBackPrint) == BST_CHECKED;
  // At least one side must be printed; otherwise a warning appears and the dialog stays open.
  if (!surface && !back) {
    ShowTableMessageBox(dialog, 7, 296, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return FALSE;
  }
  auto store = [&](int control) {
    if (StoreControl(dialog, control, FieldOf(doc, control))) return true;
    SetDlgItemFocus(dialog, control);
    return false;
  };
  auto density = [&](const Side& side, bool printed) {
    // The side is recognised by its address, so only kSurface and kBack themselves may be passed,
    // not a copy.
    uint8_t& stored = SideBytes(doc, &side == &kSurface)[kDensity];
    LONG value = 0;
    // For a side that is not printed the edit is not read, so leftover text there cannot block OK.
    // The stored byte is brought into range instead: 5 becomes 20 and 150 becomes 100.
    if (!printed) {
      if (stored < kDensityMin) stored = kDensityMin;
      if (stored > kDensityMax) stored = kDensityMax;
      return true;
    }
    if (ReadDensity(dialog, side.density, &value)) {
      stored = static_cast<uint8_t>(value);
      return true;
    }
    // The message depends on text 96 being present; the focus goes to the edit in either case.
    if (HasMessageText(96)) ShowTableMessageBox(dialog, 1, 2, 96, MB_OK | MB_ICONWARNING, 0, 0);
    SetDlgItemFocus(dialog, side.density);
    return false;
  };
  // The first failure ends the chain, so there is one message or focus change at a time and the
  // later controls are not read.
  if (!store(IDC_DevOvlSurfacePrint) || !store(IDC_DevOvlSurfaceSelName) || !store(IDC_DevOvlSurfaceSelColor) ||
      !density(kSurface, surface) || !store(IDC_DevOvlSurfaceSelPlacement) || !store(IDC_DevOvlBackPrint) ||
      !store(IDC_DevOvlBackSelName) || !store(IDC_DevOvlBackSelColor) || !density(kBack, back) ||
      !store(IDC_DevOvlBackSelPlacement) || !store(IDC_DevOvlSameSurface) || !store(IDC_DevOvlPages))
    return FALSE;
  EndDialog(dialog, IDOK);
  return TRUE;
}

void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  if (!doc || !defaults) return;
  // The twelve bytes of the device overlay settings, from the surface's print flag to the pages.
  std::memcpy(&doc->DevOvlInfo_bDevOvlSurfacePrint, &defaults->DevOvlInfo_bDevOvlSurfacePrint, 12);
  // The defaults may bring the "same" flag with them, so the back is aligned before the controls
  // are shown.
  if (doc->DevOvlInfo_bDevOvlSameSurface) CopySurfaceToBack(doc);
  ShowAll(dialog, context);
  DoConstraints(0, dialog, g_tooltip, 0, -1, 0);
  DispHintControl(dialog, context, kDialogId);
  Enable(dialog, context);
}

// The printer's address is loaded before the query. If the refresh fails, the details shown stay
// as they were.
void AskPrinter(HWND dialog, PageContext* context) {
  LoadPrinterAddressA(nullptr, context);
  if (!RefreshDeviceOverlayList(dialog, context)) return;
  ShowDetails(dialog, context);
  // The combos draw their names from the sheet's state at paint time, so a repaint shows the new
  // names without refilling them.
  InvalidateRect(GetDlgItem(dialog, IDC_DevOvlSurfaceSelName), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog, IDC_DevOvlBackSelName), nullptr, TRUE);
}

void OverlayList(HWND dialog, PageContext* context, bool surface) {
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (!doc || !ui) return;
  // A shared record that carries the side and number into the list dialog and the chosen number
  // back out; it is a reference, so the dialog's answer is read from the same object.
  DeviceOverlayChoice& choice = DeviceOverlayListChoice();
  choice.side = surface ? 1 : 0;
  choice.number = SideBytes(doc, surface)[kNumber];
  // The printer is asked here only while no valid list is held. The list dialog opens even if that
  // fails.
  if (!ui->bDeviceOverlayListValid) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RefreshDeviceOverlayList(dialog, context);
    SetCursor(previous);
  }
  if (RunDevOvlDevFileDialog(dialog, reinterpret_cast<LPARAM>(context)) != IDOK) return;
  // Numbers outside the range leave the stored one untouched; the check also precedes the cast to
  // a byte.
  if (choice.number >= 1 && choice.number <= kDeviceOverlayOrderCount) {
    SideBytes(doc, surface)[kNumber] = static_cast<uint8_t>(choice.number);
    if (surface && doc->DevOvlInfo_bDevOvlSameSurface) CopySurfaceToBack(doc);
  }
  // The list dialog may have changed the order, so both combos are filled again, which drops their
  // selections and makes the two selections below necessary.
  FillNumbers(dialog, context, kSurface);
  FillNumbers(dialog, context, kBack);
  SelectOptionComboValue(dialog, kSurface.number, doc->DevOvlInfo_DevOvlSurface_nDevOvlNo);
  SelectOptionComboValue(dialog, kBack.number, doc->DevOvlInfo_DevOvlBack_nDevOvlNo);
  ShowDetails(dialog, context);
  MarkEasySetChanged(dialog, doc);
  Enable(dialog, context);
}

void Cancel(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  // Edits go into the sheet's settings as they are made, so leaving without them means restoring
  // the whole block, including what the constraints changed.
  if (doc) std::memcpy(doc, &g_backup, sizeof(DocDMode));
  EndDialog(dialog, IDCANCEL);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // While values are being shown, each command is swallowed, whichever control sent it.
  if (g_showing) return TRUE;
  if (id == kSurface.density || id == kBack.density) {
    const Side& side = id == kSurface.density ? kSurface : kBack;
    if (code == EN_CHANGE) DensityChanged(dialog, context, side);
    if (code == EN_KILLFOCUS) DensityLeft(dialog, context, side);
    return TRUE;
  }
  // Only combos with a byte of their own pass this test, so the same notification from another
  // control falls through.
  if (code == CBN_SELENDOK && FieldOf(GetDocDMode(context), id)) {
    Changed(dialog, context, id);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL: Cancel(dialog, context); return TRUE;
    case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
    case IDC_DevOvlGetDevInfo: AskPrinter(dialog, context); return TRUE;
    case IDC_DevOvlSurfaceDev: OverlayList(dialog, context, true); return TRUE;
    case IDC_DevOvlBackDev: OverlayList(dialog, context, false); return TRUE;
    case IDC_DevOvlSurfacePrint:
    case IDC_DevOvlBackPrint:
    case IDC_DevOvlSameSurface: Changed(dialog, context, id); return TRUE;
    default: return FALSE;
  }
}

BOOL Notify(HWND dialog, PageContext*, const NMHDR* header) {
  if (header->code != UDN_DELTAPOS) return FALSE;
  const Side* side = header->idFrom == static_cast<UINT_PTR>(kSurface.upDown) ? &kSurface
                     : header->idFrom == static_cast<UINT_PTR>(kBack.upDown)  ? &kBack
                                                                              : nullptr;
  if (!side) return FALSE;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  // The step is added to the current position and kept in range: 98 with a step of 5 gives 103 and
  // becomes 100, 22 with -5 gives 17 and becomes 20.
  LONG value = change->iPos + change->iDelta;
  if (value < kDensityMin) value = kDensityMin;
  if (value > kDensityMax) value = kDensityMax;
  // The flag is not set here on purpose of effect: the EN_CHANGE this sends runs DensityChanged,
  // which stores the surface's value and copies it to the back if needed.
  SetDlgItemInt(dialog, side->density, static_cast<UINT>(value), FALSE);
  return TRUE;
}

void DrawNumberItem(const PageContext* context, const DRAWITEMSTRUCT* item) {
  // Windows passes item -1 when the combo has nothing selected; the item data is then no option
  // row and must not be used. The item is drawn with icon 0 and an empty name.
  const OptionEntry* row = item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const OptionEntry*>(item->itemData);
  WCHAR name[kDeviceOverlayTextChars + 1] = {};
  // The name comes from the sheet's overlay data for the row's number, not from the option table.
  if (row) GetDeviceOverlayName(GetSheetUiState(context), static_cast<int>(row->value), name, kDeviceOverlayTextChars + 1);
  DrawItemIconAndText(item, row && row->iconShown ? static_cast<int>(row->iconId) : 0, name);
}

BOOL Draw(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case IDC_DevOverlayInfoList: DrawDetailRow(dialog, item); return TRUE;
    case IDC_DevOvlSurfaceSelName:
    case IDC_DevOvlBackSelName: DrawNumberItem(context, item); return TRUE;
    case IDC_DevOvlSurfaceSelColor:
    case IDC_DevOvlSurfaceSelPlacement:
    case IDC_DevOvlBackSelColor:
    case IDC_DevOvlBackSelPlacement:
    case IDC_DevOvlPages: DrawOwnerDrawIconItem(item); return TRUE;
    default: return FALSE;
  }
}

// Connects the functions above to the shared popup frame, which also gets the addresses of the
// tooltip and of the backup. The entries are matched by position, so their order must follow the
// fields of PopupDescriptor.
const PopupDescriptor kDevOverlayInfo = {
    kDialogId, g_Disp_Dlg_DevOverlayInfo, kHelp, 13300, nullptr, &g_tooltip, FALSE, nullptr, nullptr, nullptr, 0,
    nullptr, nullptr, Enable, Command, nullptr, nullptr, Notify, Draw, 16, Initialise, TRUE, &g_backup,
};

}  // namespace

// The device hook goes first and can answer a message by itself, in which case nothing below runs.
// The frame takes whatever is not answered here.
INT_PTR CALLBACK DevOverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kDialogId, dialog, message, wParam, lParam, &answer)) return answer;
  // The list asks for its row height while the dialog's controls are being created, before
  // WM_INITDIALOG, so this cannot wait for Initialise.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item && item->CtlID == IDC_DevOverlayInfoList) {
      item->itemHeight = 16;
      return TRUE;
    }
  }
  // The list gets its own procedure back and the pointer is cleared for the next opening. The
  // message then still goes on to the frame.
  if (message == WM_DESTROY && g_detailsProc) {
    SetWindowLongPtrW(Details(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_detailsProc));
    g_detailsProc = nullptr;
  }
  return RunPopupFrame(kDevOverlayInfo, dialog, message, wParam, lParam);
}

namespace {
// Registers the procedure under its name while the module's static objects are constructed, before
// the dialog can be asked for.
struct RegisterDevOverlayInfo {
  RegisterDevOverlayInfo() { RegisterDialogProcedure("DevOverlayInfoDlgProc", DevOverlayInfoDlgProc); }
} g_registerDevOverlayInfo;
}  // namespace
