// The common property-sheet interface between the driver core and its plug-in: the sheet
// function a plug-in calls to add and order its pages and report its result, the reasons the
// core calls the plug-in's sheet entry points with, and the parameter records of those calls.
#pragma once

#include "devmode.h"
#include "prsht.h"
#include "wintypes.h"

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// Functions of the sheet function.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 2
#define CPSFUNC_DELETE_HCOMPROPSHEET 7
#define CPSFUNC_SET_HSTARTPAGE 8
#define CPSFUNC_GET_PAGECOUNT 9
#define CPSFUNC_SET_RESULT 10
#define CPSFUNC_INSERT_PSUIPAGEW 18

// CPSFUNC_INSERT_PSUIPAGEW: what is inserted, and where.
#define PSUIPAGEINSERT_GROUP_PARENT 0
#define PSUIPAGEINSERT_PROPSHEETPAGE 3
#define PSUIPAGEINSERT_HPROPSHEETPAGE 4
#define INSPSUIPAGE_MODE_BEFORE 0
#define INSPSUIPAGE_MODE_AFTER 1
#define INSPSUIPAGE_MODE_FIRST_CHILD 2
#define INSPSUIPAGE_MODE_LAST_CHILD 3
#define INSPSUIPAGE_MODE_INDEX 4

typedef struct _INSERTPSUIPAGE_INFO {
  WORD cbSize;
  BYTE Type;
  BYTE Mode;
  ULONG_PTR dwData1;  // the PROPSHEETPAGEW or HPROPSHEETPAGE inserted
  ULONG_PTR dwData2;
  ULONG_PTR dwData3;  // the index for INSPSUIPAGE_MODE_INDEX
} INSERTPSUIPAGE_INFO, *PINSERTPSUIPAGE_INFO;

// Reasons of a sheet entry point.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3

typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  HICON hIcon;
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

typedef struct _SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

// The sheet's answers.
#define CPSUI_CANCEL 0
#define CPSUI_OK 1

// What the core hands a plug-in's sheet entry points (lParamInit): the printer and the DEVMODE
// the sheet edits in place, public part and the plug-in's block.
typedef struct _OEMUIPSPARAM {
  DWORD cbSize;
  PVOID poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pOEMUserData;
  DWORD dwFlags;  // the sheet's property header flags: a document sheet's DocumentProperties mode
                  // (DM_NOPERMISSION: the settings may be looked at, not changed), a printer
                  // sheet's DPS_NOPERMISSION
  PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;

// A printer sheet whose user may not administer the printer: shown, its settings not changed.
#define DPS_NOPERMISSION 0x00000001

// The core's option items: one OPTITEM per setting, its choices in an OPTTYPE of OPTPARAMs. A
// choice's pData is its name, a text or a string resource id (below 0x10000).
typedef struct _OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPCWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
} OPTPARAM, *POPTPARAM;

typedef struct _OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
} OPTTYPE, *POPTTYPE;

typedef struct _OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPCWSTR pName;
  LONG_PTR Sel;  // the chosen OPTPARAM, or the number of an up-down item
  PVOID pExtChkBox;
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  PVOID pOIExt;
  ULONG_PTR dwReserved[3];
} OPTITEM, *POPTITEM;

#define TVOT_2STATES 0
#define TVOT_UDARROW 6
#define TVOT_LISTBOX 7
#define TVOT_COMBOBOX 9

#define OPTIF_HIDE 0x00000002L
#define OPTIF_CALLBACK 0x00000004L
#define OPTIF_CHANGED 0x00000008L
#define OPTIF_DISABLED 0x00000020L
#define OPTIF_ECB_CHECKED 0x00000040L
#define OPTIF_EXT_IS_EXTPUSH 0x00000400L

// The settings of the public DEVMODE that the core's items stand for.
#define DMPUB_NONE 0
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9
#define DMPUB_ICMMETHOD 10
#define DMPUB_ICMINTENT 11
#define DMPUB_MEDIATYPE 12
#define DMPUB_DITHERTYPE 13
#define DMPUB_OUTPUTBIN 14
#define DMPUB_QUALITY 15
#define DMPUB_NUP 16
#define DMPUB_PAGEORDER 17

// The callback record: why the plug-in's common-UI callback is called, over which items.
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2

typedef struct _CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  LONG_PTR OldSel;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} CPSUICBPARAM, *PCPSUICBPARAM;

struct _OEMCUIPPARAM;
typedef LONG(CALLBACK* OEMCUIPCALLBACK)(PCPSUICBPARAM pCallbackParam, struct _OEMCUIPPARAM* pOemCUIPParam);

// CommonUIProp: the core's items of the sheet, and the plug-in's own items, asked for in two
// calls (first with no item array, the plug-in answering how many it needs in cOEMOptItems).
typedef struct _OEMCUIPPARAM {
  DWORD cbSize;
  PVOID poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
} OEMCUIPPARAM;

#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

// What the document sheet's INIT hands the plug-in as its lParam: the printer, the DEVMODEs and
// the DocumentPropertiesW mode the sheet was asked with (DM_NOPERMISSION among its bits).
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

// DrvUpdateUISetting's modes.
#define OEMCUIP_DOCPROP_UPDATE 1
#define OEMCUIP_PRNPROP_UPDATE 2
