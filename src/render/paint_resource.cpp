/*
 * Makes pens, brushes and fonts as shared PaintResource objects, where kind tells which member
 * counts and the others keep their defaults. The makers allocate a new object per call. The stock
 * functions use the same makers but keep the first result in a function-local static, so later
 * calls return the same shared object.
 */
#include "render/paint_resource.h"

namespace vel {

PaintResourceHandle MakeSolidPen(int32_t width, ColorRef colour) {
  auto obj = std::make_shared<PaintResource>();
  obj->kind = PaintResourceKind::kPen;
  QPen pen(ToQColor(colour));
  // Qt takes a width of 0 as a cosmetic pen that ignores the transform, so 0 and negative widths
  // are raised to 1.
  pen.setWidth(width < 1 ? 1 : width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  obj->pen = pen;
  return obj;
}

PaintResourceHandle MakeNullPen() {
  auto obj = std::make_shared<PaintResource>();
  obj->kind = PaintResourceKind::kPen;
  obj->pen = QPen(Qt::NoPen);
  return obj;
}

PaintResourceHandle MakeSolidBrush(ColorRef colour) {
  auto obj = std::make_shared<PaintResource>();
  obj->kind = PaintResourceKind::kBrush;
  obj->brush = QBrush(ToQColor(colour));
  return obj;
}

PaintResourceHandle MakeNullBrush() {
  auto obj = std::make_shared<PaintResource>();
  obj->kind = PaintResourceKind::kBrush;
  obj->brush = QBrush(Qt::NoBrush);
  return obj;
}

PaintResourceHandle MakeFontObject(const QFont& font, bool symbolCharset) {
  auto obj = std::make_shared<PaintResource>();
  obj->kind = PaintResourceKind::kFont;
  obj->font = font;
  obj->symbolCharset = symbolCharset;
  return obj;
}

const PaintResourceHandle& StockBlackPen() {
  static const PaintResourceHandle pen = MakeSolidPen(1, Rgb(0, 0, 0));
  return pen;
}

const PaintResourceHandle& StockNullBrush() {
  static const PaintResourceHandle brush = MakeNullBrush();
  return brush;
}

const PaintResourceHandle& StockWhiteBrush() {
  static const PaintResourceHandle brush = MakeSolidBrush(Rgb(255, 255, 255));
  return brush;
}

const PaintResourceHandle& StockDefaultFont() {
  static const PaintResourceHandle font = [] {
    QFont f(QStringLiteral("Arial"));
    // A pixel size, unlike a point size, does not vary with the resolution of the device.
    f.setPixelSize(13);
    return MakeFontObject(f);
  }();
  return font;
}

}  // namespace vel
