// PNG output of a DC's surface or of one bitmap (a person looks at a picture this way; tests
// compare the pixels).
#include "gdi_internal.h"

namespace {
BOOL WriteSurface(qxvgdi::Bitmap* b, const char* path) {
  if (!b || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  b->Pull();
  qxvgdi::Cairo().surface_flush(b->canvas);
  if (qxvgdi::Cairo().surface_write_to_png(b->canvas, path) != CAIRO_STATUS_SUCCESS) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
}  // namespace

extern "C" {

BOOL QxvWriteDCToPng(HDC dc, const char* path) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  return WriteSurface(d->Surface(), path);
}

BOOL QxvWriteBitmapToPng(HBITMAP bitmap, const char* path) {
  auto b = qxvgdi::Get<qxvgdi::Bitmap>(bitmap, qxvgdi::Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return WriteSurface(b.get(), path);
}

}  // extern "C"
