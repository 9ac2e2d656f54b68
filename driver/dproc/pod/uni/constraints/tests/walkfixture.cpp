/*
 * Gives the constraint walk a small world to work on: an item table, a rule table, a sheet,
 * recorded icons and hints, and a dialog page. Items are added first and rules built after them.
 * OpenTestPage then attaches the sheet's blocks and creates the page, which binds the items, shows
 * their values and runs the full pass. For a later change the page writes the new value into the
 * bound field, calls DoConstraints, and undoes the field or restores the document block if the
 * answer asks for it.
 */
#include "walkfixture.h"

#include <cstring>

#include <cstdio>

#include "builtin_option_lists.h"
#include "commctrl.h"
#include "qxvui.h"
#include "forcedchanges.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"
#include "wstr.h"

// Returns the index that the other methods take. Rows and option lists grow together, with an
// empty list for an item without options, so one index fits both. Partners and pages beyond the
// row's limits are dropped.
LONG TestItems::Add(const TestItem& item) {
  Row row;
  row.def = item;
  for (size_t k = 0; k < item.partners.size() && k < ITEM_MAX_PARTNERS; ++k) row.partners[k] = item.partners[k];
  for (size_t k = 0; k < item.pages.size() && k < ITEM_MAX_PAGES; ++k) row.pages[k] = item.pages[k];
  rows_.push_back(row);
  std::vector<OptionRowS144> list;
  for (const TestOption& o : item.options) {
    OptionRowS144 r{};
    r.head.rowSize = sizeof(OptionRowS144);
    // The row starts zeroed and the copy leaves out the last byte, so a key that is too long is
    // cut but still terminated.
    strncpy(r.head.key, o.key, sizeof r.head.key - 1);
    r.head.value = o.value;
    r.head.iconId = OPTION_ICON_WARNING;
    for (int c = 0; o.key[c] && c < 47; ++c) r.name[c] = static_cast<WCHAR>(o.key[c]);
    list.push_back(r);
  }
  if (!list.empty()) {
    // A row without a key ends the list. It is not an option, and OptionCode leaves it out of its
    // range.
    OptionRowS144 end{};
    end.head.rowSize = sizeof(OptionRowS144);
    list.push_back(end);
  }
  lists_.push_back(std::move(list));
  return static_cast<LONG>(rows_.size() - 1);
}

// The offset counts bytes from the start of the printer or document block. The result is null for
// a negative offset or before Attach has supplied the block.
void* TestItems::FieldOf(LONG i) const {
  const TestItem& d = rows_[i].def;
  if (d.offset < 0) return nullptr;
  BYTE* base = d.printerSide ? reinterpret_cast<BYTE*>(dev_) : reinterpret_cast<BYTE*>(doc_);
  return base ? base + d.offset : nullptr;
}

BOOL TestItems::IsOnPage(LONG i, LONG page) const {
  for (LONG p : rows_[i].def.pages)
    if (p == page) return TRUE;
  return FALSE;
}

// Null for an item without options; rowSize is then left as it was.
const void* TestItems::OptionList(LONG i, DWORD* rowSize) const {
  if (lists_[i].empty()) return nullptr;
  if (rowSize) *rowSize = sizeof(OptionRowS144);
  return lists_[i].data();
}

// Turns a position in the list into the option's value: Staple_op has four options, so 1 gives 2,
// while 4 is the end row and gives 0xFFFE. For an edit field the number is itself the value. The
// special numbers are tested before the list, so they give 0xFFFC even for an item that has none.
LONG TestItems::OptionCode(LONG i, LONG number) const {
  if (rows_[i].def.type == ITEM_TYPE_EDIT) return number;
  if (number >= 0xFFEC && number <= 0xFFEE) return 0xFFFC;
  if (number == 0xFFFD) return 0xFFFC;
  if (lists_[i].empty()) return 0xFFFE;
  if (number < 0 || number >= static_cast<LONG>(lists_[i].size()) - 1) return 0xFFFE;
  return lists_[i][number].head.value;
}

// Fails until BindToSheet has given the item a field, and leaves the value alone then.
BOOL TestItems::ReadCurrentValue(LONG i, LONG* value) const {
  if (!rows_[i].field) return FALSE;
  *value = ReadBoundValue(rows_[i].field, rows_[i].width);
  return TRUE;
}

