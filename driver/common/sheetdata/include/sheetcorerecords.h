// The members of the driver core's parameter records that the sheet accessors read, in the
// core's own record shapes (OEMUIPSPARAM, OEMCUIPPARAM, OPTITEM and its option types). The
// accessors reach the records only through the pointers the UI plug-in stored in the sheet data.
#pragma once

#include "devmode.h"
#include "windows.h"

namespace sheetcore {

struct OptParam {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  const WCHAR* pData;  // a resource id when below 0x10000, else a text
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};

struct OptType {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  OptParam* pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};

struct OptItem {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  const WCHAR* pName;  // a resource id when below 0x10000, else a text
  LONG_PTR Sel;        // the selection (union with a text pointer in the core's record)
  void* pExtChkBox;
  OptType* pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  void* pOIExt;
  ULONG_PTR dwReserved[3];
};

struct UIPSParam {
  DWORD cbSize;
  void* poemuiobj;
  HANDLE hPrinter;
  WCHAR* pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  void* pOEMUserData;
  DWORD dwFlags;
  void* pOemEntry;
};

struct CUIPParam;
typedef LONG(CALLBACK* CUIPCallback)(void* callbackParam, CUIPParam* param);

struct CUIPParam {
  DWORD cbSize;
  void* poemuiobj;
  HANDLE hPrinter;
  WCHAR* pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  DWORD dwFlags;
  OptItem* pDrvOptItems;
  DWORD cDrvOptItems;
  OptItem* pOEMOptItems;
  DWORD cOEMOptItems;
  void* pOEMUserData;
  CUIPCallback OEMCUIPCallback;
};

}  // namespace sheetcore
