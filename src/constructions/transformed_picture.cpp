/*
 * Works on the quadrilateral cells of a transformed picture once they are filled: derives their
 * grid, feeds them to a wireframe, hit-tests them, draws them scaled and stores the tolerance. The
 * cells sit in the sample buffer of a Locus and are reached through Cells, which checks the
 * constraint row and the sample stride first. InstallTransformedPictureTraceKind enters the hit
 * tests and the scaled drawing in the trace-kind table, where a TraceFamily leads back to its
 * owner's cells. DrawScaled alters those shared cells in place and restores them before it
 * returns.
 */
#include "constructions/transformed_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "constructions/picture.h"
#include "constructions/trace_kind.h"
#include "engine/base/refresh_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/draw_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// Indexed by level. GetToleranceLevel repeats these bounds as literals, so a change here must be
// made there too.
constexpr std::array<double, kToleranceLevels> kToleranceTable = {0.001, 0.25, 0.6, 0.0};
constexpr double kDefaultTolerance = 0.6;
constexpr int32_t kHitChunk = 64;

int32_t SampleSize(GObj*, int32_t) {
  return static_cast<int32_t>(sizeof(PictureCell));
}

// Nothing is written sample by sample: the evaluation fills the cells.
TraceSampleWriter BeginWriting(GObj*, int32_t, TraceScratch* scratch, int32_t) {
  // The null writer goes with a scratch count of 4, so the count must be set even though no sample
  // is written through this route.
  if (scratch != nullptr) scratch->count = kTransformedPictureScratch;
  return nullptr;
}

// Both tests must hold before Cells and GridSize read the object as a Locus full of PictureCells.
bool IsTransformedPicture(const GObj* obj) {
  return IsLocus(obj) && RowOf(*obj) == ConstraintRow::TransformPicture;
}

PointD Lerp(ScreenPoint a, ScreenPoint b, double t) {
  return PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// One wireframe line: along cell row `row` (or down cell column `row`
// when `vertical`) at relative position t.
void FeedLine(const PictureCell* cells, int32_t columns, int32_t rows, int32_t index, double t,
              bool vertical, PolylineSink sink, void* feeder) {
  // A horizontal line crosses the columns and a vertical one the rows. Each valid cell adds one
  // point on its far edge, and only the first cell of a run also gives its near edge as the start.
  const int32_t length = vertical ? rows : columns;
  bool open = false;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t r = vertical ? k : index;
    const int32_t c = vertical ? index : k;
    // The 64-bit product keeps the row offset from overflowing before the column is added.
    const PictureCell& cell = cells[static_cast<int64_t>(r) * columns + c];
    if (cell.valid == 0) {
      // An invalid cell ends the polyline here, and the next valid one starts a new one, so no
      // line spans the gap.
      if (open) sink(2, feeder, 0, 0, 0);
      open = false;
      continue;
    }
    // The real row r is passed, not the index, because for a vertical line the corner order
    // changes with every step.
    const CellQuad q = CellCorners(cell, r);
    if (!open) {
      const PointD start =
          vertical ? Lerp(q.upperLeft, q.upperRight, t) : Lerp(q.upperLeft, q.lowerLeft, t);
      // The hint is one more than the points that can still follow: with 5 cells and a start at k
      // = 0 it is 6, while at most 5 points are added.
      sink(0, feeder, start.x, start.y, length - k + 1);
      open = true;
    }
    const PointD next =
        vertical ? Lerp(q.lowerLeft, q.lowerRight, t) : Lerp(q.upperRight, q.lowerRight, t);
    sink(1, feeder, next.x, next.y, 0);
  }
  if (open) sink(2, feeder, 0, 0, 0);
}

// The lines of one direction: the two edges, with detail the middle and
// the quarters.
void FeedLines(const PictureCell* cells, int32_t columns, int32_t rows, bool vertical,
               int32_t detail, PolylineSink sink, void* feeder) {
  const int32_t n = vertical ? columns : rows;
  FeedLine(cells, columns, rows, 0, 0.0, vertical, sink, feeder);
  FeedLine(cells, columns, rows, n - 1, 1.0, vertical, sink, feeder);
  if (detail == 0) return;
  // With n = 9 the inner lines are cell 4 at 0.5, cell 2 at 0.25 and cell 6 at 0.75, which are
  // positions 4.5, 2.25 and 6.75, exactly a half, a quarter and three quarters of 9. Small grids
  // leave them out.
  if (n > 2) FeedLine(cells, columns, rows, (n - 1) / 2, 0.5, vertical, sink, feeder);
  if (n > 5) {
    FeedLine(cells, columns, rows, (n - 1) / 4, 0.25, vertical, sink, feeder);
    FeedLine(cells, columns, rows, static_cast<int32_t>((n - 1) * 0.75), 0.75, vertical, sink,
             feeder);
  }
}

