#include "render/polyline_builder.h"

#include <cmath>

#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kAbove = 4;
constexpr int32_t kBelow = 8;

}  // namespace

PolylineBuilder::PolylineBuilder(const ShortRect& view, ColorRef colour, bool perSampleColour,
                                 PolylineRunSink sink, void* data)
    : left_(view.left - kViewMargin),
      top_(view.top - kViewMargin),
      right_(view.right + kViewMargin),
      bottom_(view.bottom + kViewMargin),
      colour_(colour),
      perSampleColour_(perSampleColour),
      sink_(sink),
      data_(data) {
  points_ = static_cast<PointD*>(AllocWithReserve(sizeof(PointD) * kRunCapacity, 0));
}

PolylineBuilder::~PolylineBuilder() {
  FreeMemory(points_);
}

int32_t PolylineBuilder::Outcode(double x, double y) const {
  const double rx = std::floor(x + 0.5);
  const double ry = std::floor(y + 0.5);
  int32_t code = 0;
  if (rx < left_) code |= kLeft;
  if (rx > right_) code |= kRight;
  if (ry < top_) code |= kAbove;
  if (ry > bottom_) code |= kBelow;
  return code;
}

void PolylineBuilder::Append(double x, double y, ColorRef colour) {
  points_[count_++] = PointD{x, y};
  if (perSampleColour_ && count_ >= 2) {
    sink_(data_, points_ + count_ - 2, 2, colour);
    points_[0] = points_[count_ - 1];
    count_ = 1;
  }
}

void PolylineBuilder::Flush() {
  if (count_ >= 2) sink_(data_, points_, count_, colour_);
  count_ = 0;
}

void PolylineBuilder::AddSample(double x, double y, int32_t penCode, ColorRef colour) {
  if (points_ == nullptr) return;
  // A position that cannot be drawn breaks the curve as an unshown sample.
  if (!std::isfinite(x) || !std::isfinite(y)) penCode = 0;
  if (penCode == 0) {
    // Even a single buffered point goes: what follows the break must not
    // be joined to what came before it.
    Flush();
    return;
  }
  if (penCode == 3 && !perSampleColour_) return;
  const int32_t code = Outcode(x, y);
  const int32_t previous = previousOutcode_;
  previousOutcode_ = code;
  if (penCode != 1) Append(x, y, colour);
  if ((code != 0 && (code & previous) == 0 && count_ > 1) || count_ == kRunCapacity ||
      penCode == 1) {
    Flush();
    Append(x, y, colour);
  } else if ((code & previous) != 0) {
    // Both ends beyond the same side: the step cannot be seen.
    points_[0] = points_[count_ - 1];
    count_ = 1;
  }
}

void PolylineBuilder::Finish() {
  if (points_ != nullptr) Flush();
}

}  // namespace vel
