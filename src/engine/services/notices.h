#pragma once
// Notices the engine sends to every module that asked for them: the frame
// tick of a sketch, an object leaving its sketch, a sketch going away or
// out of sight. Many modules answer each (motions, action buttons, popups,
// the in-place editor, the pointer), none replaces another; they run in
// the order they subscribed, which the one wiring place in src/app fixes.
#include <cstdint>

#include "engine/services/subscriber_list.h"

namespace vel {

struct Sketch;
struct GObj;

// Per-frame work of a sketch: running motions, action-button polls, popup
// animation, the caret blink, the drop target's re-test.
class FrameTickSubscriber {
 public:
  virtual ~FrameTickSubscriber() = default;
  // One frame of work in the sketch.
  // Nonzero while the subscriber has work left: the sketch's frame timer
  // stays on as long as any subscriber answers nonzero (or traces fade),
  // and stops at the first tick where every one answers 0.
  virtual int32_t OnFrameTick(Sketch* sketch) = 0;
};

// An object leaves its sketch: it is unlinked (the history may keep it)
// or destroyed without being unlinked. Motions involving it stop, an
// action button releases its run-time state. Not sent for shadow copies.
class ObjectGoneSubscriber {
 public:
  virtual ~ObjectGoneSubscriber() = default;
  virtual void OnObjectGone(Sketch& sketch, GObj* obj) = 0;
};

enum class SketchNotice : int32_t {
  // About to be destroyed: stop all motions (with reselection), cancel the
  // pointer, stop button sounds, remove popups, release the in-place editor.
  kDestroying = 1,
  // Its page goes out of sight: stop what runs there (without reselection).
  kHidden = 2,
};

class SketchNoticeSubscriber {
 public:
  virtual ~SketchNoticeSubscriber() = default;
  virtual void OnSketchNotice(Sketch* sketch, SketchNotice notice) = 0;
};

// Modules subscribe with `modules.Subscribers<FrameTickSubscriber>().Add(&s)`
// (and likewise for the other two types).

// The engine's side: every subscriber in order. The frame tick answers
// nonzero when any subscriber did (all of them run every frame).
int32_t RunFrameTickSubscribers(Sketch* sketch);
void NotifyObjectGone(Sketch& sketch, GObj* obj);
void NotifySketch(Sketch* sketch, SketchNotice notice);

}  // namespace vel
