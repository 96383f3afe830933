#include "app/wiring/sketch_color_scheme.h"

#include "render/colors.h"
#include "text/text_colors.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {

bool ApplySketchColorScheme(Sketch* sketch, int32_t page) {
  if (page != kColorPreferencePage && page != kColorDefaultsPreferencePage) return false;
  SketchView* active = sketch != nullptr ? ActiveSketchView(sketch) : nullptr;
  if (active == nullptr) return false;
  SketchColorSet colors;
  GetSketchColorScheme(sketch, &colors);
  active->SetSurfaceColors(colors);
  // The buffers hold pixels of the old colours: every view paints anew.
  for (SketchView* view : ViewsOf(sketch)) view->InvalidateSketchRect(nullptr, true, false);
  return true;
}

}  // namespace vel
