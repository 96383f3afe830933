#pragma once
// Splits a text into runs that draw in the style's font and runs of
// characters it lacks, which draw in the substitute font.
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

namespace vel {

struct FontSegment {
  int32_t start = 0;
  int32_t length = 0;
  bool substitute = false;
};

std::vector<FontSegment> SplitFontFallback(const QFont& base, const QString& text);
// The font that stands in for characters the base font lacks.
QFont SubstituteFontFor(const QFont& base);

}  // namespace vel
