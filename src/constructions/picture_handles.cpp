/*
 * Turns pointer events on a picture's corner into changes of its placement or display size.
 * HitPictureDragHandle arms the single DragContext; HandleCallback then passes events to
 * PictureHandleEvent, which begins, steps or ends the drag. DragHandleStep chooses StepHanging or
 * StepPlaced by the constraint row, recomputes the dependents and, at the first change, records
 * the state BeginDrag saved. RepeatBlend runs the same step from a timer while proportions blend
 * in or out. InstallPictureHandles has to run first, since it hooks up the hit test and the undo
 * handler.
 */
#include "constructions/picture_handles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/picture.h"
#include "constructions/style_metrics.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/base/pointer_action.h"
#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

constexpr uint32_t kStateBytes = 48;
// Object reference (4 bytes), a zero word (4) and the state: 4 + 4 + 48 = 56.
constexpr uint32_t kPayloadBytes = 56;
constexpr uint16_t kResizePictureName = 18;
constexpr int32_t kHandleGrow = 4;
constexpr int32_t kHoverReach = 5;
constexpr int32_t kTouchExtra = 4;
constexpr int32_t kBlendSteps = 3;
constexpr int32_t kBlendDelayMs = 40;
constexpr int32_t kIdleTimerPeriodMs = 60000;
constexpr double kSnapAngle = 0.26179938779915;  // 15 degrees
constexpr int32_t kHandleCursor = 1;

// The one drag of the process; its first member makes it its own action.
struct DragContext {
  PointerAction action;
  TimerTask timer;
  int32_t active = 0;
  int32_t handle = 0;
  int32_t mode = kDragFreeScaling;
  int32_t undoRecorded = 0;
  // The sketch the drag started on; its picture, history and area.
  Sketch* sketch = nullptr;
  // Looked up through the sketch on each event, so a picture that is gone by then ends the drag
  // instead of being used.
  ObjRef picture = kNoObject;
  uint8_t saved[kStateBytes] = {};
  int16_t grabX = 0;
  int16_t grabY = 0;
  // Owned here: released with FreeMemory by EndDrag or when a newer array replaces it.
  GObj** dependents = nullptr;
  uint32_t dependentsStamp = 0;
  int32_t proportionCounter = 0;
  // What a blending repeat steps with.
  ScreenPoint lastPointer{0, 0};
  int32_t lastKeys = 0;
};

DragContext& Context() {
  static DragContext context;
  return context;
}

// The three doubles of a centred picture's parameter block. The block is
// only word-aligned, so the values are copied in and out, never read through
// a double pointer.
class CentredParamSlots {
 public:
  uint8_t* bytes = nullptr;
  double Get(int32_t i) const {
    double v = 0;
    std::memcpy(&v, bytes + 8 * i, sizeof v);
    return v;
  }
  void Set(int32_t i, double v) { std::memcpy(bytes + 8 * i, &v, sizeof v); }
};

// The three doubles take 24 bytes, which is six 32-bit words, so a shorter block is refused. The
// slots point into the sketch's heap and own nothing.
bool CentredParams(const Sketch& sketch, GObj* obj, CentredParamSlots* out) {
  uint32_t count = 0;
  uint32_t* words = sketch.heap.GetBlockData(obj->params, &count);
  if (words == nullptr || count < 6) return false;
  out->bytes = reinterpret_cast<uint8_t*>(words);
  return true;
}

