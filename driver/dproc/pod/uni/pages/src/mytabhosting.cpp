// My Tab hosting: the hostable pages, the layout of the copied control groups in two columns,
// the creation of the copies from the pages' own templates, and the forwarding of the child
// dialog's messages to the page procedures of the hosted pages.
#include "mytabhosting.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "basicpage.h"
#include "coverpage.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgutils.h"
#include "exportdecl.h"
#include "finishingavailability.h"
#include "finishingpage.h"
#include "layoutpage.h"
#include "modules.h"
#include "mytabservices.h"
#include "otherpage.h"
#include "pagehelptables.h"
#include "commonpagehook.h"
#include "previewpane.h"
#include "prsht.h"
#include "qualitypage.h"
#include "stamppage.h"
#include "wingdi.h"
#include "winuser.h"

// The table below takes the addresses of these procedures, so their declarations must come before
// it.
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocPaper2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocFinishingProc_T2(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocCoverPageProc_T3(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// The order is the pages' index in the sheet's group-rectangle arrays.
const HostedPageRow kHostedPages[] = {
    {200, Prc_DocPaper1Proc, RefreshBasicPageControls, g_Disp_Property_1},
    {201, Prc_DocPaper2Proc, RefreshLayoutPageControls, g_Disp_Property_2},
    {202, Prc_DocFinishingProc_T2, UpdateFinishingControlStates, g_Disp_Property_12},
    {205, Prc_DocQualityMonoProc, RefreshQualityPageControls, g_Disp_Property_6},
    {203, Prc_DocCoverPageProc_T3, UpdateCoverControlStates, g_Disp_Property_3},
    {204, Prc_DocWOProc, UpdateStampPageControls, g_Disp_Property_4},
    {206, Prc_DocOtherProc, RefreshOtherPageControls, g_Disp_Property_Other},
    {0, nullptr, nullptr, nullptr},
};

// The enabling passes run on the copies, in this order (not the table's).
constexpr int kEnablingOrder[] = {200, 201, 202, 205, 203, 204, 206};

// The entries are functions that return a table, and HelpContextOf calls them on each lookup.
// Their order decides which context a control gets when its id stands in more than one page's
// table, because the first match wins.
const HelpContextRow* (*const kHelpTables[])() = {BasicPageHelpTable,   LayoutPageHelpTable, FinishingPageHelpTable,
                                                  QualityPageHelpTable, CoverPageHelpTable,  StampPageHelpTable,
                                                  OtherPageHelpTable};

// Dialog units on the child. The left column runs from 17 to 132 and the right one from 149 to
// 264, so both are 115 wide and the separator at 139 lies in the gap. Keep these values in step
// with each other when one is changed.
constexpr int kColumnX[2] = {17, 149};
constexpr int kColumnRight[2] = {132, 264};
constexpr int kGuideTop = 69;
constexpr int kSeparatorX = 139;
constexpr int kSeparatorGuideTop = 68;
constexpr int kColumnSeparator = 1135;
constexpr int kZOrderAfter = 1069;
constexpr int kAllAdjusters = 0xFF;
// As a dx in kLeaderAdjust this value is a marker and not a shift: it aligns the members of the
// group with the right edge of the column. A real shift of one unit to the left therefore cannot
// be written there.
constexpr int kRightAligned = -1;

struct Offset {
  int id, dx, dy;
};
// Shifts in dialog units, found by the leader's id but applied to each member of its group, since
// the layout keeps the value until the next leader.
constexpr Offset kLeaderAdjust[] = {{1036, 12, 0}, {1014, 46, 5}, {1018, 46, 5}, {1298, 0, 5},  {2213, 0, 5},
                                    {1009, 4, 0},  {2350, 4, 0},  {1310, 0, 5},  {1168, 0, 5},  {2256, 0, 5},
                                    {2257, 0, 5},  {2258, 0, 5},  {2259, 0, 5},  {1834, -1, 0}, {2355, -1, 0}};
// For these leaders the shift above applies only when the group opens its column; lower down the
// ordinary gap between groups is enough.
constexpr int kFirstInColumnOnly[] = {1298, 2213, 1310, 1167, 1168, 2256, 2257, 2258, 2259};
// Shifts for single controls, added to the shift of their group. In a right-aligned group the dx
// cancels out and only the dy has an effect.
constexpr Offset kControlOffset[] = {{2264, 5, 1}, {2262, 5, 1}, {2501, 5, 1}, {2528, 5, 1}, {2596, 5, 1}, {2354, 0, 5}};

// Class names of the common controls by their code; the predefined classes keep their ordinal.
struct NamedClass {
  const char16_t* name;
  int code;
};
constexpr NamedClass kNamedClasses[] = {
    {u"Button", 0x80},          {u"Edit", 0x81},
    {u"Static", 0x82},          {u"ListBox", 0x83},
    {u"ScrollBar", 0x84},       {u"ComboBox", 0x85},
    {u"msctls_updown32", 144},  {u"msctls_trackbar32", 145},
    {u"msctls_progress32", 146}, {u"msctls_statusbar32", 147},
    {u"msctls_hotkey32", 148},
};
const char16_t* ClassNameOfCode(int code) {
  for (const NamedClass& c : kNamedClasses)
    if (c.code == code) return c.name;
  return nullptr;
}
// Codes 147 and 148 are recognised by name but not created, and neither is 0, the code of an
// unknown class. Each code accepted here needs a row in kNamedClasses, since ClassNameOfCode
// supplies the name for CreateWindowExW.
bool Creatable(int code) { return (code >= 0x80 && code <= 0x85) || (code >= 144 && code <= 146); }

const Offset* FindOffset(const Offset* begin, const Offset* end, int id) {
  for (const Offset* o = begin; o != end; ++o)
    if (o->id == id) return o;
  return nullptr;
}

// Compares a template string of at most `words` words with a class name, folding only A to Z. The
// 0 that ends the text must lie within those words, so neither a longer name that merely begins
// alike nor a cut-off one matches.
bool EqualsIgnoringCase(const WORD* text, size_t words, const char16_t* name) {
  size_t i = 0;
  for (; name[i]; ++i) {
    if (i >= words) return false;
    char16_t a = static_cast<char16_t>(text[i]), b = name[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return i < words && text[i] == 0;
}

// Leaders by column of an arrangement: left ones before the -1, right ones after.
int ColumnOfLeader(const int32_t* arrangement, int id) {
  // Also serves as the test for a leader: with the arrangement 1063, 1001, -1, 1296, 0 the id 1001
  // gives 0, 1296 gives 1, and 1211, a mere member, gives -1. A null arrangement gives -1 for each
  // id.
  int column = 0;
  for (const int32_t* p = arrangement; p && *p; ++p) {
    if (*p == -1) {
      column = 1;
      continue;
    }
    if (*p == id) return column;
  }
  return -1;
}

// One placed control: its page's template copy and the item in it.
struct Placement {
  int id;
  int page;          // index into the content's pages
  size_t item;       // byte offset of the item in the page's template copy; SIZE_MAX none
};

// `saved` holds whichever procedure is not installed at the moment: normally the control's own,
// and MyTabControlProc while the procedures are exchanged. `placement` indexes Content::placement
// and not the copies, which can be fewer.
struct Copy {
  HWND window;
  WNDPROC saved;
  size_t placement;
};

// Everything one arrangement needs while it is shown, owned through the tab's pHosting. `pages`,
// `templates` and `items` are parallel, and Placement::page indexes all three. The tab and callers
// hold raw pointers into `templates` and `help`, so neither may grow once PrepareMyTabControls has
// finished. `contentHeight` is in dialog units.
struct Content {
  std::vector<const HostedPageRow*> pages;
  std::vector<std::vector<BYTE>> templates;
  std::vector<std::vector<size_t>> items;  // per page: byte offsets of its items
  std::vector<Placement> placement;
  std::vector<Copy> copies;
  std::vector<DWORD> help;
  int contentHeight = 0;
  bool exchanged = false;
};

MyTabContext* Tab(const PageContext* context) { return GetMyTabContext(nullptr, context); }
// Null before the first PrepareMyTabControls and after FreeMyTabContent, so callers must test it.
Content* ContentOf(const PageContext* context) {
  MyTabContext* tab = Tab(context);
  return tab ? static_cast<Content*>(tab->pHosting) : nullptr;
}

// The fields of a plain item at `offset`: the header, then the class field.
const DLGITEMTEMPLATE* ItemAt(const std::vector<BYTE>& block, size_t offset) {
  return reinterpret_cast<const DLGITEMTEMPLATE*>(block.data() + offset);
}
// Before annotation this is the class name or ordinal from the resource. Afterwards word 0 is the
// class code and word 1 the mark: 1 for a leader in the left column, 3 for one in the right
// column, 0 for any other item.
WORD* ClassField(std::vector<BYTE>& block, size_t offset) {
  return reinterpret_cast<WORD*>(block.data() + offset + sizeof(DLGITEMTEMPLATE));
}

// Skips a name-or-ordinal field at `at` (in words); false past the end.
bool SkipField(const WORD* words, size_t count, size_t* at) {
  if (*at >= count) return false;
  // An ordinal takes two words, the 0xFFFF and its value, whereas an empty string is just its 0. A
  // header without a menu, with the default class and a two-letter title thus takes 1 + 1 + 3
  // words.
  if (words[*at] == 0xFFFF) {
    *at += 2;
    return *at <= count;
  }
  while (*at < count && words[*at]) ++*at;
  if (*at >= count) return false;
  ++*at;
  return true;
}

// The text of an item (after its class field), empty for an ordinal or none.
std::u16string ItemText(const std::vector<BYTE>& block, size_t offset, size_t classWords) {
  const size_t start = (offset + sizeof(DLGITEMTEMPLATE)) / 2 + classWords;
  const WORD* words = reinterpret_cast<const WORD*>(block.data());
  const size_t count = block.size() / 2;
  std::u16string text;
  if (start >= count || words[start] == 0xFFFF) return text;
  for (size_t i = start; i < count && words[i]; ++i) text.push_back(static_cast<char16_t>(words[i]));
  return text;
}

// Returns -1 for a control that is in none of the tables, so each copy still gets a complete pair
// in the help list.
DWORD HelpContextOf(int id) {
  for (auto table : kHelpTables)
    for (const HelpContextRow* row = table(); row && row->control; ++row)
      if (static_cast<int>(row->control) == id) return row->context;
  return static_cast<DWORD>(-1);
}

LRESULT CALLBACK MyTabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Swaps the installed procedure of each living copy with the saved one, so calls must come in
// pairs. Between the two calls the page procedures work on controls that have their own
// procedures. If one of them installs another procedure on a copy meanwhile, the second call picks
// it up as `saved`, and MyTabControlProc then passes messages on to it.
void ExchangeProcedures(Content* content) {
  for (Copy& copy : content->copies) {
    if (!IsWindow(copy.window)) continue;
    copy.saved = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(copy.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(copy.saved)));
  }
  content->exchanged = !content->exchanged;
}

const Copy* FindCopy(const Content* content, HWND window) {
  for (const Copy& copy : content->copies)
    if (copy.window == window) return &copy;
  return nullptr;
}

// Scrolls so that the whole group of the focused copy lies inside the child area with a margin
// of 4 pixels.
void ScrollGroupIntoView(HWND child, PageContext* context, Content* content, size_t placement) {
  MyTabContext* tab = Tab(context);
  if (!tab) return;
  // The placement list holds the groups one after another, each with its leader first. Walking
  // back to a leader and then forward to the next one gives the half-open range of the focused
  // control's group.
  size_t first = placement;
  const int32_t* arrangement = tab->pArrangement;
  while (first > 0 && ColumnOfLeader(arrangement, content->placement[first].id) < 0) --first;
  size_t last = first + 1;
  while (last < content->placement.size() && ColumnOfLeader(arrangement, content->placement[last].id) < 0) ++last;
  RECT group{};
  bool any = false;
  // Placements without a window have no entry among the copies, so the rectangle covers just the
  // created controls. If there is none, nothing is scrolled.
  for (const Copy& copy : content->copies) {
    if (copy.placement < first || copy.placement >= last) continue;
    RECT r{};
    GetWindowRect(copy.window, &r);
    if (!any) group = r;
    else UnionRect(&group, &group, &r);
    any = true;
  }
  if (!any) return;
  RECT area{};
  GetClientRect(GetParent(child) ? GetParent(child) : child, &area);
  RECT childArea{};
  GetWindowRect(child, &childArea);
  // The visible part of the child: its place on the page (the rectangle of the placeholder).
  HWND place = GetDlgItem(GetParent(child), 1878);
  // The child can be taller than the part of it that shows, so the placeholder's rectangle is the
  // measure; without the placeholder the child's own rectangle is used. All rectangles compared
  // here are in screen coordinates.
  RECT visible = childArea;
  if (place) GetWindowRect(place, &visible);
  int position = tab->nScrollPos;
  // With a visible bottom of 400 and a group bottom of 430 the position grows by 430 - 396 = 34.
  // With a visible top of 100 and a group top of 90 it shrinks by 104 - 90 = 14. The bottom is
  // tested first, so it decides for a group that sticks out on both sides. A group that fits
  // leaves the position as it is.
  if (group.bottom > visible.bottom - 4) position += group.bottom - (visible.bottom - 4);
  else if (group.top < visible.top + 4) position -= (visible.top + 4) - group.top;
  (void)area;
  ScrollMyTab(child, context, position);
}

// Stands in front of each copy's own procedure outside an exchange. It adds the scrolling on focus
// and the mouse button flag and then passes every message on, so the control still behaves
// normally. The content is looked up through the parent, so a window that is not among its copies
// gets the default handling.
LRESULT CALLBACK MyTabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND child = GetParent(window);
  PageContext* context = GetPagePropSheetPage(child);
  Content* content = ContentOf(context);
  const Copy* copy = content ? FindCopy(content, window) : nullptr;
  if (!copy) return DefWindowProcW(window, message, wParam, lParam);
  // Taken before the switch, so the final call does not depend on the Copy entry after the
  // scrolling has run other code.
  const WNDPROC saved = copy->saved;
  MyTabContext* tab = Tab(context);
  switch (message) {
    case WM_SETFOCUS: ScrollGroupIntoView(child, context, content, copy->placement); break;
    case WM_LBUTTONDOWN:
      if (tab) tab->bMouseButtonDown = 1;
      break;
    case WM_LBUTTONUP:
    // A capture lost to another window may come without a button-up message, so it has to clear
    // the flag as well.
    case WM_CAPTURECHANGED:
      if (tab) tab->bMouseButtonDown = 0;
      break;
    default: break;
  }
  return CallWindowProcW(saved, window, message, wParam, lParam);
}

// Loads the page's template as a private writable copy, annotated; false leaves the page out.
bool LoadAnnotatedTemplate(int templateId, const int32_t* arrangement, std::vector<BYTE>* copy,
                           std::vector<size_t>* items) {
  HINSTANCE library = GetDlgResInst();
  HRSRC found = library ? FindResourceW(library, MAKEINTRESOURCEW(templateId), RT_DIALOG) : nullptr;
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(library, found) : 0;
  if (!data || size < sizeof(DLGTEMPLATE)) return false;
  // The annotation writes into the block, and the memory of a loaded resource must not be written
  // to, hence the copy.
  copy->assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  return AnnotateMyTabTemplate(copy->data(), copy->size(), arrangement, items);
}

}  // namespace

const HostedPageRow* HostedPageTable() { return kHostedPages; }

const HostedPageRow* FindHostedPage(int templateId) {
  for (const HostedPageRow* row = kHostedPages; row->templateId; ++row)
    if (row->templateId == templateId) return row;
  return nullptr;
}

// Gives 0x80 to 0x85 for a predefined class, whether it is written as an ordinal or by name, so
// later code compares a single value. Common controls are known by name only, and anything else
// gives 0.
int MyTabClassCode(const WORD* field, size_t words) {
  if (!field || !words) return 0;
  if (field[0] == 0xFFFF) return words >= 2 && field[1] >= 0x80 && field[1] <= 0x85 ? field[1] : 0;
  for (const NamedClass& c : kNamedClasses)
    if (EqualsIgnoringCase(field, words, c.name)) return c.code;
  return 0;
}

// Walks a plain dialog template and replaces the first two words of each item's class field with
// the class code and the leader mark, returning the byte offsets of the items. It must run once on
// a fresh copy, because the original class field is lost. A block that ends too early makes it
// return false.
bool AnnotateMyTabTemplate(BYTE* block, size_t size, const int32_t* arrangement, std::vector<size_t>* items) {
  if (!block || size < sizeof(DLGTEMPLATE) || size % 2) return false;
  const WORD* words = reinterpret_cast<const WORD*>(block);
  const size_t count = size / 2;
  // The extended form starts with 1, 0xFFFF: its items have another layout.
  if (words[0] == 1 && words[1] == 0xFFFF) return false;
  DLGTEMPLATE header{};
  std::memcpy(&header, block, sizeof header);
  size_t at = sizeof(DLGTEMPLATE) / 2;
  // The three variable fields after the fixed header are the menu, the window class and the title.
  // Each must be stepped over to find where the next one begins.
  if (!SkipField(words, count, &at) || !SkipField(words, count, &at) || !SkipField(words, count, &at)) return false;
  // Only with DS_SETFONT does the template hold a point size, one word, followed by the typeface
  // name. Reading them without the style would shift the start of the first item.
  if (header.style & DS_SETFONT) {
    ++at;
    if (!SkipField(words, count, &at)) return false;
  }
  struct Mark {
    size_t classAt;
    WORD code, mark;
  };
  std::vector<Mark> marks;
  std::vector<size_t> offsets;
  for (WORD i = 0; i < header.cdit; ++i) {
    // Each item starts on a DWORD boundary: a field that ends at word 13 puts the next item at
    // word 14, byte 28.
    at = (at + 1) & ~static_cast<size_t>(1);  // DWORD alignment in words
    const size_t itemOffset = at * 2;
    if (itemOffset + sizeof(DLGITEMTEMPLATE) > size) return false;
    DLGITEMTEMPLATE item{};
    std::memcpy(&item, block + itemOffset, sizeof item);
    at = (itemOffset + sizeof(DLGITEMTEMPLATE)) / 2;
    const size_t classAt = at;
    // Two words are needed for the code and the mark: an empty or one-letter name is too short.
    if (!SkipField(words, count, &at) || at - classAt < 2) return false;
    const int code = MyTabClassCode(words + classAt, at - classAt);
    if (!SkipField(words, count, &at) || at >= count) return false;
    const WORD extra = words[at++];
    // The creation data is counted in bytes, so an odd count is rounded up to whole words: 3 bytes
    // take 2 words.
    at += (extra + 1) / 2;
    if (at > count) return false;
    const int column = ColumnOfLeader(arrangement, item.id);
    WORD mark = 0;
    if (column >= 0) mark = static_cast<WORD>(1 | (column == 1 ? 2 : 0));
    marks.push_back({classAt, static_cast<WORD>(code), mark});
    offsets.push_back(itemOffset);
  }
  auto* writable = reinterpret_cast<WORD*>(block);
  // The marks are written only after the whole template has been walked, so a block refused
  // halfway is left unchanged.
  for (const Mark& m : marks) {
    writable[m.classAt] = m.code;
    writable[m.classAt + 1] = m.mark;
  }
  if (items) *items = std::move(offsets);
  return true;
}

// Stacks the groups in their columns and keeps each member's distance from its leader as in the
// template. It works purely in dialog units and creates nothing. The items must come group by
// group with the leader first, since origin, shift and alignment carry over from one leader to the
// next.
MyTabLayoutResult LayoutMyTabItems(const std::vector<MyTabLayoutItem>& items, bool guideShown) {
  MyTabLayoutResult out;
  out.rects.assign(items.size(), RECT{});
  out.created.assign(items.size(), false);
  // The lowest unit used so far in each column. With the guide shown both start at 69, so the
  // first group begins at 73; without it they start at 1 and the group begins at 5.
  int bottom[2] = {guideShown ? kGuideTop : 1, guideShown ? kGuideTop : 1};
  int groups[2] = {0, 0};
  int column = 0, originX = 0, originY = 0, pending = 0, pendingColumn = 0;
  POINT reference{};
  Offset adjust{0, 0, 0};
  bool rightAligned = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const MyTabLayoutItem& item = items[i];
    // A skipped item keeps its empty rectangle and a false `created`, so the results stay aligned
    // with the items by index.
    if (!Creatable(item.classCode)) continue;
    if (item.leader) {
      // Closes the previous group first: the space its disabled controls would have taken is given
      // back to that group's column, which may differ from the new one. Only then can the new
      // origin be read from `bottom`.
      bottom[pendingColumn] -= pending;
      pending = 0;
      column = item.right ? 1 : 0;
      pendingColumn = column;
      originX = kColumnX[column];
      originY = bottom[column] + 4;
      reference = POINT{item.templateRect.left, item.templateRect.top};
      adjust = Offset{0, 0, 0};
      const Offset* found = FindOffset(std::begin(kLeaderAdjust), std::end(kLeaderAdjust), item.id);
      const bool firstOnly = std::find(std::begin(kFirstInColumnOnly), std::end(kFirstInColumnOnly), item.id) !=
                             std::end(kFirstInColumnOnly);
      if (found && (!firstOnly || groups[column] == 0)) adjust = *found;
      rightAligned = adjust.dx == kRightAligned;
      if (rightAligned) adjust.dx = 0;
      ++groups[column];
    }
    const int width = item.templateRect.right - item.templateRect.left;
    const int height = item.templateRect.bottom - item.templateRect.top;
    int relX = item.templateRect.left - reference.x;
    const int relY = item.templateRect.top - reference.y;
    const Offset* own = FindOffset(std::begin(kControlOffset), std::end(kControlOffset), item.id);
    const int ownDx = own ? own->dx : 0, ownDy = own ? own->dy : 0;
    // The own dx is subtracted here because it is added again below. A control 40 wide in the left
    // column gets relX = 132 - 17 - 40 = 75 and so runs from 17 + 75 = 92 to 132.
    if (rightAligned) relX = kColumnRight[column] - ownDx - kColumnX[column] - width;
    RECT r;
    r.left = originX + relX + ownDx + adjust.dx;
    r.top = originY + relY + ownDy + adjust.dy;
    r.right = r.left + width;
    r.bottom = r.top + height;
    int counted = height;
    // The template height of a combo box includes its drop-down list. Counting it would leave a
    // large hole below the control, so the height of the closed box is counted instead; the
    // rectangle itself keeps the full height.
    if (item.classCode == 0x85) counted = (item.style & CBS_OWNERDRAWVARIABLE) || item.id == 1053 ? 27 : 16;
    const int controlBottom = r.top + counted;
    // A disabled control that would lengthen the column adds that length to `pending`, which moves
    // it and the later members up. Say a leader takes 5 to 15, a disabled control 17 to 27 and an
    // enabled one 29 to 39. `pending` becomes 12, the last is placed at 17 to 27, and the column
    // ends at 39 - 12 = 27. A disabled control beside a taller one adds nothing.
    if (!item.enabled && controlBottom > bottom[column]) pending += controlBottom - bottom[column];
    // Drops the shift gathered so far in the group, so this control and those after it stay at
    // their unshifted places.
    if (item.id == 3107) pending = 0;
    bottom[column] = std::max(bottom[column], static_cast<int>(controlBottom));
    if (r.right > kColumnRight[column]) r.right = kColumnRight[column];
    // Applied to the rectangle only. `bottom` stays unshifted until the group is closed, so the
    // growth of later members is measured on the same scale.
    OffsetRect(&r, 0, -pending);
    out.rects[i] = r;
    out.created[i] = true;
  }
  bottom[pendingColumn] -= pending;
  out.contentHeight = std::max(bottom[0], bottom[1]);
  return out;
}

