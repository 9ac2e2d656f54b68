// The middle-server dialog's template in memory.
#include "middleservertemplate.h"

#include <cstring>

#include "winuser.h"

namespace {

// Builds a dialog template as a block of words that Windows can turn into a dialog.
// MiddleServerTemplateRoom first works out the block's size from the field list, then
// BuildMiddleServerTemplate writes the header, the fixed controls and, through AddField, the
// controls of each field. All writing goes through one TemplateWriter, which remembers an
// overflow, so a single check at the end is enough. Room and AddField must agree: a field kind
// that gains a control needs a larger count there.
constexpr size_t kHeadBytes = 94, kItemBytes = 210;
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kComboBox = 0x85;

// Writes words into a block of fixed room; every write checks that it fits.
class TemplateWriter {
 public:
  explicit TemplateWriter(std::vector<WORD>* block) : block_(block) {}
  bool ok() const { return ok_; }
  // Once a word does not fit, ok_ stays false for good, so callers need not test single writes.
  void Word(WORD w) {
    if (at_ >= block_->size()) {
      ok_ = false;
      return;
    }
    (*block_)[at_++] = w;
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  void Text(LPCWSTR text) {
    for (; text && *text; ++text) Word(static_cast<WORD>(*text));
    Word(0);
  }
  // Windows expects each item of a template to start on a DWORD boundary, which is an even word
  // index here.
  void Align() {
    if (at_ % 2) Word(0);
  }
  WORD* Head() { return block_->data(); }

 private:
  std::vector<WORD>* block_;
  size_t at_ = 0;
  bool ok_ = true;
};

struct Builder {
  TemplateWriter w;
  WORD items = 0;

  // cy is the item's height in dialog units; a combo box takes it as its dropped height.
  void Item(DWORD style, int id, WORD cls, LPCWSTR text, WORD cy = 10) {
    w.Align();
    w.Dword(style | WS_CHILD | WS_VISIBLE);
    w.Dword(0);
    for (int i = 0; i < 4; ++i) w.Word(i < 2 ? 0 : (i == 3 ? cy : 10));  // x, y, cx, cy: placed at the start
    w.Word(static_cast<WORD>(id));
    // 0xFFFF announces that the next word is a predefined class number and not the first letter of
    // a class name.
    w.Word(0xFFFF);
    w.Word(cls);
    w.Text(text);
    w.Word(0);
    // Counted as written, because the header's item count must match the items that follow it.
    ++items;
  }
  void Label(int id, LPCWSTR text) { Item(SS_LEFT, id, kStatic, text); }
  void Edit(int id, bool password) {
    Item(WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | (password ? ES_PASSWORD : 0), id, kEdit, u"");
  }
};

// A combo box's dropped height in the template's vertical dialog units: its font (MS Shell Dlg,
// 9 points) maps 8 units to 13 pixels; the nearest unit count.
WORD DroppedHeightUnits(int pixels) { return static_cast<WORD>((pixels * 8 + 6) / 13); }
// DroppedHeightUnits turns these into 1926 / 13 = 148 and 806 / 13 = 62 units.
constexpr int kTimeZoneDroppedPixels = 240, kListDroppedPixels = 100;

void Utf8ToWide(const char* text, size_t size, LPWSTR out, int room) {
  // The source array may be filled to its end without a terminator, so at most size bytes go into
  // a zeroed copy that always has one.
  char copy[260] = {};
  std::memcpy(copy, text, strnlen(text, size < sizeof copy - 1 ? size : sizeof copy - 1));
  // The conversion fails as a whole when the result is longer than room, so such a text becomes
  // empty and is not shortened.
  if (!MultiByteToWideChar(CP_UTF8, 0, copy, -1, out, room)) out[0] = 0;
}

// A text or number field's edit style: 1 plain, 2 password, other no controls.
int EntryStyle(const MsFieldNode* n) {
  const MsFieldDefinition* d = n->definition;
  switch (n->kind) {
    case 1: return d->k1.style;
    case 2: return d->k2.style;
    case 9:
    case 10: return 1;
    default: return 0;
  }
}

void AddField(Builder& b, const MsFieldNode* n) {
  WCHAR label[80] = {};
  FieldLabelText(n, label, 80);
  const MsFieldDefinition* d = n->definition;
  switch (n->kind) {
    case 1:
    case 2:
    case 9:
    case 10: {
      const int style = EntryStyle(n);
      // Fields of another style get no controls. The room still counts two items for them, and the
      // layout passes over the missing ids.
      if (style != 1 && style != 2) return;
      b.Label(n->labelId, label);
      b.Edit(n->controlId, style == 2);
      return;
    }
    case 3: {
      WCHAR first[40] = {}, second[40] = {};
      Utf8ToWide(d->k3.first, sizeof d->k3.first, first, 40);
      Utf8ToWide(d->k3.second, sizeof d->k3.second, second, 40);
      b.Item(BS_GROUPBOX, n->groupId, kButton, label);
      // WS_GROUP on the first button starts a radio group that the second one joins, so checking
      // one clears the other.
      b.Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, n->controlId, kButton, first);
      b.Item(BS_AUTORADIOBUTTON, n->controlId + 1, kButton, second);
      return;
    }
    case 4: {
      static const LPCWSTR kCaptions[] = {u"Year", u"Month", u"Day", u"Hour", u"Minute", u"Timezone"};
      // A date field makes 16 items: 6 captions, 5 edits, 3 separator signs, the time-zone list
      // and the group box. All are created here; the layout places the parts the field uses.
      for (int i = 0; i < kDateParts; ++i) b.Item(SS_CENTER, n->labelId + i, kStatic, kCaptions[i]);
      for (int i = 0; i < kDateParts - 1; ++i) b.Edit(n->controlId + i, false);
      b.Item(SS_CENTER, n->labelId + kDateSlashMonth, kStatic, u"/");
      b.Item(SS_CENTER, n->labelId + kDateSlashDay, kStatic, u"/");
      b.Item(SS_CENTER, n->labelId + kDateColon, kStatic, u":");
      b.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, n->controlId + kDateParts - 1, kComboBox, u"",
             DroppedHeightUnits(kTimeZoneDroppedPixels));
      b.Item(BS_GROUPBOX, n->groupId, kButton, label);
      return;
    }
    case 5:
      b.Label(n->labelId, label);
      b.Label(n->controlId, u"");  // the message is shown when the values load
      return;
    case 6:
      b.Label(n->labelId, label);
      b.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, n->controlId, kComboBox, u"",
             DroppedHeightUnits(kListDroppedPixels));
      return;
    default: return;  // kinds 7, 8: nothing shown
  }
}

}  // namespace

