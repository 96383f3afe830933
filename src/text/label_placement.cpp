// Label placement and dragging (see label_placement.h).
#include "text/label_placement.h"

#include <algorithm>
#include <cmath>

#include "engine/base/class_labels.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "text/labels.h"

namespace vel {
namespace {

// Keeps the box of a shown label attached to its object: an anchor point on the object plus a
// pixel offset, stored as an origin relative to the object's screen rectangle. ShowLabel makes a
// label visible, has it measured and passes it either to UpdateLabelPosition, which finds the
// anchor and picks a free direction for a new label, or to PlaceLabelAt, which fits it to a wanted
// corner. A label drag uses PlaceLabelAt too, between BeginLabelDrag and EndLabelDrag, with its
// state in the single g_drag record. EndLabelDrag hands the positions before and after to the undo
// history, and UndoLabelMove puts either one back.
constexpr double kPi = 3.1415926535898;
// Radius in pixels of the circle around the anchor on which passing objects are sampled; the angle
// at which each one cuts it is a direction the label should avoid.
constexpr double kCrossingRadius = 2.0;
// Widest gap between the anchor and the near side of the box, sideways here and vertically below.
// Automatic placement and the clamp share both, so an automatically chosen offset already lies
// within the limits.
constexpr int32_t kReachX = 8;
constexpr int32_t kReachY = 5;

// State of the drag between begin and end. The object is held by reference and looked up again at
// each step, so a lookup that finds nothing ends the work instead of using an old pointer.
struct LabelDrag {
  // The dragged label's object, in the sketch the drag began in.
  Sketch* sketch = nullptr;
  ObjRef object = kNoObject;
  // Pointer position inside the box when the drag began; subtracting it later keeps the grabbed
  // spot under the pointer.
  int32_t grabX = 0;
  int32_t grabY = 0;
  // Placement before the drag, compared at the end to decide whether there is anything to undo.
  double startPosition = 0.0;
  int16_t startOffsetX = 0;
  int16_t startOffsetY = 0;
};
LabelDrag g_drag;

// What a label move keeps for undo and redo.
struct LabelMove {
  ObjRef object;
  // Index 0 is the state before the move and 1 the state after it; offset holds x, then y, for
  // each side. The record travels through the history as raw bytes, so it must stay trivially
  // copyable.
  double position[2];
  int16_t offset[2][2];
};

bool Visible(const GObj* obj) {
  return obj->defined != 0 && obj->hidden == 0;
}

void Measure(const Sketch* sketch, GObj* obj) {
  // A negative width means "not measured yet"; callers set it to -1 to force a new layout.
  if (obj->labelWidth < 0) {
    if (const LabelMeasureFn measure = ProgramModules().Hooks<LabelMeasurerHook>().Get().measure) {
      measure(sketch, obj);
    }
  }
  // With no measurer installed, or one that stored nothing, the label counts as 0 x 0, so later
  // arithmetic never sees the negative marker.
  if (obj->labelWidth < 0) {
    obj->labelWidth = 0;
    obj->labelHeight = 0;
  }
}

int16_t Short(int32_t v) {
  // The limit lies inside the 16-bit range, so the cast cannot wrap: 40000 becomes 30000.
  return static_cast<int16_t>(std::clamp(v, -30000, 30000));
}

PointD RectCentre(const GObj* obj) {
  // Dividing by 2.0 keeps half pixels: edges 10 and 15 give 12.5, which WholePixel later rounds to
  // 13.
  return {(obj->screenRect.left + obj->screenRect.right) / 2.0,
          (obj->screenRect.top + obj->screenRect.bottom) / 2.0};
}

// Crossings of a segment (or its line, or ray) with the small circle.
void SegmentCrossings(PointD c, PointD a, PointD b, int32_t kind, std::vector<double>* out,
                      size_t capacity) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double fx = a.x - c.x;
  const double fy = a.y - c.y;
  const double qa = dx * dx + dy * dy;
  // Both ends coincide: there is no direction, and the division by qa below would fail.
  if (qa <= 0.0) return;
  const double qb = 2.0 * (fx * dx + fy * dy);
  // Puts a + t(b - a) into the circle's equation, leaving a quadratic in t. With the anchor and a
  // at (0, 0) and b at (10, 0), qa = 100, qb = 0 and qc = -4, so t = -0.2 and 0.2.
  const double qc = fx * fx + fy * fy - kCrossingRadius * kCrossingRadius;
  const double disc = qb * qb - 4.0 * qa * qc;
  if (disc < 0.0) return;
  const double root = std::sqrt(disc);
  for (double t : {(-qb - root) / (2.0 * qa), (-qb + root) / (2.0 * qa)}) {
    // A full line keeps both solutions, a segment those from 0 to 1, and the remaining kind those
    // from 0 up. In the example above a segment keeps just t = 0.2, so a label at its end sees one
    // direction, angle 0.
    if (kind != kLineKindLine && t < 0.0) continue;
    if (kind == kLineKindSegment && t > 1.0) continue;
    if (out->size() >= capacity) return;
    out->push_back(std::atan2(a.y + t * dy - c.y, a.x + t * dx - c.x));
  }
}

// Where a curve through the small circle leaves it, on each side of the
// curve's point nearest the anchor: the parameter is stepped out until the
// curve is outside the circle, then the crossing is narrowed down.
void CurveCrossings(const Sketch& sketch, GObj* curve, PointD c, std::vector<double>* out,
                    size_t capacity) {
  const PathClass* path = PathClassOf(curve);
  if (path == nullptr || path->NearestPoint == nullptr || path->PointAtParameter == nullptr) {
    return;
  }
  PointD nearest{};
  double t = 0.0;
  path->NearestPoint(sketch, curve, c, &nearest, &t, nullptr);
  // Distance from the anchor to the curve at u, or -1 where the curve is undefined; also leaves
  // the point itself in at.
  const auto distance = [&](double u, PointD* at) {
    int32_t defined = 0;
    path->PointAtParameter(sketch, curve, u, at, &defined);
    return defined != 0 ? std::hypot(at->x - c.x, at->y - c.y) : -1.0;
  };
  PointD at{};
  const double closest = distance(t, &at);
  // The curve does not come inside the circle, so it blocks no direction.
  if (closest < 0.0 || closest >= kCrossingRadius) return;
  for (const double direction : {-1.0, 1.0}) {
    double inside = 0.0;
    double outside = 0.0;
    bool found = false;
    // Doubling from a tiny step brackets the exit whatever the scale of the curve's parameter, in
    // about fifty probes at most.
    for (double step = 1e-9; step < 1e6; step *= 2.0) {
      const double d = distance(t + direction * step, &at);
      // The curve ends on this side before leaving the circle, so this side adds no angle.
      if (d < 0.0) break;
      if (d >= kCrossingRadius) {
        outside = step;
        found = true;
        break;
      }
      inside = step;
    }
    if (!found) continue;
    // Each halving keeps one end inside and the other outside; 48 of them shrink the bracket to
    // about the precision of a double.
    for (int i = 0; i < 48; ++i) {
      const double middle = (inside + outside) / 2.0;
      if (distance(t + direction * middle, &at) < kCrossingRadius) {
        inside = middle;
      } else {
        outside = middle;
      }
    }
    // The last probe may have been an inside point, so the outside one is evaluated again to put
    // the crossing itself in at.
    if (distance(t + direction * outside, &at) < 0.0 || out->size() >= capacity) return;
    out->push_back(std::atan2(at.y - c.y, at.x - c.x));
  }
}

void CrossingsOf(const Sketch& sketch, GObj* other, PointD anchor, std::vector<double>* out,
                 size_t capacity) {
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  // Straight objects are tried first, then curves, then polygons edge by edge; anything else, such
  // as a point, adds no angle.
  if (GObj::GetLineGeometry(other, &line, &kind, &chord) != 0) {
    SegmentCrossings(anchor, {line.x0, line.y0}, {line.x1, line.y1}, kind, out, capacity);
    return;
  }
  if (GenusIsA(other->genus, Genus::Curve) != 0) {
    CurveCrossings(sketch, other, anchor, out, capacity);
    return;
  }
  if (ClassOf(other) == ObjectClass::Polygon) {
    const size_t start = out->size();
    const int32_t n = ParentCount(sketch, other);
    // The edges run between the screen centres of consecutive parents, and (i + 1) % n closes the
    // outline. One polygon adds at most three angles, its share of the caller's capacity.
    for (int32_t i = 0; i < n && out->size() - start < 3; ++i) {
      const GObj* pa = ParentAt(sketch, other, i);
      const GObj* pb = ParentAt(sketch, other, (i + 1) % n);
      if (pa == nullptr || pb == nullptr) continue;
      const PointD a = RectCentre(pa);
      const PointD b = RectCentre(pb);
      SegmentCrossings(anchor, a, b, kLineKindSegment, out, std::min(capacity, start + 3));
    }
  }
}

bool AutoPlaceLabel(const Sketch& sketch, GObj* obj, PointD anchor) {
  uint32_t dependents = 0;
  const uint32_t* deps = sketch.heap.GetBlockData(obj->dependents, &dependents);
  // The references are copied out of the heap block first, so the loop below does not depend on
  // the block's pointer while class routines run.
  const std::vector<uint32_t> depList(deps, deps + (deps != nullptr ? dependents : 0));
  const int32_t parents = ParentCount(sketch, obj);
  // Room for three angles from each dependent, each parent and the object itself.
  const size_t capacity = 3 * (depList.size() + static_cast<size_t>(parents) + 1);
  std::vector<double> angles;
  angles.reserve(capacity);
  // The object's own path counts as an obstacle too, which is what puts the label beside a line
  // rather than on it.
  CrossingsOf(sketch, obj, anchor, &angles, capacity);
  for (uint32_t ref : depList) {
    GObj* d = sketch.At(static_cast<ObjRef>(ref));
    if (d != nullptr && Visible(d)) CrossingsOf(sketch, d, anchor, &angles, capacity);
  }
  for (int32_t i = 0; i < parents; ++i) {
    GObj* p = ParentAt(sketch, obj, i);
    if (p != nullptr && Visible(p)) CrossingsOf(sketch, p, anchor, &angles, capacity);
  }
  int32_t x = 0;
  int32_t y = 0;
  ChooseLabelOffset(angles, obj->labelWidth, obj->labelHeight, &x, &y);
  // The result tells the caller whether the offset moved, so that limits are applied just to a new
  // one.
  const bool changed = x != obj->label.offsetX || y != obj->label.offsetY;
  obj->label.offsetX = Short(x);
  obj->label.offsetY = Short(y);
  return changed;
}

// The box top-left offset of the label (a marker keeps its centre's).
void BoxOffset(const GObj* obj, int32_t* x, int32_t* y) {
  *x = obj->label.offsetX;
  *y = obj->label.offsetY;
  // A marker stores the offset of the box's centre, so half the size comes off to reach the
  // corner: a centred 20 x 10 label has corner offset (-10, -5).
  if (ClassOf(obj) == ObjectClass::AngleMarker) {
    *x -= obj->labelWidth / 2;
    *y -= obj->labelHeight / 2;
  }
}

void ApplyLimits(GObj* obj) {
  int32_t x = 0;
  int32_t y = 0;
  BoxOffset(obj, &x, &y);
  ClampLabelOffset(&x, &y, obj->labelWidth, obj->labelHeight);
  // Undoes BoxOffset's shift with the same integer halves, so an offset within the limits comes
  // back unchanged.
  if (ClassOf(obj) == ObjectClass::AngleMarker) {
    x += obj->labelWidth / 2;
    y += obj->labelHeight / 2;
  }
  obj->label.offsetX = Short(x);
  obj->label.offsetY = Short(y);
}

void SetOrigin(GObj* obj, int32_t ax, int32_t ay) {
  int32_t x = 0;
  int32_t y = 0;
  BoxOffset(obj, &x, &y);
  // The origin is relative to the object's rectangle, and LabelRectIn adds the rectangle back.
  // Anchor 100, offset 8 and left edge 90 store 18.
  obj->labelOriginX = Short(ax + x - obj->screenRect.left);
  obj->labelOriginY = Short(ay + y - obj->screenRect.top);
}

// The anchor of an object without a path, or false for a path.
bool FixedAnchor(GObj* obj, PointD* anchor) {
  if (PathClassOf(obj) != nullptr && ClassOf(obj) != ObjectClass::Point) return false;
  *anchor = RectCentre(obj);
  return true;
}

bool LabelRectIn(const Sketch* sketch, GObj* obj, ShortRect* out);
void PlaceLabelAt(const Sketch* sketch, GObj* obj, int32_t x, int32_t y);

void InvalidateLabelRect(Sketch* sketch, GObj* obj) {
  ShortRect rect;
  if (sketch == nullptr) return;
  if (LabelRectIn(sketch, obj, &rect)) AddDirtyRect(*sketch, rect);
  // The paint change is marked even when the label has no rectangle to repaint.
  MarkPaintChange(*sketch, obj->self);
}

int32_t UndoLabelMove(Sketch& history, uint8_t* data, int32_t size, bool undo) {
  if (size < static_cast<int32_t>(sizeof(LabelMove))) return kStatusMissingBlock;
  LabelMove move;
  // Copied bytewise because the history's buffer need not be aligned for a LabelMove.
  std::copy_n(data, sizeof move, reinterpret_cast<uint8_t*>(&move));
  Sketch* sketch = &history;
  GObj* obj = sketch->At(move.object);
  if (obj == nullptr) return kStatusMissingBlock;
  const int side = undo ? 0 : 1;
  // Called before and after the change, so that both the old and the new rectangle are repainted.
  InvalidateLabelRect(sketch, obj);
  obj->label.position = move.position[side];
  obj->label.offsetX = move.offset[side][0];
  obj->label.offsetY = move.offset[side][1];
  // The history holds position and offset but not the origin, which must be worked out again from
  // them.
  UpdateLabelPosition(sketch, obj);
  InvalidateLabelRect(sketch, obj);
  return kStatusOk;
}

}  // namespace