// Record bytes are little-endian whatever the machine, unlike the parameter block, which
// CentredParamSlots copies in the machine's own order.
double ReadDouble(const uint8_t* p) {
  const uint64_t bits = le::Get64(p);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void WriteDouble(uint8_t* p, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  le::Put64(p, bits);
}

// Stored row by row, a b tx then c d ty; ReadPlacement has to use the same offsets.
void WritePlacement(uint8_t* p, const Affine2D& m) {
  const double v[6] = {m.a, m.b, m.tx, m.c, m.d, m.ty};
  for (int32_t i = 0; i < 6; ++i) WriteDouble(p + 8 * i, v[i]);
}

Affine2D ReadPlacement(const uint8_t* p) {
  Affine2D m;
  m.a = ReadDouble(p);
  m.b = ReadDouble(p + 8);
  m.tx = ReadDouble(p + 16);
  m.c = ReadDouble(p + 24);
  m.d = ReadDouble(p + 32);
  m.ty = ReadDouble(p + 40);
  return m;
}

// The 48-byte state a drag changes: the placement (row Free), the three
// parameters (row PictureAtPoint) or the display size (row PictureHanging).
void SaveState(const Sketch& sketch, Picture* p, uint8_t state[kStateBytes]) {
  std::memset(state, 0, kStateBytes);
  if (RowOf(*p) == ConstraintRow::PictureAtPoint) {
    CentredParamSlots params;
    if (CentredParams(sketch, p, &params)) {
      for (int32_t i = 0; i < 3; ++i) WriteDouble(state + 8 * i, params.Get(i));
    }
  } else if (RowOf(*p) == ConstraintRow::PictureHanging) {
    le::Put16(state, static_cast<uint16_t>(p->displayWidth));
    le::Put16(state + 2, static_cast<uint16_t>(p->displayHeight));
  } else {
    WritePlacement(state, p->placement);
  }
}

// Swaps the picture's state with the record's; running it again undoes it.
int32_t ApplyState(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  // The checks come before the swap: a short record, a vanished picture or missing parameters
  // leaves picture and record unchanged.
  if (sub.length < kPayloadBytes) return kStatusMalformed;
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(sub.payload)));
  if (!IsPicture(obj)) return kStatusMissingBlock;
  Picture* p = AsPicture(obj);
  uint8_t* state = sub.payload + 8;
  InvalidateObject(sketch, obj);
  if (RowOf(*p) == ConstraintRow::PictureAtPoint) {
    CentredParamSlots params;
    if (!CentredParams(sketch, p, &params)) return kStatusMissingBlock;
    for (int32_t i = 0; i < 3; ++i) {
      const double kept = params.Get(i);
      params.Set(i, ReadDouble(state + 8 * i));
      WriteDouble(state + 8 * i, kept);
    }
  } else if (RowOf(*p) == ConstraintRow::PictureHanging) {
    const auto w = static_cast<int16_t>(le::Get16(state));
    const auto h = static_cast<int16_t>(le::Get16(state + 2));
    le::Put16(state, static_cast<uint16_t>(p->displayWidth));
    le::Put16(state + 2, static_cast<uint16_t>(p->displayHeight));
    p->displayWidth = w;
    p->displayHeight = h;
    p->defined = w != 0 && h != 0 ? 1 : 0;
  } else {
    const Affine2D kept = p->placement;
    p->placement = ReadPlacement(state);
    WritePlacement(state, kept);
    // A stamp that differs from the recompute count marks the cached inverse as stale, so that the
    // next EnsureInverse works from the swapped placement.
    p->inverseStamp = p->recomputeCount - 1;
    Picture::RecomputeCorners(p);
  }
  GObj::RecomputeDependents(sketch, obj);
  GObj::RecomputeAndInvalidate(sketch, obj);
  SelectObject(sketch, obj);
  return kStatusOk;
}

// Runs after the first step that changed the picture, yet stores the state from before the drag,
// which is what undo must bring back. The state lies at offset 12, after header word, reference
// and zero; ApplyState finds it at payload offset 8 because the payload starts after the header.
void RecordStateUndo(const DragContext& c) {
  UndoDescriptor descriptor;
  descriptor.nameId = kResizePictureName;
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  UndoRecord* record = UndoRecord::Create(c.sketch, descriptor, 0, 4 + kPayloadBytes, &write);
  if (record == nullptr) return;
  le::Put32(write, UndoHeaderWord(kUndoPictureStateKind, kPayloadBytes));
  le::Put32(write + 4, static_cast<uint32_t>(c.picture));
  le::Put32(write + 8, 0);
  std::memcpy(write + 12, c.saved, kStateBytes);
  UndoRecord::Close(record, write + 4 + kPayloadBytes);
  PushUndoRecord(*c.sketch, record, false);
}

