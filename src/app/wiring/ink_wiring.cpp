#include "app/wiring/ink_wiring.h"

#include "document/preferences.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "interaction/marker_ink.h"
#include "view/ink_layer.h"

namespace vel {
namespace {

// The host of the view with the program's settings: the preferences'
// marker ink and width, and the colour the sketch gives markers.
class ProgramInkHost final : public InkLayerHost {
 public:
  MarkerInkSettings Settings(const Sketch* sketch) override {
    MarkerInkSettings settings;
    const Preferences& prefs = AppPreferences();
    settings.inkMode = prefs.markerInk;
    settings.widthIndex = prefs.markerWidth;
    if (sketch != nullptr) {
      settings.hasSketchColor = true;
      settings.sketchColor = sketch->defaults.colors[kMarkerColorSlot];
    }
    return settings;
  }
};

ProgramInkHost g_inkHost;

}  // namespace

void InstallInkWiring(Modules& modules) {
  InstallMarkerInk(modules);
  modules.Service<MarkerInkHost>().Install(&g_inkHost);
}

}  // namespace vel
