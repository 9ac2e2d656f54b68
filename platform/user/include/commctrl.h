// Common controls of the user family: up-down, track bar, progress bar, tab control, report
// list view, tool tips, image lists and animation. They keep their state and send the
// notifications a real control sends; tool tips and animations draw nothing.
#pragma once

#include "prsht.h"
#include "qxvres.h"
#include "winuser.h"

// Class names are char16_t literals because an L literal has 32-bit units on Linux and would not
// match a 16-bit string parameter.
#define WC_BUTTONW u"Button"
#define WC_STATICW u"Static"
#define WC_EDITW u"Edit"
#define WC_LISTBOXW u"ListBox"
#define WC_COMBOBOXW u"ComboBox"
#define WC_SCROLLBARW u"ScrollBar"
#define UPDOWN_CLASSW u"msctls_updown32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define PROGRESS_CLASSW u"msctls_progress32"
#define WC_TABCONTROLW u"SysTabControl32"
#define WC_LISTVIEWW u"SysListView32"
#define WC_HEADERW u"SysHeader32"
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define ANIMATE_CLASSW u"SysAnimate32"
// The names without a suffix lead straight to the W forms; no ANSI variants are declared here.
#define UPDOWN_CLASS UPDOWN_CLASSW
#define TRACKBAR_CLASS TRACKBAR_CLASSW
#define PROGRESS_CLASS PROGRESS_CLASSW
#define WC_TABCONTROL WC_TABCONTROLW
#define WC_LISTVIEW WC_LISTVIEWW
#define WC_HEADER WC_HEADERW
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW
#define ANIMATE_CLASS ANIMATE_CLASSW

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_ANIMATE_CLASS 0x00000080
// Covers the low eight bits, and so the seven class flags above it, which together make 0xBF.
// ICC_STANDARD_CLASSES lies outside this mask and has to be asked for separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000
// Callers set dwSize to the size of the structure before the call and combine ICC_ flags in dwICC.
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ---- common notification codes ----
#define NM_FIRST (0U - 0U)
// Notification codes count down from an unsigned base and wrap by definition: this one is
// 0xFFFFFFFF and NM_CLICK is 0xFFFFFFFE. Compare them as UINT, since a signed or 64-bit negative
// number may not match.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
// Each family of controls has its own band below zero so that codes do not meet. The list view's
// lowest code here is LVN_FIRST - 77, or -177, which stays clear of the header's band starting at
// -300.
#define LVN_FIRST (0U - 100U)
#define HDN_FIRST (0U - 300U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define UDN_FIRST (0U - 721U)

// ---- custom draw ----
#define CDRF_DODEFAULT 0x00000000
// The CDRF values are bits that a handler combines in its return value; CDRF_DODEFAULT is zero and
// so cannot be tested with a mask.
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Deliberately the same bit as CDRF_NOTIFYITEMDRAW: which one is meant follows from the draw stage
// being answered.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
// The four basic stages are plain numbers, not bits: 3 is the pre-erase stage, not pre-paint
// together with post-paint. Compare the whole stage for equality.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
// Gives 0x00010001. A sub-item adds CDDS_SUBITEM, making 0x00030001, so an equality test for the
// item stage does not catch sub-items.
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
// The header comes first so that the NMHDR pointer in a WM_NOTIFY message can be cast to this
// structure once the code is known to be NM_CUSTOMDRAW.
typedef struct tagNMCUSTOMDRAWINFO {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// ---- image lists ----
DECLARE_HANDLE(HIMAGELIST);
// A bit of its own beside the colour format, so it can be combined with one ILC_COLOR value.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// The depth flags equal the bits per pixel, for example 0x18 for 24. They are alternatives:
// combining the 8 and 16 bit flags would read as 24.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_FOCUS 0x00000002
#define ILD_SELECTED 0x00000004
// Same value as ILD_SELECTED, so the two styles cannot be told apart when drawing.
#define ILD_BLEND50 0x00000004
#ifndef CLR_NONE
// A COLORREF uses only its low three bytes, so a value with the top byte set cannot collide with
// an RGB colour; CLR_DEFAULT relies on the same fact.
#define CLR_NONE 0xFFFFFFFFu
#endif
#define CLR_DEFAULT 0xFF000000L
// Moves an overlay number into the bits of LVIS_OVERLAYMASK: 1 becomes 0x0100. Four bits are
// available, so a number above 15 would spill into the state image bits.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
// Moves a state image number into the bits of LVIS_STATEIMAGEMASK: 2 becomes 0x2000. Numbers start
// at 1, as zero means no state image.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
// The bitmaps can hold many images side by side, so rcImage is needed to find the one that was
// asked for.
typedef struct _IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// Adding is replacing at index -1, so ImageList_ReplaceIcon has to treat -1 as "append" and not as
// a bad index.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Likewise relies on ImageList_Remove taking -1 to mean the whole list.
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
// iOverlay is the one-based number later passed through INDEXTOOVERLAYMASK, while iImage is an
// ordinary zero-based index.
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT fStyle);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
HIMAGELIST ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                UINT uFlags);

