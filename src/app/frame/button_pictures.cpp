#include "app/frame/button_pictures.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <iterator>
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

// The program's icon comes in these sizes, each drawn from the SVG when it
// is first asked for: a window shows one or two of them, and the platform
// may take them all only once the window is made.
constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kLargestProgramIconSide = 256;
const QString kProgramIconPath = QStringLiteral(":/velora-vel5.svg");

// Answers as an icon holding the pictures of every size would: a request
// takes the smallest size at least as large (else the largest), scaled
// down to fit.
class ProgramIconEngine final : public QIconEngine {
 public:
  explicit ProgramIconEngine(int largestSide)
      : largest_(std::max(largestSide, kProgramIconSizes[0])) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize actual = QSize(1, 1) * StockSize(size);
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Drawn(StockSize(size)).pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes;
    if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
    for (const int side : kProgramIconSizes) {
      if (side <= largest_) sizes.push_back(QSize(side, side));
    }
    return sizes;
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("VeloraProgramIcon"); }
  QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

 private:
  int StockSize(const QSize& size) const {
    const qint64 asked = static_cast<qint64>(size.width()) * size.height();
    int largest = kProgramIconSizes[0];
    for (const int side : kProgramIconSizes) {
      if (side > largest_) break;
      if (static_cast<qint64>(side) * side >= asked) return side;
      largest = side;
    }
    return largest;
  }
  // An icon of the one picture of that size; it scales and greys it as an
  // icon of all the sizes would.
  const QIcon& Drawn(int side) {
    QIcon& icon = drawn_[side];
    if (icon.isNull()) {
      QSvgRenderer renderer(kProgramIconPath);
      QPixmap picture(side, side);
      picture.fill(Qt::transparent);
      {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
      }
      icon.addPixmap(picture);
    }
    return icon;
  }

  int largest_;
  std::map<int, QIcon> drawn_;
};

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
  return ProgramIconUpTo(kLargestProgramIconSide);
}

QIcon ProgramIconUpTo(int largestSide) {
  if (!QSvgRenderer(kProgramIconPath).isValid()) return {};
  return QIcon(new ProgramIconEngine(largestSide));
}

}  // namespace vel
