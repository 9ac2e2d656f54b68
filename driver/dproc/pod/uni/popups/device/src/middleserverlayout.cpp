// The middle-server dialog's pixel layout: the fields in columns, the date block, the group box
// around the fields, the buttons and the window's size.
#include "middleserverlayout.h"

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgutils.h"
#include "middleservertemplate.h"
#include "winuser.h"

namespace {

// Moves and sizes the controls of a dialog that already exists, then the dialog itself. The widths
// from MeasureDateWidths go into LayOutMiddleServerDialog, which walks the field list and has
// PlaceField put one field at a time at a Cursor. PlaceField answers the y for the next field and
// records the right edge it reached. From the largest right edge and the largest bottom come the
// group box, the buttons and the window size, so these are placed after the fields. Controls are
// looked up by id, and an id without a control is skipped.
constexpr int kFieldX = 18, kFieldTop = 57, kRowWidth = 480, kColumnGap = 20, kHeightLimit = 600;
constexpr int kDateReference = 800, kDateFixed = 144;

void PlaceWindow(HWND control, int x, int y, int width, int height) {
  // SWP_NOZORDER keeps the children in template order, which both the tab order and the search in
  // Separator depend on.
  if (control) SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
void Place(HWND dialog, int id, int x, int y, int width, int height) {
  PlaceWindow(GetDlgItem(dialog, id), x, y, width, height);
}

// The separator shares its id with the group box of a seventh date field, whose label ids run
// on from 1000: it is the last control of that id, after every field.
HWND Separator(HWND dialog) {
  // GetDlgItem would answer the first child with this id, which can be a date field's group box,
  // so the whole child list is walked.
  HWND last = nullptr;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == kMsSeparator) last = c;
  return last;
}

int HeightOf(HWND dialog, int id) {
  RECT r = {};
  HWND control = GetDlgItem(dialog, id);
  // A missing control counts as height 0, so the row arithmetic of the callers still works.
  if (!control || !GetWindowRect(control, &r)) return 0;
  return r.bottom - r.top;
}

int TextWidth(HWND dialog, LPCWSTR text) {
  HDC dc = GetDC(dialog);
  if (!dc) return 0;
  // A fresh DC has the system font selected, so the dialog's font must go in first or the widths
  // would not match the captions. The old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return size.cx;
}

struct Cursor {
  int x = kFieldX, y = kFieldTop;
  int right = 0;   // the rightmost edge so far
  int bottom = 0;  // the largest next y of any column
  void Reach(int edge) {
    if (edge > right) right = edge;
  }
};

// One date field at (x, y); answers its group box's bottom.
int PlaceDate(HWND dialog, const MsFieldNode* n, int x, int y, const DateWidths& widths, Cursor* c) {
  const BYTE layout = n->definition->k4.layout;
  const int C = widths.caption, Z = widths.zone;
  const int captionY = y + 20, editY = y + 40, rowHeight = 20;
  auto part = [&](int i, int at, int width) {
    Place(dialog, n->labelId + i, at, captionY, width, rowHeight);
    Place(dialog, n->controlId + i, at, editY, width, rowHeight);
  };
  // The cursor is the right edge of the last part placed. Parts absent from the layout take no
  // width, so the rest close up to the left.
  int cursor = x + 5;
  if (DateLayoutHasPart(layout, 0)) {
    part(0, x + 6, C);
    cursor = x + 6 + C;
  }
  const int slashes[] = {kDateSlashMonth, kDateSlashDay};
  for (int i = 1; i <= 2; ++i) {
    if (!DateLayoutHasPart(layout, i)) continue;
    Place(dialog, n->labelId + slashes[i - 1], cursor + 1, editY, 16, rowHeight);
    cursor += 17;
    part(i, cursor + 1, C);
    cursor += 1 + C;
    // The day ends the date half; these 24 pixels set the time parts apart from it.
    if (i == 2) cursor += 24;
  }
  if (DateLayoutHasPart(layout, 3)) {
    part(3, cursor, C);
    cursor += C;
  }
  if (DateLayoutHasPart(layout, 4)) {
    Place(dialog, n->labelId + kDateColon, cursor + 1, editY, 16, rowHeight);
    cursor += 17;
    part(4, cursor + 1, C);
    cursor += 1 + C;
  }
  if (DateLayoutHasPart(layout, 5)) {
    Place(dialog, n->labelId + 5, cursor + 24, captionY, Z, rowHeight);
    Place(dialog, n->controlId + 5, cursor + 24, editY, Z, HeightOf(dialog, n->controlId + 5));
    cursor += 24 + Z;
  }
  // With all six parts the width comes to 5 * C + Z + 114. The smallest widths, 48 and 96, give
  // 450, so the normal row width of 480 is used.
  const int width = cursor + 6 - x > kRowWidth ? cursor + 6 - x : kRowWidth;
  Place(dialog, n->groupId, x, y, width, 72);
  c->Reach(x + width);
  return y + 72;
}

// Lays one field out at the cursor; answers the next y.
int PlaceField(HWND dialog, const MsFieldNode* n, const DateWidths& widths, Cursor* c) {
  const int x = c->x, y = c->y;
  switch (n->kind) {
    case 1:
    case 2:
    case 9:
    case 10:
      Place(dialog, n->labelId, x, y, kRowWidth, 15);
      Place(dialog, n->controlId, x, y + 16, kRowWidth, 19);
      c->Reach(x + kRowWidth);
      // Label 15, gap 1 and edit 19 end at y + 35; the other 5 pixels separate this field from the
      // next.
      return y + 40;
    case 3:
      Place(dialog, n->groupId, x, y, kRowWidth, 65);
      Place(dialog, n->controlId, x + 8, y + 18, 456, 17);
      Place(dialog, n->controlId + 1, x + 8, y + 37, 456, 17);
      c->Reach(x + kRowWidth);
      return y + 70;
    case 4: return PlaceDate(dialog, n, x, y, widths, c) + 5;
    case 5:
      Place(dialog, n->labelId, x, y, kRowWidth, 15);
      // A message field shows its text in the label's place, so the label is hidden and just one
      // row is used.
      ShowWindow(GetDlgItem(dialog, n->labelId), SW_HIDE);
      Place(dialog, n->controlId, x, y, kRowWidth, 15);
      c->Reach(x + kRowWidth);
      return y + 20;
    case 6: {
      const int closed = HeightOf(dialog, n->controlId);
      Place(dialog, n->labelId, x, y, kRowWidth, 15);
      Place(dialog, n->controlId, x, y + 16, kRowWidth, closed);
      c->Reach(x + kRowWidth);
      return y + 16 + closed + 5;
    }
    default: return y;  // kinds 7 and 8 take no room
  }
}

}  // namespace

