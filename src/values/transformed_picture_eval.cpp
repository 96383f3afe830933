/*
 * Computes the image of a picture under a construction by moving a driver point over a lattice on
 * the source picture and recording where the traced point lands. Evaluate checks the inputs,
 * splits the lattice rows among jobs and merges their results; EvaluateRows fills the cells of one
 * job. Each job moves its own driver: the first uses the sketch's objects, the others use clones
 * of the chain. Averaged colours stay in the cells between runs and are sampled again when the
 * sample count or the image version changes.
 */
#include "values/transformed_picture_eval.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "constructions/picture.h"
#include "constructions/picture_sampling.h"
#include "constructions/picture_store.h"
#include "constructions/point.h"
#include "constructions/transformed_picture.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/sketch/sketch.h"
#include "values/locus_clone.h"
#include "values/locus_evaluation.h"
#include "values/worker_pool.h"

namespace vel {
namespace {

constexpr int32_t kCellsPerSlice = 1024;
constexpr int32_t kMaxSlices = 128;
// Entry 0 of the chain is the traced object, entry 1 the source picture and entry 2 the driver.
// Recomputing starts at 3 so that the driver keeps the position just given to it.
constexpr int32_t kDriverIndex = 2;
constexpr int32_t kChainStart = 3;

void PlaceDriver(GObj* driver, PointD p, int32_t defined) {
  Point* point = AsPoint(driver);
  point->x = p.x;
  point->y = p.y;
  driver->defined = defined;
}

bool TracedAt(const GObj* traced, PointD* p) {
  if (traced == nullptr || ClassOf(traced) != ObjectClass::Point || !traced->defined) return false;
  *p = PointD{AsPoint(traced)->x, AsPoint(traced)->y};
  // A construction can divide by zero and still count as defined, so infinities and NaN are
  // refused here.
  return std::isfinite(p->x) && std::isfinite(p->y);
}

bool InScreenRange(PointD p) {
  return p.x > -kScreenCoordinateLimit && p.x < kScreenCoordinateLimit &&
         p.y > -kScreenCoordinateLimit && p.y < kScreenCoordinateLimit;
}

// 0x00BBGGRR as an opaque 0xAARRGGBB.
uint32_t OpaqueFromColorRef(uint32_t c) {
  // Swaps red and blue: 0x00112233 becomes 0xFF332211.
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

uint32_t AverageColour(const LatticePoint* const corners[4]) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += corners[k]->colour >> shift & 0xFFu;
    // Each channel is averaged by itself and rounded down: 10, 20, 30 and 41 sum to 101 and give
    // 25.
    result |= (sum >> 2) << shift;
  }
  return result;
}

// Whether c lies within the tolerance of the middle of [min, max].
bool NearMiddle(double c, double lo, double hi, double tolerance) {
  // With the range 10 to 30 and tolerance 0.1, c = 21 lies at 0.55 and passes, while 23 lies at
  // 0.65 and fails. A range without extent has no fraction to take, so c must match it exactly.
  if (hi > lo) return std::fabs((c - lo) / (hi - lo) - 0.5) <= tolerance;
  return c == lo;
}

// The line coordinate of lattice line `line`: the last line exactly at the
// picture's height, so that every slicing puts every line in one place.
double LineCoordinate(const GridJobShared& s, int32_t line) {
  return line >= s.rows ? s.height : line * s.rowStep;
}

}  // namespace

int32_t TransformedPictureEvaluation::SlicesFor(int32_t cells) {
  // 500 cells give 1 slice, 5000 give 4, and 200000 would give 195 but are held at 128.
  return std::clamp(cells / kCellsPerSlice, 1, kMaxSlices);
}

