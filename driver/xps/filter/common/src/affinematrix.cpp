/*
 * Composes 2D affine transforms for row vectors and writes them as a RenderTransform attribute.
 * Translate, Rotate and RotateAt build simple matrices and pass them to Multiply, where the order
 * code decides which side acts first. The outcome stays in m_status until the next operation
 * overwrites it, and even Equals and IsIdentity do so.
 */
#include "affinematrix.h"

#include <cfloat>
#include <cmath>

#include "formatdouble.h"
#include "xdexception.h"

int AffineMatrix::SetElements(double m11, double m12, double m21, double m22, double dx, double dy) {
  m_[0] = m11;
  m_[1] = m12;
  m_[2] = m21;
  m_[3] = m22;
  m_[4] = dx;
  m_[5] = dy;
  return m_status = AffineOk;
}

int AffineMatrix::GetElements(double* elements) {
  if (!elements) return m_status = AffineInvalidParameter;
  for (int i = 0; i < 6; ++i) elements[i] = m_[i];
  return m_status = AffineOk;
}

// With scale 2 and dx 3 held, a translation by 5 gives dx 5*2+3 = 13 under AffineOtherFirst, but
// 3+5 = 8 under AffineOtherAfter.
int AffineMatrix::Multiply(const AffineMatrix* other, int order) {
  if (!other || order < AffineOtherFirst || order > AffineOtherAfter) return m_status = AffineInvalidParameter;
  // a x b: a applied first, then b.
  const double* a = order == AffineOtherFirst ? other->m_ : m_;
  const double* b = order == AffineOtherFirst ? m_ : other->m_;
  // The products are gathered apart because m_ is itself one of the factors.
  double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3],        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  for (int i = 0; i < 6; ++i) {
    // An overflow to infinity is clamped to the largest finite double; a NaN passes through.
    if (r[i] == HUGE_VAL) r[i] = DBL_MAX;
    else if (r[i] == -HUGE_VAL) r[i] = -DBL_MAX;
    m_[i] = r[i];
  }
  return m_status = AffineOk;
}

int AffineMatrix::Translate(double dx, double dy, int order) {
  AffineMatrix t(1, 0, 0, 1, dx, dy);
  return Multiply(&t, order);
}

int AffineMatrix::Rotate(double degrees, int order) {
  double a = degrees * 0.017453292519943295;
  AffineMatrix r(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
  return Multiply(&r, order);
}

int AffineMatrix::RotateAt(double degrees, AffinePoint point, int order) {
  // Prepending reverses the call order, so points still move by -point, turn, and move back.
  if (order == AffineOtherFirst) {
    if (Translate(point.x, point.y, order) == AffineOk && Rotate(degrees, order) == AffineOk) Translate(-point.x, -point.y, order);
  } else {
    if (Translate(-point.x, -point.y, order) == AffineOk && Rotate(degrees, order) == AffineOk) Translate(point.x, point.y, order);
  }
  return m_status;
}

bool AffineMatrix::Equals(const AffineMatrix* other) {
  if (!other) {
    m_status = AffineInvalidParameter;
    return false;
  }
  m_status = AffineOk;
  for (int i = 0; i < 6; ++i)
    if (m_[i] != other->m_[i]) return false;
  return true;
}

bool AffineMatrix::IsIdentity() {
  AffineMatrix identity;
  return Equals(&identity);
}

HRESULT AffineMatrix::AppendTranslation(double dx, double dy) {
  return Translate(dx, dy, AffineOtherAfter) == AffineOk ? S_OK : E_FAIL;
}

HRESULT AffineMatrix::FormatRenderTransform(std::u16string* text) {
  if (!text) return E_POINTER;
  double e[6];
  if (GetElements(e) != AffineOk) return E_FAIL;
  text->clear();
  // An identity yields S_OK with empty text, so no attribute is written.
  if (IsIdentity()) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    std::u16string out = u"RenderTransform=\"";
    for (int i = 0; i < 6; ++i) out.append(i ? u"," : u"").append(FormatDouble6(e[i]));
    *text = out + u"\"";
    return S_OK;
  });
}
