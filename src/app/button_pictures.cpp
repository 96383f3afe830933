#include "app/button_pictures.h"

#include <QFile>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <tuple>

namespace vel {
namespace {

enum class Bar { kToolbox, kSymbols };

// Pictures are asked for on every repaint of a bar; each is drawn once per
// pixel ratio and kept for the life of the program (they are few and small).
using PictureKey = std::tuple<int, int, bool, qreal>;

std::map<PictureKey, QPixmap>& PictureCache() {
  static std::map<PictureKey, QPixmap> cache;
  return cache;
}

// A ratio that is not a sane positive number would ask for an absurd or
// invalid pixmap: such a ratio draws at 1, a very large one at 8.
qreal SaneRatio(qreal ratio) {
  if (!std::isfinite(ratio) || ratio <= 0.0) return 1.0;
  return ratio > 8.0 ? 8.0 : ratio;
}

QString ResourcePath(Bar bar, int n, bool disabled) {
  const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
  const QString suffix = disabled ? QStringLiteral("-disabled.svg") : QStringLiteral(".svg");
  return bar == Bar::kToolbox ? QStringLiteral(":/toolbox/tool-") + number + suffix
                              : QStringLiteral(":/symbols/symbol-") + number + suffix;
}

bool InRange(Bar bar, int n) {
  return n >= 0 && n < (bar == Bar::kToolbox ? kToolboxPictureCount : kSymbolPictureCount);
}

bool HasPicture(Bar bar, int n) {
  return InRange(bar, n) && QFile::exists(ResourcePath(bar, n, false)) &&
         QFile::exists(ResourcePath(bar, n, true));
}

QPixmap Picture(Bar bar, int n, bool disabled, qreal devicePixelRatio) {
  if (!InRange(bar, n)) return {};
  const int size = bar == Bar::kToolbox ? kToolboxPictureSize : kSymbolPictureSize;
  const qreal ratio = SaneRatio(devicePixelRatio);
  const PictureKey key{static_cast<int>(bar), n, disabled, ratio};
  auto& cache = PictureCache();
  if (const auto found = cache.find(key); found != cache.end()) return found->second;

  QSvgRenderer renderer(ResourcePath(bar, n, disabled));
  if (!renderer.isValid()) return {};
  const int pixels = static_cast<int>(std::ceil(size * ratio));
  QPixmap picture(pixels, pixels);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
  }
  cache.emplace(key, picture);
  return picture;
}

}  // namespace

QPixmap ToolboxPicture(int n, bool disabled, qreal devicePixelRatio) {
  return Picture(Bar::kToolbox, n, disabled, devicePixelRatio);
}

QPixmap SymbolPicture(int n, bool disabled, qreal devicePixelRatio) {
  return Picture(Bar::kSymbols, n, disabled, devicePixelRatio);
}

bool HasToolboxPicture(int n) {
  return HasPicture(Bar::kToolbox, n);
}

bool HasSymbolPicture(int n) {
  return HasPicture(Bar::kSymbols, n);
}

QIcon ProgramIcon() {
  QSvgRenderer renderer(QStringLiteral(":/velora-vel5.svg"));
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    {
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      renderer.render(&painter, QRectF(0, 0, size, size));
    }
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace vel
