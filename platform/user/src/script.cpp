// The script: user actions on controls, scripted input for modal dialogs, the answers of
// prompts, the recorded events, and the text form of a script.
#include "qxvui.h"

#include "dialog_internal.h"
#include "prsht.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qxvu {
namespace {

qxvui::Script*& Current() {
  static qxvui::Script* s = nullptr;
  return s;
}

std::vector<std::string>& LooseProblems() {
  static std::vector<std::string> p;
  return p;
}

std::map<HWND, qxvui::DialogSteps*>& Claims() {
  static std::map<HWND, qxvui::DialogSteps*> m;
  return m;
}

// Sheets whose first idle moment has passed (sheetOpened ran for them).
std::set<HWND>& SeenSheets() {
  static std::set<HWND> s;
  return s;
}

LPARAM Centre(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

HWND RootDialog(HWND h) {
  HWND found = nullptr;
  for (HWND w = h; w; w = ParentOf(w)) {
    if (DialogOf(w)) found = w;
    Wnd* ww = Find(w);
    if (!ww || !(ww->style & WS_CHILD)) break;
  }
  return found;
}

// A property sheet's frame: a dialog of no template of its own holding a tab control and pages.
bool IsSheet(HWND dlg) {
  DialogData* d = DialogOf(dlg);
  if (!d || d->templateId != 0 || !d->templateName.empty()) return false;
  bool tab = false, page = false;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassIs(c, WC_TABCONTROLW)) tab = true;
    else if (DialogOf(c)) page = true;
  }
  return tab && page;
}

void WritePicture(qxvui::Script* s, HWND window, const std::string& name) {
  std::string path = s->shownFolder + "/" + name + ".png";
  if (!QxvWriteWindowPng(window, path.c_str())) {
    ++s->pictureFailures;
    NoteProblem("cannot write " + path);
  }
}

// The page a sheet shows now, pictured as it is; written again at each idle moment, the last
// picture is the page as it was when left.
void PictureCurrentPage(qxvui::Script* s, HWND sheet) {
  HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  DialogData* d = page && Find(page) ? DialogOf(page) : nullptr;
  if (!d) return;
  if (d->templateId) WritePicture(s, page, "page-" + std::to_string(d->templateId));
}

void DeliverKey(HWND target, UINT msg, int vk) {
  MSG m{target, msg, (WPARAM)vk, 0, Now(), {0, 0}};
  HWND dlg = RootDialog(target);
  if (!dlg || !IsDialogMessageW(dlg, &m)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void RunStep(HWND dlg, qxvui::DialogSteps::Step& s) {
  using K = qxvui::DialogSteps::Step;
  auto control = [&]() {
    HWND c = qxvui::FindControl(dlg, s.control);
    if (!c) NoteProblem("scripted control " + std::to_string(s.control) + " not found");
    return c;
  };
  switch (s.kind) {
    case K::Type:
      if (HWND c = control()) qxvui::Type(c, s.text);
      break;
    case K::Click:
      if (HWND c = control()) qxvui::Click(c);
      break;
    case K::Choose:
      if (HWND c = control()) qxvui::Choose(c, s.value);
      break;
    case K::ChooseText:
      if (HWND c = control()) {
        if (!qxvui::ChooseText(c, s.text)) NoteProblem("scripted entry " + Utf16ToUtf8(s.text) + " not found");
      }
      break;
    case K::Check:
      if (HWND c = control()) {
        for (int i = 0; i < 3 && Find(c) && (int)SendMessageW(c, BM_GETCHECK, 0, 0) != s.value; ++i) qxvui::Click(c);
      }
      break;
    case K::Spin:
      if (HWND c = control()) qxvui::Spin(c, s.value);
      break;
    case K::Key:
      qxvui::Key(nullptr, s.value);
      break;
    case K::SelectTab: {
      HWND tab = FindWindowExW(dlg, nullptr, WC_TABCONTROLW, nullptr);
      if (!tab) {
        NoteProblem("scripted tab without a tab control");
        break;
      }
      qxvui::SelectTab(tab, s.value);
      break;
    }
    case K::Press:
      SendMessageW(dlg, PSM_PRESSBUTTON, (WPARAM)s.value, 0);
      break;
    case K::Wait:
      qxvui::AdvanceClock((DWORD)s.value);
      break;
    case K::Do:
      if (s.fn) s.fn(dlg);
      break;
  }
}

qxvui::Script::Answer* NextAnswer(qxvui::Script::Answer::Kind kind, const std::u16string& text = u"") {
  qxvui::Script* s = Current();
  if (!s) return nullptr;
  for (auto& a : s->answers) {
    if (a.used || a.kind != kind) continue;
    if (kind == qxvui::Script::Answer::MessageBox && !a.text.empty() && text.find(a.text) == std::u16string::npos)
      continue;
    a.used = true;
    return &a;
  }
  return nullptr;
}

}  // namespace

void NoteMessage(HWND, UINT, WPARAM, LPARAM) {}

void NoteProblem(const std::string& what) {
  if (Current()) Current()->problems_.push_back(what);
  else LooseProblems().push_back(what);
}

void RecordEvent(const qxvui::Event& e) {
  if (Current()) Current()->events_.push_back(e);
}

}  // namespace qxvu

