#pragma once
// The Colour-by-value command (action ColorByValue): for each selected point or path,
// a copy whose colour follows one selected value (spectrum or grey) or
// three (RGB or HSV), made in one creation batch that hides the sources.
// The dialog that asks for the colour model, the cycle mode and the range
// belongs to the dialogs library; the program installs it as a runner.
#include <array>
#include <cstdint>

#include "engine/base/dialog_kind.h"
#include "engine/base/transform_dialog_record.h"

namespace vel {

struct Sketch;
class Modules;

inline constexpr int32_t kColorByOneHelpTopic = 46;
inline constexpr int32_t kColorByThreeHelpTopic = 47;

enum ColorDialogField : int32_t {
  kCdKind = 0,   // 0 spectrum / 1 grey, or 0 RGB / 1 HSV
  kCdCycle = 1,  // 0 clamp, 1 repeat, 2 bounce
  kCdStart = 2,
  kCdEnd = 3,
};

// One dialog's state: four field records (96 bytes).
struct ColorDialogState {
  std::array<FieldRecord, 4> fields{};
};
static_assert(sizeof(ColorDialogState) == 96);

// The kept states of the two dialogs and the range they share.
ColorDialogState& ColorDialogStateOf(bool threeValues);

// The action; the argument is not read (the selection decides).
void ColorByValueCommand(Sketch* sketch, int32_t argument);

// Fills action ColorByValue.
void InstallColorByValueCommand(Modules& modules);

}  // namespace vel
