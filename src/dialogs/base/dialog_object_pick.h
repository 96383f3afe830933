#pragma once
// The object pick as a sketch-interactive dialog uses it while the pointer
// is over a sketch view (points in sketch units, in the view's sketch).
// The sketch's pick session (SketchObjectPickSession) is a service of the
// modules, `Service<ObjectPickSession>()`, installed at start-up; until one
// is installed the defaults, a plain hit test, stand in. Either way the
// dialog itself says what a click on the object under the pointer does.
#include <functional>

#include "dialogs/base/dialog_pick_action.h"
#include "render/shape_primitives.h"

namespace vel {

struct GObj;
struct Sketch;

// The dialog's question: the action for a click on the object (null: on
// empty space); an empty action refuses it.
using PickActionSource = std::function<DialogPickAction(GObj* object)>;

class ObjectPickSession {
 public:
  virtual ~ObjectPickSession() = default;
  // Hit-tests under the point and updates the candidate (and its
  // highlight); true when a candidate exists.
  virtual bool Hover(Sketch& sketch, ScreenPoint point, const PickActionSource& source);
  // True when the dialog took the click: on a candidate, or on nothing it
  // accepts; the action is written for either.
  virtual bool Click(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
                     DialogPickAction* action);
  // The object a click would pick now, or null.
  virtual GObj* Candidate();
  // The pointer left the sketch: the candidate goes.
  virtual void DropCandidate();
  // The dialog on the sketch (null: none) stops picking: the highlights go.
  virtual void End(Sketch* sketch);
};
// The sketch's object pick (interaction/object_pick.h): the candidate the
// dialog accepts is lit in the sketch while the pointer is over it.
ObjectPickSession& SketchObjectPickSession();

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
