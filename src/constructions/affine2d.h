#pragma once
// The affine placement of pictures: (x, y) maps to (a·x + b·y + tx,
// c·x + d·y + ty). Pictures map their pixel coordinates (origin at the
// upper-left pixel corner, y down) to screen pixels.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Affine2D {
  double a = 1;
  double b = 0;
  double tx = 0;
  double c = 0;
  double d = 1;
  double ty = 0;

  static void SetIdentity(Affine2D* m);
  // out = A ∘ B (B applied first); out may alias either.
  static void Compose(const Affine2D& A, Affine2D* out, const Affine2D& B);
  static void TransformPoints(const Affine2D& m, const PointD* in, PointD* out, int32_t n);
  static PointD Apply(const Affine2D& m, PointD p);
  // 1, or 0 when a·d − b·c = 0 (out untouched).
  static int32_t Invert(const Affine2D& m, Affine2D* out);
  static int32_t Equals(const Affine2D& A, const Affine2D& B);
  // m ∘ T(pivot) ∘ S(sx, sy) ∘ T(−pivot), the pivot in pixel space.
  static void ScaleAbout(double sx, double sy, PointD pivot, Affine2D* m);
  // m ∘ T(pivot) ∘ R(angle) ∘ T(−pivot), R = [[cos, −sin], [sin, cos]].
  static void RotateAbout(double angle, PointD pivot, Affine2D* m);
  static Affine2D Translation(double x, double y);
};

}  // namespace vel
