#include "app/param_stepper_wiring.h"

#include <QTimer>

#include "engine/engine_context.h"
#include "engine/gobj.h"
#include "engine/modules.h"
#include "engine/services/editor_services.h"
#include "engine/sketch.h"
#include "render/icon_pictures.h"
#include "render/picture_image.h"
#include "values/calculation.h"
#include "values/param_stepper.h"

namespace vel {
namespace {

bool ArrowSize(int32_t icon, int32_t* width, int32_t* height) {
  const PictureImage* picture = GetIconPicture(icon);
  if (picture == nullptr) return false;
  *width = picture->width;
  *height = picture->height;
  return true;
}

void DrawStepperArrow(DrawContext* dc, int32_t icon, int32_t x, int32_t y, double opacity) {
  DrawIconPicture(dc, icon, x, y, opacity);
}

// The parameter dialog in place of the in-place editor. It opens after the
// pointer event or tick that asked for it (not as a modal loop inside the
// stepper's handling), on the same parameter of the same sketch if it is
// still there; the dialog's value change is its own undo step.
class ValueEditStandIn : public EditorServices {
 public:
  bool BeginValueEdit(Sketch& target, GObj* obj, int32_t /*x*/, int32_t /*y*/,
                      int32_t /*modifier*/) override {
    Sketch* sketch = &target;
    if (obj == nullptr || pending_) return false;
    pending_ = true;
    const ObjRef ref = obj->self;
    QTimer::singleShot(0, [this, sketch, ref] {
      pending_ = false;
      // The dialog works on the current sketch: only the one asked in.
      if (CurrentSketch() != sketch) return;
      GObj* parameter = sketch->At(ref);
      if (parameter == nullptr || !IsParameterObject(parameter)) return;
      ParameterDialogResult result;
      EditParameterDialog(*sketch, &result, parameter, parameter->genus, nullptr, 0);
      FreeExpressionSource(&result.source);
    });
    // No editor tracks the pointer: the stepper ends its gesture.
    return false;
  }

 private:
  bool pending_ = false;
};

ValueEditStandIn g_valueEdit;

}  // namespace

void InstallValueEditStandIn(Modules& modules) {
  modules.Service<EditorServices>().Install(&g_valueEdit);
}

void InstallParamStepperPictures(Modules& modules) {
  StepArrowPictures pictures;
  pictures.size = &ArrowSize;
  pictures.draw = &DrawStepperArrow;
  modules.Hooks<StepArrowPictures>().Install(pictures);
}

}  // namespace vel
