// The script: scripted input for modal dialogs and property sheets, the answers of prompts,
// the recorded events and step reports, the pictures of what was shown, and the text form of
// a script.
#include "managerlock.h"
#include "qxvui.h"

#include "dialog_internal.h"
#include "prsht.h"
#include "qxvtextcapture.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qxvu {

// Declared ahead of its definition because Report, in the unnamed namespace below, sends its lines
// out as events.
void RecordEvent(const qxvui::Event& e);

namespace {

// The script in force, returned by reference so that SetScript can assign it. Nothing here deletes
// it, so whoever sets a script has to keep it alive while it is current. Null means no script:
// idle steps and answers are off, events are dropped, and problems go to LooseProblems.
qxvui::Script*& Current() {
  static qxvui::Script* s = nullptr;
  return s;
}

// Problems noted while no script is set wait here until TakeProblems collects them.
std::vector<std::string>& LooseProblems() {
  static std::vector<std::string> p;
  return p;
}

// The block that drives each open window. RunIdleHook adds an entry at the first match and
// NoteDialogClosed removes it, so a later window that gets the same handle value starts unclaimed.
// The pointers stay good when a script gains blocks, because each block is allocated on its own.
std::map<HWND, qxvui::DialogSteps*>& Claims() {
  static std::map<HWND, qxvui::DialogSteps*> m;
  return m;
}

// Sheets whose first idle moment has passed (sheetOpened ran for them).
std::set<HWND>& SeenSheets() {
  static std::set<HWND> s;
  return s;
}

// Both callers first check that shownFolder is set; with an empty folder the path would start at
// the root. Folder "out" and name "page-101" give "out/page-101.png". A failure is counted and
// also noted as a problem, and the script goes on.
void WritePicture(qxvui::Script* s, HWND window, const std::string& name) {
  std::string path = s->shownFolder + "/" + name + ".png";
  if (!QxvWriteFramedWindowPng(window, path.c_str())) {
    ++s->pictureFailures;
    NoteProblem("cannot write " + path);
  }
}

// The sheet as it shows its page now, frame and caption included; written again at each idle
// moment, the last picture is the page as it was when left.
void PictureCurrentPage(qxvui::Script* s, HWND sheet) {
  // The message may yield no page window, so the handle is looked up before its data is used;
  // without a page there is simply no picture.
  HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  DialogData* d = page && Find(page) ? DialogOf(page) : nullptr;
  if (!d) return;
  // A page without a template id is passed over, unlike a dialog, which NoteDialogClosed writes
  // under id 0.
  if (d->templateId) WritePicture(s, sheet, "page-" + std::to_string(d->templateId));
}

// Step reports travel in the same list as the other events, so they keep their place between
// openings and closings. Without a current script the line is dropped by RecordEvent.
void Report(const std::string& line) {
  qxvui::Event e{qxvui::Event::Report};
  e.text = Utf8ToUtf16(line);
  RecordEvent(e);
}

// A text in quotes on one line: line breaks written as \n and \r.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  // Going byte by byte is fine in UTF-8: the bytes of a longer character are all 0x80 or above, so
  // none can pass for a line break. Quotes and backslashes inside the text are copied as they are,
  // so the result is for reading and comparing, not for parsing back.
  for (char c : Utf16ToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

// What a help request reached: the id the first dialog's WM_HELP named.
std::string HelpOutcome() {
  // Covers what happened since the last WatchHelp, so a step has to call that before it triggers
  // the help request.
  HelpSeen seen = HelpSeenSinceWatch();
  return seen.seen ? "WM_HELP id " + std::to_string(seen.controlId) : "no WM_HELP";
}

// The controls a state step lists: the page a sheet shows, else the dialog's own.
void ReportState(HWND dlg, int id) {
  // Id 0 stands for the whole list; other ids give one line. A missing control is part of the
  // report here and not a problem, so a script can show that a control is absent.
  if (id) {
    HWND c = qxvui::FindControl(dlg, id);
    Report(c ? qxvui::DescribeControl(c) : "control " + std::to_string(id) + " (not found)");
    return;
  }
  // A sheet that yields no page window is listed by its own children instead.
  HWND owner = dlg;
  if (IsSheet(dlg))
    if (HWND page = (HWND)SendMessageW(dlg, PSM_GETCURRENTPAGEHWND, 0, 0)) owner = page;
  // Walks direct children in z-order; controls nested deeper are not listed.
  for (HWND c = GetWindow(owner, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Report(qxvui::DescribeControl(c));
}

// The texts a control draws when it paints again, one line each, in drawing order.
void ReportDrawnTexts(HWND dlg, int id) {
  const std::string head = "drawn " + std::to_string(id);
  HWND c = qxvui::FindControl(dlg, id);
  if (!c) {
    Report(head + " (not found)");
    return;
  }
  QxvBeginTextCapture();
  // RDW_UPDATENOW makes the control paint before the call returns, so the drawing falls between
  // the begin and end of the capture. Without it the paint would wait for a later message and the
  // capture would miss it.
  RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const std::vector<std::u16string> texts = QxvEndTextCapture();
  // A control that draws no text still leaves a line, so the step can be seen in the report.
  if (texts.empty()) Report(head + " (nothing)");
  for (const std::u16string& t : texts) Report(head + " " + Quoted(t));
}

// Which control holds the keyboard focus, by id and class.
void ReportFocus() {
  HWND f = GetFocus();
  if (!f) {
    Report("focus (none)");
    return;
  }
  // A class name longer than 63 characters is cut to fit, leaving room for the ending null.
  WCHAR cls[64] = {};
  GetClassNameW(f, cls, 64);
  Report("focus " + std::to_string(GetDlgCtrlID(f)) + " " + Utf16ToUtf8(cls));
}

// Carries out one step on behalf of RunIdleHook. What goes wrong is noted as a problem and the
// step is given up, but the block goes on with its next step at a later idle moment.
void RunStep(HWND dlg, qxvui::DialogSteps::Step& s) {
  using K = qxvui::DialogSteps::Step;
  // Looks the control up at the moment the step runs, since earlier steps may have changed the
  // dialog. It notes the problem itself, so the cases below need only skip their work on null.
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
      // "ok" and "cancel" in a dialog without such a button act as Enter and Esc do there: the
      // dialog gets the command of IDOK or IDCANCEL.
      if ((s.control == IDOK || s.control == IDCANCEL) && !IsSheet(dlg) && !qxvui::FindControl(dlg, s.control))
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(s.control, BN_CLICKED), 0);
      else if (HWND c = control())
        qxvui::Click(c);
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
        // Clicks until the box reports the wanted state, reading it again before each click. Three
        // clicks are a full round of a three-state box: from 0 with 2 wanted it goes to 1, then 2,
        // and stops after two. Find is asked each time because a click may have destroyed the
        // control.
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
      // Searches direct children of the dialog and takes the first tab control it meets, so the
      // step needs no control id.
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
    case K::DoubleClick:
      if (HWND c = control()) qxvui::DoubleClick(c);
      break;
    case K::ColumnClick:
      if (HWND c = control()) qxvui::ClickListViewColumn(c, s.value);
      break;
    case K::ListViewCheck:
      if (HWND c = control()) {
        // Without this style the list shows no boxes, and the state image would say nothing about
        // a tick.
        if (!(SendMessageW(c, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES)) {
          NoteProblem("list view " + std::to_string(s.control) + " has no check boxes");
          break;
        }
        // An entry is ticked when its state image is the second one.
        auto ticked = [&] {
          // The state image index sits in bits 12 to 15 of the item state: image 1, an empty box,
          // reads as 0x1000 and image 2, a ticked one, as 0x2000.
          UINT state = (UINT)SendMessageW(c, LVM_GETITEMSTATE, (WPARAM)s.value, LVIS_STATEIMAGEMASK);
          return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        };
        // The range is tested before ticked() so that a missing entry is not asked for its state.
        // The toggle runs just when the state differs, so "on" for an entry already ticked changes
        // nothing.
        if (s.value < 0 || s.value >= (int)SendMessageW(c, LVM_GETITEMCOUNT, 0, 0))
          NoteProblem("list view entry " + std::to_string(s.value) + " does not exist");
        else if (ticked() != (s.text == u"on"))
          qxvui::ToggleListViewCheck(c, s.value);
      }
      break;
    case K::Track:
      if (HWND c = control()) qxvui::SetTrackBar(c, s.value);
      break;
    case K::Wheel:
      if (HWND c = control()) qxvui::Wheel(c, s.value);
      break;
    case K::Hover:
    case K::Tip: {
      HWND c = control();
      if (!c) break;
      std::u16string text;
      bool has = false;
      // Hover needs a tip window to appear and reads the text from it, while Tip asks for the
      // control's text directly. Both share one report line, in which an absent tip is (none)
      // without quotes and an empty text is a pair of quotes.
      if (s.kind == K::Hover) {
        HWND tip = qxvui::Hover(c);
        has = tip != nullptr;
        if (has) text = qxvui::ShownTip(tip);
      } else {
        has = qxvui::ToolTipTextOf(c, &text);
      }
      Report("tip " + std::to_string(s.control) + " " + (has ? Quoted(text) : std::string("(none)")));
      break;
    }
    case K::Help:
      if (HWND c = control()) {
        // The watch starts before the key is sent, so the outcome belongs to this request and not
        // to an earlier one.
        WatchHelp();
        qxvui::HelpKey(c);
        Report("help " + std::to_string(s.control) + " -> " + HelpOutcome());
      }
      break;
    case K::ContextHelp:
      if (HWND c = control()) {
        WatchHelp();
        if (qxvui::ContextHelp(c)) {
          Report("contexthelp " + std::to_string(s.control) + " -> " + HelpOutcome());
        } else {
          // The result is dropped, but the call keeps each WatchHelp in this function paired with
          // one read.
          HelpSeenSinceWatch();
          Report("contexthelp " + std::to_string(s.control) + " -> no \"?\" in the caption");
        }
      }
      break;
    case K::State:
      ReportState(dlg, s.control);
      break;
    case K::Focus:
      ReportFocus();
      break;
    case K::Do:
      if (s.fn) s.fn(dlg);
      break;
  }
}

// Takes the first unused answer of the kind, in the order they were added, and marks it used. The
// text test is for message boxes alone, because for files and folders the text is the path to hand
// back. With answers for "Save" and for any text, the prompt "Delete it?" takes the second and
// leaves the first for later. Null means there is no script or no fitting answer.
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

// Problems belong to the current script if there is one; otherwise they are kept aside and not
// lost, unlike events.
void NoteProblem(const std::string& what) {
  if (Current()) Current()->problems_.push_back(what);
  else LooseProblems().push_back(what);
}

void RecordEvent(const qxvui::Event& e) {
  if (Current()) Current()->events_.push_back(e);
}

}  // namespace qxvu

// The flags travel in the event's type field. A null call becomes an empty text, and a null window
// gives id 0 and an empty caption.
void qxvui::NoteThemeRequest(const char16_t* call, HWND window, DWORD flags) { QXVU_LOCKED;
  Event e{Event::Theme};
  e.text = call ? call : u"";
  e.id = window ? GetDlgCtrlID(window) : 0;
  e.caption = window ? TextOf(window) : u"";
  e.type = flags;
  qxvu::RecordEvent(e);
}

namespace qxvu {

// Id 0 in the event covers both a window without dialog data and a dialog without a template id.
void NoteDialogOpened(HWND dlg) {
  DialogData* d = DialogOf(dlg);
  qxvui::Event e{qxvui::Event::DialogOpened};
  e.id = d ? d->templateId : 0;
  e.caption = qxvui::TextOf(dlg);
  RecordEvent(e);
}

// Has to run while the window still exists, since the caption and the picture are taken from it.
// Sheets get no picture here because RunIdleHook has been picturing their pages all along. Dialogs
// with the same template id write to the same file name.
void NoteDialogClosed(HWND dlg, INT_PTR result) {
  DialogData* d = DialogOf(dlg);
  qxvui::Event e{qxvui::Event::DialogClosed};
  e.id = d ? d->templateId : 0;
  e.caption = qxvui::TextOf(dlg);
  e.result = result;
  RecordEvent(e);
  // Both entries go now, or a new window with the same handle value would carry on this one's
  // block and miss sheetOpened.
  Claims().erase(dlg);
  SeenSheets().erase(dlg);
  qxvui::Script* s = Current();
  // A dialog made from a template in memory has no id: it is written as dialog-0.
  if (s && !s->shownFolder.empty() && d && !IsSheet(dlg))
    WritePicture(s, dlg, "dialog-" + std::to_string(d->templateId));
}

// Drives the script: each call runs at most one step for the window, and true means that a step
// ran. Leaving a single step to each idle moment lets the dialog react before the next one.
bool RunIdleHook(HWND dlg) {
  qxvui::Script* s = Current();
  if (!s || !dlg) return false;
  bool sheet = IsSheet(dlg);
  // The insert comes before the test for a callback, so the sheet is marked as seen even when
  // sheetOpened is not set. The second call for the same sheet finds it in the set and skips this
  // part.
  if (sheet && SeenSheets().insert(dlg).second && s->sheetOpened) {
    s->sheetOpened(dlg);
    // The callback may have closed the sheet, so the handle is looked up again before further use.
    if (!Find(dlg)) return false;
  }
  // The picture is taken before the step, because the step may turn to another page or close the
  // sheet.
  if (sheet && !s->shownFolder.empty()) PictureCurrentPage(s, dlg);
  auto it = Claims().find(dlg);
  qxvui::DialogSteps* block = it == Claims().end() ? nullptr : it->second;
  if (!block) {
    DialogData* d = DialogOf(dlg);
    std::u16string caption = qxvui::TextOf(dlg);
    // Blocks are tried in the order they were added, and each serves one window. With blocks for
    // 101 and then 0, dialog 200 passes the first and takes the second. Opening 101 twice takes
    // two blocks.
    for (auto& b : s->blocks) {
      if (b->claimed) continue;
      // Template id 0 fits any window, a positive id fits that template, kAnySheet fits a property
      // sheet, and -1 asks for exactly the same caption.
      bool match = b->templateId == 0 || (b->templateId > 0 && d && d->templateId == b->templateId) ||
                   (b->templateId == qxvui::DialogSteps::kAnySheet && sheet) ||
                   (b->templateId == -1 && b->caption == caption);
      if (!match) continue;
      b->claimed = true;
      block = b.get();
      // The claim holds until the window closes. A window that matched nothing is tried again at
      // its next idle moment, so a caption set later can still match.
      Claims()[dlg] = block;
      break;
    }
  }
  // A window whose block has run out gets no second block, even if another would fit.
  if (!block || block->next >= block->steps.size()) return false;
  // The position moves on before the step runs. A step can pump messages and so lead back into
  // this function, which must then go on with the following step and not repeat this one.
  qxvui::DialogSteps::Step& step = block->steps[block->next++];
  RunStep(dlg, step);
  return true;
}

// Answers for the prompts of prompts.cpp and menu.cpp.
bool AnswerFor(int kind, const std::u16string& text, int* value, std::u16string* out, bool* cancel) {
  // The int must be a value of Script::Answer::Kind. On false the outputs are left untouched, so
  // callers set their defaults beforehand. Only out may be null.
  auto* a = NextAnswer((qxvui::Script::Answer::Kind)kind, text);
  if (!a) return false;
  *value = a->value;
  if (out) *out = a->text;
  *cancel = a->cancel;
  return true;
}

// Returns the scripted command id without checking it against the menu's items, or 0 for a
// dismissed menu. The event is recorded in both cases, so an unanswered menu shows up as id 0 as
// well as a problem.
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

// The public functions begin with QXVU_LOCKED and also call one another, as WhenSheet calls
// WhenDialog, so it must allow being entered again on the same thread.
void RunUntilIdle() { QXVU_LOCKED; PumpUntilIdle(); }
void AdvanceClock(DWORD ms) { QXVU_LOCKED; AdvanceClockBy(ms); }
DWORD Clock() { QXVU_LOCKED; return Now(); }

// Stores the pointer alone. Claims keeps pointers into the blocks of the script that was current,
// so change scripts when no claimed dialog is open. Null turns scripting off.
void SetScript(Script* s) { QXVU_LOCKED; Current() = s; }
Script* CurrentScript() { QXVU_LOCKED; return Current(); }

// The swap hands over the list and leaves the store empty, so each problem is returned once.
// Problems noted under a script stay with that script.
std::vector<std::string> TakeProblems() { QXVU_LOCKED;
  std::vector<std::string> p;
  p.swap(LooseProblems());
  return p;
}

// ---- building a script ----

static DialogSteps::Step MakeStep(DialogSteps::Step::Kind k, int control = 0, int value = 0, std::u16string text = {}) { QXVU_LOCKED;
  // What value means depends on the kind: an index for Choose, a state for Check, a key code for
  // Key, milliseconds for Wait. RunStep reads it accordingly, and fields a kind does not use stay
  // at zero or empty.
  DialogSteps::Step s{k};
  s.control = control;
  s.value = value;
  s.text = std::move(text);
  return s;
}

// Like the builders below, this only queues the step and returns the block so that calls can be
// chained. Nothing touches a window until RunIdleHook reaches the step.
DialogSteps& DialogSteps::Type(int c, std::u16string t) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Type, c, 0, std::move(t)));
  return *this;
}
DialogSteps& DialogSteps::Click(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Click, c));
  return *this;
}
DialogSteps& DialogSteps::Choose(int c, int i) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Choose, c, i));
  return *this;
}
DialogSteps& DialogSteps::ChooseText(int c, std::u16string t) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::ChooseText, c, 0, std::move(t)));
  return *this;
}
// The state is the number BM_GETCHECK returns: 0 unchecked, 1 checked, 2 indeterminate.
DialogSteps& DialogSteps::Check(int c, UINT state) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Check, c, (int)state));
  return *this;
}
DialogSteps& DialogSteps::Spin(int c, int n) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Spin, c, n));
  return *this;
}
DialogSteps& DialogSteps::Key(int vk) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Key, 0, vk));
  return *this;
}
DialogSteps& DialogSteps::SelectTab(int i) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::SelectTab, 0, i));
  return *this;
}
DialogSteps& DialogSteps::Press(int b) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Press, 0, b));
  return *this;
}
// The time is stored as an int and cast back to DWORD when the step runs, which restores values
// above the int range.
DialogSteps& DialogSteps::Wait(DWORD ms) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Wait, 0, (int)ms));
  return *this;
}
DialogSteps& DialogSteps::DoubleClick(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::DoubleClick, c));
  return *this;
}
DialogSteps& DialogSteps::ColumnClick(int c, int column) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::ColumnClick, c, column));
  return *this;
}
// The item takes up the value field, so the wanted state travels as text. RunStep compares it with
// "on", and other text counts as off.
DialogSteps& DialogSteps::ListViewCheck(int c, int item, bool on) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::ListViewCheck, c, item, on ? u"on" : u"off"));
  return *this;
}
DialogSteps& DialogSteps::Track(int c, int position) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Track, c, position));
  return *this;
}
DialogSteps& DialogSteps::Wheel(int c, int delta) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Wheel, c, delta));
  return *this;
}
DialogSteps& DialogSteps::Hover(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Hover, c));
  return *this;
}
DialogSteps& DialogSteps::Tip(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Tip, c));
  return *this;
}
DialogSteps& DialogSteps::Help(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Help, c));
  return *this;
}
DialogSteps& DialogSteps::ContextHelp(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::ContextHelp, c));
  return *this;
}
// Control 0 asks for the whole list of the dialog or of the sheet's current page.
DialogSteps& DialogSteps::State(int c) { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::State, c));
  return *this;
}
DialogSteps& DialogSteps::Focus() { QXVU_LOCKED;
  steps.push_back(MakeStep(Step::Focus));
  return *this;
}
// The function is kept until its step comes up, possibly long after this call, so what it captures
// has to live until then. It receives the window the block has claimed.
DialogSteps& DialogSteps::Do(std::function<void(HWND)> fn) { QXVU_LOCKED;
  Step s = MakeStep(Step::Do);
  s.fn = std::move(fn);
  steps.push_back(std::move(s));
  return *this;
}

