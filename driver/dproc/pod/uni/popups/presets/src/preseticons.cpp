// The preset icons offered by the save and edit dialogs: the strip of bitmap 480 with its mask
// 481, 16 by 16 pixels an icon, and the icons of staples and punches only on models that have
// them.
#include <cstdio>

#include "wstr.h"

#include "dialogmodel.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "modules.h"
#include "presetdialogs.h"
#include "presets.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// The icons stand one below the other in the strip, so icon n starts at row n * 16.
constexpr int kImage = 480, kMask = 481, kCell = 16;

struct IconRange {
  int first, last;
  // A pointer to a member lets one table serve several settings; it is applied to the current
  // record when an icon is checked.
  LONG FeatureRecord::*needs;  // the feature setting that must be on
};
constexpr IconRange kRestricted[] = {
    {6, 7, &FeatureRecord::Staple},      {32, 43, &FeatureRecord::Staple},
    {3, 5, &FeatureRecord::HolePunch},   {44, 55, &FeatureRecord::HolePunch},
};

// Reads the leading digits, the reverse of the "%03d" in FillPresetIconCombo: "007" gives 7, an
// empty text 0.
int IconOfText(LPCWSTR text) {
  int n = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) n = n * 10 + (*text - u'0');
  return n;
}

}  // namespace

BOOL IsPresetIconAllowed(int icon) {
  const FeatureRecord* record = DialogRecord();
  // Both ends of a range belong to it. Without a record the restricted icons are refused while the
  // others stay allowed.
  for (const IconRange& r : kRestricted)
    if (icon >= r.first && icon <= r.last) return record && record->*r.needs;
  return TRUE;
}

void FillPresetIconCombo(HWND dialog, int comboId) {
  const int count = static_cast<int>(GetPresetIconCount());
  for (int icon = 0; icon < count; ++icon) {
    // Leaving icons out shifts the later entries, so an entry's position is not its icon number.
    // The number is carried by the text, from which the drawing and the save dialog read it back.
    if (!IsPresetIconAllowed(icon)) continue;
    WCHAR text[8];
    swprintf(text, 8, u"%03d", icon);
    SendDlgItemMessageW(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

int GetPresetIconListPosition(int icon) {
  const int count = static_cast<int>(GetPresetIconCount());
  if (count <= 0) return -1;
  int position = 0, allowed = 0;
  bool found = false;
  // The same walk as in FillPresetIconCombo, counting only allowed icons. Without staples and
  // punches, 3 to 7 drop out and icon 8 is at position 3.
  for (int i = 0; i < count; ++i) {
    if (!IsPresetIconAllowed(i)) continue;
    if (i == icon) {
      position = allowed;
      found = true;
    }
    ++allowed;
  }
  return found ? position : count - 1;
}

void DrawPresetIconItem(HWND, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // An empty combo asks for a drawing with item -1; there is no text to fetch, only the focus to
  // show.
  if (item->itemID == static_cast<UINT>(-1)) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    FillItemBackground(item, 0);
    WCHAR text[16] = {};
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    const int icon = IconOfText(text);
    HINSTANCE images = GetImgResInst();
    HBITMAP image = images ? LoadBitmapW(images, MAKEINTRESOURCEW(kImage)) : nullptr;
    HBITMAP mask = images ? LoadBitmapW(images, MAKEINTRESOURCEW(kMask)) : nullptr;
    if (image && mask) {
      // Centres the icon in the item: a width of 40 leaves (40 - 16) / 2 = 12 pixels on the left.
      const LONG x = item->rcItem.left + (item->rcItem.right - item->rcItem.left - kCell) / 2;
      const LONG y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - kCell) / 2;
      HDC source = CreateCompatibleDC(item->hDC);
      HGDIOBJ old = SelectObject(source, mask);
      // Transparent drawing in two steps: AND with the mask clears the icon's shape and keeps the
      // background around it, then XOR puts the picture into the cleared place. The order cannot
      // be swapped.
      BitBlt(item->hDC, x, y, kCell, kCell, source, 0, icon * kCell, SRCAND);
      SelectObject(source, image);
      BitBlt(item->hDC, x, y, kCell, kCell, source, 0, icon * kCell, SRCINVERT);
      // A bitmap still selected into a device context cannot be deleted, so the old one goes back
      // first.
      SelectObject(source, old);
      DeleteDC(source);
    }
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
  // The frame comes after the background, which would otherwise paint over it.
  if (item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusFrame(item, 0);
}
