/*
 * Keeps the packed motion record of a button's target: it builds the defaults, converts the record
 * to and from its file bytes, and fills it from a parameter's own settings. Direction, unit kind
 * and the once and discrete marks share one flags word, so each setter clears its own bits before
 * writing new ones. SyncMotionParamUnits compares the unit kind held there with the parameter's
 * genus and refills the record through ParamsFromParameter when they differ.
 */
#include "interaction/motion_params.h"

#include <cmath>

#include "engine/base/little_endian.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/strings/packed_real.h"
#include "values/calculation.h"

namespace vel {
namespace {

constexpr double kPresets[3] = {1.0, 3.0, 5.0};

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

int32_t ParameterUnitKind(const GObj* parameter) {
  if (GenusIsA(parameter->genus, Genus::AngleParameter) != 0) return kUnitAngle;
  if (GenusIsA(parameter->genus, Genus::DistanceParameter) != 0) return kUnitDistance;
  return kUnitPlain;
}

}  // namespace

// The mask cuts off high bits of the code so that they can't spill into the once bit: code 3
// becomes 0x30000000, while code 8 would be stored as 0.
void MotionParams::SetDirection(int32_t code) {
  flags = (flags & ~kParamsDirectionMask) |
          ((static_cast<uint32_t>(code) << kParamsDirectionShift) & kParamsDirectionMask);
}

void MotionParams::SetUnitKind(int32_t kind) {
  flags = (flags & ~kParamsUnitMask) |
          ((static_cast<uint32_t>(kind) << kParamsUnitShift) & kParamsUnitMask);
}

void InitMotionParams(MotionParams* record) {
  *record = MotionParams{};
  record->speed = PackReal32(3.0);
  record->period = PackReal32(0.0);
  record->low = PackReal32(0.0);
  record->high = PackReal32(100.0);
}

void WriteMotionParams(const MotionParams& record, uint8_t out[kMotionParamsSize]) {
  Put32(out, record.flags);
  Put32(out + 4, record.speed);
  Put32(out + 8, record.period);
  Put32(out + 12, record.low);
  Put32(out + 16, record.high);
  for (int32_t i = 20; i < kMotionParamsSize; ++i) out[i] = 0;
}

bool ReadMotionParams(const uint8_t* bytes, size_t size, MotionParams* out) {
  // A null or short buffer leaves out as it was.
  if (bytes == nullptr || size < static_cast<size_t>(kMotionParamsSize)) return false;
  out->flags = Get32(bytes);
  out->speed = Get32(bytes + 4);
  out->period = Get32(bytes + 8);
  out->low = Get32(bytes + 12);
  out->high = Get32(bytes + 16);
  return true;
}

int32_t SpeedPresetIndex(uint32_t packedSpeed) {
  for (int32_t i = 0; i < 3; ++i) {
    // Packed words are compared, not reals, so a speed counts as a preset only when it packs to
    // the same bits.
    if (PackReal32(kPresets[i]) == packedSpeed) return i;
  }
  return 3;
}

double SpeedPresetValue(int32_t index) {
  return index >= 0 && index < 3 ? kPresets[index] : kPresets[1];
}

void ParamsFromParameter(const GObj* parameter, MotionParams* record) {
  if (parameter == nullptr || !IsParameterObject(parameter)) return;
  const ParameterMotion& m = AsCalculation(parameter)->motion;
  record->low = PackReal32(m.rangeMin);
  record->high = PackReal32(m.rangeMax);
  record->speed = PackReal32(m.step);
  record->period = PackReal32(m.duration);
  record->SetDirection(m.modeFlags & 3);
  record->flags =
      (m.modeFlags & 4) != 0 ? record->flags | kParamsDiscrete : record->flags & ~kParamsDiscrete;
  record->SetUnitKind(ParameterUnitKind(parameter));
}

void SyncMotionParamUnits(GObj* const* targets, MotionParams* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const GObj* target = targets[i];
    // A record whose kind already fits is left alone, so its own range, step and direction
    // survive; a refill overwrites them.
    if (target != nullptr && IsParameterObject(target) &&
        records[i].UnitKind() != ParameterUnitKind(target)) {
      ParamsFromParameter(target, &records[i]);
    }
    if (records[i].Direction() == kDirectionBoth) records[i].flags &= ~kParamsOnce;
  }
}

}  // namespace vel
