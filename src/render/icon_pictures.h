#pragma once
// The program's icon pictures, by index: 0 "rdb_sketch", 1 "rdb_doc",
// 2 "rdb_folder", 3 "param_flick_up", 4 "param_flick_down". Each is made
// once on first use, interned in the picture store and kept there until
// ReleaseIconPictures (engine shut-down).
#include <cstdint>

namespace vel {

struct DrawContext;
struct PictureImage;

inline constexpr int32_t kIconPictureCount = 5;
inline constexpr int32_t kIconParamFlickUp = 3;
inline constexpr int32_t kIconParamFlickDown = 4;

// The stored picture, or null for an index out of range or without a store.
const PictureImage* GetIconPicture(int32_t index);
// The icon's name, or null out of range.
const char* GetIconName(int32_t index);
void ReleaseIconPictures();

// Draws the picture unscaled with its top-left corner at (x, y), its alpha
// multiplied by the opacity; nothing without a picture or a drawing surface.
void DrawIconPicture(DrawContext* dc, int32_t index, int32_t x, int32_t y, double opacity);

}  // namespace vel
