/*
 * Scales incoming pen packets to ink points and queues them in a ring until a drain takes them.
 * The ring, the ended-stroke count and the flags are touched only under the lock. The count is
 * kept apart from the ring, so it stays right when a full ring drops old separators.
 */
#include "interaction/ink_packets.h"

namespace vel {

float ScaleInkPressure(double raw, double min, double max) {
  // The negated test also sends a NaN limit to the default.
  if (!(max > min)) return kInkDefaultPressure;
  // A raw 512 in 0..1024 gives t = 0.5 and a pressure of 0.25; values outside the range are
  // clamped to its ends.
  double t = (raw - min) / (max - min);
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return static_cast<float>(t * 0.5);
}

double HimetricToPixels(double himetric, int32_t dotsPerInch) {
  // An inch is 2540 units of 0.01 mm, so 1270 units at 96 dpi are 48 pixels.
  return himetric * (dotsPerInch > 0 ? dotsPerInch : 96) / 2540.0;
}

void InkPacketSink::SetResolution(int32_t dpiX, int32_t dpiY) {
  std::lock_guard<std::mutex> guard(lock_);
  dpiX_ = dpiX > 0 ? dpiX : 96;
  dpiY_ = dpiY > 0 ? dpiY : 96;
}

void InkPacketSink::AddPackets(const Packet* packets, int32_t count, double pressureMin,
                               double pressureMax) {
  if (packets == nullptr || count <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!enabled_) return;
  for (int32_t i = 0; i < count; ++i) {
    const Packet& p = packets[i];
    InkPoint point{static_cast<float>(p.x), static_cast<float>(p.y), kInkDefaultPressure};
    if (p.hasPressure) {
      point.pressure = ScaleInkPressure(p.pressure, pressureMin, pressureMax);
      hadPressure_ = true;
    }
    // Pressure 0 would read as the end of the stroke.
    if (point.pressure <= 0.0f) point.pressure = 1e-4f;
    ring_.Push(point);
  }
}

void InkPacketSink::AddHimetricPackets(const Packet* packets, int32_t count, double pressureMin,
                                       double pressureMax) {
  if (packets == nullptr || count <= 0) return;
  std::vector<Packet> converted(packets, packets + count);
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  {
    // The lock is held only to copy the resolution: AddPackets takes it again, and one thread must
    // not lock a std::mutex twice.
    std::lock_guard<std::mutex> guard(lock_);
    dpiX = dpiX_;
    dpiY = dpiY_;
  }
  for (Packet& p : converted) {
    p.x = HimetricToPixels(p.x, dpiX);
    p.y = HimetricToPixels(p.y, dpiY);
  }
  AddPackets(converted.data(), count, pressureMin, pressureMax);
}

void InkPacketSink::EndStroke() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!enabled_) return;
  ring_.Push(InkPoint{0, 0, 0});
  ++endedStrokes_;
}

bool InkPacketSink::Drain(std::vector<InkPoint>* out, int32_t* endedStrokes, int32_t mode) {
  std::lock_guard<std::mutex> guard(lock_);
  if (endedStrokes != nullptr) *endedStrokes = endedStrokes_;
  if (mode == kDrainDropCompleted) {
    // Searches back from the newest point. For A, B, separator, C, last is 2 and three entries go,
    // leaving C; with no separator last stays -1 and nothing is dropped.
    int32_t last = -1;
    for (int32_t i = ring_.Count() - 1; i >= 0; --i) {
      if (IsInkSeparator(ring_.At(i))) {
        last = i;
        break;
      }
    }
    ring_.DropFront(last + 1);
  }
  bool separator = false;
  if (out != nullptr) out->clear();
  for (int32_t i = 0; i < ring_.Count(); ++i) {
    const InkPoint& p = ring_.At(i);
    if (IsInkSeparator(p)) {
      separator = true;
      break;
    }
    if (out != nullptr) out->push_back(p);
  }
  const bool ended = endedStrokes_ > 0;
  // Points after the first separator are discarded here too, not kept for the next drain.
  ring_.Clear();
  endedStrokes_ = 0;
  if (ended && mode != kDrainKeepEnded) ring_.Push(InkPoint{0, 0, 0});
  return separator;
}

void InkPacketSink::SetEnabled(bool on) {
  std::lock_guard<std::mutex> guard(lock_);
  enabled_ = on;
}

bool InkPacketSink::Enabled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return enabled_;
}

bool InkPacketSink::HadPressure() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hadPressure_;
}

int32_t InkPacketSink::PendingCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ring_.Count();
}

// The resolution survives a reset, while a disabled sink is enabled again.
void InkPacketSink::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  ring_.Clear();
  endedStrokes_ = 0;
  hadPressure_ = false;
  enabled_ = true;
}

InkPacketSink& TheInkPacketSink() {
  static InkPacketSink sink;
  return sink;
}

}  // namespace vel
