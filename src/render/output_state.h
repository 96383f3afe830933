#pragma once
// The process-wide output state and the settings of one print job or copy.
// While active, a sketch point p lands at scale × (p + offset) in device
// pixels and the draw routines use the output look.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct Sketch;

struct OutputState {
  int32_t active = 0;
  int32_t printing = 0;
  double scale = 1.0;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
};

OutputState& CurrentOutputState();

// The settings of one print job or copy (the record the output draw slots
// receive).
struct OutputRecord {
  int16_t pageWidth = 0;  // printable area in device pixels
  int16_t pageHeight = 0;
  int32_t dpi = 96;
  double scalePercent = 100.0;
  int32_t fitToPage = 0;
  int32_t pageNumber = 1;
  int16_t pageWidthSketch = 0;
  int16_t pageHeightSketch = 0;
  int16_t margin = 0;  // sketch units
  int32_t noMargin = 0;
  int32_t visibleAreaOnly = 1;
  int16_t centreX = 0;
  int16_t centreY = 0;

  void Init();
};
using OutputSettings = OutputRecord;

// The layout a page's print preview keeps: the output settings it was
// computed for.
struct PageLayout {
  OutputRecord output;
};

// The screen's logical pixels per inch, read once (96 until set).
int32_t ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int32_t dpi);

// Output scale and page layout. With no sketch only the scale returns to 1.
void ComputeOutputScale(OutputRecord* settings, Sketch* sketch);
// Pages across and down over the grown extent; answers across × down, or
// 0 when either is below 1.
int32_t CountOutputPages(Sketch* sketch, const OutputRecord* settings, int16_t* across,
                         int16_t* down);
// The simple form of the script printout; null switches output off.
void SetOutputScale(OutputRecord* settings);
// Back to screen scale; every object's layout and value are refreshed.
void RestoreScreenScaling(Sketch* sketch);

// The metric rescaling of output: tables and buttons, then the rest
// through `DrawingHost::RescaleMetrics` (by default only the mark shapes).
void RescaleDrawingMetrics(double scale);

// Maps a real device coordinate into the 16-bit range: clamped at ±30000,
// else floor(v + 0.5).
int32_t ClampRound16(double v);

}  // namespace vel
