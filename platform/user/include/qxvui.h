// Driving the headless user interface: what a user does to controls, the clock that timers
// run on, settings, and the script that answers modal dialogs, message boxes, common dialogs,
// menus, help and shell requests and records what the program showed. Not a Windows API.
#pragma once

#include "commctrl.h"
#include "winuser.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qxvui {

// ---- the queue and the clock ----
void RunUntilIdle();          // dispatches posted messages and pending paints
void AdvanceClock(DWORD ms);  // lets ms pass: due timers fire in order, the queue runs between
DWORD Clock();

// ---- settings ----
void SetSystemMetric(int index, int value);
void SetSysColorValue(int index, COLORREF value);
void SetKeyDown(int vk, bool down);  // what GetKeyState and GetAsyncKeyState report
// Gives a module the resources of .res bytes (for modules without the "QxvResourceData" export,
// such as a test program); data must outlive the module's use.
void RegisterModuleResources(HMODULE module, const void* data, size_t size);

// ---- what a user does; each runs the queue until idle afterwards ----
void Click(HWND control);                       // press and release with the mouse
void Type(HWND edit, std::u16string_view text);  // focus, select all, type key by key
void Choose(HWND combo, int index);             // drop the list and click the entry
bool ChooseText(HWND combo, std::u16string_view text);  // the first entry with that text
void Key(HWND window, int vk);                  // key down and up at window (the focus when null)
void Spin(HWND updown, int steps);              // positive steps press "up"
void SelectTab(HWND tab, int index);            // click a tab
void SelectListItem(HWND listbox, int index);   // click a list box entry
void ClickListViewItem(HWND listview, int index, bool doubleClick = false);
void ToggleListViewCheck(HWND listview, int index);
void ClickListViewColumn(HWND listview, int column);
void SetTrackBar(HWND trackbar, int position);  // drag the thumb
void Close(HWND window);                        // the caption's close box
void DoubleClick(HWND control);                 // on a list: its selected entry (else the first)
// The pointer rests on the control's centre; the user waits, up to patience ms of the clock,
// for a tool tip to show over it. Answers the tip window shown, null when none showed.
HWND Hover(HWND control, DWORD patience = 5000);
void Wheel(HWND control, int delta);            // the wheel turned at the control's centre
// The user drops the combo's list, moves to entry index with the arrow keys and rests there a
// moment; answers whether a tip then showed beside the list and its text. Escape then closes
// the list.
bool DroppedListTip(HWND combo, int index, std::u16string* text);
void HelpKey(HWND control);                     // F1 with the focus on the control
// The caption's "?" of the control's window, then a click on the control; false (and nothing
// done) when that window has no "?".
bool ContextHelp(HWND control);
std::u16string TextOf(HWND window);
// The tip a tool-tip window shows now (empty when hidden).
std::u16string ShownTip(HWND tooltip);
// The text of a tool of any tool tip that covers the control's centre, shown or not; false
// when no tool covers it.
bool ToolTipTextOf(HWND control, std::u16string* text);
// A control of dialog by id: in the page or child dialog it shows first, then among its own
// controls, then in the pop-ups open over it; depth unbounded, a visible control before a
// hidden one, never a control of a hidden page or child dialog.
HWND FindControl(HWND dialog, int id);
// One line for the control as it is: "control ID CLASS "TEXT"", its state (checked, unchecked or
// indeterminate for check boxes and radio buttons; items and selection of lists, combos, list
// views and tabs; position of up-down controls and track bars), then "enabled" or "disabled",
// "hidden" when it is not visible and "clipped NEED>HAVE" when its caption did not fit when it
// was last painted (the pixels the text needs and those it had, across or down).
std::string DescribeControl(HWND control);
// Whether the control's caption fitted when it was last painted: *need and *have (when given)
// are the pixels its text needs and those it had, across or down. True for a control that
// has painted no caption.
bool CaptionFits(HWND control, int* need = nullptr, int* have = nullptr);

// ---- the script ----
struct Event {
  enum Kind { DialogOpened, DialogClosed, MessageBox, ColorDialog, FileDialog, FolderDialog, Help, HtmlHelp,
              ShellExecute, PopupMenu, Theme, Report };
  Kind kind;
  int id = 0;              // template id of a dialog, menu command chosen
  std::u16string caption;  // dialog or message-box caption, verb of a shell request
  std::u16string text;     // message-box text, file of a help or shell request, chosen path, a
                           // step's report line (what hover, tip, help, contexthelp and state saw)
  UINT type = 0;           // message-box type, help command
  INT_PTR result = 0;      // what the call answered
  DWORD_PTR data = 0;      // help context
};

class Script;

// The input for one dialog, run step by step whenever its modal loop is idle.
class DialogSteps {
 public:
  DialogSteps& Type(int control, std::u16string text);
  DialogSteps& Click(int control);
  DialogSteps& Choose(int combo, int index);
  DialogSteps& ChooseText(int combo, std::u16string text);
  DialogSteps& Check(int button, UINT state);  // clicks until the button has that state
  DialogSteps& Spin(int updown, int steps);
  DialogSteps& Key(int vk);
  DialogSteps& SelectTab(int index);  // the dialog's (or sheet's) tab control
  DialogSteps& Press(int psbtn);      // a property-sheet button (PSBTN_*)
  DialogSteps& Wait(DWORD ms);
  DialogSteps& DoubleClick(int control);
  DialogSteps& ColumnClick(int listview, int column);
  DialogSteps& ListViewCheck(int listview, int item, bool on);  // ticks or clears an entry's check box
  DialogSteps& Track(int trackbar, int position);
  DialogSteps& Wheel(int control, int delta);
  // Steps that report what they saw (an Event::Report line):
  DialogSteps& Hover(int control);        // tip ID "TEXT", or tip ID (none) when no tip showed
  DialogSteps& Tip(int control);          // the text of the tip over the control, shown or not
  DialogSteps& Help(int control);         // F1: help ID -> WM_HELP id N, or -> no WM_HELP
  DialogSteps& ContextHelp(int control);  // the caption's "?", then a click on the control
  DialogSteps& State(int control = 0);    // DescribeControl lines; 0: every control of the
                                          // dialog, or of the page a sheet shows
  DialogSteps& Focus();                   // focus ID CLASS, or focus (none): the keyboard focus
  DialogSteps& Do(std::function<void(HWND dialog)> fn);
  DialogSteps& Ok() { return Click(IDOK); }
  DialogSteps& Cancel() { return Click(IDCANCEL); }

