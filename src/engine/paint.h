#pragma once
// The layer painter: walks the twelve layer rings of the current sketch and
// calls each class's draw slots for the objects that meet the damaged area.
#include <array>
#include <cstdint>

#include "engine/gobj.h"
#include "engine/short_rect.h"

namespace vel {

struct DrawContext;
struct OutputRecord;

enum PaintMode : int32_t {
  kPaintScreen = 0,     // the views
  kPaintOutput = 1,     // print and export, through DrawScaled
  kPaintSelection = 2,  // the selection alone, as a picture
};

// How a layer shows its selected objects: 0 the selected look below the
// layer's objects, 1 above them, 2 instead of the plain drawing.
inline constexpr std::array<int32_t, 12> kLayerPaintModes = {2, 1, 1, 2, 0, 0, 0, 2, 1, 1, 0, 0};

// Paints the current sketch. An empty rectangle paints nothing, except in
// kPaintSelection where it stands for no clipping at all.
void PaintSketch(DrawContext* dc, const ShortRect* rect, int32_t mode, OutputRecord* output);
// The selection as a picture, over the whole canvas.
void PaintSelectionPicture(DrawContext* dc, OutputRecord* output = nullptr);
// The selected look of a layer's selected objects that meet the area.
void DrawLayerSelections(int32_t layer, DrawContext* dc, const ShortRect* rect);
// Draws a moving traced object into its layer's trace buffer.
void DrawTrace(GObj* obj, DrawContext* dc, int32_t layer);

}  // namespace vel