// Builds the copies in stages: arranged groups, pages, annotated templates, placement list,
// layout, windows. Returns the number of windows created, which can be below the number of
// arranged controls. The content is attached to the tab only at the end.
int PrepareMyTabControls(HWND child, PageContext* context, bool guideShown) {
  MyTabContext* tab = Tab(context);
  if (!tab) return 0;
  // The old copies must go first: they carry the same control ids on the same child, and pHosting
  // is overwritten below.
  FreeMyTabContent(child, context);
  auto content = std::make_unique<Content>();
  const auto* available = static_cast<const int32_t*>(tab->pAvailableList);
  const int32_t* arrangement = tab->pArrangement;
  // The pages of the arranged groups in order of first occurrence, and the placement list.
  struct Group {
    int page;
    std::vector<int> ids;
  };
  std::vector<Group> groups;
  for (const int32_t* a = arrangement; a && *a; ++a) {
    if (*a == -1) continue;
    Group g{0, {}};
    // Searches the available list for the group that begins with the arranged id. For 1001 in 200,
    // 1063, 1211, 1020, 1023, -1, 1001, 1000, -1, -2, 0 the first run is passed over and the
    // second gives page 200 with the ids 1001 and 1000. The page's id is taken off first, so it is
    // not mistaken for a leader.
    for (const int32_t* p = available; p && *p && g.ids.empty();) {
      const int page = *p++;
      while (*p && *p != -2 && g.ids.empty()) {
        const int32_t* start = p;
        while (*p > 0) ++p;
        if (*start == *a) g = Group{page, std::vector<int>(start, p)};
        if (*p == -1) ++p;
      }
      if (*p == -2) ++p;
    }
    // A stored leader the model no longer offers is left out.
    if (!g.ids.empty()) groups.push_back(std::move(g));
  }
  for (const Group& g : groups) {
    const HostedPageRow* row = FindHostedPage(g.page);
    if (!row) continue;
    if (std::find(content->pages.begin(), content->pages.end(), row) == content->pages.end() &&
        content->pages.size() < static_cast<size_t>(kMyTabHostedPages))
      content->pages.push_back(row);
  }
  // The template copies; a page whose template is missing or not in the plain form is not hosted.
  std::vector<const HostedPageRow*> hosted;
  for (const HostedPageRow* row : content->pages) {
    std::vector<BYTE> copy;
    std::vector<size_t> items;
    if (!LoadAnnotatedTemplate(row->templateId, arrangement, &copy, &items)) continue;
    hosted.push_back(row);
    content->templates.push_back(std::move(copy));
    content->items.push_back(std::move(items));
  }
  // Replaced by the pages whose templates were loaded, so that its indexes match those of
  // `templates` and `items` again.
  content->pages = hosted;
  for (const Group& g : groups) {
    const auto at = std::find_if(content->pages.begin(), content->pages.end(),
                                 [&](const HostedPageRow* r) { return r->templateId == g.page; });
    if (at == content->pages.end()) continue;
    const int page = static_cast<int>(at - content->pages.begin());
    for (int id : g.ids) {
      Placement place{id, page, SIZE_MAX};
      for (size_t offset : content->items[page])
        if (ItemAt(content->templates[page], offset)->id == id) {
          place.item = offset;
          break;
        }
      // An id without an item in the template is kept with SIZE_MAX. It gets no window, but the
      // groups in the list stay complete for the walks back to a leader.
      content->placement.push_back(place);
    }
  }
  // The layout in dialog units.
  std::vector<MyTabLayoutItem> layout;
  // Maps a layout index to its placement index. The two differ as soon as a missing or repeated
  // control has been skipped.
  std::vector<size_t> layoutPlacement;
  std::vector<int> createdIds;
  for (size_t i = 0; i < content->placement.size(); ++i) {
    const Placement& place = content->placement[i];
    if (place.item == SIZE_MAX) continue;
    // A control of two groups is created once, where it comes first.
    if (std::find(createdIds.begin(), createdIds.end(), place.id) != createdIds.end()) continue;
    // Control 1326, for example, is in two groups of page 204; with both arranged, only the one
    // placed first gets the window.
    createdIds.push_back(place.id);
    std::vector<BYTE>& block = content->templates[place.page];
    const DLGITEMTEMPLATE* item = ItemAt(block, place.item);
    const WORD* field = ClassField(block, place.item);
    MyTabLayoutItem l{};
    l.id = place.id;
    l.classCode = field[0];
    l.style = item->style;
    l.leader = (field[1] & 1) != 0;
    l.right = (field[1] & 2) != 0;
    l.templateRect = RECT{item->x, item->y, item->x + item->cx, item->y + item->cy};
    l.enabled = IsMyTabControlEnabled(context, place.id) != FALSE;
    layout.push_back(l);
    layoutPlacement.push_back(i);
  }
  const MyTabLayoutResult placed = LayoutMyTabItems(layout, guideShown);
  DocDMode* doc = GetDocDMode(context);
  auto kept = std::make_unique<DocDMode>();
  // Creating the windows can send notifications to the child. The settings are put aside here and
  // written back after the loop, so a change made to them in between does not last.
  if (doc) std::memcpy(kept.get(), doc, sizeof(DocDMode));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (size_t k = 0; k < layout.size(); ++k) {
    if (!placed.created[k]) continue;
    const Placement& place = content->placement[layoutPlacement[k]];
    std::vector<BYTE>& block = content->templates[place.page];
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(block.data() + place.item);
    const WORD* field = ClassField(block, place.item);
    size_t classWords = 2;
    if (ItemAt(block, place.item) && reinterpret_cast<const WORD*>(block.data())[(place.item + sizeof(DLGITEMTEMPLATE)) / 2] != 0xFFFF) {
      // A name field was overwritten in its first two words; its end is still its 0.
      size_t at = (place.item + sizeof(DLGITEMTEMPLATE)) / 2 + 2;
      const WORD* words = reinterpret_cast<const WORD*>(block.data());
      while (at < block.size() / 2 && words[at]) ++at;
      classWords = at + 1 - (place.item + sizeof(DLGITEMTEMPLATE)) / 2;
    }
    const std::u16string text = ItemText(block, place.item, classWords);
    RECT r = placed.rects[k];
    MapDialogRect(child, &r);
    DWORD style = item->style, exStyle = item->dwExtendedStyle;
    // Edit fields and list boxes get the sunken client edge in place of the flat border.
    if (field[0] == 0x81 || field[0] == 0x83) {
      style &= ~static_cast<DWORD>(WS_BORDER);
      exStyle |= WS_EX_CLIENTEDGE;
    }
    style &= ~static_cast<DWORD>(WS_GROUP);
    // A control whose template leaves it hidden is therefore created visible too.
    style |= WS_CHILD | WS_VISIBLE;
    // The copy gets the control's own id, so page code that looks it up on the child by id finds
    // the copy.
    HWND window = CreateWindowExW(exStyle, ClassNameOfCode(field[0]), text.c_str(), style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, child,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), GetDlgResInst(), context);
    if (!window) continue;
    // Must be sent before MyTabControlProc is installed. The content is not attached to the tab
    // yet, so that procedure would find no copy and hand the message to DefWindowProcW, and the
    // control would not get its font.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    content->help.push_back(static_cast<DWORD>(place.id));
    content->help.push_back(HelpContextOf(place.id));
    // From here on the item in the template copy holds pixels on the child and no longer dialog
    // units. The layout has read its values by now and must not be run on this block again.
    item->x = static_cast<short>(r.left);
    item->y = static_cast<short>(r.top);
    item->cx = static_cast<short>(r.right - r.left);
    item->cy = static_cast<short>(r.bottom - r.top);
    const WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyTabControlProc)));
    content->copies.push_back(Copy{window, previous, layoutPlacement[k]});
  }
  if (doc) std::memcpy(doc, kept.get(), sizeof(DocDMode));
  content->help.push_back(0);
  content->help.push_back(0);
  content->contentHeight = placed.contentHeight;
  if (HWND separator = GetDlgItem(child, kColumnSeparator)) {
    // With the guide the line starts at 72, otherwise at 4, and it ends at the lower of the two
    // columns. For a height of 120 without the guide it is 116 long. Content that ends above the
    // start gives a length of 0.
    const int top = (guideShown ? kSeparatorGuideTop : 0) + 4;
    RECT r{kSeparatorX, top, kSeparatorX + 1, top + std::max(0, placed.contentHeight - top)};
    MapDialogRect(child, &r);
    MoveWindow(separator, r.left, r.top, std::max(1, static_cast<int>(r.right - r.left)), r.bottom - r.top, TRUE);
  }
  // A margin of 4 units below the last control, added after the separator was measured so that the
  // line does not run into it.
  content->contentHeight += 4;
  // Tab order follows the z-order of siblings, so placing the child right after this control fixes
  // when the focus enters the copies.
  if (HWND page = GetParent(child))
    if (HWND after = GetDlgItem(page, kZOrderAfter))
      SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  tab->nHostedPages = static_cast<int32_t>(content->pages.size());
  tab->nTemplateCopies = static_cast<int32_t>(content->templates.size());
  tab->nCopiedControls = static_cast<int32_t>(content->copies.size());
  // These are borrowed pointers into the content. They hold until FreeMyTabContent clears them,
  // and unused entries are null.
  for (size_t i = 0; i < std::size(tab->pHostedPages); ++i) {
    tab->pHostedPages[i] = i < content->pages.size() ? const_cast<HostedPageRow*>(content->pages[i]) : nullptr;
    tab->pTemplateCopies[i] = i < content->templates.size() ? content->templates[i].data() : nullptr;
  }
  tab->nContentHeight = content->contentHeight;
  const int copies = static_cast<int>(content->copies.size());
  // The tab owns the content from here on, and FreeMyTabContent is what deletes it.
  tab->pHosting = content.release();
  return copies;
}