// Half the side of the pointer's square in HitHandle. Touch mode adds 4 before halving, so a
// radius of 6 gives 5 instead of 3.
int32_t PickHalf() {
  int32_t radius = GetHitRadius() + RedrawMargin();
  if (PointerSvc().TouchMode() != 0) radius += kTouchExtra;
  return radius / 2;
}

int32_t RoundCoordinate(double v) {
  return static_cast<int32_t>(
      std::lround(std::clamp(v, -kPictureCoordinateLimit, kPictureCoordinateLimit)));
}

double SquaredDistance(PointD a, PointD b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The proportional pair: the short side enlarged so that a / b == ratio.
void Proportional(double a, double b, double ratio, double* pa, double* pb) {
  *pa = a;
  *pb = b;
  // With ratio 2, 90 by 60 is too narrow (90 < 120) and becomes 120 by 60, while 150 by 50 becomes
  // 150 by 75. The changed side keeps its sign.
  if (std::fabs(a) < ratio * std::fabs(b)) {
    *pa = std::copysign(ratio * std::fabs(b), a);
  } else {
    *pb = std::copysign(std::fabs(a) / ratio, b);
  }
}

// Also serves a handle that was armed but not pressed. The drag is marked inactive first, so a
// RepeatBlend that still runs takes no step; sketch and picture are cleared last because the
// redraw needs them.
void EndDrag(DragContext& c) {
  GObj* obj = c.sketch != nullptr ? c.sketch->At(c.picture) : nullptr;
  c.active = 0;
  FreeMemory(c.dependents);
  c.dependents = nullptr;
  if (c.timer.active != 0) StopTimer(&c.timer);
  if (IsPicture(obj)) {
    AsPicture(obj)->activeHandle = kNoPictureHandle;
    InvalidateObject(*c.sketch, obj);
  }
  c.picture = kNoObject;
  c.sketch = nullptr;
}

// The size is the pointer less the grab offset less the parent point: with the point at (100,
// 100), a grab offset of (3, 2) and the pointer at (203, 162), it is 100 by 60. An unchanged size
// returns false, so that no recompute or undo record follows.
bool StepHanging(DragContext& c, Picture* p, ScreenPoint pointer, double k, double ratio) {
  GObj* parent = ParentAt(*c.sketch, p, 0);
  PointD at{};
  if (parent == nullptr || !ReadPointPosition(parent, &at)) return false;
  const double px = RoundCoordinate(at.x);
  const double py = RoundCoordinate(at.y);
  double w = pointer.x - c.grabX - px;
  double h = pointer.y - c.grabY - py;
  if (k > 0) {
    double pw = 0;
    double ph = 0;
    Proportional(w, h, ratio, &pw, &ph);
    // At k = 1/3, a free width of 90 and a proportional width of 120 give 60 + 40 = 100.
    w = std::round((1 - k) * w + k * pw);
    h = std::round((1 - k) * h + k * ph);
  }
  // The lower bound keeps the picture from collapsing or turning over when the pointer passes the
  // point; the upper bound fits int16_t.
  const auto width = static_cast<int16_t>(std::clamp(w, double{kMinimumHandleDistance}, 30000.0));
  const auto height = static_cast<int16_t>(std::clamp(h, double{kMinimumHandleDistance}, 30000.0));
  if (width == p->displayWidth && height == p->displayHeight) return false;
  InvalidateObject(*c.sketch, p);
  p->displayWidth = width;
  p->displayHeight = height;
  return true;
}

// Builds the new placement in a copy, about a pivot expressed in the picture's own pixels through
// the inverse. The picture takes the copy once it passes the checks, and gets its old placement
// back if the corners then come out of range.
bool StepPlaced(DragContext& c, Picture* p, ScreenPoint pointer, double k, double ratio) {
  Picture::EnsureInverse(p);
  if (p->inverseValid == 0) return false;
  const int32_t i = c.handle;
  const PointD corner = p->corners[i];
  const PointD opposite = p->corners[(i + 2) % 4];
  const PointD pivot = RowOf(*p) == ConstraintRow::PictureAtPoint
                           ? PointD{(corner.x + opposite.x) / 2, (corner.y + opposite.y) / 2}
                           : opposite;
  const PointD to{static_cast<double>(pointer.x), static_cast<double>(pointer.y)};
  const PointD pivotPixels = Affine2D::Apply(p->inverse, pivot);
  Affine2D next = p->placement;
  double angle = 0;
  double sx = 1;
  double sy = 1;
  if (c.mode == kDragRotation) {
    const double ux = corner.x - pivot.x;
    const double uy = corner.y - pivot.y;
    const double vx = to.x - pivot.x;
    const double vy = to.y - pivot.y;
    if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) return false;
    // Cross and dot product give the signed turn from the corner's present direction to the
    // pointer's, so each step adds only what is left to turn.
    angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if ((c.lastKeys & kHandleKeySnap) != 0) {
      // Snapping applies to the final direction of the upper edge, not to the turn. An edge at 10
      // degrees turned by 9 would reach 19, which rounds to 15, so the turn becomes 5.
      const double edge =
          std::atan2(p->corners[1].y - p->corners[0].y, p->corners[1].x - p->corners[0].x);
      angle = std::round((edge + angle) / kSnapAngle) * kSnapAngle - edge;
    }
    if (angle == 0) return false;
    Affine2D::RotateAbout(angle, pivotPixels, &next);
  } else {
    const PointD cu = Affine2D::Apply(p->inverse, corner);
    const PointD pu = Affine2D::Apply(p->inverse, to);
    const double du = cu.x - pivotPixels.x;
    const double dv = cu.y - pivotPixels.y;
    if (du == 0 || dv == 0) return false;
    // In a 100 by 50 picture held at pixel (0, 0), a pointer at pixel (150, 50) gives sx = 150 /
    // 100 = 1.5 and sy = 50 / 50 = 1; uniform scaling takes the mean, 1.25, for both.
    sx = (pu.x - pivotPixels.x) / du;
    sy = (pu.y - pivotPixels.y) / dv;
    if (c.mode == kDragUniformScaling) sx = sy = (sx + sy) / 2;
    Affine2D::ScaleAbout(sx, sy, pivotPixels, &next);
    if (k > 0) {
      const double w = p->pixelWidth;
      const double h = p->pixelHeight;
      const PointD rect[3] = {{0, 0}, {w, 0}, {0, h}};
      PointD mapped[3];
      Affine2D::TransformPoints(next, rect, mapped, 3);
      const double upper = std::sqrt(SquaredDistance(mapped[0], mapped[1]));
      const double left = std::sqrt(SquaredDistance(mapped[0], mapped[2]));
      if (upper != 0 && left != 0) {
        // Enlarge the factor of the short side so that the edges keep r.
        double fx = 1;
        double fy = 1;
        // With factors 1.5 and 1 on an unscaled 100 by 50 picture, the edges are 150 and 50. As
        // 150 is not below 2 * 50, fy = 150 / 100 = 1.5, and at k = 1 both factors become 1.5.
        if (upper < ratio * left) {
          fx = ratio * left / upper;
        } else {
          fy = upper / (ratio * left);
        }
        sx = (1 - k) * sx + k * sx * fx;
        sy = (1 - k) * sy + k * sy * fy;
        // The copy already holds the unblended scale, so start again from the current placement.
        next = p->placement;
        Affine2D::ScaleAbout(sx, sy, pivotPixels, &next);
      }
    }
  }
  if (Affine2D::Equals(next, p->placement) != 0) return false;
  // Refuse steps that bring the dragged corner within 12 pixels of a
  // neighbour.
  const double w = p->pixelWidth;
  const double h = p->pixelHeight;
  const PointD rect[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  PointD moved[4];
  Affine2D::TransformPoints(next, rect, moved, 4);
  // Squares are compared, 12 * 12 = 144. A scale factor of 0 is refused here too, since it puts
  // the corner on a neighbour.
  const double least = double{kMinimumHandleDistance} * kMinimumHandleDistance;
  if (SquaredDistance(moved[i], moved[(i + 1) % 4]) < least ||
      SquaredDistance(moved[i], moved[(i + 3) % 4]) < least) {
    return false;
  }
  CentredParamSlots params;
  const bool centred =
      RowOf(*p) == ConstraintRow::PictureAtPoint && CentredParams(*c.sketch, p, &params);
  const Affine2D old = p->placement;
  InvalidateObject(*c.sketch, p);
  p->placement = next;
  // The cached inverse belongs to the old placement.
  p->inverseStamp = p->recomputeCount - 1;
  if (!Picture::RecomputeCorners(p)) {
    // Beyond ±30000: keep the picture where it was.
    p->placement = old;
    Picture::RecomputeCorners(p);
    return false;
  }
  if (centred) {
    // The parameters take the same step as the placement: the turn adds to the angle, the factors
    // multiply the two scales.
    if (c.mode == kDragRotation) {
      params.Set(2, params.Get(2) + angle);
    } else {
      params.Set(0, params.Get(0) * sx);
      params.Set(1, params.Get(1) * sy);
    }
  }
  return true;
}

int32_t RepeatBlend(TimerTask* task, int32_t finishing) {
  DragContext& c = Context();
  // Cleared before the step because DragHandleStep may start this same timer again.
  task->active = 0;
  if (finishing != 0 || c.active == 0) return 0;
  // The pointer has not moved: step again with it, so that the blend goes on.
  DragHandleStep(c.lastPointer, c.lastKeys);
  return 0;
}

void BeginDrag(DragContext& c, Picture* p, ScreenPoint point, int32_t mode) {
  // Collected first: without the array EndDrag leaves active at 0, and the press is answered with
  // 0.
  GObj** dependents = CollectDependentsArray(*c.sketch, p);
  if (dependents == nullptr) {
    EndDrag(c);
    return;
  }
  FreeMemory(c.dependents);
  c.dependents = dependents;
  c.dependentsStamp = c.sketch->changeCounter;
  c.active = 1;
  c.proportionCounter = 0;
  c.undoRecorded = 0;
  c.picture = p->self;
  c.mode = mode;
  c.lastPointer = point;
  c.lastKeys = 0;
  if (c.timer.active != 0) StopTimer(&c.timer);
  c.timer.period = kIdleTimerPeriodMs;
  if (RowOf(*p) == ConstraintRow::PictureHanging) {
    GObj* parent = ParentAt(*c.sketch, p, 0);
    PointD at{};
    if (parent != nullptr && ReadPointPosition(parent, &at)) {
      c.grabX = static_cast<int16_t>(point.x - (RoundCoordinate(at.x) + p->displayWidth));
      c.grabY = static_cast<int16_t>(point.y - (RoundCoordinate(at.y) + p->displayHeight));
    }
  }
  // Must come before the first step, since RecordStateUndo stores these bytes later.
  SaveState(*c.sketch, p, c.saved);
  ScheduleCommandRefresh();
}

// The tool is read on each event, but only BeginDrag keeps the mode, so changing the tool in
// mid-drag has no effect until the next press.
int32_t HandleCallback(ScreenPoint point, int32_t keys, int32_t event, void* /*record*/,
                       int32_t* /*cursor*/) {
  int32_t mode = kDragFreeScaling;
  switch (PointerSvc().CurrentTool()) {
    case 2:
      mode = kDragRotation;
      break;
    case 3:
      mode = kDragUniformScaling;
      break;
    default:
      break;
  }
  // The machine's events: 1 move, 2 press, 3 drag, 4 release, else cancel.
  const int32_t mapped = event >= kDragEventHover && event <= kDragEventEnd ? event : 5;
  return PictureHandleEvent(point, keys, mapped, mode);
}

}  // namespace

