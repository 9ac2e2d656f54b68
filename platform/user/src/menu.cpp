// Menus: menu objects, MENU and MENUEX templates read by LoadMenuW, the item functions, and
// TrackPopupMenu answered by the running script.
#include "managerlock.h"
#include "dialog_internal.h"
#include "winbase.h"

#include <cstring>
#include <map>
#include <memory>

namespace qxvu {

// Keeps menus as lists of items in one table and hands out their handles. Templates are parsed
// into the same structures that the insert functions build, and most item functions go through
// Locate to find the item they read or change. Sub-menus are menus of their own, tied to their
// parent only by the handle in an item. TrackPopupMenuEx shows nothing: it tells the owner, asks
// AnswerPopupMenu for an id, checks it and returns or posts it. The public functions hold the
// manager lock, because the table is shared between threads.
UINT AnswerPopupMenu(HMENU menu, HWND owner);  // script.cpp

namespace {

// When sub is set the item opens that menu, and command searches go into sub without comparing id.
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  std::u16string text;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
};

struct MenuData {
  std::vector<MenuItem> items;
  bool popup = false;
  UINT defaultItem = (UINT)-1;
};

// Owns the menus. The key is the address of the MenuData, which is also the HMENU, so Get can
// reject an unknown handle without dereferencing it.
std::map<uintptr_t, std::unique_ptr<MenuData>>& Menus() {
  static std::map<uintptr_t, std::unique_ptr<MenuData>> m;
  return m;
}

MenuData* Get(HMENU h) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
  if (it == Menus().end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

HMENU New(bool popup) {
  auto d = std::make_unique<MenuData>();
  d->popup = popup;
  HMENU h = reinterpret_cast<HMENU>(d.get());
  Menus()[reinterpret_cast<uintptr_t>(h)] = std::move(d);
  return h;
}

// Finds an item by command id (searching sub-menus) or by position.
MenuItem* Locate(HMENU h, UINT which, UINT flags, MenuData** owner = nullptr, size_t* index = nullptr) {
  // A position counts in h alone. A command id is searched depth first in item order, so the first
  // match wins, and owner and index then name the menu that really holds it, which may be a
  // sub-menu. The pointer goes into that menu's vector, so it must not be used after an insert or
  // erase there.
  MenuData* d = Get(h);
  if (!d) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (which >= d->items.size()) return nullptr;
    if (owner) *owner = d;
    if (index) *index = which;
    return &d->items[which];
  }
  for (size_t i = 0; i < d->items.size(); ++i) {
    MenuItem& it = d->items[i];
    if (!it.sub && it.id == which) {
      if (owner) *owner = d;
      if (index) *index = i;
      return &it;
    }
    if (it.sub) {
      if (MenuItem* deeper = Locate(it.sub, which, flags, owner, index)) return deeper;
    }
  }
  return nullptr;
}

// The meaning of id and text hangs on flags: with MF_POPUP id is the sub-menu's handle, and with
// MF_OWNERDRAW text is not read as a string but kept as the item's data.
MenuItem FromFlags(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem it;
  it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
  if (flags & MF_POPUP) it.sub = (HMENU)id;
  else it.id = (UINT)id;
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  if (flags & MF_OWNERDRAW) it.data = (ULONG_PTR)text;
  return it;
}

// Leaves p just after the terminating zero. False means the data ended before one was found.
// memcpy is used because p need not be aligned.
bool ReadString(const BYTE*& p, const BYTE* end, std::u16string* s) {
  s->clear();
  while (p + 2 <= end) {
    WORD c;
    std::memcpy(&c, p, 2);
    p += 2;
    if (!c) return true;
    s->push_back((char16_t)c);
  }
  return false;
}

bool ReadClassic(HMENU menu, const BYTE*& p, const BYTE* end, int depth) {
  // The depth limit bounds the recursion that nested template data can cause.
  if (depth > 32) return false;
  for (;;) {
    if (p + 2 > end) return false;
    WORD flags;
    std::memcpy(&flags, p, 2);
    p += 2;
    MenuItem it;
    // A popup entry has no id in the template: its text follows the flags at once, and then its
    // own items up to their MF_END.
    if (flags & MF_POPUP) {
      if (!ReadString(p, end, &it.text)) return false;
      it.sub = New(true);
      if (!ReadClassic(it.sub, p, end, depth + 1)) return false;
    } else {
      WORD id;
      if (p + 2 > end) return false;
      std::memcpy(&id, p, 2);
      p += 2;
      it.id = id;
      if (!ReadString(p, end, &it.text)) return false;
      if (!id && it.text.empty()) it.type = MFT_SEPARATOR;
    }
    // MF_HILITE is left out because it has the same value as MF_END, which here only marks the
    // last item of a level.
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    it.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_BITMAP);
    Get(menu)->items.push_back(it);
    if (flags & MF_END) return true;
  }
}

