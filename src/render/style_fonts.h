#pragma once
// Fonts made for text styles. The text library installs the font table's
// own mapping; until then a default face table serves (Arial, Times New
// Roman, Symbol, SimSun, found through fontconfig substitutes).
#include <QFont>
#include <QString>
#include <cstdint>

#include "engine/base/text_style.h"

namespace vel {

struct TextDrawState;

// The font table's faces and its symbol table, a service the text library
// installs. The defaults are the default face table and no symbols.
class TextFaces {
 public:
  virtual ~TextFaces() = default;
  virtual QFont FontForStyle(const TextStyle& style);
  // The style's font in the font table's Symbol face.
  virtual QFont SymbolFont(const TextStyle& style);
  // Index of a face in the font table, or -1.
  virtual int32_t FindFace(const QString& family);
  // Pixel height of a style's characters: the size in points at 96 dpi,
  // shrunk by 0.8 per size step.
  virtual int32_t PixelSize(const TextStyle& style);
  // The character of a symbol code (0: none).
  virtual char16_t SymbolChar(int32_t /*code*/) { return 0; }
  // Width of the cell symbol for a font ascent in the style.
  virtual int32_t CellWidth(int32_t /*size*/, const TextStyle& style) { return PixelSize(style); }
  // Draws the code with lines at the state's pen; false when the code has
  // no line drawing.
  virtual bool DrawLineSymbol(TextDrawState* /*state*/, int32_t /*code*/, int32_t /*size*/,
                              int32_t /*descent*/) {
    return false;
  }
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
