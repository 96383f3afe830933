#include "app/frame/color_swatches.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "commands/menu_builder.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// Menus show icons square; the swatch fills the icon but for a pixel
// at each edge.
constexpr int kIconSize = 16;

// A greyed swatch lies two thirds of the way toward the menu's colour.
int Blend(int c, int m) {
  return (c + 2 * m) / 3;
}

QPixmap Swatch(const QColor& fill, const QColor& outline, const QColor& background) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(background);
  QPainter painter(&pixmap);
  const QRect swatch(1, 1, kIconSize - 2, kIconSize - 2);
  painter.fillRect(swatch, fill);
  painter.setPen(outline);
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  return pixmap;
}

void DrawIn(const QList<QAction*>& actions, const QColor& menuColor) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      DrawIn(sub->actions(), menuColor);
      continue;
    }
    const uint32_t id = action->data().toUInt();
    if (id < kFirstColorSwatchId || id >= kFirstColorSwatchId + kColorSwatchCount) continue;
    action->setIcon(ColorSwatchIcon(static_cast<int32_t>(id - kFirstColorSwatchId), menuColor));
    // The item is all swatch; the colour has no name.
    action->setIconVisibleInMenu(true);
  }
}

}  // namespace

QColor SwatchColor(int32_t index) {
  if (index < 0 || index >= kSwatchColorCount) return QColor();
  const uint32_t c = CustomColorTable()[index];
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

QIcon ColorSwatchIcon(int32_t index, const QColor& menuColor) {
  const QColor color = SwatchColor(index);
  QIcon icon;
  if (!color.isValid()) return icon;
  icon.addPixmap(Swatch(color, Qt::black, menuColor), QIcon::Normal);
  const QColor greyed(Blend(color.red(), menuColor.red()), Blend(color.green(), menuColor.green()),
                      Blend(color.blue(), menuColor.blue()));
  icon.addPixmap(Swatch(greyed, menuColor, menuColor), QIcon::Disabled);
  return icon;
}

void DrawColorSwatches(QMenu* menu) {
  if (menu == nullptr) return;
  DrawIn(menu->actions(), menu->palette().color(QPalette::Window));
}

}  // namespace vel
