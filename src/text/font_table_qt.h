#pragma once
// The font table on this platform: faces enumerated through
// QFontDatabase, glyph coverage through QRawFont, and the fonts a text
// style is drawn with.
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/text_style.h"

namespace vel {

class DeviceContext;
struct FontTableEntry;

// Builds the table from the installed faces, adding the stand-ins for the
// Windows faces documents name (docs/fonts.md); 0 when memory ran out.
int32_t InitFontTable();
// Builds and finishes the table once (InitFontTable + FinishFontTable).
void EnsureFontTable();
// Which characters of a face this platform draws (through QRawFont): the
// font table's glyph query.
bool QueryPlatformGlyphs(const FontTableEntry& entry, const std::u16string& chars,
                         std::vector<bool>* shown);

// A font description as a style asks for it.
struct FontDescription {
  int32_t height = 0;  // negative: the character height in pixels
  int32_t width = 0;   // average character width; 0 the face's own
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  uint8_t charSet = 0;
  std::u16string faceName;
  std::u16string drawFace;  // the installed face that draws the entry
};
// LogFontFromStyle: size from the style arithmetic, weight 700 for W 2,
// italic for S 2, underline for U 2, narrow (T 2) or wide (other T above
// 1) from the face's average character width, the face of entry P - 1.
FontDescription FontDescriptionForStyle(const TextStyle& style);
QFont FontFromDescription(const FontDescription& description);
// CreateFontForStyle, and the same in the Symbol face.
QFont FontForTextStyle(const TextStyle& style);
QFont SymbolFaceFontForStyle(const TextStyle& style);
// A description's font in the Symbol face (owner-drawn menu samples).
QFont SymbolFontFor(FontDescription description);

// The user-interface face (GetUIFontFace) as a font of a pixel size.
QFont CreateUIFont(int32_t pixelSize);
// The face of the desktop theme's general font, "Tahoma" without one.
std::u16string GetThemeUIFontFace();

// The device context's text colour: the style's colour, or kNoTextColor when
// its R is 0 or less.
void SetTextColorFromStyle(const TextStyle& style, DeviceContext* dc);

}  // namespace vel