// Answers class 0 and not custom whatever paper is asked about.
LONG TestItems::SelectedPaperClass(LPCWSTR, BOOL* custom) const {
  if (custom) *custom = FALSE;
  return 0;
}

// The keys are narrow strings, so they are widened before the comparison, which ignores case. No
// more than seven entries are read, even if the count is larger.
BOOL TestItems::IsFixedSettingKey(LPCWSTR feature) const {
  if (!fixed) return FALSE;
  for (DWORD e = 0; e < fixed->count && e < 7; ++e) {
    WCHAR wide[33];
    WidenKeyword(fixed->entries[e].key, wide);
    if (_wcsicmp(wide, feature) == 0) return TRUE;
  }
  return FALSE;
}

// Points the items straight into the sheet's blocks, so a write through a field changes the sheet
// at once. It also drops all locks; a rule or fixed setting that still holds has to set its lock
// again. Per-page columns get no field, and an item without a field has width 0.
void TestItems::BindToSheet(HWND, UINT, LONG) {
  fixed = CurrentRun().sheet ? CurrentRun().sheet->FixedSettings() : nullptr;
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].field = rows_[i].def.type == ITEM_TYPE_PERPAGE_COLUMN ? nullptr : FieldOf(static_cast<LONG>(i));
    rows_[i].width = rows_[i].field ? rows_[i].def.width : 0;
    rows_[i].lock = FALSE;
  }
}

TestRules::~TestRules() {
  ClearConstraintRules(&table);
  FreeRuleItemIndex(&index);
}

namespace {
// The rule table frees its arrays with delete[], as its loader allocates them.
template <typename T>
T* CopyArray(const std::vector<T>& v) {
  // One element more than needed, all zeroed, so an empty vector still gives an array that can be
  // pointed into.
  T* out = new T[v.size() + 1]();
  for (size_t i = 0; i < v.size(); ++i) out[i] = v[i];
  return out;
}
// A null source gives an empty keyword. Longer names are cut so that the last character stays
// zero.
void CopyKeyword(WCHAR (&dest)[RULE_KEYWORD_CHARS], const char16_t* src) {
  for (int i = 0; i < RULE_KEYWORD_CHARS; ++i) dest[i] = 0;
  for (int i = 0; src && src[i] && i < RULE_KEYWORD_CHARS - 1; ++i) dest[i] = src[i];
}
}  // namespace

// Flattens the rules into four shared arrays, the layout the rule table uses, and gives each rule
// pointers to its own stretch of them. It replaces what an earlier call built, so a test can swap
// the rules as long as the items are in place.
void TestRules::Build(const std::vector<TestRule>& rules, ConstraintItems* items) {
  std::vector<ConstraintRule> rows;
  std::vector<ConstraintCondition> conditions;
  std::vector<LONG> tokens;
  std::vector<RuleAction> actions;
  for (const TestRule& r : rules) {
    ConstraintRule row{};
    row.kind = r.kind;
    row.conditionCount = static_cast<LONG>(r.conditions.size());
    CopyKeyword(row.first.feature, r.firstFeature);
    CopyKeyword(row.first.option, r.firstOption);
    CopyKeyword(row.second.feature, r.secondFeature);
    CopyKeyword(row.second.option, r.secondOption);
    for (const TestCondition& c : r.conditions) {
      ConstraintCondition cc{};
      CopyKeyword(cc.feature, c.feature);
      CopyKeyword(cc.option, c.option);
      cc.op = c.op;
      conditions.push_back(cc);
    }
    std::vector<LONG> t = r.tokens;
    // Builds the default postfix list that joins the conditions with AND: three conditions give 0,
    // 1, AND, 2, AND, END. A rule without conditions gets END alone.
    if (t.empty()) {
      for (size_t c = 0; c < r.conditions.size(); ++c) {
        t.push_back(static_cast<LONG>(c));
        if (c) t.push_back(RULE_TOKEN_AND);
      }
      t.push_back(RULE_TOKEN_END);
    }
    row.tokenCount = static_cast<LONG>(t.size());
    tokens.insert(tokens.end(), t.begin(), t.end());
    row.actionCount = static_cast<LONG>(r.actions.size());
    actions.insert(actions.end(), r.actions.begin(), r.actions.end());
    rows.push_back(row);
  }
  // Frees the arrays of an earlier call before their pointers are overwritten.
  ClearConstraintRules(&table);
  table.rules = CopyArray(rows);
  table.conditions = CopyArray(conditions);
  table.tokens = CopyArray(tokens);
  table.actions = CopyArray(actions);
  // The pointers can be set only now, when the final arrays exist. With the rules of WalkTest the
  // fourth rule starts at condition 4 (1 + 1 + 2), token 8 (2 + 2 + 4) and action 3.
  size_t c = 0, t = 0, a = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    table.rules[i].conditions = table.conditions + c;
    table.rules[i].tokens = table.tokens + t;
    table.rules[i].actions = table.actions + a;
    c += table.rules[i].conditionCount;
    t += table.rules[i].tokenCount;
    a += table.rules[i].actionCount;
  }
  table.header.ruleCount = static_cast<LONG>(rows.size());
  table.header.conditionCount = static_cast<LONG>(conditions.size());
  table.header.tokenCount = static_cast<LONG>(tokens.size());
  table.header.actionCount = static_cast<LONG>(actions.size());
  // Comes last, since the index is made from the finished table and the items.
  BuildRuleItemIndex(&index, &table, items);
}

