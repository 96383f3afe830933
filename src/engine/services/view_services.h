#pragma once
// What the engine needs of the sketch view library: repainting and the
// visible rectangle. Pointer, motions and action buttons have services of
// their own (pointer_services.h, motion_services.h,
// action_button_services.h); per-frame work and the notices of objects and
// sketches going away are subscription lists (notices.h).
#include <cstdint>

namespace vel {

struct Sketch;

class ViewServices {
 public:
  virtual ~ViewServices() = default;
  // The views of the sketch repaint its dirty area (paintNow nonzero: at
  // once); nothing without a sketch.
  virtual void RequestViewUpdate(Sketch* /*sketch*/, int32_t /*paintNow*/) {}
  // The sketch's active view stores its visible rectangle in the sketch;
  // nonzero when there is such a view.
  virtual int32_t UpdateSketchVisibleRect(const Sketch& /*sketch*/) { return 0; }
  // The sketch's active view stores its client area as the sketch's visible
  // rectangle; 0 when there is no such view.
  virtual int32_t UpdateActiveViewVisibleRect(const Sketch& /*sketch*/) { return 0; }
};

ViewServices& ViewSvc();

}  // namespace vel
