// One image over the imaging component: its factory, the current bitmap, its colour context,
// its pixel format (a row of kPixelFormatTable) and the translated rows collected for encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "comref.h"
#include "formattables.h"

using RowBuffer = std::vector<uint8_t>;

// The stride of a row of `width` pixels of a table row: channels x bytes per sample x width,
// rounded up to a multiple of 4; false when it does not fit in 32 bits.
bool RowStride(const PixelFormatRow& row, uint64_t width, DWORD* stride);

class WicImage {
 public:
  // Creates the imaging factory; a failure is thrown as CXDException with its HRESULT.
  WicImage();
  WicImage(const WicImage&) = default;
  WicImage& operator=(const WicImage&) = default;

  HRESULT Load(IStream* stream);
  // Takes a bitmap already decoded or made by the caller; E_FAIL for a format not in the table.
  HRESULT FromBitmap(IWICBitmapSource* bitmap);
  HRESULT GetSize(UINT* width, UINT* height) const;
  HRESULT GetResolution(double* dpiX, double* dpiY) const;
  // Converts the bitmap to the format of a table row; *converted is false when the imaging
  // component cannot convert to it (the bitmap stays as it is).
  HRESULT ConvertTo(DWORD formatIndex, bool* converted);
  HRESULT Create(DWORD formatIndex, UINT width, UINT height, double dpiX, double dpiY);
  HRESULT SetColorContextFromFile(LPCWSTR path);
  bool HasAlpha() const { return RowHasAlpha(format_); }
  // Writes the image as one frame of the container: the collected rows, or the bitmap's own
  // pixels when no rows were collected; each row is freed once written. After BeginEncode it
  // finishes the frame begun (into that stream).
  HRESULT Encode(REFGUID container, IStream* stream);
  // Begins the frame (size, resolution, format and colour context as they are now): rows
  // appended from here on are encoded as they come, not collected, so the image is never held.
  HRESULT BeginEncode(REFGUID container, IStream* stream);
  // Collects the row, or encodes it after BeginEncode (the first failure is answered then and by
  // Encode).
  HRESULT AppendRow(RowBuffer&& row);

  IWICImagingFactory* Factory() const { return factory_.Get(); }
  IWICBitmapSource* Bitmap() const { return bitmap_.Get(); }
  IWICColorContext* ColorContext() const { return colorContext_.Get(); }
  DWORD Format() const { return format_; }
  const std::vector<RowBuffer>& Rows() const { return rows_; }
  // Takes the bitmap, colour context and format of another image (the translated output).
  void TakeImageFrom(const WicImage& other);

 private:
  ComRef<IWICImagingFactory> factory_;
  ComRef<IWICBitmapSource> bitmap_;
  ComRef<IWICColorContext> colorContext_;
  HRESULT WriteBitmapRows();

  DWORD format_ = 0;
  std::vector<RowBuffer> rows_;
  // The frame begun by BeginEncode, and the rows it has been given.
  ComRef<IWICBitmapEncoder> encoder_;
  ComRef<IWICBitmapFrameEncode> frame_;
  IStream* encodeStream_ = nullptr;
  UINT encodedRows_ = 0;
  DWORD encodeStride_ = 0;
  HRESULT encodeStatus_ = S_OK;
};
