#pragma once
// Touch contacts beyond the pointer: each finger grabs the object under it
// and drags it with a touch motion, so that several objects move at once.
// The contacts are kept in the engine's list (engine/runtime/touch_contacts.h).
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

struct TouchContact;

// A contact comes down at a point of the sketch (that of the view it
// landed on; none grabs nothing). The contact when it grabs an
// object; null when it grabs nothing (it stays listed, inactive) or memory
// runs out. It grabs only while the pointer drags with the arrow or another
// contact already holds a motion. On the label of an axis's nearest tick it
// pulls the axis's unit point so that the scale follows the finger.
TouchContact* TouchContactBegin(Sketch* sketch, PointD point, int32_t contactId);
void TouchContactMove(int32_t contactId, PointD point);
void TouchContactEnd(int32_t contactId);
// Ends every contact.
void TouchContactsClear();
// Whether contacts may grab without a pointer drag (tests and whiteboards).
void SetTouchGrabWithoutDrag(bool allow);

}  // namespace vel
