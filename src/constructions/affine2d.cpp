/*
 * Does the matrix arithmetic for affine maps: combining, inverting, comparing and applying them to
 * points. Nothing is kept between calls. ScaleAbout and RotateAbout are built from Translation and
 * Compose, so they share its right-to-left order.
 */
#include "constructions/affine2d.h"

#include <cmath>

namespace vel {

void Affine2D::SetIdentity(Affine2D* m) {
  *m = Affine2D{};
}

void Affine2D::Compose(const Affine2D& A, Affine2D* out, const Affine2D& B) {
  // The sums go into a local because ScaleAbout and RotateAbout pass the same map as input and
  // output.
  Affine2D r;
  r.a = A.a * B.a + A.b * B.c;
  r.b = A.a * B.b + A.b * B.d;
  r.tx = A.a * B.tx + A.b * B.ty + A.tx;
  r.c = A.c * B.a + A.d * B.c;
  r.d = A.c * B.b + A.d * B.d;
  r.ty = A.c * B.tx + A.d * B.ty + A.ty;
  *out = r;
}

PointD Affine2D::Apply(const Affine2D& m, PointD p) {
  return PointD{m.a * p.x + m.b * p.y + m.tx, m.c * p.x + m.d * p.y + m.ty};
}

void Affine2D::TransformPoints(const Affine2D& m, const PointD* in, PointD* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = Apply(m, in[i]);
}

int32_t Affine2D::Invert(const Affine2D& m, Affine2D* out) {
  const double det = m.a * m.d - m.b * m.c;
  // The test is for exact zero, so a nearly flat map is still inverted.
  if (det == 0 || !std::isfinite(det)) return 0;
  Affine2D r;
  r.a = m.d / det;
  r.b = -m.b / det;
  r.c = -m.c / det;
  r.d = m.a / det;
  // Undoes the offset by sending it through the inverted linear part: scale 2 with tx 6 gives tx
  // -3.
  r.tx = -(r.a * m.tx + r.b * m.ty);
  r.ty = -(r.c * m.tx + r.d * m.ty);
  *out = r;
  return 1;
}

int32_t Affine2D::Equals(const Affine2D& A, const Affine2D& B) {
  return A.a == B.a && A.b == B.b && A.tx == B.tx && A.c == B.c && A.d == B.d && A.ty == B.ty;
}

Affine2D Affine2D::Translation(double x, double y) {
  Affine2D t;
  t.tx = x;
  t.ty = y;
  return t;
}

void Affine2D::ScaleAbout(double sx, double sy, PointD pivot, Affine2D* m) {
  Affine2D s;
  s.a = sx;
  s.d = sy;
  Affine2D step;
  Compose(Translation(pivot.x, pivot.y), &step, s);
  Compose(step, &step, Translation(-pivot.x, -pivot.y));
  Compose(*m, m, step);
}

void Affine2D::RotateAbout(double angle, PointD pivot, Affine2D* m) {
  Affine2D r;
  r.a = std::cos(angle);
  r.b = -std::sin(angle);
  r.c = std::sin(angle);
  r.d = std::cos(angle);
  Affine2D step;
  Compose(Translation(pivot.x, pivot.y), &step, r);
  Compose(step, &step, Translation(-pivot.x, -pivot.y));
  Compose(*m, m, step);
}

}  // namespace vel
