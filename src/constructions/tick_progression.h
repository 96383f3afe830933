#pragma once
// The progressions that tick and grid spacings step through: 1, 2, 5 x 10^k
// for plain axes, pi x (1, 2, 3, 4, 6) x 12^k for axes in multiples of pi.
#include <cstdint>
#include <span>

#include "engine/base/constants.h"

namespace vel {

struct TickProgressionRow {
  double up;           // factor to the next step up
  double down;         // factor to the previous step down
  int32_t tickPeriod;  // minor steps between ticks
  int32_t multiplier;  // ticks between labels
};

inline constexpr TickProgressionRow kVerticalProgression[] = {
    {2, 2, 5, 2}, {2.5, 2, 5, 2}, {2, 2.5, 2, 5}};
inline constexpr TickProgressionRow kHorizontalProgression[] = {
    {2, 2, 5, 4}, {2.5, 2, 5, 5}, {2, 2.5, 2, 10}};
inline constexpr TickProgressionRow kTrigProgression[] = {
    {2, 2, 6, 2}, {1.5, 2, 6, 2}, {4.0 / 3.0, 1.5, 6, 2}, {1.5, 4.0 / 3.0, 6, 2}, {2, 1.5, 6, 2}};

inline std::span<const TickProgressionRow> TickProgressionFor(bool horizontal, bool trig) {
  if (trig) return kTrigProgression;
  return horizontal ? std::span<const TickProgressionRow>(kHorizontalProgression)
                    : std::span<const TickProgressionRow>(kVerticalProgression);
}

inline double TickBase(bool trig) {
  return trig ? kPi : 1.0;
}

}  // namespace vel