// The returned reference stays valid while more blocks are added, since the list holds pointers
// and not the blocks themselves. Calling this twice with one id makes two blocks, for two openings
// of that dialog.
DialogSteps& Script::WhenDialog(int id) { QXVU_LOCKED;
  blocks.push_back(std::make_unique<DialogSteps>());
  blocks.back()->templateId = id;
  return *blocks.back();
}

DialogSteps& Script::WhenSheet() { QXVU_LOCKED; return WhenDialog(DialogSteps::kAnySheet); }

// The -1 tells RunIdleHook to compare captions instead of ids. The whole caption has to be equal,
// including case.
DialogSteps& Script::WhenDialogTitled(std::u16string caption) { QXVU_LOCKED;
  blocks.push_back(std::make_unique<DialogSteps>());
  blocks.back()->templateId = -1;
  blocks.back()->caption = std::move(caption);
  return *blocks.back();
}

// The text has two roles: for a message box it is the part to look for in the prompt, for a file
// or folder it is the path to return.
static Script& Add(Script& s, Script::Answer::Kind k, bool cancel, int value, std::u16string text) { QXVU_LOCKED;
  Script::Answer a{k};
  a.cancel = cancel;
  a.value = value;
  a.text = std::move(text);
  s.answers.push_back(std::move(a));
  return s;
}

