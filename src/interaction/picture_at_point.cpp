/*
 * Finds the object under a sketch point, or the only selected one, and follows it back to its
 * source picture, filling both results together.
 */
#include "interaction/picture_at_point.h"

#include "constructions/picture.h"
#include "constructions/picture_edit.h"
#include "engine/base/object_class.h"
#include "interaction/hit_testing.h"

namespace vel {
namespace {

// The filter's datum is the sketch under the pointer.
bool AcceptPictureOrPoint(GObj* obj, ScreenPoint /*point*/, void* datum) {
  return IsPictureOrPointFilter(*static_cast<const Sketch*>(datum), obj);
}

}  // namespace

bool FindPictureAtPoint(Sketch* sketch, const ScreenPoint* point, GObj** object, GObj** source) {
  *object = nullptr;
  *source = nullptr;
  if (sketch == nullptr) return false;
  if (point == nullptr) return FindSelectedPicture(*sketch, object, source);
  HitFilter filter;
  filter.preFilter = &AcceptPictureOrPoint;
  filter.datum = sketch;
  GObj* hit = HitTestSketch(sketch, *point, nullptr, true, nullptr, &filter);
  // Points pass the filter on purpose: a point lying over a picture is then the hit and ends the
  // search, where otherwise the picture beneath would be taken.
  if (hit == nullptr || ClassOf(hit) == ObjectClass::Point) return false;
  GObj* found = FindSourcePicture(*sketch, hit);
  if (found == nullptr) return false;
  *object = hit;
  *source = found;
  return true;
}

}  // namespace vel