// Bounds the corners of the valid cells only. A chunk without a valid cell gives back the default
// ShortRect, which HitCells skips through IsEmpty.
ShortRect ChunkBox(const PictureCell* cells, int32_t count) {
  ShortRect box;
  for (int32_t i = 0; i < count; ++i) {
    if (cells[i].valid == 0) continue;
    for (const ScreenPoint& p : cells[i].corners) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
    }
  }
  return box;
}

// The comparisons are inclusive, so boxes that share just an edge still count as overlapping and
// their cells get the exact test.
bool Overlaps(const ShortRect& a, const ShortRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A null probe selects the point test, otherwise the rectangle test, and the unused one of the two
// is ignored. With 150 cells the chunks hold 64, 64 and 22. The box only rules chunks out; the
// answer comes from `hit`, and the first cell hit ends the search.
template <typename CellHit>
int32_t HitCells(const PictureCell* cells, int32_t count, CellHit hit, const ShortRect* probe,
                 ScreenPoint point) {
  if (cells == nullptr) return 0;
  for (int32_t first = 0; first < count; first += kHitChunk) {
    const int32_t n = std::min(kHitChunk, count - first);
    const ShortRect box = ChunkBox(cells + first, n);
    if (box.IsEmpty()) continue;
    const bool near = probe != nullptr ? Overlaps(box, *probe)
                                       : point.x >= box.left && point.x <= box.right &&
                                             point.y >= box.top && point.y <= box.bottom;
    if (!near) continue;
    for (int32_t i = first; i < first + n; ++i) {
      if (cells[i].valid != 0 && hit(cells[i])) return 1;
    }
  }
  return 0;
}

int32_t CellCount(const GObj* obj) {
  return IsLocus(obj) ? AsLocus(obj)->sampleCount : 0;
}

int32_t HitTestFamily(Sketch&, const TraceFamily& family, ScreenPoint point) {
  return TransformedPicture::HitTestCellsPoint(TransformedPicture::Cells(family.owner),
                                               CellCount(family.owner), point);
}

int32_t HitTestFamilyRect(Sketch&, const TraceFamily& family, const ShortRect& rect) {
  return TransformedPicture::HitTestCellsRect(TransformedPicture::Cells(family.owner),
                                              CellCount(family.owner), rect);
}

}  // namespace

CellQuad CellCorners(const PictureCell& cell, int32_t row) {
  const ScreenPoint* c = cell.corners;
  // An even row is already stored in CellQuad order. An odd row is stored the other way up, so its
  // upper-left corner is c[3] and reading backwards restores the places.
  if (row % 2 == 0) return CellQuad{c[0], c[1], c[2], c[3]};
  return CellQuad{c[3], c[2], c[1], c[0]};
}

bool TransformedPicture::GridFor(int32_t width, int32_t height, int32_t samples, int32_t* columns,
                                 int32_t* rows) {
  if (width < 1 || height < 1 || samples < 1 || columns == nullptr || rows == nullptr) return false;
  const double w = width;
  // The side of a square holding one sample's share of the pixels. For 400 × 300 and 1200 samples
  // it is 10, which gives 40 columns and 30 rows. Because w is a double, the area cannot overflow
  // an integer.
  const double side = std::sqrt(w * height / static_cast<double>(samples));
  const double across = std::trunc(w / side);
  // A picture wider than the sample count is tall would ask for more
  // columns than the buffer holds cells.
  const int32_t c = across >= samples ? samples : std::max(1, static_cast<int32_t>(across));
  *columns = c;
  *rows = std::max(1, samples / c);
  return true;
}