void qxvui::NoteThemeRequest(const char16_t* call, HWND window, DWORD flags) {
  Event e{Event::Theme};
  e.text = call ? call : u"";
  e.id = window ? GetDlgCtrlID(window) : 0;
  e.caption = window ? TextOf(window) : u"";
  e.type = flags;
  qxvu::RecordEvent(e);
}

namespace qxvu {

void NoteDialogOpened(HWND dlg) {
  DialogData* d = DialogOf(dlg);
  qxvui::Event e{qxvui::Event::DialogOpened};
  e.id = d ? d->templateId : 0;
  e.caption = qxvui::TextOf(dlg);
  RecordEvent(e);
}

void NoteDialogClosed(HWND dlg, INT_PTR result) {
  DialogData* d = DialogOf(dlg);
  qxvui::Event e{qxvui::Event::DialogClosed};
  e.id = d ? d->templateId : 0;
  e.caption = qxvui::TextOf(dlg);
  e.result = result;
  RecordEvent(e);
  Claims().erase(dlg);
  SeenSheets().erase(dlg);
  qxvui::Script* s = Current();
  if (s && !s->shownFolder.empty() && d && d->templateId && !IsSheet(dlg))
    WritePicture(s, dlg, "dialog-" + std::to_string(d->templateId));
}

bool RunIdleHook(HWND dlg) {
  qxvui::Script* s = Current();
  if (!s || !dlg) return false;
  bool sheet = IsSheet(dlg);
  if (sheet && SeenSheets().insert(dlg).second && s->sheetOpened) {
    s->sheetOpened(dlg);
    if (!Find(dlg)) return false;
  }
  if (sheet && !s->shownFolder.empty()) PictureCurrentPage(s, dlg);
  auto it = Claims().find(dlg);
  qxvui::DialogSteps* block = it == Claims().end() ? nullptr : it->second;
  if (!block) {
    DialogData* d = DialogOf(dlg);
    std::u16string caption = qxvui::TextOf(dlg);
    for (auto& b : s->blocks) {
      if (b->claimed) continue;
      bool match = b->templateId == 0 || (b->templateId > 0 && d && d->templateId == b->templateId) ||
                   (b->templateId == qxvui::DialogSteps::kAnySheet && sheet) ||
                   (b->templateId == -1 && b->caption == caption);
      if (!match) continue;
      b->claimed = true;
      block = b.get();
      Claims()[dlg] = block;
      break;
    }
  }
  if (!block || block->next >= block->steps.size()) return false;
  qxvui::DialogSteps::Step& step = block->steps[block->next++];
  RunStep(dlg, step);
  return true;
}

// Answers for the prompts of prompts.cpp and menu.cpp.
bool AnswerFor(int kind, const std::u16string& text, int* value, std::u16string* out, bool* cancel) {
  auto* a = NextAnswer((qxvui::Script::Answer::Kind)kind, text);
  if (!a) return false;
  *value = a->value;
  if (out) *out = a->text;
  *cancel = a->cancel;
  return true;
}

UINT AnswerPopupMenu(HMENU menu, HWND owner) {
  int v = 0;
  bool cancel = false;
  UINT id = 0;
  if (AnswerFor(qxvui::Script::Answer::Menu, u"", &v, nullptr, &cancel)) id = (UINT)v;
  else NoteProblem("popup menu without a scripted answer; dismissed");
  qxvui::Event e{qxvui::Event::PopupMenu};
  e.id = (int)id;
  RecordEvent(e);
  (void)menu, (void)owner;
  return id;
}

}  // namespace qxvu

