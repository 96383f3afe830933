#include "render/icon_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <memory>

#include "render/graphics.h"
#include "render/render_context.h"

namespace vel {
namespace {

constexpr std::array<const char*, kIconPictureCount> kIconNames = {
    "rdb_sketch", "rdb_doc", "rdb_folder", "param_flick_up", "param_flick_down"};

// The flick arrows: 13 x 15 pixels, a blue arrow with a dark edge.
constexpr int kArrowWidth = 13;
constexpr int kArrowHeight = 15;

std::array<std::unique_ptr<QImage>, kIconPictureCount>& Cache() {
  static std::array<std::unique_ptr<QImage>, kIconPictureCount> cache;
  return cache;
}

std::unique_ptr<QImage> FlickArrow(bool up) {
  auto image =
      std::make_unique<QImage>(kArrowWidth, kArrowHeight, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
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
  QPainter painter(image.get());
  painter.setRenderHint(QPainter::Antialiasing);
  if (!up) painter.setTransform(QTransform(1, 0, 0, -1, 0, kArrowHeight));
  painter.fillPath(arrow, QColor(64, 128, 232));
  painter.setPen(QPen(QColor(16, 48, 112), 1.0));
  painter.drawPath(arrow);
  return image;
}

}  // namespace

const QImage* GetIconPicture(int32_t index) {
  if (index < kIconParamFlickUp || index >= kIconPictureCount) return nullptr;
  auto& slot = Cache()[static_cast<size_t>(index)];
  if (!slot) slot = FlickArrow(index == kIconParamFlickUp);
  return slot && !slot->isNull() ? slot.get() : nullptr;
}

const char* GetIconName(int32_t index) {
  if (index < 0 || index >= kIconPictureCount) return nullptr;
  return kIconNames[static_cast<size_t>(index)];
}

void ReleaseIconPictures() {
  for (auto& slot : Cache()) slot.reset();
}

void DrawIconPicture(DrawContext* dc, int32_t index, int32_t x, int32_t y, double opacity) {
  auto* context = dynamic_cast<RenderContext*>(dc);
  const QImage* picture = GetIconPicture(index);
  if (context == nullptr || picture == nullptr) return;
  const int32_t previous = context->SetDrawingMode(kModeVector);
  if (Graphics* g = context->CurrentGraphics()) g->DrawImageAt(*picture, QPoint(x, y), opacity);
  context->SetDrawingMode(previous);
}

}  // namespace vel
