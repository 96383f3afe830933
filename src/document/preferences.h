#pragma once
// The preference record. The application holds one (the application
// defaults); its first part, the document preferences, also travels with
// every page of a document.
#include <array>
#include <cstdint>

#include "engine/base/text_style.h"
#include "engine/services/sketch_defaults.h"

namespace vel {

inline constexpr int32_t kToolFolderSize = 2048;
inline constexpr int32_t kReservedTextSize = 256;
inline constexpr int32_t kPrecisionCount = 3;
inline constexpr int32_t kMaxFadeTime = 16;
inline constexpr int32_t kMinSampleCount = 22;
// The sampling page's upper limits.
inline constexpr int32_t kMaxLocusSamplesLimit = 500000;
inline constexpr int32_t kMaxIterationSamplesLimit = 400000;
inline constexpr int32_t kMinIterationSamples = 5;

// Colour slots with a role of their own.
inline constexpr int32_t kBackgroundColorSlot = 7;
inline constexpr int32_t kMarkerColorSlot = 14;

// A colour with red in the low byte.
inline constexpr uint32_t PreferenceRgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | g << 8 | b << 16;
}

struct DocumentPreferences {
  int32_t autoLabelMeasured = 1;
  int32_t autoLabelPoints = 0;
  int32_t showTextToolbar = 1;
  int32_t italicLabels = 1;
  int32_t functionsYEquals = 0;
  int32_t parameterEditBox = 1;
  int32_t textStyleBecomesDefault = 1;
  std::array<TextStyle, kTextCategoryCount> textStyles{};
  std::array<uint32_t, kColorSlotCount> colors{};
  int32_t fadeTime = 0;  // -16..16: above 0 traces fade, below 0 fading is off
  int32_t colorBecomesDefault = 1;
  int32_t randomInteriorColors = 1;
  // Display precision of distances, angles and other values, each 0-255.
  std::array<int32_t, kPrecisionCount> precision{2, 2, 2};
  int32_t distanceUnit = 1;  // 0 pixels, 1 centimetres, 2 inches
  int32_t angleUnit = 1;     // 0 radians, 1 degrees, 2 directed degrees

  bool operator==(const DocumentPreferences&) const = default;
};

struct Preferences {
  DocumentPreferences doc;
  // Application settings.
  int32_t adaptiveFrameTiming = 1;
  double motionSpeed = 1.188;
  int32_t screenResolution = 96;
  int32_t locusSamples = 500;
  int32_t plotSamples = 750;
  int32_t maxLocusSamples = 250000;  // at least 22
  int32_t maxIterationSamples = 100000;
  int32_t clipboardBitmapScale = 1;
  int32_t clipboardBitmapOnly = 0;  // 0-1
  int32_t selectability = 2;        // pick-radius level 1-9
  int32_t doubleClickDeselects = 0;
  int32_t exportArrows = 1;
  int32_t legacyCodePage = 3;  // charset index for documents of versions 3 and 4
  int32_t legacyCodePageOnSave = 0;
  int32_t showNewPolygonBoundary = 0;
  int32_t infoObjectKind = 0;  // 0 parents, 1 children, 2 both
  int32_t markerInk = 2;       // 0 smooth, 1 pressure dots, 2 dots with a whiteboard
  int32_t markerWidth = 1;     // 0 thin, 1 thick
  uint16_t buttonFlags = 3;
  std::array<char, kToolFolderSize> toolFolder{};  // NUL-terminated UTF-8
  uint32_t startCount = 0;
  // Carried through the file unchanged.
  std::array<char, kReservedTextSize> reservedText1{};
  std::array<char, kReservedTextSize> reservedText2{};
  // Run-time values derived from the screen resolution.
  int32_t resolution = 96;
  double zoom = 1.0;
  double pixelsPerCm = 96 / 2.54;
  double pixelsPerInch = 96;
  std::array<int32_t, 3> newObjectMetrics{2, 2, 2};  // line width, line style, point style
  uint32_t pictureColor = PreferenceRgb(255, 255, 255);
  float polygonOpacity = 0.5f;          // 0-1
  float legacyInteriorOpacity = 0.75f;  // 0-1
  int32_t graphicsAcceleration = 1;

  // Fills the defaults. With clearCounters (engine start-up) the start
  // counter and the two reserved texts are cleared too; the tool folder is
  // never touched.
  static void SetDefaults(Preferences* prefs, bool clearCounters);
  // Recomputes the values derived from the resolution and keeps the sample
  // counts within their limits.
  static void UpdateDerived(Preferences* prefs);
};

// Brings every field into its range (for records edited by the user).
void ClampPreferences(Preferences* prefs);
// For a record read from a file: counts are held to the range their
// preference page allows; a field that no page could have set (an unknown
// choice, a speed that is not a number) takes its default, the others stay
// as read.
void HoldPreferencesToLimits(Preferences* prefs);

// The application instance.
Preferences& AppPreferences();

// What the engine reads of the record.
SketchDefaults ToSketchDefaults(const DocumentPreferences& doc);
// A sketch keeps part of its document preferences in its defaults block:
// these copy that part between the two, leaving the rest as it is.
void ApplyToSketchDefaults(const DocumentPreferences& doc, SketchDefaults* defaults);
void TakeFromSketchDefaults(const SketchDefaults& defaults, DocumentPreferences* doc);
EnginePreferences ToEnginePreferences(const Preferences& prefs, const uint32_t* customColors);

}  // namespace vel
