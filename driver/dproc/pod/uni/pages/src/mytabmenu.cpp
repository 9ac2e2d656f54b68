// The My Tab context menu of a control: add its group to a column, move it, remove it.
#include <algorithm>
#include <vector>

#include "dispstrings.h"
#include "dlgsystem.h"
#include "modules.h"
#include "mytabhosting.h"
#include "mytabpage.h"
#include "mytabservices.h"
#include "mytabstorage.h"
#include "winuser.h"

namespace {

// A right-click becomes an edit of the arrangement, an array of group leader ids: the left column,
// -1, the right column, 0. TrackMyTabContextMenu finds the leader of the clicked group, shows the
// menu and hands the choice to ApplyMyTabMenuCommand, which splits the array into two vectors,
// edits them and joins them again. A changed arrangement is saved and flagged in the tab's
// context; the rebuild is left to the window's code.
constexpr int kHelp = 901, kAddLeft = 902, kAddRight = 903, kUp = 904, kDown = 905, kDelete = 906;
constexpr int kMenu = 900;
// Has to stay the same bit as kFlagRebuild of the page, which reads it from the same nFlags.
constexpr int kRebuildFlag = 1;

struct MenuText {
  UINT item;
  UINT flags;  // MF_BYPOSITION or MF_BYCOMMAND
  const char* key;
};
// The positions count the menu as loaded, so the texts are set before items are deleted.
constexpr MenuText kTexts[] = {{0, MF_BYPOSITION, "MRM_Help"},      {2, MF_BYPOSITION, "MRM_MyTab"},
                               {kAddLeft, MF_BYCOMMAND, "MRM_AddLeft"}, {kAddRight, MF_BYCOMMAND, "MRM_AddRight"},
                               {kUp, MF_BYCOMMAND, "MRM_Up"},          {kDown, MF_BYCOMMAND, "MRM_Down"},
                               {kDelete, MF_BYCOMMAND, "MRM_Delete"}};

// The arrangement as two columns.
void Split(const int32_t* arrangement, int room, std::vector<int32_t> columns[2]) {
  int column = 0;
  // Ends at 0 or after room entries, whichever comes first. 5, 7, -1, 9, 0 gives {5, 7} and {9}.
  for (int i = 0; i < room && arrangement[i]; ++i) {
    if (arrangement[i] == -1) {
      column = 1;
      continue;
    }
    columns[column].push_back(arrangement[i]);
  }
}

bool Join(const std::vector<int32_t> columns[2], int32_t* arrangement, int room) {
  // Tested before the first write, so a refusal leaves the array untouched. The 2 is for -1 and 0:
  // three ids need five entries.
  if (static_cast<int>(columns[0].size() + columns[1].size()) + 2 > room) return false;
  int at = 0;
  for (int32_t id : columns[0]) arrangement[at++] = id;
  arrangement[at++] = -1;
  for (int32_t id : columns[1]) arrangement[at++] = id;
  arrangement[at] = 0;
  return true;
}

void SetMenuText(HMENU menu, const MenuText& row) {
  const DispStringRow* found = FindDispStringRow(g_Disp_MyTab_Right_Menu, row.key);
  if (!found || !found->text[0]) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPWSTR>(found->text);
  SetMenuItemInfoW(menu, row.item, row.flags == MF_BYPOSITION, &info);
}

}  // namespace

// True means the array was rewritten. Commands that would change nothing return false, as does 0,
// the result of a dismissed menu, so the caller saves only real changes.
bool ApplyMyTabMenuCommand(int32_t* arrangement, int room, int leader, int command) {
  if (!arrangement || room < 2 || leader <= 0) return false;
  std::vector<int32_t> columns[2];
  Split(arrangement, room, columns);
  int column = -1;
  size_t index = 0;
  for (int c = 0; c < 2 && column < 0; ++c) {
    const auto at = std::find(columns[c].begin(), columns[c].end(), leader);
    if (at != columns[c].end()) column = c, index = static_cast<size_t>(at - columns[c].begin());
  }
  switch (command) {
    case kAddLeft:
    case kAddRight: {
      const int target = command == kAddLeft ? 0 : 1;
      if (column == target) return false;
      // Taken out of the other column first, so the leader does not stand in both. Adding 7 to the
      // left of {5} and {7, 9} gives {5, 7} and {9}.
      if (column >= 0) columns[column].erase(columns[column].begin() + static_cast<long>(index));
      columns[target].push_back(leader);
      break;
    }
    case kUp:
      if (column < 0 || index == 0) return false;
      std::swap(columns[column][index], columns[column][index - 1]);
      break;
    case kDown:
      if (column < 0 || index + 1 >= columns[column].size()) return false;
      std::swap(columns[column][index], columns[column][index + 1]);
      break;
    case kDelete:
      if (column < 0) return false;
      columns[column].erase(columns[column].begin() + static_cast<long>(index));
      break;
    default: return false;
  }
  return Join(columns, arrangement, room);
}

// Returns 0 when no menu was shown, which lets the caller offer help instead, and 1 once it was
// shown, even if it was dismissed.
int TrackMyTabContextMenu(HWND window, HWND clicked, LPARAM point) {
  const PageContext* context = GetPagePropSheetPage(window);
  MyTabContext* tab = GetMyTabContext(window, context);
  if (!tab || !tab->pAvailableList || !clicked) return 0;
  if (!CanArrangeMyTab(context)) return 0;
  const bool hosted = IsPageHostedOnMyTab(context) != FALSE;
  const int id = GetDlgCtrlID(clicked);
  // The clicked control's group: on My Tab through the copies, on a page through the page's list.
  int leader = hosted ? FindMyTabCopyLeader(context, id) : 0;
  if (!leader) {
    for (const HostedPageRow* row = HostedPageTable(); row->templateId && !leader; ++row)
      leader = GetMyTabGroupLeader(row->templateId, id);
  }
  if (!leader || !IsMyTabLeaderOffered(static_cast<const int32_t*>(tab->pAvailableList), leader)) return 0;
  HMENU loaded = LoadMenuW(GetDlgResInst(), MAKEINTRESOURCEW(kMenu));
  HMENU menu = loaded ? GetSubMenu(loaded, 0) : nullptr;
  if (!menu) {
    if (loaded) DestroyMenu(loaded);
    return 0;
  }
  for (const MenuText& row : kTexts) SetMenuText(menu, row);
  if (IsVistaOrLater()) {
    // Deleted by position first, while the positions are still those of the template.
    DeleteMenu(menu, 1, MF_BYPOSITION);
    DeleteMenu(menu, kHelp, MF_BYCOMMAND);
  }
  if (!hosted)
    for (int item : {kUp, kDown, kDelete}) DeleteMenu(menu, static_cast<UINT>(item), MF_BYCOMMAND);
  int x = static_cast<SHORT>(LOWORD(point)), y = static_cast<SHORT>(HIWORD(point));
  // The keyboard menu key sends -1 for the point; the menu then opens at the middle of the
  // control.
  if (point == static_cast<LPARAM>(-1) || (x == -1 && y == -1)) {
    RECT r{};
    GetWindowRect(clicked, &r);
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
  }
  const int command = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, window, nullptr));
  DestroyMenu(loaded);
  if (command == kHelp) {
    // The help command is passed on as the WM_HELP that F1 would send, so the window's own help
    // tables answer it.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = clicked;
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  } else if (ApplyMyTabMenuCommand(tab->pArrangement, tab->nArrangementRoom, leader, command)) {
    SaveMyTabArrangement(context);
    tab->nFlags |= kRebuildFlag;
  }
  return 1;
}
