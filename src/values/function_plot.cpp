/*
 * Samples function plots over a parameter range, in parallel, and derives their screen bounds.
 * Evaluate turns the plot's parents into a PlotMapping and compiled programs, puts them in one
 * PlotSamplingContext that the jobs share, and lets each job evaluate parts of the range into its
 * own value arrays. Samples go by index straight into the locus's array, while bounds are gathered
 * per job and united after the run. The context and the held programs must live until the break
 * pass has ended, since its callback evaluates through them.
 */
#include "values/function_plot.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "engine/geometry/angles.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/expression_eval.h"
#include "values/expression_program.h"
#include "values/plot_breaks.h"
#include "values/worker_pool.h"

namespace vel {
namespace {

// The sketch's angle unit read for the plot's conversions; both degree
// units are degrees here.
double DegreesOrRadians(int32_t angleUnit, double degreeFactor) {
  switch (angleUnit) {
    case 0:
      return 1.0;
    case 1:
    case 2:
      return degreeFactor;
    default:
      return 0.0;
  }
}

// The upper limits are exclusive. NaN fails these comparisons, so a sample with a NaN coordinate
// counts as off screen.
bool OnScreen(double x, double y) {
  return x >= kPlotScreenLow && x < kPlotScreenHigh && y >= kPlotScreenLow && y < kPlotScreenHigh;
}

// Adds the whole pixel that holds the point: (3.7, -1.2) adds the rectangle from (3, -2) to (4,
// -1). The caller passes only points that are on screen, which keeps the casts to integers in
// range.
void Grow(ShortRect* bounds, double x, double y) {
  const auto ix = static_cast<int64_t>(std::floor(x));
  const auto iy = static_cast<int64_t>(std::floor(y));
  ShortRect::Union(bounds, ShortRect::FromEdges(ix, iy, ix + 1, iy + 1));
}

// Writes sample k and grows the bounds when it is plotted.
void StoreSample(const PlotSamplingContext& c, int32_t k, double t, bool exists, PointD p,
                 ShortRect* bounds) {
  auto* sample = reinterpret_cast<PlotSample*>(c.samples + static_cast<int64_t>(k) * c.stride);
  const bool plotted = exists && OnScreen(p.x, p.y);
  // A coordinate that is not finite is stored as 0; one that is merely off screen keeps its value,
  // though the state marks the sample as not plotted.
  sample->x = std::isfinite(p.x) ? p.x : 0.0;
  sample->y = std::isfinite(p.y) ? p.y : 0.0;
  sample->t = t;
  sample->state = plotted ? kSampleRunStart : kSampleNone;
  sample->reserved = 0;
  if (plotted) Grow(bounds, p.x, p.y);
}

bool ValueUsable(double v, int32_t defined) {
  return defined != 0 && std::isfinite(v);
}

// The samples [from, to) of a block of m samples starting at sample k0:
// all but the block's last sample from its start and step, the last at its
// exact parameter. The program evaluates its inputs in runs of
// kProgramBlockSize, each from its own product of the step; a piece that
// starts on such a run's edge takes the same inputs, so that any split of
// a block into those runs gives the same samples as the block whole.
void SampleOneProgramPiece(const PlotSamplingContext& c, PlotSamplingJob* job, int32_t k0,
                           int32_t m, int32_t from, int32_t to) {
  const PlotMapping& map = c.mapping;
  const double f = c.polar ? map.inputAngleFactor : 1.0;
  const double start = c.ParameterAt(k0);
  const double last = c.ParameterAt(k0 + m - 1);
  // The block's last sample is kept out of the vector run. A block of one sample has vectorEnd 0
  // and goes entirely through the single evaluation below.
  const int32_t vectorEnd = std::min(to, m - 1);
  if (vectorEnd > from) {
    const double inputs[2] = {start * f, c.step * f};
    const double pieceInputs[2] = {from == 0 ? inputs[0] : inputs[0] + from * inputs[1], inputs[1]};
    ExpressionProgram::EvaluateVector(c.first, vectorEnd - from, pieceInputs, 1, job->values + from,
                                      job->defined + from);
  }
  if (to == m) {
    const double lastInput = last * f;
    ExpressionProgram::EvaluateVector(c.first, 1, &lastInput, 0, job->values + (m - 1),
                                      job->defined + (m - 1));
  }
  // The direction of r = f(theta) turns by the step from sample to sample,
  // from the block's start.
  double cosine = 1.0;
  double sine = 0.0;
  double cosStep = 1.0;
  double sinStep = 0.0;
  if (c.polar) {
    cosine = std::cos(start);
    sine = std::sin(start);
    cosStep = std::cos(c.step);
    sinStep = std::sin(c.step);
    // The turns before this piece are repeated from the block's start, since a direct cosine of
    // the piece's first parameter could differ in its last bits from the value a whole block
    // reaches.
    for (int32_t i = 0; i < from; ++i) {
      const double nextCos = cosine * cosStep - sine * sinStep;
      sine = sine * cosStep + cosine * sinStep;
      cosine = nextCos;
    }
  }
  for (int32_t i = from; i < to; ++i) {
    const bool isLast = i == m - 1;
    const double t = isLast ? last : start + i * c.step;
    // The last sample takes its direction from its exact parameter, free of the rounding the
    // repeated turns have gathered.
    if (c.polar && isLast) {
      cosine = std::cos(last);
      sine = std::sin(last);
    }
    // Map is skipped when the value is unusable, so the point stays (0, 0) and StoreSample has
    // defined coordinates to write.
    PointD p{};
    const bool exists = ValueUsable(job->values[i], job->defined[i]) &&
                        map.Map(t, job->values[i], 0.0, cosine, sine, &p);
    StoreSample(c, k0 + i, t, exists, p, &job->bounds);
    if (c.polar) {
      const double nextCos = cosine * cosStep - sine * sinStep;
      sine = sine * cosStep + cosine * sinStep;
      cosine = nextCos;
    }
  }
}

// Two programs over the same piece of a block; the value arrays are split
// in halves.
void SampleTwoProgramPiece(const PlotSamplingContext& c, PlotSamplingJob* job, int32_t k0,
                           int32_t m, int32_t from, int32_t to) {
  constexpr int32_t half = kParametricBlockSamples;
  double* first = job->values;
  double* second = job->values + half;
  int32_t* firstDefined = job->defined;
  int32_t* secondDefined = job->defined + half;
  const double start = c.ParameterAt(k0);
  const double last = c.ParameterAt(k0 + m - 1);
  const int32_t vectorEnd = std::min(to, m - 1);
  if (vectorEnd > from) {
    const double inputs[2] = {from == 0 ? start : start + from * c.step, c.step};
    const int32_t n = vectorEnd - from;
    ExpressionProgram::EvaluateVector(c.first, n, inputs, 1, first + from, firstDefined + from);
    ExpressionProgram::EvaluateVector(c.second, n, inputs, 1, second + from, secondDefined + from);
  }
  if (to == m) {
    ExpressionProgram::EvaluateVector(c.first, 1, &last, 0, first + (m - 1),
                                      firstDefined + (m - 1));
    ExpressionProgram::EvaluateVector(c.second, 1, &last, 0, second + (m - 1),
                                      secondDefined + (m - 1));
  }
  for (int32_t i = from; i < to; ++i) {
    const double t = i == m - 1 ? last : start + i * c.step;
    PointD p{};
    // One undefined function is enough to drop the sample. The 1 and 0 fill the places of a
    // direction that Map does not read when there are two functions.
    const bool exists = ValueUsable(first[i], firstDefined[i]) &&
                        ValueUsable(second[i], secondDefined[i]) &&
                        c.mapping.Map(t, first[i], second[i], 1.0, 0.0, &p);
    StoreSample(c, k0 + i, t, exists, p, &job->bounds);
  }
}

bool ContextPoint(void* data, double t, PointD* point) {
  return static_cast<const PlotSamplingContext*>(data)->PointAt(t, point);
}

struct ProgramHold {
  ExpressionProgram* first = nullptr;
  ExpressionProgram* second = nullptr;
  ~ProgramHold() {
    ExpressionProgram::Release(first);
    ExpressionProgram::Release(second);
  }
};

bool IsPlotRow(ConstraintRow row) {
  return row == ConstraintRow::FunctionPlot || row == ConstraintRow::ParametricPlot ||
         row == ConstraintRow::PolarParametricPlot;
}

void WidenBounds(ShortRect* r) {
  constexpr int32_t low = -32768 + kPlotBoundsMargin;
  constexpr int32_t high = 32767 - kPlotBoundsMargin;
  // An edge within the margin of the 16-bit limit stays put, because moving it could wrap around.
  // A left edge of low + 1 still moves, to -32767.
  if (r->left > low) r->left = static_cast<int16_t>(r->left - kPlotBoundsMargin);
  if (r->top > low) r->top = static_cast<int16_t>(r->top - kPlotBoundsMargin);
  if (r->right < high) r->right = static_cast<int16_t>(r->right + kPlotBoundsMargin);
  if (r->bottom < high) r->bottom = static_cast<int16_t>(r->bottom + kPlotBoundsMargin);
}

}  // namespace

// Screen y grows downwards, hence the subtractions. With the origin at (100, 200) and both scales
// 50, y = f(x) at t = 2 with value 1 lands on (200, 150). For r = f(theta) the caller supplies the
// cosine and sine, which lets block sampling turn them step by step; for theta = f(r), t is the
// radius and the value the angle. The point is written even when the result is false.
bool PlotMapping::Map(double t, double first, double second, double cosine, double sine,
                      PointD* point) const {
  double x = 0.0;
  double y = 0.0;
  if (twoFunctions) {
    if (form == kFormROfTheta) {
      x = originX + std::cos(second) * scaleX * first;
      y = originY - std::sin(second) * scaleY * first;
    } else {
      x = originX + scaleX * first;
      y = originY - scaleY * second;
    }
  } else {
    switch (form) {
      case kFormYOfX:
        x = originX + scaleX * t;
        y = originY - scaleY * first;
        break;
      case kFormXOfY:
        x = originX + scaleX * first;
        y = originY - scaleY * t;
        break;
      case kFormROfTheta:
        x = originX + cosine * scaleX * first;
        y = originY - sine * scaleY * first;
        break;
      default: {
        const double angle = first * valueAngleFactor;
        x = originX + std::cos(angle) * scaleX * t;
        y = originY - std::sin(angle) * scaleY * t;
        break;
      }
    }
  }
  *point = PointD{x, y};
  return std::isfinite(x) && std::isfinite(y);
}

// The last index returns domainMax itself, so rounding in the product cannot miss the end. For 5
// samples over 0 to 10 the step is 2.5, index 3 gives 7.5 and index 4 exactly 10.
double PlotSamplingContext::ParameterAt(int32_t k) const {
  return k >= count - 1 ? domainMax : domainMin + k * step;
}

bool PlotSamplingContext::PointAt(double t, PointD* point) const {
  if (!std::isfinite(t) || first == nullptr) return false;
  double values[2] = {0.0, 0.0};
  int32_t defined[2] = {0, 0};
  // For r = f(theta), t is in radians for the direction, but the function expects the sketch's
  // angle unit.
  const double input = polar ? t * mapping.inputAngleFactor : t;
  ExpressionProgram::EvaluateVector(first, 1, &input, 0, &values[0], &defined[0]);
  if (!ValueUsable(values[0], defined[0])) return false;
  if (second != nullptr) {
    ExpressionProgram::EvaluateVector(second, 1, &t, 0, &values[1], &defined[1]);
    if (!ValueUsable(values[1], defined[1])) return false;
  }
  return mapping.Map(t, values[0], values[1], std::cos(t), std::sin(t), point);
}

namespace {

// Pieces of one block: the program's runs, so that a plot of ten thousand
// samples splits finely enough for every worker.
constexpr int32_t kPieceSamples = kProgramBlockSize;
// The number of pieces per block is a plain integer division; with a remainder, the samples at a
// block's end would belong to no piece.
static_assert(kPlotBlockSamples % kPieceSamples == 0 &&
              kParametricBlockSamples % kPieceSamples == 0);

int32_t BlockCount(const PlotSamplingContext& c) {
  return (c.count + c.blockSamples - 1) / c.blockSamples;
}

// Counts the last block as full. With blocks of 512 and pieces of 256, say, 600 samples make 2
// blocks and 4 pieces; piece 3 starts at 256 in a block of 88 samples, and RunPiece returns
// without work.
int32_t PieceCount(const PlotSamplingContext& c) {
  return BlockCount(c) * (c.blockSamples / kPieceSamples);
}

// Piece p: a run of the block p / (pieces per block).
void RunPiece(const PlotSamplingContext& c, PlotSamplingJob* job, int32_t piece) {
  const int32_t perBlock = c.blockSamples / kPieceSamples;
  const int32_t block = piece / perBlock;
  const int32_t k0 = block * c.blockSamples;
  const int32_t m = std::min(c.blockSamples, c.count - k0);
  const int32_t from = piece % perBlock * kPieceSamples;
  if (m <= 0 || from >= m) return;
  const int32_t to = std::min(from + kPieceSamples, m);
  if (c.second != nullptr) {
    SampleTwoProgramPiece(c, job, k0, m, from, to);
  } else {
    SampleOneProgramPiece(c, job, k0, m, from, to);
  }
}

void RunBlocks(const PlotSamplingContext& c, PlotSamplingJob* job, int32_t first, int32_t count) {
  const int32_t perBlock = c.blockSamples / kPieceSamples;
  for (int32_t b = 0; b < count; ++b) {
    for (int32_t p = 0; p < perBlock; ++p) RunPiece(c, job, (first + b) * perBlock + p);
  }
}

}  // namespace

// Without a shared counter the job works through its own range of blocks; with one it ignores that
// range and claims pieces until none are left.
void RunPlotSamplingJob(void* record) {
  auto* job = static_cast<PlotSamplingJob*>(record);
  const PlotSamplingContext& c = *job->context;
  if (c.nextPiece == nullptr) {
    RunBlocks(c, job, job->firstBlock, job->blockCount);
    return;
  }
  // The jobs take pieces from the shared counter one at a time: a piece
  // outweighs the claim many times over.
  const int32_t pieces = PieceCount(c);
  for (;;) {
    // Relaxed order is enough: the counter only has to hand out distinct numbers, and no piece
    // reads what another wrote. A job stops on its first number past the end.
    const int32_t piece = c.nextPiece->fetch_add(1, std::memory_order_relaxed);
    if (piece >= pieces) break;
    RunPiece(c, job, piece);
  }
}

// A one-function plot has the parents function and system; the two-function plots have both
// functions first and the system third. The outputs are written only on success.
bool FunctionPlot::GetMapping(const Sketch& sketch, GObj* obj, PlotMapping* mapping, GObj** first,
                              GObj** second) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus || !IsPlotRow(RowOf(*obj))) return false;
  const bool two = RowOf(*obj) != ConstraintRow::FunctionPlot;
  GObj* f1 = ParentAt(sketch, obj, 0);
  GObj* f2 = two ? ParentAt(sketch, obj, 1) : nullptr;
  GObj* system = ParentAt(sketch, obj, two ? 2 : 1);
  if (!IsFunctionObject(f1) || (two && !IsFunctionObject(f2)) || !IsCoordSystem(system) ||
      !system->defined) {
    return false;
  }
  const CoordSystem* cs = AsCoordSystem(system);
  PlotMapping m;
  m.originX = cs->origin.x;
  m.originY = cs->origin.y;
  m.scaleX = cs->unitX;
  m.scaleY = cs->unitY;
  m.twoFunctions = two ? 1 : 0;
  if (two) {
    m.form = RowOf(*obj) == ConstraintRow::ParametricPlot ? kFormYOfX : kFormROfTheta;
  } else {
    m.form = AsCalculation(f1)->source.kind;
    if (m.form < kFormYOfX || m.form > kFormThetaOfR) return false;
  }
  // The factors run in opposite directions: with a degree unit, an input angle of pi/2 becomes 90,
  // and a value of 90 becomes pi/2.
  m.inputAngleFactor = DegreesOrRadians(sketch.defaults.angleUnit, kDegreesPerRadian);
  m.valueAngleFactor = DegreesOrRadians(sketch.defaults.angleUnit, kRadiansPerDegree);
  *mapping = m;
  if (first != nullptr) *first = f1;
  if (second != nullptr) *second = f2;
  return true;
}

