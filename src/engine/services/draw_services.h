#pragma once
// What the engine needs of the drawing back ends. The render library
// installs its implementation at start-up; the defaults do nothing.

namespace vel {

struct PageLayout;
struct PageRecord;

class DrawServices {
 public:
  virtual ~DrawServices() = default;
  // With no page: output scale back to 1, no page layout.
  virtual void ComputeOutputScale(PageRecord* /*page*/, PageLayout* /*layout*/) {}
  // True while a sketch is drawn for print or export with output scaling.
  virtual bool OutputScalingInProgress() { return false; }
};

DrawServices& DrawSvc();
// Null restores the do-nothing default.
void InstallDrawServices(DrawServices* services);

}  // namespace vel
