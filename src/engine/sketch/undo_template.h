#pragma once
// A minimal fill of "^A".."^Z" placeholders from ready field texts, enough
// for the Undo and Redo item texts. The string-template formatter of the
// values library (typed parameter records, genus forms, sub-indexes)
// replaces it through UndoHooks::fillTemplate. Its fitting rules are kept:
// a field is written only when it still fits together with the rest of the
// template, fields are cut to 255 characters, and a letter beyond the given
// fields reads "<?>".
#include <cstdint>

namespace vel {

inline constexpr int32_t kTemplateFieldLimit = 255;

// The filled text's length; out always terminated when capacity > 0.
int32_t FillTemplateFields(char16_t* out, int32_t capacity, const char16_t* templateText,
                           const char16_t* const* fields, int32_t count);

}  // namespace vel
