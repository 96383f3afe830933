#include "engine/sketch/screen_geometry.h"

#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
using detail::g_holdingBack;

namespace {

void SetAwaiting(Sketch* sketch, bool awaiting) {
  if (sketch == nullptr || sketch->awaitingScreenGeometry == awaiting) return;
  sketch->awaitingScreenGeometry = awaiting;
  detail::g_sketchesAwaitingScreenGeometry += awaiting ? 1 : -1;
}

}  // namespace

namespace detail {

bool g_holdingBack = false;
int32_t g_sketchesAwaitingScreenGeometry = 0;

void RefreshAwaitedScreenGeometry(Sketch& sketch) {
  if (!sketch.awaitingScreenGeometry || g_holdingBack) return;
  // Cleared first: a refresh that reads other objects' screen geometry must
  // not start another walk.
  SetAwaiting(&sketch, false);
  // The table size bounds the walk against a list broken into a cycle.
  size_t steps = sketch.objects.size();
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr && steps-- > 0;
       at = sketch.At(at->next)) {
    // An undefined object keeps the geometry it had when last defined.
    if (!at->defined) continue;
    const GObjClass* cls = GetClass(at->classIndex);
    if (cls != nullptr && cls->RefreshScreenCopies != nullptr) cls->RefreshScreenCopies(sketch, at);
  }
}

}  // namespace detail

HeldBackScreenUpdates::HeldBackScreenUpdates(Sketch& sketch)
    : sketch_(g_holdingBack ? nullptr : &sketch) {
  if (sketch_ != nullptr) g_holdingBack = true;
}

HeldBackScreenUpdates::~HeldBackScreenUpdates() {
  if (sketch_ == nullptr) return;
  g_holdingBack = false;
  SetAwaiting(sketch_, true);
}

void ForgetAwaitedScreenGeometry(Sketch* sketch) {
  SetAwaiting(sketch, false);
}

}  // namespace vel
