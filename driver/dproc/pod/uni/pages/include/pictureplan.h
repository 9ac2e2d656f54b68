// The page picture as a list of bitmap placements: each step of the picture (sheet, content,
// frame, numbers, finishing marks) adds the bitmaps it draws with their place, so that the
// choices can be read before anything is drawn and the drawing is one loop over the list.
#pragma once

#include "windows.h"

// One placement: an image over its mask (mask drawn with SRCAND, image with SRCINVERT), or a
// single bitmap (mask 0) drawn with `rop`.
struct PictureOp {
  int image;
  int mask;
  int x, y;
  DWORD rop;  // single bitmaps only: SRCAND or SRCCOPY
};

struct PicturePlan {
  static constexpr int kCapacity = 96;
  PictureOp ops[kCapacity];
  int count = 0;
  int stampsAt = 0;  // the page picture's watermark stamps are drawn before this placement
  void Pair(int image, int mask, int x, int y) { Add({image, mask, x, y, 0}); }
  void Single(int image, int x, int y, DWORD rop) { Add({image, 0, x, y, rop}); }
  void Add(const PictureOp& op) {
    if (count < kCapacity) ops[count++] = op;
  }
  // The first placement of an image id, null when the plan has none.
  const PictureOp* Find(int image) const {
    for (int i = 0; i < count; ++i)
      if (ops[i].image == image) return &ops[i];
    return nullptr;
  }
};

// The sizes of the resource library's bitmaps, as the placements need them; {0, 0} for a
// bitmap that does not load (it is then skipped).
class PictureSizes {
 public:
  virtual ~PictureSizes() = default;
  virtual SIZE Size(int id) const = 0;
};

// Bitmaps and their sizes from the resource library (QXVUIRES), loaded once for one paint and
// freed with the object.
class PictureBitmaps : public PictureSizes {
 public:
  explicit PictureBitmaps(HINSTANCE library);
  ~PictureBitmaps() override;
  PictureBitmaps(const PictureBitmaps&) = delete;
  PictureBitmaps& operator=(const PictureBitmaps&) = delete;
  HBITMAP Bitmap(int id) const;
  SIZE Size(int id) const override;

 private:
  HINSTANCE library_;
  mutable int count_ = 0;
  mutable struct Entry {
    int id;
    HBITMAP bitmap;
  } entries_[PicturePlan::kCapacity * 2];
};

// Draws every placement of the plan into the device context.
void DrawPicturePlan(HDC dc, const PicturePlan& plan, const PictureBitmaps& bitmaps);
