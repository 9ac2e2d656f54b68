// The page and My Tab templates of QXVLIBWS against the controls the pages name (a table kept
// beside this test), the geometry My Tab relies on when it copies groups of controls, the My Tab
// menu, and the Basic page as qxvui draws it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_internal.h"
#include "qxvroot.h"
#include "qxvtesttool.h"
#include "windows.h"
#include "wingdi.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

HMODULE Templates() {
  static HMODULE lib = LoadLibraryW(u"QXVLIBWS.DLL");
  return lib;
}

struct Expected {
  DWORD id;
  std::string kind;
  DWORD buddy;
};

// The rows of page_controls.txt by template.
std::map<int, std::vector<Expected>> ExpectedControls() {
  std::map<int, std::vector<Expected>> out;
  std::ifstream in(std::string(QXV_LIBWS_FIXTURES) + "/page_controls.txt");
  std::vector<int> section;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section.clear();
      std::istringstream ids(line.substr(1, line.find(']') - 1));
      for (int t; ids >> t;) section.push_back(t);
      continue;
    }
    std::istringstream row(line);
    Expected e{0, "", 0};
    row >> e.id >> e.kind >> e.buddy;
    for (int t : section) out[t].push_back(e);
  }
  return out;
}

bool Parse(int id, qxvu::DialogTemplate* t) {
  HRSRC r = FindResourceW(Templates(), MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!r) return false;
  std::string why;
  return qxvu::ParseDialogTemplate(LockResource(LoadResource(Templates(), r)), SizeofResource(Templates(), r), t, &why);
}

bool ClassIs(const qxvu::DialogItem& it, WORD atom, const char16_t* name) {
  if (it.cls.isId) return it.cls.id == atom;
  return _wcsicmp(it.cls.name.c_str(), name) == 0;
}

