#pragma once
// Comparison of painted pictures with reference pictures. Set
// VELORA_UPDATE_GOLDEN=1 to write the references instead of comparing (and
// look at them before checking them in).
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vel::testing {

// Antialiasing may differ a little between machines: a pixel counts as
// different beyond this per channel, and a few such pixels are accepted.
inline constexpr int kChannelTolerance = 24;
inline constexpr int kMaxDifferentPixels = 40;

inline bool GoldenUpdateRequested() {
  const char* v = std::getenv("VELORA_UPDATE_GOLDEN");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

inline int ChannelDistance(QRgb a, QRgb b) {
  const int d[] = {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                   qAlpha(a) - qAlpha(b)};
  int m = 0;
  for (int v : d) m = std::max(m, std::abs(v));
  return m;
}

// Compares with <directory>/<name>.png; a failing picture is saved beside
// the test's temporary files.
inline void CompareWithReference(const QImage& painted, const char* directory, const char* name) {
  const QString path =
      QStringLiteral("%1/%2.png").arg(QString::fromUtf8(directory)).arg(QLatin1String(name));
  const QImage actual = painted.convertToFormat(QImage::Format_ARGB32);
  if (GoldenUpdateRequested()) {
    ASSERT_TRUE(actual.save(path)) << path.toStdString();
    return;
  }
  const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(expected.isNull()) << "no reference " << path.toStdString();
  ASSERT_EQ(expected.size(), actual.size());
  int different = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (ChannelDistance(actual.pixel(x, y), expected.pixel(x, y)) > kChannelTolerance) {
        ++different;
      }
    }
  }
  if (different > kMaxDifferentPixels) {
    const QString failed = QStringLiteral("%1/%2.actual.png")
                               .arg(QString::fromLocal8Bit(::testing::TempDir().c_str()))
                               .arg(QLatin1String(name));
    actual.save(failed);
    ADD_FAILURE() << name << ": " << different << " pixels differ; painted picture in "
                  << failed.toStdString();
  }
}

}  // namespace vel::testing
