#include "app/shell/live_sketch.h"

#include "engine/runtime/listener_list.h"
#include "engine/sketch/sketch.h"

namespace vel {

LiveSketch::LiveSketch(Sketch* sketch) : sketch_(sketch) {
  if (sketch_ == nullptr) return;
  node_ = ListenerList::Add(&sketch_->listeners, this, &OnEvent);
  // Unwatched, it could outlive its sketch: answer none rather than that.
  if (node_ == nullptr) sketch_ = nullptr;
}

LiveSketch::~LiveSketch() {
  if (node_ != nullptr) ListenerList::Remove(node_);
}

void LiveSketch::OnEvent(void* sender, void* object, int32_t event) {
  auto* self = static_cast<LiveSketch*>(object);
  if (sender == nullptr && event == 0) {
    // Removed (by us or with the whole list): the node is not ours to touch.
    self->node_ = nullptr;
    return;
  }
  if (event == kSketchEventDestroyed) self->sketch_ = nullptr;
}

}  // namespace vel
