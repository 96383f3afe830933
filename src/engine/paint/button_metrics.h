#pragma once
// The pixel sizes of action buttons: the bevels and strip their drawing
// uses and the margins of their face layout. Process-wide; screen values
// unless a scaled output has set others for the moment.
#include <cstdint>

namespace vel {

struct ButtonMetrics {
  int32_t bevel = 1;         // light bevel pen; the face is inset by it
  int32_t shadow = 2;        // dark bevel pen
  int32_t strip = 5;         // coloured strip at the left, bevel excluded
  int32_t labelInsetY = 1;   // label below the top edge
  int32_t labelInsetX = 3;   // label right of the strip and the shadow
  int32_t labelOffsetY = 0;  // more room below the top edge
  int32_t faceExtra = 1;     // added to the face's width and height
  int32_t rightMargin = 1;   // face to the right edge of the screen rectangle
  int32_t bottomMargin = 1;  // face to the bottom edge
};

ButtonMetrics& CurrentButtonMetrics();
// The screen metrics multiplied by the scale, each rounded half up.
ButtonMetrics ScaledButtonMetrics(double scale);

}  // namespace vel
