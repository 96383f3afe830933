#pragma once
// Fonts made for text styles. The text library installs the font table's
// own mapping; until then a default face table serves (Arial, Times New
// Roman, Symbol, SimSun, found through fontconfig substitutes).
#include <QFont>
#include <QString>
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

using FontForStyleFn = QFont (*)(const TextStyle& style);
using FindFaceFn = int32_t (*)(const QString& family);
// The font table's mapping, answered by the text library.
struct StyleFontHooks {
  FontForStyleFn fontForStyle = nullptr;
  // The style's font in the font table's Symbol face.
  FontForStyleFn symbolFont = nullptr;
  FindFaceFn findFace = nullptr;
};

QFont CreateFontForStyle(const TextStyle& style);
// The style's font in the symbol face.
QFont CreateStyleFontInSymbolFace(const TextStyle& style);
// Index of a face in the font table, or -1.
int32_t FindFace(const QString& family);
// Pixel height of a style's characters: the installed mapping's, or else
// the size in points at 96 dpi, shrunk by 0.8 per size step.
int32_t StylePixelSize(const TextStyle& style);

}  // namespace vel
