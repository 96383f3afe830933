#pragma once
// What the text format bar and the font dialogs share: the sizes the size
// boxes list and take, reading and writing a typed size, a style's colour
// and the swatch its colour buttons show.
#include <QString>
#include <cstdint>
#include <optional>

class QPixmap;

namespace vel {

struct TextStyle;

// Standard sizes of the size box, in points.
inline constexpr int kFormatBarSizes[] = {9, 10, 12, 14, 16, 18, 24, 36, 48, 64, 72};
// The sizes the size box takes, in points.
inline constexpr int kFormatBarMinSize = 1;
inline constexpr int kFormatBarMaxSize = 1638;
// What ParseFontSize answers besides a size in twentieths of a point.
inline constexpr int32_t kFontSizeEmpty = -1;
inline constexpr int32_t kFontSizeNotANumber = -2;
// Any number of points beyond the largest size: refused like it.
inline constexpr int32_t kFontSizeTooLarge = (kFormatBarMaxSize + 1) * 20;
// The size box holds at most this many characters.
inline constexpr int kFontSizeBoxDigits = 4;

inline constexpr char16_t kFontSizeNotANumberText[] = u"这不是一个有效的数字。";
inline constexpr char16_t kFontSizeRangeText[] = u"此数字必须在1到1638之间。";

// A size as typed or listed, in twentieths of a point: kFontSizeEmpty for
// nothing but spaces, kFontSizeNotANumber when something else than one
// decimal number (and spaces around it) is there, 0 for a negative
// number. Numbers beyond 1638 points give kFontSizeTooLarge without being
// multiplied.
int32_t ParseFontSize(const QString& text);
// The text of a size in twentieths: whole points, or one decimal when the
// size falls on a half point ("10.5").
QString FontSizeText(int32_t twentieths);
// Whether a size in twentieths is one the boxes take (1 to 1638 points).
bool FontSizeInRange(int32_t twentieths);
// The colour of a style (0x00BBGGRR); none without one or when a channel
// lies outside 0..255, as in a damaged document.
std::optional<uint32_t> TextStyleColorOf(const TextStyle& style);
// The swatch of the colour buttons: filled with the colour, or the
// "no colour" picture (a white face crossed in red) without one.
QPixmap ColorSwatchPicture(std::optional<uint32_t> colour, int width, int height);

}  // namespace vel