using namespace qxvu;

namespace qxvui {

void RunUntilIdle() { PumpUntilIdle(); }
void AdvanceClock(DWORD ms) { AdvanceClockBy(ms); }
DWORD Clock() { return Now(); }

void SetScript(Script* s) { Current() = s; }
Script* CurrentScript() { return Current(); }

std::vector<std::string> TakeProblems() {
  std::vector<std::string> p;
  p.swap(LooseProblems());
  return p;
}

std::u16string TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::u16string s((size_t)n + 1, u'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(wcslen(s.c_str()));
  return s;
}

std::u16string ShownTip(HWND tip) { return IsWindowVisible(tip) ? TextOf(tip) : std::u16string(); }

HWND FindControl(HWND dialog, int id) {
  if (HWND c = GetDlgItem(dialog, id)) return c;
  HWND hidden = nullptr;
  std::vector<HWND> stack{dialog};
  while (!stack.empty()) {
    Wnd* w = Find(stack.back());
    stack.pop_back();
    if (!w) continue;
    for (HWND c : w->children) {
      Wnd* cw = Find(c);
      if (!cw) continue;
      if (cw->id == id && c != dialog && stack.size() < 64) {
        if (IsWindowVisible(c)) return c;
        if (!hidden) hidden = c;
      }
      stack.push_back(c);
    }
  }
  return hidden;
}

void Click(HWND c) {
  if (!Find(c)) return;
  if (!IsWindowEnabled(c)) {
    NoteProblem("click on a disabled control " + std::to_string(GetDlgCtrlID(c)));
    return;
  }
  if (ClassIs(c, u"Button")) {
    SendMessageW(c, BM_CLICK, 0, 0);
  } else {
    SendMessageW(c, WM_LBUTTONDOWN, 1, Centre(c));
    if (Find(c)) SendMessageW(c, WM_LBUTTONUP, 0, Centre(c));
  }
  PumpUntilIdle();
}

void Type(HWND e, std::u16string_view text) {
  if (ClassIs(e, u"ComboBox")) {
    COMBOBOXINFO ci{sizeof ci};
    if (GetComboBoxInfo(e, &ci) && ci.hwndItem != e) e = ci.hwndItem;
  }
  if (!Find(e)) return;
  if (!IsWindowEnabled(e)) {
    NoteProblem("typing into a disabled control " + std::to_string(GetDlgCtrlID(e)));
    return;
  }
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, -1);
  for (char16_t ch : text) {
    if (!Find(e)) break;
    SendMessageW(e, WM_CHAR, ch, 1);
  }
  PumpUntilIdle();
}

void Choose(HWND combo, int index) {
  if (!Find(combo) || !IsWindowEnabled(combo)) {
    NoteProblem("choice in a missing or disabled combo box");
    return;
  }
  COMBOBOXINFO ci{sizeof ci};
  if (!GetComboBoxInfo(combo, &ci)) return;
  if (index < 0 || index >= (int)SendMessageW(combo, CB_GETCOUNT, 0, 0)) {
    NoteProblem("combo entry " + std::to_string(index) + " does not exist");
    return;
  }
  if (GetFocus() != combo && GetFocus() != ci.hwndItem) SetFocus(combo);
  if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(combo, WM_LBUTTONDOWN, 1, Centre(combo));
  RECT r;
  if (Find(ci.hwndList) && SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r) != LB_ERR) {
    // An entry below the visible part is scrolled to first.
    if (r.top < 0 || r.top >= HeightOf(Find(ci.hwndList)->rc)) {
      SendMessageW(ci.hwndList, LB_SETTOPINDEX, (WPARAM)index, 0);
      SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    }
    SendMessageW(ci.hwndList, WM_LBUTTONDOWN, 1, MAKELPARAM(2, r.top + 1));
  }
  PumpUntilIdle();
}

