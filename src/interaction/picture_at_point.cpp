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

bool FindPictureAtPoint(const ScreenPoint* point, GObj** object, GObj** source) {
  *object = nullptr;
  *source = nullptr;
  if (point == nullptr) return FindSelectedPicture(object, source);
  HitFilter filter;
  filter.preFilter = &AcceptPictureOrPoint;
  GObj* hit = HitTestSketch(*point, nullptr, true, nullptr, &filter);
  if (hit == nullptr || hit->classIndex == kClassPoint) return false;
  GObj* found = FindSourcePicture(hit);
  if (found == nullptr) return false;
  *object = hit;
  *source = found;
  return true;
}

}  // namespace vel