// ---- up-down ----
#define UD_MAXVAL 0x7fff
// Symmetric at -32767, so both limits fit in the signed 16-bit halves that UDM_SETRANGE packs into
// one LPARAM.
#define UD_MINVAL (-UD_MAXVAL)
// Numbers from WM_USER have a meaning only within one window class: WM_USER + 101 is this message
// for an up-down but ACM_PLAY for an animation. Sending one to the wrong control is not detected
// by its number.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The 32-bit forms carry whole integers; use them when a limit or position may leave the range
// from UD_MINVAL to UD_MAXVAL.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// Used as an array: once an arrow has been held for nSec seconds, the step becomes nInc.
typedef struct _UDACCEL {
  UINT nSec;
  UINT nInc;
} UDACCEL, *LPUDACCEL;
// Comes with UDN_DELTAPOS before the change takes effect: iPos is the position so far and iDelta
// the proposed step, so the position aimed at is their sum.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// ---- track bar ----
#define TBM_GETPOS (WM_USER)
// Shares its number with PBM_SETRANGE and TTM_ACTIVATE, so the target window has to be a track
// bar.
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)
// These codes follow the SB_ scroll bar codes number for number, because a track bar reports its
// movement through WM_HSCROLL and WM_VSCROLL.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- progress bar ----
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// PBM_SETRANGE packs both limits into 16-bit halves; this form passes them in wParam and lParam
// and so allows larger ones.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETMARQUEE (WM_USER + 10)
#define PBM_GETSTEP (WM_USER + 13)
#define PBM_SETSTATE (WM_USER + 16)
#define PBM_GETSTATE (WM_USER + 17)
// Not relative to WM_USER like its neighbours, so a handler that switches on the offset from
// WM_USER must treat it separately.
#define PBM_SETBKCOLOR 0x2001
// The states are alternatives, not bits: 3 is paused, not normal and error together.
#define PBST_NORMAL 0x0001
#define PBST_ERROR 0x0002
#define PBST_PAUSED 0x0003
typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