  struct Step {
    enum Kind { Type, Click, Choose, ChooseText, Check, Spin, Key, SelectTab, Press, Wait, DoubleClick, ColumnClick,
                ListViewCheck, Track, Wheel, Hover, Tip, Help, ContextHelp, State, Do, Focus } kind;
    int control = 0;
    int value = 0;
    std::u16string text;
    std::function<void(HWND)> fn;
  };
  std::vector<Step> steps;
  static constexpr int kAnySheet = -2;
  int templateId = -1;  // -1: match by caption; 0: any dialog; kAnySheet: the next property sheet
  std::u16string caption;
  size_t next = 0;
  bool claimed = false;
};

class Script {
 public:
  DialogSteps& WhenDialog(int templateId);  // 0 matches the next dialog of any kind
  DialogSteps& WhenDialogTitled(std::u16string caption);
  DialogSteps& WhenSheet();  // the next property sheet, whatever its caption
  Script& AnswerMessageBox(int answer, std::u16string textContains = u"");
  Script& AnswerColor(COLORREF colour);
  Script& CancelColor();
  Script& AnswerFile(std::u16string path, DWORD filterIndex = 0);
  Script& CancelFile();
  Script& AnswerFolder(std::u16string path);
  Script& CancelFolder();
  Script& AnswerMenu(UINT commandId);  // 0 dismisses the menu
  Script& AnswerShell(int result);

  const std::vector<Event>& Events() const { return events_; }
  const std::vector<std::string>& Problems() const { return problems_; }
  // Every dialog block ran to its end and every answer was used.
  bool Finished() const;

  // The text form: one command a line, "#" starts a comment. Dialog steps are indented
  // under "dialog <id>" or "dialog \"caption\"":
  //   type <control> <text> | click <control> | choose <combo> <index> | choosetext <combo> <text>
  //   check <button> <state> | spin <updown> <steps> | key <vk> | tab <index> | press <button>
  //   wait <ms> | ok | cancel | press ok|apply|cancel|help | png <file name> (into pngFolder)
  //   listbox <id> <index> | listview <id> <index> | context <control> | hold <vk> | release <vk>
  //   page <template id> (a property sheet's page, chosen by its tab)
  //   dblclick <control> | columnclick <listview> <column> | lvcheck <listview> <item> on|off
  //   track <trackbar> <position> | wheel <control> <delta> | hover <control> | tip <control>
  //   help <control> | contexthelp <control> | state [<control>] | focus | drawn <control>
  //   droptip <combo> <index> (the tip beside the dropped list at that entry)
  // A block starts with "dialog <id>", "dialog \"caption\"" or "sheet" (the next property sheet);
  // and at the left margin: messagebox <answer> [text], color <0xBBGGRR>|cancel,
  // file <path> [filter index]|cancel, folder <path>|cancel, menu <id>, shell <result>.
  bool Parse(std::string_view text, std::string* error);
  std::string pngFolder;  // where "png" steps write (set before Parse; empty: the current folder)
  bool LoadFile(const std::string& path, std::string* error);
  // When set, every page a property sheet shows is written as <shownFolder>/page-<id>.png (the
  // sheet with its frame and caption, showing that page) as it was when left, every other modal
  // dialog as dialog-<id>.png when it closes (dialog-0.png for one made from a template in
  // memory), and each message box as msgbox-<n>.png (n from 1,
  // in the order they were shown).
  std::string shownFolder;
  int pictureFailures = 0;
  int messageBoxes = 0;  // message boxes shown so far
  // Called once for each property sheet, at its first idle moment, before its steps run.
  std::function<void(HWND sheet)> sheetOpened;

  // Used by the layer.
  struct Answer {
    enum Kind { MessageBox, Color, File, Folder, Menu, Shell } kind;
    bool cancel = false;
    int value = 0;
    std::u16string text;
    bool used = false;
  };
  std::vector<std::unique_ptr<DialogSteps>> blocks;
  std::vector<Answer> answers;
  std::vector<Event> events_;
  std::vector<std::string> problems_;
};

// A request to the theme library (recorded, not applied): the call's name as the event's text,
// the window's control id and the flags as its type.
void NoteThemeRequest(const char16_t* call, HWND window, DWORD flags);

// The script the layer consults; none means every prompt takes its default answer.
void SetScript(Script* script);
Script* CurrentScript();
class ScopedScript {
 public:
  explicit ScopedScript(Script& s) : previous_(CurrentScript()) { SetScript(&s); }
  ~ScopedScript() { SetScript(previous_); }
  ScopedScript(const ScopedScript&) = delete;
  ScopedScript& operator=(const ScopedScript&) = delete;

 private:
  Script* previous_;
};

// Problems noted while no script was set (an unanswered modal dialog, a damaged template).
std::vector<std::string> TakeProblems();

}  // namespace qxvui
