// Image lists: fixed-size images (an image and a mask each), added from bitmap strips or
// icons. The pixels are copied into the list through the drawing layer when it is present.
#include "managerlock.h"
#include "dialog_internal.h"
#include "paint_internal.h"

#include <algorithm>
#include <memory>

namespace qxvu {
namespace {

// Keeps lists of equally sized pictures, each with its own image bitmap and optional mask. A
// handle is the address of an ImageListData owned by Lists, and Get finds it by search, so an
// unknown handle makes a call fail. Adding and replacing copy the cells out of the caller's
// bitmaps, which stay the caller's. Image has no destructor, so code that drops a picture must
// pass it to Free first. ImageList_ReplaceIcon and ImageList_GetIcon turn icons into pictures and
// back through GetIconInfo and CreateIconIndirect.
struct Image {
  HBITMAP image = nullptr;
  HBITMAP mask = nullptr;
};

struct ImageListData {
  int cx = 16, cy = 16;
  // ILC_MASK here decides whether added strips get masks.
  UINT flags = 0;
  int grow = 4;
  // With CLR_NONE, ImageList_DrawEx applies an image's mask even without ILD_TRANSPARENT.
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
  // Index 0 stays unused, as ImageList_SetOverlayImage accepts 1 to 15.
  int overlays[16] = {};
};

std::vector<std::unique_ptr<ImageListData>>& Lists() {
  static std::vector<std::unique_ptr<ImageListData>> v;
  return v;
}

ImageListData* Get(HIMAGELIST h) {
  for (auto& l : Lists())
    if (reinterpret_cast<HIMAGELIST>(l.get()) == h) return l.get();
  return nullptr;
}

// Leaves an empty slot in place; the caller refills it or removes it from the vector.
void Free(Image& im) {
  DeleteBitmapCopy(im.image);
  DeleteBitmapCopy(im.mask);
  im = Image{};
}

// Splits a strip into cells of the list's size; a strip narrower than one cell still adds one.
int AddStrip(ImageListData* l, HBITMAP image, HBITMAP mask, COLORREF maskColour, bool useColour) {
  int w = 0, h = 0;
  int count = 1;
  // Only whole cells count: a strip 70 wide with cells of 16 gives 4, and the last 6 pixels are
  // dropped. The count stays 1 when the size cannot be read.
  if (BitmapSize(image, &w, &h) && w >= l->cx) count = w / l->cx;
  // The index of the first new image is the result, so the caller can work out the others by
  // counting on.
  int first = (int)l->images.size();
  for (int i = 0; i < count; ++i) {
    Image im;
    im.image = CopyBitmapPart(image, i * l->cx, 0, l->cx, l->cy);
    if (mask) im.mask = CopyBitmapPart(mask, i * l->cx, 0, l->cx, l->cy);
    else if (useColour && im.image) im.mask = MaskFromColour(im.image, maskColour);
    l->images.push_back(im);
  }
  return first;
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) { QXVU_LOCKED;
  if (cx <= 0 || cy <= 0) return nullptr;
  auto l = std::make_unique<ImageListData>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(1, grow);
  // Reserves room only; the list still starts with no images.
  l->images.reserve((size_t)std::max(0, initial));
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(l.get());
  Lists().push_back(std::move(l));
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST h) { QXVU_LOCKED;
  auto& v = Lists();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (reinterpret_cast<HIMAGELIST>(it->get()) != h) continue;
    // Erasing the list would not free its bitmaps, so they are released first.
    for (auto& im : (*it)->images) Free(im);
    v.erase(it);
    return TRUE;
  }
  return FALSE;
}

int ImageList_GetImageCount(HIMAGELIST h) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  return l ? (int)l->images.size() : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST h, UINT n) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l) return FALSE;
  while (l->images.size() > n) {
    Free(l->images.back());
    l->images.pop_back();
  }
  // Growing adds slots with null bitmaps, for ImageList_Replace to fill. After the loop above, a
  // smaller count has already been reached.
  l->images.resize(n);
  return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || !image) return -1;
  // A list made without ILC_MASK ignores the mask it is given.
  return AddStrip(l, image, (l->flags & ILC_MASK) ? mask : nullptr, 0, false);
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF colour) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || !image) return -1;
  // The mask is worked out from the given colour, cell by cell, and only for a list with ILC_MASK.
  return AddStrip(l, image, nullptr, colour, (l->flags & ILC_MASK) != 0);
}

int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || !icon) return -1;
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return -1;
  Image im;
  im.image = ii.hbmColor ? CopyBitmapPart(ii.hbmColor, 0, 0, l->cx, l->cy) : nullptr;
  im.mask = ii.hbmMask ? CopyBitmapPart(ii.hbmMask, 0, 0, l->cx, l->cy) : nullptr;
  // A negative index appends and returns the new position.
  if (i < 0) {
    l->images.push_back(im);
    return (int)l->images.size() - 1;
  }
  if (i >= (int)l->images.size()) {
    // The copies were made before the index was checked, so they are released here.
    Free(im);
    return -1;
  }
  Free(l->images[i]);
  l->images[i] = im;
  return i;
}

