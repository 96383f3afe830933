#pragma once
// The 16 colours of the colour popups (the program's custom colour table,
// text/text_colors.h) and the swatch each of their items shows: a filled
// rectangle with an outline, lightened toward the menu's colour while the
// item is greyed.
#include <QColor>
#include <QIcon>
#include <cstdint>

class QMenu;

namespace vel {

inline constexpr int32_t kSwatchColorCount = 16;
// Colour index of the table as it is now.
QColor SwatchColor(int32_t index);
// The icon of item index (0..15); its disabled form is the greyed swatch.
QIcon ColorSwatchIcon(int32_t index, const QColor& menuColor);
// Gives every swatch item of the menu (ids 32859..32874, searched through
// its submenus) its swatch; menus call it as they open, so a colour edited
// in a colour dialog shows at once.
void DrawColorSwatches(QMenu* menu);

}  // namespace vel
