#pragma once
// The engine's angle constants. These decimals are the ones geometry and
// expressions use everywhere, not the nearest doubles of the true numbers,
// so that results match stored documents.

namespace vel {

inline constexpr double kPi = 3.1415926535898;
inline constexpr double kTwoPi = 6.2831853071796;
inline constexpr double kHalfPi = 1.5707963267949;
inline constexpr double kE = 2.7182818284591;

}  // namespace vel
