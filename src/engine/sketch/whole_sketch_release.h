#pragma once
// A sketch destroyed whole: its objects go without a notice each and
// without leaving their parents' dependent lists one by one. The sketch's
// own notice (SketchNotice::kDestroying) has told every module that all
// of them go, and the dependent lists die with the sketch's heap.
namespace vel {

struct Sketch;

// The sketch this thread is destroying whole, else null.
const Sketch* SketchGoingWhole();

// Marks a sketch as going whole for the life of the scope.
class WholeSketchRelease {
 public:
  explicit WholeSketchRelease(const Sketch* sketch);
  ~WholeSketchRelease();
  WholeSketchRelease(const WholeSketchRelease&) = delete;
  WholeSketchRelease& operator=(const WholeSketchRelease&) = delete;

 private:
  const Sketch* previous_;
};

}  // namespace vel
