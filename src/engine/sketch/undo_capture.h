#pragma once
// A user action's step holds every change the action makes. Besides its own
// objects an action may restyle or relabel objects that were there before
// (a new segment dashes the line it lies on, a measurement shows the labels
// of what it measures). While a capture is open the looks of the current
// sketch's objects are kept as they were; when it closes, and the action
// pushed a step onto that sketch, the looks it changed join that step as a
// UndoKind::Looks sub-record, which undo and redo exchange with the live ones.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sketch/undo_record.h"

namespace vel {

struct GObj;
struct Sketch;

// Opened around a command, a tool's construction or another user action
// on a sketch. Captures nest: only the outermost one keeps and compares the
// looks.
class UndoStepCapture {
 public:
  explicit UndoStepCapture(Sketch* sketch);
  ~UndoStepCapture();
  UndoStepCapture(const UndoStepCapture&) = delete;
  UndoStepCapture& operator=(const UndoStepCapture&) = delete;
};

// A step of looks alone (labels shown or renamed, styles), named by the
// text: pushes an empty step onto the sketch for the capture open on it to
// fill when it closes. False when no capture is open on that sketch or
// memory runs out.
bool PushLooksStep(Sketch& sketch, const char16_t* name);

// Puts back, without a step, the looks of the capture open on the sketch
// that changed since it opened. namingBelow > 0: only automatic names an
// object was given (before and after at a label level below it, nothing
// else of the look changed), which showing the object's name alone makes.
// Returns how many changed looks it left as they are.
int32_t RestoreCapturedLooks(Sketch& sketch, int32_t namingBelow);

// Whether looks of the capture open on the sketch changed since it opened.
bool CapturedLooksChanged(const Sketch& sketch);

// Whether a capture is open on the sketch.
bool UndoCaptureOpenOn(const Sketch& sketch);

// The sketch is going away: an open capture lets go of it.
void ForgetUndoCaptureOf(const Sketch* sketch);

// Applying and discarding UndoKind::Looks sub-records (undo_apply, undo_record).
// Objects whose label text changed go into *renamed when given (the
// caller tells their values once the whole step is applied), else they
// are told at once (UndoHooks::labelTextSwapped).
int32_t ApplyLookSwap(Sketch& sketch, const UndoSubRecord& sub,
                      std::vector<GObj*>* renamed = nullptr);
// Applying an UndoKind::LabelCounters sub-record: the counters go back to where the step
// found them (undo) or left them (redo), unless labels were handed out
// since, which keeps every label handed out unique.
int32_t ApplyLabelCounters(Sketch& sketch, const UndoSubRecord& sub, bool undo);
// Applying an UndoKind::InteriorColor sub-record: the next interior colour goes back to
// where the step found it (undo) or left it (redo), unless a later step
// drew another since, as with the label counters.
int32_t ApplyInteriorColor(Sketch& sketch, const UndoSubRecord& sub, bool undo);
void DiscardLooks(const UndoSubRecord& sub);

}  // namespace vel
