// Initialising a locus or plot: the class data from a creation record or
// the defaults (form, domain, end behaviour, traced class and kind, colour
// and style, sample count, stride, layer, buffer), the default domains of
// function plots and the remembered domains of value loci.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "constructions/class_access.h"
#include "constructions/locus_setup.h"
#include "constructions/plot_domain_undo.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/document_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

constexpr double kTwoPi = 6.2831853071796;
constexpr int32_t kBackgroundColorSlot = 7;
constexpr int32_t kPlotColorSlot = 4;
constexpr int32_t kMaxPictureSamples = 50000;
constexpr int32_t kShapeKindLocus = 5;
constexpr int32_t kShapeKindTransformedPicture = 7;
// Style attribute bits of a carried path that a transformed path takes.
constexpr uint32_t kAttributeLineStyle = 0x4;
constexpr uint32_t kAttributeLineWidth = 0x8;
// Bytes of a sample of each shape kind for kinds that have not said (the
// polygon's size depends on its vertex count, and its row always says).
constexpr std::array<int32_t, kTraceKindCount> kFallbackSampleBytes = {
    32, 48, 40, 0, 112, static_cast<int32_t>(sizeof(LocusTraceSample)), 64, 24, 16};

// The domains value loci were last given, offered to the next: kept by
// the program's workspace.
struct RememberedDomains {
  // Indexed by kLocusDomainPlain, kLocusDomainAngle and kLocusDomainDistance. The pair -1, -1 is
  // no real domain but a marker: the distance default depends on the sketch's unit, so it is
  // worked out when asked for.
  std::array<LocusDomain, 3> domains = {LocusDomain{0.0, 1.0}, LocusDomain{0.0, kTwoPi},
                                        LocusDomain{-1.0, -1.0}};
};

// Returns a reference into the workspace, so an assignment through it is what remembers a domain.
std::array<LocusDomain, 3>& Remembered() {
  return CurrentWorkspace().Part<RememberedDomains>().domains;
}

const EnginePreferences& Prefs() {
  return DocumentSvc().Preferences();
}

// 0 to one unit of the sketch's distance unit in pixels, or 0 to 100
// pixels when the unit is the pixel.
LocusDomain DistanceDefault(const Sketch* sketch) {
  const int32_t unit = sketch != nullptr ? sketch->defaults.lengthUnit : 0;
  const auto& factors = Prefs().unitFactors;
  // Unit 0, which a null sketch also yields, takes the pixel range. Writing the last test as a
  // negated comparison also turns away a factor that is not a number.
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size()) || !(factors[unit] > 0.0)) {
    return LocusDomain{0.0, 100.0};
  }
  return LocusDomain{0.0, factors[static_cast<size_t>(unit)]};
}

bool IsDistanceDefault(const LocusDomain& d) {
  return d.min == -1.0 && d.max == -1.0;
}

int32_t CreationContextOf(const Sketch* sketch) {
  return sketch != nullptr ? sketch->creationContext : kCreateOrdinary;
}

uint32_t SlotColor(const Sketch* sketch, int32_t slot, uint32_t fallback) {
  if (sketch == nullptr || slot < 0 || slot >= kColorSlotCount) return fallback;
  return sketch->defaults.colors[static_cast<size_t>(slot)];
}

// Each of red, green and blue 0.4 of the background's plus 0.6 of the
// traced object's, truncated: a family reads lighter than its member.
uint32_t FamilyColor(const Sketch* sketch, uint32_t traced) {
  const uint32_t background = SlotColor(sketch, kBackgroundColorSlot, 0xFFFFFF);
  uint32_t out = 0;
  // Works on the three low bytes and leaves the top byte zero. Black traced on a white background
  // gives 0.4 * 255 + 0.6 * 0 = 102 per channel, so 0x666666.
  for (int shift = 0; shift < 24; shift += 8) {
    const double b = static_cast<double>((background >> shift) & 0xFF);
    const double t = static_cast<double>((traced >> shift) & 0xFF);
    out |= static_cast<uint32_t>(0.4 * b + 0.6 * t) << shift;
  }
  return out;
}

// An empty rectangle becomes null, so callers have one test for having no visible area.
const ShortRect* VisibleArea(const Sketch* sketch) {
  return sketch != nullptr && !sketch->visibleRect.IsEmpty() ? &sketch->visibleRect : nullptr;
}