void TransformedPictureEvaluation::EvaluateRows(void* record) {
  auto* job = static_cast<GridJob*>(record);
  if (job == nullptr) return;
  // Set back to 1 at the very end, so any early return tells Evaluate that the cells are
  // incomplete.
  job->done = 0;
  const GridJobShared* s = job->shared;
  if (s == nullptr || s->sketch == nullptr || job->parents == nullptr ||
      job->parentCount <= kChainStart || s->columns < 1 || s->placement == nullptr ||
      (s->refreshColours && s->sampler == nullptr)) {
    return;
  }
  GObj* const* entries = job->parents;
  GObj* traced = entries[0];
  GObj* driver = entries[kDriverIndex];
  if (traced == nullptr || driver == nullptr || ClassOf(driver) != ObjectClass::Point) return;
  const auto across = static_cast<size_t>(s->columns) + 1;
  std::vector<LatticePoint> scratch;
  try {
    // Two lattice lines are enough, because a row of cells needs just the line above it and the
    // line below.
    scratch.resize(2 * across);
  } catch (const std::bad_alloc&) {
    return;
  }
  const PictureSamplerServices& sampling = PictureSampling(*s->sketch);
  const bool dynamicColour = RowOf(*traced) == ConstraintRow::DynamicColor;
  const bool recolour = s->refreshColours != 0 || dynamicColour;
  driver->defined = 1;
  ShortRect bounds;
  PictureCell* cell = job->cells;

  // Runs once more than there are cell rows, as n rows lie between n + 1 lines. The line where two
  // slices meet is computed by both of them.
  for (int32_t r = 0; r <= job->cellRows; ++r) {
    const int32_t line = job->firstRow + r;
    const double v = LineCoordinate(*s, line);
    // The two halves of the scratch swap roles by parity, so the line just finished becomes
    // previous without copying.
    LatticePoint* current = scratch.data() + (r % 2 == 0 ? 0 : across);
    LatticePoint* previous = scratch.data() + (r % 2 == 0 ? across : 0);
    if (s->refreshColours) sampling.selectRow(s->sampler, v);
    for (size_t j = 0; j < across; ++j) {
      const double u = static_cast<double>(j) * s->columnStep;
      PlaceDriver(driver, Affine2D::Apply(*s->placement, PointD{u, v}), 1);
      LocusEvaluation::RecomputeChain(*s->sketch, entries, job->parentCount, traced, kChainStart);
      LatticePoint& point = current[j];
      // Clears what was left from two lines earlier; otherwise a point without an image would keep
      // an old position.
      point = LatticePoint{};
      if (s->refreshColours) point.colour = sampling.sampleAt(s->sampler, u);
      PointD p{};
      // A point without a usable image stays undefined, which rules out each cell that touches it.
      if (TracedAt(traced, &p) && InScreenRange(p)) {
        point.defined = 1;
        point.x = p.x;
        point.y = p.y;
        point.packed = ToScreenPoint(p);
        bounds.left = std::min(bounds.left, point.packed.x);
        bounds.top = std::min(bounds.top, point.packed.y);
        bounds.right = std::max(bounds.right, point.packed.x);
        bounds.bottom = std::max(bounds.bottom, point.packed.y);
        // The traced object's own colour replaces the sampled one, and it is read here because it
        // belongs to this driver position.
        if (dynamicColour) point.colour = OpaqueFromColorRef(traced->color);
      }
    }
    // The first line has no line above it, so no cells can be closed yet.
    if (r == 0) continue;

    // Uses the line number in the whole lattice, so the corner order does not depend on the
    // slicing.
    const bool evenUpper = (line - 1) % 2 == 0;
    for (int32_t j = 0; j < s->columns; ++j, ++cell) {
      const LatticePoint& ul = previous[j];
      const LatticePoint& ur = previous[j + 1];
      const LatticePoint& lr = current[j + 1];
      const LatticePoint& ll = current[j];
      const LatticePoint* const corners[4] = {&ul, &ur, &lr, &ll};
      bool pass = ul.defined && ur.defined && lr.defined && ll.defined;
      // Without recolouring the cell keeps the colour of an earlier run.
      if (recolour) cell->colour = AverageColour(corners);
      // Four good corners can still span a jump or a strong bend. The image of the cell's centre
      // therefore has to fall near the middle of the corners' bounding box; a tolerance of 0 turns
      // this test off.
      if (pass && s->tolerance > 0) {
        const PointD centre{(j + 0.5) * s->columnStep, v - 0.5 * s->rowStep};
        PlaceDriver(driver, Affine2D::Apply(*s->placement, centre), 1);
        LocusEvaluation::RecomputeChain(*s->sketch, entries, job->parentCount, traced, kChainStart);
        PointD c{};
        if (!TracedAt(traced, &c)) {
          pass = false;
        } else {
          const auto [xLo, xHi] = std::minmax({ul.x, ur.x, lr.x, ll.x});
          const auto [yLo, yHi] = std::minmax({ul.y, ur.y, lr.y, ll.y});
          pass = NearMiddle(c.x, xLo, xHi, s->tolerance) && NearMiddle(c.y, yLo, yHi, s->tolerance);
        }
      }
      if (evenUpper) {
        cell->corners[0] = ul.packed;
        cell->corners[1] = ur.packed;
        cell->corners[2] = lr.packed;
        cell->corners[3] = ll.packed;
      } else {
        // Odd rows are listed upside down, so the line two neighbouring rows share takes the same
        // slots in both: slots 2 and 3 below an even row, slots 0 and 1 below an odd one.
        cell->corners[0] = ll.packed;
        cell->corners[1] = lr.packed;
        cell->corners[2] = ur.packed;
        cell->corners[3] = ul.packed;
      }
      // A cell shrunk to one pixel shows nothing.
      if (ul.packed == ur.packed && ul.packed == lr.packed && ul.packed == ll.packed) pass = false;
      cell->valid = pass ? 1 : 0;
    }
  }
  job->bounds = bounds;
  job->done = 1;
}

