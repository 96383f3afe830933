#pragma once
// The evaluation of transformed pictures (row TransformPicture): the driver is put
// on every point of the source picture's pixel lattice (as the picture is
// placed on the screen), the chain is recomputed and the traced point's
// position recorded; neighbouring lattice points make the cells of
// constructions/transformed_picture.h. Lattice rows are split into slices
// that run on the worker pool, each on its own copy of the chain; every
// slice evaluates its own first line, so the cells do not depend on how
// the rows were split. Colours are read from the image only when they can
// have changed (first evaluation, new sample count, new image), and then
// in a single slice.
#include <cstdint>

#include "constructions/affine2d.h"
#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct PictureCell;
struct PictureSampler;
struct Sketch;

// One lattice point while its two lines are kept.
struct LatticePoint {
  double x;
  double y;
  ScreenPoint packed;
  uint32_t colour;
  int32_t defined;
  int32_t reserved;
};
static_assert(sizeof(LatticePoint) == 32);

// What every slice reads and none writes.
struct GridJobShared {
  // The sketch of the locus and of the chain copies (their parents blocks
  // live in its heap); the jobs only read it.
  const Sketch* sketch = nullptr;
  int32_t columns = 0;
  int32_t rows = 0;  // all cell rows of the grid
  double columnStep = 0.0;
  double rowStep = 0.0;
  double height = 0.0;  // the last line lies exactly here
  const Affine2D* placement = nullptr;
  double tolerance = 0.0;
  int32_t refreshColours = 0;
  PictureSampler* sampler = nullptr;  // present only when colours are refreshed
};

// One slice of cell rows.
struct GridJob {
  const GridJobShared* shared;
  GObj* const* parents;  // the locus' own entries for slice 0, a chain copy for the others
  PictureCell* cells;    // the slice's first cell
  int32_t parentCount;
  int32_t firstRow;  // index of the slice's first lattice line
  int32_t cellRows;
  ShortRect bounds;
  int32_t done;
};

struct TransformedPictureEvaluation {
  // The row's evaluator: sets GObj::defined.
  static void Evaluate(Sketch& sketch, GObj* obj, GObj** parents);
  // The worker-pool job.
  static void EvaluateRows(void* job);
  // The slices asked of the pool for n cells: n / 1024, clamped to 1..128.
  static int32_t SlicesFor(int32_t cells);
};

}  // namespace vel