bool ChooseText(HWND combo, std::u16string_view text) {
  std::u16string t(text);
  LRESULT i = SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)t.c_str());
  if (i == CB_ERR) return false;
  Choose(combo, (int)i);
  return true;
}

void Key(HWND w, int vk) {
  HWND target = w ? w : GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return;
  DeliverKey(target, WM_KEYDOWN, vk);
  PumpUntilIdle();
  HWND up = w ? w : GetFocus();
  if (up && Find(up)) DeliverKey(up, WM_KEYUP, vk);
  PumpUntilIdle();
}

void Spin(HWND ud, int steps) {
  Wnd* w = Find(ud);
  if (!w || !IsWindowEnabled(ud)) return;
  int n = steps < 0 ? -steps : steps;
  bool horz = (w->style & UDS_HORZ) != 0;
  int cx = WidthOf(w->rc), cy = HeightOf(w->rc);
  LPARAM up = horz ? MAKELPARAM(cx - 1, cy / 2) : MAKELPARAM(cx / 2, 0);
  LPARAM down = horz ? MAKELPARAM(0, cy / 2) : MAKELPARAM(cx / 2, cy > 1 ? cy - 1 : 1);
  for (int i = 0; i < n && Find(ud); ++i) SendMessageW(ud, WM_LBUTTONDOWN, 1, steps > 0 ? up : down);
  PumpUntilIdle();
}