int32_t WholePixel(double v) {
  // NaN fails to equal itself; it becomes 0 because converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2. Clamping before the cast
  // keeps huge values convertible.
  return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -30000.0, 30000.0));
}

void ChooseLabelOffset(std::vector<double> angles, int32_t w, int32_t h, int32_t* x, int32_t* y) {
  if (angles.empty()) {
    *x = kLabelDefaultOffsetX;
    *y = kLabelDefaultOffsetY;
    return;
  }
  std::sort(angles.begin(), angles.end());
  // Repeating the first angle one full turn later makes the gap across the wrap an ordinary one; a
  // single crossing then gives one gap of a whole turn, with its middle on the opposite side.
  angles.push_back(angles.front() + 2.0 * kPi);
  double best = -1.0;
  double bestMid = 0.0;
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    const double gap = angles[i + 1] - angles[i];
    const double mid = angles[i] + gap / 2.0;
    const double turn = mid + 3.0 * kPi / 4.0;
    // The bonus is at most about 0.003, enough to settle near ties. It peaks at pi / 4, the lower
    // right since y grows downwards, and vanishes at the upper left. A horizontal line crosses at
    // 0 and pi; the equal gaps are settled for the lower one, so a 20 x 10 box gets (-10, 5).
    const double score = gap + 0.001 * std::min(std::fabs(turn), std::fabs(2.0 * kPi - turn));
    if (score > best) {
      best = score;
      bestMid = mid;
    }
  }
  *x = WholePixel(std::cos(bestMid) * (w / 2.0 + kReachX) - w / 2.0);
  *y = WholePixel(std::sin(bestMid) * (h / 2.0 + kReachY) - h / 2.0);
}

