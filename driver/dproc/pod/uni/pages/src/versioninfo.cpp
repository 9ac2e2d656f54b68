// The version information: the printer's driver name, the driver version, the versions of the
// core, the sub-module and the package, and three copyright lines, shown by the version dialog
// (opened from the Other page) and by the Version page.
#include "versioninfo.h"

#include <string>

#include "commonpagehook.h"
#include "ddprocbind.h"
#include "devicedata.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "exportdecl.h"
#include "modelmessages.h"
#include "pageframe.h"
#include "qxvlibws_ids.h"
#include "userkey.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr int kListChars = 290;  // the version list is built in this many characters and cut there
constexpr LPCWSTR kCoreVersion = u"2.05.59-0.04";
constexpr LPCWSTR kSubVersion = u"1.0.0";

constexpr HelpContextRow kDialogHelp[] = {{1224, DWORD(-1)}, {1225, DWORD(-1)}, {1226, DWORD(-1)},
                                          {1170, DWORD(-1)}, {1171, DWORD(-1)}, {1172, DWORD(-1)},
                                          {1174, DWORD(-1)}, {2265, 9110},      {0, 0}};
// The dialog's rows without 2265; the zero pair ends the table.
constexpr HelpContextRow kPageHelp[] = {{1224, DWORD(-1)}, {1225, DWORD(-1)}, {1226, DWORD(-1)},
                                        {1170, DWORD(-1)}, {1171, DWORD(-1)}, {1172, DWORD(-1)},
                                        {1174, DWORD(-1)}, {0, 0}};

// A missing row gives an empty label, so the version list keeps its line and value.
std::u16string RowText(const DispStringRow* table, LPCSTR key) {
  const DispStringRow* row = FindDispStringRow(table, key);
  return row ? std::u16string(row->text) : std::u16string();
}

}  // namespace

// Builds one line per version, with label, tab and value. The tab stop depends on the longest
// label, counted in characters: 12 characters give 4 * 12 + 4 = 52. Edit controls measure tab
// stops in dialog units, a quarter of an average character each, so this leaves about one
// character to spare.
std::u16string BuildVersionList(const DispStringRow* table, int* tabStop) {
  const std::u16string labels[3] = {RowText(table, "Version_Core"), RowText(table, "Version_Sub"),
                                    RowText(table, "Version_QDT")};
  size_t longest = 0;
  for (const std::u16string& l : labels) longest = l.size() > longest ? l.size() : longest;
  if (tabStop) *tabStop = static_cast<int>(4 * longest + 4);
  std::u16string package;
  for (VersionTextId id : {VERSION_BASIC, VERSION_UISETUP, VERSION_LOCALIZE, VERSION_COMMAND, VERSION_CONSTRAINT}) {
    // Puts a period before each part except the first. An empty first part still leaves its
    // period, so the later parts keep their positions.
    if (!package.empty() || id != VERSION_BASIC) package += u".";
    package += GetVersionText(id);
  }
  const std::u16string values[3] = {kCoreVersion, kSubVersion, package};
  std::u16string list;
  for (int i = 0; i < 3; ++i) {
    // A multiline edit control needs both characters to break a line.
    if (i) list += u"\r\n";
    list += labels[i] + u"\t: " + values[i];
  }
  // One of the 290 characters is kept for a terminator, so at most 289 remain.
  if (list.size() > kListChars - 1) list.resize(kListChars - 1);
  return list;
}

std::u16string BuildDriverVersionLine() {
  std::u16string word = DispPickups().versionLabel;
  // Keeps the line readable when the string table supplies no label.
  if (word.empty()) word = u"Version";
  return word + u" " + GetVersionText(VERSION_DRIVER);
}

