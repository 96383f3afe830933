/*
 * Turns the text of a size box into twentieths of a point and back, and a style's colour channels
 * into a packed colour and a button swatch. ParseFontSize answers negative codes for text without
 * a number; these, like 0 and kFontSizeTooLarge, fall outside FontSizeInRange, so one range test
 * after parsing refuses them too. The functions share no state.
 */
#include "dialogs/controls/text_style_fields.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include "engine/base/text_style.h"

namespace vel {

int32_t ParseFontSize(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto blank = [&](qsizetype at) { return text[at] == u' ' || text[at] == u'\t'; };
  while (i < n && blank(i)) ++i;
  if (i == n) return kFontSizeEmpty;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') {
    negative = text[i] == u'-';
    ++i;
  }
  // Whole points and tenths; a number beyond the largest size stops being
  // read before it could overflow.
  int64_t whole = 0;
  // Counts digits on both sides of the point, so ".5" gives 10 and "5." gives 100, but "." alone
  // is not a number.
  int digits = 0;
  bool tooLarge = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    if (!tooLarge) whole = whole * 10 + (text[i].unicode() - u'0');
    if (whole > kFormatBarMaxSize) tooLarge = true;
    ++digits;
    ++i;
  }
  int64_t fraction = 0;  // twentieths
  if (i < n && text[i] == u'.') {
    ++i;
    int64_t tenths = 0;
    int fractionDigits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      if (fractionDigits < 6) {
        tenths = tenths * 10 + (text[i].unicode() - u'0');
        ++fractionDigits;
      }
      ++digits;
      ++i;
    }
    int64_t divisor = 1;
    for (int k = 0; k < fractionDigits; ++k) divisor *= 10;
    // Drops what is finer than a twentieth: "10.57" has tenths 57 and divisor 100, so 1140 / 100
    // gives 11 and the result is 211.
    fraction = tenths * 20 / divisor;
  }
  if (digits == 0) return kFontSizeNotANumber;
  while (i < n && blank(i)) ++i;
  if (i != n) return kFontSizeNotANumber;
  // Tested before tooLarge, so "-5000" answers 0 and not kFontSizeTooLarge.
  if (negative && (whole > 0 || fraction > 0)) return 0;
  if (tooLarge) return kFontSizeTooLarge;
  return static_cast<int32_t>(whole * 20 + fraction);
}

QString FontSizeText(int32_t twentieths) {
  // Rounds to the nearest half point: 211 gives 21 halves and "10.5", 204 gives 20 halves and
  // "10".
  const int32_t halfPoints = (twentieths + 5) / 10;
  if (halfPoints % 2 == 0) return QString::number((twentieths + 5) / 20);
  return QString::number(halfPoints / 2.0, 'f', 1);
}

bool FontSizeInRange(int32_t twentieths) {
  return twentieths >= kFormatBarMinSize * 20 && twentieths <= kFormatBarMaxSize * 20;
}

std::optional<uint32_t> TextStyleColorOf(const TextStyle& style) {
  // Channels are stored one above their value, 1 to 256, which leaves values below 1 to mean no
  // colour.
  auto channel = [](int16_t v) { return v >= 1 && v <= 256; };
  if (style.red < 1) return std::nullopt;
  if (!channel(style.red) || !channel(style.green) || !channel(style.blue)) return std::nullopt;
  return static_cast<uint32_t>(style.red - 1) | (static_cast<uint32_t>(style.green - 1) << 8) |
         (static_cast<uint32_t>(style.blue - 1) << 16);
}

QPixmap ColorSwatchPicture(std::optional<uint32_t> colour, int width, int height) {
  QPixmap picture(width, height);
  QPainter painter(&picture);
  // One less each way, because drawRect with a one-pixel pen reaches one pixel past the
  // rectangle's size.
  const QRect face(0, 0, width - 1, height - 1);
  if (colour) {
    picture.fill(QColor(static_cast<int>(*colour & 0xFF), static_cast<int>((*colour >> 8) & 0xFF),
                        static_cast<int>((*colour >> 16) & 0xFF)));
  } else {
    picture.fill(Qt::white);
    painter.setPen(QPen(QColor(200, 0, 0), 1));
    painter.drawLine(face.bottomLeft(), face.topRight());
  }
  painter.setPen(QColor(0, 0, 0));
  painter.drawRect(face);
  return picture;
}

}  // namespace vel