void ClampLabelOffset(int32_t* x, int32_t* y, int32_t w, int32_t h) {
  // The box may sit on either side of the anchor with at most the reach between them: for width
  // 20, x stays from -28 to 8.
  if (*x <= -(w + kReachX)) *x = -(w + kReachX);
  if (*x >= kReachX) *x = kReachX;
  if (*y <= -(h + kReachY)) *y = -(h + kReachY);
  if (*y >= kReachY) *y = kReachY;
}

void UpdateLabelPosition(const Sketch* sketch, GObj* obj) {
  if (obj == nullptr || sketch == nullptr || obj->label.shown == 0 || !Visible(obj) ||
      !ClassDrawsLabel(*sketch, obj)) {
    return;
  }
  Measure(sketch, obj);
  // Remembered now because the branches below overwrite the position, while the search for a free
  // direction further down still needs to know.
  const bool unplaced = obj->label.position == kLabelUnplaced;
  PointD anchor;
  const PathClass* path = PathClassOf(obj);
  if (ClassOf(obj) == ObjectClass::AngleMarker) {
    // The marker line is the marker class's; without it the centre serves.
    if (unplaced) {
      obj->label.position = 0.9;
      obj->label.offsetX = 0;
      obj->label.offsetY = 0;
    }
    anchor = RectCentre(obj);
  } else if (FixedAnchor(obj, &anchor)) {
    // Without a path there is no parameter to store; 0.0 merely says that the label has been
    // placed.
    obj->label.position = unplaced ? kLabelUnplaced : 0.0;
  } else {
    // A path is only found in a sketch.
    if (sketch == nullptr) return;
    if (unplaced) {
      // A path not yet computed has no point to anchor at.
      if (obj->recomputeCount == 0) return;
      double low = 0.0;
      double high = 1.0;
      if (path->ParameterRange != nullptr)
        path->ParameterRange(*sketch, obj, &sketch->visibleRect, &low, &high);
      const double f = ClassOf(obj) == ObjectClass::Circle ? 0.875
                       : ClassOf(obj) == ObjectClass::Axis ? 0.05
                                                           : 0.25;
      // A fraction of the parameter range the class reports for the visible area: a range of 0 to
      // 4 with 0.25 gives 1.0. Without a range routine the range is 0 to 1.
      obj->label.position = low + (high - low) * f;
    }
    int32_t defined = 0;
    if (path->PointAtParameter != nullptr) {
      path->PointAtParameter(*sketch, obj, obj->label.position, &anchor, &defined);
    }
    // The stored parameter gives no point on the path, so the path point nearest the label's
    // present corner becomes the anchor and its parameter replaces the old one.
    if (defined == 0 && path->NearestPoint != nullptr) {
      const PointD corner{static_cast<double>(obj->screenRect.left + obj->labelOriginX),
                          static_cast<double>(obj->screenRect.top + obj->labelOriginY)};
      path->NearestPoint(*sketch, obj, corner, &anchor, &obj->label.position, nullptr);
    }
  }
  const int32_t ax = WholePixel(anchor.x);
  const int32_t ay = WholePixel(anchor.y);
  // A new label looks for a free direction around its anchor: beside a
  // straight object or curve, off the objects through a point. A marker's
  // label stays centred on its line.
  if (unplaced && ClassOf(obj) != ObjectClass::AngleMarker) {
    if (sketch != nullptr &&
        AutoPlaceLabel(*sketch, obj, {static_cast<double>(ax), static_cast<double>(ay)})) {
      ApplyLimits(obj);
    }
    // Marks a label with a fixed anchor as placed; left unplaced, it would pick a new direction at
    // every update.
    if (obj->label.position == kLabelUnplaced) obj->label.position = 0.0;
  }
  SetOrigin(obj, ax, ay);
}

