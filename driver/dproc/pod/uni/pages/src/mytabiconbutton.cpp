// The push buttons My Tab draws itself: an icon of the template library before the caption.
#include "modules.h"
#include "mytabpage.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr int kIconLeft = 5, kIconSize = 16;

}  // namespace

void DrawMyTabIconButton(HWND button, HDC dc, RECT r, bool pushed, bool focused, int iconId) {
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  RECT caption = r;
  if (iconId) {
    if (HICON icon = static_cast<HICON>(
            LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, kIconSize, kIconSize, 0))) {
      DrawIconEx(dc, r.left + kIconLeft, r.top + (r.bottom - r.top - kIconSize) / 2, icon, kIconSize, kIconSize, 0,
                 nullptr, DI_NORMAL);
      DestroyIcon(icon);
    }
    caption.left += kIconLeft + kIconSize;
  }
  WCHAR text[128] = {};
  GetWindowTextW(button, text, 128);
  // The caption in the button's own font, whichever font the drawing context came with.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(button) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, text, -1, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (previous) SelectObject(dc, previous);
  if (focused) {
    InflateRect(&r, -3, -3);
    DrawFocusRect(dc, &r);
  }
}