bool ReadExtended(HMENU menu, const BYTE*& p, const BYTE* base, const BYTE* end, int depth) {
  if (depth > 32) return false;
  for (;;) {
    if (p + 14 > end) return false;
    DWORD type, state, id;
    WORD res;
    std::memcpy(&type, p, 4);
    std::memcpy(&state, p + 4, 4);
    std::memcpy(&id, p + 8, 4);
    std::memcpy(&res, p + 12, 2);
    p += 14;
    MenuItem it;
    it.type = type;
    it.state = state;
    it.id = id;
    if (!ReadString(p, end, &it.text)) return false;
    // Items start on 4-byte boundaries counted from the template's start, not from the address. An
    // item at offset 8 with text "Cut" takes 14 + 8 bytes and ends at 30, so the next starts at
    // 32. Rounding may step past end; the size check on the next read catches that.
    p = base + (((size_t)(p - base) + 3) & ~size_t(3));
    if (res & 1) {
      if (p + 4 > end) return false;
      p += 4;  // help id
      it.sub = New(true);
      if (!ReadExtended(it.sub, p, base, end, depth + 1)) return false;
    }
    Get(menu)->items.push_back(it);
    if (res & 0x80) return true;
  }
}

}  // namespace

// Reads a menu template of at most size bytes; null when it is damaged.
HMENU ReadMenuTemplate(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  const BYTE* end = p + size;
  if (size < 4) return nullptr;
  WORD version, offset;
  std::memcpy(&version, p, 2);
  std::memcpy(&offset, p + 2, 2);
  HMENU menu = New(false);
  const BYTE* q;
  bool ok;
  if (version == 1) {
    q = p + 4 + offset;
    ok = q <= end && ReadExtended(menu, q, p, end, 0);
  } else {
    // offset counts from the end of the 4-byte header, so 0 means that the items follow it
    // directly.
    q = p + 4 + offset;
    ok = q <= end && ReadClassic(menu, q, end, 0);
  }
  if (!ok) {
    // DestroyMenu may set an error of its own, so ERROR_INVALID_DATA is set after it.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace qxvu

using namespace qxvu;

HMENU LoadMenuW(HINSTANCE inst, LPCWSTR name) { QXVU_LOCKED;
  HRSRC r = FindResourceW(inst, name, RT_MENU);
  if (!r) return nullptr;
  return ReadMenuTemplate(LockResource(LoadResource(inst, r)), SizeofResource(inst, r));
}

HMENU LoadMenuIndirectW(const void* t) { QXVU_LOCKED; return t ? ReadMenuTemplate(t, 1u << 20) : nullptr; }
HMENU CreateMenu() { QXVU_LOCKED; return New(false); }
HMENU CreatePopupMenu() { QXVU_LOCKED; return New(true); }

BOOL DestroyMenu(HMENU h) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d) return FALSE;
  // The handles are copied out because erase frees the item list. The menu leaves the table before
  // its sub-menus are destroyed, so a menu that is reached again through them is no longer found
  // and the recursion stops.
  std::vector<HMENU> subs;
  for (auto& it : d->items)
    if (it.sub) subs.push_back(it.sub);
  Menus().erase(reinterpret_cast<uintptr_t>(h));
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

BOOL InsertMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d) return FALSE;
  MenuItem it = FromFlags(flags, id, text);
  // The default is to append. A position inside the list inserts there, so 1 in a list of three
  // goes between the first and second items. A command id inserts before the item found, in
  // whichever sub-menu that is.
  size_t at = d->items.size();
  if (flags & MF_BYPOSITION) {
    if (pos < d->items.size()) at = pos;
  } else {
    MenuData* owner = nullptr;
    size_t index = 0;
    if (pos != (UINT)-1 && Locate(h, pos, MF_BYCOMMAND, &owner, &index)) {
      owner->items.insert(owner->items.begin() + (long)index, it);
      return TRUE;
    }
  }
  d->items.insert(d->items.begin() + (long)at, it);
  return TRUE;
}

