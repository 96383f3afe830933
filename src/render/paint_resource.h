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

enum class PaintResourceKind : int32_t { kPen = 1, kBrush = 2, kFont = 6 };

struct PaintResource {
  PaintResourceKind kind = PaintResourceKind::kPen;
  QPen pen;      // kPen; Qt::NoPen for the null pen
  QBrush brush;  // kBrush; Qt::NoBrush for the null brush
  QFont font;    // kFont
  bool symbolCharset = false;
};

using PaintResourceHandle = std::shared_ptr<PaintResource>;

// A solid pen of a width in whole pixels (0 and 1 both draw one pixel).
PaintResourceHandle MakeSolidPen(int32_t width, ColorRef colour);
PaintResourceHandle MakeNullPen();
PaintResourceHandle MakeSolidBrush(ColorRef colour);
PaintResourceHandle MakeNullBrush();
PaintResourceHandle MakeFontObject(const QFont& font, bool symbolCharset = false);

// Shared stock objects: the black pen, the white brush, the null brush and
// the default GUI font.
const PaintResourceHandle& StockBlackPen();
const PaintResourceHandle& StockNullBrush();
const PaintResourceHandle& StockWhiteBrush();
const PaintResourceHandle& StockDefaultFont();

}  // namespace vel
