/*
 * Keeps the last colour menu report in the current workspace, so each workspace has its own, and
 * works out from a report whether the common colour lies outside the swatches.
 */
#include "app/frame/color_menu_state.h"

#include "app/frame/color_swatches.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// What the colour menu last reported.
struct ColorMenuMemory {
  ColorMenuReport report{};
};

ColorMenuMemory& ColorMenu() {
  return CurrentWorkspace().Part<ColorMenuMemory>();
}

}  // namespace

void NoteColorMenu(const ColorMenuReport& report) {
  ColorMenu().report = report;
}

const ColorMenuReport& LastColorMenuReport() {
  return ColorMenu().report;
}

bool OtherColorChecked(const ColorMenuReport& report) {
  if (!report.hasColor) return false;
  // The top byte is dropped because the swatches are packed from three channels only, red lowest.
  const uint32_t rgb = report.color & 0xFFFFFFu;
  for (int32_t i = 0; i < kSwatchColorCount; ++i) {
    const QColor c = SwatchColor(i);
    const auto swatch = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                        (static_cast<uint32_t>(c.blue()) << 16);
    if (swatch == rgb) return false;
  }
  return true;
}

}  // namespace vel