BOOL AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) { QXVU_LOCKED;
  // As a position, (UINT)-1 lies past the end of the list, which InsertMenuW treats as append.
  return InsertMenuW(h, (UINT)-1, flags | MF_BYPOSITION, id, text);
}

BOOL InsertMenuItemW(HMENU h, UINT item, BOOL byPos, LPCMENUITEMINFOW mi) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d || !mi) return FALSE;
  MenuItem it;
  if (mi->fMask & MIIM_FTYPE) it.type = mi->fType;
  if (mi->fMask & MIIM_STATE) it.state = mi->fState;
  if (mi->fMask & MIIM_ID) it.id = mi->wID;
  if (mi->fMask & MIIM_SUBMENU) it.sub = mi->hSubMenu;
  if (mi->fMask & MIIM_DATA) it.data = mi->dwItemData;
  if ((mi->fMask & MIIM_STRING) && mi->dwTypeData) it.text = mi->dwTypeData;
  // A position past the end is cut to the item count and so appends; an id that is not found
  // appends to h as well.
  size_t at = byPos ? std::min<size_t>(item, d->items.size()) : d->items.size();
  if (!byPos) {
    MenuData* owner = nullptr;
    size_t index = 0;
    if (Locate(h, item, MF_BYCOMMAND, &owner, &index)) {
      owner->items.insert(owner->items.begin() + (long)index, it);
      return TRUE;
    }
  }
  d->items.insert(d->items.begin() + (long)at, it);
  return TRUE;
}

static BOOL Remove(HMENU h, UINT pos, UINT flags, bool destroySub) { QXVU_LOCKED;
  MenuData* owner = nullptr;
  size_t index = 0;
  MenuItem* it = Locate(h, pos, flags, &owner, &index);
  if (!it) return FALSE;
  // The erase destroys the item, so its sub-menu handle is read first. RemoveMenu leaves that
  // sub-menu in the table, and its handle stays usable.
  HMENU sub = it->sub;
  owner->items.erase(owner->items.begin() + (long)index);
  if (destroySub && sub) DestroyMenu(sub);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) { QXVU_LOCKED; return Remove(h, pos, flags, true); }
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) { QXVU_LOCKED; return Remove(h, pos, flags, false); }

BOOL ModifyMenuW(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCWSTR text) { QXVU_LOCKED;
  MenuItem* it = Locate(h, pos, flags);
  if (!it) return FALSE;
  *it = FromFlags(flags, id, text);
  return TRUE;
}

HMENU GetSubMenu(HMENU h, int pos) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d || pos < 0 || (size_t)pos >= d->items.size()) return nullptr;
  return d->items[pos].sub;
}

int GetMenuItemCount(HMENU h) { QXVU_LOCKED;
  MenuData* d = Get(h);
  return d ? (int)d->items.size() : -1;
}

UINT GetMenuItemID(HMENU h, int pos) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d || pos < 0 || (size_t)pos >= d->items.size() || d->items[pos].sub) return (UINT)-1;
  return d->items[pos].id;
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) { QXVU_LOCKED;
  MenuItem* it = Locate(h, id, flags);
  if (!it) return (UINT)-1;
  UINT r = it->state | it->type;
  // The sub-menu's item count goes above the low byte: three items add 0x300 to the flags.
  if (it->sub) r |= MF_POPUP | ((UINT)GetMenuItemCount(it->sub) << 8);
  return r;
}

int GetMenuStringW(HMENU h, UINT id, LPWSTR buf, int cch, UINT flags) { QXVU_LOCKED;
  MenuItem* it = Locate(h, id, flags);
  if (!it) return 0;
  if (!buf || cch <= 0) return (int)it->text.size();
  return (int)CopyTextOut(it->text, (WPARAM)cch, (LPARAM)buf);
}

