/*
 * Holds what a family walk opens and sets up. The constructor copies the pen and brush, starts
 * point thinning and decides whether members use their own colours. UseDevicePen may then switch
 * the walk to a device pen, and the destructor undoes whatever was opened.
 */
#include "render/path_draw_state.h"

#include "constructions/locus.h"
#include "constructions/trace_samples.h"

namespace vel {

int32_t FamilySampleCount(const GObj* owner) {
  return IsLocusOwner(owner) ? AsLocus(owner)->sampleCount : 0;
}

PathDrawState::PathDrawState(RenderContext* c, const TraceFamily& f, const PathDrawOptions& options)
    : context(c), family(f), selection(options.selection), scope(c, f.owner) {
  const GObj* owner = family.owner;
  if (options.pen != nullptr) {
    hasPen = true;
    pen = *options.pen;
  }
  if (options.brush != nullptr) {
    hasBrush = true;
    brush = *options.brush;
  }
  if (options.thinning) {
    BeginPointThinning(context, owner, FamilySampleCount(owner));
    thinning_ = true;
  }
  if (!selection && (owner->displayFlags & kDisplayEmphasized) == 0 && family.perSampleColor != 0) {
    perSampleColour = true;
    alpha = ObjectAlphaFactor(owner);
  }
}

PathDrawState::~PathDrawState() {
  // The displaced pen goes back while the guard still holds the device form; the guard is released
  // last.
  if (devicePen_ != nullptr && context->hdc != nullptr) context->hdc->SelectObject(displacedPen_);
  if (thinning_) EndPointThinning(context);
  deviceGuard_.reset();
}

bool PathDrawState::UseDevicePen(ColorRef colour, int32_t width) {
  deviceGuard_.emplace(context);
  // Whether there is a device form shows only after the guard has tried to enter it. On failure
  // devicePen_ stays null, so the destructor selects nothing.
  if (context->mode != kModeDevice || context->hdc == nullptr) {
    deviceGuard_.reset();
    return false;
  }
  devicePen_ = MakeSolidPen(width, colour);
  displacedPen_ = context->hdc->SelectObject(devicePen_);
  return true;
}

}  // namespace vel