bool TransformedPicture::GridSize(const Sketch& sketch, const GObj* obj, int32_t* columns,
                                  int32_t* rows) {
  if (!IsTransformedPicture(obj) || !obj->defined) return false;
  // The source picture is the parent at index 1, and the grid follows its present pixel size, so
  // it is derived anew on each call and not stored.
  const GObj* source = ParentAt(sketch, obj, 1);
  if (!IsPicture(source) || !source->defined) return false;
  const Picture* p = AsPicture(source);
  return GridFor(p->pixelWidth, p->pixelHeight, AsLocus(obj)->sampleCount, columns, rows);
}

double TransformedPicture::Tolerance(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return kDefaultTolerance;
  uint32_t words = 0;
  const uint32_t* stored = sketch.heap.GetBlockData(obj->params, &words);
  // The double fills two 32-bit words; a shorter block is treated like a missing one, and a stored
  // NaN or infinity also yields the default.
  if (stored == nullptr || words < 2) return kDefaultTolerance;
  const double t = LoadParameterDouble(stored);
  return std::isfinite(t) ? t : kDefaultTolerance;
}

int32_t TransformedPicture::GetToleranceLevel(const Sketch& sketch, const GObj* obj) {
  const double t = Tolerance(sketch, obj);
  // Zero must be tested first, or it would pass the 0.001 bound and be taken for level 0. Other
  // values fall into the band below the next bound: 0.4 reads as level 2.
  if (t == 0.0) return 3;
  if (t <= 0.001) return 0;
  if (t <= 0.25) return 1;
  return 2;
}

double TransformedPicture::ToleranceOfLevel(int32_t level) {
  if (level < 0 || level >= kToleranceLevels) return kDefaultTolerance;
  return kToleranceTable[static_cast<size_t>(level)];
}

bool TransformedPicture::ApplyToleranceLevel(Sketch& sketch, GObj* obj, int32_t level) {
  if (obj == nullptr || RowOf(*obj) != ConstraintRow::TransformPicture) return false;
  // Levels are compared, not tolerances: an object with a stored 0.4, or with no block at all,
  // already counts as level 2, so asking for level 2 changes nothing.
  if (level == GetToleranceLevel(sketch, obj) || !SetToleranceLevel(sketch, obj, level)) {
    return false;
  }
  // The object is invalidated while it still has its old cells, then recomputed with the new
  // tolerance, and its dependents follow because they read the result.
  InvalidateObject(sketch, obj);
  GObj::RecomputeAndInvalidate(sketch, obj);
  GObj::RecomputeDependents(sketch, obj);
  // No history step: the document is changed until it is saved again.
  if (sketch.undoSavedMark == sketch.undoCurrent) {
    // Only a document that stands at its saved mark needs this. The mark is moved to a value that
    // undoing or redoing is not meant to reach, so the document cannot count as saved again that
    // way.
    sketch.undoSavedMark = UnreachableSavedMark();
    CommandSvc().MarkCommandClassDirty(RefreshClass::Document);
  }
  return true;
}

bool TransformedPicture::SetToleranceLevel(Sketch& sketch, GObj* obj, int32_t level) {
  if (obj == nullptr || level < 0 || level >= kToleranceLevels) return false;
  SketchHeap& heap = sketch.heap;
  uint32_t words = 0;
  uint32_t* stored = heap.GetBlockData(obj->params, &words);
  if (stored == nullptr || words < 2) {
    HeapHandle h = 0;
    // The new block is obtained before the old one is freed, so a failed allocation leaves
    // obj->params as it was.
    if (!heap.AllocCounted(2, &h, 2)) return false;
    heap.Free(&obj->params);
    obj->params = h;
    stored = heap.GetBlockData(h, &words);
  }
  StoreParameterDouble(stored, ToleranceOfLevel(level));
  return true;
}

PictureCell* TransformedPicture::Cells(GObj* obj) {
  if (!IsTransformedPicture(obj)) return nullptr;
  Locus* l = AsLocus(obj);
  // The stride check guards the cast: a buffer laid out for another sample size must not be read
  // as PictureCells.
  if (l->sampleStride != sizeof(PictureCell)) return nullptr;
  return reinterpret_cast<PictureCell*>(l->samples);
}

const PictureCell* TransformedPicture::Cells(const GObj* obj) {
  return Cells(const_cast<GObj*>(obj));
}

