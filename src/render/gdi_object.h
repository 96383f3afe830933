#pragma once
// Pens, brushes and fonts as selectable objects of a device context. A
// handle is shared: a context keeps what is selected into it alive, so
// deleting (dropping) a handle that is still selected is harmless.
#include <QBrush>
#include <QFont>
#include <QPen>
#include <cstdint>
#include <memory>

#include "render/colors.h"

namespace vel {

enum class GdiKind : int32_t { kPen = 1, kBrush = 2, kFont = 6 };

struct GdiObject {
  GdiKind kind = GdiKind::kPen;
  QPen pen;      // kPen; Qt::NoPen for the null pen
  QBrush brush;  // kBrush; Qt::NoBrush for the null brush
  QFont font;    // kFont
  bool symbolCharset = false;
};

using GdiHandle = std::shared_ptr<GdiObject>;

// A solid pen of a width in whole pixels (0 and 1 both draw one pixel).
GdiHandle MakeSolidPen(int32_t width, ColorRef colour);
GdiHandle MakeNullPen();
GdiHandle MakeSolidBrush(ColorRef colour);
GdiHandle MakeNullBrush();
GdiHandle MakeFontObject(const QFont& font, bool symbolCharset = false);

// Shared stock objects: the black pen, the white brush, the null brush and
// the default GUI font.
const GdiHandle& StockBlackPen();
const GdiHandle& StockNullBrush();
const GdiHandle& StockWhiteBrush();
const GdiHandle& StockDefaultFont();

}  // namespace vel