// Computes a single point afresh through Calculation::EvaluateAt, without reading the stored
// samples. The value is not held to the plot's domain.
bool FunctionPlot::PointAtValue(const Sketch& sketch, GObj* obj, double value, PointD* point) {
  PlotMapping m;
  GObj* f1 = nullptr;
  GObj* f2 = nullptr;
  if (point == nullptr || !std::isfinite(value) || !GetMapping(sketch, obj, &m, &f1, &f2)) {
    return false;
  }
  const bool polarInput = !m.twoFunctions && m.form == kFormROfTheta;
  const double input = polarInput ? value * m.inputAngleFactor : value;
  double v1 = 0.0;
  double v2 = 0.0;
  if (!Calculation::EvaluateAt(sketch, f1, &v1, &input) || !std::isfinite(v1)) return false;
  if (f2 != nullptr && (!Calculation::EvaluateAt(sketch, f2, &v2, &value) || !std::isfinite(v2))) {
    return false;
  }
  return m.Map(value, v1, v2, std::cos(value), std::sin(value), point);
}

void FunctionPlot::Evaluate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  Locus* plot = AsLocus(obj);
  PlotMapping mapping;
  GObj* f1 = nullptr;
  GObj* f2 = nullptr;
  if (!GetMapping(sketch, obj, &mapping, &f1, &f2)) {
    obj->defined = 0;
    return;
  }
  plot->form = mapping.form;
  if (plot->domainMin > plot->domainMax) std::swap(plot->domainMin, plot->domainMax);
  const int32_t n = plot->sampleCount;
  // Two samples are the least, as the step divides by n - 1. A stride smaller than a PlotSample
  // would make neighbouring samples overlap.
  if (plot->samples == nullptr || n < 2 || plot->sampleStride < sizeof(PlotSample) ||
      !std::isfinite(plot->domainMin) || !std::isfinite(plot->domainMax)) {
    obj->defined = 0;
    return;
  }

  ProgramHold programs;
  int32_t undefined = 0;
  programs.first = Calculation::GetProgram(sketch, f1, &undefined);
  if (f2 != nullptr) programs.second = Calculation::GetProgram(sketch, f2, &undefined);
  if (programs.first == nullptr || (f2 != nullptr && programs.second == nullptr)) {
    obj->defined = 0;
    return;
  }

  PlotSamplingContext context;
  context.first = programs.first;
  context.second = programs.second;
  context.polar = !mapping.twoFunctions && mapping.form == kFormROfTheta ? 1 : 0;
  context.domainMin = plot->domainMin;
  context.domainMax = plot->domainMax;
  context.count = n;
  context.step = (plot->domainMax - plot->domainMin) / (n - 1);
  context.blockSamples = f2 != nullptr ? kParametricBlockSamples : kPlotBlockSamples;
  context.mapping = mapping;
  context.samples = plot->samples;
  context.stride = plot->sampleStride;

  const int32_t blocks = (n + context.blockSamples - 1) / context.blockSamples;
  WorkerBatch batch;
  const int32_t granted =
      WorkerPool::Reserve(std::max(1, n / kPlotSamplesPerSlot), sizeof(PlotSamplingJob), &batch);
  if (granted <= 0) {
    obj->defined = 0;
    return;
  }
  // Each sample is written by index and the bounds are a union, so which
  // job samples a block changes nothing in the result.
  std::atomic<int32_t> nextPiece{0};
  // A single job gets no counter and runs all blocks through its own range, which is then 0 to
  // `blocks`.
  if (granted > 1) context.nextPiece = &nextPiece;
  for (int32_t j = 0; j < granted; ++j) {
    auto* job = new (batch.JobRecord(j)) PlotSamplingJob;
    // The ranges cover the blocks without gap or overlap: 10 blocks over 4 jobs start at 0, 2, 5
    // and 7. The 64-bit product cannot overflow.
    const auto from = static_cast<int32_t>(int64_t{j} * blocks / granted);
    const auto to = static_cast<int32_t>(int64_t{j + 1} * blocks / granted);
    job->context = &context;
    job->firstBlock = from;
    job->blockCount = to - from;
    job->bounds = ShortRect::Empty();
  }
  WorkerPool::Run(&RunPlotSamplingJob, &batch);
  ShortRect bounds;
  // The bounds are read before the batch is released, because the job records belong to it.
  for (int32_t j = 0; j < granted; ++j)
    ShortRect::Union(&bounds, batch.JobAs<PlotSamplingJob>(j)->bounds);
  WorkerPool::ReleaseBatch(&batch);

  // A plot with no sample on screen is undefined and keeps its previous rectangles.
  obj->defined = bounds.IsEmpty() ? 0 : 1;
  if (!obj->defined) return;
  // The programs stay held for the break pass, whose refinements evaluate
  // them on the workers.
  CurveSource source;
  source.pointAt = &ContextPoint;
  source.data = &context;
  source.threadSafe = true;
  // The break pass gets the bounds by pointer and may change them, so they are widened only
  // afterwards.
  MarkPlotBreaks(obj, source, &bounds);
  WidenBounds(&bounds);
  obj->screenRect = bounds;
  obj->extentRect = bounds;
}

}  // namespace vel
