/*
 * Answers what a dialog's pointer does over a sketch, either by forwarding to the operations held
 * in g_session or by a filtered hit test. The hit test asks the dialog's source about candidate
 * objects through a plain callback, and a click asks it again for the action to hand back. A
 * source can therefore run several times for one click and must leave its effects to the action it
 * returns.
 */
#include "dialogs/dialog_object_pick.h"

#include "engine/engine_context.h"
#include "engine/services/view_services.h"
#include "interaction/hit_testing.h"

namespace vel {

namespace {

ObjectPickSessionOps g_session;

// The session counts as installed with hover and click together; clearCandidate may stay null.
bool SessionInstalled() {
  return g_session.hover != nullptr && g_session.click != nullptr;
}

bool AcceptedBySource(GObj* obj, ScreenPoint /*point*/, void* datum) {
  const auto* source = static_cast<const PickActionSource*>(datum);
  return static_cast<bool>((*source)(obj));
}

// The topmost object under the point that the dialog accepts; labels and
// tick labels are not objects to pick.
GObj* AcceptedObjectAt(ScreenPoint point, const PickActionSource& source) {
  if (!source) return nullptr;
  HitFilter filter;
  filter.postCheck = &AcceptedBySource;
  filter.datum = const_cast<PickActionSource*>(&source);
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(ScreenPoint{point.x, point.y}, nullptr, true, &flags, &filter);
  if ((flags & (kHitLabel | kHitTickLabel)) != 0) return nullptr;
  return hit;
}

}  // namespace

void InstallObjectPickSession(const ObjectPickSessionOps& ops) {
  g_session = ops;
}

bool DialogPickHover(ScreenPoint point, const PickActionSource& source) {
  if (SessionInstalled()) return g_session.hover(point);
  return AcceptedObjectAt(point, source) != nullptr;
}

bool DialogPickClick(ScreenPoint point, const PickActionSource& source, DialogPickAction* action) {
  if (SessionInstalled()) return g_session.click(point, action);
  if (!source) return false;
  GObj* object = AcceptedObjectAt(point, source);
  *action = source(object);
  return object != nullptr || static_cast<bool>(*action);
}

void DialogPickDropCandidate() {
  if (SessionInstalled() && g_session.clearCandidate != nullptr) g_session.clearCandidate();
  Sketch* previous = nullptr;
  // The displayed sketch is current just for the update request; the sketch that was current
  // before returns afterwards.
  SetCurrentSketch(DisplayedSketch(), &previous);
  ViewSvc().RequestViewUpdate(1);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace vel
