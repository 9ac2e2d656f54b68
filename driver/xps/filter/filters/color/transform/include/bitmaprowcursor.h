// Row-by-row access to an image for the ICM: the cursor reads (source) or collects (destination)
// one row at a time, and the row format repacks a row between the imaging layout and the ICM
// bitmap layout where the two differ.
#pragma once

#include "wicimage.h"

// The current row seen as an ICM bitmap.
class BitmapRowFormat {
 public:
  // Takes the table row of a (working) format: format index 1 to 65 and ICM index 0 to 37, else
  // E_INVALIDARG. On a system older than version 6 the scRGB layouts become BM_16b_RGB, repacked.
  HRESULT Configure(DWORD formatIndex, bool olderSystem);
  // Prepares the ICM view of a row just read; in read mode (source) the row is repacked into it.
  HRESULT Prepare(RowBuffer& row, DWORD width, bool readMode);
  // Destination: puts the translated samples of the repack buffer into the row's pixels.
  HRESULT Finish(RowBuffer& row);

  BYTE* IcmData() { return icmData_; }
  DWORD IcmLength() const { return icmLength_; }
  DWORD IcmIndex() const { return icmIndex_; }
  bool Repacked() const { return repack_; }
  const PixelFormatRow& Row() const { return row_; }

 private:
  PixelFormatRow row_{};
  DWORD icmIndex_ = 0;
  bool repack_ = false;
  RowBuffer repackBuffer_;
  BYTE* icmData_ = nullptr;
  DWORD icmLength_ = 0;
  DWORD width_ = 0;
  bool ready_ = false;
};

class BitmapRowCursor {
 public:
  enum Mode { kWrite = 0, kRead = 1 };

  // Over a copy of the image's references (a conversion to the working format changes the
  // cursor's bitmap, not the image's). A rectangle outside the bitmap is E_INVALIDARG.
  explicit BitmapRowCursor(const WicImage& image);
  HRESULT SetRectangle(const WICRect* rect);

  HRESULT Prepare(Mode mode);
  HRESULT GetRow(BYTE** data, BMFORMAT* format, DWORD* width, DWORD* height, DWORD* stride);
  // Moves on and reads the next row unless the end is reached; a failed read is thrown.
  void Next();
  bool AtEnd() const { return current_.Y >= rect_.Y + rect_.Height; }
  HRESULT StoreRow(BitmapRowCursor& source);
  // The destination row after StoreRow, for the output image; the cursor forgets it.
  RowBuffer TakeRow() { return std::move(row_); }
  void FreeRow() { RowBuffer().swap(row_); }

  DWORD Format() const { return image_.Format(); }
  const WicImage& Image() const { return image_; }
  const RowBuffer& CurrentRow() const { return row_; }

  // The rows from the current one to the end, as the ICM sees them when the rows need no
  // repacking: the bitmap's own memory, locked for reading (source) or writing (destination).
  // S_FALSE when the rows are repacked, the cursor is not prepared, or the bitmap cannot be
  // locked (not an in-memory bitmap, or locked already): the rows are then read one by one.
  HRESULT LockRows(ComRef<IWICBitmapLock>* lock, BYTE** data, BMFORMAT* format, DWORD* width, DWORD* rows,
                   DWORD* stride) const;
  // Moves past the last row (the rows were translated in place).
  void SkipRows() { current_.Y = rect_.Y + rect_.Height; }

 private:
  HRESULT ReadRow();

  WicImage image_;
  WICRect rect_{};
  WICRect current_{};
  Mode mode_ = kRead;
  BitmapRowFormat format_;
  RowBuffer row_;
  DWORD width_ = 0;
  DWORD stride_ = 0;  // of the row buffer, for the working format (set by Prepare)
  bool prepared_ = false;
};

// One sample narrowed or widened from one sample kind to another (kinds 1 to 4): the sixteen
// variants of carrying alpha. To unsigned 8 bits: 16-bit (v + 127) / 256 at most 255; float
// below 0 gives 0, above 1 gives 255, else v x 255; 2.13 fixed negative 0, above 8192 255, else
// MulDiv(v, 255, 8192).
void ConvertSample(DWORD fromKind, const BYTE* from, DWORD toKind, BYTE* to);

class ColorConverter;
// Translates every row of the source cursor into the destination cursor through the converter's
// transform and hands each translated row to `output` (collected, or encoded as it comes once
// the output's encoding is begun). The first failure is returned.
HRESULT TranslateImageRows(ColorConverter& converter, BitmapRowCursor& source, BitmapRowCursor& destination,
                           WicImage& output);
