#pragma once
// The texts of the Undo and Redo menu items: the item's template filled
// with the name of the step, a second name and the genus of its objects.
#include <array>
#include <cstdint>

#include "engine/base/string_list.h"

namespace vel {

struct Sketch;

inline constexpr int32_t kUndoMenuItem = 69;  // any other value: the Redo item
inline constexpr int32_t kUndoMenuTextLimit = 255;

// The names of the steps by name id: the texts the string catalogue serves
// as StringList::UndoStep.
inline constexpr int32_t kUndoStepNameCount = 34;
extern const std::array<const char16_t*, kUndoStepNameCount> kUndoStepNames;

// Fills the template ("^A" name, "^B" second name, "^C" genus) for the step
// the item would undo or redo in the sketch; the fields are empty when
// there is none (or no sketch). A step named by its callback is asked
// through the routine that also undoes it, so the sketch is not const.
// The result is cut to 255 characters; returns its length.
int32_t GetUndoMenuText(Sketch* sketch, char16_t* out, int32_t capacity, int32_t which,
                        const char16_t* templateText);

}  // namespace vel
