#pragma once
// Choosing a text colour: the colour picker starts from the colour of the
// text being edited in place (or, without an editor, of the first selected
// object) and the chosen colour goes to the edited text or to the selected
// objects' texts. The format bar's colour button runs it.
#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

struct Sketch;

// The colour picker of the main window: the start colour (0x00BBGGRR) in,
// the chosen one out, none when the user cancels.
using TextColorPicker = std::function<std::optional<uint32_t>(uint32_t start)>;
// A seam of the modules; null: the program's colour dialog (tests answer).
struct TextColorPickerHook {
  TextColorPicker pick;
};

// Runs the picker (or the colour dialog) from a start colour; none when
// the user cancels. The format bar's colour button asks it for drawings too.
std::optional<uint32_t> PickColor(uint32_t start);

// The colour the picker starts from: the editor's text colour, 0x10000
// when its style has none; without an editor the first selected object's
// colour; 0 without either. The sketch is the current one.
uint32_t TextColorStart(Sketch* sketch);

// Runs the picker and applies the chosen colour. With the apply flag
// (Shift held) only the text changes; without it a colour given to a
// caret or a whole text, or to selected objects, also becomes the
// default of new texts of their kind. False when nothing was applied or
// there is no sketch.
bool ChooseTextColorCommand(Sketch* sketch, int32_t applyFlag);

}  // namespace vel