// A hanging picture offers only corner 2, opposite the corner at its point. The out values are
// left alone when the answer is false.
bool GetHandleRange(const GObj* obj, int32_t* first, int32_t* last) {
  if (!IsPicture(obj)) return false;
  if (RowOf(*obj) == ConstraintRow::Free || RowOf(*obj) == ConstraintRow::PictureAtPoint) {
    *first = 0;
    *last = 3;
    return true;
  }
  if (RowOf(*obj) == ConstraintRow::PictureHanging) {
    *first = 2;
    *last = 2;
    return true;
  }
  return false;
}

int32_t HitHandle(ScreenPoint point, GObj* obj) {
  int32_t first = 0;
  int32_t last = 0;
  if (!IsPicture(obj) || obj->defined == 0 || !IsSelected(obj) || obj->draggable == 0 ||
      !GetHandleRange(obj, &first, &last)) {
    return kNoHandle;
  }
  const Picture* p = AsPicture(obj);
  const int32_t half = PickHalf();
  for (int32_t i = first; i <= last; ++i) {
    const int32_t cx = RoundCoordinate(p->corners[i].x);
    const int32_t cy = RoundCoordinate(p->corners[i].y);
    // The handle square and the pointer square must overlap, edges excluded: with half = 3 the
    // pointer may be up to 6 pixels from the corner on each axis.
    if (cx - kHandleGrow < point.x + half && point.x - half < cx + kHandleGrow &&
        cy - kHandleGrow < point.y + half && point.y - half < cy + kHandleGrow) {
      return i;
    }
  }
  return kNoHandle;
}