void SelectTab(HWND tab, int index) {
  RECT r;
  if (!SendMessageW(tab, TCM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) {
    NoteProblem("tab " + std::to_string(index) + " does not exist");
    return;
  }
  SendMessageW(tab, WM_LBUTTONDOWN, 1, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  PumpUntilIdle();
}

void SelectListItem(HWND lb, int index) {
  RECT r;
  if (SendMessageW(lb, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r) == LB_ERR) return;
  if (r.top < 0 || r.top >= HeightOf(Find(lb)->rc)) {
    SendMessageW(lb, LB_SETTOPINDEX, (WPARAM)index, 0);
    SendMessageW(lb, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
  }
  SendMessageW(lb, WM_LBUTTONDOWN, 1, MAKELPARAM(2, r.top + 1));
  PumpUntilIdle();
}

static void ListViewPoint(HWND lv, int index, int x, UINT msg) {
  SendMessageW(lv, LVM_ENSUREVISIBLE, (WPARAM)index, FALSE);
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessageW(lv, LVM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) return;
  SendMessageW(lv, msg, 1, MAKELPARAM(x, r.top + 1));
}

void ClickListViewItem(HWND lv, int index, bool dbl) {
  ListViewPoint(lv, index, 20, WM_LBUTTONDOWN);
  if (dbl) ListViewPoint(lv, index, 20, WM_LBUTTONDBLCLK);
  PumpUntilIdle();
}

void ToggleListViewCheck(HWND lv, int index) {
  ListViewPoint(lv, index, 4, WM_LBUTTONDOWN);
  PumpUntilIdle();
}

void ClickListViewColumn(HWND lv, int column) {
  int x = 0;
  for (int c = 0; c < column; ++c) x += (int)SendMessageW(lv, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
  SendMessageW(lv, WM_LBUTTONDOWN, 1, MAKELPARAM(x + 2, 2));
  PumpUntilIdle();
}

void SetTrackBar(HWND tb, int pos) {
  RECT c;
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, (LPARAM)&c);
  int lo = (int)SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), hi = (int)SendMessageW(tb, TBM_GETRANGEMAX, 0, 0);
  bool vert = (Find(tb)->style & TBS_VERT) != 0;
  int len = (vert ? HeightOf(c) : WidthOf(c)) - 1;
  int from = vert ? c.top : c.left;
  // The exact pixel of the position, rounded up so the control maps it back to pos.
  long long px = hi > lo ? from + ((long long)(pos - lo) * len + (hi - lo) - 1) / (hi - lo) : from;
  SendMessageW(tb, WM_LBUTTONDOWN, 1, vert ? MAKELPARAM(c.left, (int)px) : MAKELPARAM((int)px, c.top));
  PumpUntilIdle();
}

void Close(HWND w) {
  SendMessageW(w, WM_CLOSE, 0, 0);
  PumpUntilIdle();
}

// ---- building a script ----

static DialogSteps::Step MakeStep(DialogSteps::Step::Kind k, int control = 0, int value = 0, std::u16string text = {}) {
  DialogSteps::Step s{k};
  s.control = control;
  s.value = value;
  s.text = std::move(text);
  return s;
}

DialogSteps& DialogSteps::Type(int c, std::u16string t) {
  steps.push_back(MakeStep(Step::Type, c, 0, std::move(t)));
  return *this;
}
DialogSteps& DialogSteps::Click(int c) {
  steps.push_back(MakeStep(Step::Click, c));
  return *this;
}
DialogSteps& DialogSteps::Choose(int c, int i) {
  steps.push_back(MakeStep(Step::Choose, c, i));
  return *this;
}
DialogSteps& DialogSteps::ChooseText(int c, std::u16string t) {
  steps.push_back(MakeStep(Step::ChooseText, c, 0, std::move(t)));
  return *this;
}
DialogSteps& DialogSteps::Check(int c, UINT state) {
  steps.push_back(MakeStep(Step::Check, c, (int)state));
  return *this;
}
DialogSteps& DialogSteps::Spin(int c, int n) {
  steps.push_back(MakeStep(Step::Spin, c, n));
  return *this;
}
DialogSteps& DialogSteps::Key(int vk) {
  steps.push_back(MakeStep(Step::Key, 0, vk));
  return *this;
}
DialogSteps& DialogSteps::SelectTab(int i) {
  steps.push_back(MakeStep(Step::SelectTab, 0, i));
  return *this;
}
DialogSteps& DialogSteps::Press(int b) {
  steps.push_back(MakeStep(Step::Press, 0, b));
  return *this;
}
DialogSteps& DialogSteps::Wait(DWORD ms) {
  steps.push_back(MakeStep(Step::Wait, 0, (int)ms));
  return *this;
}
DialogSteps& DialogSteps::Do(std::function<void(HWND)> fn) {
  Step s = MakeStep(Step::Do);
  s.fn = std::move(fn);
  steps.push_back(std::move(s));
  return *this;
}

DialogSteps& Script::WhenDialog(int id) {
  blocks.push_back(std::make_unique<DialogSteps>());
  blocks.back()->templateId = id;
  return *blocks.back();
}

DialogSteps& Script::WhenSheet() { return WhenDialog(DialogSteps::kAnySheet); }

DialogSteps& Script::WhenDialogTitled(std::u16string caption) {
  blocks.push_back(std::make_unique<DialogSteps>());
  blocks.back()->templateId = -1;
  blocks.back()->caption = std::move(caption);
  return *blocks.back();
}

static Script& Add(Script& s, Script::Answer::Kind k, bool cancel, int value, std::u16string text) {
  Script::Answer a{k};
  a.cancel = cancel;
  a.value = value;
  a.text = std::move(text);
  s.answers.push_back(std::move(a));
  return s;
}

Script& Script::AnswerMessageBox(int answer, std::u16string contains) {
  return Add(*this, Answer::MessageBox, false, answer, std::move(contains));
}
Script& Script::AnswerColor(COLORREF c) { return Add(*this, Answer::Color, false, (int)c, u""); }
Script& Script::CancelColor() { return Add(*this, Answer::Color, true, 0, u""); }
Script& Script::AnswerFile(std::u16string path, DWORD filter) {
  return Add(*this, Answer::File, false, (int)filter, std::move(path));
}
Script& Script::CancelFile() { return Add(*this, Answer::File, true, 0, u""); }
Script& Script::AnswerFolder(std::u16string path) { return Add(*this, Answer::Folder, false, 0, std::move(path)); }
Script& Script::CancelFolder() { return Add(*this, Answer::Folder, true, 0, u""); }
Script& Script::AnswerMenu(UINT id) { return Add(*this, Answer::Menu, false, (int)id, u""); }
Script& Script::AnswerShell(int r) { return Add(*this, Answer::Shell, false, r, u""); }

bool Script::Finished() const {
  for (auto& b : blocks)
    if (!b->claimed || b->next < b->steps.size()) return false;
  for (auto& a : answers)
    if (!a.used) return false;
  return true;
}

// ---- the text form ----

static std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

static bool ToInt(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = strtoll(s.c_str(), &end, 0);
  return end && !*end;
}

static std::string Unquote(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// The words of "press": the sheet's buttons.
static bool PressWord(const std::string& w, long long* button) {
  static const std::map<std::string, int> words = {
      {"ok", PSBTN_OK}, {"apply", PSBTN_APPLYNOW}, {"cancel", PSBTN_CANCEL}, {"help", PSBTN_HELP}};
  auto it = words.find(w);
  if (it == words.end()) return false;
  *button = it->second;
  return true;
}

// A picture's name is a file name of the picture folder: no folder parts of its own.
static bool PlainFileName(const std::string& n) {
  return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." && n != "..";
}

bool Script::Parse(std::string_view text, std::string* error) {
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  DialogSteps* block = nullptr;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    line = Trim(line);
    if (line.empty()) continue;
    size_t sp = line.find_first_of(" \t");
    std::string cmd = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
    std::string first = rest.substr(0, rest.find_first_of(" \t"));
    std::string after = rest.find_first_of(" \t") == std::string::npos ? std::string()
                                                                       : Trim(rest.substr(rest.find_first_of(" \t")));
    long long a = 0, b = 0;
    if (indented) {
      if (!block) return fail("step outside a dialog block");
      if (cmd == "ok") block->Ok();
      else if (cmd == "cancel") block->Cancel();
      else if (cmd == "type" && ToInt(first, &a)) block->Type((int)a, Utf8ToUtf16(Unquote(after)));
      else if (cmd == "click" && ToInt(first, &a)) block->Click((int)a);
      else if (cmd == "choose" && ToInt(first, &a) && ToInt(after, &b)) block->Choose((int)a, (int)b);
      else if (cmd == "choosetext" && ToInt(first, &a)) block->ChooseText((int)a, Utf8ToUtf16(Unquote(after)));
      else if (cmd == "check" && ToInt(first, &a) && ToInt(after, &b)) block->Check((int)a, (UINT)b);
      else if (cmd == "spin" && ToInt(first, &a) && ToInt(after, &b)) block->Spin((int)a, (int)b);
      else if (cmd == "key" && ToInt(first, &a)) block->Key((int)a);
      else if (cmd == "tab" && ToInt(first, &a)) block->SelectTab((int)a);
      else if (cmd == "press" && ToInt(first, &a)) block->Press((int)a);
      else if (cmd == "press" && PressWord(first, &a)) block->Press((int)a);
      else if (cmd == "png" && PlainFileName(rest)) {
        std::string folder = pngFolder, name = rest;
        block->Do([folder, name](HWND d) {
          std::string path = (folder.empty() ? std::string() : folder + "/") + name;
          if (!QxvWriteWindowPng(d, path.c_str())) NoteProblem("cannot write " + path);
        });
      } else if ((cmd == "listbox" || cmd == "listview") && ToInt(first, &a) && ToInt(after, &b)) {
        bool list = cmd == "listbox";
        int id = (int)a, index = (int)b;
        block->Do([list, id, index](HWND d) {
          HWND c = FindControl(d, id);
          if (!c) NoteProblem("no control " + std::to_string(id));
          else if (list) SelectListItem(c, index);
          else ClickListViewItem(c, index);
        });
      } else if (cmd == "context" && ToInt(first, &a)) {
        int id = (int)a;
        block->Do([id](HWND d) {
          HWND c = FindControl(d, id);
          if (!c) NoteProblem("no control " + std::to_string(id));
          else SendMessageW(c, WM_CONTEXTMENU, (WPARAM)c, MAKELPARAM(0xFFFF, 0xFFFF));
          RunUntilIdle();
        });
      } else if ((cmd == "hold" || cmd == "release") && ToInt(first, &a)) {
        bool down = cmd == "hold";
        int vk = (int)a;
        block->Do([down, vk](HWND) { SetKeyDown(vk, down); });
      }
      else if (cmd == "page" && ToInt(rest, &a) && a > 0 && a <= 0xFFFF) {
        int id = (int)a;
        block->Do([id](HWND d) {
          if (!IsSheet(d)) {
            NoteProblem("page " + std::to_string(id) + " outside a property sheet");
            return;
          }
          int index = (int)SendMessageW(d, PSM_IDTOINDEX, 0, (LPARAM)MAKEINTRESOURCEW(id));
          HWND tab = (HWND)SendMessageW(d, PSM_GETTABCONTROL, 0, 0);
          if (index < 0 || !tab) NoteProblem("the sheet has no page " + std::to_string(id));
          else SelectTab(tab, index);
        });
      }
      else if (cmd == "wait" && ToInt(first, &a) && a >= 0) block->Wait((DWORD)a);
      else return fail("unknown or incomplete step \"" + cmd + "\"");
      continue;
    }
    block = nullptr;
    if (cmd == "sheet") {
      if (!rest.empty()) return fail("sheet takes nothing after it");
      block = &WhenSheet();
    } else if (cmd == "dialog") {
      if (ToInt(rest, &a)) block = &WhenDialog((int)a);
      else if (rest.size() >= 2 && rest.front() == '"') block = &WhenDialogTitled(Utf8ToUtf16(Unquote(rest)));
      else return fail("dialog needs a template id or a quoted caption");
    } else if (cmd == "messagebox" && ToInt(first, &a)) {
      AnswerMessageBox((int)a, Utf8ToUtf16(Unquote(after)));
    } else if (cmd == "color") {
      if (rest == "cancel") CancelColor();
      else if (ToInt(rest, &a)) AnswerColor((COLORREF)a);
      else return fail("color needs a value or cancel");
    } else if (cmd == "file") {
      if (rest == "cancel") {
        CancelFile();
      } else if (!rest.empty()) {
        // A trailing number is the filter index.
        size_t last = rest.find_last_of(" \t");
        if (last != std::string::npos && rest.front() != '"' && ToInt(Trim(rest.substr(last)), &b))
          AnswerFile(Utf8ToUtf16(Trim(rest.substr(0, last))), (DWORD)b);
        else if (rest.front() == '"' && last != std::string::npos && rest[last - 1] == '"' && ToInt(Trim(rest.substr(last)), &b))
          AnswerFile(Utf8ToUtf16(Unquote(Trim(rest.substr(0, last)))), (DWORD)b);
        else
          AnswerFile(Utf8ToUtf16(Unquote(rest)));
      } else {
        return fail("file needs a path or cancel");
      }
    } else if (cmd == "folder") {
      if (rest == "cancel") CancelFolder();
      else if (!rest.empty()) AnswerFolder(Utf8ToUtf16(Unquote(rest)));
      else return fail("folder needs a path or cancel");
    } else if (cmd == "menu" && ToInt(rest, &a)) {
      AnswerMenu((UINT)a);
    } else if (cmd == "shell" && ToInt(rest, &a)) {
      AnswerShell((int)a);
    } else {
      return fail("unknown or incomplete command \"" + cmd + "\"");
    }
  }
  return true;
}

bool Script::LoadFile(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return Parse(text, error);
}

}  // namespace qxvui
