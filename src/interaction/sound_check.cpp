/*
 * Tests whether a function would make a usable tone and lets the user decide in doubtful cases.
 * CheckSoundFunction samples 20 seconds in blocks of 0.1 s, collects the range of magnitudes and
 * the reversals of direction, and turns them into a status. ConfirmSoundFunction runs it on up to
 * two functions, after offering radians where trigonometry is used, and returns false once the
 * user declines.
 */
#include "interaction/sound_check.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/tone_function.h"
#include "interaction/view_refresh.h"
#include "values/calculation.h"
#include "values/expression_token.h"

namespace vel {
namespace {

constexpr int32_t kCheckRate = 22050;
constexpr int32_t kCheckBlocks = 200;         // 20 seconds
constexpr int32_t kCheckBlockSamples = 2205;  // 0.1 s
constexpr int32_t kAngleUnitRadians = 0;

// Whether the radians question was asked, once in a run of the program:
// kept by its workspace.
struct SoundQuestions {
  bool askedRadians = false;
};
bool& AskedRadians() {
  return CurrentWorkspace().Part<SoundQuestions>().askedRadians;
}

}  // namespace

Status CheckSoundFunction(ToneFunction* function) {
  if (function == nullptr) return kStatusOk;
  std::vector<double> values(kCheckBlockSamples);
  std::vector<int32_t> defined(kCheckBlockSamples);
  bool anyDefined = false;
  double largest = 0.0;
  double smallest = 0.0;
  double previous = 0.0;
  bool havePrevious = false;
  int32_t direction = 0;  // sign of the last nonzero difference
  int32_t totalTurns = 0;
  int32_t busiestTurns = 0;
  const double step = 1.0 / kCheckRate;
  for (int32_t block = 0; block < kCheckBlocks; ++block) {
    // Computed from the block number, not summed up, so rounding errors do not build up: block 3
    // starts at 3 * 2205 / 22050 = 0.3 s.
    const double start = static_cast<double>(block) * kCheckBlockSamples / kCheckRate;
    if (!function->Sample(start, step, kCheckBlockSamples, values.data(), defined.data())) {
      // A failed block counts as undefined throughout; this also clears flags left by the block
      // before.
      std::fill(defined.begin(), defined.end(), 0);
    }
    int32_t turns = 0;
    for (int32_t k = 0; k < kCheckBlockSamples; ++k) {
      const auto i = static_cast<size_t>(k);
      const bool isDefined = defined[i] != 0 && !std::isnan(values[i]);
      const double v = isDefined ? values[i] : 0.0;
      if (havePrevious) {
        const double d = v - previous;
        const int32_t sign = d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
        if (sign != 0) {
          // Flat stretches keep the old direction: 0, 1, 1, 2 has no turn, 0, 1, 1, 0 has one.
          if (direction != 0 && sign != direction) ++turns;
          direction = sign;
        }
      }
      previous = v;
      havePrevious = true;
      if (isDefined && !anyDefined) {
        anyDefined = true;
        largest = smallest = std::fabs(v);
      } else if (anyDefined) {
        // An undefined sample after the first defined one enters as 0, so a function with such a
        // gap cannot count as always clipped.
        largest = std::max(largest, std::fabs(v));
        smallest = std::min(smallest, std::fabs(v));
      }
    }
    totalTurns += turns;
    busiestTurns = std::max(busiestTurns, turns);
  }
  if (!anyDefined) return kStatusOk;
  if (largest < 0.05) return kSoundTooQuiet;
  // Two turns make one cycle: 6 turns pass as 3 cycles, 5 give 2 and fail.
  if (totalTurns / 2 < 3) return kSoundNoOscillation;
  // Turns in 0.1 s, halved and times ten, are cycles per second: 5 turns give 25 and pass, 4 give
  // 20 and fail.
  if (busiestTurns * 5 < 25) return kSoundBelowHearing;
  if (smallest > 1.0 && largest > smallest) return kSoundAlwaysClipped;
  return kStatusOk;
}

bool UsesTrigonometry(const GObj* function) {
  if (!IsFunctionObject(function)) return false;
  const Expression& e = AsCalculation(function)->expression;
  for (int32_t i = 0; i < e.tokenCount && e.tokens != nullptr; ++i) {
    const uint16_t token = e.tokens[i];
    if (TokenClass(token) == kTokenFunction && TokenIndex(token) <= 5) return true;
  }
  return false;
}

bool ConfirmSoundFunction(Sketch* sketch, GObj* first, GObj* second) {
  for (GObj* function : {first, second}) {
    if (function == nullptr) continue;
    if (sketch != nullptr && !AskedRadians() && sketch->defaults.angleUnit != kAngleUnitRadians &&
        UsesTrigonometry(function)) {
      // Set before asking, so a refusal is not followed by the same question again.
      AskedRadians() = true;
      RequestSketchViewUpdate(sketch);
      if (EngineMessageBox(false, kAskRadiansMessage, 0)) {
        sketch->defaults.angleUnit = kAngleUnitRadians;
        RecomputeAll(*sketch);
      }
    }
    std::unique_ptr<ToneFunction> tone(NewCalculationToneFunction(sketch, function));
    const Status code = CheckSoundFunction(tone.get());
    // Clipping is only announced; any other finding is a question, and declining it skips the
    // remaining function.
    if (code == kSoundAlwaysClipped) {
      ShowEngineMessage(code, 0);
    } else if (code != kStatusOk && !EngineMessageBox(false, code, 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace vel
