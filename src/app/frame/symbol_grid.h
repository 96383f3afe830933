#pragma once
// The other-symbols popup's body: the symbols as buttons in columns of
// eight (every ninth starts a new column), each standing for its code.
#include <cstdint>
#include <functional>
#include <span>

class QWidget;

namespace vel {

inline constexpr int32_t kSymbolGridRows = 8;

// A grid of one button per code; a click hands the code to `chosen`.
// Every button carries its code in the "symbolCode" property.
QWidget* NewSymbolGrid(std::span<const int32_t> codes, std::function<void(int32_t)> chosen,
                       QWidget* parent);

}  // namespace vel
