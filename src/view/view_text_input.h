#pragma once
// While a text is edited in place, the sketch view hands its key, input
// method and pointer events to the editing first. The in-place editing
// installs one handler into the program's modules; every member may be
// empty and answers whether it took the event (an event not taken goes on
// to the sketch as usual).
#include <QPoint>
#include <functional>

#include "engine/base/geometry_types.h"

class QKeyEvent;
class QInputMethodEvent;
class QMouseEvent;

namespace vel {

struct Sketch;

struct ViewTextInput {
  // Whether an edit is open on the sketch (the view then asks the input
  // method for text and routes keys to the handler).
  std::function<bool(Sketch*)> editing;
  std::function<bool(Sketch*, QKeyEvent&)> key;
  std::function<bool(Sketch*, QInputMethodEvent&)> inputMethod;
  // Pointer events at a sketch point; kind 0 press, 1 move, 2 release,
  // 3 double click.
  std::function<bool(Sketch*, QMouseEvent&, ScreenPoint, int kind)> pointer;
  // Enter pressed with no edit open: starts editing the selection's text
  // (true when an edit opened).
  std::function<bool(Sketch*)> enterKey;
};

// The handler of the program's modules.
const ViewTextInput& TheViewTextInput();

}  // namespace vel
