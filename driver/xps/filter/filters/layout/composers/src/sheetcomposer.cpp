/*
 * Keeps the geometry of one page drawn on an output sheet and turns it into XPS Canvas markup.
 * Scaling, moving and rotating build up one transform, each step applied after those before it.
 * The clip stays in page coordinates, while the region is compared with it in sheet coordinates.
 * CanvasOpenMarkup writes the transform and the clip, so the geometry has to be settled before it
 * is called. Change flags and a descriptor are held alongside for the page's ticket. The matrix
 * functions at the top bring sheet coordinates back to the page.
 */
#include "sheetcomposer.h"

#include <algorithm>
#include <cmath>

#include "formatdouble.h"
#include "layoutnumbers.h"
#include "xdexception.h"

// An inch has 96 XPS units, so 600 dots give 96 at 600 dots per inch and 48 when resolutionIndex
// is 1, which selects 1200. Every other index counts as 600.
double DotsToXps(double dots, LONG resolutionIndex) { return dots / (resolutionIndex == 1 ? 1200.0 : 600.0) * 96.0; }

// Needs room for six values: a, b, c, d, dx, dy, where a point goes to (a*x + c*y + dx, b*x + d*y
// + dy). GetElements is called on a copy, so the argument can stay const.
void AffineElements(const AffineMatrix& matrix, double* elements) {
  AffineMatrix copy = matrix;
  copy.GetElements(elements);
}

// Returns false and leaves the output untouched when the matrix has no usable inverse, for example
// after scaling by 0.
bool InvertAffine(const AffineMatrix& matrix, AffineMatrix* inverse) {
  double m[6];
  AffineElements(matrix, m);
  double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return false;
  double r[6] = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, 0, 0};
  // The new offset is the old one sent through the inverted linear part and negated: scale 2 with
  // offset 10 gives 0.5 and -5, so 30 goes back to 10.
  r[4] = -(m[4] * r[0] + m[5] * r[2]);
  r[5] = -(m[4] * r[1] + m[5] * r[3]);
  // A determinant that is tiny but not zero can still overflow the quotients, so the results are
  // tested too.
  for (double v : r)
    if (!std::isfinite(v)) return false;
  inverse->SetElements(r[0], r[1], r[2], r[3], r[4], r[5]);
  return true;
}

