#pragma once
// What the selection census and the state programs ask of libraries above
// the commands library or of object classes whose rules live elsewhere:
// motions, the motion controller, the colour menu, the in-place text edit,
// labels, iteration rules, tables, coordinate systems and the deferred
// locus check. The defaults describe a program without windows or motions,
// so the state programs run (and are tested) alone.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

class CensusHost {
 public:
  virtual ~CensusHost() = default;

  // Motions and the motion controller bar.
  virtual bool MotionControllerShown() { return false; }
  // The sketch's motions.
  virtual bool MotionsRunning(Sketch& /*sketch*/) { return false; }
  virtual bool MotionsPaused(Sketch& /*sketch*/) { return false; }
  virtual bool AnyDocumentMotion() { return false; }
  // 0 none; 2 and above the object takes part in a motion of the sketch,
  // 3 and above it is driven by one.
  virtual int32_t MotionState(Sketch& /*sketch*/, const GObj* /*obj*/) { return 0; }
  virtual void RefreshMotionDrivenObjects(Sketch* /*sketch*/) {}
  virtual void RefreshMotionControllerControls() {}

  // The custom-tool engine matches the new selection against its tools.
  virtual void RematchCustomTools(Sketch* /*sketch*/) {}

  // The colour menu: no sketch disables it; otherwise it checks the common
  // colour (hasColor false: none shared).
  virtual void DisableColorMenu() {}
  virtual void UpdateColorMenu(bool /*hasColor*/, uint32_t /*color*/) {}

  // Labels. The sketch's next-label counter; whether the object's class
  // takes labels (classes that show labels, and measurements and
  // calculations, which show theirs as their text); whether the object can
  // carry a label and shows it.
  virtual int32_t NextLabelNumber(const Sketch* /*sketch*/) { return 0; }
  virtual bool ClassTakesLabels(const Sketch& sketch, const GObj* obj);
  virtual bool CanCarryLabel(const Sketch& sketch, const GObj* obj);
  virtual bool LabelShown(const GObj* obj);
  // The text kind of the object's class: 1..5 for objects that carry text
  // of their own, 0 otherwise.
  virtual int32_t ClassTextKind(const GObj* obj);
  // A sampling object (ObjectClass::Locus) in its mode 1 always takes a label.
  virtual int32_t SamplingMode(const GObj* /*obj*/) { return 0; }

  // The in-place text edit of the sketch.
  virtual bool TextEditAcceptsStyles(const Sketch* /*sketch*/) { return false; }
  virtual bool TextEditHasSelection(const Sketch* /*sketch*/) { return false; }

  // Coordinate systems: whether a defined system is polar, and whether an
  // object belongs to a coordinate system (the class answers both).
  virtual bool IsPolarCoordSystem(const GObj* system);
  virtual bool BelongsToCoordSystem(const Sketch& sketch, const GObj* obj);

  // Iterations and tables.
  // An iterated image of a point whose rule keeps its last iterate.
  virtual bool IsIterationImageOfFlaggedPoint(const Sketch& sketch, const GObj* obj);
  // An iteration rule in the sketch's selection; with deepOnly one of depth
  // above 1.
  virtual bool SelectionHasIteration(const Sketch* sketch, bool deepOnly);
  // The rows of a table that hold entries (the live row included); 0 for
  // any other object.
  virtual int32_t TableEntryCount(const GObj* obj);

  // The number of intersections of two paths; -1 when unknown, and then
  // the crossing count of lines, circles and arcs stands in.
  virtual int32_t PathIntersectionCount(const GObj* /*a*/, const GObj* /*b*/) { return -1; }

  // Arms (or, while pending for an unchanged selection, joins) the deferred
  // check whether a locus or a custom transformation is really possible:
  // the Locus command's stepped state computation.
  // The check runs on the sketch given (null: none).
  virtual void ArmDeferredCheck(Sketch* sketch, int32_t row, int32_t record);
};

// The deferred check itself, which the default ArmDeferredCheck arms: the
// Locus command's stepped state computation installs it
// (construct/locus_command.h). Without it nothing is armed, and a check
// run to its end finds the selection usable.
class DeferredCheck {
 public:
  virtual ~DeferredCheck() = default;
  virtual void Arm(Sketch* /*sketch*/, int32_t /*row*/, int32_t /*record*/) {}
  // Runs the pending check to its end; true when it found a point that
  // depends on another selected point, which a custom transformation
  // needs (whether a path is there too does not matter).
  virtual bool FinishForTransform() { return true; }
};

// The implementation in the program's modules (Service<CensusHost>), or
// the window-less default.
CensusHost& CensusHostSvc();

}  // namespace vel