int MyTabContentHeight(const PageContext* context) {
  const Content* content = ContentOf(context);
  return content ? content->contentHeight : 0;
}

int MyTabCopyCount(const PageContext* context) {
  const Content* content = ContentOf(context);
  return content ? static_cast<int>(content->copies.size()) : 0;
}

void FreeMyTabContent(HWND, PageContext* context) {
  MyTabContext* tab = Tab(context);
  Content* content = ContentOf(context);
  if (!tab || !content) return;
  // During an exchange `saved` is MyTabControlProc. Swapping back first makes it the control's own
  // procedure again, which is the one to restore below.
  if (content->exchanged) ExchangeProcedures(content);
  for (Copy& copy : content->copies)
    if (IsWindow(copy.window)) {
      // Restored before the window is destroyed, so its last messages go straight to the control
      // and not through the content that is being taken down.
      SetWindowLongPtrW(copy.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(copy.saved));
      DestroyWindow(copy.window);
    }
  delete content;
  tab->pHosting = nullptr;
  tab->nHostedPages = tab->nTemplateCopies = tab->nCopiedControls = 0;
  for (size_t i = 0; i < std::size(tab->pHostedPages); ++i) tab->pHostedPages[i] = tab->pTemplateCopies[i] = nullptr;
  tab->nContentHeight = 0;
}