// An empty text fits any message box, so such a catch-all should be added after the more specific
// answers.
Script& Script::AnswerMessageBox(int answer, std::u16string contains) { QXVU_LOCKED;
  return Add(*this, Answer::MessageBox, false, answer, std::move(contains));
}
Script& Script::AnswerColor(COLORREF c) { QXVU_LOCKED; return Add(*this, Answer::Color, false, (int)c, u""); }
Script& Script::CancelColor() { QXVU_LOCKED; return Add(*this, Answer::Color, true, 0, u""); }
// The filter index is carried in the answer's value, next to the path in its text.
Script& Script::AnswerFile(std::u16string path, DWORD filter) { QXVU_LOCKED;
  return Add(*this, Answer::File, false, (int)filter, std::move(path));
}
Script& Script::CancelFile() { QXVU_LOCKED; return Add(*this, Answer::File, true, 0, u""); }
Script& Script::AnswerFolder(std::u16string path) { QXVU_LOCKED; return Add(*this, Answer::Folder, false, 0, std::move(path)); }
Script& Script::CancelFolder() { QXVU_LOCKED; return Add(*this, Answer::Folder, true, 0, u""); }
Script& Script::AnswerMenu(UINT id) { QXVU_LOCKED; return Add(*this, Answer::Menu, false, (int)id, u""); }
Script& Script::AnswerShell(int r) { QXVU_LOCKED; return Add(*this, Answer::Shell, false, r, u""); }

