/*
 * Paints a sprite holding both looks of the six buttons, builds the window's picture from it, and
 * patches single cells as the mouse presses and releases. sprite_ stays as constructed, surface_
 * is what paintEvent shows, and pressed_ links a press to its release. Composing, patching and hit
 * testing must agree that a button keeps its sprite x and sits at y 6 in the window. Follow takes
 * one sliding step from the present geometry and pointer, so it has to be called repeatedly.
 */
#include "embedding/floating_toolbar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "embedding/host_keys.h"
#include "packaging/hosting/x11_windows.h"

namespace vel {

namespace {

constexpr int kToolbarSpriteWidth = 317;
constexpr int kToolbarSpriteHeight = 148;
constexpr int kToolbarBorderX = 7;
constexpr int kToolbarBorderY = 6;

// A simple glyph for each button, drawn in a cell's 46 x 46 square.
void DrawToolbarGlyph(QPainter& painter, int button, const QRectF& cell) {
  const QPointF c = cell.center();
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  switch (static_cast<ToolbarButton>(button)) {
    case ToolbarButton::kMenu:
      for (int i = -1; i <= 1; ++i)
        painter.drawLine(QPointF(c.x() - 9, c.y() + i * 6), QPointF(c.x() + 9, c.y() + i * 6));
      break;
    case ToolbarButton::kTool:
      painter.drawRect(QRectF(c.x() - 9, c.y() - 9, 8, 8));
      painter.drawRect(QRectF(c.x() + 1, c.y() - 9, 8, 8));
      painter.drawRect(QRectF(c.x() - 9, c.y() + 1, 8, 8));
      painter.drawRect(QRectF(c.x() + 1, c.y() + 1, 8, 8));
      break;
    case ToolbarButton::kFullScreen:
      painter.drawRect(QRectF(c.x() - 10, c.y() - 7, 20, 14));
      break;
    case ToolbarButton::kShow:
      painter.drawEllipse(c, 10, 6);
      painter.setBrush(Qt::white);
      painter.drawEllipse(c, 2.5, 2.5);
      break;
    case ToolbarButton::kNextSlide:
      // y grows downwards, so the middle point at +5 makes this arrow point down, and the next one
      // up.
      painter.drawPolyline(QPolygonF({c + QPointF(-9, -5), c + QPointF(0, 5), c + QPointF(9, -5)}));
      break;
    case ToolbarButton::kPreviousSlide:
      painter.drawPolyline(QPolygonF({c + QPointF(-9, 5), c + QPointF(0, -5), c + QPointF(9, 5)}));
      break;
  }
}

void DrawToolbarButton(QPainter& painter, int button, int top, bool pressed) {
  const QRectF cell(kToolbarCellLeft[button], top, kToolbarCell, kToolbarCell);
  // The inset of 2 keeps the 1.5 pixel outline inside the cell. Cells touch (17 + 46 = 63), so
  // paint outside it would land in the neighbour and be copied along with it by DrawCell.
  const QRectF disc = cell.adjusted(2, 2, -2, -2);
  painter.setPen(QPen(QColor(20, 40, 70), 1.5));
  painter.setBrush(pressed ? QColor(230, 120, 30) : QColor(40, 100, 170));
  painter.drawEllipse(disc);
  DrawToolbarGlyph(painter, button, pressed ? cell.translated(1, 1) : cell);
}

}  // namespace

QImage MakeToolbarSprite() {
  QImage sprite(kToolbarSpriteWidth, kToolbarSpriteHeight, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  QPainter painter(&sprite);
  painter.setRenderHint(QPainter::Antialiasing);
  // The panel: a rounded frame whose edges stretch without changing.
  QPainterPath panel;
  // The half-pixel offset puts the 1 pixel pen on whole pixels, and the radius of 6 keeps the
  // curve within the 7 x 6 corners that are copied unstretched.
  panel.addRoundedRect(QRectF(0.5, 0.5, kToolbarSpriteWidth - 1, kToolbarSpriteHeight - 1), 6, 6);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(QColor(235, 235, 235, 230));
  painter.drawPath(panel);
  for (int button = 0; button < kToolbarButtonCount; ++button) {
    DrawToolbarButton(painter, button, kToolbarNormalRow, false);
    DrawToolbarButton(painter, button, kToolbarPressedRow, true);
  }
  return sprite;
}

QImage ComposeToolbarSurface(const QImage& sprite, int width, int height) {
  QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::transparent);
  const int w = width - 2 * kToolbarBorderX;
  // For 310 x 68 the centre is 296 x 52: sprite rows 16 to 67, ending before the pressed row at
  // 69. Borders and centre fill 64 rows; the last four stay transparent.
  const int h = height - 16;
  if (w <= 0 || h <= 0 || sprite.width() < kToolbarSpriteWidth ||
      sprite.height() < kToolbarSpriteHeight) {
    return surface;
  }
  const int right = kToolbarSpriteWidth - kToolbarBorderX;    // 310
  const int bottom = kToolbarSpriteHeight - kToolbarBorderY;  // 142
  QPainter painter(&surface);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const auto copy = [&](int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    painter.drawImage(QRect(dx, dy, dw, dh), sprite, QRect(sx, sy, sw, sh));
  };
  const int bx = kToolbarBorderX;
  const int by = kToolbarBorderY;
  copy(0, 0, bx, by, 0, 0, bx, by);
  copy(right, 0, bx, by, w + bx, 0, bx, by);
  copy(0, bottom, bx, by, 0, h + by, bx, by);
  copy(right, bottom, bx, by, w + bx, h + by, bx, by);
  copy(bx, 0, 1, by, bx, 0, w, by);
  copy(bx, bottom, 1, by, bx, h + by, w, by);
  copy(0, by, bx, 1, 0, by, bx, h);
  copy(right, by, bx, 1, w + bx, by, bx, h);
  // Sprite x 7 lands on window x 7 and sprite y 16 on y 6, which is why kToolbarCellLeft serves
  // both pictures.
  copy(bx, kToolbarNormalRow, w, h, bx, by, w, h);
  return surface;
}

FloatingToolbar::FloatingToolbar()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      sprite_(MakeToolbarSprite()) {
  setWindowTitle(QStringLiteral("鼠标控制"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // See-through corners only where a compositor blends them (it holds the
  // screen's compositing selection); without one they would show black.
  translucent_ = X11Available() && MarkerHeldByOther("_NET_WM_CM_S0");
  // Qt needs this attribute before the native window is created, so the choice is made once, here.
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kToolbarWidth, kToolbarHeight);
  surface_ = ComposeToolbarSurface(sprite_, kToolbarWidth, kToolbarHeight);
}

int FloatingToolbar::ButtonAt(const QPoint& point) {
  // Ranges are half-open and cover the whole square, not just the disc: x 62 is button 0, x 63 is
  // button 1.
  if (point.y() < kToolbarBorderY || point.y() >= kToolbarBorderY + kToolbarCell) return -1;
  for (int button = 0; button < kToolbarButtonCount; ++button) {
    const int left = kToolbarCellLeft[button];
    if (point.x() >= left && point.x() < left + kToolbarCell) return button;
  }
  return -1;
}

void FloatingToolbar::Follow(bool hostCoversScreen) {
  if (!hostCoversScreen) {
    hide();
    return;
  }
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  if (!placed_) {
    // First shown just above the top edge at the right.
    move(area.left() + area.width() - kToolbarWidth, area.top() - kToolbarHeight);
    placed_ = true;
  }
  const double dpi = screen->logicalDotsPerInchX();
  // PlaceFloatingToolbar takes the screen's left and top as 0, so pointer and window are made
  // relative to the screen and the result is shifted back.
  const QPoint pointer = QCursor::pos(screen) - area.topLeft();
  const QRect frame = geometry().translated(-area.topLeft());
  // At 96 dpi the first call turns top -68 into 3 - 68 = -65; once the pointer reaches the strip,
  // a later call gives -1.
  const ToolbarPlacement placement = PlaceFloatingToolbar(
      {frame.left(), frame.top(), frame.width(), frame.height()}, pointer.x(), pointer.y(),
      area.width(), TwipsToPixels(40, dpi), TwipsToPixels(10, dpi));
  const QPoint target = QPoint(placement.rect.left, placement.rect.top) + area.topLeft();
  if (target != pos()) move(target);
  if (!isVisible()) show();
  // Stay-on-top needs a window manager; without one the full-screen host
  // would cover even the strip. Raising a window already on top is free.
  raise();
}

void FloatingToolbar::DrawCell(int button, bool pressed) {
  const int left = kToolbarCellLeft[button];
  QPainter painter(&surface_);
  // The panel is translucent, so blending would let the cell's old look show through; this mode
  // replaces the pixels, alpha included.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(
      QPoint(left, kToolbarBorderY), sprite_,
      QRect(left, pressed ? kToolbarPressedRow : kToolbarNormalRow, kToolbarCell, kToolbarCell));
  painter.end();
  update(QRect(left, kToolbarBorderY, kToolbarCell, kToolbarCell));
}

void FloatingToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (translucent_) {
    // The window takes over the surface's own alpha here; in the other case the surface is blended
    // onto the palette's background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
  } else {
    painter.fillRect(rect(), palette().window());
  }
  painter.drawImage(0, 0, surface_);
}

void FloatingToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The rebuild takes the buttons from the normal row, so a pressed look patched in by DrawCell is
  // lost.
  surface_ = ComposeToolbarSurface(sprite_, width(), height());
}

void FloatingToolbar::mousePressEvent(QMouseEvent* event) {
  const int button = ButtonAt(event->position().toPoint());
  if (button < 0) {
    // Dragged by any point that is no button.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
      // The window system carries out the drag; Follow then works from wherever geometry() says
      // the window ended up.
      windowHandle()->startSystemMove();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  pressed_ = button;
  DrawCell(button, true);
}

void FloatingToolbar::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts as a click only over the button that was pressed, so sliding off it first
  // cancels the click.
  const int button = pressed_;
  if (button < 0) return;
  // Reset and redrawn before the signal, so a slot finds the toolbar at rest.
  pressed_ = -1;
  DrawCell(button, false);
  if (ButtonAt(event->position().toPoint()) == button) {
    emit clicked(static_cast<ToolbarButton>(button));
  }
}

}  // namespace vel
