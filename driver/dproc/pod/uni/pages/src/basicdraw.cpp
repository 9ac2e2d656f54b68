// The Basic page's owner-drawn combos and pictures.
#include "basicparts.h"
#include "dialogmodel.h"
#include "dlgutils.h"
#include "entrypapers.h"
#include "ownerdraw.h"
#include "paperprofiles.h"
#include "qxvlibws_ids.h"
#include "sheetpaperlist.h"
#include "winuser.h"

namespace basicpage {

namespace {

// The large pictures of the output methods (image, mask), by method code.
struct MethodPicture {
  LONG method;
  int image;
  int mask;
};
// Codes 3 and 7 to 16 have their own pictures; a code outside these, such as 4, gets kOtherMethod
// from PictureOfMethod.
constexpr MethodPicture kMethodPictures[] = {
    {3, 769, 770},     {7, 771, 772},     {8, 773, 774},     {9, 775, 776},     {10, 777, 778},   {11, 781, 782},
    {12, 11146, 11147}, {13, 11148, 11149}, {14, 1153, 1154}, {15, 1155, 1156}, {16, 1157, 1158},
};
constexpr MethodPicture kOtherMethod = {0, 767, 768};
// Laid over the method's picture while its row is restricted, so the method stays recognisable.
constexpr int kRestrictedOverlay = 779, kRestrictedOverlayMask = 780;
constexpr int kFeedLongIcon = 1140, kFeedShortIcon = 1139;

const MethodPicture& PictureOfMethod(LONG method) {
  for (const MethodPicture& p : kMethodPictures)
    if (p.method == method) return p;
  return kOtherMethod;
}

// The state flag alone is not enough: for a combo, hwndItem is the combo box itself, and the frame
// is drawn only while that window really holds the keyboard focus.
BOOL HasFocus(const DRAWITEMSTRUCT* item) {
  return (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
}

// An entry of a combo whose item data is an option row (or a paper entry, which starts with
// one): its warning icon while the row is restricted, then its name.
void DrawRowItem(const DRAWITEMSTRUCT* item, const OptionEntry* row, LPCWSTR name) {
  // Windows passes item id -1 for an empty combo. There is no entry to read then, so only the
  // focus frame is handled.
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  FillItemBackground(item, 0);
  if (row) DrawItemIconAndText(item, row->iconShown ? row->iconId : 0, name);
  if (HasFocus(item)) DrawItemFocusFrame(item, 0);
}

// Item data of 0 or CB_ERR (-1) counts as no row, which keeps callers from following a pointer
// that is none. They must still handle the null.
const OptionEntry* RowOfItem(const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return nullptr;
  const ULONG_PTR data = item->itemData;
  return data && static_cast<LRESULT>(data) != CB_ERR ? reinterpret_cast<const OptionEntry*>(data) : nullptr;
}

void DrawPaperItem(const DRAWITEMSTRUCT* item) {
  // The cast relies on the entry starting with its option row. A null row stays null, and then
  // neither the head nor the name is touched.
  auto* entry = reinterpret_cast<const SheetPaperEntry*>(RowOfItem(item));
  DrawRowItem(item, entry ? &entry->head : nullptr, entry ? entry->name : nullptr);
}

void DrawOutputMethodItem(const DRAWITEMSTRUCT* item) {
  const OptionEntry* row = RowOfItem(item);
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  FillItemBackground(item, 0);
  if (row) {
    const MethodPicture& p = PictureOfMethod(row->value);
    // Here iconShown selects the overlay pair and iconId is not used, unlike in DrawRowItem.
    const BOOL restricted = row->iconShown != 0;
    DrawItemLargeBitmapAndText(item, p.image, p.mask, 0, RowName(row), restricted ? kRestrictedOverlay : 0,
                               restricted ? kRestrictedOverlayMask : 0);
  }
  if (HasFocus(item)) DrawItemFocusFrame(item, 0);
}

void DrawFeedDirectionItem(const DRAWITEMSTRUCT* item) {
  const OptionEntry* row = RowOfItem(item);
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  FillItemBackground(item, 0);
  if (row) {
    // A warning icon takes the place of the direction picture. Without one, value 2 gets the
    // short-edge icon 1139 and other values get 1140, loaded from the dialog image module.
    if (row->iconShown && row->iconId)
      DrawItemIconAndText(item, row->iconId, RowName(row));
    else
      DrawItemModuleIconAndText(item, row->value == 2 ? kFeedShortIcon : kFeedLongIcon, RowName(row),
                                DialogImageModule());
  }
  if (HasFocus(item)) DrawItemFocusFrame(item, 0);
}

}  // namespace

// TRUE means the control was drawn here, FALSE that its id is not one of this page's. The document
// block may be null; the pictures then show portrait, uncollated and no offset.
BOOL DrawItem(HWND window, PageContext* context, const DRAWITEMSTRUCT* item) {
  const DocDMode* doc = Doc(context);
  switch (item->CtlID) {
    case IDC_PaperSize:
    case IDC_OutPaperSize: DrawPaperItem(item); return TRUE;
    case IDC_MediaType:
    case IDC_InTray: {
      const OptionEntry* row = RowOfItem(item);
      // The name is taken from directly behind the row's head, so these two combos may hold only
      // rows laid out that way; a null row gives an empty name.
      DrawRowItem(item, row, RowName(row));
      return TRUE;
    }
    case IDC_OutputMethod: DrawOutputMethodItem(item); return TRUE;
    case IDC_FeedDirection: DrawFeedDirectionItem(item); return TRUE;
    case IDC_ENTRY_NAME_IN_TRAY: DrawEntryPaperComboItem(window, item); return TRUE;
    case IDC_IN_TRAY_PAPER_PROFILE: DrawPaperProfileComboItem(window, item); return TRUE;
    case IDC_Orientation_PICTURE: {
      const BOOL landscape = doc && doc->nOrientation == SHEET_LANDSCAPE;
      DrawItemPicture(item, landscape ? 408 : 192, landscape ? 409 : 193, OWNERDRAW_PICTURE_CENTRE_X);
      return TRUE;
    }
    case IDC_Collate_PARTNER: {
      const BOOL collated = doc && doc->bCollate;
      DrawItemPicture(item, collated ? 194 : 196, collated ? 195 : 197, 0);
      return TRUE;
    }
    case IDC_JobOffset_PARTNER: {
      const BOOL offset = doc && doc->bJobOffset;
      DrawItemPicture(item, offset ? 6073 : 6075, offset ? 6074 : 6076, 0);
      return TRUE;
    }
    case IDC_OutPaperSize_PICTURE:
      DrawItemPicture(item, 431, 432, OWNERDRAW_PICTURE_CENTRE_X | OWNERDRAW_PICTURE_CENTRE_Y);
      return TRUE;
    case IDC_INFO_PaperSettingAuto: DrawItemPicture(item, 198, 199, OWNERDRAW_PICTURE_STRETCH); return TRUE;
    default: return FALSE;
  }
}

// Entry heights in pixels: 32 leaves room for the large method pictures, 16 fits the small icons.
// An id returning 0 has no height set here, which includes the picture controls that DrawItem
// paints. A new owner-drawn combo needs a case in both functions.
int MeasureItem(HWND, int controlId) {
  switch (controlId) {
    case IDC_OutputMethod: return 32;
    case IDC_PaperSize:
    case IDC_MediaType:
    case IDC_InTray:
    case IDC_OutPaperSize:
    case IDC_ENTRY_NAME_IN_TRAY:
    case IDC_IN_TRAY_PAPER_PROFILE:
    case IDC_FeedDirection: return 16;
    default: return 0;
  }
}

}  // namespace basicpage
