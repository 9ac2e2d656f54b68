// Owner-drawn list and combo entries and pictures on static controls. Every picture is an
// image and mask bitmap pair of QXVUIRES: the mask is drawn with SRCAND, then the image with
// SRCINVERT, so the mask's white parts keep the background.
#pragma once

#include "wingdi.h"
#include "winuser.h"

struct InfoIconEntry;

#define OWNERDRAW_NO_ICON_COLUMN 0xFFFF

void DrawItemIconAndText(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text);
BOOL DrawItemIconAndTextEx(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text);
void DrawItemBitmapAndText(const DRAWITEMSTRUCT* item, int iconId, int imageId, int maskId, int row, LPCWSTR text,
                           int pictureSize, int sourceWidth);
void DrawItemBitmap32AndText(const DRAWITEMSTRUCT* item, int imageId, int maskId, int row, LPCWSTR text);
void DrawItemLargeBitmapAndText(const DRAWITEMSTRUCT* item, int imageId, int maskId, int row, LPCWSTR text,
                                int overlayImageId, int overlayMaskId);
// A picture before the entry's text: the top-left square of the bitmap's shorter side, at most
// `largest` pixels, stretched to size x size, half a base unit from the entry's left edge and
// centred on its height. A null picture leaves only the text, in its place after the picture.
void DrawItemSquareBitmapAndText(const DRAWITEMSTRUCT* item, HBITMAP picture, int size, int largest, LPCWSTR text);
void DrawItemCenteredBitmap(void* ignored, const DRAWITEMSTRUCT* item);
// A picture pair on an owner-drawn static: at its natural size from the top left corner,
// centred across and/or down the item's rectangle, or stretched over it.
enum : UINT {
  OWNERDRAW_PICTURE_CENTRE_X = 0x1,
  OWNERDRAW_PICTURE_CENTRE_Y = 0x2,
  OWNERDRAW_PICTURE_STRETCH = 0x4,
};
void DrawItemPicture(const DRAWITEMSTRUCT* item, int imageId, int maskId, UINT placement);
void DrawMaskedBitmapInWindow(void* ignored, const DRAWITEMSTRUCT* item, const InfoIconEntry* row);
void PlaceBitmapControl(HWND dialog, int controlId, const DRAWITEMSTRUCT* item, const RECT* rect, BOOL show,
                        int imageId, int maskId);
HPALETTE CreateDibPalette(const BITMAPINFO* info);
// One entry of a list whose item data is an option row of the 145-byte shape (name at +48, the
// device-named mark at +144): the background, the row's icon while it is marked, its display name
// (at most 47 characters, "*" before it for a device-named row), then the focus frame on a focus
// action or while the focused entry's list holds the keyboard focus. The empty position (item
// -1) gets only the focus frame.
void DrawStarredIconItem(const DRAWITEMSTRUCT* item);
// The text colour of an owner-drawn entry by its state.
COLORREF ItemTextColor(UINT itemState);
