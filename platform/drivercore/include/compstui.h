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
  DWORD dwFlags;
  PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;

#define OEMUI_DOCPROP 0x00000001
#define OEMUI_NOPERMISSION 0x00000002  // the user may look at the settings but not change them
