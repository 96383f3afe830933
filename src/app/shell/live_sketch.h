#pragma once
// A sketch pointer that turns null when its sketch is destroyed: a command
// or a dialog run on a sketch may close the document that holds it, and the
// caller still has work to finish on that sketch if it is there.
#include <cstdint>

namespace vel {

struct Sketch;
struct ListenerNode;

class LiveSketch {
 public:
  explicit LiveSketch(Sketch* sketch);
  ~LiveSketch();
  LiveSketch(const LiveSketch&) = delete;
  LiveSketch& operator=(const LiveSketch&) = delete;

  // The sketch, or null once it has been destroyed.
  Sketch* Get() const { return sketch_; }

 private:
  static void OnEvent(void* sender, void* object, int32_t event);

  Sketch* sketch_ = nullptr;
  ListenerNode* node_ = nullptr;
};

}  // namespace vel