BOOL GetMenuItemInfoW(HMENU h, UINT item, BOOL byPos, LPMENUITEMINFOW mi) { QXVU_LOCKED;
  MenuItem* it = Locate(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mi) return FALSE;
  if (mi->fMask & MIIM_FTYPE) mi->fType = it->type;
  if (mi->fMask & MIIM_STATE) mi->fState = it->state;
  if (mi->fMask & MIIM_ID) mi->wID = it->id;
  if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = it->sub;
  if (mi->fMask & MIIM_DATA) mi->dwItemData = it->data;
  // cch comes back as the full text length without the zero, even when the copy was cut or no
  // buffer was given, so a caller can ask for the length first.
  if (mi->fMask & MIIM_STRING) {
    if (mi->dwTypeData && mi->cch) CopyTextOut(it->text, mi->cch, (LPARAM)mi->dwTypeData);
    mi->cch = (UINT)it->text.size();
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU h, UINT item, BOOL byPos, LPCMENUITEMINFOW mi) { QXVU_LOCKED;
  MenuItem* it = Locate(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mi) return FALSE;
  if (mi->fMask & MIIM_FTYPE) it->type = mi->fType;
  if (mi->fMask & MIIM_STATE) it->state = mi->fState;
  if (mi->fMask & MIIM_ID) it->id = mi->wID;
  if (mi->fMask & MIIM_SUBMENU) it->sub = mi->hSubMenu;
  if (mi->fMask & MIIM_DATA) it->data = mi->dwItemData;
  if ((mi->fMask & MIIM_STRING) && mi->dwTypeData) it->text = mi->dwTypeData;
  return TRUE;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT enable) { QXVU_LOCKED;
  // enable carries both the lookup mode and the new state, so each is masked out. MF_ENABLED is 0
  // and clears both bits; the return value is the old pair, or -1 when there is no such item.
  MenuItem* it = Locate(h, id, enable & MF_BYPOSITION);
  if (!it) return (BOOL)-1;
  UINT old = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return (BOOL)old;
}

DWORD CheckMenuItem(HMENU h, UINT id, UINT check) { QXVU_LOCKED;
  MenuItem* it = Locate(h, id, check & MF_BYPOSITION);
  if (!it) return (DWORD)-1;
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) { QXVU_LOCKED;
  bool found = false;
  for (UINT i = first; i <= last; ++i) {
    MenuItem* it = Locate(h, i, flags);
    // Gaps in the range are skipped; the result is true when at least one item was found.
    if (!it) continue;
    found = true;
    if (i == check) it->state |= MF_CHECKED;
    else it->state &= ~MF_CHECKED;
  }
  return found;
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPos) { QXVU_LOCKED;
  MenuData* d = Get(h);
  if (!d) return FALSE;
  // The old default is cleared first, so it is gone even when the new item is not found. An item
  // of -1 only clears.
  for (auto& it : d->items) it.state &= ~MF_DEFAULT;
  if (item == (UINT)-1) return TRUE;
  MenuItem* it = Locate(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it) return FALSE;
  it->state |= MF_DEFAULT;
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU h, UINT flags, int, int, HWND owner, void*) { QXVU_LOCKED;
  if (!Get(h)) return FALSE;
  // The owner hears of the popup before the answer is taken, so it can still enable, check or add
  // items. Its handler may also destroy the window, hence the second Find before posting. An id of
  // 0 means no choice: it is returned under TPM_RETURNCMD, and otherwise nothing is posted and the
  // result is still TRUE.
  if (owner && Find(owner) && !(flags & TPM_NONOTIFY)) {
    SendMessageW(owner, WM_INITMENUPOPUP, (WPARAM)h, 0);
  }
  UINT id = AnswerPopupMenu(h, owner);
  if (id) {
    MenuItem* it = Locate(h, id, MF_BYCOMMAND);
    if (!it || (it->state & (MF_GRAYED | MF_DISABLED))) id = 0;  // a greyed item cannot be chosen
  }
  if (flags & TPM_RETURNCMD) return (BOOL)id;
  if (id && owner && Find(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) { QXVU_LOCKED;
  return TrackPopupMenuEx(h, flags, x, y, owner, nullptr);
}

HMENU GetMenu(HWND h) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  // The id field of a window without WS_CHILD holds its menu handle; child windows get null here
  // and are refused by SetMenu.
  return w && !(w->style & WS_CHILD) ? (HMENU)w->id : nullptr;
}

BOOL SetMenu(HWND h, HMENU menu) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  w->id = (LONG_PTR)menu;
  return TRUE;
}