// True once each block was claimed and ran to its end and each answer was used. A block without
// steps still has to meet its dialog. Noted problems do not count here and must be looked at
// separately.
bool Script::Finished() const { QXVU_LOCKED;
  for (auto& b : blocks)
    if (!b->claimed || b->next < b->steps.size()) return false;
  for (auto& a : answers)
    if (!a.used) return false;
  return true;
}

// ---- the text form ----

static std::string Trim(std::string s) { QXVU_LOCKED;
  // The \r is removed too, so files with Windows line ends read the same as others.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The whole text must be a number: "12a" fails. Base 0 accepts "0x1F" as 31 and reads a leading
// zero as octal, so "010" is 8. The output may be overwritten even on failure.
static bool ToInt(const std::string& s, long long* v) { QXVU_LOCKED;
  if (s.empty()) return false;
  char* end = nullptr;
  *v = strtoll(s.c_str(), &end, 0);
  return end && !*end;
}

// Removes one outer pair of quotes, which lets a text keep spaces at its ends. There are no
// escapes, and a lone quote stays.
static std::string Unquote(std::string s) { QXVU_LOCKED;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// "ITEM WORD": a number, then one word.
static bool LastWord(const std::string& s, long long* number, std::string* word) { QXVU_LOCKED;
  // "3 on" gives 3 and "on"; "3 on now" is refused because the remainder still holds a blank. The
  // outputs may already be changed when it returns false.
  size_t sp = s.find_first_of(" \t");
  if (sp == std::string::npos) return false;
  *word = Trim(s.substr(sp));
  return ToInt(s.substr(0, sp), number) && !word->empty() && word->find_first_of(" \t") == std::string::npos;
}

// The words of "press": the sheet's buttons.
static bool PressWord(const std::string& w, long long* button) { QXVU_LOCKED;
  // Parse tries a plain number first, so this table is asked only for other words.
  static const std::map<std::string, int> words = {
      {"ok", PSBTN_OK}, {"apply", PSBTN_APPLYNOW}, {"cancel", PSBTN_CANCEL}, {"help", PSBTN_HELP}};
  auto it = words.find(w);
  if (it == words.end()) return false;
  *button = it->second;
  return true;
}

// A picture's name is a file name of the picture folder: no folder parts of its own.
static bool PlainFileName(const std::string& n) { QXVU_LOCKED;
  return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." && n != "..";
}

// Reads one command per line and adds to what the script already holds. An unindented line opens a
// dialog block or queues an answer, and an indented line adds a step to the open block, as in
// "dialog 101" followed by "  click 5". The first bad line stops the reading, and whatever earlier
// lines added stays in the script. An empty text succeeds.
bool Script::Parse(std::string_view text, std::string* error) { QXVU_LOCKED;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  DialogSteps* block = nullptr;
  // Returns false so that callers can return its result directly. The error pointer may be null.
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // A # ends the line wherever it stands, inside quotes too.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // Has to be read before Trim takes the leading blanks away.
    bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    line = Trim(line);
    if (line.empty()) continue;
    size_t sp = line.find_first_of(" \t");
    // For the line type 1001 "a b", cmd is type, rest is 1001 "a b", first is 1001 and after is "a
    // b" with its quotes.
    std::string cmd = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
    std::string first = rest.substr(0, rest.find_first_of(" \t"));
    std::string after = rest.find_first_of(" \t") == std::string::npos ? std::string()
                                                                       : Trim(rest.substr(rest.find_first_of(" \t")));
    long long a = 0, b = 0;
    std::string word;
    if (indented) {
      if (!block) return fail("step outside a dialog block");
      // A known word with a bad number falls through the chain to the last branch, so it gets the
      // same message as an unknown word. Steps that read first ignore further words, while those
      // that read rest refuse them: "click 5 x" passes, "dblclick 5 x" does not.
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
        // The folder is copied now, so pngFolder has to be set before parsing. The steps built
        // here run after Parse has returned and therefore capture copies, not its locals.
        std::string folder = pngFolder, name = rest;
        block->Do([folder, name](HWND d) {
          // Without a folder the name is relative to the current directory. It is used as written,
          // with no ending added, and a failure here is noted but not counted in pictureFailures.
          std::string path = (folder.empty() ? std::string() : folder + "/") + name;
          if (!QxvWriteFramedWindowPng(d, path.c_str())) NoteProblem("cannot write " + path);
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
          // Both coordinates are -1, which is how Windows marks a context menu asked for from the
          // keyboard, with no mouse position.
          if (!c) NoteProblem("no control " + std::to_string(id));
          else SendMessageW(c, WM_CONTEXTMENU, (WPARAM)c, MAKELPARAM(0xFFFF, 0xFFFF));
          RunUntilIdle();
        });
      } else if ((cmd == "hold" || cmd == "release") && ToInt(first, &a)) {
        // The key stays down for the following steps until a "release" line names it; the end of
        // the block does not let it go.
        bool down = cmd == "hold";
        int vk = (int)a;
        block->Do([down, vk](HWND) { SetKeyDown(vk, down); });
      }
      else if (cmd == "page" && ToInt(rest, &a) && a > 0 && a <= 0xFFFF) {
        // The range was checked above because MAKEINTRESOURCEW keeps 16 bits; a larger id would
        // name another page.
        int id = (int)a;
        block->Do([id](HWND d) {
          if (!IsSheet(d)) {
            NoteProblem("page " + std::to_string(id) + " outside a property sheet");
            return;
          }
          // The page is named by template id, but tabs are chosen by position. If the page is
          // third in the sheet the index is 2, and an unknown id gives -1.
          int index = (int)SendMessageW(d, PSM_IDTOINDEX, 0, (LPARAM)MAKEINTRESOURCEW(id));
          HWND tab = (HWND)SendMessageW(d, PSM_GETTABCONTROL, 0, 0);
          if (index < 0 || !tab) NoteProblem("the sheet has no page " + std::to_string(id));
          else SelectTab(tab, index);
        });
      }
      else if (cmd == "wait" && ToInt(first, &a) && a >= 0) block->Wait((DWORD)a);
      else if (cmd == "dblclick" && ToInt(rest, &a)) block->DoubleClick((int)a);
      else if (cmd == "columnclick" && ToInt(first, &a) && ToInt(after, &b) && b >= 0) block->ColumnClick((int)a, (int)b);
      else if (cmd == "lvcheck" && ToInt(first, &a) && LastWord(after, &b, &word) && (word == "on" || word == "off") && b >= 0)
        block->ListViewCheck((int)a, (int)b, word == "on");
      else if (cmd == "track" && ToInt(first, &a) && ToInt(after, &b)) block->Track((int)a, (int)b);
      else if (cmd == "wheel" && ToInt(first, &a) && ToInt(after, &b) && b >= -32768 && b <= 32767)
        block->Wheel((int)a, (int)b);
      else if (cmd == "hover" && ToInt(rest, &a)) block->Hover((int)a);
      else if (cmd == "tip" && ToInt(rest, &a)) block->Tip((int)a);
      else if (cmd == "droptip" && ToInt(first, &a) && ToInt(after, &b)) {
        int id = (int)a, index = (int)b;
        block->Do([id, index](HWND d) {
          HWND c = FindControl(d, id);
          if (!c) {
            NoteProblem("no control " + std::to_string(id));
            return;
          }
          std::u16string text;
          bool shown = qxvui::DroppedListTip(c, index, &text);
          Report("droptip " + std::to_string(id) + " " + std::to_string(index) + " " +
                 (shown ? Quoted(text) : std::string("(none)")));
        });
      }
      else if (cmd == "help" && ToInt(rest, &a)) block->Help((int)a);
      else if (cmd == "contexthelp" && ToInt(rest, &a)) block->ContextHelp((int)a);
      else if (cmd == "state" && rest.empty()) block->State(0);
      else if (cmd == "state" && ToInt(rest, &a) && a != 0) block->State((int)a);
      else if (cmd == "focus" && rest.empty()) block->Focus();
      else if (cmd == "drawn" && ToInt(rest, &a)) {
        int id = (int)a;
        block->Do([id](HWND d) { ReportDrawnTexts(d, id); });
      }
      else return fail("unknown or incomplete step \"" + cmd + "\"");
      continue;
    }
    // Any unindented command closes the open block, so a step after, say, a "menu" line is refused
    // until another "dialog" or "sheet" line.
    block = nullptr;
    if (cmd == "sheet") {
      if (!rest.empty()) return fail("sheet takes nothing after it");
      block = &WhenSheet();
    } else if (cmd == "dialog") {
      // The number is tried first. With quotes, "42" is no number and so is taken as a caption.
      if (ToInt(rest, &a)) block = &WhenDialog((int)a);
      else if (rest.size() >= 2 && rest.front() == '"') block = &WhenDialogTitled(Utf8ToUtf16(Unquote(rest)));
      else return fail("dialog needs a template id or a quoted caption");
    } else if (cmd == "messagebox" && ToInt(first, &a)) {
      AnswerMessageBox((int)a, Utf8ToUtf16(Unquote(after)));
    } else if (cmd == "color") {
      // The number is a COLORREF, with red in the lowest byte, so 0xFF is pure red.
      if (rest == "cancel") CancelColor();
      else if (ToInt(rest, &a)) AnswerColor((COLORREF)a);
      else return fail("color needs a value or cancel");
    } else if (cmd == "file") {
      // A file really called cancel can be given in quotes, since the comparison is made before
      // they are removed.
      if (rest == "cancel") {
        CancelFile();
      } else if (!rest.empty()) {
        // A trailing number is the filter index.
        size_t last = rest.find_last_of(" \t");
        // An unquoted "a b.txt 2" gives the path "a b.txt" and filter 2, while "a b.txt" alone
        // stays whole because its last word is no number. A path that itself ends in a blank and a
        // number needs quotes: the last word then includes the closing quote and is not read as a
        // filter.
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

bool Script::LoadFile(const std::string& path, std::string* error) { QXVU_LOCKED;
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  // The extra parentheses around the first iterator keep this line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return Parse(text, error);
}

}  // namespace qxvui
