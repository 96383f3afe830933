#pragma once
// Splits a text into runs that draw in the style's font and runs of
// characters it lacks, which draw in a fallback face: the first face of the
// fallback list that has the character (the symbol face first). Qt's own
// font merging is off, so this rule alone decides.
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

namespace vel {

struct FontSegment {
  int32_t start = 0;
  int32_t length = 0;
  bool substitute = false;
  int32_t face = 0;  // 0 the base font; k >= 1 fallback face k - 1
};

std::vector<FontSegment> SplitFontFallback(const QFont& base, const QString& text);
// The font that stands in for characters the base font lacks (the first
// fallback face).
QFont SubstituteFontFor(const QFont& base);
// The base font's size and style in fallback face `face` (1-based as in
// FontSegment).
QFont FallbackFontFor(const QFont& base, int32_t face);
// The fallback faces, first tried first; the text library installs its
// own (the symbol face, then faces for CJK text and the rest).
void SetFallbackFaces(const std::vector<QString>& faces);
const std::vector<QString>& FallbackFaces();
// Whether the font has a glyph for the character (cached per face).
bool FontHasCharacter(const QFont& font, char32_t ch);

}  // namespace vel
