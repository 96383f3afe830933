/*
 * Lends out a render context with a temporary drawing surface and takes it back.
 * AcquireDrawContext attaches the surface and remembers the context in g_borrowed;
 * ReleaseDrawContext detaches and frees it. There is one such slot, so each loan must be returned
 * before the next.
 */
#include "render/measuring_context.h"

#include <QImage>

#include "render/render_ports.h"

namespace vel {
namespace {

RenderContext* g_borrowed = nullptr;

QImage& DesktopImage() {
  // A small surface at screen resolution stands in for the desktop. It
  // lives as long as the process: its painter may still be active at exit.
  static QImage* image = [] {
    auto* img = new QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    img->fill(0);
    return img;
  }();
  return *image;
}

}  // namespace

RenderContext* DesktopMeasuringContext() {
  static RenderContext* context = [] {
    auto* c = new RenderContext();
    c->SetColorScheme(ColorScheme{});
    return c;
  }();
  return context;
}

DeviceContext* DesktopDeviceContext() {
  static DeviceContext* dc = new DeviceContext(&DesktopImage());
  return dc;
}

RenderContext* AcquireDrawContext(RenderContext* context) {
  if (context != nullptr) return context;
  RenderContext* chosen = nullptr;
  DeviceContext* dc = nullptr;
  RenderContext* view = TheRenderPorts().Host().ActiveViewContext();
  // A view that already has a surface is in use, and attaching another would displace it.
  if (view != nullptr && view->windowDc != nullptr && view->surface == nullptr) {
    chosen = view;
    dc = view->windowDc;
  } else {
    chosen = DesktopMeasuringContext();
    dc = DesktopDeviceContext();
  }
  chosen->measureSurface = DrawSurface::CreateForDc(dc);
  chosen->AttachSurface(chosen->measureSurface.get());
  g_borrowed = chosen;
  return chosen;
}

void ReleaseDrawContext(RenderContext* context) {
  // The remembered context wins over the argument, so the caller need not know which one was
  // chosen.
  RenderContext* borrowed = g_borrowed != nullptr ? g_borrowed : context;
  if (borrowed == nullptr || !borrowed->measureSurface) return;
  // Detached before the reset, or the context would keep a pointer to a freed surface.
  if (borrowed->surface == borrowed->measureSurface.get()) borrowed->AttachSurface(nullptr);
  borrowed->measureSurface.reset();
  g_borrowed = nullptr;
}

}  // namespace vel
