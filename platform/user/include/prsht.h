// Property sheets: PROPSHEETPAGEW pages hosted in a sheet with a tab strip and the OK, Cancel,
// Apply and Help buttons, sending the page notifications in the order a real sheet sends them.
#pragma once

#include "winuser.h"

// Sets out the contract between a program, its pages and the sheet that hosts them. Pages are
// described by structures, passed as an array or first turned into handles, and a header gathers
// them for PropertySheetW. From then on the sheet speaks to a page through PSN_ notifications, the
// page answers with a PSNRET_ value, and PSM_ messages or their PropSheet_ macros drive the sheet
// from the page's side.
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
struct _PROPSHEETPAGEW;
// For PSPCB_CREATE a zero return keeps the page from being created; for PSPCB_RELEASE the return
// value is ignored.
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000
#define PSP_USEFUSIONCONTEXT 0x00004000
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT in dwFlags selects pResource, a template in memory; without it pszTemplate
  // names a resource in hInstance.
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATE pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  // Replaces the caption from the dialog template only when PSP_USETITLE is set.
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  // WM_INITDIALOG receives a pointer to the page structure, not this value, so the page procedure
  // must read lParam through that pointer.
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef PROPSHEETPAGEW PROPSHEETPAGE;
#define PROPSHEETPAGEW_V1_SIZE offsetof(PROPSHEETPAGEW, pcRefParent) + sizeof(UINT*)

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_NOCONTEXTHELP 0x02000000
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  // PSH_USEPSTARTPAGE selects pStartPage; otherwise nStartPage is a zero-based index.
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  // PSH_PROPSHEETPAGE selects ppsp, an array of structures; otherwise phpage is an array of
  // handles. The wrong flag makes one be read as the other. Either way nPages counts the elements.
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// Only for a page that was never handed to a sheet, since a sheet destroys its own pages.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE);
// A modal sheet answers -1 on failure; with PSH_MODELESS the result is the sheet's window handle.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW);
typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE, LPARAM);

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
// Asks the page being left to validate its input; a nonzero DWLP_MSGRESULT keeps it active.
#define PSN_KILLACTIVE (PSN_FIRST - 1)
// The code wraps as unsigned: -200 - 2 is -202, or 0xFFFFFF36.
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSN_GETOBJECT (PSN_FIRST - 10)
#define PSN_TRANSLATEACCELERATOR (PSN_FIRST - 12)
#define PSN_QUERYINITIALFOCUS (PSN_FIRST - 13)
// The page stores these in DWLP_MSGRESULT and returns TRUE from its procedure; returning the value
// directly would not deliver it.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3
typedef struct _PSHNOTIFY {
  NMHDR hdr;
  // For PSN_APPLY, nonzero when OK was pressed and zero for Apply.
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 0x2
// Includes the restart bit: 0x2 | 0x1 is 3.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
#define PropSheet_Changed(s, p) SendMessageW(s, PSM_CHANGED, (WPARAM)(p), 0)
#define PropSheet_UnChanged(s, p) SendMessageW(s, PSM_UNCHANGED, (WPARAM)(p), 0)
#define PropSheet_GetTabControl(s) (HWND) SendMessageW(s, PSM_GETTABCONTROL, 0, 0)
// Posted, unlike its neighbours, so the caller's handler can finish before the press is processed;
// the result says only whether posting worked.
#define PropSheet_PressButton(s, b) PostMessageW(s, PSM_PRESSBUTTON, (WPARAM)(b), 0)
// The macro takes the page handle before the index, while the message carries the index in wParam
// and the handle in lParam.
#define PropSheet_SetCurSel(s, p, i) SendMessageW(s, PSM_SETCURSEL, (WPARAM)(i), (LPARAM)(p))
#define PropSheet_SetCurSelByID(s, id) SendMessageW(s, PSM_SETCURSELID, 0, (LPARAM)(id))
// For a modeless sheet, null means it has been closed and its window can be destroyed.
#define PropSheet_GetCurrentPageHwnd(s) (HWND) SendMessageW(s, PSM_GETCURRENTPAGEHWND, 0, 0)
#define PropSheet_HwndToIndex(s, h) (int)SendMessageW(s, PSM_HWNDTOINDEX, (WPARAM)(h), 0)
#define PropSheet_IndexToHwnd(s, i) (HWND) SendMessageW(s, PSM_INDEXTOHWND, (WPARAM)(i), 0)
#define PropSheet_AddPage(s, p) (BOOL) SendMessageW(s, PSM_ADDPAGE, 0, (LPARAM)(p))
#define PropSheet_RemovePage(s, i, p) SendMessageW(s, PSM_REMOVEPAGE, (WPARAM)(i), (LPARAM)(p))

// Control ids of the sheet's own children.
#define IDC_PSTAB 0x3020
#define IDC_PSAPPLY 0x3021