void TransformedPictureEvaluation::Evaluate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  if (obj == nullptr) return;
  // Cleared first, so each early return below leaves the object undefined.
  obj->defined = 0;
  if (!IsLocus(obj) || RowOf(*obj) != ConstraintRow::TransformPicture) return;
  Locus* locus = AsLocus(obj);
  LocusChain chain;
  if (!chain.Load(sketch, obj) || chain.Count() <= kChainStart) return;
  GObj* source = chain.entries[1];
  GObj* driver = chain.Driver();
  GObj* traced = chain.Traced();
  PictureCell* cells = TransformedPicture::Cells(obj);
  if (!IsPicture(source) || !source->defined || ClassOf(driver) != ObjectClass::Point ||
      ClassOf(traced) != ObjectClass::Point || cells == nullptr) {
    return;
  }
  const Picture* picture = AsPicture(source);
  const PictureEntry* image = PictureStore::Get(picture->imageId);
  const int32_t n = locus->sampleCount;
  int32_t columns = 0;
  int32_t rows = 0;
  if (image == nullptr || image->handle == nullptr ||
      !TransformedPicture::GridFor(picture->pixelWidth, picture->pixelHeight, n, &columns, &rows)) {
    return;
  }
  TraceScratch& cache = locus->kindScratch;
  // The cached colours belong to one sample count and one image version.
  const bool refresh = cache.reserved[0] != n || cache.reserved[1] != picture->imageVersion;
  const PictureSamplerServices& sampling = PictureSampling(sketch);
  PictureSampler* sampler = nullptr;
  if (refresh) {
    if (sampling.open == nullptr || sampling.close == nullptr || sampling.selectRow == nullptr ||
        sampling.sampleAt == nullptr) {
      return;
    }
    sampler = sampling.open(image->handle);
    if (sampler == nullptr) return;
  }
  // Colours are read in a single job because the sampler is shared and its selected row is state
  // that parallel jobs would overwrite.
  const int32_t wanted = refresh || !LocusChainClone::CanCloneChain(sketch, obj) ? 1 : SlicesFor(n);
  WorkerBatch batch;
  const int32_t granted = WorkerPool::Reserve(wanted, sizeof(GridJob), &batch);
  // The sampler is already open here, so this exit has to close it.
  if (granted == 0) {
    if (sampler != nullptr) sampling.close(sampler);
    return;
  }

  // The first job moves the sketch's own driver, so its state is kept for restoring at the end.
  const PointD savedAt{AsPoint(driver)->x, AsPoint(driver)->y};
  const int32_t savedDefined = driver->defined;
  cache.count = kTransformedPictureScratch;

  GridJobShared shared;
  shared.sketch = &sketch;
  shared.columns = columns;
  shared.rows = rows;
  shared.columnStep = static_cast<double>(picture->pixelWidth) / columns;
  shared.rowStep = static_cast<double>(picture->pixelHeight) / rows;
  shared.height = picture->pixelHeight;
  shared.placement = &picture->placement;
  shared.tolerance = TransformedPicture::Tolerance(sketch, obj);
  shared.refreshColours = refresh ? 1 : 0;
  shared.sampler = sampler;

  const int32_t perJob = rows / granted;
  bool copied = true;
  for (int32_t i = 0; i < granted; ++i) {
    auto* job = batch.JobAs<GridJob>(i);
    *job = GridJob{};
    job->shared = &shared;
    job->firstRow = i * perJob;
    // The last job takes the remainder: 50 rows in 4 jobs make 12, 12, 12 and 14.
    job->cellRows = i == granted - 1 ? rows - i * perJob : perJob;
    job->cells = cells + static_cast<int64_t>(i) * perJob * columns;
    job->parentCount = chain.Count();
    if (i == 0) {
      job->parents = chain.entries.data();
    } else if (copied) {
      // After one failed clone no more are made and nothing runs; the loop below still frees those
      // already made.
      job->parents = LocusChainClone::CloneChain(sketch, obj);
      copied = job->parents != nullptr;
    }
  }
  if (copied) WorkerPool::Run(&TransformedPictureEvaluation::EvaluateRows, &batch);
  ShortRect bounds;
  bool complete = copied;
  for (int32_t i = 0; i < granted; ++i) {
    auto* job = batch.JobAs<GridJob>(i);
    if (i > 0 && job->parents != nullptr) {
      LocusChainClone::FreeClonedChain(sketch, const_cast<GObj**>(job->parents), obj);
    }
    if (job->done == 0) complete = false;
    if (complete) ShortRect::Union(&bounds, job->bounds);
  }
  WorkerPool::ReleaseBatch(&batch);
  // Empty bounds keep the object undefined after a partial run, even if some jobs finished.
  if (!complete) bounds = ShortRect{};
  // Colours read by a run that did not finish must be read again.
  if (refresh && complete) {
    cache.reserved[0] = n;
    cache.reserved[1] = picture->imageVersion;
  }
  if (!bounds.IsEmpty()) {
    obj->screenRect = bounds;
    obj->extentRect = bounds;
    obj->defined = 1;
    // The grid may use fewer than n cells, so the rest are switched off to keep earlier results
    // from showing.
    for (int64_t i = int64_t{columns} * rows; i < n; ++i) cells[i].valid = 0;
  }

  PlaceDriver(driver, savedAt, savedDefined);
  // Brings the dependent objects back in line with the restored driver.
  LocusEvaluation::RecomputeChain(sketch, chain.entries.data(), chain.Count(), traced, kChainStart);
  if (sampler != nullptr) sampling.close(sampler);
}

}  // namespace vel
