/*
 * Decides whether one object can act as the image of another under a custom transformation.
 * DeriveTransformChain checks the pair, has CollectChain list the objects from pre-image to image,
 * and except when reading hands that list to TestFollowing, which drives the pre-image over the
 * window and recomputes the list at each place. The trial runs on the live sketch objects, so the
 * saved position and defined flag must be put back and the chain recomputed before anything else
 * reads them.
 */
#include "values/custom_transform_chain.h"

#include <cmath>
#include <utility>

#include "constructions/locus_setup.h"
#include "constructions/point.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "values/locus_evaluation.h"

namespace vel {
namespace {

constexpr int32_t kGridSteps = 20;
constexpr double kNudge = 0.5;
constexpr double kMovedEnough = 0.1;

// The objects from the pre-image to the image, or false when the image
// does not depend on it.
bool CollectChain(Sketch& sketch, GObj* image, GObj* preImage, std::vector<GObj*>* out) {
  GObj* first = nullptr;
  if (image == preImage ||
      !LocusBuildDependencyPath(sketch, ToIndex(ConstraintRow::TransformPoint), nullptr, preImage,
                                image, &first) ||
      first == nullptr) {
    return false;
  }
  // The walk follows nextInChain from the object the path builder handed back, so it has to come
  // straight after that call. If the links end before the image is reached, the result is false
  // and the partial list must not be used.
  out->clear();
  out->push_back(preImage);
  for (GObj* at = first; at != nullptr; at = sketch.At(at->nextInChain)) {
    out->push_back(at);
    if (at == image) return true;
  }
  return false;
}

enum class Following { kNeverDefined, kNeverMoved, kMoves };

// Moves the pre-image over a 21 x 21 grid of the window and watches the
// image; everything is put back afterwards.
Following TestFollowing(Sketch& sketch, const std::vector<GObj*>& chain) {
  GObj* pre = chain.front();
  GObj* image = chain.back();
  Point* point = AsPoint(pre);
  const double savedX = point->x;
  const double savedY = point->y;
  const int32_t savedDefined = pre->defined;
  // An undefined pre-image would leave nothing to follow, so it counts as defined for the trial.
  // The old flag returns at the end.
  pre->defined = 1;
  ShortRect window = sketch.visibleRect;
  auto flat = [](const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; };
  // A window without width or height would put the grid on a single line or spot, where an image
  // could look fixed, so the canvas and then a fixed size take its place.
  if (flat(window)) window = sketch.canvas;
  if (flat(window)) window = ShortRect{0, 0, 640, 480};
  const double width = window.right - window.left;
  const double height = window.bottom - window.top;
  const auto count = static_cast<int32_t>(chain.size());
  auto place = [&](double x, double y) {
    point->x = x;
    point->y = y;
    LocusEvaluation::RecomputeChain(sketch, chain.data(), count, image, 1);
  };
  auto imageAt = [&](double* x, double* y) {
    if (image->defined == 0) return false;
    *x = AsPoint(image)->x;
    *y = AsPoint(image)->y;
    return !std::isnan(*x) && !std::isnan(*y);
  };
  Following result = Following::kNeverDefined;
  bool remembered = false;
  double rememberedX = 0.0;
  double rememberedY = 0.0;
  for (int32_t i = 0; i <= kGridSteps && result != Following::kMoves; ++i) {
    // Both edges are included: in a window from 0 to 640, i = 1 gives 32 and i = 20 gives 640.
    const double x = window.left + width * i / kGridSteps;
    for (int32_t j = 0; j <= kGridSteps; ++j) {
      const double y = window.top + height * j / kGridSteps;
      place(x, y);
      double ix = 0.0;
      double iy = 0.0;
      if (!imageAt(&ix, &iy)) continue;
      if (!remembered) {
        result = Following::kNeverMoved;
        remembered = true;
        rememberedX = ix;
        rememberedY = iy;
        // The first defined image is compared at once with the one half a unit away in both
        // directions, so an image defined only near this spot can still be seen to move.
        place(x + kNudge, y + kNudge);
        if (!imageAt(&ix, &iy)) continue;
      }
      if (std::fabs(ix - rememberedX) > kMovedEnough ||
          std::fabs(iy - rememberedY) > kMovedEnough) {
        result = Following::kMoves;
        break;
      }
    }
  }
  point->x = savedX;
  point->y = savedY;
  pre->defined = savedDefined;
  // Restoring the point alone would leave the dependent objects at their last trial places.
  LocusEvaluation::RecomputeChain(sketch, chain.data(), count, image, 1);
  return result;
}

}  // namespace

bool DeriveTransformChain(Sketch& sketch, bool* swapped, GObj** image, GObj** preImage,
                          int32_t mode, std::vector<GObj*>* chain) {
  if (swapped != nullptr) *swapped = false;
  GObj* x = *image;
  GObj* y = *preImage;
  // Equal classes make the later test of y enough to prove that both are points, which
  // TestFollowing needs when it reads the image as a point.
  if (x == nullptr || y == nullptr || x->classIndex != y->classIndex) return false;
  if (!GObj::IsLinked(x) || !GObj::IsLinked(y)) {
    if (mode == kTransformChainApply) ShowEngineMessage(kMsgTransformPointsGone, 0);
    return false;
  }
  std::vector<GObj*> objects;
  if (!CollectChain(sketch, x, y, &objects)) {
    if (swapped == nullptr || !CollectChain(sketch, y, x, &objects)) {
      if (mode == kTransformChainApply) ShowEngineMessage(kMsgTransformPointsUnrelated, 0);
      return false;
    }
    std::swap(x, y);
    *swapped = true;
  }
  if (ClassOf(y) != ObjectClass::Point) return false;
  if (mode != kTransformChainRead) {
    const Following following = TestFollowing(sketch, objects);
    if (following != Following::kMoves) {
      const bool define = mode == kTransformChainDefine;
      const int32_t code =
          following == Following::kNeverDefined
              ? (define ? kMsgTransformNeverDefinedDefine : kMsgTransformNeverDefinedApply)
              : (define ? kMsgTransformSinglePointDefine : kMsgTransformSinglePointApply);
      if (!EngineMessageBox(false, code, 0)) return false;
    }
  }
  *image = x;
  *preImage = y;
  if (chain != nullptr) *chain = std::move(objects);
  return true;
}

}  // namespace vel
