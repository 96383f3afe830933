#pragma once
// Numbers the tests of several libraries compare with, defined once so that
// test sources compiled together do not define them twice.
#include <limits>

namespace vel::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
// π as the program's constructions write it.
inline constexpr double kPi = 3.1415926535898;

}  // namespace vel::testing
