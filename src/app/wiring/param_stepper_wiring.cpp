/*
 * Gives the parameter stepper its arrows through the StepArrowPictures hook: one function measures
 * an icon, the other paints it, both from the render library's icon pictures.
 */
#include "app/wiring/param_stepper_wiring.h"

#include "engine/services/modules.h"
#include "render/icon_pictures.h"
#include "render/picture_image.h"
#include "values/param_stepper.h"

namespace vel {
namespace {

bool ArrowSize(int32_t icon, int32_t* width, int32_t* height) {
  const PictureImage* picture = GetIconPicture(icon);
  // Without a picture, width and height stay unwritten, so they hold a size only after true.
  if (picture == nullptr) return false;
  *width = picture->width;
  *height = picture->height;
  return true;
}

void DrawStepperArrow(DrawContext* dc, int32_t icon, int32_t x, int32_t y, double opacity) {
  DrawIconPicture(dc, icon, x, y, opacity);
}

}  // namespace

void InstallParamStepperPictures(Modules& modules) {
  StepArrowPictures pictures;
  pictures.size = &ArrowSize;
  pictures.draw = &DrawStepperArrow;
  modules.Hooks<StepArrowPictures>().Install(pictures);
}

}  // namespace vel
