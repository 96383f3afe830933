#pragma once
// What the sketch view needs of the document and the application shell:
// page colours, view scale, the stored scroll origin, print settings of a
// sketch, the busy state and idle work. The shell installs its own; the
// defaults let a view stand alone on a sketch.
#include <QPoint>
#include <cstdint>
#include <unordered_map>

#include "engine/base/geometry_types.h"
#include "render/colors.h"
#include "render/output_state.h"

namespace vel {

struct Sketch;

// The framework's "command failed" message, shown when a preview cannot start.
inline constexpr int32_t kFrameworkCommandFailed = 61705;

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // The colours of the page the sketch belongs to.
  virtual ColorScheme SketchColors(Sketch* sketch);
  // Pixels per sketch unit of the document's views.
  virtual void ViewScale(Sketch* sketch, double* scaleX, double* scaleY);
  // The document's scroll range in pixels: by default the sketch's extent
  // at the view scale.
  virtual ShortRect ScrollRange(Sketch* sketch, double scaleX, double scaleY);
  // The sketch pixel the views show at their top-left corner.
  virtual QPoint ScrollOrigin(Sketch* sketch);
  virtual void SetScrollOrigin(Sketch* sketch, QPoint origin);
  // The sketch's own print scale percent, fit-to-page and visible-area-only
  // flags, written over the defaults.
  virtual void SketchPrintSettings(Sketch* /*sketch*/, OutputRecord* /*settings*/) {}
  // While the application shows its busy state the view shows the wait cursor.
  virtual bool IsBusy() { return false; }
  virtual void RunIdleWork() {}
  virtual void ShowFrameworkMessage(int32_t /*id*/) {}
  // The sketch's scroll origin changed: the document moves its views.
  virtual void ApplySketchScroll(Sketch* sketch);

 private:
  std::unordered_map<const Sketch*, QPoint> origins_;
};

}  // namespace vel