namespace {
// The corners go round the outline in order, because CanvasOpenMarkup joins them in this order
// into one closed path.
void Corners(const LayoutRect& r, AffinePoint* c) {
  c[0] = {r.x, r.y};
  c[1] = {r.x + r.width, r.y};
  c[2] = {r.x + r.width, r.y + r.height};
  c[3] = {r.x, r.y + r.height};
}

LayoutRect Bounds(const AffinePoint* c) {
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// A rotation by a multiple of 90 degrees is exact: cos and sin of such angles are written as the
// whole numbers they are, not as 6e-17.
double Snap(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }
}  // namespace

CSheetComposer::CSheetComposer(double width, double height, const LayoutRect& region, IFixedPage* sourcePage)
    : m_width(width), m_height(height), m_region(region), m_sourcePage(sourcePage) {
  Corners(region, m_clip);
}

CSheetComposer::~CSheetComposer() = default;

HRESULT CSheetComposer::GetTransform(AffineMatrix* matrix) {
  if (!matrix) return E_POINTER;
  *matrix = m_transform;
  return S_OK;
}

// The new matrix acts after what is already there, that is, in sheet coordinates.
HRESULT CSheetComposer::AppendTransform(const AffineMatrix& matrix) {
  return m_transform.Multiply(&matrix, AffineOtherAfter) == AffineOk ? S_OK : E_FAIL;
}

HRESULT CSheetComposer::Translate(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return E_INVALIDARG;
  return m_transform.AppendTranslation(dx, dy);
}

// The point is an offset, not a fixed centre: what was at the origin lands on it. Compare
// ScaleAbout.
HRESULT CSheetComposer::ScaleAndOffset(double s, AffinePoint point) {
  if (!std::isfinite(s) || !std::isfinite(point.x) || !std::isfinite(point.y)) return E_INVALIDARG;
  return AppendTransform(AffineMatrix(s, 0, 0, s, point.x, point.y));
}

HRESULT CSheetComposer::ScaleAt(double s, AffinePoint point) { return ScaleAndOffset(s, point); }

HRESULT CSheetComposer::ScaleAbout(double s, AffinePoint point) {
  if (!std::isfinite(s) || !std::isfinite(point.x) || !std::isfinite(point.y)) return E_INVALIDARG;
  // The offset (1 - s) * p keeps the point where it is: scaling by 2 about 16 gives the offset
  // -16, and 2 * 16 - 16 is 16 again.
  return AppendTransform(AffineMatrix(s, 0, 0, s, (1 - s) * point.x, (1 - s) * point.y));
}

HRESULT CSheetComposer::ScaleAboutRegion(double s) { return ScaleAbout(s, {m_region.x, m_region.y}); }

// A rectangle in sheet coordinates is sent back through the current transform, so transform steps
// made later move the clip along with the page.
HRESULT CSheetComposer::SetClip(const LayoutRect& rect, bool inPageSpace) {
  Corners(rect, m_clip);
  if (inPageSpace) return S_OK;
  AffineMatrix inverse;
  if (!InvertAffine(m_transform, &inverse)) return E_FAIL;
  for (AffinePoint& p : m_clip) p = inverse.Transform(p);
  return S_OK;
}

// The bounds are in page coordinates, as the clip is kept, and not comparable with GetRegion once
// a transform has been set.
HRESULT CSheetComposer::GetClipBounds(LayoutRect* rect) {
  if (!rect) return E_FAIL;
  *rect = Bounds(m_clip);
  return S_OK;
}

HRESULT CSheetComposer::SetRegion(const LayoutRect& rect) {
  m_region = rect;
  return S_OK;
}

HRESULT CSheetComposer::GetRegion(LayoutRect* rect) {
  if (!rect) return E_FAIL;
  *rect = m_region;
  return S_OK;
}

HRESULT CSheetComposer::GetPageSize(double* width, double* height) {
  if (!width || !height) return E_FAIL;
  *width = m_width;
  *height = m_height;
  return S_OK;
}

HRESULT CSheetComposer::SetPageSize(double width, double height) {
  m_width = width;
  m_height = height;
  return S_OK;
}

HRESULT CSheetComposer::Rotate180() { return RotateAboutCentre(180); }

// Direction 0 turns by 90 degrees, every other value by 270. Page size and region change sides as
// well, so later steps see the turned sheet.
HRESULT CSheetComposer::Rotate90(int direction) {
  double w = m_width, h = m_height;
  HRESULT hr = RotateAboutCentre(direction == 0 ? 90 : 270);
  // Turning about the old centre leaves the page off the origin. An 800 x 1000 page then spans
  // -100 to 900 across and 100 to 900 down; moving it by (100, -100) puts it at 0 to 1000 and 0 to
  // 800.
  if (SUCCEEDED(hr)) hr = Translate(-(w - h) / 2, (w - h) / 2);
  if (FAILED(hr)) return hr;
  std::swap(m_width, m_height);
  std::swap(m_region.x, m_region.y);
  std::swap(m_region.width, m_region.height);
  return S_OK;
}

HRESULT CSheetComposer::RotateAboutCentre(double degrees) {
  double cx = m_width / 2, cy = m_height / 2;
  double a = degrees * M_PI / 180;
  double c = Snap(std::cos(a)), s = Snap(std::sin(a));
  HRESULT hr = Translate(-cx, -cy);
  if (SUCCEEDED(hr)) hr = AppendTransform(AffineMatrix(c, s, -s, c, 0, 0));
  if (SUCCEEDED(hr)) hr = Translate(cx, cy);
  return hr;
}

HRESULT CSheetComposer::GetPageHeightText(std::u16string* text) {
  if (!text) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *text = FormatFiniteNumber(m_height);
    return S_OK;
  });
}

HRESULT CSheetComposer::GetPageWidthText(std::u16string* text) {
  if (!text) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *text = FormatFiniteNumber(m_width);
    return S_OK;
  });
}

HRESULT CSheetComposer::GetContentBoxText(std::u16string* text) {
  if (!text) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *text = FormatNumberList({m_region.x, m_region.y, m_region.width, m_region.height}, u",");
    return S_OK;
  });
}

HRESULT CSheetComposer::GetExtraMarkup(std::u16string* text) {
  if (!text) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *text = m_extraMarkup;
    return S_OK;
  });
}