// Arms the context without starting the drag: active stays 0 until the press. Sketch and picture
// are set already here because PictureHandleEvent needs them for hover events too.
int32_t HitPictureDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** dragCallback) {
  if (dragCallback != nullptr) *dragCallback = nullptr;
  const int32_t handle = HitHandle(point, obj);
  if (handle == kNoHandle) return 0;
  DragContext& c = Context();
  if (c.active != 0) return 0;  // one handle drag at a time
  AsPicture(obj)->activeHandle = handle;
  c.handle = handle;
  c.sketch = &sketch;
  c.picture = obj->self;
  c.action.handler = &HandleCallback;
  c.action.cursor = kHandleCursor;
  if (dragCallback != nullptr) *dragCallback = &c;
  InvalidateObject(sketch, obj);
  return 16;
}

bool DragHandleStep(ScreenPoint pointer, int32_t keys) {
  DragContext& c = Context();
  GObj* obj = c.sketch != nullptr ? c.sketch->At(c.picture) : nullptr;
  if (c.active == 0 || !IsPicture(obj)) return false;
  Picture* p = AsPicture(obj);
  c.lastPointer = pointer;
  c.lastKeys = keys;
  // Keeping proportions fades in over three steps and out again.
  bool another = false;
  if ((keys & kHandleKeyKeepProportions) != 0) {
    // With the key held the counter goes 1, 2, 3, so k is 1/3, 2/3, 1, and each of these steps
    // asks for another. Released, it goes 2, 1, 0, and the step at 0 asks for none.
    if (c.proportionCounter < kBlendSteps) {
      ++c.proportionCounter;
      another = true;
    }
  } else if (c.proportionCounter > 0) {
    --c.proportionCounter;
    another = c.proportionCounter > 0;
  }
  const double k = static_cast<double>(c.proportionCounter) / kBlendSteps;
  const double ratio =
      p->pixelHeight != 0 ? static_cast<double>(p->pixelWidth) / p->pixelHeight : 1;
  bool changed = false;
  if (RowOf(*p) == ConstraintRow::PictureHanging) {
    changed = c.handle == 2 && StepHanging(c, p, pointer, k, ratio);
  } else if (RowOf(*p) == ConstraintRow::Free || RowOf(*p) == ConstraintRow::PictureAtPoint) {
    changed = StepPlaced(c, p, pointer, k, ratio);
  }
  if (changed) {
    Sketch& sketch = *c.sketch;
    const uint32_t stamp = sketch.changeCounter;
    // The cached array is reused until the sketch's change counter moves.
    if (stamp != c.dependentsStamp || c.dependents == nullptr) {
      if (GObj** fresh = CollectDependentsArray(sketch, p)) {
        FreeMemory(c.dependents);
        c.dependents = fresh;
        c.dependentsStamp = stamp;
      }
    }
    if (c.dependents != nullptr) RecomputeObjectArray(sketch, c.dependents);
    // One record per drag, made at the first real change, so a press without movement leaves the
    // history alone.
    if (c.undoRecorded == 0) {
      c.undoRecorded = 1;
      RecordStateUndo(c);
    }
  }
  if (another) {
    // One timer serves all repeats; a pending one is replaced, so pointer moves do not pile up
    // extra steps.
    StopTimer(&c.timer);
    StartTimedTask(&c.timer, &RepeatBlend, kBlendDelayMs, kIdleTimerPeriodMs);
  }
  return changed;
}