// Starts from the built-in settings. Tests change single fields and rely on the defaults for the
// rest, such as 1 for nDuplex.
TestSheet::TestSheet() : doc(BuiltinDocDMode()), dev(BuiltinDevOption()) {}

// Looks the paper up by code alone. The size is not written when the code is unknown.
BOOL TestSheet::FindSheetPaper(LPCWSTR, LONG code, SheetPaperSize* size) {
  for (const auto& p : papers)
    if (p.first == code) {
      *size = p.second;
      return TRUE;
    }
  return FALSE;
}

// The last entry for the control decides, and a control without an entry counts as not shown.
BOOL TestIcons::IconShown(LONG control) const {
  BOOL on = FALSE;
  for (const auto& s : shown)
    if (s.first == control) on = s.second;
  return on;
}

// Adds a pair of page and number once; the same number on another page is a separate hint.
void TestIcons::AddHintMessages(LONG page, const LONG* numbers, LONG count) {
  for (LONG k = 0; k < count; ++k) {
    bool seen = false;
    for (const auto& h : hints) seen |= h.first == page && h.second == numbers[k];
    if (!seen) hints.push_back({page, numbers[k]});
  }
}

// The table is a row of slots of 290 characters, so message 20 starts at character 5800. Longer
// texts are cut to 289 characters and a zero. The table must have been allocated before.
void SetMessage(HGLOBAL table, int n, const std::u16string& text) {
  auto* base = static_cast<LPWSTR>(GlobalLock(table));
  StringCchCopyW(base + n * 290, 290, text.c_str());
  GlobalUnlock(table);
}

// Clears the whole record, pointers included, so a test fills in only the lists and limits it
// needs.
std::unique_ptr<FeatureRecord> EmptyFeatureRecord() {
  auto record = std::make_unique<FeatureRecord>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(FeatureRecord));
  return record;
}

namespace {

// One per opened page. While inChange is set the page ignores commands, so that control updates
// made by the run or by ShowValues are not taken for new changes by the user.
struct PageState {
  TestHost* host;
  PageLog* log;
  LONG pageId = TEST_PAGE_ID;
  bool inChange = false;
};

// The value of the option a radio item stands for, -1 when its list lacks it.
LONG RadioValue(const WalkItems& items, LONG item) {
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    const OptionEntry* row = ItemOptionRow(items, item, p);
    WCHAR wide[33];
    WidenKeyword(row->key, wide);
    // The button's own option name picks the row: the Landscape button finds the key Landscape and
    // answers 2, whatever the sheet holds.
    if (_wcsicmp(items.ItemOption(item), wide) == 0) return row->value;
  }
  return -1;
}