void FieldLabelText(const MsFieldNode* node, LPWSTR out, int room) {
  out[0] = 0;
  if (!node || !node->definition || room < 3) return;
  // Two places are held back for the " *": with room 80 the label takes up to 77 characters, and
  // 77 + 2 + the terminator is 80.
  Utf8ToWide(node->definition->label, sizeof node->definition->label, out, room - 2);
  if (node->definition->inputMode == 3 && node->kind != 5) lstrcatW(out, u" *");
}

size_t MiddleServerTemplateRoom(const MsFieldNode* nodes) {
  // The six fixed items are the public-user box, the group box, Verify, the separator, OK and
  // Cancel.
  size_t items = 6;
  for (const MsFieldNode* n = nodes; n; n = n->next) {
    switch (n->kind) {
      case 3: items += 3; break;
      case 4: items += 16; break;
      case 7:
      case 8: break;
      default: items += 2; break;
    }
  }
  return kHeadBytes + kItemBytes * items;
}

bool BuildMiddleServerTemplate(const MsFieldNode* nodes, std::vector<WORD>* block) {
  // The size is set once and the writer never grows it. Without fields it is 94 + 6 * 210 = 1354
  // bytes, or 677 words.
  block->assign(MiddleServerTemplateRoom(nodes) / sizeof(WORD), 0);
  Builder b{TemplateWriter(block)};
  b.w.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  b.w.Dword(0);
  b.w.Word(0);  // the item count, filled in below
  for (int i = 0; i < 4; ++i) b.w.Word(0);
  b.w.Word(0);  // no menu
  b.w.Word(0);  // the dialog class
  b.w.Text(u"???");
  b.w.Word(9);
  b.w.Text(u"MS Shell Dlg");
  b.Item(BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kMsPublicUser, kButton, u"Public user");
  b.Item(BS_GROUPBOX, kMsFieldGroup, kButton, u"");
  // The fields must come before the separator, since a date field can use the same id and the
  // layout takes the last control that has it.
  for (const MsFieldNode* n = nodes; n; n = n->next) AddField(b, n);
  b.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, kMsVerify, kButton, u"Verify");
  b.Item(SS_ETCHEDHORZ, kMsSeparator, kStatic, u"");
  b.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, kButton, u"OK");
  b.Item(BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kButton, u"CANCEL");
  if (!b.w.ok()) return false;
  // Style and extended style fill words 0 to 3, so the count is word 4. It is known only after all
  // items are written.
  b.w.Head()[4] = b.items;  // cdit, after style and extended style
  return true;
}
