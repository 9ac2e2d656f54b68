/*
 * Chooses the option table for the page order or booklet binding, and paints the style preview
 * with the popup-active flag cleared.
 */
#include "layoutstyles.h"

#include "previewpane.h"
#include "sheetdata.h"

LPCSTR PageOrderTableName(int nupClass) {
  return nupClass == 2 ? "NupStyle_4" : nupClass == 1 ? "NupStyle_3" : "NupStyle_2";
}

LPCSTR BookletOrderTableName(LONG orientation) {
  return orientation == SHEET_PORTRAIT ? "BookletBinding_Port" : "BookletBinding_Land";
}

void PaintLiveStylePreview(LONG pageId, HWND dialog, const DRAWITEMSTRUCT* item, PageContext* context) {
  const DWORD active = IsPopupActive(context);
  // The earlier value is kept and put back after painting, so callers see no change.
  SetPopupActive(context, 0);
  PaintPreviewPane(pageId, dialog, item->hDC, &item->rcItem, context, 0);
  SetPopupActive(context, active);
}