// The 2-sided combo of a layout page carries the print types of its options as item data.
const BuiltinRow53* PrintTypeRows(const WalkItems& items, LONG item) {
  // The row size tells which layout the list has, and casting the rows is valid only if it fits.
  // The two functions below rely on their callers having checked this.
  DWORD rowSize = 0;
  if (wcscmp(items.ItemFeature(item), u"DoubleSides") != 0 || !items.OptionList(item, &rowSize) ||
      rowSize != sizeof(BuiltinRow53))
    return nullptr;
  return static_cast<const BuiltinRow53*>(items.OptionList(item, &rowSize));
}
// Skips rows that are not available, so a value may have no print type to show; the answer is then
// -1.
LONG PrintTypeOfValue(const WalkItems& items, LONG item, LONG value) {
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    const auto* row = reinterpret_cast<const BuiltinRow53*>(ItemOptionRow(items, item, p));
    if (row->head.value == value && row->available) return row->printType;
  }
  return -1;
}
// The way back from the selected print type to the setting's value. The first row with that type
// counts.
LONG ValueOfPrintType(const WalkItems& items, LONG item, LONG printType) {
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    const auto* row = reinterpret_cast<const BuiltinRow53*>(ItemOptionRow(items, item, p));
    if (row->printType == printType) return row->head.value;
  }
  return -1;
}