// ---- tab control ----
#define TCM_FIRST 0x1300
// Tab messages count from 0x1300, list view ones from 0x1000 and header ones from 0x1200. Unlike
// those based on WM_USER, these ranges do not overlap.
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE (TCM_FIRST + 42)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_DESELECTALL (TCM_FIRST + 50)
#define TCM_HIGHLIGHTITEM (TCM_FIRST + 51)
#define TCM_SETEXTENDEDSTYLE (TCM_FIRST + 52)
#define TCM_GETEXTENDEDSTYLE (TCM_FIRST + 53)
// These bits go into TCITEMW.mask and say which fields take part; a field without its bit is to be
// left alone on both get and set.
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Two bits, 0x0006, so test it with a mask: a hit sets just the icon or just the label bit.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Sent while the old tab is still selected, and a nonzero answer keeps it there; TCN_SELCHANGE
// follows once the new one is in place.
#define TCN_SELCHANGING (TCN_FIRST - 2)
// When reading text, the caller supplies the buffer in pszText and its size in characters in
// cchTextMax; when setting, the text ends at its zero.
typedef struct tagTCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMW, *LPTCITEMW;
typedef TCITEMW TCITEM;
// The caller fills pt in client coordinates and the control fills flags; the tab index itself is
// the return value of TCM_HITTEST.
typedef struct tagTCHITTESTINFO {
  POINT pt;
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

// ---- list view (report mode) ----
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_SETITEMPOSITION (LVM_FIRST + 15)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
// The list is not in numeric order: this is offset 14 although it follows 22. Search for the
// number, not just the neighbouring lines, before adding a message.
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETTOOLTIPS (LVM_FIRST + 78)
#define LVM_SETTOOLTIPS (LVM_FIRST + 74)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
// Uses the same callback type as LVM_SORTITEMS, but the first two arguments are item indices, not
// the items' lParam values.
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000
// Chooses which of the control's image lists LVM_SETIMAGELIST and LVM_GETIMAGELIST mean; the state
// list supplies the check box pictures.
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIF_INDENT 0x00000010
#define LVIF_NORECOMPUTE 0x00000800
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a number, not flags: shift right by 12 to read it, as ListView_GetCheckState
// does.
#define LVIS_STATEIMAGEMASK 0xF000
// A marker, not a string: the text is to be asked for through LVN_GETDISPINFOW. Code that receives
// pszText has to compare it with this value before reading through it.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)-1L)
// Negative, like I_IMAGENONE, so neither can be mistaken for an image index.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
#define LVNI_ALL 0x0000
// The state bits have the same values as their LVIS_ counterparts. The direction bits start at
// 0x0100, so a state and a direction can be combined.
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// The alignment is a two-bit number. Mask with LVCFMT_JUSTIFYMASK and compare, because left is
// zero and has no bit to test.
#define LVCFMT_JUSTIFYMASK 0x0003
// Negative so that it cannot be taken for a width in pixels; pass it to LVM_SETCOLUMNWIDTH.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
// The caller puts one of these in the left member of the RECT before sending LVM_GETITEMRECT, and
// the control overwrites it with the answer.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// The same bit as LVHT_ONITEMSTATEICON, which LVHT_ONITEM includes. The flags alone therefore do
// not tell a point above the list from one on a state icon; look at iItem as well.
#define LVHT_ABOVE 0x0008
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004
// The mask says which fields count, and stateMask does the same for the single bits of state. A
// sub-item index of 0 means the item itself; columns to its right start at 1.
typedef struct tagLVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  PUINT puColumns;
  int* piColFmt;
  int iGroup;
} LVITEMW, *LPLVITEMW;
typedef LVITEMW LVITEM;
typedef struct tagLVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNW LVCOLUMN;
// Flags decides what is compared: LVFI_PARAM uses lParam, while LVFI_STRING and LVFI_PARTIAL use
// psz.
typedef struct tagLVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOW, *LPFINDINFOW;
typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;
// For a state change uChanged has LVIF_STATE set, and comparing the two states shows what
// happened: LVIS_SELECTED in uNewState but not in uOldState means the item was just selected.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
// Repeats the members of NMLISTVIEW in the same order and adds uKeyFlags at the end, so keep the
// two in step; the key flags are the LVKF_ bits.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;
#pragma pack(push, 1)
// Packed to one byte, so flags follows wVKey with no padding: after a 24-byte header it lies at
// offset 26, not 28. Read it through the structure, since a plain UINT pointer to it would be
// misaligned.
typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;
#pragma pack(pop)
// Starts with the general custom draw data, so one pointer serves as NMHDR, NMCUSTOMDRAW and this
// type. A handler changes the colours by writing clrText and clrTextBk before it returns.
typedef struct tagNMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;
// Travels both ways: item.mask names what the control lacks, and the handler writes those fields
// into item before it returns.
typedef struct tagLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
} NMLVDISPINFOW;
// Returns a negative number, zero or a positive number as the first item belongs before, level
// with or after the second; the third argument is the caller's own value from the sort message.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// ---- header (the list view's column header answers these) ----
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_GETBITMAPMARGIN (HDM_FIRST + 21)  // the room left and right of a column's caption
#define HDS_BUTTONS 0x0002

// ---- tool tips ----
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_PARSELINKS 0x1000
#define TTF_DI_SETITEM 0x8000
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_GETBUBBLESIZE (WM_USER + 30)
#define TTM_ADJUSTRECT (WM_USER + 31)
#define TTM_SETTITLEW (WM_USER + 33)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_HITTESTW (WM_USER + 55)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ENUMTOOLSW (WM_USER + 58)
#define TTM_GETCURRENTTOOLW (WM_USER + 59)
// Callers may leave out the suffix; both spellings give the same message number and expect the
// wide TOOLINFOW.
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_SETTOOLINFO TTM_SETTOOLINFOW
#define TTM_GETTEXT TTM_GETTEXTW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW
#define TTM_ENUMTOOLS TTM_ENUMTOOLSW
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
// The same marker value as in the list view; here the missing text is requested through
// TTN_GETDISPINFOW.
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW
typedef struct tagTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  // An identifier chosen by the caller or, with TTF_IDISHWND, the handle of the window that is the
  // tool. Together with hwnd it identifies the tool in later messages.
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TOOLINFOW, *PTOOLINFOW, *LPTOOLINFOW;
typedef TOOLINFOW TOOLINFO;
#define TTTOOLINFOW_V1_SIZE 44
#define TTTOOLINFOW_V2_SIZE 48

