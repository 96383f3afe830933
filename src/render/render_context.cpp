/*
 * Keeps a context's current surface, borrowed device context and mode in step while draw routines
 * move between the device and vector forms. AttachSurface derives hdc and mode from the surface;
 * SetDrawingMode then changes them by borrowing or returning the device context of the surface's
 * graphics. BeginHdcDrawing and EndHdcDrawing save modes on one stack shared by all contexts, so
 * their calls must pair in last-in, first-out order. HdcModeGuard keeps its saved mode in itself
 * instead.
 */
#include "render/render_context.h"

#include <QGuiApplication>
#include <vector>

#include "render/group_comments.h"

namespace vel {
namespace {

std::vector<int32_t>& ModeStack() {
  static std::vector<int32_t> stack;
  return stack;
}

// Painting works once the application object exists (StartGdiplus).
bool g_graphicsStarted = false;

}  // namespace

RenderContext::RenderContext() {
  SetColorScheme(DeviceColorScheme());
}

RenderContext::~RenderContext() {
  // Surfaces hold lent device contexts of graphics they may not own; free
  // them before the graphics go.
  surface = nullptr;
  measureSurface.reset();
  textTempSurface.reset();
  hdcTempSurface.reset();
  for (OverlaySlot& slot : overlays) slot.surface.reset();
  mainSurface.reset();
  ownedSurface.reset();
}

void RenderContext::SetColorScheme(const ColorScheme& scheme) {
  background = scheme.background;
  ink = scheme.ink;
  markColour = scheme.markColour;
  highlight = scheme.highlight;
  highlightOnBackground = scheme.highlightOnBackground;
}

void RenderContext::AttachSurface(DrawSurface* s) {
  surface = s;
  if (s == nullptr) {
    hdc = nullptr;
    mode = kModeNoSurface;
  } else if (s->lentDc != nullptr) {
    hdc = s->lentDc;
    mode = kModeDevice;
  } else {
    hdc = nullptr;
    mode = kModeVector;
  }
}

void RenderContext::AttachGraphics(Graphics* graphics) {
  ownedSurface = DrawSurface::CreateForGraphics(graphics, false);
  AttachSurface(ownedSurface.get());
  nextOverlay = 0;
}

// The mode before is returned whether or not the switch happens. With no surface, no graphics or
// no device context to borrow, the context stays as it was, so a caller that must know tests mode
// afterwards.
int32_t RenderContext::SetDrawingMode(int32_t newMode) {
  const int32_t previous = mode;
  if (newMode == mode) return previous;
  if (surface == nullptr || surface->graphics == nullptr) return previous;
  if (newMode == kModeDevice) {
    DeviceContext* dc = surface->graphics->GetDC();
    if (dc == nullptr) return previous;
    surface->lentDc = dc;
    hdc = dc;
    mode = kModeDevice;
  } else {
    // The device context goes back to its graphics before the pointers to it are cleared;
    // afterwards nothing here could name it.
    if (surface->lentDc != nullptr) surface->graphics->ReleaseDC(surface->lentDc);
    surface->lentDc = nullptr;
    hdc = nullptr;
    mode = newMode;
  }
  return previous;
}

// Detaches the context first when it is drawing on this surface, so surface and hdc never outlive
// what they point to.
void RenderContext::DropSurface(std::unique_ptr<DrawSurface>* owned) {
  if (*owned && surface == owned->get()) {
    surface = nullptr;
    hdc = nullptr;
    mode = kModeNoSurface;
  }
  owned->reset();
}

void RenderContext::BeginHdcDrawing() {
  if (mode == kModeNoSurface) {
    hdcTempSurface = DrawSurface::CreateForDc(windowDc);
    AttachSurface(hdcTempSurface.get());
    // Mode 0 on the stack marks a temporary surface for EndHdcDrawing to remove, rather than a
    // mode to switch back to.
    ModeStack().push_back(kModeNoSurface);
    SetDrawingMode(kModeDevice);
  } else if (mode == kModeVector) {
    ModeStack().push_back(kModeVector);
    SetDrawingMode(kModeDevice);
  } else {
    // Already in device form: the mode is pushed all the same, so that the matching EndHdcDrawing
    // has its own entry to pop.
    ModeStack().push_back(mode);
  }
}

void RenderContext::EndHdcDrawing() {
  if (ModeStack().empty()) return;
  const int32_t popped = ModeStack().back();
  ModeStack().pop_back();
  if (popped != kModeNoSurface) {
    SetDrawingMode(popped);
    return;
  }
  DropSurface(&hdcTempSurface);
  // Cleared even when another surface was attached since BeginHdcDrawing, so the context returns
  // to the mode 0 it started in.
  surface = nullptr;
  hdc = nullptr;
  mode = kModeNoSurface;
}

int32_t DrawModeStackDepth() {
  return static_cast<int32_t>(ModeStack().size());
}

HdcModeGuard::HdcModeGuard(RenderContext* context)
    : context_(context), previous_(context ? context->mode : 0) {
  // previous_ was read before this switch. Without a surface the switch does nothing, and the
  // destructor's restore then finds the mode unchanged.
  if (context_ != nullptr && context_->mode != kModeDevice) context_->SetDrawingMode(kModeDevice);
}

HdcModeGuard::~HdcModeGuard() {
  if (context_ != nullptr) context_->SetDrawingMode(previous_);
}

void InitDrawContext(RenderContext* context, DeviceContext* dc) {
  if (context == nullptr) return;
  context->surface = nullptr;
  context->ownedSurface.reset();
  context->hdc = nullptr;
  context->mode = kModeNoSurface;
  context->window = nullptr;
  context->windowDc = nullptr;
  context->bufferDc = nullptr;
  context->nextOverlay = 0;
  context->scrollX = context->scrollY = 0;
  context->clipRect = context->bufferRect = context->paintRect = ShortRect{0, 0, 0, 0};
  context->traceFade = 0;
  context->pointStride = context->pointCountdown = context->pointsDrawn = 0;
  context->savedBkMode = 0;
  context->SetColorScheme(DeviceColorScheme());
  // A null device context is allowed and leaves the context fully reset, in mode 0.
  if (dc == nullptr) return;
  auto graphics = std::make_unique<Graphics>(dc);
  context->ownedSurface = DrawSurface::CreateForGraphics(std::move(graphics));
  context->AttachSurface(context->ownedSurface.get());
  context->nextOverlay = 0;
  context->SetDrawingMode(kModeDevice);
}

void FreeDrawContextSurface(RenderContext* context) {
  if (context == nullptr) return;
  // Going through vector form returns the lent device context while the surface and its graphics
  // still exist.
  if (context->mode == kModeDevice) context->SetDrawingMode(kModeVector);
  context->surface = nullptr;
  context->hdc = nullptr;
  context->mode = kModeNoSurface;
  context->ownedSurface.reset();
}

bool StartGdiplus() {
  // Call this after the application object is built; GdiplusRunning repeats this answer and does
  // not look again.
  g_graphicsStarted = QGuiApplication::instance() != nullptr;
  return g_graphicsStarted;
}

bool GdiplusRunning() {
  return g_graphicsStarted;
}

// --- what the engine asks of a context ---

int32_t RenderContext::DrawingMode() const {
  const bool keepsLayers = target == TargetKind::kWindow || target == TargetKind::kBitmap;
  return keepsLayers ? mode : kDrawingModeWithLayers;
}

void RenderContext::CompositeLayers(int32_t level) {
  CompositeSlots(level == kCompositeBelowLayers ? 0 : 1);
}

int32_t RenderContext::SetMode(int32_t form) {
  const int32_t previous = SetDrawingMode(form == kDrawFormVector ? kModeVector : kModeDevice);
  // Mode 0 is also reported as the device form, since the engine's answer has only two values.
  return previous == kModeVector ? kDrawFormVector : kDrawFormDevice;
}

void RenderContext::BeginSelectionDrawing(int32_t on) {
  selectionDrawing = on != 0;
}

void RenderContext::SaveState() {
  // Without a device context a 0 is pushed as a placeholder, which RestoreState pops and ignores,
  // so nested pairs stay matched.
  saveIndices_.push_back(hdc != nullptr ? hdc->SaveDC() : 0);
}

void RenderContext::RestoreState() {
  if (saveIndices_.empty()) return;
  const int32_t index = saveIndices_.back();
  saveIndices_.pop_back();
  if (index > 0 && hdc != nullptr) hdc->RestoreDC(index);
}

void RenderContext::BeginClipGroup(const ShortRect& rect) {
  BeginObjectGroupComment(this, rect);
}

void RenderContext::EndClipGroup() {
  EndObjectGroupComment(this);
}

}  // namespace vel
