#pragma once
// The engine's view of a drawing context. The render library implements it
// over its painter; the engine only asks for the few things the layer
// painter needs, and hands the context on to the class draw slots.
#include <cstdint>

#include "engine/base/geometry_types.h"

namespace vel {

// Print and export parameters; only the render library looks inside.
struct OutputRecord;
struct Sketch;

// Contexts of these kinds draw to the screen or an offscreen bitmap and keep
// the trace and overlay layer buffers; printers and exports do not.
inline constexpr int32_t kDrawingModeWithLayers = 3;

// The two forms of a context that SetMode switches between.
inline constexpr int32_t kDrawFormDevice = 0;
inline constexpr int32_t kDrawFormVector = 1;

// Layer buffer levels handed to CompositeLayers.
inline constexpr int32_t kCompositeBelowLayers = 0;
inline constexpr int32_t kCompositeUpToTop = 1;

struct DrawContext {
  virtual ~DrawContext() = default;

  // The kind of target; below kDrawingModeWithLayers it keeps layer buffers.
  virtual int32_t DrawingMode() const = 0;
  // Draws the pending layer buffers (trace and overlay pixels) of level 0,
  // or of every level up to 1, into the context.
  virtual void CompositeLayers(int32_t level) = 0;
  // Switches between the device form and the vector form of the context
  // and answers the form in force before.
  virtual int32_t SetMode(int32_t mode) = 0;
  // Prepares (on = 1) the context for the selected look of a layer's objects.
  virtual void BeginSelectionDrawing(int32_t on) = 0;
  // Saves and restores the device state (pens, brushes, clip).
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // Clip group of one object while the selection is painted as a picture.
  virtual void BeginClipGroup(const ShortRect& rect) = 0;
  virtual void EndClipGroup() = 0;
  // Redirects drawing into the trace buffer of a layer; false when the
  // context has none (the caller then draws nothing).
  virtual bool BeginTraceDrawing(int32_t layer) = 0;
  virtual void EndTraceDrawing() = 0;
  // Draws a band of still objects that a split repaint keeps (paint_split.h)
  // over the area being painted; band 0 replaces the area's pixels, later
  // bands go over them. Contexts without bands draw nothing.
  virtual void CompositeBand(int32_t /*band*/) {}

  // Text colour override of the calculator's token row: red + 1, green + 1,
  // blue + 1; all zero means the text keeps its own colour.
  uint16_t textColorOverride[3] = {0, 0, 0};

  // The sketch whose objects the context draws; the draw slots read parents
  // and heap blocks through it. Whoever makes a context sets it.
  Sketch* sketch = nullptr;
};

}  // namespace vel
