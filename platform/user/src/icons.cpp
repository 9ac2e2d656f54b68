// Icons, cursors and bitmaps from resources: LoadIconW, LoadCursorW, LoadBitmapW, LoadImageW,
// and the icon objects (an image bitmap and a mask bitmap) behind HICON and HCURSOR.
#include "managerlock.h"
#include "paint_internal.h"
#include "qxvroot.h"
#include "resfile.h"
#include "wingdi.h"
#include "winbase.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace qxvu {
namespace {

// Loads icons, cursors and bitmaps from a module's resources and keeps the icon objects behind
// their handles. A handle is the address of its IconData, which the map in Icons owns. LoadIconW
// and LoadCursorW look in SharedIcons first, so a repeated load gives the same handle; on a miss
// they go to FromGroup, or to System when no module is given, and remember the result. Shared
// objects outlast DestroyIcon, while those from CreateIconIndirect and CopyIcon are freed by it.
// The public functions call one another with QXVU_LOCKED already in force, so it has to tolerate
// nesting.
struct IconData {
  // Null for an icon made from a mask alone and for a system cursor, so code that copies it tests
  // it first.
  HBITMAP colour = nullptr;
  HBITMAP mask = nullptr;
  int w = 32, h = 32;
  BOOL fIcon = TRUE;
  DWORD hotX = 0, hotY = 0;
  // Set on objects that SharedIcons hands out again; DestroyIcon reports success for them but
  // leaves them in place.
  bool shared = false;
  WORD systemId = 0;
};

// The objects are held by pointer so that their addresses, which serve as handles, stay fixed
// while the map grows.
std::map<uintptr_t, std::unique_ptr<IconData>>& Icons() {
  static std::map<uintptr_t, std::unique_ptr<IconData>> m;
  return m;
}

// The handle is looked up as a number and not dereferenced, so null or a value missing from the
// map gives nullptr.
IconData* Get(HICON h) {
  auto it = Icons().find(reinterpret_cast<uintptr_t>(h));
  return it == Icons().end() ? nullptr : it->second.get();
}

HICON Keep(std::unique_ptr<IconData> d) {
  // Read before the move below, which leaves d empty.
  HICON h = reinterpret_cast<HICON>(d.get());
  Icons()[reinterpret_cast<uintptr_t>(h)] = std::move(d);
  return h;
}

// Keyed by module and name. System pictures use module 0 with keys such as "icon/32513", and
// modules use the text from Key.
std::map<std::pair<uintptr_t, std::u16string>, HICON>& SharedIcons() {
  static std::map<std::pair<uintptr_t, std::u16string>, HICON> m;
  return m;
}

// Builds "type/name", with integer ids written as "#n": icon group 5 gives "#14/#5". Having the
// type in the key keeps an icon and a cursor of the same name apart. String names go in unchanged,
// so two spellings that differ in case make two entries.
std::u16string Key(LPCWSTR name, LPCWSTR type) {
  std::u16string k = IS_INTRESOURCE(type) ? u"#" + Utf8ToUtf16(std::to_string((uintptr_t)type)) : type;
  k += u"/";
  k += IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string((uintptr_t)name)) : name;
  return k;
}

// Gives a pointer into the module's own resource data, so there is nothing for the caller to free.
// When the resource is not found, size is left untouched.
const BYTE* Resource(HINSTANCE inst, LPCWSTR name, LPCWSTR type, DWORD* size) {
  HRSRC r = FindResourceW(inst, name, type);
  if (!r) return nullptr;
  *size = SizeofResource(inst, r);
  return static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
}

