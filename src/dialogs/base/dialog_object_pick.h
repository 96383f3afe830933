#pragma once
// The object pick as a sketch-interactive dialog uses it while the pointer
// is over a sketch view (points in sketch units, in the view's sketch).
// The sketch's pick session (SketchObjectPickSession) is a seam
// of the modules, `Hooks<ObjectPickSessionOps>()`, installed at start-up;
// until one is installed a plain hit test stands in. Either way the dialog itself says what a click
// on the object under the pointer does.
#include <functional>

#include "dialogs/base/dialog_pick_action.h"
#include "render/shape_primitives.h"

namespace vel {

struct GObj;
struct Sketch;

// The dialog's question: the action for a click on the object (null: on
// empty space); an empty action refuses it.
using PickActionSource = std::function<DialogPickAction(GObj* object)>;

struct ObjectPickSessionOps {
  // Hit-tests under the point and updates the candidate highlight; true
  // when a candidate exists.
  bool (*hover)(Sketch& sketch, ScreenPoint point, const PickActionSource& source) = nullptr;
  // True when the accept callback (for a candidate) or the click-on-nothing
  // callback ran; either may write the action.
  bool (*click)(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
                DialogPickAction* action) = nullptr;
  void (*clearCandidate)() = nullptr;
  // The object lit as the candidate, or null.
  GObj* (*candidate)() = nullptr;
  // The dialog stops picking: the highlights go.
  void (*end)() = nullptr;
};
// The sketch's object pick (interaction/object_pick.h): the candidate the
// dialog accepts is lit in the sketch while the pointer is over it.
ObjectPickSessionOps SketchObjectPickSession();

bool DialogPickHover(Sketch& sketch, ScreenPoint point, const PickActionSource& source);
bool DialogPickClick(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
                     DialogPickAction* action);
// The object a click would pick now, or null.
GObj* DialogPickCandidate();
// The pointer left the sketch: the candidate highlight goes and the
// dialog's sketch (null: none) shows it at once.
void DialogPickDropCandidate(Sketch* sketch);
// The dialog on `sketch` closes: its pick ends.
void DialogPickEnd(Sketch* sketch);

}  // namespace vel
