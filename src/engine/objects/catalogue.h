#pragma once
// Catalogues are enum classes; tables and files index by their integer.
#include <type_traits>

#include "engine/objects/catalogue.h"
namespace vel {
template <class E>
constexpr std::underlying_type_t<E> ToIndex(E e) noexcept {
  return static_cast<std::underlying_type_t<E>>(e);
}
}  // namespace vel