// Whether the item is of the kind the table names; why says what it is instead.
bool KindMatches(const qxvu::DialogItem& it, const std::string& kind) {
  const DWORD s = it.style, button = s & BS_TYPEMASK;
  const bool isButton = ClassIs(it, 0x80, u"Button"), isEdit = ClassIs(it, 0x81, u"Edit"),
             isStatic = ClassIs(it, 0x82, u"Static"), isList = ClassIs(it, 0x83, u"ListBox"),
             isCombo = ClassIs(it, 0x85, u"ComboBox");
  const bool dropList = isCombo && (s & 3) == CBS_DROPDOWNLIST;
  const bool comboOwnerDraw = s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
  if (kind == "button") return isButton && (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON || button == BS_OWNERDRAW);
  if (kind == "check")
    return isButton && (button == BS_CHECKBOX || button == BS_AUTOCHECKBOX || button == BS_3STATE || button == BS_AUTO3STATE);
  if (kind == "radio") return isButton && (button == BS_RADIOBUTTON || button == BS_AUTORADIOBUTTON);
  if (kind == "group") return isButton && button == BS_GROUPBOX;
  if (kind == "static") return isStatic;
  if (kind == "picture") return isStatic && (s & SS_TYPEMASK) == SS_OWNERDRAW;
  if (kind == "text") return isStatic || (isEdit && (s & ES_READONLY));
  if (kind == "edit") return isEdit && !(s & (ES_PASSWORD | ES_READONLY));
  if (kind == "password") return isEdit && (s & ES_PASSWORD);
  if (kind == "multiline") return isEdit && (s & ES_MULTILINE);
  if (kind == "combo") return dropList;
  if (kind == "combo-od") return dropList && comboOwnerDraw;
  if (kind == "combo-edit") return isCombo && (s & 3) == CBS_DROPDOWN;
  if (kind == "listbox") return isList;
  if (kind == "listbox-od") return isList && (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
  if (kind == "listbox-tabs") return isList && (s & LBS_USETABSTOPS);
  if (kind == "listview") return ClassIs(it, 0, u"SysListView32") && (s & LVS_TYPEMASK) == LVS_REPORT;
  if (kind == "tab") return ClassIs(it, 0, u"SysTabControl32");
  if (kind == "updown") return ClassIs(it, 0, u"msctls_updown32") && (s & UDS_AUTOBUDDY);
  if (kind == "scrollbar") return ClassIs(it, 0x84, u"ScrollBar");
  if (kind == "progress") return ClassIs(it, 0, u"msctls_progress32");
  return kind == "any";
}

TEST(PageTemplates, EachTemplateHoldsTheControlsItsPageNames) {
  ASSERT_NE(Templates(), nullptr);
  std::map<int, std::vector<Expected>> expected = ExpectedControls();
  ASSERT_EQ(expected.size(), 17u) << "the table is read whole";
  for (const auto& [id, rows] : expected) {
    SCOPED_TRACE("template " + std::to_string(id));
    qxvu::DialogTemplate t;
    ASSERT_TRUE(Parse(id, &t));
    // My Tab reads the pages item by item as classic templates.
    EXPECT_FALSE(t.extended);
    std::map<DWORD, size_t> at;
    for (size_t i = 0; i < t.items.size(); ++i) {
      DWORD cid = t.items[i].id & 0xFFFF;
      if (cid == 0xFFFF) continue;
      EXPECT_TRUE(at.emplace(cid, i).second) << "control " << cid << " twice";
    }
    for (const Expected& e : rows) {
      auto found = at.find(e.id);
      if (found == at.end()) {
        ADD_FAILURE() << "no control " << e.id;
        continue;
      }
      const qxvu::DialogItem& it = t.items[found->second];
      EXPECT_TRUE(KindMatches(it, e.kind)) << "control " << e.id << " is not a " << e.kind << " (style 0x" << std::hex
                                           << it.style << ")";
      if (e.kind == "updown") {
        // The buddy is the item just before the up-down control.
        ASSERT_GT(found->second, 0u);
        EXPECT_EQ(t.items[found->second - 1].id, e.buddy) << "buddy of " << e.id;
      }
    }
  }
}

struct Adjust {
  int dx = 0, dy = 0;
};

TEST(PageTemplates, MyTabGroupsFitAColumnWithTheirLeaderAtTheTopLeft) {
  std::ifstream in(std::string(QXV_LIBWS_FIXTURES) + "/mytab_groups.txt");
  std::vector<std::pair<int, std::vector<DWORD>>> groups;
  std::map<DWORD, Adjust> leaders, offsets;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::string what;
    if (!(row >> what) || what[0] == '#') continue;
    if (what == "group") {
      int page;
      row >> page;
      std::vector<DWORD> ids;
      for (DWORD i; row >> i;) ids.push_back(i);
      groups.push_back({page, ids});
    } else {
      DWORD id;
      Adjust a;
      row >> id >> a.dx >> a.dy;
      if (what == "leader") leaders[id] = a;
      else if (what == "offset") offsets[id] = a;
    }
  }
  ASSERT_EQ(groups.size(), 79u);
  const int columnWidth = 132 - 17;  // right limit less origin of the left column
  std::map<int, qxvu::DialogTemplate> pages;
  for (const auto& [page, ids] : groups) {
    if (!pages.count(page)) {
      ASSERT_TRUE(Parse(page, &pages[page])) << page;
    }
    const qxvu::DialogTemplate& t = pages[page];
    auto item = [&](DWORD id) -> const qxvu::DialogItem* {
      for (const auto& it : t.items)
        if (it.id == id) return &it;
      return nullptr;
    };
    const qxvu::DialogItem* lead = item(ids[0]);
    ASSERT_NE(lead, nullptr) << "leader " << ids[0] << " of page " << page;
    Adjust la = leaders.count(ids[0]) ? leaders[ids[0]] : Adjust{};
    for (DWORD id : ids) {
      const qxvu::DialogItem* m = item(id);
      ASSERT_NE(m, nullptr) << id << " of the group of " << ids[0];
      Adjust off = offsets.count(id) ? offsets[id] : Adjust{};
      int x = m->x - lead->x + off.dx + (la.dx > 0 ? la.dx : 0), y = m->y - lead->y + off.dy + la.dy;
      // Copies are placed relative to the leader from the column origin; the group starts four
      // units below the previous one, and a copy is clipped at the column's right limit.
      EXPECT_GE(y, -4) << id << " lies above its leader " << ids[0];
      if (la.dx == -1) continue;  // a right-aligned group is placed from the column's right edge
      EXPECT_GE(x, 0) << id << " lies left of its leader " << ids[0];
      EXPECT_LE(x + m->cx, columnWidth) << id << " of the group of " << ids[0] << " is clipped";
    }
  }
}