// The text begins by closing the start tag written before it and leaves its own Canvas tag open,
// so the next piece of markup must supply the ">". With clipToRegion the stored clip itself is cut
// and stays cut.
HRESULT CSheetComposer::CanvasOpenMarkup(std::u16string* text, bool clipToRegion) {
  if (!text) return E_POINTER;
  if (clipToRegion) {
    HRESULT hr = ClipToRect(m_region);
    if (FAILED(hr)) return hr;
  }
  return XDBoundary([&]() -> HRESULT {
    std::u16string out = u"><Canvas";
    if (!m_transform.IsIdentity()) {
      double e[6];
      AffineElements(m_transform, e);
      out += u" RenderTransform=\"" + FormatNumberList({e[0], e[1], e[2], e[3], e[4], e[5]}, u",") + u"\"";
    }
    // The transform of a Canvas applies to its Clip too, which is why the corners are written in
    // page coordinates.
    out += u" Clip=\"M ";
    for (int i = 0; i < 4; ++i) {
      if (i) out += u" L ";
      out += FormatNumberList({m_clip[i].x, m_clip[i].y}, u",");
    }
    out += u" z\"";
    *text = std::move(out);
    return S_OK;
  });
}

HRESULT CSheetComposer::CanvasCloseMarkup(std::u16string* text) {
  if (!text) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *text = u"</Canvas>\n";
    return S_OK;
  });
}

HRESULT CSheetComposer::SetOutputPage(IFixedPage* page) {
  m_outputPage = ComRef<IFixedPage>(page);
  return S_OK;
}

IFixedPage* CSheetComposer::GetSourcePage() { return m_sourcePage.Get(); }
DWORD CSheetComposer::GetFlags() { return m_flags; }

HRESULT CSheetComposer::AddFlags(DWORD flags) {
  m_flags |= flags;
  return S_OK;
}

bool CSheetComposer::IsFull() { return static_cast<bool>(m_sourcePage); }

HRESULT CSheetComposer::ClipToRegion() { return ClipToRect(m_region); }

// Intersects the clip with a sheet rectangle: the clip goes to the sheet, is boxed and cut there,
// and comes back through the inverse. A failure leaves the old clip as it was.
HRESULT CSheetComposer::ClipToRect(const LayoutRect& rect) {
  // The clip is kept in page coordinates, so it can only be cut where the transform can be
  // undone; without an inverse the page would be clipped to nothing meaningful.
  AffineMatrix inverse;
  if (!InvertAffine(m_transform, &inverse)) return E_FAIL;
  AffinePoint sheet[4];
  for (int i = 0; i < 4; ++i) sheet[i] = m_transform.Transform(m_clip[i]);
  LayoutRect b = Bounds(sheet);
  double x0 = std::max(b.x, rect.x), y0 = std::max(b.y, rect.y);
  double x1 = std::min(b.x + b.width, rect.x + rect.width), y1 = std::min(b.y + b.height, rect.y + rect.height);
  // Without overlap the size is held at zero instead of turning negative: a clip ending at 100 and
  // a rectangle starting at 150 give width 0, so nothing shows.
  LayoutRect cut{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
  AffinePoint c[4];
  Corners(cut, c);
  for (int i = 0; i < 4; ++i) {
    AffinePoint p = inverse.Transform(c[i]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return E_FAIL;
    c[i] = p;
  }
  std::copy(c, c + 4, m_clip);
  return S_OK;
}

HRESULT CSheetComposer::AppendExtraMarkup(const std::u16string& text) {
  return XDBoundary([&]() -> HRESULT {
    m_extraMarkup += text;
    return S_OK;
  });
}

// Source and output are the same page here, so its ticket is replaced by the rewritten one.
HRESULT CSheetComposer::WriteOwnPageTicket(IFixedPage* page, IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  return WritePageTicket(page, page, writer, context);
}

HRESULT CSheetComposer::SetDescriptor(const SheetDescriptor& descriptor) {
  return XDBoundary([&]() -> HRESULT {
    m_descriptor = descriptor;
    return S_OK;
  });
}

HRESULT CSheetComposer::GetDescriptor(SheetDescriptor* descriptor) {
  if (!descriptor) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    *descriptor = m_descriptor;
    return S_OK;
  });
}

HRESULT CSheetComposer::SetClipRect(const LayoutRect& rect) {
  Corners(rect, m_clip);
  return S_OK;
}