bool GetLabelRect(const Sketch* sketch, GObj* obj, ShortRect* out) {
  return LabelRectIn(sketch, obj, out);
}

namespace {

bool LabelRectIn(const Sketch* sketch, GObj* obj, ShortRect* out) {
  if (obj == nullptr || obj->label.shown == 0 || !Visible(obj)) return false;
  // Text or style changed since the last layout, so size and origin are brought up to date before
  // the rectangle is read from them.
  if (obj->labelWidth < 0) {
    Measure(sketch, obj);
    UpdateLabelPosition(sketch, obj);
  }
  const int32_t left = obj->screenRect.left + obj->labelOriginX;
  const int32_t top = obj->screenRect.top + obj->labelOriginY;
  out->left = Short(left);
  out->top = Short(top);
  out->right = Short(left + obj->labelWidth);
  out->bottom = Short(top + obj->labelHeight);
  return true;
}

}  // namespace

namespace {

// Takes the wanted top-left corner of the box on the screen and works back to anchor and offset;
// the clamp may stop the box short of that corner.
void PlaceLabelAt(const Sketch* sketch, GObj* obj, int32_t x, int32_t y) {
  if (obj == nullptr) return;
  Measure(sketch, obj);
  PointD anchor;
  const PathClass* path = PathClassOf(obj);
  if (ClassOf(obj) == ObjectClass::AngleMarker || FixedAnchor(obj, &anchor)) {
    if (ClassOf(obj) == ObjectClass::AngleMarker) anchor = RectCentre(obj);
  } else if (path->NearestPoint != nullptr && sketch != nullptr) {
    // The path point nearest the wanted corner becomes the anchor and its parameter is stored, so
    // a dragged label slides along its path.
    path->NearestPoint(*sketch, obj, {static_cast<double>(x), static_cast<double>(y)}, &anchor,
                       &obj->label.position, nullptr);
  } else {
    anchor = RectCentre(obj);
  }
  const int32_t ax = WholePixel(anchor.x);
  const int32_t ay = WholePixel(anchor.y);
  int32_t ox = x - ax;
  int32_t oy = y - ay;
  ClampLabelOffset(&ox, &oy, obj->labelWidth, obj->labelHeight);
  if (ClassOf(obj) == ObjectClass::AngleMarker) {
    ox += obj->labelWidth / 2;
    oy += obj->labelHeight / 2;
  }
  obj->label.offsetX = Short(ox);
  obj->label.offsetY = Short(oy);
  if (obj->label.position == kLabelUnplaced) obj->label.position = 0.0;
  SetOrigin(obj, ax, ay);
}

// A vertex label a polygon may show in place of its own: one character, or
// an ASCII letter followed by a digit or a prime. Automatic labels always do.
bool ShortVertexLabel(const GObj* vertex) {
  // Only a label the user gave is checked by its text: "A", "P1" and "A'" pass, "AB", "12" and an
  // empty one do not.
  if (vertex->label.level != kLabelUser) return true;
  const std::u16string text = LabelTextOf(vertex);
  if (text.size() == 1) return true;
  if (text.size() != 2) return false;
  const char16_t a = text[0];
  const char16_t b = text[1];
  const bool letter = (a >= u'a' && a <= u'z') || (a >= u'A' && a <= u'Z');
  return letter && ((b >= u'0' && b <= u'9') || b == u'\'');
}

// A parent in the sketch (none without one).
GObj* ParentIn(const Sketch* sketch, const GObj* obj, int32_t i) {
  return sketch != nullptr ? ParentAt(*sketch, obj, i) : nullptr;
}

template <typename Fn>
void ForEachVertex(const Sketch* sketch, const GObj* polygon, Fn fn) {
  // A polygon's first parents are its vertices, in order; a parent that cannot be found is
  // skipped.
  const int32_t n = PolygonVertexCount(sketch, polygon);
  for (int32_t i = 0; i < n; ++i) {
    if (GObj* vertex = ParentIn(sketch, polygon, i)) fn(vertex);
  }
}

// Whether a polygon's label is shown through its vertices' labels.
bool ShowsThroughVertices(const Sketch* sketch, const GObj* obj) {
  // A polygon whose own label is shown is left out, so hiding it hides that label and not those of
  // its vertices.
  if (!PolygonShowsVertexLabels(sketch, obj) || obj->label.shown != 0) return false;
  bool ok = PolygonVertexCount(sketch, obj) > 0;
  ForEachVertex(sketch, obj, [&](GObj* v) { ok = ok && Visible(v) && ShortVertexLabel(v); });
  return ok;
}

void ShowParentLabelsOver(Sketch* sketch, GObj* obj, int32_t first, int32_t last, int32_t depth) {
  // Parents precede their dependents, so the walk ends; the depth bound
  // only keeps a damaged parent list from recursing without end.
  if (depth > 64) return;
  for (int32_t i = first; i <= last; ++i) {
    GObj* parent = ParentIn(sketch, obj, i);
    if (parent == nullptr || parent == obj) continue;
    // A parent still named automatically after its own parents is replaced by them: a triangle
    // without a label of its own shows its three vertices' labels. Once it has a display or user
    // label, it shows that one itself.
    const bool namedAfterParents = HasLabelRowFlag(parent, kRowLabelFromParents) ||
                                   (IsPolygonRow(parent) && PolygonVertexCount(sketch, parent) < 7);
    if (namedAfterParents && parent->label.level < kLabelDisplay) {
      const int32_t from = HasLabelRowFlag(parent, kRowSkipFirstParentInLabel) ? 1 : 0;
      const int32_t to = IsPolygonRow(parent) ? PolygonVertexCount(sketch, parent) - 1
                                              : ParentCountIn(sketch, parent) - 1;
      ShowParentLabelsOver(sketch, parent, from, to, depth + 1);
    } else if (ClassDrawsLabel(*sketch, parent)) {
      ShowLabel(sketch, parent, true, nullptr, true);
    }
  }
}

}  // namespace