TEST(PageTemplates, RowsThatMoveUpLieBelowTheRowsTheyReplace) {
  // Other page: without e-mail notification the rows below it move up by the distance from
  // the e-mail check box (and its icon) to the next row.
  qxvu::DialogTemplate other, cover;
  ASSERT_TRUE(Parse(206, &other));
  ASSERT_TRUE(Parse(203, &cover));
  auto at = [](const qxvu::DialogTemplate& t, DWORD id) {
    for (const auto& it : t.items)
      if (it.id == id) return it;
    ADD_FAILURE() << "no control " << id;
    return qxvu::DialogItem{};
  };
  const int rowShift = at(other, 2527).y - at(other, 1218).y;
  const int iconShift = at(other, 2528).y - at(other, 2501).y;
  EXPECT_GT(rowShift, 0);
  EXPECT_EQ(rowShift, iconShift) << "rows and icons move up together";
  EXPECT_GT(at(other, 1880).y, at(other, 1218).y);
  EXPECT_LT(at(other, 1880).y, at(other, 2527).y) << "the address edit lies in the rows that close";
  for (DWORD id : {2527u, 2592u, 2597u, 2598u}) EXPECT_GE(at(other, id).y - rowShift, at(other, 1218).y) << id;
  // Cover Page page: the interleave tray row moves up into the mode combo's row.
  for (DWORD id : {1155u, 1321u, 1322u}) EXPECT_GT(at(cover, id).y, at(cover, 1320).y) << id;
}

TEST(PageTemplates, MyTabMenuHasHelpThenTheMyTabSubmenu) {
  HMENU menu = LoadMenuW(Templates(), MAKEINTRESOURCEW(900));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuItemID(popup, 0), 901u);
  MENUITEMINFOW sep{};
  sep.cbSize = sizeof sep;
  sep.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(popup, 1, TRUE, &sep));
  EXPECT_TRUE(sep.fType & MFT_SEPARATOR);
  HMENU mytab = GetSubMenu(popup, 2);
  ASSERT_NE(mytab, nullptr);
  ASSERT_EQ(GetMenuItemCount(mytab), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(mytab, i), (UINT)(902 + i)) << i;
  // The page takes out help and its separator on newer systems, and moving and deleting on a
  // page that is not hosted, by command from the first submenu.
  EXPECT_TRUE(DeleteMenu(popup, 1, MF_BYPOSITION));
  EXPECT_TRUE(DeleteMenu(popup, 901, MF_BYCOMMAND));
  for (UINT id : {904u, 905u, 906u}) EXPECT_TRUE(DeleteMenu(popup, id, MF_BYCOMMAND)) << id;
  EXPECT_EQ(GetMenuItemCount(popup), 1);
  EXPECT_EQ(GetMenuItemCount(mytab), 2);
  DestroyMenu(menu);
}

