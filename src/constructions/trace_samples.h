#pragma once
// The sample records of the trace kinds that are read outside their own
// row: by the drawing layer, which draws point and straight families from
// the samples alone, and by the rows' output drawing and hit tests. A
// family stores its samples back to back, each followed by a 32-bit colour
// when the family colours its members, so a sample may sit at any 4-byte
// offset: samples are copied out (ReadTraceSample), never cast.
#include <cstdint>
#include <cstring>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TextNode;

// Row 1 (straights): the two ends to draw (for lines and axes their screen
// ends, for rays the start and the far screen end, for segments the two
// defining points), the two screen ends, and whether the straight existed.
struct StraightTraceSample {
  double x0;
  double y0;
  double x1;
  double y1;
  ScreenPoint screenStart;
  ScreenPoint screenEnd;
  int32_t defined;
  int32_t reserved;
};
static_assert(sizeof(StraightTraceSample) == 48);

// Row 2 (circles and their interiors).
struct CircleTraceSample {
  double cx;
  double cy;
  double radius;
  ShortRect screenRect;
  int32_t defined;
  int32_t reserved;
};
static_assert(sizeof(CircleTraceSample) == 40);

// Row 0 in iterated images: the position and whether the point existed
// (loci keep the longer PlotSample of locus.h).
struct IteratedPointSample {
  double x;
  double y;
  int32_t defined;
  int32_t reserved;
};
static_assert(sizeof(IteratedPointSample) == 24);

// Row 8 (text objects): the box and a private copy of the text. The sample
// owns the copy; a member whose text could not be copied, or whose object
// did not exist, has none and is not shown.
struct TextTraceSample {
  ShortRect box;
  TextNode* text;
};
static_assert(sizeof(TextTraceSample) == 16);

template <typename Sample>
Sample ReadTraceSample(const uint8_t* at) {
  Sample s;
  std::memcpy(&s, at, sizeof s);
  return s;
}

template <typename Sample>
void WriteTraceSample(uint8_t* at, const Sample& s) {
  std::memcpy(at, &s, sizeof s);
}

// The colour word after a sample of the given size.
inline uint32_t ReadSampleColour(const uint8_t* sample, int32_t sampleSize) {
  uint32_t colour = 0;
  std::memcpy(&colour, sample + sampleSize, sizeof colour);
  return colour;
}

// Whether a family's owner is a locus record (its point samples are
// PlotSamples); iterated images keep IteratedPointSamples.
bool IsLocusOwner(const GObj* owner);

}  // namespace vel