// The domain and end behaviour of the path the driver runs on.
void DomainFromPath(const Sketch* sketch, Locus* l, GObj* path) {
  const PathClass* pc = PathClassOf(path);
  // A path is only found in a sketch.
  if (pc == nullptr || sketch == nullptr) return;
  // Both path operations are optional, and a missing one leaves the matching fields of the locus
  // as they were. The range starts as 0 to 1 before the path is asked.
  if (pc->ParameterRange != nullptr) {
    double low = 0.0;
    double high = 1.0;
    pc->ParameterRange(*sketch, path, VisibleArea(sketch), &low, &high);
    l->domainMin = low;
    l->domainMax = high;
  }
  if (pc->ParameterDomain != nullptr) l->domainMode = pc->ParameterDomain(*sketch, path);
}

// Aims at one sample per pixel up to the cap: 200 by 100 pixels ask for 20000, while 1000 by 1000
// are cut to 50000 or to the preference if that is smaller. A picture of unknown size gets the
// cap. The product is taken in 64 bits so that large sides cannot overflow.
int32_t PictureSampleCount(const Sketch& sketch, const GObj* picture) {
  const int32_t cap = std::min(kMaxPictureSamples, Prefs().maxSampleCount);
  int32_t width = 0;
  int32_t height = 0;
  if (!ReadPictureSize(sketch, picture, &width, &height) || width <= 0 || height <= 0) return cap;
  const int64_t pixels = int64_t{width} * height;
  return static_cast<int32_t>(std::min<int64_t>(pixels, cap));
}

bool IsPlotRow(ConstraintRow row) {
  return IsFunctionPlotRow(row);
}

// Comparing the trace kind is enough: a locus whose kind is the locus kind is one that itself
// traces a locus.
bool IsLocusOfLocus(const GObj* obj) {
  return IsLocus(obj) && AsLocus(obj)->traceKind == GetTraceKind(kShapeKindLocus);
}

// Function plots and parametric plots.
void InitPlot(const Sketch* sketch, GObj* obj, const LocusBlock* block) {
  Locus* l = AsLocus(obj);
  l->domainMode = kDomainUnbounded;
  l->tracedClass = ToIndex(ObjectClass::Point);
  l->traceKind = GetTraceKind(0);
  l->perSampleColor = 0;
  obj->color = SlotColor(sketch, kPlotColorSlot, obj->color);
  if (RowOf(*obj) == ConstraintRow::FunctionPlot) {
    int32_t form = l->form;
    // The function decides the form; when it cannot be read, the form already in the record
    // stands. Whatever results is then forced into the four plot forms, with y of x as the
    // fallback.
    if (!ReadFunctionPlotForm(*sketch, ParentAt(*sketch, obj, 0), &form)) form = l->form;
    l->form = form >= kFormYOfX && form <= kFormThetaOfR ? form : kFormYOfX;
    // A domain given by a record is kept, except when a tool makes the plot: the domain is then
    // fitted to the sketch at hand. The r of theta form is exempt, since its default does not
    // depend on the view.
    if (block == nullptr ||
        (CreationContextOf(sketch) == kCreateTool && l->form != kFormROfTheta)) {
      PlotSetDefaultDomain(sketch, obj, l->form);
    }
  } else {
    // Their evaluation chooses the form; the domain is the record's.
    l->form = kFormLocus;
    if (block == nullptr) PlotSetDefaultDomain(sketch, obj, kFormLocus);
  }
}

// The domain, form and end behaviour are fixed here and override those of a record; the sample
// count of a record is left alone. Parent 0 is the traced object and parent 1 the picture, whose
// pixels give the count.
void InitTransformedPicture(const Sketch& sketch, GObj* obj, const LocusBlock* block) {
  Locus* l = AsLocus(obj);
  l->form = kFormLocus;
  l->domainMode = kDomainBounded;
  l->domainMin = 0.0;
  l->domainMax = 1.0;
  l->tracedClass = kTracedTransformedPicture;
  l->traceKind = GetTraceKind(kShapeKindTransformedPicture);
  l->perSampleColor = 0;
  l->startDirection = 0.0;
  if (block == nullptr) l->sampleCount = PictureSampleCount(sketch, ParentAt(sketch, obj, 1));
}

