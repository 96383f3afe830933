#include "interaction/picture_at_point.h"

#include "constructions/picture.h"
#include "constructions/picture_edit.h"
#include "interaction/hit_testing.h"

namespace vel {
namespace {

bool AcceptPictureOrPoint(GObj* obj, ScreenPoint /*point*/, void* /*datum*/) {
  return IsPictureOrPointFilter(obj);
}

}  // namespace

bool FindPictureAtPoint(Sketch* sketch, const ScreenPoint* point, GObj** object, GObj** source) {
  *object = nullptr;
  *source = nullptr;
  if (sketch == nullptr) return false;
  if (point == nullptr) return FindSelectedPicture(*sketch, object, source);
  HitFilter filter;
  filter.preFilter = &AcceptPictureOrPoint;
  GObj* hit = HitTestSketch(sketch, *point, nullptr, true, nullptr, &filter);
  if (hit == nullptr || hit->classIndex == kClassPoint) return false;
  GObj* found = FindSourcePicture(hit);
  if (found == nullptr) return false;
  *object = hit;
  *source = found;
  return true;
}

}  // namespace vel
