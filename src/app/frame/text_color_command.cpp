/*
 * Lets the user pick a colour and gives it to text. The start colour comes from the caption being
 * edited or from the first selected object, an installed picker or else the colour dialog answers,
 * and the answer is split into the channels of a text style. A cancelled pick applies nothing.
 */
#include "app/frame/text_color_command.h"

#include <QApplication>
#include <utility>

#include "commands/command_host.h"
#include "dialogs/display/color_dialog.h"
#include "engine/base/text_style.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/in_place_edit.h"

namespace vel {
namespace {

// A style without a colour starts the picker here.
constexpr uint32_t kNoColorStart = 0x10000;

std::optional<uint32_t> DialogColor(uint32_t start) {
  // A style without a colour starts the dialog on black.
  uint32_t chosen = start == kNoColorStart ? 0 : start & 0xFFFFFFu;
  if (!ChooseColorWithHook(&chosen, QApplication::activeWindow())) return std::nullopt;
  return chosen;
}

// Channels are stored one higher, which leaves 0 and below to mean no colour: 0 becomes 1 and 255
// becomes 256. The mask lets callers pass a shifted colour with higher channels still in it.
int16_t Stored(uint32_t channel) {
  return static_cast<int16_t>((channel & 0xff) + 1);
}

}  // namespace

std::optional<uint32_t> PickColor(uint32_t start) {
  const TextColorPicker pick = ProgramModules().Hooks<TextColorPickerHook>().Get().pick;
  return pick ? pick(start) : DialogColor(start);
}

uint32_t TextColorStart(Sketch* sketch) {
  if (IsEditingCaptionText()) {
    TextStyle style;
    if (!GetCurrentTextStyle(sketch, &style) || style.red <= 0 || style.green <= 0 ||
        style.blue <= 0) {
      return kNoColorStart;
    }
    // Takes the added one off again, red in the low byte: stored 256, 1, 1 gives 0x0000FF.
    return static_cast<uint32_t>(style.red - 1) | (static_cast<uint32_t>(style.green - 1) << 8) |
           (static_cast<uint32_t>(style.blue - 1) << 16);
  }
  const GObj* first = sketch != nullptr ? sketch->At(sketch->selectionHead) : nullptr;
  return first != nullptr ? first->color & 0xFFFFFFu : 0;
}

bool ChooseTextColorCommand(Sketch* sketch, int32_t applyFlag) {
  if (sketch == nullptr) return false;
  const uint32_t start = TextColorStart(sketch);
  const std::optional<uint32_t> chosen = PickColor(start);
  if (!chosen) return false;
  TextStyle style;
  style.red = Stored(*chosen);
  style.green = Stored(*chosen >> 8);
  style.blue = Stored(*chosen >> 16);
  ApplyTextStyle(sketch, style, applyFlag != 0);
  return true;
}

}  // namespace vel
