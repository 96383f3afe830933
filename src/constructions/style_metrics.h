#pragma once
// Scaled size records of the four point styles and four line widths that
// every draw and hit-test routine reads, and the redraw margin they imply.
#include <array>
#include <cstdint>

namespace vel {

struct PointStyleMetrics {
  float radius;
  float outlineWidth;
  float selectionPen;  // pen of the ring drawn around a selected point
  float dotRadius;
  int32_t alternateCode;  // used when drawn emphasised
  float markerRadius;     // first arc radius of angle markers
  float markerSpacing;    // arc spacing of angle markers
};

struct LineStyleMetrics {
  float penWidth;
  float sampleHitRadius;  // isolated samples are hit within it; end dots of plots
  float arrowLength;      // arrow heads at plot ends
  int16_t size;
  int16_t zero;
  float s;
  int32_t emphasisedCode;
  float baseWidth;
};

struct StyleMetrics {
  std::array<PointStyleMetrics, 4> points;
  std::array<LineStyleMetrics, 4> lines;
  int32_t redrawMargin;
};

// Rebuilds the records for a pen factor (1 on screen).
void ScaleMarkShapes(double penFactor);
const StyleMetrics& CurrentStyleMetrics();
// The record of a code, codes outside 0..3 clamped into range.
const PointStyleMetrics& PointMetrics(int32_t pointStyle);
const LineStyleMetrics& LineMetrics(int32_t lineWidth);
int32_t RedrawMargin();

}  // namespace vel
