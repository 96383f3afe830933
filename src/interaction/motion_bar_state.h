#pragma once
// What the motion controller bar shows and does, without windows: its
// command ids and their actions, the state of its eight controls computed
// from the motions of the active sketch, the target it names, the speed
// text, and the driven objects its target menu lists.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/command_action.h"

namespace vel {

struct Sketch;

struct GObj;

// Command ids of the bar.
inline constexpr int32_t kMotionBarAnimate = 1189;
inline constexpr int32_t kMotionBarStop = 1190;
inline constexpr int32_t kMotionBarPause = 1191;
inline constexpr int32_t kMotionBarReverse = 1192;
inline constexpr int32_t kMotionBarFaster = 1193;
inline constexpr int32_t kMotionBarSlower = 1194;
inline constexpr int32_t kMotionBarSpeed = 1195;
inline constexpr int32_t kMotionBarTarget = 1196;
inline constexpr int32_t kMotionBarSpin = 1197;
inline constexpr int32_t kMotionBarOpenTargetMenu = 3196;
inline constexpr int32_t kMotionBarFirstId = 1189;
inline constexpr int32_t kMotionBarLastId = 1197;
// Target menu items are 4096 + the object's index in the driven block.
inline constexpr int32_t kMotionBarFirstTargetItem = 4096;

// The action of a command id (DoMotionCommand's numbering); -1 outside the
// bar's range.
int32_t MotionCommandToAction(int32_t id);

// Control states: 0 enabled, 1 checked, 2 disabled.
inline constexpr uint8_t kControlEnabled = 0;
inline constexpr uint8_t kControlChecked = 1;
inline constexpr uint8_t kControlDisabled = 2;
inline constexpr int32_t kMotionBarControlCount = 8;
// The command id each control index applies to.
int32_t MotionBarControlId(int32_t index);

enum class MotionTarget { kAll, kNone, kSelection };

// What the bar reads from the active sketch.
struct MotionBarInputs {
  bool sketch = false;
  bool selection = false;
  int32_t runningMotions = 0;  // other than touch motions
  bool paused = false;
  bool targetedMotions = false;  // motions of the selection, or of the sketch
  bool speedFound = false;
  bool hasDirection = false;
  double minSpeed = 0.0;
  double maxSpeed = 0.0;
};
// What the sketch's motions offer the bar (null: no document).
MotionBarInputs ReadMotionBarInputs(Sketch* sketch);

struct MotionBarState {
  std::array<uint8_t, kMotionBarControlCount> controls{};
  MotionTarget target = MotionTarget::kAll;
  std::u16string speedText;  // empty while the speed field is disabled
};
MotionBarState ComputeMotionBarState(const MotionBarInputs& in);

// The speed field's text: the minimum alone when the range is narrower
// than 0.0001 (empty for 0), else "min…max", each with the decimals its
// size calls for.
std::u16string FormatValueRange(double minimum, double maximum);
inline constexpr char16_t kRangeSeparator = u'…';

// Command state of the animation commands (the bits of the motion and
// pause activities): text from parameter bits 8-15, action from bits 0-7,
// kind the command's id; the pause command (72) in its alternate wording
// becomes "stop everything" (text 199, action StopMotionsEverywhere). Answers whether the
// command is enabled.
struct MotionCommandStateOut {
  uint16_t text = 0;
  int32_t check = 0;
  CommandAction action = CommandAction::ConstructByRecipe;
  int32_t kind = 0;
};
inline constexpr int32_t kPauseCommandKind = 72;
bool MotionCommandState(int32_t command, uint16_t parameter, bool alternate,
                        MotionCommandStateOut* out);

// The targets of the live motions of the sketch that are defined
// and shown, each once, newest motion first.
std::vector<GObj*> CollectDrivenObjectBlock(Sketch& sketch);

}  // namespace vel
