#pragma once
// What the drawing layer asks of the program around it outside a paint: the
// active view's context for measuring text, and the rescaling of drawing
// metrics for output at another size. A service; the defaults have no view
// (the desktop measuring context serves) and rescale only the mark shapes.
namespace vel {

class RenderContext;

class DrawingHost {
 public:
  virtual ~DrawingHost() = default;
  // The context of the active sketch view of the active document (null when
  // there is none).
  virtual RenderContext* ActiveViewContext() { return nullptr; }
  // The metric rescaling of output beyond tables and buttons.
  virtual void RescaleMetrics(double scale);
};

}  // namespace vel
