#pragma once
// What a click on an accepted sketch object does to the context of the
// dialog that picks it; non-zero when the dialog must reload its controls.
#include <cstdint>
#include <functional>

namespace vel {

using DialogPickAction = std::function<int32_t(void* context)>;

}  // namespace vel
