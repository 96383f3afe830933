/*
 * Turns text styles into QFont objects with a small fixed face table, and sends the free functions
 * on to the TextFaces object that the render ports hold. The default methods size their fonts
 * through StylePixelSize, which goes back through the ports, so an installed subclass that
 * overrides only PixelSize also changes the fonts built here.
 */
#include "render/style_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/render_ports.h"

namespace vel {
namespace {

const std::array<const char*, 4> kDefaultFaces = {"Arial", "Times New Roman", "Symbol", "SimSun"};
constexpr int32_t kSymbolFace = 2;
constexpr int32_t kDefaultPointSize = 12;

QFont MakeFont(const QString& family, const TextStyle& style) {
  QFont font(family);
  font.setPixelSize(StylePixelSize(style));
  // Weight, slant and underline switch on at 2; lower values leave the plain form.
  font.setBold(style.weight >= 2);
  font.setItalic(style.slant >= 2);
  font.setUnderline(style.underline >= 2);
  font.setKerning(false);
  // Characters the face lacks are found by the text runs' own fallback.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

}  // namespace

int32_t TextFaces::PixelSize(const TextStyle& style) {
  double points = style.size > 0 ? style.size : kDefaultPointSize;
  const int32_t steps = std::clamp<int32_t>(style.sizeSteps, 0, 20);
  for (int32_t i = 0; i < steps; ++i) points *= 0.8;
  // 12 points with one size step become 9.6, then 12.8 pixels, rounded to 13; without steps they
  // give 16.
  const int32_t pixels = static_cast<int32_t>(std::lround(points * 96.0 / 72.0));
  return std::clamp(pixels, 1, 2000);
}

QFont TextFaces::FontForStyle(const TextStyle& style) {
  // Styles number faces from 1 and the table from 0: font 2 is Times New Roman, and numbers
  // outside 1 to 4 fall back to Arial.
  const int32_t index = style.font >= 1 && style.font <= static_cast<int32_t>(kDefaultFaces.size())
                            ? style.font - 1
                            : 0;
  return MakeFont(QString::fromUtf8(kDefaultFaces[static_cast<size_t>(index)]), style);
}

QFont TextFaces::SymbolFont(const TextStyle& style) {
  return MakeFont(QString::fromUtf8(kDefaultFaces[kSymbolFace]), style);
}

int32_t TextFaces::FindFace(const QString& family) {
  for (size_t i = 0; i < kDefaultFaces.size(); ++i) {
    if (family.compare(QString::fromUtf8(kDefaultFaces[i]), Qt::CaseInsensitive) == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t StylePixelSize(const TextStyle& style) {
  return TheRenderPorts().Faces().PixelSize(style);
}

QFont CreateFontForStyle(const TextStyle& style) {
  return TheRenderPorts().Faces().FontForStyle(style);
}

QFont CreateStyleFontInSymbolFace(const TextStyle& style) {
  return TheRenderPorts().Faces().SymbolFont(style);
}

int32_t FindFace(const QString& family) {
  return TheRenderPorts().Faces().FindFace(family);
}

}  // namespace vel