void FillVersionTexts(HWND window, const PageContext* context, const DispStringRow* table) {
  // Zeroed so that a lookup that writes nothing shows an empty name.
  WCHAR driver[261] = {};
  GetPrinterDriverName(GetSheetPrinterHandle(context), driver, 261);
  SetDlgItemTextW(window, IDC_VERSION_DRIVER_NAME, driver);
  SetDlgItemTextW(window, IDC_VERSION_DRIVER, BuildDriverVersionLine().c_str());
  int tabStop = 0;
  const std::u16string list = BuildVersionList(table, &tabStop);
  // A single value makes the edit control repeat the stop at each multiple of it. It is sent
  // before the text because changing tab stops does not redraw text already there.
  SendDlgItemMessageW(window, IDC_VERSION_LIST, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
  SetDlgItemTextW(window, IDC_VERSION_LIST, list.c_str());
  const int lines[3] = {IDC_VERSION_COPYRIGHT1, IDC_VERSION_COPYRIGHT2, IDC_VERSION_COPYRIGHT3};
  for (int i = 0; i < 3; ++i) SetDlgItemTextW(window, lines[i], DeviceValues().copyright[i]);
}

// Draws the logo and centres the text controls on each paint. BeginPaint and EndPaint must stay
// paired, since they validate the window and end the stream of paint messages.
BOOL PaintVersionInfo(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  ShowWindow(GetDlgItem(window, IDC_VERSION_LOGO), SW_HIDE);
  RECT client{};
  GetClientRect(window, &client);
  const int centre = (client.right - client.left) / 2;
  typedef void (*DrawLogoVersionTabFn)(HDC, HWND, LONG_PTR, LONG_PTR);
  // Without this entry point no logo appears, but the controls are still centred.
  if (auto draw = reinterpret_cast<DrawLogoVersionTabFn>(DDProc().DrawLogoVersionTab)) {
    RECT name{};
    GetWindowRect(GetDlgItem(window, IDC_VERSION_DRIVER_NAME), &name);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&name), 2);
    // Passes the window's horizontal centre and half the distance down to the driver name, for
    // example 40 when the name starts at 80.
    draw(dc, window, centre, name.top / 2);
  }
  for (int id : {IDC_VERSION_DRIVER_NAME, IDC_VERSION_DRIVER, IDC_VERSION_LIST, IDC_VERSION_COPYRIGHT1,
                 IDC_VERSION_COPYRIGHT2, IDC_VERSION_COPYRIGHT3}) {
    HWND control = GetDlgItem(window, id);
    if (!control) continue;
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left;
    // Only the left edge changes: a control 300 wide in a client area of 400 moves to 50. Repeated
    // paints give the same place, and SWP_NOREDRAW keeps the move from causing further painting.
    SetWindowPos(control, nullptr, centre - width / 2, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  EndPaint(window, &paint);
  return TRUE;
}

typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

INT_PTR CALLBACK VersionInfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc)) {
    // Starts as FALSE so that a procedure that leaves it alone lets the message through to the
    // switch below. If it claims WM_INITDIALOG, the texts are not filled in here.
    BOOL handled = FALSE;
    LRESULT answer = proc(IDD_VERSION_INFO, window, message, wParam, lParam, &handled);
    if (handled) return static_cast<INT_PTR>(answer);
  }
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      ReplaceDlgDispString(window, g_Disp_Dlg_VersionInfo);
      // Runs after the general string replacement, so the version texts are what remains in the
      // controls it sets.
      FillVersionTexts(window, reinterpret_cast<const PageContext*>(lParam), g_Disp_Dlg_VersionInfo);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDC_VersionInfo_Close) {
        EndDialog(window, IDOK);
        return TRUE;
      }
      // Windows also sends this command for the Escape key.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
      if (auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        ShowControlHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, kDialogHelp);
      return TRUE;
    case WM_CONTEXTMENU:
      // For this message wParam carries the handle of the window that was clicked.
      ShowControlHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, kDialogHelp);
      return TRUE;
    case WM_PAINT: return PaintVersionInfo(window);
    default: return FALSE;
  }
}

namespace {

void InitialiseVersionPage(HWND window, PageContext* context) { FillVersionTexts(window, context, g_Disp_Prop_Version); }

BOOL DrawNothing(HWND, PageContext*, const DRAWITEMSTRUCT*) { return FALSE; }

// The Version page: no common-item texts, tooltips or hints; activation only moves the focus.
const PageDescriptor kVersionPage = {
    PageKind::Version, IDP_VERSION, 0, 9000, 0, g_Disp_Prop_Version, kPageHelp, nullptr, nullptr,
    0, FALSE, InitialiseVersionPage, nullptr, nullptr, nullptr, nullptr, nullptr, DrawNothing, nullptr,
    PaintVersionInfo};

// The constructor registers the procedure while the library's static objects are being set up, so
// the dialog can be found by name without an explicit call.
struct RegisterVersionDialog {
  RegisterVersionDialog() { RegisterDialogProcedure("VersionInfoDlgProc", VersionInfoDialogProc); }
} g_register;

}  // namespace

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocVersionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPageProcedure(kVersionPage, window, message, wParam, lParam);
}