DateWidths MeasureDateWidths(HWND dialog) {
  static const char* const kCaptionKeys[] = {"InterimDATCDateY", "InterimDATCDateM", "InterimDATCDateD",
                                             "InterimDATCTimeH", "InterimDATCTimeM"};
  // These are the minimum widths; longer captions widen them in the loop and below.
  DateWidths w = {48, 96};
  WCHAR text[DISP_TEXT_CHARS] = {};
  for (const char* key : kCaptionKeys) {
    text[0] = 0;
    GetDispStringByKey(g_Disp_Dlg_InterimAuthenticSetting_2, key, text, DISP_TEXT_CHARS);
    const int width = TextWidth(dialog, text);
    if (width > w.caption) w.caption = width;
  }
  text[0] = 0;
  GetDispStringByKey(g_Disp_Dlg_InterimAuthenticSetting_2, "InterimDATCTimeZone", text, DISP_TEXT_CHARS);
  const int zone = TextWidth(dialog, text);
  if (zone > w.zone) w.zone = zone;
  // Captions 110 and zone 120 would need 550 + 120 + 144 = 814, over 800, so both become 656 / 6 =
  // 109. Longer captions are then cut off in their controls.
  if (5 * w.caption + w.zone + kDateFixed > kDateReference)
    w.caption = w.zone = (kDateReference - kDateFixed) / 6;
  return w;
}

void LayOutMiddleServerDialog(HWND dialog, const MsFieldNode* nodes, int titleHeight, const DateWidths& widths) {
  Place(dialog, kMsPublicUser, 10, 17, 480, 15);
  Cursor c;
  for (const MsFieldNode* n = nodes; n; n = n->next) {
    int next = PlaceField(dialog, n, widths, &c);
    // With a titleHeight of 30 a column may run down to y 534, as 30 + 12 + 534 + 24 = 600. A
    // field already at the top stays there even if it is too tall, since a new column would not
    // help it.
    if (titleHeight + 12 + next + 24 > kHeightLimit && c.y != kFieldTop) {
      // The field goes to the top of a new column right of everything so far.
      c.x = c.right + kColumnGap;
      c.y = kFieldTop;
      next = PlaceField(dialog, n, widths, &c);
    }
    c.y = next;
    // An earlier column can be longer than the last one, so the maximum is kept instead of the
    // final y.
    if (next > c.bottom) c.bottom = next;
  }
  const int B = c.bottom + 5;
  int W = 498;
  if (nodes) {
    // One plain column ends at 18 + 480 = 498, so the minimum of 500 applies. Two columns end at
    // 518 + 480 = 998, which gives a group box of 996 and a window of 1021.
    W = c.right - 2 > 500 ? c.right - 2 : 500;
    Place(dialog, kMsFieldGroup, 10, 37, W, B - 37);
    W += 25;
  } else {
    ShowWindow(GetDlgItem(dialog, kMsFieldGroup), SW_HIDE);
  }
  // Verify and Cancel share the right edge W - 25: 195 - 170 and 105 - 80 are both 25.
  Place(dialog, kMsVerify, W - 195, B + 10, 170, 19);
  PlaceWindow(Separator(dialog), 10, B + 39, W - 35, 1);
  Place(dialog, IDOK, W - 195, B + 45, 80, 19);
  Place(dialog, IDCANCEL, W - 105, B + 45, 80, 19);
  SetWindowPos(dialog, nullptr, 0, 0, W, B + 64 + titleHeight + 12, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindowOnDesktop(dialog);
}
