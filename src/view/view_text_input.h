#pragma once
// While a text is edited in place, the sketch view hands its key, input
// method and pointer events to the editing first. The in-place editing
// installs the one implementation into the program's modules; each method
// answers whether it took the event (an event not taken goes on to the
// sketch as usual), and the defaults take nothing.
#include <QPoint>
#include <cstdint>

#include "engine/base/geometry_types.h"

class QKeyEvent;
class QInputMethodEvent;
class QMouseEvent;

namespace vel {

struct Sketch;

// Which pointer event the view hands on.
enum class PointerEventKind : int32_t { Press = 0, Move = 1, Release = 2, DoubleClick = 3 };

class ViewTextInput {
 public:
  virtual ~ViewTextInput() = default;
  // Whether an edit is open on the sketch (the view then asks the input
  // method for text and routes keys to the handler).
  virtual bool Editing(Sketch* /*sketch*/) { return false; }
  virtual bool Key(Sketch* /*sketch*/, QKeyEvent& /*event*/) { return false; }
  virtual bool InputMethod(Sketch* /*sketch*/, QInputMethodEvent& /*event*/) { return false; }
  // A pointer event at a sketch point.
  virtual bool Pointer(Sketch* /*sketch*/, QMouseEvent& /*event*/, ScreenPoint /*point*/,
                       PointerEventKind /*kind*/) {
    return false;
  }
  // Enter pressed with no edit open: starts editing the selection's text
  // (true when an edit opened).
  virtual bool EnterKey(Sketch* /*sketch*/) { return false; }
};

}  // namespace vel