// Loci of rows Locus, ValueLocus and TransformLocus. False when the traced object cannot be
// traced.
bool InitTrace(const Sketch* sketch, GObj* obj, const LocusBlock* block) {
  Locus* l = AsLocus(obj);
  GObj* traced = ParentAt(*sketch, obj, 0);
  const GObjClass* tracedClass = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
  if (tracedClass == nullptr) return false;
  const TraceKind* kind = GetTraceKind(tracedClass->shapeKind);
  // A locus of a locus of a locus would copy copies it does not own.
  if (kind == nullptr || IsLocusOfLocus(traced)) return false;
  // A traced object with a dynamic colour may differ from sample to sample, so the colour is
  // stored with each sample; SampleStride adds 4 bytes for it.
  l->perSampleColor = RowOf(*traced) == ConstraintRow::DynamicColor ? 1 : 0;
  l->tracedClass = traced->classIndex;
  l->traceKind = kind;
  l->form = kFormLocus;
  const ConstraintRow row = RowOf(*obj);
  // Parent 1 changes its meaning with the row: for a value locus it is the driver, otherwise the
  // path or carried object.
  GObj* carried = row == ConstraintRow::ValueLocus ? nullptr : ParentAt(*sketch, obj, 1);
  if (block == nullptr) {
    if (row == ConstraintRow::ValueLocus) {
      const GObj* driver = ParentAt(*sketch, obj, 1);
      const int32_t genus = driver != nullptr ? driver->genus : 0;
      // The angle is tested first and rules out the distance, so at most one of the two flags is
      // set. LocusRememberDomain relies on these flags to file the domain under the right kind.
      l->angleDomain = GenusIsA(genus, Genus::AngleParameter) ? 1 : 0;
      l->distanceDomain = l->angleDomain == 0 && GenusIsA(genus, Genus::DistanceParameter) ? 1 : 0;
      const int32_t domainKind = l->angleDomain      ? kLocusDomainAngle
                                 : l->distanceDomain ? kLocusDomainDistance
                                                     : kLocusDomainPlain;
      const LocusDomain d = RememberedLocusDomain(sketch, domainKind);
      l->domainMin = d.min;
      l->domainMax = d.max;
      l->domainMode = kDomainUnbounded;
    } else {
      DomainFromPath(sketch, l, carried);
    }
  } else if (row != ConstraintRow::ValueLocus) {
    const int32_t context = CreationContextOf(sketch);
    if (context == kCreateReadingSource || context == kCreateTool) {
      DomainFromPath(sketch, l, carried);
    }
  }

  // A transformed path looks like the path it carries, but takes line style and width only if the
  // class of that path reports those attributes. Loci of a point, and loci with a colour per
  // sample, pass both branches and keep the colour LocusInit chose.
  if (row == ConstraintRow::TransformLocus && carried != nullptr) {
    obj->color = carried->color;
    const GObjClass* cc = GetClass(carried->classIndex);
    const uint32_t attributes = cc != nullptr && cc->GetStyleAttributes != nullptr
                                    ? cc->GetStyleAttributes(*sketch, carried)
                                    : 0;
    if (attributes & kAttributeLineStyle) obj->lineStyle = carried->lineStyle;
    if (attributes & kAttributeLineWidth) obj->lineWidth = carried->lineWidth;
  } else if (ClassOf(traced) != ObjectClass::Point && l->perSampleColor == 0) {
    obj->color = FamilyColor(sketch, traced->color);
    obj->lineWidth = traced->lineWidth;
    obj->lineStyle = traced->lineStyle;
    obj->pointStyle = traced->pointStyle;
  }

  if (row == ConstraintRow::TransformLocus && carried != nullptr) {
    if (IsLocus(carried)) {
      l->endpointMarks = AsLocus(carried)->endpointMarks;
    } else {
      const PathClass* pc = PathClassOf(carried);
      const int32_t code = pc != nullptr && pc->ParameterDomain != nullptr && sketch != nullptr
                               ? pc->ParameterDomain(*sketch, carried)
                               : 0;
      // A carried path that is not a locus gets end marks when its domain is open at one end or
      // both, as for a ray or a line; a segment gets none.
      l->endpointMarks = code == kDomainStartOnly || code == kDomainUnbounded ? 1 : 0;
    }
  }
  // This must follow the block above, which may have switched the marks on for a locus that does
  // not trace a point.
  if (l->tracedClass != ToIndex(ObjectClass::Point)) l->endpointMarks = 0;
  if (IsLocus(traced)) l->showAsPoints = AsLocus(traced)->showAsPoints;
  return true;
}

