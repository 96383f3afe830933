#pragma once
// Pen packets on their way from the tablet to the marker ink. The pen side
// (tablet events, possibly on another thread) appends points and stroke
// ends; the user-interface thread drains them. Both sides work under the
// sink's lock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "interaction/ink_points.h"

namespace vel {

// The pressure a packet without a pressure value gets.
inline constexpr float kInkDefaultPressure = 0.5f;

// A raw pressure within [min, max] scaled to 0..0.5. A range without
// width (max equal to min, or inverted) gives the default pressure instead
// of dividing by zero.
float ScaleInkPressure(double raw, double min, double max);
// Device units of 0.01 mm to pixels at the resolution (96 when 0 or less).
double HimetricToPixels(double himetric, int32_t dotsPerInch);

// How a drain treats points of strokes that ended before it.
inline constexpr int32_t kDrainDropCompleted = -1;  // keep only after the last end
inline constexpr int32_t kDrainKeepEnded = 1;       // no separator restarts the ring

class InkPacketSink {
 public:
  struct Packet {
    double x = 0;  // pixels of the view
    double y = 0;
    bool hasPressure = false;
    double pressure = 0;  // raw value in [pressureMin, pressureMax]
  };

  void SetResolution(int32_t dpiX, int32_t dpiY);
  // New packets of the stroke under way, with the range of their pressure.
  void AddPackets(const Packet* packets, int32_t count, double pressureMin, double pressureMax);
  // The same in device units of 0.01 mm (converted with the resolution).
  void AddHimetricPackets(const Packet* packets, int32_t count, double pressureMin,
                          double pressureMax);
  // The pen left the surface: a separator point, one ended stroke more.
  void EndStroke();

  // Hands the pending points to the user-interface thread: the points
  // before the first separator go to `out` (replacing its contents),
  // `endedStrokes` gets the number of strokes that ended. The ring is
  // emptied; when a stroke had ended and the mode is not kDrainKeepEnded
  // it restarts with one separator. True when a separator was found.
  bool Drain(std::vector<InkPoint>* out, int32_t* endedStrokes, int32_t mode);

  // A disabled sink takes no packets (a whiteboard drives the pointer).
  void SetEnabled(bool on);
  bool Enabled() const;
  bool HadPressure() const;
  int32_t PendingCount() const;
  void Reset();

 private:
  mutable std::mutex lock_;
  int32_t dpiX_ = 96;
  int32_t dpiY_ = 96;
  InkPointRing ring_;
  int32_t endedStrokes_ = 0;
  bool hadPressure_ = false;
  bool enabled_ = true;
};

// The program's one sink, which the view feeds and the marker drains.
InkPacketSink& TheInkPacketSink();

}  // namespace vel