void ShowLabel(Sketch* sketch, GObj* obj, bool show, const int32_t* point, bool invalidate) {
  if (obj == nullptr) return;
  if (ShowsThroughVertices(sketch, obj)) {
    ForEachVertex(sketch, obj, [&](GObj* v) { ShowLabel(sketch, v, show, point, invalidate); });
    return;
  }
  const bool visible = Visible(obj);
  const bool wasShown = obj->label.shown != 0;
  // The old rectangle must be marked before the flag, size or position changes, since it is
  // computed from them.
  if (visible && invalidate && wasShown) InvalidateLabelRect(sketch, obj);
  if (show) {
    bool replaced = false;
    // A point's label that was hidden looks for a free direction again, so its old place and the
    // caller's corner are both dropped. When it had a place before, replaced also keeps the
    // default text style from being applied anew.
    if (ClassOf(obj) == ObjectClass::Point && !wasShown) {
      point = nullptr;
      if (obj->label.position != kLabelUnplaced) {
        obj->label.position = kLabelUnplaced;
        replaced = true;
      }
    }
    const GObjClass* cls = GetClass(obj->classIndex);
    const bool automatic = obj->label.level < kLabelDisplay;
    if (cls != nullptr && cls->textCategory == 0 && !replaced &&
        (automatic || obj->label.position == kLabelUnplaced)) {
      if (sketch != nullptr) GObj::ApplyDefaultTextStyle(*sketch, obj);
      obj->labelWidth = -1;
    }
    // Comes before measuring, so that the size belongs to the label actually displayed.
    if (automatic) GenerateLabel(sketch, obj, kLabelDisplay, nullptr, true, false);
  }
  if (show != wasShown) {
    // Must precede the placing below, because UpdateLabelPosition does nothing for a label not
    // flagged as shown.
    obj->label.shown = show ? 1 : 0;
    DocumentSvc().MarkSketchModified(sketch);
  }
  if (show && visible) {
    obj->labelWidth = -1;
    Measure(sketch, obj);
    if (point != nullptr) {
      // For point (100, 50) and a 20 x 10 label the corner is (79, 39), so the box ends at (99,
      // 49).
      PlaceLabelAt(sketch, obj, point[0] - 1 - obj->labelWidth, point[1] - 1 - obj->labelHeight);
    } else {
      UpdateLabelPosition(sketch, obj);
    }
    if (invalidate && !wasShown) InvalidateLabelRect(sketch, obj);
  }
}

