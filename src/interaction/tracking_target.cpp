/*
 * Tracks which link the pointer is over or pressing and keeps its look, the object emphasis and
 * the cursor in step. SetTrackingTarget works out the new node and state from the caller's
 * TrackingTarget, stores them, then clears the old link before lighting the new one. Link and
 * cursor effects go through hooks, and one that is unset is skipped.
 */
#include "interaction/tracking_target.h"

#include "engine/services/modules.h"
#include "interaction/object_emphasis.h"
#include "interaction/object_references.h"

namespace vel {
namespace {

GObj* LinkObject(const Sketch* sketch, const void* node) {
  const ObjectReferenceHooks& hooks = GetObjectReferenceHooks();
  return node != nullptr && hooks.linkObject != nullptr ? hooks.linkObject(sketch, node) : nullptr;
}

void SetLinkLook(void* node, int32_t look) {
  const ObjectReferenceHooks& hooks = GetObjectReferenceHooks();
  if (node != nullptr && hooks.setLinkLook != nullptr) hooks.setLinkLook(node, look);
}

int32_t LookOf(int32_t state) {
  if (state == kTrackingNone) return kLinkPlain;
  // A press that has moved off its link shows as hovered, not pressed.
  return state == kTrackingPressed ? kLinkPressed : kLinkHovered;
}

}  // namespace

bool SetTrackingTarget(Sketch* sketch, void* node, TrackingTarget* target, bool pressed,
                       void** completed) {
  if (completed != nullptr) *completed = nullptr;
  if (target == nullptr) return false;
  void* const oldNode = target->node;
  const int32_t oldState = target->state;
  const bool wasPressed = oldState == kTrackingPressed || oldState == kTrackingPressedAway;
  void* newNode = node;
  // This is the result for a released button; the branches below override it while the button is
  // held.
  int32_t newState = node != nullptr ? kTrackingHovered : kTrackingNone;
  if (pressed) {
    if (wasPressed) {
      // The press keeps the target it began on.
      newNode = oldNode;
      // Pressing on A and moving to B keeps A as the target, pressed away; returning to A makes it
      // pressed again.
      newState = node == oldNode ? kTrackingPressed : kTrackingPressedAway;
    } else {
      // A press that begins off any link leaves the state at none, so dragging onto a link with
      // the button held starts the press there.
      newState = node != nullptr ? kTrackingPressed : kTrackingNone;
    }
  } else if (wasPressed && newNode == oldNode && newNode != nullptr && completed != nullptr) {
    *completed = newNode;
  }
  target->node = newNode;
  target->state = newState;
  if (newNode != oldNode) {
    if (oldNode != nullptr) {
      GObj* oldObject = LinkObject(sketch, oldNode);
      // Emphasis is removed only if it is still on this link's object, so one set elsewhere
      // meanwhile survives.
      if (oldObject != nullptr && EmphasizedObject() == oldObject) {
        EmphasizeObject(sketch, nullptr);
      }
      SetLinkLook(oldNode, kLinkPlain);
    }
    if (newNode != nullptr) {
      EmphasizeObject(sketch, LinkObject(sketch, newNode));
      SetLinkLook(newNode, LookOf(newState));
    }
  } else if (newState != oldState && newNode != nullptr) {
    SetLinkLook(newNode, LookOf(newState));
  }
  // Applied on every call with a target, even when nothing changed.
  ApplyCursorShape(newNode != nullptr ? kCursorTrackingTarget : kCursorTrackingNoTarget);
  return newNode != oldNode || newState != oldState;
}

void ApplyCursorShape(int32_t kind) {
  const CursorApplier apply = ProgramModules().Hooks<CursorApplierHook>().Get().apply;
  if (apply != nullptr) apply(kind);
}

}  // namespace vel