int32_t PictureHandleEvent(ScreenPoint point, int32_t keys, int32_t event, int32_t dragMode) {
  DragContext& c = Context();
  GObj* obj = c.sketch != nullptr ? c.sketch->At(c.picture) : nullptr;
  if (!IsPicture(obj)) {
    EndDrag(c);
    return 0;
  }
  Picture* p = AsPicture(obj);
  switch (event) {
    case kDragEventHover: {
      const PointD corner = p->corners[c.handle];
      if (std::abs(point.x - RoundCoordinate(corner.x)) <= kHoverReach &&
          std::abs(point.y - RoundCoordinate(corner.y)) <= kHoverReach) {
        return 1;
      }
      // Leaving the handle disarms it and clears the picture's activeHandle.
      EndDrag(c);
      return 0;
    }
    case kDragEventBegin:
      BeginDrag(c, p, point, dragMode);
      return c.active;
    case kDragEventStep:
      DragHandleStep(point, keys);
      return c.active;
    default:
      EndDrag(c);
      return 0;
  }
}

bool PictureDragActive() {
  return Context().active != 0;
}

int32_t PictureDragProportionCounter() {
  return Context().proportionCounter;
}

TimerTask* PictureDragTimer() {
  return &Context().timer;
}

// Takes the scales as edge length over pixel size and the angle from the upper edge: an upper edge
// 200 long on 100 pixels gives 2. Pictures of other rows, or with a zero pixel side, are left
// alone.
void SyncPlacementParams(const Sketch& sketch, Picture* picture) {
  CentredParamSlots params;
  if (RowOf(*picture) != ConstraintRow::PictureAtPoint ||
      !CentredParams(sketch, picture, &params) || picture->pixelWidth == 0 ||
      picture->pixelHeight == 0) {
    return;
  }
  const PointD* c = picture->corners;
  params.Set(0, std::sqrt(SquaredDistance(c[1], c[0])) / picture->pixelWidth);
  params.Set(1, std::sqrt(SquaredDistance(c[3], c[0])) / picture->pixelHeight);
  params.Set(2, std::atan2(c[1].y - c[0].y, c[1].x - c[0].x));
}

void InstallPictureHandles() {
  // Records written by RecordStateUndo reach ApplyState through this kind.
  RegisterUndoKind(kUndoPictureStateKind, UndoKindHandler{&ApplyState, nullptr});
  MutableClass(ObjectClass::Picture)->HitDragHandle = &HitPictureDragHandle;
  DragContext& c = Context();
  c.timer.callback = &RepeatBlend;
  c.timer.period = kIdleTimerPeriodMs;
}

}  // namespace vel
