#pragma once
// The modules that take part in pointer gestures besides the tools: each
// kind of gesture part has a small handler interface, registered in the
// program's modules. Where only one module can answer (the label drag, the
// action buttons, the context menu...) it is a service: a second handler
// is refused. Where several may answer in turn (presses taken before the
// tool sees them, double clicks on objects: PressHandler and
// ObjectDoubleClickHandler) they subscribe, and are asked in registration
// order until one handler takes the event. Nothing registered: the
// gesture part does nothing.
//
// Each method receives the sketch the gesture happens on (the sketch of the
// view the pointer is in); a gesture's end may come with none (null) when
// it is cancelled after its sketch went away.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct GObj;
struct DrawContext;
struct Sketch;

// The memory reserve check of a press; false ignores the press (the check
// shows its own message).
class PressGuard {
 public:
  virtual ~PressGuard() = default;
  virtual bool MemoryReserveOk() { return true; }
};

// Touch contacts: the mouse as contact -1 takes the event; true when it did.
class TouchContactHandler {
 public:
  virtual ~TouchContactHandler() = default;
  virtual bool Move(Sketch* /*sketch*/, ScreenPoint /*point*/) { return false; }
  virtual bool Press(Sketch* /*sketch*/, ScreenPoint /*point*/) { return false; }
  virtual bool Release(Sketch* /*sketch*/, ScreenPoint /*point*/) { return false; }
};

// A primary press that a module takes before the tool sees it (the
// in-place editor takes every press while the sketch has one open); true
// when it took the press.
class PressHandler {
 public:
  virtual ~PressHandler() = default;
  virtual bool TakePress(Sketch& sketch, int32_t flags, ScreenPoint point) = 0;
};

// Dragging an object's label.
class LabelDragHandler {
 public:
  virtual ~LabelDragHandler() = default;
  virtual void Begin(Sketch& /*sketch*/, GObj* /*obj*/, ScreenPoint /*point*/) {}
  virtual void Move(Sketch& /*sketch*/, ScreenPoint /*point*/) {}
  virtual void End(Sketch* /*sketch*/) {}
};

// Pressing an action button: its pressed look follows the pointer, a
// completed release inside it clicks it.
class ButtonPressHandler {
 public:
  virtual ~ButtonPressHandler() = default;
  virtual void SetPressedLook(Sketch& /*sketch*/, GObj* /*button*/, bool /*on*/) {}
  virtual bool Contains(Sketch& /*sketch*/, GObj* /*button*/, ScreenPoint /*point*/) {
    return true;
  }
  virtual void Click(Sketch& /*sketch*/, GObj* /*button*/) {}
};

// Dragging the end handle of a plot; Begin answers whether the drag starts.
class PlotEndpointHandler {
 public:
  virtual ~PlotEndpointHandler() = default;
  virtual bool Begin(Sketch& /*sketch*/, GObj* /*plot*/, ScreenPoint /*point*/) { return false; }
  virtual void Drag(Sketch& /*sketch*/, ScreenPoint /*point*/) {}
  virtual void End(Sketch* /*sketch*/) {}
};

// The information tool: a press on the hit object (mode 2 with Shift,
// else 1), then its drag and release; its hover chooses the cursor kind.
// The popups it opens take right presses before the context menu does.
class InformationToolHandler {
 public:
  virtual ~InformationToolHandler() = default;
  virtual void Hover(Sketch& /*sketch*/, GObj* /*hit*/, ScreenPoint /*point*/,
                     int32_t* /*cursor*/) {}
  // Whether a popup lies under the point.
  virtual bool PopupAt(Sketch& /*sketch*/, ScreenPoint /*point*/) { return false; }
  // Shows the menu of the popup under the point; false when there is none.
  virtual bool ShowPopupMenuAt(Sketch& /*sketch*/, ScreenPoint /*point*/) { return false; }
  virtual void Press(Sketch& /*sketch*/, GObj* /*hit*/, ScreenPoint /*point*/, int32_t /*mode*/) {}
  virtual void Drag(Sketch& /*sketch*/, ScreenPoint /*point*/) {}
  virtual void Release(Sketch* /*sketch*/, ScreenPoint /*point*/) {}
};

// The sketch context menu of a right press.
class ContextMenuHandler {
 public:
  virtual ~ContextMenuHandler() = default;
  virtual void Show(Sketch& /*sketch*/, ScreenPoint /*point*/, bool /*nothingHit*/,
                    bool /*somethingHit*/) {}
};

// Alt scrolling: moves the sketch's scroll origin by (dx, dy).
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void ScrollBy(Sketch& /*sketch*/, int32_t /*dx*/, int32_t /*dy*/) {}
};

// A double click on the pressed object with an arrow tool (or the point
// tool): centres and mirrors are marked, calculations, captions and tables
// open... true when the handler took the double click.
class ObjectDoubleClickHandler {
 public:
  virtual ~ObjectDoubleClickHandler() = default;
  virtual bool DoubleClickObject(Sketch& sketch, GObj* obj, int32_t tool, int32_t flags) = 0;
};

// Opens the text editing of an object's label (the arrow's double click
// on the label).
class LabelEditHandler {
 public:
  virtual ~LabelEditHandler() = default;
  virtual bool EditLabel(Sketch& /*sketch*/, GObj* /*obj*/) { return false; }
};

// A status hint of StringList::PointerHint about an object (or none).
class StatusHintHandler {
 public:
  virtual ~StatusHintHandler() = default;
  // A hint about an object of the sketch (or none).
  virtual void ShowHint(Sketch& /*sketch*/, int32_t /*index*/, GObj* /*obj*/) {}
  // Nothing under the pointer: the hint about the last object goes.
  virtual void DropHint() {}
};

// Draws the rubber band of a marquee selection over the sketch.
class MarqueeDrawing {
 public:
  virtual ~MarqueeDrawing() = default;
  virtual void DrawMarquee(const ShortRect& /*marquee*/, DrawContext* /*dc*/) {}
};

}  // namespace vel
