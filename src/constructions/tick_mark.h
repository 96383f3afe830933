#pragma once
// Tick marks (class 19): one to four strokes across a path, or directed
// marks along it, at a position in the path's own parametrisation.
#include <cstdint>

#include "engine/class_table.h"
#include "engine/geometry_types.h"
#include "engine/gobj.h"
#include "engine/status.h"

namespace vel {

struct TransferContext;

inline constexpr int32_t kRowTickMark = 120;

// The class data: what documents store and a new mark is made from.
struct TickMarkSpec {
  double position = 0.0;
  int32_t count = 1;
  int32_t style = 0;          // 0 strokes; 1, 2, 3 directed shapes
  int32_t pointsForward = 1;  // styles 1-3: along the path's direction
};

struct TickMark : GObj {
  TickMarkSpec data;
  PointD centre;
  PointD axis;  // along the path, of length s (reversed for marks pointing back)
  ScreenPoint screenCentre;
  ScreenPoint quad[4];

  static int32_t Init(GObj* obj, void* initData);
  static int32_t HitTest(ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(const ShortRect* rect, GObj* obj);
  static Status TransferClassData(TransferContext* context);
  static uint32_t GetStyleAttributes(GObj* obj);
  static int32_t GetDefaultColorSlot(GObj* obj);
  // The identical-construction test: equal positions, counts and styles,
  // and equal flags unless the style is 0.
  static bool SameClassData(const TickMarkSpec& stored, const GObj* obj);
  // Count + 1, 4 wrapping to 1; the default count follows unless asked not to.
  static void CycleCount(GObj* obj, bool keepDefault);
};
static_assert(IsObjectRecord<TickMark>());

inline TickMark* AsTickMark(GObj* obj) {
  return static_cast<TickMark*>(obj);
}
inline const TickMark* AsTickMark(const GObj* obj) {
  return static_cast<const TickMark*>(obj);
}
bool HasTickMarkLayout(const GObj* obj);

// Application defaults for new marks.
TickMarkSpec DefaultTickMarkSpec();
void SetDefaultTickMarkSpec(const TickMarkSpec& spec);

// The point and direction of a path at a parameter; false outside the
// path's domain or where the path is undefined.
bool PathPointAndDirection(GObj* path, double parameter, PointD* point, PointD* direction);

void EvaluateTickMark(GObj* obj, GObj** parents);
void InstallTickMarkClass();

}  // namespace vel
