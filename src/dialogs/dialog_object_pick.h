#pragma once
// The object pick as a sketch-interactive dialog uses it while the pointer
// is over a sketch view (points in sketch units, the view's sketch
// current). The sketch's pick session installs its operations here; until
// one is installed a plain hit test stands in, and the dialog itself says
// what a click on the object under the pointer does.
#include <functional>

#include "dialogs/dialog_pick_action.h"
#include "render/shape_primitives.h"

namespace vel {

struct GObj;

struct ObjectPickSessionOps {
  // Hit-tests under the point and updates the candidate highlight; true
  // when a candidate exists.
  bool (*hover)(ScreenPoint point) = nullptr;
  // True when the accept callback (for a candidate) or the click-on-nothing
  // callback ran; either may write the action.
  bool (*click)(ScreenPoint point, DialogPickAction* action) = nullptr;
  void (*clearCandidate)() = nullptr;
};
// Empty operations restore the stand-in.
void InstallObjectPickSession(const ObjectPickSessionOps& ops);

// The stand-in's question to the dialog: the action for a click on the
// object (null: on empty space); an empty action refuses it.
using PickActionSource = std::function<DialogPickAction(GObj* object)>;

bool DialogPickHover(ScreenPoint point, const PickActionSource& source);
bool DialogPickClick(ScreenPoint point, const PickActionSource& source, DialogPickAction* action);
// The pointer left the sketch: the candidate highlight goes and the
// displayed sketch shows it at once.
void DialogPickDropCandidate();

}  // namespace vel
