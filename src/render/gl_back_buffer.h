#pragma once
// The accelerated back buffer of transformed pictures: the cells are
// rendered by OpenGL into a framebuffer object behind an offscreen surface
// and read back into an image that is drawn like any picture. Direct3D does
// not exist here. When no context can be made (no GL driver, no display
// connection) the buffer answers unavailable once and for all, and callers
// fill the cells themselves. UI thread only.
#include <QImage>
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

struct PictureCell;

// The acceleration preference: 0 none, 1 Direct3D (unavailable here), 2 OpenGL.
inline constexpr int32_t kAccelerationNone = 0;
inline constexpr int32_t kAccelerationDirect3D = 1;
inline constexpr int32_t kAccelerationOpenGL = 2;
int32_t AccelerationPreference();
void SetAccelerationPreference(int32_t preference);
// Direct3D never is.
bool Direct3DAvailable();

class GlBackBuffer {
 public:
  // Makes the context on first call; the answer is kept for the process.
  static bool Available();
  // Readies a framebuffer of the rectangle's size (remade when the size
  // changes) with the rectangle as its projection; false when none can be
  // made.
  static bool BeginFrame(const ShortRect& rect);
  // Clears to transparent and fills every valid cell of the columns × rows
  // grid in its colour (premultiplied blending).
  static void DrawCellMesh(const PictureCell* cells, int32_t columns, int32_t rows);
  // The frame as premultiplied ARGB, top row first; a null image on failure.
  static QImage ReadBack();
  // Leaves no context current.
  static void EndFrame();
  // Frees the framebuffer, the context and the surface.
  static void Destroy();
};

}  // namespace vel
