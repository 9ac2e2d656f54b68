// Decodes image bytes through a memory stream, as an application hands GDI+ an image.
#pragma once

#include <cstdint>
#include <vector>

#include "gdiplusflat.h"
#include "objidl.h"

// The decoder's answer for `bytes`; on success the image's pixel format and size.
inline GpStatus LoadImageBytes(const std::vector<uint8_t>& bytes, PixelFormat* format, UINT* width,
                               UINT* height = nullptr) {
  IStream* s = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) return GenericError;
  ULONG written = 0;
  s->Write(bytes.data(), ULONG(bytes.size()), &written);
  LARGE_INTEGER zero{};
  s->Seek(zero, 0, nullptr);
  GpImage* img = nullptr;
  GpStatus st = GdipLoadImageFromStream(s, &img);
  if (st == Ok) {
    GdipGetImagePixelFormat(img, format);
    GdipGetImageWidth(img, width);
    if (height) GdipGetImageHeight(img, height);
    GdipDisposeImage(img);
  }
  s->Release();
  return st;
}
