#pragma once
// The drawing context every draw routine receives. It binds a target (a
// window, an offscreen bitmap, a printer or a picture) to two forms at
// once: the device form (pixel-aligned, through a DeviceContext) and the
// vector form (antialiased, through a Graphics). mode says which is live:
// 0 no surface, 1 device form (hdc set), 2 vector form. Every routine that
// draws switches to the form it needs and restores the mode it found.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/paint/draw_context.h"
#include "engine/sketch/gobj.h"
#include "render/colors.h"
#include "render/device_context.h"
#include "render/draw_surface.h"
#include "render/layer_buffer.h"

namespace vel {

inline constexpr int32_t kModeNoSurface = 0;
inline constexpr int32_t kModeDevice = 1;
inline constexpr int32_t kModeVector = 2;

// What the context draws to; windows and bitmaps keep layer buffers.
enum class TargetKind : int32_t { kWindow = 0, kBitmap = 1, kPrinter = 3, kPicture = 4 };

class BandCache;

inline constexpr int32_t kOverlaySlots = 3;
inline constexpr int32_t kTraceFadeStart = 40;

class RenderContext : public DrawContext {
 public:
  RenderContext();
  ~RenderContext() override;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // --- record ---
  void* window = nullptr;  // the served view; null for a bare device
  TargetKind target = TargetKind::kBitmap;
  int32_t mode = kModeNoSurface;
  DeviceContext* hdc = nullptr;
  DrawSurface* surface = nullptr;
  DeviceContext* windowDc = nullptr;
  DeviceContext* bufferDc = nullptr;
  struct OverlaySlot {
    LayerBuffer* buffer = nullptr;
    std::unique_ptr<DrawSurface> surface;
  };
  std::array<OverlaySlot, kOverlaySlots> overlays;
  int32_t nextOverlay = 0;
  std::unique_ptr<DrawSurface> mainSurface;
  int16_t scrollX = 0;
  int16_t scrollY = 0;
  // Device rectangles start as zeros, not as the empty value: nothing is
  // painted until a paint sets them.
  ShortRect clipRect{0, 0, 0, 0};
  ShortRect bufferRect{0, 0, 0, 0};
  ShortRect paintRect{0, 0, 0, 0};
  // While a paint of the main surface is clipped to its area (logical
  // coordinates), draw routines skip what cannot reach it; traces drawn
  // meanwhile are drawn whole.
  bool culling = false;
  ShortRect cullRect{0, 0, 0, 0};
  // BeginPaint fills the area with the background unless told not to (a
  // band of still objects starts clear).
  bool fillBackground = true;
  // The bands a split repaint composites (band_cache.h), or null.
  const BandCache* bands = nullptr;
  ColorRef background = 0;
  ColorRef ink = 0;
  ColorRef markColour = 0;
  ColorRef highlight = 0;
  ColorRef highlightOnBackground = 0;
  int32_t traceFade = 0;
  int32_t pointStride = 0;
  int32_t pointCountdown = 0;
  int32_t pointsDrawn = 0;
  int32_t savedBkMode = 0;

  void SetColorScheme(const ColorScheme& scheme);
  // The current surface's graphics, or null.
  Graphics* CurrentGraphics() const { return surface ? surface->graphics : nullptr; }

  // --- surfaces and forms ---
  // Makes the surface current: mode 1 when it has a lent device context,
  // else 2; null leaves the context in mode 0.
  void AttachSurface(DrawSurface* s);
  // A surface over a graphics owned elsewhere, made current (mode 2).
  void AttachGraphics(Graphics* graphics);
  // Switches to mode 1 (device) or 2 (vector) and answers the mode before.
  int32_t SetDrawingMode(int32_t newMode);
  // Device form whatever the context holds; paired with EndHdcDrawing.
  void BeginHdcDrawing();
  void EndHdcDrawing();

  // --- paint bracket ---
  // area: logical rectangle to fill (null: the whole bufferRect); clip: in
  // device pixels (null: none).
  void BeginPaint(const ShortRect* area, const ShortRect* clip);
  // Whether a stroke reaching halfWidth beyond the segment, or beyond the
  // circle of the radius, or a disc, can meet the area being painted.
  bool SegmentMayShow(QPointF a, QPointF b, double halfWidth) const;
  bool RingMayShow(QPointF centre, double radius, double halfWidth) const;
  bool DiscMayShow(QPointF centre, double radius) const;
  void EndPaint();
  void CompositeBeforeLayer(int32_t layer, bool tracesExist);
  // Composites the overlay slots from nextOverlay up to last, once each.
  void CompositeSlots(int32_t last);
  // Fills the paint rectangle with the background in the device form.
  void FillBackground();

  // --- traces ---
  // Draws the object in its trace look into the overlay of its paint layer;
  // rect is clipped in place to the buffer's area for the caller.
  void RenderTraceIntoOverlay(GObj* obj, int32_t layer, ShortRect* rect);
  void ClearOverlays();

  // --- what the engine asks of a context ---
  int32_t DrawingMode() const override;
  void CompositeLayers(int32_t level) override;
  int32_t SetMode(int32_t form) override;
  void BeginSelectionDrawing(int32_t on) override;
  void SaveState() override;
  void RestoreState() override;
  void BeginClipGroup(const ShortRect& rect) override;
  void EndClipGroup() override;
  bool BeginTraceDrawing(int32_t layer) override;
  void EndTraceDrawing() override;
  void CompositeBand(int32_t band) override;

  bool selectionDrawing = false;

  // Owned temporary surfaces (contexts on bare devices, device drawing
  // without a surface, text passes and measuring).
  std::unique_ptr<DrawSurface> ownedSurface;
  std::unique_ptr<DrawSurface> hdcTempSurface;
  std::unique_ptr<DrawSurface> textTempSurface;
  std::unique_ptr<DrawSurface> measureSurface;

 private:
  // Chooses the overlay slot of a paint layer: 0 for layer 1, else 1,
  // falling back to a lower slot with a surface; -1 when none has one.
  int32_t TraceSlotFor(int32_t layer);
  void DropSurface(std::unique_ptr<DrawSurface>* owned);

  struct TraceSwap {
    bool active = false;
    DrawSurface* previous = nullptr;
    int32_t previousMode = 0;
    DeviceContext* previousHdc = nullptr;
    int32_t slot = -1;
  };
  TraceSwap trace_;
  std::vector<int32_t> saveIndices_;
};

// The form-restoring guard: enters the device form and puts the previous
// mode back when it goes.
class HdcModeGuard {
 public:
  explicit HdcModeGuard(RenderContext* context);
  ~HdcModeGuard();
  HdcModeGuard(const HdcModeGuard&) = delete;
  HdcModeGuard& operator=(const HdcModeGuard&) = delete;

 private:
  RenderContext* context_;
  int32_t previous_;
};

// A context on a bare device context: device colours, a surface of its own
// over the device context, left in mode 1.
void InitDrawContext(RenderContext* context, DeviceContext* dc);
void FreeDrawContextSurface(RenderContext* context);

// The process-wide stack of modes saved by BeginHdcDrawing.
int32_t DrawModeStackDepth();

// Whether the vector interface has been started (a Qt GUI application runs).
bool StartGdiplus();
bool GdiplusRunning();

}  // namespace vel
