#pragma once
// How an animate button moves each of its targets: one 32-byte record per
// target, in target order, written to documents as it is held.
#include <cstdint>
#include <string>

#include "engine/base/status.h"

namespace vel {

struct GObj;

// Flags bits.
inline constexpr uint32_t kParamsOnce = 0x80000000u;
inline constexpr int32_t kParamsDirectionShift = 28;  // bits 28-30
inline constexpr uint32_t kParamsDirectionMask = 0x70000000u;
inline constexpr uint32_t kParamsDiscrete = 0x08000000u;
inline constexpr int32_t kParamsUnitShift = 25;  // bits 25-26
inline constexpr uint32_t kParamsUnitMask = 0x06000000u;
inline constexpr uint32_t kParamsCustomSpeed = 0x01000000u;

// Direction codes.
inline constexpr int32_t kDirectionForward = 0;   // parameters: increase
inline constexpr int32_t kDirectionBackward = 1;  // parameters: decrease
inline constexpr int32_t kDirectionBoth = 2;
inline constexpr int32_t kDirectionRandom = 3;

// Unit kinds of a parameter's range and step.
inline constexpr int32_t kUnitPlain = 0;
inline constexpr int32_t kUnitDistance = 1;
inline constexpr int32_t kUnitAngle = 2;

inline constexpr int32_t kMotionParamsSize = 32;

struct MotionParams {
  uint32_t flags = 0;
  uint32_t speed = 0;   // packed real: the user speed, or a parameter's step
  uint32_t period = 0;  // packed real, seconds
  uint32_t low = 0;     // packed real
  uint32_t high = 0;    // packed real

  int32_t Direction() const {
    return static_cast<int32_t>((flags & kParamsDirectionMask) >> kParamsDirectionShift);
  }
  void SetDirection(int32_t code);
  int32_t UnitKind() const {
    return static_cast<int32_t>((flags & kParamsUnitMask) >> kParamsUnitShift);
  }
  void SetUnitKind(int32_t kind);
  bool Once() const { return (flags & kParamsOnce) != 0; }
};

// Defaults: flags 0, speed 3, period 0, range 0 to 100.
void InitMotionParams(MotionParams* record);
// The record's file form (little-endian, the last 12 bytes zero).
void WriteMotionParams(const MotionParams& record, uint8_t out[kMotionParamsSize]);
// Reads one record; false when fewer than 32 bytes remain.
bool ReadMotionParams(const uint8_t* bytes, size_t size, MotionParams* out);

// Speed presets: 0 slow (1), 1 medium (3), 2 fast (5); 3 custom.
int32_t SpeedPresetIndex(uint32_t packedSpeed);
double SpeedPresetValue(int32_t index);

// Fills a record from the parameter's own motion settings.
void ParamsFromParameter(const GObj* parameter, MotionParams* record);
// Before a button runs: records of parameter targets follow their
// parameter's unit kind, and direction 2 drops the once bit. targets and
// records run in parallel (count of each).
void SyncMotionParamUnits(GObj* const* targets, MotionParams* records, int32_t count);

}  // namespace vel
