#pragma once
// The layer painter: walks the twelve layer rings of a sketch and
// calls each class's draw slots for the objects that meet the damaged area.
#include <array>
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct DrawContext;
struct OutputRecord;
class PaintSplit;

enum PaintMode : int32_t {
  kPaintScreen = 0,     // the views
  kPaintOutput = 1,     // print and export, through DrawScaled
  kPaintSelection = 2,  // the selection alone, as a picture
};

// How a layer shows its selected objects: 0 the selected look below the
// layer's objects, 1 above them, 2 instead of the plain drawing.
inline constexpr std::array<int32_t, 12> kLayerPaintModes = {2, 1, 1, 2, 0, 0, 0, 2, 1, 1, 0, 0};

// Paints the sketch. An empty rectangle paints nothing, except in
// kPaintSelection where it stands for no clipping at all.
void PaintSketch(Sketch& sketch, DrawContext* dc, const ShortRect* rect, int32_t mode,
                 OutputRecord* output);
// The selection as a picture, over the whole canvas.
void PaintSelectionPicture(Sketch& sketch, DrawContext* dc, OutputRecord* output = nullptr);
// The selected look of a layer's selected objects that meet the area.
void DrawLayerSelections(Sketch& sketch, int32_t layer, DrawContext* dc, const ShortRect* rect);
// Draws a moving traced object of the sketch into its layer's trace buffer.
void DrawTrace(Sketch& sketch, GObj* obj, DrawContext* dc, int32_t layer);

// --- split repaints (paint_split.h) ---
// The still objects of one band of the split, as PaintSketch would draw
// them (screen mode); no trace buffers, overlays or extent.
void PaintSketchBand(Sketch& sketch, DrawContext* dc, const ShortRect* rect,
                     const PaintSplit& split, int32_t band);
// What the split draws live, with every band composited at its place
// (DrawContext::CompositeBand); otherwise as PaintSketch in screen mode.
// The context must hold no pending trace buffers.
void PaintSketchLive(Sketch& sketch, DrawContext* dc, const ShortRect* rect,
                     const PaintSplit& split);

// --- screen paints in pieces ---
// Where a screen paint done in pieces has got to. Each piece paints on
// from there; the pieces together draw what one PaintSketch call draws,
// provided nothing changes between them.
struct PaintProgress {
  ShortRect requested;
  int32_t layer = 0;
  uint32_t ringIndex = 0;  // of the next object of the layer's ring
  ObjRef next = kNoObject;
  bool started = false;
  bool anySelected = false;
  ObjRef drawnLast[2] = {kNoObject, kNoObject};
  uint32_t drawnLastIndex[2] = {0, 0};
  int32_t drawnLastCount = 0;
  ShortRect extent;
  bool done = true;
};
// Starts a paint of the rectangle in pieces (nothing for an empty one).
void BeginPaintInPieces(Sketch& sketch, PaintProgress* progress, const ShortRect* rect);
// Paints on until the engine clock reaches the deadline (0: no deadline)
// and answers whether the paint is complete. Screen mode only; the context
// must hold no pending trace buffers.
bool PaintNextPiece(Sketch& sketch, DrawContext* dc, PaintProgress* progress, int64_t deadline);

}  // namespace vel
