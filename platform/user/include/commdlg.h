// Common dialogs (colour, open, save). Headless: each call is answered by the running script
// (qxvui.h) and recorded; the answer is written into the structure as the real dialog would.
#pragma once

#include "winuser.h"

// Passes one caller-owned structure in both directions: the program fills in the defaults, flags
// and buffers, the call shows the dialog, and the choice is read back from that same structure. A
// hook procedure can follow an open or save dialog while it runs, through notifications carrying
// an OFNOTIFYW and through CDM_ queries. After a zero return, CommDlgExtendedError tells a plain
// cancel from an error.
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100
typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  // In 0x00BBGGRR order, so pure red is 0x000000FF. It is read as the initial colour only with
  // CC_RGBINIT.
  COLORREF rgbResult;
  // Points to 16 colours owned by the caller, which the dialog may rewrite, so the array must
  // outlive the call.
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
BOOL ChooseColorW(LPCHOOSECOLORW lpcc);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000
typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of description and pattern, each ending in a null, with one more null after the last
  // pair.
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  // Counts pairs from 1, not 0.
  DWORD nFilterIndex;
  // Both input and output: without a suggested name its first character must be null before the
  // call.
  LPWSTR lpstrFile;
  // Counts characters, not bytes: a WCHAR[260] buffer gives 260, not 520.
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  // Character offsets into lpstrFile: for C:\a\b.txt the name starts at 5 and the extension at 7.
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
BOOL GetOpenFileNameW(LPOPENFILENAMEW);
BOOL GetSaveFileNameW(LPOPENFILENAMEW);
// Zero means success; a positive result is the buffer size needed.
short GetFileTitleW(LPCWSTR, LPWSTR, WORD);

// Explorer-style hooks: notifications to the hook (the child dialog's procedure) and the
// messages it sends to its parent, the file dialog itself. A hook refuses CDN_FILEOK by setting
// DWLP_MSGRESULT nonzero; the dialog then stays open for another choice.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_HELP (CDN_FIRST - 0x0004)
// The unsigned subtraction wraps: -601 - 5 is -606, or 0xFFFFFDA2, as in the unsigned NMHDR code.
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
typedef struct _OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
} OFNOTIFYW, *LPOFNOTIFYW;
// Sent, not posted, so buf may be a local array.
#define CommDlg_OpenSave_GetFilePath(d, buf, cch) (int)SendMessageW(d, CDM_GETFILEPATH, (WPARAM)(cch), (LPARAM)(buf))
#define CommDlg_OpenSave_GetFolderPath(d, buf, cch) \
  (int)SendMessageW(d, CDM_GETFOLDERPATH, (WPARAM)(cch), (LPARAM)(buf))

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
DWORD CommDlgExtendedError();
