#pragma once
// The animation page of an animate button's properties, on the portable
// side: which controls apply to a target, the exchange between the page's
// fields and the target's motion record, the unit conversion between what
// the record stores (radians, base lengths) and what the page shows, and
// the sentence that describes a target's motion in the page's list.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "interaction/motion_params.h"

namespace vel {

struct Sketch;

// Field mask bits: the controls that apply to the current target.
inline constexpr uint32_t kFieldDirection = 0x01;
inline constexpr uint32_t kFieldSpeed = 0x02;
inline constexpr uint32_t kFieldOnce = 0x04;
inline constexpr uint32_t kFieldDiscrete = 0x08;
inline constexpr uint32_t kFieldStep = 0x10;
inline constexpr uint32_t kFieldPeriod = 0x20;
inline constexpr uint32_t kFieldRange = 0x40;
inline constexpr uint32_t kFieldCircleWords = 0x80;  // clockwise words
inline constexpr uint32_t kFieldCustomSpeed = 0x100;

// Control indexes of controlStates.
enum MotionPageControl : int32_t {
  kControlDirection = 0,
  kControlSpeedPreset = 1,
  kControlCustomSpeed = 2,
  kControlOnce = 3,
  kControlDiscrete = 4,
  kControlStep = 5,
  kControlPeriod = 6,
  kControlLow = 7,
  kControlHigh = 8,
};
inline constexpr int32_t kPageControlShown = 7;
inline constexpr int32_t kPageControlDisabled = 2;
inline constexpr int32_t kPageControlHidden = 0;

struct MotionPageState {
  // The sketch of the button the page was opened on (its targets' sketch).
  Sketch* sketch = nullptr;
  std::vector<ObjRef> targets;
  std::vector<MotionParams>* params = nullptr;  // one per target
  int32_t current = 1;                          // 1-based
  int32_t lastExchanged = 0;
  uint32_t fieldMask = 0;
  int32_t direction = 0;
  int32_t presetIndex = 1;  // 0..3
  double customSpeed = 1.0;
  bool customSpeedEdited = false;
  bool once = false;
  bool discrete = false;
  double step = 1.0;
  double period = 1.0;
  double low = 0.0;
  double high = 100.0;
  std::array<int32_t, 9> controlStates{};
};

// The current target's mode flags (bits 16 to 31): which of the page's
// captions, notes and menus apply. The page shows a caption when the
// flags have any of its bits.
inline constexpr uint32_t kModeSpeed = 1u << 16;           // speed presets
inline constexpr uint32_t kModePathDirection = 1u << 17;   // forward, backward
inline constexpr uint32_t kModeOnce = 1u << 18;            // play once
inline constexpr uint32_t kModeContinuousStep = 1u << 22;  // by a step, continuously
inline constexpr uint32_t kModeDiscreteStep = 1u << 23;    // by a step, in steps
inline constexpr uint32_t kModeRandomPeriod = 1u << 24;    // random values every period
inline constexpr uint32_t kModeFreePoint = 1u << 25;
inline constexpr uint32_t kModeTurnDirection = 1u << 26;   // counter-clockwise, clockwise
inline constexpr uint32_t kModeValueDirection = 1u << 27;  // increase, decrease
inline constexpr uint32_t kModeValue = 1u << 28;           // a value within a range
inline constexpr uint32_t kModeRandomOnce = 1u << 29;      // one random value
inline constexpr uint32_t kModeUnitPoint = 1u << 30;
inline constexpr uint32_t kModePointOnParent = 1u << 31;
uint32_t MotionModeFlags(const MotionPageState& page);

double ToRecordUnits(const MotionPageState& page, double value);
double FromRecordUnits(const MotionPageState& page, double value);
uint32_t ComputeMotionFieldMask(const MotionPageState& page);
// 1 when the page must refresh its controls, 0 when nothing changed.
int32_t ExchangeMotionTargetParams(MotionPageState* page);
// The sentence of target index (1-based).
std::u16string DescribeMotionTarget(int32_t index, const MotionPageState& page);

}  // namespace vel