// Returns the bytes from one sample to the next, or 0 when the object cannot be sampled, which
// makes LocusInit fail. A point kind that relies on the fallback table takes 32 bytes, or 36 with
// a colour per sample.
int32_t SampleStride(const Locus* l, GObj* traced) {
  if (l->traceKind == nullptr) return 0;
  int32_t bytes = 0;
  if (l->traceKind->sampleSize != nullptr) {
    bytes = l->traceKind->sampleSize(traced, kTraceForLocus);
  } else {
    // Recovers the index of the kind by pointer difference, which holds only while the trace kinds
    // lie in one array that starts with kind 0.
    const int32_t kind = static_cast<int32_t>(l->traceKind - GetTraceKind(0));
    if (kind >= 0 && kind < kTraceKindCount)
      bytes = kFallbackSampleBytes[static_cast<size_t>(kind)];
  }
  if (bytes <= 0) return 0;
  return bytes + (l->perSampleColor != 0 ? 4 : 0);
}

}  // namespace

// An out-of-range kind counts as plain. The distance marker is replaced on reading, so the same
// stored entry gives each sketch the default of its own unit.
LocusDomain RememberedLocusDomain(const Sketch* sketch, int32_t kind) {
  if (kind < kLocusDomainPlain || kind > kLocusDomainDistance) kind = kLocusDomainPlain;
  const LocusDomain d = Remembered()[static_cast<size_t>(kind)];
  return IsDistanceDefault(d) ? DistanceDefault(sketch) : d;
}

void LocusRememberDomain(const Sketch* sketch, const GObj* locus) {
  if (!IsLocus(locus) || RowOf(*locus) != ConstraintRow::ValueLocus) return;
  const Locus* l = AsLocus(locus);
  const LocusDomain d{l->domainMin, l->domainMax};
  if (!std::isfinite(d.min) || !std::isfinite(d.max)) return;
  if (l->distanceDomain != 0) {
    // A distance domain equal to the default is stored as the marker and not as numbers. Otherwise
    // a default taken in one unit would be offered unchanged in a sketch that uses another.
    const LocusDomain standard = DistanceDefault(sketch);
    Remembered()[kLocusDomainDistance] =
        d.min == standard.min && d.max == standard.max ? LocusDomain{-1.0, -1.0} : d;
  } else if (l->angleDomain != 0) {
    Remembered()[kLocusDomainAngle] = d;
  } else {
    Remembered()[kLocusDomainPlain] = d;
  }
}

void PlotDefaultDomain(const Sketch* sketch, const GObj* plot, int32_t form, double* domainMin,
                       double* domainMax) {
  *domainMin = 10.0;
  *domainMax = -10.0;
  // A full turn needs neither a coordinate system nor a visible area, so this form is settled
  // before either is looked up.
  if (form == kFormROfTheta) {
    *domainMin = 0.0;
    *domainMax = kTwoPi;
    return;
  }
  if (plot == nullptr || form < kFormYOfX || form > kFormThetaOfR) return;
  const GObj* system =
      sketch != nullptr
          ? ParentAt(*sketch, plot, RowOf(*plot) == ConstraintRow::FunctionPlot ? 1 : 2)
          : nullptr;
  const ShortRect* visible = VisibleArea(sketch);
  PointD origin{};
  double sx = 0.0;
  double sy = 0.0;
  const auto frame = Access(*sketch).coordSystemFrame;
  if (system == nullptr || !system->defined || visible == nullptr || frame == nullptr ||
      !frame(system, &origin, &sx, &sy) || !(sx > 0.0) || !(sy > 0.0)) {
    return;
  }
  const ShortRect& v = *visible;
  switch (form) {
    // With the visible area from 0 to 800, the origin at 400 and 40 pixels to the unit, the domain
    // is -10 to 10.
    case kFormYOfX:
      *domainMin = (v.left - origin.x) / sx;
      *domainMax = (v.right - origin.x) / sx;
      break;
    // Screen y grows downwards, so the bottom edge gives the minimum. With top 0, bottom 600,
    // origin 300 and 50 pixels to the unit, the result is -6 to 6.
    case kFormXOfY:
      *domainMin = (origin.y - v.bottom) / sy;
      *domainMax = (origin.y - v.top) / sy;
      break;
    case kFormThetaOfR: {
      // The radius runs from the origin to the right edge. An origin beyond that edge would give a
      // negative radius, so half the visible width is used: with edges 0 and 800, origin 1000 and
      // 40 pixels to the unit, -5 is replaced by 10.
      double edge = (v.right - origin.x) / sx;
      if (edge < 0.0) edge = (v.right - v.left) / 2.0 / sx;
      *domainMin = 0.0;
      *domainMax = edge;
      break;
    }
    default:
      break;
  }
}

