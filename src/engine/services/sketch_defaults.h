#pragma once
// The parts of the preference record the engine reads: the sketch defaults
// block copied into every new sketch, and a few application values.
#include <array>
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

inline constexpr int32_t kTextCategoryCount = 6;
inline constexpr int32_t kColorSlotCount = 15;

struct SketchDefaults {
  std::array<TextStyle, kTextCategoryCount> textStyles{};
  std::array<uint32_t, kColorSlotCount> colors{};
  int32_t randomInteriorColors = 0;
  int32_t traceFade = 0;  // 0 = traces do not fade
  std::array<int32_t, 3> precisions{};
  int32_t lengthUnit = 0;  // 0 pixel, 1 centimetre, 2 inch
  int32_t angleUnit = 1;   // 0 radian, 1 degree, 2 directed degree
  int32_t newFunctionsUseEquationForm = 0;
  int32_t newParametersShowEditBox = 0;
  // Labels: measuring shows the labels of the measured objects' parents,
  // new visible points show theirs, names are set in italics.
  int32_t autoLabelMeasured = 1;
  int32_t autoLabelPoints = 0;
  int32_t italicLabels = 1;
  // A colour given to selected objects also becomes their class's colour
  // for new objects.
  int32_t colorBecomesDefault = 1;
};

struct EnginePreferences {
  int32_t basePickRadius = 4;
  int32_t adaptiveRate = 0;
  int32_t distanceUnit = 0;  // application's current distance unit
  double distanceUnitFactor = 1.0;
  // Pixels per length unit (pixel, centimetre, inch) at the screen
  // resolution; 100 pixels per inch until the resolution is known.
  std::array<double, 3> unitFactors{1.0, 100.0 / 2.54, 100.0};
  int32_t paintMargin = 2;
  int32_t defaultLineWidth = 1;
  int32_t defaultLineStyle = 0;
  int32_t defaultPointStyle = 0;
  int32_t locusSampleCount = 500;
  int32_t plotSampleCount = 750;
  // No locus or plot takes more samples than this.
  int32_t maxSampleCount = 250000;
  // Interior colour palette and the opacity new interiors start with.
  std::array<uint32_t, 32> interiorPalette{};
  int32_t interiorPaletteCount = 0;
  float interiorOpacity = 0.5f;
  // Loci wider or taller than 7 times this are clipped to the canvas when
  // the extent is gathered.
  int32_t locusSizeLimit = 1000;
  // New polygons show their boundary (interior outline bit).
  int32_t showNewPolygonBoundary = 0;
};

}  // namespace vel
