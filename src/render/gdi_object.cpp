/*
 * Builds the pens, brushes and fonts that a device context selects, each as a shared object whose
 * kind says which of its members counts. The stock objects are made on first use and then held for
 * the whole process, so a change made through one handle shows for every holder.
 */
#include "render/gdi_object.h"

namespace vel {

GdiHandle MakeSolidPen(int32_t width, ColorRef colour) {
  auto obj = std::make_shared<GdiObject>();
  obj->kind = GdiKind::kPen;
  QPen pen(ToQColor(colour));
  // Qt takes width 0 as a cosmetic pen that ignores the transform; raising it to 1 keeps such pens
  // scaling like the others.
  pen.setWidth(width < 1 ? 1 : width);
  // Qt's default square cap would run past both ends by half the width, 2 pixels for a width of 4.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  obj->pen = pen;
  return obj;
}

GdiHandle MakeNullPen() {
  auto obj = std::make_shared<GdiObject>();
  obj->kind = GdiKind::kPen;
  obj->pen = QPen(Qt::NoPen);
  return obj;
}

GdiHandle MakeSolidBrush(ColorRef colour) {
  auto obj = std::make_shared<GdiObject>();
  obj->kind = GdiKind::kBrush;
  obj->brush = QBrush(ToQColor(colour));
  return obj;
}

GdiHandle MakeNullBrush() {
  auto obj = std::make_shared<GdiObject>();
  obj->kind = GdiKind::kBrush;
  obj->brush = QBrush(Qt::NoBrush);
  return obj;
}

GdiHandle MakeFontObject(const QFont& font, bool symbolCharset) {
  auto obj = std::make_shared<GdiObject>();
  obj->kind = GdiKind::kFont;
  obj->font = font;
  obj->symbolCharset = symbolCharset;
  return obj;
}

const GdiHandle& StockBlackPen() {
  static const GdiHandle pen = MakeSolidPen(1, Rgb(0, 0, 0));
  return pen;
}

const GdiHandle& StockNullBrush() {
  static const GdiHandle brush = MakeNullBrush();
  return brush;
}

const GdiHandle& StockWhiteBrush() {
  static const GdiHandle brush = MakeSolidBrush(Rgb(255, 255, 255));
  return brush;
}

const GdiHandle& StockDefaultFont() {
  // Building the font inside the function delays it to the first call, since a QFont needs the
  // application object to exist.
  static const GdiHandle font = [] {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    return MakeFontObject(f);
  }();
  return font;
}

}  // namespace vel