// Picks the entry of an icon or cursor group closest to the wanted size, then the deepest.
HICON FromGroup(HINSTANCE inst, LPCWSTR name, bool cursor, int cx, int cy) {
  DWORD size = 0;
  const BYTE* dir = Resource(inst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, &size);
  if (!dir) return nullptr;
  // The count sits at offset 4 of a 6-byte header, so the header must be complete before it is
  // read.
  if (size < 6) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  WORD count;
  std::memcpy(&count, dir + 4, 2);
  // Entries are 14 bytes each: a group of 3 needs 6 + 3 * 14 = 48 bytes. This check covers the
  // reads in the loop below.
  if (size < 6 + (size_t)count * 14) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int best = -1;
  long bestScore = 0;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = dir + 6 + i * 14;
    int w, h;
    WORD bits;
    if (cursor) {
      WORD ww, hh;
      std::memcpy(&ww, e, 2);
      std::memcpy(&hh, e + 2, 2);
      // A cursor entry's height covers the image and the mask below it, so 64 means a cursor 32
      // high.
      w = ww, h = hh / 2;
    } else {
      // The size is stored in one byte, where 0 stands for 256.
      w = e[0] ? e[0] : 256;
      h = e[1] ? e[1] : 256;
    }
    std::memcpy(&bits, e + 6, 2);
    // The lowest score wins. For a wanted 32 x 32, an entry of that size scores -32 at 32 bits and
    // -8 at 8 bits, while 48 x 48 at 32 bits scores 31968. One pixel of difference costs 1000, so
    // ordinary depths decide only between equally close sizes.
    long score = (long)std::abs(w - cx) * 1000 + (long)std::abs(h - cy) * 1000 - bits;
    // The strict comparison keeps the earlier of two equal entries.
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) return nullptr;
  WORD id;
  // The last two bytes of an entry, at offset 12, are the id of the resource that holds the image.
  std::memcpy(&id, dir + 6 + best * 14 + 12, 2);
  DWORD isize = 0;
  const BYTE* img = Resource(inst, MAKEINTRESOURCEW(id), cursor ? RT_CURSOR : RT_ICON, &isize);
  if (!img) return nullptr;
  auto d = std::make_unique<IconData>();
  d->fIcon = !cursor;
  if (cursor) {
    // Cursor data begins with the hotspot as two WORDs; they are skipped below so that the image
    // header comes first, as in an icon.
    if (isize < 4) return nullptr;
    WORD hx, hy;
    std::memcpy(&hx, img, 2);
    std::memcpy(&hy, img + 2, 2);
    d->hotX = hx, d->hotY = hy;
    img += 4, isize -= 4;
  } else {
    d->hotX = cx / 2, d->hotY = cy / 2;
  }
  IconBitmapsFromImage(img, isize, &d->colour, &d->mask, &d->w, &d->h);
  return Keep(std::move(d));
}

// The picture of a system icon, 32 x 32, as an icon image (a 32-bit image over its AND mask):
// 32513 a red disc with a white cross, 32514 a blue disc with a white question mark, 32515 a
// yellow triangle with a black exclamation mark, 32516 a blue disc with a white "i", the others
// a window with a blue caption.
std::vector<BYTE> SystemIconImage(WORD id) {
  constexpr int n = 32;
  // The centre is 15.5 because the middle of 32 pixels falls between 15 and 16. At x = 15, row 1
  // is inside (210.5 against 225) and row 0 is outside (240.5).
  auto disc = [](int x, int y) { return (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.0 * 15.0; };
  // Gives the colour as 0xRRGGBB for a pixel counted from the top left. A break from the switch
  // means the pixel lies outside the shape and is transparent.
  auto colourAt = [&](int x, int y, bool* opaque) -> uint32_t {
    *opaque = true;
    const uint32_t white = 0xFFFFFF, black = 0x000000, red = 0xD02020, blue = 0x2060D0, yellow = 0xF0C000;
    switch (id) {
      case 32513:
        if (!disc(x, y)) break;
        // The cross is the two diagonals x = y and x + y = 31, each widened by 2 and cut to
        // columns 8 to 23.
        return (std::abs(x - y) <= 2 || std::abs(x + y - 31) <= 2) && x > 7 && x < 24 ? white : red;
      case 32514:
        if (!disc(x, y)) break;
        if ((y >= 7 && y <= 9 && x >= 11 && x <= 20) || (x >= 19 && x <= 21 && y >= 8 && y <= 14) ||
            (y >= 14 && y <= 16 && x >= 14 && x <= 20) || (x >= 14 && x <= 16 && y >= 15 && y <= 19) ||
            (x >= 14 && x <= 16 && y >= 22 && y <= 24))
          return white;
        return blue;
      case 32515: {
        // Row 1 gives half = 0, columns 15 to 16; row 30 gives half = 15, columns 0 to 31.
        const int half = y * 15 / 30;  // the triangle widens downward from the apex
        if (y < 1 || y > 30 || x < 15 - half || x > 16 + half) break;
        if ((x >= 14 && x <= 17 && y >= 9 && y <= 21) || (x >= 14 && x <= 17 && y >= 24 && y <= 27)) return black;
        return x == 15 - half || x == 16 + half || y == 30 ? black : yellow;
      }
      case 32516:
        if (!disc(x, y)) break;
        return (x >= 14 && x <= 17 && ((y >= 6 && y <= 9) || (y >= 12 && y <= 25))) ? white : blue;
      default:
        if (x < 2 || x > 29 || y < 4 || y > 27) break;
        if (x == 2 || x == 29 || y == 4 || y == 27) return black;
        return y < 10 ? blue : white;
    }
    *opaque = false;
    // Transparent pixels need colour 0 as well as their mask bit, so that combining them with the
    // background leaves it unchanged.
    return 0;
  };
  BITMAPINFOHEADER head{};
  head.biSize = sizeof head;
  head.biWidth = n;
  // The height in an icon image counts the colour rows and the mask rows together, here 64.
  head.biHeight = 2 * n;
  head.biPlanes = 1;
  head.biBitCount = 32;
  const size_t maskStride = 4;  // 32 bits a row
  // 40 bytes of header, 4096 of pixels and 128 of mask. The zero fill leaves the mask opaque until
  // bits are set.
  std::vector<BYTE> image(sizeof head + (size_t)n * n * 4 + maskStride * n, 0);
  std::memcpy(image.data(), &head, sizeof head);
  BYTE* pixels = image.data() + sizeof head;
  BYTE* mask = pixels + (size_t)n * n * 4;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool opaque = false;
      const uint32_t c = colourAt(x, y, &opaque);
      const int row = n - 1 - y;  // bottom-up
      BYTE* p = pixels + ((size_t)row * n + x) * 4;
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16), p[3] = opaque ? 0xFF : 0;
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1 of the row.
      if (!opaque) mask[(size_t)row * maskStride + x / 8] |= BYTE(0x80 >> (x % 8));
    }
  return image;
}

