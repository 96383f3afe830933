// The engine's subscription lists, sent to the subscribers in the modules
// of the sketch they are about.
#include "engine/services/notices.h"
#include "engine/sketch/sketch.h"

namespace vel {

int32_t RunFrameTickSubscribers(Sketch* sketch) {
  int32_t busy = 0;
  if (sketch == nullptr) return busy;
  sketch->modules.Subscribers<FrameTickSubscriber>().ForEach([&](FrameTickSubscriber& s) {
    if (s.OnFrameTick(sketch) != 0) busy = 1;
  });
  return busy;
}

void NotifyObjectGone(Sketch& sketch, GObj* obj) {
  sketch.modules.Subscribers<ObjectGoneSubscriber>().ForEach(
      [&](ObjectGoneSubscriber& s) { s.OnObjectGone(sketch, obj); });
}

void NotifySketch(Sketch* sketch, SketchNotice notice) {
  if (sketch == nullptr) return;
  sketch->modules.Subscribers<SketchNoticeSubscriber>().ForEach(
      [&](SketchNoticeSubscriber& s) { s.OnSketchNotice(sketch, notice); });
}

}  // namespace vel
