/*
 * Renders a grid of coloured quadrilaterals through OpenGL into an offscreen framebuffer and
 * copies the result back into an image. One process-wide state holds the context, surface and
 * framebuffer, which are kept between frames. A frame runs BeginFrame, DrawCellMesh, ReadBack,
 * EndFrame: BeginFrame leaves the context current, the next two do nothing useful without it, and
 * EndFrame lets it go. The acceleration preference is stored separately, and the frame methods do
 * not consult it.
 */
#include "render/gl_back_buffer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <memory>

#include "constructions/transformed_picture.h"

namespace vel {
namespace {

struct GlState {
  int32_t available = 0;  // 0 untried, -1 unavailable, 1 available
  // Declared before the context so that member destruction, which runs in reverse, drops the
  // framebuffer first, then the context, then the surface.
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
  ShortRect frame;
};

GlState& State() {
  static GlState state;
  return state;
}

int32_t& Preference() {
  static int32_t preference = kAccelerationNone;
  return preference;
}

// Builds into locals and hands them to the state only after every check has passed, so a failure
// leaves the state without a context.
bool MakeContext(GlState* s) {
  if (QGuiApplication::instance() == nullptr) return false;
  auto context = std::make_unique<QOpenGLContext>();
  if (!context->create()) return false;
  auto surface = std::make_unique<QOffscreenSurface>();
  surface->setFormat(context->format());
  surface->create();
  if (!surface->isValid() || !context->makeCurrent(surface.get())) return false;
  // This query needs a current context, hence the makeCurrent just before it.
  const bool fbo = QOpenGLFramebufferObject::hasOpenGLFramebufferObjects();
  context->doneCurrent();
  if (!fbo) return false;
  s->context = std::move(context);
  s->surface = std::move(surface);
  // The context and surface must go before the application does.
  qAddPostRoutine(&GlBackBuffer::Destroy);
  return true;
}

}  // namespace

int32_t AccelerationPreference() {
  return Preference();
}

void SetAccelerationPreference(int32_t preference) {
  // Any acceleration asked for is OpenGL, the only one there is.
  Preference() = preference == kAccelerationNone ? kAccelerationNone : kAccelerationOpenGL;
}

bool Direct3DAvailable() {
  return false;
}

bool GlBackBuffer::Available() {
  GlState& s = State();
  if (s.available == 0) s.available = MakeContext(&s) ? 1 : -1;
  return s.available == 1;
}

bool GlBackBuffer::BeginFrame(const ShortRect& rect) {
  // The empty test comes first so that an empty rectangle does not trigger the making of a
  // context.
  if (rect.IsEmpty() || !Available()) return false;
  GlState& s = State();
  if (!s.context->makeCurrent(s.surface.get())) return false;
  const QSize size(rect.right - rect.left, rect.bottom - rect.top);
  if (size.isEmpty()) {
    s.context->doneCurrent();
    return false;
  }
  if (s.framebuffer == nullptr || s.framebuffer->size() != size) {
    // The old framebuffer goes while its context is current, and before the new one is allocated.
    // If the new one fails, the pointer stays null and the next frame tries again.
    s.framebuffer.reset();
    auto fbo =
        std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment);
    if (!fbo->isValid()) {
      s.context->doneCurrent();
      return false;
    }
    s.framebuffer = std::move(fbo);
  }
  if (!s.framebuffer->bind()) {
    s.context->doneCurrent();
    return false;
  }
  s.frame = rect;
  QOpenGLFunctions* gl = s.context->functions();
  // Binding a framebuffer leaves the viewport alone, so it is set for each frame.
  gl->glViewport(0, 0, size.width(), size.height());
  return true;
}

void GlBackBuffer::DrawCellMesh(const PictureCell* cells, int32_t columns, int32_t rows) {
  GlState& s = State();
  if (s.framebuffer == nullptr || QOpenGLContext::currentContext() != s.context.get()) return;
  QOpenGLFunctions* gl = s.context->functions();
  gl->glClearColor(0, 0, 0, 0);
  // Cleared before the arguments are checked, so an empty mesh still reads back as a transparent
  // frame and not as the previous one.
  gl->glClear(GL_COLOR_BUFFER_BIT);
  if (cells == nullptr || columns < 1 || rows < 1) return;
  QOpenGLPaintDevice device(s.framebuffer->size());
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  // Cells share the rectangle's coordinates: with left at 10, a corner at x 12 lands in
  // framebuffer column 2.
  painter.translate(-s.frame.left, -s.frame.top);
  QPolygonF quad(4);
  // The product is taken in 64 bits, as 70000 by 70000 cells would overflow 32.
  for (int64_t i = 0, n = int64_t{columns} * rows; i < n; ++i) {
    const PictureCell& cell = cells[i];
    if (cell.valid == 0) continue;
    for (int k = 0; k < 4; ++k) quad[k] = QPointF(cell.corners[k].x, cell.corners[k].y);
    painter.setBrush(QColor::fromRgba(cell.colour));
    painter.drawPolygon(quad);
  }
  painter.end();
}

QImage GlBackBuffer::ReadBack() {
  GlState& s = State();
  if (s.framebuffer == nullptr || QOpenGLContext::currentContext() != s.context.get()) return {};
  const QSize size = s.framebuffer->size();
  // Bound again so that the read takes this framebuffer whatever the painting left bound.
  s.framebuffer->bind();
  QOpenGLFunctions* gl = s.context->functions();
  gl->glFlush();
  // The buffer holds premultiplied colours (blending ONE, ONE_MINUS_SRC_ALPHA);
  // they are read as such, so translucent cells keep their brightness.
  QImage image(size, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return {};
  // Four bytes per pixel make each row a multiple of 4, which matches QImage's 32-bit aligned scan
  // lines, so the rows can be read straight into its buffer.
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  // GL rows come bottom-up.
  return image.mirrored(false, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void GlBackBuffer::EndFrame() {
  GlState& s = State();
  if (s.context == nullptr) return;
  // Releasing needs the context, so it comes before doneCurrent.
  if (s.framebuffer != nullptr) s.framebuffer->release();
  if (QOpenGLContext::currentContext() == s.context.get()) s.context->doneCurrent();
}

void GlBackBuffer::Destroy() {
  GlState& s = State();
  if (s.context != nullptr && s.surface != nullptr && s.context->makeCurrent(s.surface.get())) {
    // GL objects can be deleted only with their context current. The reset further down handles a
    // context that could not be made current.
    s.framebuffer.reset();
    s.context->doneCurrent();
  }
  s.framebuffer.reset();
  s.context.reset();
  s.surface.reset();
  // Back to untried, so a later call to Available makes a new context.
  s.available = 0;
}

}  // namespace vel
