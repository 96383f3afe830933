#include "render/font_fallback.h"

#include <QRawFont>

namespace vel {

std::vector<FontSegment> SplitFontFallback(const QFont& base, const QString& text) {
  std::vector<FontSegment> segments;
  const QRawFont raw = QRawFont::fromFont(base);
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(text.size());
  while (i < n) {
    char32_t ch = text.at(i).unicode();
    int32_t units = 1;
    if (QChar::isHighSurrogate(ch) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      units = 2;
    }
    // Spaces and controls stay with the run they are in.
    const bool missing = raw.isValid() && ch > 0x20 && !raw.supportsCharacter(ch);
    if (segments.empty() || segments.back().substitute != missing) {
      segments.push_back(FontSegment{i, units, missing});
    } else {
      segments.back().length += units;
    }
    i += units;
  }
  return segments;
}

QFont SubstituteFontFor(const QFont& base) {
  QFont font(QStringLiteral("DejaVu Sans"));
  if (base.pixelSize() > 0) {
    font.setPixelSize(base.pixelSize());
  } else {
    font.setPointSizeF(base.pointSizeF());
  }
  font.setBold(base.bold());
  font.setItalic(base.italic());
  return font;
}

}  // namespace vel