TEST(PageTemplates, MyTabIconsLoadWithImageAndMaskOfOneSize) {
  const struct {
    int id, size;
  } icons[] = {{920, 32}, {921, 16}, {922, 16}, {923, 16}, {925, 16}, {926, 16}, {927, 16}};
  for (const auto& c : icons) {
    HICON icon = (HICON)LoadImageW(Templates(), MAKEINTRESOURCEW(c.id), IMAGE_ICON, c.size, c.size, 0);
    ASSERT_NE(icon, nullptr) << c.id;
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii)) << c.id;
    BITMAP colour{}, mask{};
    ASSERT_TRUE(GetObjectW(ii.hbmColor, sizeof colour, &colour));
    ASSERT_TRUE(GetObjectW(ii.hbmMask, sizeof mask, &mask));
    EXPECT_EQ(colour.bmWidth, c.size) << c.id;
    EXPECT_EQ(colour.bmHeight, c.size) << c.id;
    EXPECT_EQ(mask.bmWidth, colour.bmWidth) << c.id;
    EXPECT_EQ(mask.bmHeight, colour.bmHeight) << c.id;
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
  }
}

// The Basic page as qxvui draws it, read back by another reader, probed where the template puts
// the Default button and the collate check box (ticked by the script) and on the bare face.
TEST(PageTemplates, QxvUiDrawsTheBasicPage) {
  std::string script = QxvRootDir() + "/probe200.txt", png = QxvRootDir() + "/probe200.png",
              pnm = QxvRootDir() + "/probe200.pnm";
  std::ofstream(script) << "dialog 200\n  click 1014\n  key 27\n";
  ToolRun r = RunTool("qxvui", "template 200 --script " + script + " --png " + png);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 1014 Button \"Collate\" checked enabled\n"), std::string::npos) << r.out;
  // Where the controls lie in pixels: the same template created here.
  HWND host = CreateWindowExW(0, u"Static", u"host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateDialogParamW(Templates(), MAKEINTRESOURCEW(200), host,
                                 [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  ASSERT_NE(page, nullptr);
  auto rectOf = [&](int id) {
    RECT rc{};
    GetWindowRect(GetDlgItem(page, id), &rc);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  };
  RECT client, def = rectOf(1032), collate = rectOf(1014);
  GetClientRect(page, &client);
  DestroyWindow(page);
  DestroyWindow(host);
  // The picture has the page's size; mutool reads it back at that size.
  std::ifstream header(png, std::ios::binary);
  unsigned char ihdr[24] = {};
  header.read(reinterpret_cast<char*>(ihdr), sizeof ihdr);
  EXPECT_EQ((ihdr[16] << 24 | ihdr[17] << 16 | ihdr[18] << 8 | ihdr[19]), client.right);
  EXPECT_EQ((ihdr[20] << 24 | ihdr[21] << 16 | ihdr[22] << 8 | ihdr[23]), client.bottom);
  ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -w " + std::to_string(client.right) + " -h " +
                             std::to_string(client.bottom) + " -o " + pnm + " " + png + " 2>&1");
  ASSERT_EQ(m.code, 0) << m.out;
  std::ifstream in(pnm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), (std::streamsize)rgb.size());
  ASSERT_EQ(w, client.right);
  ASSERT_EQ(h, client.bottom);
  auto dark = [&](const RECT& rc) {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) {
        const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
        n += p[0] + p[1] + p[2] < 200;
      }
    return n;
  };
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  const unsigned char* corner = &rgb[((size_t)(h - 2) * w + (w - 2)) * 3];
  EXPECT_EQ(RGB(corner[0], corner[1], corner[2]), face) << "the bare face in the bottom right corner";
  EXPECT_GT(dark(def), 20) << "the Default button's frame and caption";
  RECT box = collate;
  box.right = box.left + (box.bottom - box.top);  // the check box square with its mark
  EXPECT_GT(dark(box), 6) << "the ticked collate box";
  std::remove(script.c_str());
  std::remove(png.c_str());
  std::remove(pnm.c_str());
}

}  // namespace
