#pragma once
// The pictures of the motion controller bar's buttons, drawn in code at the
// bar's image size: animate (a triangle pointing ahead), stop (a square),
// reverse (two arrows pointing apart) and pause (two bars), each with a
// greyed twin for the disabled button.
#include <QIcon>
#include <QImage>
#include <cstdint>

namespace vel {

inline constexpr int kMotionBarImageWidth = 38;
inline constexpr int kMotionBarImageHeight = 20;
inline constexpr int kMotionBarButtonWidth = 48;
inline constexpr int kMotionBarButtonHeight = 28;

// The picture of a button (command id 1189, 1190, 1191 or 1192); a null
// image for any other id.
QImage MotionBarImage(int32_t commandId, bool enabled);
// Both pictures as the button's icon.
QIcon MotionBarIcon(int32_t commandId);

}  // namespace vel
