#pragma once
// The texts of axis tick labels: which of the ten label templates a tick
// value takes and what its number fields show, before they are put into
// the template's nodes. Also the conversion a tick-label drag uses.
#include <cstdint>
#include <string>

#include "constructions/axis.h"
#include "engine/base/geometry_types.h"
#include "engine/base/text_style.h"

namespace vel {

// Label templates by index; odd indexes are the negative variants.
enum TickLabelTemplateIndex : int32_t {
  kTickPlain = 0,
  kTickScientific = 2,
  kTickPi = 4,
  kTickScientificPi = 6,
  kTickPiFraction = 8,
};

// A label: its template and the texts of its two number fields.
struct TickLabelParts {
  int32_t templateIndex = kTickPlain;
  std::u16string number;
  std::u16string exponentOrDenominator;
};

namespace axis {

// The label format of a label style: small labels (size 48 or less) show
// more digits before they switch to m x 10^e; trig axes have their own.
TickLabelFormat ChooseLabelFormat(const TextStyle& labelStyle, bool trig);

// Prints a magnitude with the precision, fixed or scientific, without
// trailing zeros or a trailing decimal point; the exponent is split off
// without its plus sign and leading zeros. True when there is an exponent.
bool FormatTickNumber(double magnitude, bool scientific, int32_t precision,
                      std::u16string* mantissa, std::u16string* exponent);
// The template and fields of a number; with `pi` a multiple of pi (the
// number 1 then shows as pi alone).
TickLabelParts TickLabelText(double value, bool scientific, bool pi, int32_t precision);
// Tick k of minor steps as a fraction of pi: d = floor(pixelsPerPi /
// minorSpacing + 0.25) minor steps make pi; true when d > 0 and k / d
// reduced has a denominator below 73.
bool RecognisePiFraction(int64_t tick, double pixelsPerPi, double minorSpacing, int64_t* numerator,
                         int64_t* denominator);
// The label of tick k as parts (what BuildTickLabel puts into the nodes);
// false when the axis has no tick spacing.
bool TickLabelPartsOf(const GObj* obj, int64_t tick, bool absolute, TickLabelParts* out);

// Frees the ten parsed templates (the axis then has none).
void FreeLabelTemplates(GObj* obj);
// The largest label width and height (ascent + descent) over sample labels
// of the axis's format; zero without templates.
void MeasureLabelExtent(GObj* obj);

// For dragging a tick label: when the label of the nearest tick is hit,
// the scale (the tick's value over the unit length, so that the dragged
// tick follows the pointer) and the pointer's offset along the axis from
// the origin.
bool TickLabelDragFrame(const Sketch& sketch, GObj* obj, PointD point, double* scale,
                        double* offset);

}  // namespace axis
}  // namespace vel
