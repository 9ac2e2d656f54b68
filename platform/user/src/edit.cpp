// Edit control: single- and multi-line text with a limit, selection, password character,
// read-only state, number-only input, undo and the clipboard, sending EN_* in Windows order.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {

// Runs an edit control: EditProc answers window messages from an EditState kept per window, which
// holds the text, the selection, the limit and one undo copy. Typing, deleting, cutting and
// pasting go through ReplaceSelection, which edits the state, and then Changed, which repaints and
// notifies the parent; WM_SETTEXT and undo set the text directly. Lines are not stored but found
// again from the "\r\n" pairs whenever they are needed. The clipboard is a single string shared by
// all edit controls in the process, returned by reference so that copying assigns to it and
// pasting reads it.
std::u16string& ClipboardText() {
  static std::u16string text;
  return text;
}

namespace {

// Positions count UTF-16 units from 0 to text.size(), and code that shortens the text must bring
// anchor and caret back into that range.
struct EditState : ControlState {
  std::u16string text;
  // A copy of the whole text from before the last undoable edit, not a list of steps.
  std::u16string undo;
  bool canUndo = false;
  // The anchor is the fixed end of the selection and the caret the moving one. Either may be the
  // larger, so use SelStart and SelEnd for an ordered range; equal values mean no selection.
  size_t anchor = 0, caret = 0;
  size_t limit = 0x7FFF;
  bool modified = false;
  // Zero means the text is shown as it is.
  WCHAR password = 0;
  int leftMargin = 0, rightMargin = 0;
  std::vector<int> tabStops;
};

// The result of Find is used unchecked, so h must still be a live window.
DWORD StyleOf(HWND h) { return Find(h)->style; }
bool Multi(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }

size_t SelStart(const EditState* s) { return std::min(s->anchor, s->caret); }
size_t SelEnd(const EditState* s) { return std::max(s->anchor, s->caret); }

void Changed(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  NotifyParentCommand(h, EN_UPDATE);
  // The parent's EN_UPDATE handler may destroy the control, so the window is looked up again
  // before EN_CHANGE. For the same reason callers return after Changed without touching their
  // state again.
  if (Find(h)) NotifyParentCommand(h, EN_CHANGE);
}

// Applies the case styles and the single-line rule to incoming text. ES_NUMBER is not enforced
// here but in TypeChar, so pasted or replaced text may contain other characters.
std::u16string Filter(HWND h, std::u16string in) {
  DWORD st = StyleOf(h);
  if (st & ES_UPPERCASE)
    for (auto& c : in) c = towupper16(c);
  if (st & ES_LOWERCASE)
    for (auto& c : in) c = towlower16(c);
  if (!(st & ES_MULTILINE)) {
    // A single-line edit keeps only the first line of inserted text.
    size_t cut = in.find_first_of(u"\r\n");
    // For example "ab\r\ncd" becomes "ab".
    if (cut != std::u16string::npos) in.resize(cut);
  }
  return in;
}

// Replaces the selection with text; honours the limit when asked. Returns false when nothing
// could be inserted because the limit was reached.
bool ReplaceSelection(HWND h, EditState* s, std::u16string text, bool honourLimit, bool canUndo) {
  text = Filter(h, std::move(text));
  size_t a = SelStart(s), b = SelEnd(s);
  // Room is the limit minus the text that stays. With limit 10, 8 characters and 3 of them
  // selected, 5 stay and 5 may be inserted. The comparison comes first because the unsigned
  // subtraction would wrap when the text is already over the limit.
  size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
  bool cut = false;
  if (honourLimit && text.size() > room) {
    text.resize(room);
    cut = true;
  }
  if (canUndo) {
    // Must be saved before the replace below, as undo restores the whole text.
    s->undo = s->text;
    s->canUndo = true;
  }
  s->text.replace(a, b - a, text);
  s->anchor = s->caret = a + text.size();
  s->modified = true;
  // Sent once text and caret are final, so a parent that queries the control from its handler sees
  // the shortened result.
  if (cut) NotifyParentCommand(h, EN_MAXTEXT);
  // With room for 2, inserting "abc" stores "ab" and still returns true; a deletion, whose text is
  // empty, also returns true.
  return !cut || !text.empty();
}

// Splits at "\r\n" only; a lone CR or LF stays inside its line, and there is no word wrap.
// "ab\r\ncd" gives {0,2} and {4,2}. The result has at least one entry, even for empty text, and
// LineOf relies on that.
std::vector<std::pair<size_t, size_t>> Lines(const EditState* s, bool multi) {
  std::vector<std::pair<size_t, size_t>> out;  // start, length
  if (!multi) {
    out.push_back({0, s->text.size()});
    return out;
  }
  size_t start = 0;
  for (;;) {
    size_t nl = s->text.find(u"\r\n", start);
    if (nl == std::u16string::npos) {
      out.push_back({start, s->text.size() - start});
      return out;
    }
    out.push_back({start, nl - start});
    start = nl + 2;
  }
}

size_t LineOf(const EditState* s, bool multi, size_t ch) {
  auto lines = Lines(s, multi);
  for (size_t i = 0; i < lines.size(); ++i)
    if (ch <= lines[i].first + lines[i].second) return i;
  return lines.size() - 1;
}

void TypeChar(HWND h, EditState* s, WCHAR c) {
  DWORD st = StyleOf(h);
  // Tested before anything else, so Backspace is refused with a beep too.
  if (st & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (c == u'\b') {
    if (SelStart(s) == SelEnd(s)) {
      if (s->caret == 0) return;
      // A line break is two characters but is erased as one: in "ab\r\n" with the caret at 4 the
      // anchor moves to 2, and both go.
      size_t back = (Multi(h) && s->caret >= 2 && s->text.compare(s->caret - 2, 2, u"\r\n") == 0) ? 2 : 1;
      s->anchor = s->caret - back;
    }
    ReplaceSelection(h, s, u"", false, true);
    Changed(h);
    return;
  }
  if (c == u'\r' || c == u'\n') {
    if (!Multi(h) || !(st & ES_WANTRETURN)) return;
    // Enter is stored as the full pair, since Lines and Paint recognise no other line break.
    if (ReplaceSelection(h, s, u"\r\n", true, true)) Changed(h);
    return;
  }
  // Drops the control characters that Ctrl combinations produce, such as 3 for Ctrl+C, but lets a
  // tab through.
  if (c < 0x20 && c != u'\t') return;
  if ((st & ES_NUMBER) && (c < u'0' || c > u'9')) {
    MessageBeep(0);
    return;
  }
  if (ReplaceSelection(h, s, std::u16string(1, c), true, true)) Changed(h);
}

// Negative positions and those past the end both become the end of the text, which is what lets an
// end of -1 select everything.
size_t ClampPos(const EditState* s, LONG_PTR v) {
  if (v < 0 || (size_t)v > s->text.size()) return s->text.size();
  return (size_t)v;
}

// Draws one line of shown text from x, with the selection [selA, selB) of it highlighted.
void PaintLine(HWND h, HDC dc, const RECT& band, int x, const std::u16string& line, size_t selA, size_t selB,
               bool disabled) {
  // Cuts the line into the text before, inside and after the selection: "hello" with 1 and 3 gives
  // "h", "el" and "lo". Both bounds may lie past the end of the line, hence the clamping; selA
  // must not exceed selB.
  std::u16string parts[3] = {line.substr(0, std::min(selA, line.size())),
                             selA < line.size() ? line.substr(selA, std::min(selB, line.size()) - selA) : u"",
                             selB < line.size() ? line.substr(selB) : u""};
  for (int i = 0; i < 3; ++i) {
    if (parts[i].empty()) continue;
    int w = look::TextWidth(dc, h, parts[i]);
    RECT r{x, band.top, std::min<LONG>(band.right, x + w), band.bottom};
    COLORREF old = GetTextColor(dc);
    if (i == 1) {
      look::FillSys(dc, r, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    look::Text(dc, h, r, parts[i], DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, disabled && i != 1);
    // Puts back the colour so that the highlight does not carry over to the text after the
    // selection.
    SetTextColor(dc, old);
    x += w;
  }
}

void Paint(HWND h, EditState* s, HDC dc) {
  Wnd* w = Find(h);
  DWORD st = w->style;
  bool disabled = (st & WS_DISABLED) != 0;
  // Read-only and disabled controls ask the parent for colours as a static control does, and
  // default to the button face.
  bool quiet = (st & ES_READONLY) || disabled;
  HBRUSH back = look::AskColours(h, ParentOf(h), quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc,
                                 quiet ? COLOR_BTNFACE : COLOR_WINDOW, COLOR_WINDOWTEXT);
  // The colour request runs the parent's code, which may destroy this window, so it is looked up
  // again before w is used.
  if (!dc || !Find(h)) return;
  RECT rc;
  ClientRectOf(w, &rc);
  look::Fill(dc, rc, back);
  if ((w->exStyle & WS_EX_CLIENTEDGE) || (st & WS_BORDER))
    DrawEdge(dc, &rc, (w->exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&rc, -1, -1);
  rc.left += s->leftMargin;
  rc.right -= s->rightMargin;
  // What is shown: the password character in place of every character.
  std::u16string shown = s->password && !Multi(h) ? std::u16string(s->text.size(), s->password) : s->text;
  bool focused = GetFocus() == h;
  bool showSel = focused || (st & ES_NOHIDESEL);
  // A hidden selection is passed on as the empty range 0 to 0. That never affects the caret below,
  // which needs the focus, and with the focus the real selection is used.
  size_t a = showSel ? SelStart(s) : 0, b = showSel ? std::max(s->anchor, s->caret) : 0;
  HGDIOBJ oldFont = SelectObject(dc, look::FontOf(h));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, oldFont);
  // At least 1, so that y advances even if the font metrics could not be read.
  int lineH = std::max<int>(1, tm.tmHeight);
  size_t start = 0;
  // A single line is centred vertically: 20 pixels of height and a 16 pixel line start it 2 pixels
  // down. A line taller than the box starts at the top.
  int y = Multi(h) ? rc.top : rc.top + std::max(0, (int)(rc.bottom - rc.top - lineH) / 2);
  while (y < rc.bottom) {
    size_t end = Multi(h) ? shown.find(u"\r\n", start) : std::u16string::npos;
    std::u16string line = shown.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    int width = look::TextWidth(dc, h, line);
    int x = rc.left;
    if (st & ES_CENTER) x = rc.left + (rc.right - rc.left - width) / 2;
    else if (st & ES_RIGHT) x = rc.right - width;
    RECT band{rc.left, y, rc.right, std::min<LONG>(rc.bottom, y + lineH)};
    // Makes the selection relative to this line. For 1 to 6 in "ab\r\ncd", the first line gets 1
    // and 6, which PaintLine clamps, and the second, starting at 4, gets 0 and 2.
    size_t la = a > start ? a - start : 0, lb = b > start ? b - start : 0;
    PaintLine(h, dc, band, x, line, la, lb, disabled);
    // The caret is drawn only without a selection, and may stand just after the last character of
    // the line.
    if (focused && a == b && s->caret >= start && s->caret <= start + line.size()) {
      int cx = x + look::TextWidth(dc, h, line.substr(0, s->caret - start));
      look::Line(dc, cx, band.top, cx, band.bottom, GetSysColor(COLOR_WINDOWTEXT));
    }
    if (end == std::u16string::npos) break;
    start = end + 2;
    y += lineH;
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  EditState* s = EnsureState<EditState>(h);
  // For WM_NCCREATE a result of 0 makes the window creation fail.
  if (!s) return 0;
  switch (m) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // The window name may be a resource ordinal instead of text, either as a small integer in
      // the pointer or as a string led by 0xFFFF; neither is taken as text.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) s->text = cs->lpszName;
      if (cs->style & ES_PASSWORD) s->password = u'*';
      if (cs->style & ES_MULTILINE) s->limit = 0xFFFFFFFF;
      return TRUE;
    }
    case WM_SETTEXT: {
      s->anchor = 0;
      s->caret = s->text.size();
      // Text set by the program is filtered but not held to the limit, which applies to typing,
      // pasting and EM_REPLACESEL.
      s->text = Filter(h, TextArg(lp));
      s->anchor = s->caret = 0;
      s->modified = false;
      // The undo copy belongs to the replaced text, so it can no longer be restored.
      s->canUndo = false;
      InvalidateRect(h, nullptr, TRUE);
      // As in Windows, a multi-line edit does not report a WM_SETTEXT to its parent.
      if (!Multi(h)) {
        NotifyParentCommand(h, EN_UPDATE);
        if (Find(h)) NotifyParentCommand(h, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyTextOut(s->text, wp, lp);
    case WM_GETTEXTLENGTH:
      return (LRESULT)s->text.size();
    case WM_CHAR:
      TypeChar(h, s, (WCHAR)wp);
      return 0;
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      size_t old = s->caret;
      switch (wp) {
        case VK_LEFT: if (s->caret) --s->caret; break;
        case VK_RIGHT: if (s->caret < s->text.size()) ++s->caret; break;
        case VK_HOME: s->caret = 0; break;
        case VK_END: s->caret = s->text.size(); break;
        case VK_DELETE:
          if (StyleOf(h) & ES_READONLY) return 0;
          // Without a selection the caret is moved one place on to make one, which
          // ReplaceSelection then removes. At the end of the text nothing happens and no
          // notification is sent.
          if (SelStart(s) == SelEnd(s)) {
            if (s->caret >= s->text.size()) return 0;
            s->caret = s->caret + 1;
          }
          ReplaceSelection(h, s, u"", false, true);
          Changed(h);
          return 0;
        default: return DefWindowProcW(h, m, wp, lp);
      }
      // With Shift held the anchor stays behind, so the movement extends the selection.
      if (!shift) s->anchor = s->caret;
      if (old != s->caret) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case EM_SETSEL: {
      // The cast through INT keeps the sign in a 64-bit build, where -1 may arrive as 0xFFFFFFFF.
      LONG_PTR a = (LONG_PTR)(INT)wp, b = (LONG_PTR)(INT)lp;
      // A start of -1 drops the selection and leaves the caret in place. A start of 0 with an end
      // of -1 selects all the text.
      if (a == -1) {
        s->anchor = s->caret;
      } else {
        s->anchor = ClampPos(s, a);
        s->caret = ClampPos(s, b);
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = (DWORD)SelStart(s), b = (DWORD)SelEnd(s);
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      // The result has only 16 bits for each position, so beyond 65535 it is -1 and the caller
      // must use the two pointers.
      return (a > 0xFFFF || b > 0xFFFF) ? -1 : MAKELRESULT(a, b);
    }
    case EM_REPLACESEL:
      ReplaceSelection(h, s, TextArg(lp), true, wp != 0);
      Changed(h);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is kept; only later
      // insertions are cut.
      s->limit = wp ? (size_t)wp : (Multi(h) ? 0xFFFFFFFF : 0x7FFFFFFE);
      return 0;
    case EM_GETLIMITTEXT:
      return (LRESULT)s->limit;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR: {
      s->password = (WCHAR)wp;
      Wnd* w = Find(h);
      // The style bit follows the character, so code that reads the window style sees the same
      // state.
      if (wp) w->style |= ES_PASSWORD;
      else w->style &= ~ES_PASSWORD;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return s->password;
    case EM_SETREADONLY: {
      Wnd* w = Find(h);
      if (wp) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETLINECOUNT:
      return (LRESULT)Lines(s, Multi(h)).size();
    case EM_LINEINDEX: {
      auto lines = Lines(s, Multi(h));
      LONG_PTR line = (LONG_PTR)(INT)wp;
      if (line == -1) line = (LONG_PTR)LineOf(s, Multi(h), s->caret);
      return line >= 0 && (size_t)line < lines.size() ? (LRESULT)lines[line].first : -1;
    }
    case EM_LINEFROMCHAR: {
      LONG_PTR ch = (LONG_PTR)(INT)wp;
      return (LRESULT)LineOf(s, Multi(h), ch < 0 ? s->caret : std::min<size_t>(ch, s->text.size()));
    }
    case EM_LINELENGTH: {
      auto lines = Lines(s, Multi(h));
      LONG_PTR ch = (LONG_PTR)(INT)wp;
      if (ch < 0) return (LRESULT)(SelStart(s) - lines[LineOf(s, Multi(h), SelStart(s))].first);
      // The argument is a character position, not a line number: position 5 in "ab\r\ncd" gives 2,
      // the length of the second line.
      return (LRESULT)lines[LineOf(s, Multi(h), std::min<size_t>(ch, s->text.size()))].second;
    }
    case EM_GETLINE: {
      auto lines = Lines(s, Multi(h));
      WCHAR* buf = reinterpret_cast<WCHAR*>(lp);
      if (!buf || wp >= lines.size()) return 0;
      // The caller puts the buffer size, in characters, into its first word; it has to be read
      // before the copy overwrites it.
      WORD room = *reinterpret_cast<WORD*>(buf);
      size_t n = std::min<size_t>(room, lines[wp].second);
      std::copy_n(s->text.data() + lines[wp].first, n, buf);
      // A line that fills the buffer gets no terminator, so the caller must go by the returned
      // count.
      if (n < room) buf[n] = 0;
      return (LRESULT)n;
    }
    case EM_CANUNDO:
      return s->canUndo;
    case EM_UNDO:
    case WM_UNDO:
      if (!s->canUndo) return FALSE;
      // Swapping keeps the undone text as the new undo copy, so a second undo brings it back.
      std::swap(s->text, s->undo);
      s->anchor = s->caret = s->text.size();
      Changed(h);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = false;
      s->undo.clear();
      return 0;
    case EM_SETMARGINS:
      // Bit 1 of wp selects the left margin and bit 2 the right, so one can be set without
      // changing the other.
      if (wp & 1) s->leftMargin = LOWORD(lp);
      if (wp & 2) s->rightMargin = HIWORD(lp);
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(s->leftMargin, s->rightMargin);
    case EM_SETTABSTOPS: {
      // A null array gives an empty range whatever the count says, which clears the stops.
      s->tabStops.assign(reinterpret_cast<const int*>(lp), reinterpret_cast<const int*>(lp) + (lp ? wp : 0));
      return TRUE;
    }
    case EM_GETRECT:
      if (lp) GetClientRect(h, reinterpret_cast<RECT*>(lp));
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_SCROLLCARET:
    case EM_LINESCROLL:
    case EM_SCROLL:
      return TRUE;
    case WM_COPY:
    case WM_CUT:
      // Password text never leaves the control.
      if (s->password || SelStart(s) == SelEnd(s)) return 0;
      ClipboardText() = s->text.substr(SelStart(s), SelEnd(s) - SelStart(s));
      // Cutting from a read-only control still copies the text but removes nothing.
      if (m == WM_CUT && !(StyleOf(h) & ES_READONLY)) {
        ReplaceSelection(h, s, u"", false, true);
        Changed(h);
      }
      return 0;
    case WM_PASTE:
      if (StyleOf(h) & ES_READONLY) return 0;
      // Pasted text obeys the case styles, the single-line rule and the limit; if none of it fits,
      // no change is reported.
      if (ReplaceSelection(h, s, ClipboardText(), true, true)) Changed(h);
      return 0;
    case WM_CLEAR:
      if ((StyleOf(h) & ES_READONLY) || SelStart(s) == SelEnd(s)) return 0;
      ReplaceSelection(h, s, u"", false, true);
      Changed(h);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Claiming all keys keeps a dialog from using Enter for its default button, so it reaches
      // TypeChar as a line break.
      if (Multi(h) && (StyleOf(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      // Focus decides whether the caret and the selection are drawn, so gaining or losing it needs
      // a repaint.
      InvalidateRect(h, nullptr, FALSE);
      NotifyParentCommand(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      NotifyParentCommand(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != h) SetFocus(h);
      return 0;
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { Paint(h, s, dc); });
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
