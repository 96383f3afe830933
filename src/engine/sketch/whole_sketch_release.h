#pragma once
// A sketch destroyed whole: its objects go without a notice each and
// without leaving their parents' dependent lists one by one. The sketch's
// own notice (SketchNotice::kDestroying) has told every module that all
// of them go, and the dependent lists die with the sketch's heap.
//
// At the program's end (the user quits and every question is answered) a
// sketch goes further: the modules are told, its timer stops and its
// listeners hear of it as always, but its objects, heap and arena are
// left to the process's end, which takes the memory back in one piece
// (freeing it here costs a pass over every object and the unmapping of
// every page, with the paint threads still running).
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

// Whether the sketches destroyed now are left to the process's end.
bool ProgramEnding();

// The program ends once this scope's sketches are destroyed; made only
// when nothing can call the end off any more.
class ProgramEndingScope {
 public:
  ProgramEndingScope();
  ~ProgramEndingScope();
  ProgramEndingScope(const ProgramEndingScope&) = delete;
  ProgramEndingScope& operator=(const ProgramEndingScope&) = delete;

 private:
  bool previous_;
};

}  // namespace vel
