#pragma once
// Transformed pictures (row TransformPicture): a picture's pixel lattice carried
// through a point mapping the user built (a driver point, the chain that
// depends on it, a traced point). The mapped lattice is kept as
// quadrilateral cells, one per lattice square, each filled with the mean
// colour of its corners. The evaluation lives with the values (it runs on
// the worker pool); the cells, their grid, hit tests, wireframe and output
// scaling live here.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct DrawContext;
struct OutputRecord;
struct OutputTransform;
struct TraceFamily;

// One cell of the mapped lattice (the sample of kTraceKindTransformedPicture). A cell whose
// upper lattice row is even lists its corners upper-left, upper-right,
// lower-right, lower-left; an odd one lower-left, lower-right, upper-right,
// upper-left. Corners are rounded screen pixels within ±30000.
struct PictureCell {
  int32_t valid;
  ScreenPoint corners[4];
  uint32_t colour;  // 0xAARRGGBB
};
static_assert(sizeof(PictureCell) == 24);

// The word the kind scratch holds for a transformed picture.
inline constexpr int32_t kTransformedPictureScratch = 4;
inline constexpr int32_t kToleranceLevels = 4;

// The corners of a cell named by place, whatever its row's order.
struct CellQuad {
  ScreenPoint upperLeft;
  ScreenPoint upperRight;
  ScreenPoint lowerRight;
  ScreenPoint lowerLeft;
};
CellQuad CellCorners(const PictureCell& cell, int32_t row);

// The polyline sink of the wireframe: op 0 starts a polyline at (x, y)
// with room for `hint` more points, 1 adds a point, 2 draws what was fed.
using PolylineSink = int32_t (*)(int32_t op, void* feeder, double x, double y, int32_t hint);

struct TransformedPicture {
  // The cell grid of a w × h picture sampled with n cells: columns =
  // trunc(w / sqrt(w·h / n)), rows = n / columns, each at least 1, and
  // columns at most n so that the grid fits the buffer. False for sizes or
  // counts below 1.
  static bool GridFor(int32_t width, int32_t height, int32_t samples, int32_t* columns,
                      int32_t* rows);
  // The object's grid, its source picture read in the sketch; false when
  // it or its source picture is undefined.
  static bool GridSize(const Sketch& sketch, const GObj* obj, int32_t* columns, int32_t* rows);

  // The tolerance of the parameter block (0.6 when there is none) and its
  // four offered levels: 0 (0.001), 1 (0.25), 2 (0.6), 3 (0, no test).
  static double Tolerance(const Sketch& sketch, const GObj* obj);
  static int32_t GetToleranceLevel(const Sketch& sketch, const GObj* obj);
  static bool SetToleranceLevel(Sketch& sketch, GObj* obj, int32_t level);
  static double ToleranceOfLevel(int32_t level);
  // The Properties page's store: a level other than the object's becomes
  // its tolerance, the object and its dependents are recomputed and the
  // document counts as changed. False when nothing changed.
  static bool ApplyToleranceLevel(Sketch& sketch, GObj* obj, int32_t level);

  static PictureCell* Cells(GObj* obj);
  static const PictureCell* Cells(const GObj* obj);

  // Row and column lines along the cells; with `detail` also the quarter
  // and middle lines. Invalid cells break the lines.
  static void DrawWireframe(const Sketch& sketch, const GObj* obj, PolylineSink sink, void* feeder,
                            int32_t detail);

  // Over `count` cells, 64 at a time, skipping chunks whose box misses.
  static int32_t HitTestCellsPoint(const PictureCell* cells, int32_t count, ScreenPoint point);
  static int32_t HitTestCellsRect(const PictureCell* cells, int32_t count, const ShortRect& rect);

  static void ScaleCellForOutput(PictureCell* cell, const OutputTransform& transform);
  // Draws the family with every cell and the screen rectangle mapped by
  // the current output transform, then puts both back.
  static void DrawScaled(DrawContext* dc, const TraceFamily& family, OutputRecord* output);
};

// Row 7 of the trace kinds: sample size, writer query, scaled drawing and
// hit tests (its plain and selected drawing belong to the drawing layer).
void InstallTransformedPictureTraceKind();

}  // namespace vel