bool IsLabelShown(const Sketch* sketch, const GObj* obj) {
  if (obj == nullptr) return false;
  if (obj->label.shown != 0) return true;
  // Without vertices the loop below would find nothing hidden and answer true.
  if (!PolygonShowsVertexLabels(sketch, obj) || PolygonVertexCount(sketch, obj) == 0) return false;
  bool all = true;
  ForEachVertex(sketch, obj, [&](GObj* v) { all = all && Visible(v) && v->label.shown != 0; });
  return all;
}

void ShowParentLabels(Sketch* sketch, GObj* obj) {
  if (obj == nullptr || sketch == nullptr) return;
  const int32_t first = HasLabelRowFlag(obj, kRowSkipFirstParentInLabel) ? 1 : 0;
  ShowParentLabelsOver(sketch, obj, first, ParentCountIn(sketch, obj) - 1, 0);
}

void RefreshDerivedLabels(Sketch* sketch, GObj* obj) {
  if (obj == nullptr) return;
  if (obj->label.level == kLabelDerived && HasDerivedLabel(sketch, obj)) {
    // Starts as an empty range, so nothing is shown unless DerivedLabelRange fills it in.
    int32_t first = 0;
    int32_t last = -1;
    DerivedLabelRange(sketch, obj, &first, &last);
    ShowParentLabelsOver(sketch, obj, first, last, 0);
  } else if (obj->label.level > kLabelNumbered) {
    ShowLabel(sketch, obj, true, nullptr, true);
  }
}