void PlotSetDefaultDomain(const Sketch* sketch, GObj* plot, int32_t form) {
  if (!IsLocus(plot)) return;
  Locus* l = AsLocus(plot);
  PlotDefaultDomain(sketch, plot, form, &l->domainMin, &l->domainMax);
}

// Counts the function plots of this function and, as asked, adds up the undo bytes or writes the
// records. Either output may be null, so one walk serves for measuring and for writing. The
// records hold the default domain of the given form; the plots themselves are not changed.
int32_t PlotPlanDomainResets(const Sketch& sketch, GObj* function, uint8_t** cursor, int32_t form,
                             uint32_t* size) {
  if (function == nullptr) return 0;
  int32_t plots = 0;
  uint32_t count = 0;
  sketch.heap.GetBlockData(function->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* plot = sketch.At(static_cast<ObjRef>(
        sketch.heap.GetPointerAt(function->dependents, static_cast<int32_t>(i))));
    // A dependent may use the function in some other role; only a plot that has it as parent 0
    // draws it.
    if (!IsLocus(plot) || RowOf(*plot) != ConstraintRow::FunctionPlot ||
        ParentAt(sketch, plot, 0) != function) {
      continue;
    }
    ++plots;
    if (size != nullptr) *size += kPlotDomainUndoBytes;
    if (cursor != nullptr && *cursor != nullptr) {
      PlotDomainUndo record;
      record.plot = plot->self;
      PlotDefaultDomain(&sketch, plot, form, &record.domainMin, &record.domainMax);
      WritePlotDomainUndo(cursor, record);
    }
  }
  return plots;
}

int32_t DefaultLocusSampleCount(const GObj* traced) {
  const EnginePreferences& prefs = Prefs();
  const GObjClass* cls = traced != nullptr ? GetClass(traced->classIndex) : nullptr;
  const TraceKind* kind = cls != nullptr ? GetTraceKind(cls->shapeKind) : nullptr;
  // Points, and objects without a trace kind, take a preference directly; a missing object has
  // genus 0 here.
  if (kind == nullptr || cls->shapeKind == 0) {
    const int32_t genus = traced != nullptr ? traced->genus : 0;
    return GenusIsA(genus, Genus::FunctionPlot) ? prefs.plotSampleCount : prefs.locusSampleCount;
  }
  // Heavier kinds get more samples, and the kind's reduced genus a quarter as many. With a weight
  // of 4 and a preference of 500, the count is 2000 / 16 = 125, or 2000 / 64 = 31. The product is
  // 64-bit and the result is clamped to at least 5.
  const int32_t divisor = GenusIsA(traced->genus, kind->reducedWeightGenus) ? 64 : 16;
  const int64_t count = int64_t{kind->weight} * prefs.locusSampleCount / divisor;
  return static_cast<int32_t>(std::clamp<int64_t>(count, 5, INT32_MAX));
}

// The minimum depends on tracedClass, so this must be called after that field is set. A count of
// 12 rises to 20 for a locus of a point and stays 12 for others, provided the preference allows
// it.
int32_t ClampLocusSampleCount(const GObj* locus, int32_t count) {
  const bool point = IsLocus(locus) && AsLocus(locus)->tracedClass == ToIndex(ObjectClass::Point);
  const int32_t low = point ? kMinPointLocusSamples : kMinOtherLocusSamples;
  // The lower bound wins over a smaller maximum.
  return std::max(std::min(count, Prefs().maxSampleCount), low);
}

