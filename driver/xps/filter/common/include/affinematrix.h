// The two-dimensional affine matrix of page transforms. Points are row vectors:
// (x, y) maps to (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
#pragma once

#include <string>

#include "wintypes.h"

enum AffineStatus { AffineOk = 0, AffineInvalidParameter = 2 };
// How a composing operation applies the other matrix.
enum AffineOrder { AffineOtherFirst = 0, AffineOtherAfter = 1 };

struct AffinePoint {
  double x, y;
};

class AffineMatrix {
 public:
  AffineMatrix() { Reset(); }
  AffineMatrix(double m11, double m12, double m21, double m22, double dx, double dy) {
    SetElements(m11, m12, m21, m22, dx, dy);
  }

  int Reset() { return SetElements(1, 0, 0, 1, 0, 0); }
  int SetElements(double m11, double m12, double m21, double m22, double dx, double dy);
  // elements: six values, in the order m11, m12, m21, m22, dx, dy.
  int GetElements(double* elements);
  // order: AffineOtherFirst (result = other x this) or AffineOtherAfter (result = this x other).
  // An element that overflows is held at the largest double of its sign.
  int Multiply(const AffineMatrix* other, int order);
  int Translate(double dx, double dy, int order);
  int Rotate(double degrees, int order);
  int RotateAt(double degrees, AffinePoint point, int order);
  bool Equals(const AffineMatrix* other);
  bool IsIdentity();
  HRESULT AppendTranslation(double dx, double dy);
  HRESULT AppendTranslation(AffinePoint point) { return AppendTranslation(point.x, point.y); }
  // The Glyphs/Path attribute text, or an empty string for the identity.
  HRESULT FormatRenderTransform(std::u16string* text);

  // Maps a point (for callers that place content).
  AffinePoint Transform(AffinePoint p) const { return {p.x * m_[0] + p.y * m_[2] + m_[4], p.x * m_[1] + p.y * m_[3] + m_[5]}; }
  int Status() const { return m_status; }

 private:
  double m_[6];
  int m_status = AffineOk;
};