// ---- animation ----
#define ACM_OPENW (WM_USER + 103)
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)
// Small positive codes, unlike the negative ones above, because they arrive in the high word of a
// WM_COMMAND message and not in an NMHDR.
#define ACN_START 1
#define ACN_STOP 2
// For a child window the menu argument carries the control id, widened through UINT_PTR to pointer
// size. The window is created with zero size, so the caller has to supply WS_CHILD in the style
// and size it later if needed.
#define Animate_Create(hwndP, id, dwStyle, hInstance)                                                   \
  CreateWindowExW(0, ANIMATE_CLASSW, nullptr, dwStyle, 0, 0, 0, 0, hwndP, (HMENU)(UINT_PTR)(id), hInstance, \
                  nullptr)
// A null name means close, which is how Animate_Close is built.
#define Animate_Open(hwnd, szName) (BOOL) SendMessageW(hwnd, ACM_OPENW, 0, (LPARAM)(LPWSTR)(szName))
#define Animate_OpenEx(hwnd, hInst, szName) (BOOL) SendMessageW(hwnd, ACM_OPENW, (WPARAM)(hInst), (LPARAM)(LPWSTR)(szName))
// The frames share one LPARAM, with from in the low and to in the high 16 bits. A to of -1 becomes
// 0xFFFF, the mark for the last frame, and a rep of -1 repeats until stopped.
#define Animate_Play(hwnd, from, to, rep) \
  (BOOL) SendMessageW(hwnd, ACM_PLAY, (WPARAM)(rep), (LPARAM)MAKELONG(from, to))
#define Animate_Stop(hwnd) (BOOL) SendMessageW(hwnd, ACM_STOP, 0, 0)
#define Animate_IsPlaying(hwnd) (BOOL) SendMessageW(hwnd, ACM_ISPLAYING, 0, 0)
#define Animate_Close(hwnd) Animate_Open(hwnd, nullptr)
// Plays a single frame once, from and to being the same. The macro expands frame twice, so an
// argument such as n++ would advance twice.
#define Animate_Seek(hwnd, frame) Animate_Play(hwnd, frame, frame, 1)

// ---- combo and list helpers that the common-controls header offers ----
#define ListView_GetItemCount(hwnd) (int)SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0)
// The message takes its values through a structure, hence the local variable. The do and while
// wrapper makes the macro one statement that works after an unbraced if, but it cannot be used as
// an expression.
#define ListView_SetItemState(hwnd, i, data, mask)                           \
  do {                                                                     \
    LVITEMW lvi_ = {};                                                     \
    lvi_.stateMask = (mask);                                               \
    lvi_.state = (data);                                                   \
    SendMessageW((hwnd), LVM_SETITEMSTATE, (WPARAM)(i), (LPARAM)&lvi_);    \
  } while (0)
#define ListView_GetItemState(hwnd, i, mask) (UINT) SendMessageW(hwnd, LVM_GETITEMSTATE, (WPARAM)(i), (LPARAM)(mask))
// The search starts after item i, so -1 begins at the first item. The cast to int comes before
// WPARAM so that -1 is sign-extended to the full width.
#define ListView_GetNextItem(hwnd, i, flags) (int)SendMessageW(hwnd, LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0))
// The zero wParam is the mask, and zero means no mask: ex replaces the whole extended style, so
// include the bits that should stay.
#define ListView_SetExtendedListViewStyle(hwnd, ex) (DWORD) SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex)
// State image 1 is an empty box and 2 a checked one, so 0x2000 shifted down is 2 and gives 1. An
// item with no state image gives 0xFFFFFFFF, which also counts as true; compare with 1 when that
// can happen.
#define ListView_GetCheckState(hwnd, i) ((((UINT)(SendMessageW(hwnd, LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK))) >> 12) - 1)
// The reverse of the macro above: checked writes 0x2000 and unchecked 0x1000. The mask limits the
// change to the state image, leaving selection and focus alone.
#define ListView_SetCheckState(hwnd, i, check) \
  ListView_SetItemState(hwnd, i, INDEXTOSTATEIMAGEMASK((check) ? 2 : 1), LVIS_STATEIMAGEMASK)
#define ListView_DeleteAllItems(hwnd) (BOOL) SendMessageW(hwnd, LVM_DELETEALLITEMS, 0, 0)
// Gives -1 when no tab is selected, so check the result before using it as an index.
#define TabCtrl_GetCurSel(hwnd) (int)SendMessageW(hwnd, TCM_GETCURSEL, 0, 0)
#define TabCtrl_SetCurSel(hwnd, i) (int)SendMessageW(hwnd, TCM_SETCURSEL, (WPARAM)(i), 0)
#define TabCtrl_GetItemCount(hwnd) (int)SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0)