// Lets the procedures of the hosted pages handle a message as if the child were their own page. A
// call made while another one is still running finds the procedures exchanged and returns 0;
// otherwise its exchange would undo that of the outer call.
INT_PTR ForwardToHostedPages(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  PageContext* context = GetPagePropSheetPage(child);
  MyTabContext* tab = Tab(context);
  Content* content = ContentOf(context);
  if (!tab || !content || content->pages.empty() || content->exchanged) return 0;
  ExchangeProcedures(content);
  INT_PTR result = 0;
  LONG bits = 0;
  const UINT code = message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
  for (const HostedPageRow* page : content->pages) {
    // Cleared for each page and collected in `bits`, so a page that overwrites the field does not
    // wipe out what an earlier page reported.
    tab->nChangeBits = 0;
    result = page->procedure(child, message, wParam, lParam);
    bits |= tab->nChangeBits;
    // A command ends with the first page that handles it, except for control 1032, which goes to
    // every hosted page. A nonzero answer to PSN_KILLACTIVE also ends the loop. In all other cases
    // the result is that of the last page.
    if (result && message == WM_COMMAND && LOWORD(wParam) != 1032) break;
    if (result && message == WM_NOTIFY && code == static_cast<UINT>(PSN_KILLACTIVE)) break;
  }
  tab->nChangeBits = bits;
  ExchangeProcedures(content);
  return result;
}