void AutoShowPointLabel(Sketch* sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point || !Visible(obj)) return;
  if (LabelDefaultsOf(sketch).autoLabelPoints) ShowLabel(sketch, obj, true, nullptr, true);
}

void BeginLabelDrag(Sketch* sketch, GObj* obj, int32_t x, int32_t y) {
  // Cleared first, so a start that fails leaves no drag active.
  g_drag = LabelDrag{};
  ShortRect rect;
  if (sketch == nullptr || obj == nullptr || !LabelRectIn(sketch, obj, &rect)) return;
  g_drag.sketch = sketch;
  g_drag.object = obj->self;
  g_drag.grabX = x - rect.left;
  g_drag.grabY = y - rect.top;
  // Read after LabelRectIn, which may itself measure and place the label; the undo record then
  // starts from the place the user saw.
  g_drag.startPosition = obj->label.position;
  g_drag.startOffsetX = obj->label.offsetX;
  g_drag.startOffsetY = obj->label.offsetY;
  obj->displayFlags = static_cast<uint8_t>(obj->displayFlags | kDisplayEmphasized);
  InvalidateObject(*sketch, obj);
}

void DragLabelTo(int32_t x, int32_t y) {
  Sketch* sketch = g_drag.sketch;
  GObj* obj = sketch != nullptr ? sketch->At(g_drag.object) : nullptr;
  if (obj == nullptr || obj->label.shown == 0 || !Visible(obj)) return;
  InvalidateLabelRect(sketch, obj);
  PlaceLabelAt(sketch, obj, x - g_drag.grabX, y - g_drag.grabY);
  InvalidateLabelRect(sketch, obj);
}

