#pragma once
// Turns the point samples of a locus into polyline runs: a run ends where
// the curve breaks, where it leaves the view and comes back on another
// side, and after 400 points; stretches whose steps stay beyond one side of
// the view collapse to their last point, so that a long curve costs little
// where it cannot be seen. With per-sample colours every step is a run of
// its own in the sample's colour.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "render/colors.h"

namespace vel {

// A finished run of points. colour is the family's for ordinary runs and
// the sample's for the two-point runs of per-sample colours.
using PolylineRunSink = void (*)(void* data, const PointD* points, int32_t count, ColorRef colour);

class PolylineBuilder {
 public:
  static constexpr int32_t kRunCapacity = 400;
  // How far beyond the view a point still counts as inside it.
  static constexpr int32_t kViewMargin = 5;

  // view: the rectangle points are tested against.
  PolylineBuilder(const ShortRect& view, ColorRef colour, bool perSampleColour,
                  PolylineRunSink sink, void* data);
  ~PolylineBuilder();
  PolylineBuilder(const PolylineBuilder&) = delete;
  PolylineBuilder& operator=(const PolylineBuilder&) = delete;

  // False when the point buffer could not be had; nothing is drawn then.
  bool Ready() const { return points_ != nullptr; }

  // One sample with its state (0 not shown: the curve breaks; 1 starts a
  // run; 3 may be left out unless colours are per sample; others continue)
  // and its own colour.
  void AddSample(double x, double y, int32_t penCode, ColorRef colour);
  // Draws what is left.
  void Finish();

 private:
  int32_t Outcode(double x, double y) const;
  void Append(double x, double y, ColorRef colour);
  void Flush();

  double left_;
  double top_;
  double right_;
  double bottom_;
  ColorRef colour_;
  bool perSampleColour_;
  PolylineRunSink sink_;
  void* data_;
  PointD* points_ = nullptr;
  int32_t count_ = 0;
  int32_t previousOutcode_ = 0;
};

}  // namespace vel