void TransformedPicture::DrawWireframe(const Sketch& sketch, const GObj* obj, PolylineSink sink,
                                       void* feeder, int32_t detail) {
  int32_t columns = 0;
  int32_t rows = 0;
  const PictureCell* cells = Cells(obj);
  if (sink == nullptr || cells == nullptr || !GridSize(sketch, obj, &columns, &rows)) return;
  // FeedLine indexes up to columns × rows - 1 without a check of its own, so the grid has to fit
  // the buffer here.
  if (int64_t{columns} * rows > CellCount(obj)) return;
  FeedLines(cells, columns, rows, false, detail, sink, feeder);
  FeedLines(cells, columns, rows, true, detail, sink, feeder);
}

int32_t TransformedPicture::HitTestCellsPoint(const PictureCell* cells, int32_t count,
                                              ScreenPoint point) {
  return HitCells(
      cells, count,
      [point](const PictureCell& cell) { return PointInShortPolygon(point, cell.corners, 4) != 0; },
      nullptr, point);
}

int32_t TransformedPicture::HitTestCellsRect(const PictureCell* cells, int32_t count,
                                             const ShortRect& rect) {
  if (rect.IsEmpty()) return 0;
  return HitCells(
      cells, count,
      [&rect](const PictureCell& cell) {
        for (int32_t k = 0; k < 4; ++k) {
          // A cell counts as hit when one of its four edges meets the rectangle; the modulo closes
          // the outline from corner 3 back to corner 0.
          if (SegmentHitsShortRect(rect, cell.corners[k], cell.corners[(k + 1) % 4]) != 0) {
            return true;
          }
        }
        return false;
      },
      &rect, ScreenPoint{});
}

void TransformedPicture::ScaleCellForOutput(PictureCell* cell, const OutputTransform& transform) {
  for (ScreenPoint& p : cell->corners) {
    // The offset is added before scaling: with offset 10 and scale 2, x = 20 becomes 60. The sum
    // is formed in double, so it is not bound to the range of a screen coordinate.
    p.x = ToScreenCoordinate((static_cast<double>(transform.offsetX) + p.x) * transform.scale);
    p.y = ToScreenCoordinate((static_cast<double>(transform.offsetY) + p.y) * transform.scale);
  }
}

void TransformedPicture::DrawScaled(DrawContext* dc, const TraceFamily& family, OutputRecord*) {
  const TraceKind* row = GetTraceKind(kTraceKindTransformedPicture);
  GObj* owner = family.owner;
  PictureCell* cells = Cells(owner);
  if (dc == nullptr || row == nullptr || row->drawFamily == nullptr || cells == nullptr) return;
  const int32_t count = CellCount(owner);
  std::vector<PictureCell> kept;
  try {
    // The copy is taken before anything is altered, so running out of memory means nothing is
    // drawn and the cells stay as they were. Scaling back instead would lose the rounding.
    kept.assign(cells, cells + count);
  } catch (const std::bad_alloc&) {
    return;
  }
  const OutputTransform m = DrawSvc().CurrentOutputTransform();
  const ShortRect rect = owner->screenRect;
  for (int32_t i = 0; i < count; ++i) ScaleCellForOutput(&cells[i], m);
  // An empty rectangle is left alone. Otherwise a scratch cell carries its two corners through the
  // same mapping as the cells, so both stay in step.
  if (!rect.IsEmpty()) {
    PictureCell box{};
    box.corners[0] = ScreenPoint{rect.left, rect.top};
    box.corners[1] = ScreenPoint{rect.right, rect.bottom};
    ScaleCellForOutput(&box, m);
    owner->screenRect =
        ShortRect{box.corners[0].x, box.corners[0].y, box.corners[1].x, box.corners[1].y};
  }
  // The ordinary drawing routine finds the cells and the rectangle through the owner, which is why
  // they are scaled in place and not passed as copies.
  row->drawFamily(dc, family);
  owner->screenRect = rect;
  std::memcpy(cells, kept.data(), kept.size() * sizeof(PictureCell));
}

void InstallTransformedPictureTraceKind() {
  TraceKind* row = MutableTraceKind(kTraceKindTransformedPicture);
  row->sampleSize = &SampleSize;
  row->beginWriting = &BeginWriting;
  // Plain and selected drawing belong to the drawing layer.
  row->drawFamilyScaled = &TransformedPicture::DrawScaled;
  row->hitTestFamily = &HitTestFamily;
  row->hitTestFamilyRect = &HitTestFamilyRect;
  row->weight = 4;
}

}  // namespace vel