// Returns 1 on success and 0 when the object cannot be set up. The order counts: the row's branch
// settles the traced class and kind, these decide the sample count and stride, and both must be
// final before the buffer is allocated.
int32_t LocusInit(Sketch& sketch, GObj* obj, void* initData) {
  // Releasing a creation record: it owns nothing.
  if (obj == nullptr) return 1;
  if (!IsLocus(obj)) return 0;
  Locus* l = AsLocus(obj);
  const auto* block = static_cast<const LocusBlock*>(initData);
  if (block != nullptr) {
    l->domainMin = block->domainMin;
    l->domainMax = block->domainMax;
    l->form = block->form;
    l->sampleCount = block->sampleCount;
    l->domainMode = block->domainMode;
    l->showAsPoints = block->showAsPoints;
    l->endpointMarks = block->endpointMarks;
    l->angleDomain = block->angleDomain;
    l->distanceDomain = block->distanceDomain;
    l->blockReserved = block->blockReserved;
  } else {
    // Domain, form, end behaviour and sample count get no value here, because their defaults
    // depend on the row and are chosen below.
    l->showAsPoints = 0;
    l->endpointMarks = 1;
    l->angleDomain = 0;
    l->distanceDomain = 0;
  }
  // The colour new objects of the locus' genus take; the rows below may
  // choose another.
  obj->color = SlotColor(&sketch, LocusColorSlot(obj), obj->color);

  const ConstraintRow row = RowOf(*obj);
  GObj* traced = nullptr;
  if (IsPlotRow(row)) {
    InitPlot(&sketch, obj, block);
  } else if (row == ConstraintRow::TransformPicture) {
    InitTransformedPicture(sketch, obj, block);
    traced = ParentAt(sketch, obj, 0);
  } else if (row == ConstraintRow::Locus || row == ConstraintRow::ValueLocus ||
             row == ConstraintRow::TransformLocus) {
    if (!InitTrace(&sketch, obj, block)) return 0;
    traced = ParentAt(sketch, obj, 0);
  } else {
    // A construction that lost its parents stands free: it keeps what it
    // was given and has nothing to sample.
    l->form = kFormLocus;
    const bool path =
        GenusIsA(obj->genus, Genus::Locus) != 0 || GenusIsA(obj->genus, Genus::FunctionPlot) != 0;
    // The genus decides whether the free object still counts as a path of points. This branch
    // returns early, so no stride is set and no buffer is allocated.
    l->tracedClass = path ? ToIndex(ObjectClass::Point) : 0;
    l->traceKind = path ? GetTraceKind(0) : nullptr;
    l->sampleCount = 0;
    l->paintLayer = 5;
    return 1;
  }

  // A record's count is kept except in a tool, where the present preferences and parents decide
  // afresh. A picture without a record is absent from the branches below because
  // InitTransformedPicture has already counted its pixels.
  if (CreationContextOf(&sketch) == kCreateTool || block == nullptr) {
    if (IsPlotRow(row)) {
      l->sampleCount = Prefs().plotSampleCount;
    } else if (row != ConstraintRow::TransformPicture) {
      l->sampleCount = DefaultLocusSampleCount(traced);
    } else if (block != nullptr) {
      l->sampleCount = PictureSampleCount(sketch, ParentAt(sketch, obj, 1));
    }
  }
  l->sampleCount = ClampLocusSampleCount(obj, l->sampleCount);

  const int32_t stride = SampleStride(l, IsPlotRow(row) ? nullptr : traced);
  // The stride is stored in 16 bits. A larger value would be cut off, and PointSample would then
  // step to the wrong addresses.
  if (stride <= 0 || stride > UINT16_MAX) return 0;
  l->sampleStride = static_cast<uint16_t>(stride);
  l->paintLayer = LocusPaintLayer(sketch, l, traced);
  // Plots have no traced object, so their scratch fields are not filled in here.
  if (traced != nullptr) {
    l->kindScratch.traced = traced->self;
    l->kindScratch.genus = traced->genus;
  }
  // The trace kind cannot be null at this point, since SampleStride returns 0 for a missing kind
  // and the function has then already failed. A kind may bring its own allocator; a null buffer is
  // reported as failure.
  const auto allocate =
      l->traceKind->allocate != nullptr ? l->traceKind->allocate : &AllocateTraceSamples;
  l->samples = allocate(stride, l->sampleCount);
  return l->samples != nullptr ? 1 : 0;
}

}  // namespace vel
