#pragma once
// What the engine needs of the drawing back ends. The render library
// installs its implementation at start-up; the defaults do nothing.
#include <cstdint>

namespace vel {

struct PageLayout;
struct Sketch;

// The transform of scaled drawing (print and export): a sketch position
// (x, y) is drawn at ((x + offsetX) × scale, (y + offsetY) × scale);
// printing is set while a sketch is drawn for output.
struct OutputTransform {
  double scale = 1.0;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
  int32_t printing = 0;
};

class DrawServices {
 public:
  virtual ~DrawServices() = default;
  // The page layout of the sketch; with no sketch: output scale back to 1,
  // no page layout.
  virtual void ComputeOutputScale(Sketch* /*sketch*/, PageLayout* /*layout*/) {}
  // True while a sketch is drawn for print or export with output scaling.
  virtual bool OutputScalingInProgress() { return false; }
  // What the output draw slots read; identity on the screen.
  virtual OutputTransform CurrentOutputTransform() { return {}; }
};

DrawServices& DrawSvc();

}  // namespace vel
