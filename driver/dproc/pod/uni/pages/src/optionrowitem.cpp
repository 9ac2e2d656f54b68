/*
 * Paints one owner-drawn combo box item whose item data points to an OptionEntry: background
 * first, then icon and name, then the focus frame over them. An item id of -1, as in an empty
 * combo, skips the contents but can still get the frame.
 */
#include "optionrowitem.h"

#include "dlgutils.h"
#include "optiondisplay.h"
#include "ownerdraw.h"

BOOL DrawOptionRowItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
  const bool focusAction = (item->itemAction & ODA_FOCUS) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    FillItemBackground(item, 0);
    if (auto* row = reinterpret_cast<OptionEntry*>(item->itemData)) {
      const int icon = row->iconShown && row->iconId ? static_cast<int>(row->iconId) : 0;
      WCHAR name[OPTION_NAME_CHARS];
      CopyOptionRowName(row, name, OPTION_NAME_CHARS);
      DrawItemIconAndText(item, icon, name);
    }
  }
  if (focusAction || focused) DrawItemFocusFrame(item, 0);
  return TRUE;
}
