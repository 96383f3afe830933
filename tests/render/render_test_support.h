#pragma once
// Shared helpers of the render tests: images to draw into and a view-like
// context over an offscreen buffer.
#include <QImage>
#include <memory>

#include "render/device_context.h"
#include "render/layer_buffer.h"
#include "render/render_context.h"

namespace vel::testing {

inline QImage MakeImage(int w, int h, QColor fill = Qt::white) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The unpremultiplied colour of a pixel.
inline QColor Pixel(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

// Pixels neither fully background nor fully ink: the marks of antialiasing.
inline int CountPartialPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 0 && c.red() < 255) ++n;
    }
  }
  return n;
}

// A view context: a window surface and an offscreen buffer, both images.
struct ViewContext {
  QImage window = MakeImage(8, 8);
  QImage buffer;
  std::unique_ptr<DeviceContext> windowDc;
  std::unique_ptr<DeviceContext> bufferDc;
  RenderContext context;

  explicit ViewContext(int w = 100, int h = 100) : buffer(MakeImage(w, h, Qt::black)) {
    windowDc = std::make_unique<DeviceContext>(&window);
    bufferDc = std::make_unique<DeviceContext>(&buffer);
    context.target = TargetKind::kWindow;
    context.windowDc = windowDc.get();
    context.bufferDc = bufferDc.get();
    context.bufferRect = ShortRect::FromEdges(0, 0, w, h);
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
  }
};

}  // namespace vel::testing
