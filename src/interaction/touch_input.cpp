/*
 * Lets several fingers drag objects at once by giving each grabbing contact its own running
 * motion. TouchContactBegin lists the contact and tries to start a motion; TouchContactMove and
 * TouchContactEnd find it again by id. A nonzero pressed means the contact grabbed something, and
 * action then points to its motion. A motion can end before its finger lifts, so that pointer is
 * looked up in the sketch's motion list before it is used.
 */
#include "interaction/touch_input.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/runtime/touch_contacts.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"
#include "interaction/motion_create.h"
#include "interaction/motion_list.h"
#include "interaction/pointer_state.h"

namespace vel {
namespace {

// Lies inside the 16-bit range, so the cast in ToScreen cannot overflow: 100000 becomes 30000.
constexpr double kScreenLimit = 30000.0;
bool g_grabWithoutDrag = false;

TouchContact* Find(int32_t id) {
  for (TouchContact* c = TouchContactList(); c != nullptr; c = c->next) {
    if (c->contactId == id) return c;
  }
  return nullptr;
}

bool AnyActive() {
  return AnyTouchContactDown() != 0;
}

int16_t ToScreen(double v) {
  // Clamping does not remove NaN, and rounding it gives no defined value, so non-finite input maps
  // to 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::lround(std::clamp(v, -kScreenLimit, kScreenLimit)));
}

bool MayGrab() {
  if (g_grabWithoutDrag || AnyActive()) return true;
  return PointerSvc().PointerState() == PointerStateId::DraggingObjects && IsDragActive();
}

// Frees the contact's motion unless it already ended (its object was
// deleted, say); inside a stepping bracket so the free is deferred.
void ReleaseMotion(TouchContact* c) {
  auto* motion = static_cast<RunningMotion*>(c->action);
  // Cleared before the search, so the contact keeps no pointer to a motion that is about to be
  // freed.
  c->action = nullptr;
  if (motion == nullptr || c->sketch == nullptr) return;
  for (RunningMotion* r = FirstMotion(*c->sketch); r != nullptr; r = NextMotion(r)) {
    if (r == motion) {
      FreeMotionGuarded(*c->sketch, r);
      return;
    }
  }
}

void UnlinkContact(TouchContact* contact) {
  // Walks the links rather than the nodes, so removing the head needs no special case.
  for (TouchContact** at = &TouchContactList(); *at != nullptr; at = &(*at)->next) {
    if (*at == contact) {
      *at = contact->next;
      return;
    }
  }
}

}  // namespace

void SetTouchGrabWithoutDrag(bool allow) {
  g_grabWithoutDrag = allow;
}

TouchContact* TouchContactBegin(Sketch* sketch, PointD point, int32_t contactId) {
  // A repeated begin for a listed id starts no second motion.
  if (TouchContact* existing = Find(contactId)) return existing;
  auto* contact = new (std::nothrow) TouchContact;
  if (contact == nullptr) return nullptr;
  contact->contactId = contactId;
  // Asked before the contact is linked, so the new contact cannot influence the answer.
  const bool mayGrab = MayGrab();
  contact->next = TouchContactList();
  TouchContactList() = contact;
  if (!mayGrab || sketch == nullptr) return nullptr;
  const ScreenPoint at{ToScreen(point.x), ToScreen(point.y)};
  // A tick label counts as its axis (the motion then pulls the unit
  // point); a label alone grabs nothing.
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(sketch, at, nullptr, false, &flags, nullptr);
  if (hit == nullptr || (flags & kHitLabel) != 0) return nullptr;
  ClearSelection(*sketch);
  SelectObject(*sketch, hit);
  RunningMotion* motion = nullptr;
  if (StartTouchMotion(*sketch, point, {hit->self}, contactId, &motion) == 0 && motion != nullptr) {
    contact->action = motion;
    contact->sketch = sketch;
    // Set only once a motion exists; moving and releasing rely on it.
    contact->pressed = 1;
    SetActivity(kActivityTouch, true);
    return contact;
  }
  return nullptr;
}

void TouchContactMove(int32_t contactId, PointD point) {
  TouchContact* c = Find(contactId);
  if (c == nullptr || c->pressed == 0 || c->sketch == nullptr) return;
  Sketch* sketch = c->sketch;
  auto* motion = static_cast<RunningMotion*>(c->action);
  for (RunningMotion* r = FirstMotion(*sketch); r != nullptr; r = NextMotion(r)) {
    if (r == motion) {
      UpdateTouchMotion(*sketch, point, r);
      return;
    }
  }
}

void TouchContactEnd(int32_t contactId) {
  TouchContact* c = Find(contactId);
  if (c == nullptr) return;
  // The motion goes first, while the contact still holds its sketch and action.
  if (c->pressed != 0) ReleaseMotion(c);
  UnlinkContact(c);
  delete c;
  // Checked after the unlinking, so the activity lasts until the last grabbing finger lifts.
  if (!AnyActive()) SetActivity(kActivityTouch, false);
}

void TouchContactsClear() {
  while (TouchContact* c = TouchContactList()) {
    if (c->pressed != 0) ReleaseMotion(c);
    // The head moves on before the delete, so the list never points to a freed contact.
    TouchContactList() = c->next;
    delete c;
  }
  SetActivity(kActivityTouch, false);
}

}  // namespace vel
