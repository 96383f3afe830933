/*
 * Fills the preference record with defaults, repairs records whose values may be out of range, and
 * copies settings between it and the blocks the engine reads. Two repairs exist: one moves a value
 * to its nearest limit, the other mostly puts a default in place of a value it rejects. Filling
 * and both repairs end by recomputing the derived values, because the pixel scales must follow the
 * resolution and the sample counts must respect their common maximum. The engine copy reads those
 * derived values, so it belongs after one of these steps.
 */
#include "document/preferences.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "document/document_environment.h"
#include "engine/services/shell_services.h"
#include "engine/strings/font_styles.h"
#include "values/iteration.h"

namespace vel {
namespace {

// Black on light windows, white on dark ones.
uint32_t ContrastColor(uint32_t window) {
  // Adds the three channels and ignores the top byte. The threshold 288 is 3 x 96, so a grey of
  // 128 (sum 384) gets black and a grey of 64 (sum 192) gets white.
  const uint32_t sum = (window & 0xFF) + ((window >> 8) & 0xFF) + ((window >> 16) & 0xFF);
  return sum >= 288 ? PreferenceRgb(0, 0, 0) : PreferenceRgb(255, 255, 255);
}

int32_t Flag(int32_t v) {
  return v != 0 ? 1 : 0;
}

float ClampUnit(float v) {
  // The finite test comes first because std::clamp hands a NaN back unchanged. Infinity also gives
  // 0 here, not 1.
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

Preferences& AppPreferences() {
  // Built on the first call from the member initialisers alone, so all colours are 0 until
  // SetDefaults or a reader fills them.
  static Preferences prefs;
  return prefs;
}

void Preferences::SetDefaults(Preferences* p, bool clearCounters) {
  DocumentPreferences& d = p->doc;
  d.autoLabelMeasured = 1;
  d.autoLabelPoints = 0;
  d.showTextToolbar = 1;
  d.italicLabels = 1;
  d.functionsYEquals = 0;
  d.parameterEditBox = 1;
  d.textStyleBecomesDefault = 1;
  for (int32_t i = 0; i < kTextCategoryCount; ++i) {
    GetFontStyle(&d.textStyles[static_cast<size_t>(i)], i);
  }
  const uint32_t window = DocumentEnv().SystemWindowColor() & 0xFFFFFF;
  const uint32_t contrast = ContrastColor(window);
  // The order is the slot order: the window colour lands in slot 7 (kBackgroundColorSlot), the
  // contrast colour in 9 and 11, and the last red in 14 (kMarkerColorSlot).
  d.colors = {PreferenceRgb(255, 0, 0),     PreferenceRgb(0, 0, 128),
              PreferenceRgb(0, 128, 0),     PreferenceRgb(138, 102, 217),
              PreferenceRgb(128, 0, 128),   PreferenceRgb(128, 0, 0),
              PreferenceRgb(255, 0, 255),   window,
              PreferenceRgb(192, 192, 192), contrast,
              PreferenceRgb(255, 128, 0),   contrast,
              PreferenceRgb(96, 96, 96),    PreferenceRgb(64, 64, 64),
              PreferenceRgb(255, 0, 0)};
  d.fadeTime = 0;
  d.colorBecomesDefault = 1;
  d.randomInteriorColors = 1;
  d.precision = {2, 2, 2};
  d.distanceUnit = 1;
  d.angleUnit = 1;

  p->adaptiveFrameTiming = 1;
  p->motionSpeed = 1.188;
  p->locusSamples = 500;
  p->plotSamples = 750;
  p->maxLocusSamples = 250000;
  p->maxIterationSamples = 100000;
  p->clipboardBitmapScale = 1;
  p->clipboardBitmapOnly = 0;
  p->selectability = 2;
  p->doubleClickDeselects = 0;
  p->exportArrows = 1;
  p->legacyCodePage = ShellSvc().GetUiCodePageIndex();
  p->legacyCodePageOnSave = 0;
  p->showNewPolygonBoundary = 0;
  p->infoObjectKind = 0;
  p->markerInk = 2;
  p->markerWidth = 1;
  p->buttonFlags = 3;
  if (clearCounters) {
    // One NUL is enough to empty each text; the bytes behind it keep their values.
    p->startCount = 0;
    p->reservedText1[0] = 0;
    p->reservedText2[0] = 0;
  }
  p->pictureColor = PreferenceRgb(255, 255, 255);
  p->polygonOpacity = 0.5f;
  p->legacyInteriorOpacity = 0.75f;
  p->graphicsAcceleration = 1;

  p->resolution = 100;
  UpdateDerived(p);
  const int32_t desktop = DocumentEnv().DesktopPixelsPerInch();
  // A desktop that reports no positive resolution counts as 96, so the scales computed next are
  // never zero.
  p->resolution = desktop > 0 ? desktop : 96;
  UpdateDerived(p);
  p->screenResolution = p->resolution;
}

// Needs a positive resolution, which the callers set first: 96 gives 96 pixels per inch and about
// 37.8 per centimetre. Zoom and the new-object metrics are reset on each call, so other values in
// them do not survive it.
void Preferences::UpdateDerived(Preferences* p) {
  p->zoom = 1.0;
  p->pixelsPerInch = p->resolution;
  p->pixelsPerCm = p->resolution / 2.54;
  // The maximum is raised first because it caps the two counts below. With a maximum of 10 and 500
  // locus samples, the maximum becomes 22 and then the samples become 22.
  p->maxLocusSamples = std::max(p->maxLocusSamples, kMinSampleCount);
  p->locusSamples = std::max(std::min(p->locusSamples, p->maxLocusSamples), kMinSampleCount);
  p->plotSamples = std::max(std::min(p->plotSamples, p->maxLocusSamples), kMinSampleCount);
  p->newObjectMetrics = {2, 2, 2};
}

// Moves numbers to the nearest limit where HoldPreferencesToLimits would take the default: a
// selectability of 12 becomes 9 here and 2 there.
void ClampPreferences(Preferences* p) {
  DocumentPreferences& d = p->doc;
  for (int32_t* flag : {&d.autoLabelMeasured, &d.autoLabelPoints, &d.showTextToolbar,
                        &d.italicLabels, &d.functionsYEquals, &d.parameterEditBox,
                        &d.textStyleBecomesDefault, &d.colorBecomesDefault, &d.randomInteriorColors,
                        &p->adaptiveFrameTiming, &p->doubleClickDeselects, &p->exportArrows,
                        &p->legacyCodePageOnSave, &p->showNewPolygonBoundary}) {
    *flag = Flag(*flag);
  }
  for (uint32_t& c : d.colors) c &= 0xFFFFFF;
  // Negative: fading off, its speed kept for when it is switched on again.
  d.fadeTime = std::clamp(d.fadeTime, -kMaxFadeTime, kMaxFadeTime);
  for (int32_t& v : d.precision) v = std::clamp(v, 0, 255);
  d.distanceUnit = std::clamp(d.distanceUnit, 0, 2);
  d.angleUnit = std::clamp(d.angleUnit, 0, 2);
  // Only NaN and the infinities are replaced; a finite speed stays as it is.
  if (!std::isfinite(p->motionSpeed)) p->motionSpeed = 1.188;
  p->clipboardBitmapOnly = std::clamp(p->clipboardBitmapOnly, 0, 1);
  p->selectability = std::clamp(p->selectability, 1, 9);
  p->infoObjectKind = std::clamp(p->infoObjectKind, 0, 2);
  p->markerInk = std::clamp(p->markerInk, 0, 2);
  p->markerWidth = std::clamp(p->markerWidth, 0, 1);
  p->maxIterationSamples = std::max(p->maxIterationSamples, 0);
  // The two resolutions repair each other, this one first. If neither is positive, this line gives
  // 96 and the next copies it, so UpdateDerived has a positive value to work from.
  if (p->resolution <= 0) p->resolution = p->screenResolution > 0 ? p->screenResolution : 96;
  if (p->screenResolution <= 0) p->screenResolution = p->resolution;
  p->pictureColor &= 0xFFFFFF;
  p->polygonOpacity = ClampUnit(p->polygonOpacity);
  p->legacyInteriorOpacity = ClampUnit(p->legacyInteriorOpacity);
  // The last byte is forced to NUL so that reading the text as a C string stops inside the array,
  // whatever was stored.
  p->toolFolder.back() = 0;
  p->reservedText1.back() = 0;
  p->reservedText2.back() = 0;
  // Must come last: it uses the resolution repaired above and also brings the sample counts within
  // their limits.
  Preferences::UpdateDerived(p);
}

namespace {

// The field itself when `keep` holds, its default otherwise.
template <typename T>
void KeepOr(T* field, T fallback, bool keep) {
  // T is deduced from both the field and the fallback, so the two must have exactly the same type.
  if (!keep) *field = fallback;
}

bool Within(int32_t v, int32_t low, int32_t high) {
  return v >= low && v <= high;
}

bool IsFlag(int32_t v) {
  return v == 0 || v == 1;
}

}  // namespace

void HoldPreferencesToLimits(Preferences* p) {
  // The defaults here are the member initialisers, not what SetDefaults would find on this system:
  // a bad code page becomes 3 and a bad screen resolution 96.
  const Preferences fallback;
  DocumentPreferences& d = p->doc;
  const DocumentPreferences& dd = fallback.doc;
  // Each pair holds the field's address, so writing through it changes the record although the
  // pair is a copy. A flag of 5 takes its default, which for autoLabelPoints is 0, where
  // ClampPreferences would make it 1.
  for (auto [field, value] : {std::pair{&d.autoLabelMeasured, dd.autoLabelMeasured},
                              {&d.autoLabelPoints, dd.autoLabelPoints},
                              {&d.showTextToolbar, dd.showTextToolbar},
                              {&d.italicLabels, dd.italicLabels},
                              {&d.functionsYEquals, dd.functionsYEquals},
                              {&d.parameterEditBox, dd.parameterEditBox},
                              {&d.textStyleBecomesDefault, dd.textStyleBecomesDefault},
                              {&d.colorBecomesDefault, dd.colorBecomesDefault},
                              {&d.randomInteriorColors, dd.randomInteriorColors},
                              {&p->adaptiveFrameTiming, fallback.adaptiveFrameTiming},
                              {&p->doubleClickDeselects, fallback.doubleClickDeselects},
                              {&p->exportArrows, fallback.exportArrows},
                              {&p->legacyCodePageOnSave, fallback.legacyCodePageOnSave},
                              {&p->showNewPolygonBoundary, fallback.showNewPolygonBoundary},
                              {&p->clipboardBitmapOnly, fallback.clipboardBitmapOnly}}) {
    KeepOr(field, value, IsFlag(*field));
  }
  for (uint32_t& c : d.colors) c &= 0xFFFFFF;
  KeepOr(&d.fadeTime, dd.fadeTime, Within(d.fadeTime, -kMaxFadeTime, kMaxFadeTime));
  for (size_t i = 0; i < d.precision.size(); ++i) {
    // Each precision is judged alone: {4, 300, 5} becomes {4, 2, 5}.
    KeepOr(&d.precision[i], dd.precision[i], Within(d.precision[i], 0, 255));
  }
  KeepOr(&d.distanceUnit, dd.distanceUnit, Within(d.distanceUnit, 0, 2));
  KeepOr(&d.angleUnit, dd.angleUnit, Within(d.angleUnit, 0, 2));
  // A speed of thousands of pixels a frame is no speed a user set.
  KeepOr(&p->motionSpeed, fallback.motionSpeed,
         std::isfinite(p->motionSpeed) && p->motionSpeed > 0 && p->motionSpeed <= 1000);
  // Checked before the resolution because it serves as that field's fallback: a resolution of 0
  // beside a screen resolution of 120 becomes 120.
  KeepOr(&p->screenResolution, fallback.screenResolution, Within(p->screenResolution, 1, 10000));
  KeepOr(&p->resolution, p->screenResolution, Within(p->resolution, 1, 10000));
  // The sampling page's ranges; a count beyond them is the nearest limit.
  p->maxLocusSamples = std::clamp(p->maxLocusSamples, kMinSampleCount, kMaxLocusSamplesLimit);
  // The maximum is already held to at least 22, so the bounds passed to std::clamp are in order.
  // With a maximum of 100, a count of 500 becomes 100.
  p->locusSamples = std::clamp(p->locusSamples, kMinSampleCount, p->maxLocusSamples);
  p->plotSamples = std::clamp(p->plotSamples, kMinSampleCount, p->maxLocusSamples);
  p->maxIterationSamples =
      std::clamp(p->maxIterationSamples, kMinIterationSamples, kMaxIterationSamplesLimit);
  KeepOr(&p->clipboardBitmapScale, fallback.clipboardBitmapScale,
         Within(p->clipboardBitmapScale, 1, 8));
  KeepOr(&p->selectability, fallback.selectability, Within(p->selectability, 1, 9));
  KeepOr(&p->legacyCodePage, fallback.legacyCodePage, Within(p->legacyCodePage, 0, 134));
  KeepOr(&p->infoObjectKind, fallback.infoObjectKind, Within(p->infoObjectKind, 0, 2));
  KeepOr(&p->markerInk, fallback.markerInk, Within(p->markerInk, 0, 2));
  KeepOr(&p->markerWidth, fallback.markerWidth, Within(p->markerWidth, 0, 1));
  KeepOr(&p->graphicsAcceleration, fallback.graphicsAcceleration,
         Within(p->graphicsAcceleration, 0, 2));
  p->pictureColor &= 0xFFFFFF;
  // An opacity of 1.2 takes the default 0.5, not the limit 1.
  KeepOr(&p->polygonOpacity, fallback.polygonOpacity,
         std::isfinite(p->polygonOpacity) && p->polygonOpacity >= 0 && p->polygonOpacity <= 1);
  KeepOr(&p->legacyInteriorOpacity, fallback.legacyInteriorOpacity,
         std::isfinite(p->legacyInteriorOpacity) && p->legacyInteriorOpacity >= 0 &&
             p->legacyInteriorOpacity <= 1);
  p->toolFolder.back() = 0;
  p->reservedText1.back() = 0;
  p->reservedText2.back() = 0;
  // The sample counts already satisfy its limits, so this call changes only the scales, the zoom
  // and the new-object metrics.
  Preferences::UpdateDerived(p);
}

SketchDefaults ToSketchDefaults(const DocumentPreferences& d) {
  SketchDefaults s;
  ApplyToSketchDefaults(d, &s);
  return s;
}

// Leaves out showTextToolbar and textStyleBecomesDefault, which have no counterpart here. Values
// are copied unchecked, so the record should be in range beforehand.
void ApplyToSketchDefaults(const DocumentPreferences& d, SketchDefaults* s) {
  s->textStyles = d.textStyles;
  s->colors = d.colors;
  s->randomInteriorColors = d.randomInteriorColors;
  s->traceFade = d.fadeTime;
  s->precisions = d.precision;
  s->lengthUnit = d.distanceUnit;
  s->angleUnit = d.angleUnit;
  s->newFunctionsUseEquationForm = d.functionsYEquals;
  s->newParametersShowEditBox = d.parameterEditBox;
  s->autoLabelMeasured = d.autoLabelMeasured;
  s->autoLabelPoints = d.autoLabelPoints;
  s->italicLabels = d.italicLabels;
  s->colorBecomesDefault = d.colorBecomesDefault;
}

// The mirror of ApplyToSketchDefaults, field for field: a setting added to one must be added to
// the other, or it is lost on the way back.
void TakeFromSketchDefaults(const SketchDefaults& s, DocumentPreferences* d) {
  d->textStyles = s.textStyles;
  d->colors = s.colors;
  d->randomInteriorColors = s.randomInteriorColors;
  d->fadeTime = s.traceFade;
  d->precision = s.precisions;
  d->distanceUnit = s.lengthUnit;
  d->angleUnit = s.angleUnit;
  d->functionsYEquals = s.newFunctionsUseEquationForm;
  d->parameterEditBox = s.newParametersShowEditBox;
  d->autoLabelMeasured = s.autoLabelMeasured;
  d->autoLabelPoints = s.autoLabelPoints;
  d->italicLabels = s.italicLabels;
  d->colorBecomesDefault = s.colorBecomesDefault;
}

EnginePreferences ToEnginePreferences(const Preferences& p, const uint32_t* customColors) {
  EnginePreferences e;
  e.basePickRadius = p.selectability;
  e.adaptiveRate = p.adaptiveFrameTiming;
  e.distanceUnit = p.doc.distanceUnit;
  // The order follows the distanceUnit codes 0 pixels, 1 centimetres, 2 inches, so the unit serves
  // directly as the index below. Unit 1 at a resolution of 96 picks about 37.8.
  e.unitFactors = {1.0, p.pixelsPerCm, p.pixelsPerInch};
  e.distanceUnitFactor = e.unitFactors[static_cast<size_t>(std::clamp(p.doc.distanceUnit, 0, 2))];
  e.defaultLineWidth = p.newObjectMetrics[0];
  e.defaultLineStyle = p.newObjectMetrics[1];
  e.defaultPointStyle = p.newObjectMetrics[2];
  e.locusSampleCount = p.locusSamples;
  e.plotSampleCount = p.plotSamples;
  e.maxSampleCount = p.maxLocusSamples;
  // This limit goes straight to the iteration code and not into the returned block, so calling
  // this function has an effect even if the result is dropped.
  SetMaxIterationImages(p.maxIterationSamples);
  e.interiorOpacity = p.polygonOpacity;
  e.showNewPolygonBoundary = p.showNewPolygonBoundary;
  if (customColors != nullptr) {
    // Element 0 is the count and the colours start at element 1. Colours beyond the palette's size
    // are ignored, and a null table leaves the palette at its initial values.
    const uint32_t count = std::min<uint32_t>(customColors[0], e.interiorPalette.size());
    for (uint32_t i = 0; i < count; ++i) e.interiorPalette[i] = customColors[1 + i];
    e.interiorPaletteCount = static_cast<int32_t>(count);
  }
  return e;
}

}  // namespace vel