HICON System(WORD id, bool cursor) {
  // Ids 32512 to 32516 exist both as icons and as cursors, so the prefix keeps the two kinds
  // apart.
  auto key = std::make_pair(uintptr_t(0), Utf8ToUtf16((cursor ? "cursor/" : "icon/") + std::to_string(id)));
  auto it = SharedIcons().find(key);
  if (it != SharedIcons().end()) return it->second;
  auto d = std::make_unique<IconData>();
  d->shared = true;
  d->systemId = id;
  d->fIcon = !cursor;
  d->w = d->h = cursor ? GetSystemMetrics(SM_CXCURSOR) : GetSystemMetrics(SM_CXICON);
  if (!cursor) {
    const std::vector<BYTE> image = SystemIconImage(id);
    IconBitmapsFromImage(image.data(), image.size(), &d->colour, &d->mask, &d->w, &d->h);
  }
  HICON h = Keep(std::move(d));
  SharedIcons()[key] = h;
  return h;
}

bool KnownSystemIcon(WORD id) { return id >= 32512 && id <= 32518; }
bool KnownSystemCursor(WORD id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

HICON LoadIconW(HINSTANCE inst, LPCWSTR name) { QXVU_LOCKED;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!inst) {
    if (IS_INTRESOURCE(name) && KnownSystemIcon((WORD)(uintptr_t)name)) return System((WORD)(uintptr_t)name, false);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto key = std::make_pair(reinterpret_cast<uintptr_t>(inst), Key(name, RT_GROUP_ICON));
  auto it = SharedIcons().find(key);
  if (it != SharedIcons().end()) return it->second;
  HICON h = FromGroup(inst, name, false, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  if (!h) return nullptr;
  // Without this mark DestroyIcon would free an object that SharedIcons still points to.
  Get(h)->shared = true;
  SharedIcons()[key] = h;
  return h;
}

HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name) { QXVU_LOCKED;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!inst) {
    if (IS_INTRESOURCE(name) && KnownSystemCursor((WORD)(uintptr_t)name)) return System((WORD)(uintptr_t)name, true);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto key = std::make_pair(reinterpret_cast<uintptr_t>(inst), Key(name, RT_GROUP_CURSOR));
  auto it = SharedIcons().find(key);
  if (it != SharedIcons().end()) return it->second;
  HICON h = FromGroup(inst, name, true, GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR));
  if (!h) return nullptr;
  Get(h)->shared = true;
  SharedIcons()[key] = h;
  return h;
}

