/*
 * Paints the button pictures as antialiased shapes placed around the image's centre, so no image
 * files are needed. MotionBarImage picks a colour by command, replaces it with grey when disabled
 * and then draws the shape; MotionBarIcon calls it twice to fill the normal and the disabled mode
 * of one icon.
 */
#include "app/frame/motion_bar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "interaction/motion_bar_state.h"

namespace vel {
namespace {

// Dark green for the moving commands, dark red for stop, blue for pause.
const QColor kAnimateColor(0, 128, 0);
const QColor kStopColor(176, 0, 0);
const QColor kReverseColor(0, 96, 160);
const QColor kPauseColor(0, 64, 160);
const QColor kDisabledColor(160, 160, 160);

// The order of tipX and baseX sets the direction: a tip right of its base points right, a tip left
// of it points left.
void DrawArrow(QPainter* p, double tipX, double baseX, double midY, double half) {
  QPainterPath head;
  head.moveTo(tipX, midY);
  head.lineTo(baseX, midY - half);
  head.lineTo(baseX, midY + half);
  head.closeSubpath();
  p->drawPath(head);
}

}  // namespace

QImage MotionBarImage(int32_t commandId, bool enabled) {
  QColor color;
  switch (commandId) {
    case kMotionBarAnimate:
      color = kAnimateColor;
      break;
    case kMotionBarStop:
      color = kStopColor;
      break;
    case kMotionBarReverse:
      color = kReverseColor;
      break;
    case kMotionBarPause:
      color = kPauseColor;
      break;
    default:
      return {};
  }
  if (!enabled) color = kDisabledColor;
  QImage image(kMotionBarImageWidth, kMotionBarImageHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const double w = kMotionBarImageWidth;
  const double h = kMotionBarImageHeight;
  const double midX = w / 2;
  const double midY = h / 2;
  switch (commandId) {
    case kMotionBarAnimate:
      // The 38 by 20 image has its centre at (19, 10), so the tip lies at x 27, the base at x 12,
      // and the height runs from 2 to 18.
      DrawArrow(&p, midX + 8, midX - 7, midY, 8);
      break;
    case kMotionBarStop:
      p.drawRect(QRectF(midX - 7, midY - 7, 14, 14));
      break;
    case kMotionBarReverse:
      // A shaft with a head at each end: the direction turns round.
      p.drawRect(QRectF(midX - 8, midY - 1.5, 16, 3));
      // The tips land at x 4 and 34, inside the width of 38.
      DrawArrow(&p, midX - 15, midX - 7, midY, 6);
      DrawArrow(&p, midX + 15, midX + 7, midY, 6);
      break;
    case kMotionBarPause:
      p.drawRect(QRectF(midX - 7, midY - 7, 5, 14));
      p.drawRect(QRectF(midX + 2, midY - 7, 5, 14));
      break;
    default:
      break;
  }
  // Painting ends before the image is handed out, while the painter still refers to it.
  p.end();
  return image;
}

QIcon MotionBarIcon(int32_t commandId) {
  QIcon icon;
  const QImage normal = MotionBarImage(commandId, true);
  // An id without a picture gives an empty icon.
  if (normal.isNull()) return icon;
  icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(MotionBarImage(commandId, false)), QIcon::Disabled);
  return icon;
}

}  // namespace vel