// Shows the bound values in the page's controls.
void ShowValues(HWND page, WalkItems& items) {
  for (LONG i = 0; i < items.ItemCount(); ++i) {
    HWND control = GetDlgItem(page, items.ControlId(i));
    void* field = items.BoundField(i);
    // Items whose control is not on this page, or that are not bound, are passed over.
    if (!control || !field) continue;
    LONG value = ReadBoundValue(field, items.WidthCode(i));
    switch (items.ControlType(i)) {
      case ITEM_TYPE_COMBO:
        // The lookup has to use the same kind of item data that the page stored when it filled the
        // box: a print type or a pointer to the row.
        if (PrintTypeRows(items, i))
          SelectComboItemData(control, PrintTypeOfValue(items, i, value));
        else
          SelectComboOptionValue(control, value);
        break;
      case ITEM_TYPE_CHECKBOX:
        CheckDlgButton(page, items.ControlId(i), value ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ITEM_TYPE_RADIO:
        // Sets each button by itself: with 2 in the field Portrait is cleared and Landscape
        // checked.
        CheckDlgButton(page, items.ControlId(i), RadioValue(items, i) == value ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ITEM_TYPE_EDIT:
        SetDlgItemInt(page, items.ControlId(i), static_cast<UINT>(value), TRUE);
        break;
      default:
        break;
    }
  }
}

// The value the user's change gives the item of a control.
bool ValueOfControl(HWND page, WalkItems& items, LONG item, LONG* value) {
  // Answers false when the control gives no usable value: no selection, an option missing from the
  // list, or a type such as an edit field.
  HWND control = GetDlgItem(page, items.ControlId(item));
  switch (items.ControlType(item)) {
    case ITEM_TYPE_COMBO: {
      LRESULT sel = SendMessageW(control, CB_GETCURSEL, 0, 0);
      if (sel == CB_ERR) return false;
      // The item data is a print type for a layout page's list and otherwise a pointer to the
      // option row, which already has the value.
      if (PrintTypeRows(items, item)) {
        *value = ValueOfPrintType(items, item, static_cast<LONG>(SendMessageW(control, CB_GETITEMDATA, sel, 0)));
        return *value != -1;
      }
      *value = reinterpret_cast<const OptionEntry*>(SendMessageW(control, CB_GETITEMDATA, sel, 0))->value;
      return true;
    }
    case ITEM_TYPE_CHECKBOX:
      *value = IsDlgButtonChecked(page, items.ControlId(item)) == BST_CHECKED;
      return true;
    case ITEM_TYPE_RADIO:
      *value = RadioValue(items, item);
      return *value != -1;
    default:
      return false;
  }
}

// Plays the part of a property page. On opening it fills the boxes and makes the first run; on a
// change it writes, runs and reacts to the answer. Its state arrives with WM_INITDIALOG, so
// messages before that find a null pointer and are left alone.
INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<PageState*>(GetWindowLongPtrW(page, DWLP_USER));
  if (message == WM_INITDIALOG) {
    state = reinterpret_cast<PageState*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    // Keeps the page id as the window's own id, where code that has just the window handle can
    // read it.
    SetWindowLongPtrW(page, GWLP_ID, state->pageId);
    WalkItems& items = *state->host->items;
    for (LONG i = 0; i < items.ItemCount(); ++i) {
      if (items.ControlType(i) != ITEM_TYPE_COMBO) continue;
      HWND combo = GetDlgItem(page, items.ControlId(i));
      // A box that already has entries is not filled twice.
      if (!combo || SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0) continue;
      for (LONG p = 0, n = ItemOptionCount(items, i); p < n; ++p) {
        OptionEntry* row = ItemOptionRow(items, i, p);
        WCHAR text[33];
        WidenKeyword(row->key, text);
        LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        LPARAM data = PrintTypeRows(items, i) ? reinterpret_cast<const BuiltinRow53*>(row)->printType
                                              : reinterpret_cast<LPARAM>(row);
        // The data goes to the position CB_ADDSTRING returned, because a sorted box may not
        // append. The row pointers stay valid only while the option list is not resized.
        SendMessageW(combo, CB_SETITEMDATA, at, data);
      }
    }
    // Binding comes first, since ShowValues skips items without a field. The values are shown
    // before the full pass, which then updates the controls it changes by itself.
    DoConstraints(1, page, nullptr, 0, -1, 0);
    ShowValues(page, items);
    state->log->lastResult = DoConstraints(0, page, nullptr, 0, -1, 0);
    return TRUE;
  }
  if (message != WM_COMMAND || !state || state->inChange) return FALSE;
  UINT code = HIWORD(wParam);
  LONG id = LOWORD(wParam);
  WalkItems& items = *state->host->items;
  LONG item = FindItemOfControlOnPage(items, id, 0);
  if (item < 0 || !(code == CBN_SELCHANGE || code == BN_CLICKED)) return FALSE;
  LONG value = 0;
  void* field = items.BoundField(item);
  LONG width = items.WidthCode(item);
  if (!field || !ValueOfControl(page, items, item, &value)) return FALSE;
  state->inChange = true;
  // Copied before the new value is written, so restoring it takes back the user's change together
  // with what the run did to the document. The printer block is not part of the copy.
  DocDMode saved = state->host->sheet->doc;
  LONG old = ReadBoundValue(field, width);
  // Written before the run, because the walk judges the settings it finds in the sheet.
  WriteBoundValue(field, width, value);
  LONG result = DoConstraints(0, page, nullptr, id, -1, 0);
  state->log->lastResult = result;
  // After a warning just the changed field goes back: Center wrote 2 over 1, and 1 returns. The
  // control still shows the rejected choice until ShowValues corrects it.
  if (result == CONSTRAINT_WARNED) {
    WriteBoundValue(field, width, old);
    ++state->log->undone;
    ShowValues(page, items);
  } else if (result == CONSTRAINT_REFUSED) {
    // Assigns into the same object, so the bound field pointers stay valid.
    state->host->sheet->doc = saved;
    ++state->log->restored;
    ShowValues(page, items);
  }
  state->inChange = false;
  return TRUE;
}

}  // namespace

// Attaches the blocks before creating the window, since the items are bound during creation.
// Another kind of item table is left as it is.
HWND OpenTestPage(HMODULE templates, TestHost* host, PageLog* log, int templateId, LONG pageId) {
  if (auto* fixture = dynamic_cast<TestItems*>(host->items)) fixture->Attach(&host->sheet->doc, &host->sheet->dev);
  // The states are kept to the end of the program, so a window's pointer to its state stays good.
  // They are held by pointer, because growing the vector would otherwise move them.
  static std::vector<std::unique_ptr<PageState>> states;  // one per page the tests open
  states.push_back(std::make_unique<PageState>(PageState{host, log, pageId}));
  PageState* state = states.back().get();
  HWND page = CreateDialogParamW(templates, MAKEINTRESOURCEW(templateId), nullptr, TestPageProc,
                                 reinterpret_cast<LPARAM>(state));
  // CreateDialogParamW returns after WM_INITDIALOG, so this is set only when the opening run is
  // over.
  host->dialog = page;
  // Without a window, prints the problems the UI library recorded, so a failing test shows the
  // cause.
  if (!page)
    for (const std::string& problem : qxvui::TakeProblems()) fprintf(stderr, "test page: %s\n", problem.c_str());
  return page;
}
