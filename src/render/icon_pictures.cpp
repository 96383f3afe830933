/*
 * Paints five small icons with QPainter and hands them out through the picture store.
 * GetIconPicture makes an icon on its first request, interns it and remembers the store id, so
 * later calls only look the id up. ReleaseIconPictures gives the ids back and zeroes them, after
 * which a new request paints the icon again.
 */
#include "render/icon_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

#include "constructions/picture_store.h"
#include "render/graphics.h"
#include "render/picture_image.h"
#include "render/render_context.h"

namespace vel {
namespace {

// The order must match the cases in Drawn and the kIconParam constants, since one index serves the
// name, the picture and the stored id.
constexpr std::array<const char*, kIconPictureCount> kIconNames = {
    "rdb_sketch", "rdb_doc", "rdb_folder", "param_flick_up", "param_flick_down"};

// Store ids of the icons made so far (0: not yet).
std::array<int32_t, kIconPictureCount>& Ids() {
  static std::array<int32_t, kIconPictureCount> ids{};
  return ids;
}

// The flick arrows: 13 x 15 pixels, a blue arrow with a dark edge.
constexpr int kArrowWidth = 13;
constexpr int kArrowHeight = 15;
// The collection icons: 16 x 16.
constexpr int kIconSide = 16;

// A new QImage holds undefined pixels, so it must be filled before anything is painted over it.
QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Corners at half coordinates put the one-pixel outline on pixel centres, so that straight edges
// stay crisp under antialiasing.
QImage FlickArrow(bool up) {
  QImage image = Canvas(kArrowWidth, kArrowHeight);
  QPainterPath arrow;
  // Pointing up; the down arrow is its mirror image.
  arrow.moveTo(6.5, 0.5);
  arrow.lineTo(12.5, 7.0);
  arrow.lineTo(8.5, 7.0);
  arrow.lineTo(8.5, 14.5);
  arrow.lineTo(4.5, 14.5);
  arrow.lineTo(4.5, 7.0);
  arrow.lineTo(0.5, 7.0);
  arrow.closeSubpath();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Maps y to 15 - y, which moves the tip from 0.5 to 14.5. It is set before both the fill and the
  // outline so that they flip together.
  if (!up) painter.setTransform(QTransform(1, 0, 0, -1, 0, kArrowHeight));
  painter.fillPath(arrow, QColor(64, 128, 232));
  painter.setPen(QPen(QColor(16, 48, 112), 1.0));
  painter.drawPath(arrow);
  return image;
}

// A small construction: a triangle with its three points.
QImage SketchIcon() {
  QImage image = Canvas(kIconSide, kIconSide);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0.5, 0.5, 15, 15), QColor(255, 255, 255));
  painter.setPen(QPen(QColor(96, 96, 96), 1.0));
  painter.drawRect(QRectF(0.5, 0.5, 15, 15));
  const QPointF a(3.5, 12.5);
  const QPointF b(12.5, 11.5);
  const QPointF c(7.5, 3.5);
  painter.setPen(QPen(QColor(32, 96, 200), 1.0));
  painter.drawPolygon(QPolygonF({a, b, c}));
  // The brush is set only after the triangle, which therefore stays an outline; the points come
  // last and cover its corners.
  painter.setBrush(QColor(200, 32, 32));
  painter.setPen(Qt::NoPen);
  for (const QPointF& p : {a, b, c}) painter.drawEllipse(p, 1.6, 1.6);
  return image;
}

// A page with a folded corner and lines of text.
QImage DocumentIcon() {
  QImage image = Canvas(kIconSide, kIconSide);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath page;
  page.moveTo(2.5, 0.5);
  page.lineTo(10.5, 0.5);
  page.lineTo(13.5, 3.5);
  page.lineTo(13.5, 15.5);
  page.lineTo(2.5, 15.5);
  page.closeSubpath();
  painter.fillPath(page, QColor(255, 255, 255));
  painter.setPen(QPen(QColor(80, 80, 80), 1.0));
  painter.drawPath(page);
  painter.drawPolyline(QPolygonF({QPointF(10.5, 0.5), QPointF(10.5, 3.5), QPointF(13.5, 3.5)}));
  painter.setPen(QPen(QColor(120, 140, 190), 1.0));
  for (double y : {6.5, 9.0, 11.5}) painter.drawLine(QPointF(4.5, y), QPointF(11.5, y));
  return image;
}

// A yellow folder with its tab.
QImage FolderIcon() {
  QImage image = Canvas(kIconSide, kIconSide);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath back;
  back.moveTo(0.5, 3.5);
  back.lineTo(5.5, 3.5);
  back.lineTo(7.0, 5.0);
  back.lineTo(15.5, 5.0);
  back.lineTo(15.5, 13.5);
  back.lineTo(0.5, 13.5);
  back.closeSubpath();
  painter.fillPath(back, QColor(224, 176, 48));
  painter.setPen(QPen(QColor(150, 110, 20), 1.0));
  painter.drawPath(back);
  // The lighter front fills exactly the space inside the one-pixel outline, which covers 0 to 1 on
  // the left, 15 to 16 on the right and 13 to 14 at the bottom.
  painter.fillRect(QRectF(1.0, 7.0, 14.0, 6.0), QColor(248, 208, 96));
  return image;
}

// The default case paints the down arrow for every index other than kIconParamFlickUp, so the
// caller must have checked the range.
QImage Drawn(int32_t index) {
  switch (index) {
    case 0:
      return SketchIcon();
    case 1:
      return DocumentIcon();
    case 2:
      return FolderIcon();
    default:
      return FlickArrow(index == kIconParamFlickUp);
  }
}

}  // namespace

const PictureImage* GetIconPicture(int32_t index) {
  if (index < 0 || index >= kIconPictureCount || !PictureStore::Exists()) return nullptr;
  // A reference, so that the assignment below fills the cache. It stays 0 after a failure, and the
  // next call tries again.
  int32_t& id = Ids()[static_cast<size_t>(index)];
  if (id == 0) {
    PictureImage* image = PictureFromImage(Drawn(index), true, 0);
    if (image == nullptr) return nullptr;
    PictureEntry entry{image, image->width, image->height};
    id = PictureStore::Intern(entry, false);
    // Without an id the store has not taken the picture, so it is freed here.
    if (id == 0) {
      FreePictureImage(image);
      return nullptr;
    }
  }
  const PictureEntry* stored = PictureStore::Get(id);
  return stored != nullptr ? stored->handle : nullptr;
}

const char* GetIconName(int32_t index) {
  if (index < 0 || index >= kIconPictureCount) return nullptr;
  return kIconNames[static_cast<size_t>(index)];
}

void ReleaseIconPictures() {
  for (int32_t& id : Ids()) {
    PictureStore::Release(id);
    id = 0;
  }
}

// The cast gives null for a null dc or another kind of context, and nothing is drawn. The icon is
// still made and stored in that case, because it is fetched before the test.
void DrawIconPicture(DrawContext* dc, int32_t index, int32_t x, int32_t y, double opacity) {
  auto* context = dynamic_cast<RenderContext*>(dc);
  const PictureImage* picture = GetIconPicture(index);
  if (context == nullptr || picture == nullptr) return;
  PicturePlacement at;
  at.tx = x;
  at.ty = y;
  DrawPictureImage(context, at, static_cast<float>(opacity), picture);
}

}  // namespace vel
