/*
 * Walks a text one code point at a time, asks whether the wanted font covers it, and joins
 * neighbours that get the same face into segments. Coverage answers come from a cache of raw
 * fonts, and the candidates from one process-wide face list that callers can replace. Face numbers
 * are 1-based so that 0 can mean the base font.
 */
#include "render/font_fallback.h"

#include <QRawFont>
#include <map>
#include <utility>

namespace vel {
namespace {

std::vector<QString>& Faces() {
  static std::vector<QString> faces = {QStringLiteral("DejaVu Sans")};
  return faces;
}

// Glyph coverage does not depend on the size; one raw font per face and
// style answers for every size.
bool Supports(const QFont& font, char32_t ch) {
  using Key = std::pair<QString, int32_t>;
  static std::map<Key, QRawFont> cache;
  const Key key{font.family(), (font.bold() ? 1 : 0) + (font.italic() ? 2 : 0)};
  auto it = cache.find(key);
  if (it == cache.end()) {
    QFont probe(font);
    probe.setPixelSize(16);
    probe.setStyleStrategy(QFont::NoFontMerging);
    it = cache.emplace(key, QRawFont::fromFont(probe)).first;
  }
  // A raw font that could not be loaded counts as covering everything, so its text stays in that
  // face.
  return !it->second.isValid() || it->second.supportsCharacter(ch);
}

}  // namespace

bool FontHasCharacter(const QFont& font, char32_t ch) {
  return Supports(font, ch);
}

void SetFallbackFaces(const std::vector<QString>& faces) {
  Faces() = faces;
}

const std::vector<QString>& FallbackFaces() {
  return Faces();
}

QFont FallbackFontFor(const QFont& base, int32_t face) {
  const std::vector<QString>& faces = Faces();
  // Faces 1 and below pick the first entry; a number past the end of the list gives DejaVu Sans.
  const size_t index = face >= 1 ? static_cast<size_t>(face - 1) : 0;
  QFont font(index < faces.size() ? faces[index] : QStringLiteral("DejaVu Sans"));
  // A QFont sized in points reports a pixel size of -1, so the size is copied in the unit the base
  // uses.
  if (base.pixelSize() > 0) {
    font.setPixelSize(base.pixelSize());
  } else {
    font.setPointSizeF(base.pointSizeF());
  }
  font.setBold(base.bold());
  font.setItalic(base.italic());
  font.setUnderline(base.underline());
  font.setKerning(false);
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QFont SubstituteFontFor(const QFont& base) {
  return FallbackFontFor(base, 1);
}

// Segments cover the text in order without gaps, with start and length in UTF-16 units. For three
// letters of which the base lacks only the middle one, found in the second fallback face, the
// result is start 0 face 0, start 1 face 2, start 2 face 0, each of length 1.
std::vector<FontSegment> SplitFontFallback(const QFont& base, const QString& text) {
  std::vector<FontSegment> segments;
  const std::vector<QString>& faces = Faces();
  std::vector<QFont> fallbacks;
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
    int32_t face = 0;
    if (ch > 0x20 && !Supports(base, ch)) {
      // Built at the first character the base lacks, so a fully covered text makes no fallback
      // fonts.
      if (fallbacks.empty()) {
        for (size_t k = 0; k < faces.size(); ++k) {
          fallbacks.push_back(FallbackFontFor(base, static_cast<int32_t>(k) + 1));
        }
      }
      // When no face has the character, face stays 0 and the base font draws it.
      for (size_t k = 0; k < fallbacks.size(); ++k) {
        if (Supports(fallbacks[k], ch)) {
          face = static_cast<int32_t>(k) + 1;
          break;
        }
      }
    }
    if (segments.empty() || segments.back().face != face) {
      segments.push_back(FontSegment{i, units, face != 0, face});
    } else {
      segments.back().length += units;
    }
    i += units;
  }
  return segments;
}

}  // namespace vel
