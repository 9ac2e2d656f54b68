// The pictures of the Layout page's owner-drawn combos and of the N-in-1 and booklet style
// dialogs: which bitmap pair of QXVUIRES and which 32 x 32 cell of its strip an entry shows, by
// its code and the document's layout. Pure rules; the drawing is the owner-draw helpers'.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"
#include "winuser.h"

struct StripPicture {
  int image, mask;
  int cell;  // the 32 x 32 cell of the strip (0 for a single picture)
};

// N-in-1 entries (strip 6050/6051): 2 x code plus the landscape bit for 0-5; the poster codes
// 7, 8, 9 at 16, 18, 20 plus the landscape bit, 6 further with posterCells; others 0.
int NupPictureCell(LONG code, BOOL landscape, BOOL posterCells);
// Page-order entries (strip 5191/5190) by the N-up layout class and the document.
int PageOrderPictureCell(int nupClass, LONG order, const DocDMode& doc);
// Border-kind entries (strip 1008/1007): 1 for a sheet turned from portrait, 2 more for a kind
// other than the frame.
int BorderKindPictureCell(LONG sheetOrientationForNup, LONG kind);
// Double-sided entries (strip 449/450 on a landscape printed sheet, else 451/452).
StripPicture DuplexPicture(const FeatureRecord* record, const DocDMode& doc, LONG code);
// Binding-edge entries (strip 6069/6070 single-sided, else 6071/6072), the automatic edge
// resolved for the effective output paper.
StripPicture BindingEdgePicture(const FeatureRecord* record, const DocDMode& doc, LONG code);
// The sheet orientation the combination list and its pictures go by: the printed sheet's; in
// the two-repeat mode 7 the document's own for 2- and 6-in-1, the printed sheet's from code 6 up,
// and the opposite of the document's otherwise.
LONG CombinationSheetOrientation(const FeatureRecord* record, const DocDMode& doc);
// Combination entries: one picture pair by code, the alternate pair for a portrait sheet
// outside mode 7 and for a landscape sheet in mode 7.
StripPicture CombinationPicture(LONG code, LONG sheetOrientation, LONG layoutMode);

// Draws one entry of such a combo: the background of its state, its picture cell, the overlay
// pair 779/780 over a restricted entry, its text, and the focus frame; the closed combo's empty
// field (item -1) only gets the frame.
void DrawLayoutComboItem(const DRAWITEMSTRUCT* item, const StripPicture& picture, BOOL restricted, LPCWSTR text);