void EndLabelDrag(int32_t x, int32_t y) {
  Sketch* sketch = g_drag.sketch;
  GObj* obj = sketch != nullptr ? sketch->At(g_drag.object) : nullptr;
  if (obj == nullptr) {
    g_drag = LabelDrag{};
    return;
  }
  // Applies the final pointer position while g_drag is still filled, so the comparison below sees
  // the finished move.
  DragLabelTo(x, y);
  obj->displayFlags = static_cast<uint8_t>(obj->displayFlags & ~kDisplayEmphasized);
  InvalidateObject(*sketch, obj);
  // A drag that returns to its start, or a plain click, adds no undo step.
  if (obj->label.offsetX != g_drag.startOffsetX || obj->label.offsetY != g_drag.startOffsetY ||
      obj->label.position != g_drag.startPosition) {
    LabelMove move{
        obj->self,
        {g_drag.startPosition, obj->label.position},
        {{g_drag.startOffsetX, g_drag.startOffsetY}, {obj->label.offsetX, obj->label.offsetY}}};
    RecordDataUndo(*sketch, -1, UndoLabelMove, &move, static_cast<int32_t>(sizeof move));
  }
  g_drag = LabelDrag{};
}

bool LabelDragActive() {
  // The object reference is the test: it is set once a drag has really begun and reset when it
  // ends.
  return g_drag.object != kNoObject;
}

}  // namespace vel