// Runs the pass of each hostable page, including those with no group on the tab at the moment, so
// the passes must cope with controls that are absent from the child.
void RunHostedEnablingPasses(HWND child, PageContext* context) {
  for (int id : kEnablingOrder)
    if (const HostedPageRow* row = FindHostedPage(id)) row->enable(child, context);
}

INT_PTR ForwardMyTabNotification(HWND child, UINT code) {
  HWND page = GetParent(child);
  PSHNOTIFY note{};
  // The child lies on the My Tab page and that page in the property sheet, so the sheet is named
  // as the sender, as in a genuine sheet notification. The structure can live on the stack because
  // the forwarding is synchronous.
  note.hdr.hwndFrom = page ? GetParent(page) : nullptr;
  note.hdr.code = code;
  return ForwardToHostedPages(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

namespace {
void HandleInStep(HWND child, PageContext* context, MyTabContext* tab, INT_PTR handled, WPARAM wParam);
}  // namespace

INT_PTR HandleMyTabChildCommand(HWND child, PageContext* context, WPARAM wParam, LPARAM lParam) {
  MyTabContext* tab = Tab(context);
  const INT_PTR handled = ForwardToHostedPages(child, WM_COMMAND, wParam, lParam);
  // A command the copies send while the content is being brought in step (the constraint pass
  // sets their texts and states) reaches the pages only: bringing the copies in step again from
  // inside that pass would start a second constraint pass within the first.
  if (!tab || (tab->nFlags & kMyTabRefreshing)) return handled;
  tab->nFlags |= kMyTabRefreshing;
  HandleInStep(child, context, tab, handled, wParam);
  tab->nFlags &= ~kMyTabRefreshing;
  return handled;
}

namespace {

void HandleInStep(HWND child, PageContext* context, MyTabContext* tab, INT_PTR handled, WPARAM wParam) {
  if (handled) UpdateStaplePunchPositionNames(child, context, 0);
  const WORD code = HIWORD(wParam);
  // Edit notifications bring only the enabled states up to date. The constraint pass below sets
  // texts and would interfere with a field the user is still typing in.
  if (code == EN_KILLFOCUS || code == EN_CHANGE || code == EN_UPDATE) {
    RunHostedEnablingPasses(child, context);
    SheetUiState* ui = GetSheetUiState(context);
    ValidateDlgItemRect(ui, child, 1012);
    ValidateDlgItemRect(ui, child, 1206);
    return;
  }
  if (code == CBN_CLOSEUP) return;
  if (LOWORD(wParam) == 1032 && !tab->nChangeBits) return;
  // The order matters: the settings are made consistent first, then the pages reload their
  // controls from them on PSN_SETACTIVE, then the enabled states are set for the new values, and
  // the preview is redrawn last. Flag 2 is set just for the time of that notification.
  RevalidatePage(child, context, 0, TRUE, TRUE, kAllAdjusters);
  tab->nFlags |= 2;
  ForwardMyTabNotification(child, static_cast<UINT>(PSN_SETACTIVE));
  tab->nFlags &= ~2;
  RunHostedEnablingPasses(child, context);
  if (HWND page = GetParent(child)) InvalidatePreviewPane(page);
}

}  // namespace

// Pairs of control id and help context, ended by two zeros. The pointer belongs to the content and
// becomes invalid when the copies are freed or prepared again.
const DWORD* MyTabChildHelp(const PageContext* context) {
  const Content* content = ContentOf(context);
  return content && !content->help.empty() ? content->help.data() : nullptr;
}

int FindMyTabCopyLeader(const PageContext* context, int controlId) {
  const Content* content = ContentOf(context);
  MyTabContext* tab = Tab(context);
  if (!content || !tab) return 0;
  // The first placement of the id counts. For a control of two arranged groups that is the earlier
  // one, so with 1001, 1000 placed together 1000 gives 1001. An id that is not placed gives 0.
  for (size_t i = 0; i < content->placement.size(); ++i) {
    if (content->placement[i].id != controlId) continue;
    size_t first = i;
    while (first > 0 && ColumnOfLeader(tab->pArrangement, content->placement[first].id) < 0) --first;
    return content->placement[first].id;
  }
  return 0;
}

void ReinstallMyTabComboTips(HWND child, const PageContext* context) {
  Content* content = ContentOf(context);
  if (!child || !content || content->exchanged) return;
  // The tips are installed while the copies have their own procedures. A procedure set on a copy
  // in that time ends up behind MyTabControlProc after the second exchange and does not replace
  // it.
  ExchangeProcedures(content);
  InstallPageComboTips(child, context);
  ExchangeProcedures(content);
}
