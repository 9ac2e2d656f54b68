// The page picture of the preview pane: the sheet of paper drawn from the resource library's
// bitmaps with the document's layout, page numbers, watermark stamps, finishing marks and the
// paper captions, all computed from one document block that the picture never changes.
#pragma once

#include "featurerecord.h"
#include "pagecontext.h"
#include "pictureplan.h"
#include "privatedevmode.h"
#include "windows.h"

// The captions keep a band of this height free at the top of the picture.
constexpr int kCaptionBand = 27;

// A sheet bitmap pair, the strip of it that is not paper (its shadow) and how the sheet lies.
struct SheetPictureRow {
  int image, mask;
  RECT inset;     // left, top, right, bottom
  int landscape;  // 1 when the sheet lies landscape
};

// Where the sheet went: its bitmap rectangle, its paper rectangle and its landscape flag.
struct SheetPlacement {
  const SheetPictureRow* sheet;  // null: no sheet drawn
  RECT bitmap;
  RECT paper;
  int landscape;
};

// The sheet the document shows (booklet, poster, half-sheet layout, perfect binding or the
// plain sheet); null when its orientation or binding gives none.
const SheetPictureRow* ChooseSheetPicture(const DocDMode& doc);
// Places the sheet centred in the area below the caption band. Without a sheet the paper
// rectangle is the empty inset and the flag 0.
SheetPlacement PlaceSheet(const SheetPictureRow* sheet, const RECT& area, SIZE bitmap);

// The content picture's zoom variant: 0 normal, 1 zoom above the fit zoom, 2 below it.
int ContentZoomVariant(const DocDMode& doc, const FeatureRecord* record, const DocDMode* sheetDefault);
// The content picture for the layout; 0 draws nothing. Posters are drawn with SRCAND (*rop).
int ChooseContentPicture(const DocDMode& doc, const FeatureRecord* record, int landscape, int variant, DWORD* rop);

// The layout frame: its kind (1 plain, 2 split or booklet, 3 quarters), its bitmap, whether
// it is drawn, and the N-in-1 border drawn with it (0 none).
struct LayoutFrameChoice {
  int kind;
  int frame;
  BOOL drawFrame;
  int border;
};
LayoutFrameChoice ChooseLayoutFrame(const DocDMode& doc, const FeatureRecord* record, int landscape);

// The two-colour pair of nSelectTwoColors (image; the mask is the next id), 0 for none.
int TwoColourPicture(LONG selectTwoColors);
// The quality picture's image for nColorMatch (the mask is the next id).
int QualityPicture(LONG colorMatch);

// The layout predicates the numbers and frames share.
BOOL IsHalfSheetLayout(const DocDMode& doc);
BOOL IsSplitLayout(const DocDMode& doc, int landscape);
int GetLayoutVariant(const DocDMode& doc);
BOOL IsBooklet(const DocDMode& doc);
BOOL IsDriverBooklet(const DocDMode& doc, const FeatureRecord* record);

// The bitmaps of the picture from the sheet to the finishing marks, as the pane draws them:
// sheet, content, layout frame and border, page numbers, booklet page marks, binding, punch and
// staple marks, binding arrow and fold symbol. The frame rectangle the numbers and stamps use
// and the sheet placement come back through the out arguments.
void PlanPagePicture(const DocDMode& doc, const FeatureRecord* record, const DocDMode* sheetDefault, const RECT& area,
                     const PictureSizes& sizes, PicturePlan* plan, SheetPlacement* sheet, RECT* frame);

// Writes every set page-picture override of the sheet into the block.
void ApplyPictureOverrides(const SheetViewState& view, DocDMode* doc);
// Sets or clears one page-picture override; the value is the field's old value.
void SetPictureOverride(const PageContext* context, PictureOverride slot, BOOL set, LONG value, LONG second = 0);

// The whole page picture into the rectangle (the view snapshot with fromSnapshot), composed off
// screen and copied once. The sheet's document block is never written.
void DrawPreview(HDC dc, const RECT* rect, const PageContext* context, BOOL fromSnapshot);
// The sheet of any block for the per-page dialogs: without `full` only the sheet and the punch
// and staple marks; with a paper rectangle no sheet is drawn. The block is never written.
void DrawPagePreviewToDc(const DocDMode* doc, HDC dc, const RECT* rect, const PageContext* context, BOOL full,
                         const RECT* paper);
