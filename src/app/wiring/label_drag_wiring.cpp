#include "app/wiring/label_drag_wiring.h"

#include "engine/base/short_rect.h"
#include "engine/services/modules.h"
#include "interaction/pointer_handlers.h"
#include "text/label_placement.h"

namespace vel {
namespace {

// The placement's drag ends at a point; the machine's end carries none, so
// the last point moved to is kept.
class LabelDragWiring : public LabelDragHandler {
 public:
  void Begin(Sketch& sketch, GObj* obj, ShortPoint point) override {
    last_ = point;
    BeginLabelDrag(&sketch, obj, point.x, point.y);
  }
  void Move(Sketch& /*sketch*/, ShortPoint point) override {
    last_ = point;
    DragLabelTo(point.x, point.y);
  }
  void End(Sketch* /*sketch*/) override { EndLabelDrag(last_.x, last_.y); }

 private:
  ShortPoint last_;
};

}  // namespace

void InstallLabelDragWiring(Modules& modules) {
  static LabelDragWiring wiring;
  modules.Service<LabelDragHandler>().Install(&wiring);
}

}  // namespace vel
