#pragma once
// The Value page's row: a value's precision and which name it shows (its
// own, none, or the label typed on the Label page), and for a parameter
// its value, unit kind and entry box.
#include "properties/page_rows.h"

namespace vel {

struct GObj;
struct Sketch;

inline constexpr int32_t kValueFieldPrecision = 0;
inline constexpr int32_t kValueFieldDisplay = 1;
inline constexpr int32_t kValueFieldParameter = 2;
inline constexpr int32_t kValueFieldUnitKind = 3;
inline constexpr int32_t kValueFieldEditBox = 4;

// A parameter's unit kind: 0 a plain number, 1 an angle, 2 a distance.
int32_t ParameterUnitKind(const GObj* parameter);

// The radio index that shows a display mode (the user's label on the
// third button, the custom name parked past the buttons) and back.
int32_t DisplayModeButton(int32_t mode);
int32_t DisplayModeOfButton(int32_t index);

PropertyPageRow ValuePageRow();

}  // namespace vel