BOOL ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || i < 0 || i >= (int)l->images.size()) return FALSE;
  // Free also clears the old mask, so replacing without a mask leaves the image with none.
  Free(l->images[i]);
  l->images[i].image = CopyBitmapPart(image, 0, 0, l->cx, l->cy);
  if (mask) l->images[i].mask = CopyBitmapPart(mask, 0, 0, l->cx, l->cy);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int i) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l) return FALSE;
  if (i == -1) {
    for (auto& im : l->images) Free(im);
    l->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= (int)l->images.size()) return FALSE;
  Free(l->images[i]);
  // Later images move down by one: after removing 1, the former image 2 answers to index 1.
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || cx <= 0 || cy <= 0) return FALSE;
  for (auto& im : l->images) Free(im);
  l->images.clear();  // a new size removes every image, as the real list does
  l->cx = cx;
  l->cy = cy;
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST h, int i, IMAGEINFO* info) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || !info || i < 0 || i >= (int)l->images.size()) return FALSE;
  // These are the list's own bitmaps, not copies. The caller must not delete them, and they end
  // when the image is replaced or removed.
  info->hbmImage = l->images[i].image;
  info->hbmMask = l->images[i].mask;
  // The rectangle starts at 0, 0 because each image has a bitmap to itself instead of a place in a
  // strip.
  info->rcImage = {0, 0, l->cx, l->cy};
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF c) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = c;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  return l ? l->bk : CLR_NONE;
}

HICON ImageList_GetIcon(HIMAGELIST h, int i, UINT) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || i < 0 || i >= (int)l->images.size()) return nullptr;
  // CreateIconIndirect copies both bitmaps, so the icon does not depend on the list afterwards. A
  // slot with neither bitmap gives a null icon.
  ICONINFO ii{TRUE, 0, 0, l->images[i].mask, l->images[i].image};
  return CreateIconIndirect(&ii);
}

BOOL ImageList_SetOverlayImage(HIMAGELIST h, int image, int overlay) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || overlay < 1 || overlay > 15) return FALSE;
  l->overlays[overlay] = image;
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF, COLORREF, UINT style) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l || i < 0 || i >= (int)l->images.size() || !dc) return FALSE;
  const Image& im = l->images[i];
  // A zero width or height stands for the list's own size, which is what ImageList_Draw passes.
  int w = dx ? dx : l->cx, hgt = dy ? dy : l->cy;
  // ILD_IMAGE switches the mask off even when the style or the background would call for it.
  bool masked = im.mask && ((style & ILD_TRANSPARENT) || l->bk == CLR_NONE) && !(style & ILD_IMAGE);
  return DrawMaskedPair(dc, x, y, w, hgt, (style & ILD_MASK) ? nullptr : im.image, masked ? im.mask : nullptr);
}

BOOL ImageList_Draw(HIMAGELIST h, int i, HDC dc, int x, int y, UINT style) { QXVU_LOCKED;
  return ImageList_DrawEx(h, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST h) { QXVU_LOCKED;
  ImageListData* l = Get(h);
  if (!l) return nullptr;
  HIMAGELIST copy = ImageList_Create(l->cx, l->cy, l->flags, (int)l->images.size(), l->grow);
  ImageListData* c = Get(copy);
  for (auto& im : l->images)
    c->images.push_back(Image{CopyBitmapPart(im.image, 0, 0, l->cx, l->cy), CopyBitmapPart(im.mask, 0, 0, l->cx, l->cy)});
  c->bk = l->bk;
  return copy;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE inst, LPCWSTR name, int cx, int grow, COLORREF mask, UINT type, UINT flags) { QXVU_LOCKED;
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP bmp = (HBITMAP)LoadImageW(inst, name, IMAGE_BITMAP, 0, 0, flags);
  if (!bmp) return nullptr;
  int w = cx, hgt = cx;
  BitmapSize(bmp, &w, &hgt);
  // The cell height is the bitmap's height: 64 x 16 with cx = 16 makes a 16 x 16 list with room
  // for 4. With cx = 0 the guard avoids a division by zero, creation fails, and null is returned
  // after the bitmap is released.
  HIMAGELIST h = ImageList_Create(cx, hgt, mask == CLR_NONE ? ILC_COLOR : ILC_MASK, w / std::max(1, cx), grow);
  if (mask == CLR_NONE) ImageList_Add(h, bmp, nullptr);
  else ImageList_AddMasked(h, bmp, mask);
  // The list holds copies of the cells, so the loaded strip is no longer needed.
  DeleteBitmapCopy(bmp);
  return h;
}