HICON CreateIconIndirect(PICONINFO ii) { QXVU_LOCKED;
  if (!ii || (!ii->hbmMask && !ii->hbmColor)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto d = std::make_unique<IconData>();
  int w = 0, h = 0;
  if (ii->hbmColor && BitmapSize(ii->hbmColor, &w, &h)) {
    d->w = w, d->h = h;
  } else if (ii->hbmMask && BitmapSize(ii->hbmMask, &w, &h)) {
    // A mask with no colour bitmap holds two pictures, one above the other, so 32 x 64 makes an
    // icon 32 high.
    d->w = w, d->h = ii->hbmColor ? h : h / 2;
  }
  d->colour = ii->hbmColor ? CopyBitmapPart(ii->hbmColor, 0, 0, d->w, d->h) : nullptr;
  // Uses the measured size rather than d->h, so a lone mask keeps both of its halves.
  d->mask = ii->hbmMask ? CopyBitmapPart(ii->hbmMask, 0, 0, w ? w : d->w, h ? h : d->h) : nullptr;
  d->fIcon = ii->fIcon;
  d->hotX = ii->fIcon ? d->w / 2 : ii->xHotspot;
  d->hotY = ii->fIcon ? d->h / 2 : ii->yHotspot;
  return Keep(std::move(d));
}

BOOL GetIconInfo(HICON icon, PICONINFO ii) { QXVU_LOCKED;
  IconData* d = Get(icon);
  if (!d || !ii) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  ii->fIcon = d->fIcon;
  ii->xHotspot = d->hotX;
  ii->yHotspot = d->hotY;
  // The caller owns the bitmaps it receives.
  ii->hbmColor = d->colour ? CopyBitmapPart(d->colour, 0, 0, d->w, d->h) : nullptr;
  // The mask is measured by itself because it can be taller than the icon.
  int mw = d->w, mh = d->h;
  if (d->mask) BitmapSize(d->mask, &mw, &mh);
  ii->hbmMask = d->mask ? CopyBitmapPart(d->mask, 0, 0, mw, mh) : nullptr;
  return TRUE;
}

HICON CopyIcon(HICON icon) { QXVU_LOCKED;
  IconData* d = Get(icon);
  if (!d) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return nullptr;
  }
  // This copies the bitmap handles too; both must be replaced below, or two objects would delete
  // the same bitmaps.
  auto c = std::make_unique<IconData>(*d);
  c->shared = false;
  c->colour = d->colour ? CopyBitmapPart(d->colour, 0, 0, d->w, d->h) : nullptr;
  int mw = d->w, mh = d->h;
  if (d->mask) BitmapSize(d->mask, &mw, &mh);
  c->mask = d->mask ? CopyBitmapPart(d->mask, 0, 0, mw, mh) : nullptr;
  return Keep(std::move(c));
}

BOOL DestroyIcon(HICON icon) { QXVU_LOCKED;
  IconData* d = Get(icon);
  if (!d) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  if (d->shared) return TRUE;  // shared icons live as long as their module
  // IconData has no destructor that frees the bitmaps, so they go before the entry is erased.
  DeleteBitmapCopy(d->colour);
  DeleteBitmapCopy(d->mask);
  Icons().erase(reinterpret_cast<uintptr_t>(icon));
  return TRUE;
}

BOOL DestroyCursor(HCURSOR c) { QXVU_LOCKED; return DestroyIcon(c); }

HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name) { QXVU_LOCKED;
  if (!inst || !name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  DWORD size = 0;
  const BYTE* p = Resource(inst, name, RT_BITMAP, &size);
  if (!p) return nullptr;
  HBITMAP b = BitmapFromPackedDib(p, size);
  if (!b) SetLastError(ERROR_INVALID_DATA);
  return b;
}

HANDLE LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags) { QXVU_LOCKED;
  if (flags & LR_LOADFROMFILE) {
    if (type != IMAGE_BITMAP || !name || IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::ifstream f(QxvHostPath(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
      // An empty buffer covers both a file that did not open and one with no content.
      SetLastError(bytes.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
      return nullptr;
    }
    // The packed DIB after the 14-byte file header, copied so that its header is read aligned.
    std::vector<BYTE> dib(bytes.begin() + 14, bytes.end());
    return BitmapFromPackedDib(dib.data(), dib.size());
  }
  switch (type) {
    case IMAGE_BITMAP:
      return LoadBitmapW(inst, name);
    case IMAGE_ICON:
    case IMAGE_CURSOR: {
      bool cursor = type == IMAGE_CURSOR;
      if (!inst || (flags & LR_SHARED)) {
        // The cached loaders use the system size, so a request that names a size does not go to
        // them here.
        if (!cx && !cy) return cursor ? LoadCursorW(inst, name) : LoadIconW(inst, name);
      }
      if (!inst) return cursor ? LoadCursorW(nullptr, name) : LoadIconW(nullptr, name);
      // An explicit size wins, then the system size if asked for, then 32: cx = 0 and cy = 16
      // without LR_DEFAULTSIZE looks for 32 x 16.
      int w = cx ? cx : ((flags & LR_DEFAULTSIZE) ? GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON) : 32);
      int h = cy ? cy : ((flags & LR_DEFAULTSIZE) ? GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON) : 32);
      return FromGroup(inst, name, cursor, w, h);
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
