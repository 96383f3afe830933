#pragma once
// Antialiased solid rings (circles stroked with a wide pen) and straight
// strokes written straight into 32-bit premultiplied pixels, for the band
// player: the painter strokes an ellipse through its general outline
// machinery (curve flattening, stroker, path filling), which costs several
// times the pixels it touches, and spends about ten nanoseconds a pixel on
// a wide antialiased line. A pixel's coverage is its area inside the ring, taking the
// ring's edges as straight across the pixel; the painter's flattened and
// offset curves lie up to about a seventh of a pixel off the true circle,
// so edge pixels differ from its by antialiasing levels.
#include <QPointF>
#include <QRect>
#include <QtGlobal>
#include <cstdint>

namespace vel {

// Rows and columns of 32-bit pixels (ARGB32 premultiplied or RGB32), with
// the rectangle that may be written.
struct PixelTarget {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  QRect clip;
};

// The ring of pixels within halfWidth of the circle (pixel centres at
// half-integers), blended over; src: the premultiplied colour
// (0xAARRGGBB) at full coverage. Nothing for radii or widths that are not
// positive and finite, nor for centres, radii or widths beyond
// kRingLimit pixels, whose squares lose the pixel's precision: the caller
// draws those otherwise.
inline constexpr double kRingLimit = 1e6;
void StrokeCircle(const PixelTarget& target, QPointF centre, double radius, double halfWidth,
                  uint32_t src);

// The straight stroke from a to b, halfWidth on each side, blended over:
// flat ends at a and b, or square ends reaching halfWidth beyond them. A
// pixel's coverage is its area inside the stroke's band times its area
// between the ends, each edge taken as straight across the pixel (exact
// but at the four corners). Answers false, writing nothing, for what it
// does not draw: ends that coincide (the painter draws a square end's
// dot), coordinates or widths that are not finite or lie beyond
// kRingLimit, widths that are not positive; the caller draws those
// otherwise. True for a stroke drawn or wholly outside the clip.
bool StrokeLine(const PixelTarget& target, QPointF a, QPointF b, double halfWidth, bool squareEnds,
                uint32_t src);

}  // namespace vel
