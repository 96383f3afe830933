#pragma once
// Little-endian fields in byte buffers: files, clipboard blocks, undo and
// transfer records are read and written field by field, never as structs.
// Unaligned pointers are fine. At run time each access is one load or store
// (memcpy, swapped only on a big-endian host); in constant expressions the
// bytes are assembled one by one.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vel::le {

namespace detail {

template <typename U>
constexpr U Swapped(U v) {
  U out = 0;
  for (size_t i = 0; i < sizeof(U); ++i, v = static_cast<U>(v >> 8)) {
    out = static_cast<U>(static_cast<U>(out << 8) | (v & 0xffu));
  }
  return out;
}

template <typename U>
constexpr U Load(const uint8_t* at) {
  static_assert(std::is_unsigned_v<U>);
  if (std::is_constant_evaluated()) {
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(at[i]) << (8 * i));
    return v;
  }
  U v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
  return v;
}

template <typename U>
constexpr void Store(uint8_t* at, U v) {
  static_assert(std::is_unsigned_v<U>);
  if (std::is_constant_evaluated()) {
    for (size_t i = 0; i < sizeof(U); ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    return;
  }
  if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
  std::memcpy(at, &v, sizeof v);
}

}  // namespace detail

constexpr uint16_t Get16(const uint8_t* at) {
  return detail::Load<uint16_t>(at);
}
constexpr uint32_t Get32(const uint8_t* at) {
  return detail::Load<uint32_t>(at);
}
constexpr uint64_t Get64(const uint8_t* at) {
  return detail::Load<uint64_t>(at);
}
constexpr int16_t GetI16(const uint8_t* at) {
  return static_cast<int16_t>(Get16(at));
}
constexpr int32_t GetI32(const uint8_t* at) {
  return static_cast<int32_t>(Get32(at));
}
constexpr float GetFloat(const uint8_t* at) {
  return std::bit_cast<float>(Get32(at));
}
constexpr double GetDouble(const uint8_t* at) {
  return std::bit_cast<double>(Get64(at));
}

constexpr void Put16(uint8_t* at, uint16_t v) {
  detail::Store(at, v);
}
constexpr void Put32(uint8_t* at, uint32_t v) {
  detail::Store(at, v);
}
constexpr void Put64(uint8_t* at, uint64_t v) {
  detail::Store(at, v);
}
constexpr void PutI16(uint8_t* at, int16_t v) {
  Put16(at, static_cast<uint16_t>(v));
}
constexpr void PutI32(uint8_t* at, int32_t v) {
  Put32(at, static_cast<uint32_t>(v));
}
constexpr void PutFloat(uint8_t* at, float v) {
  Put32(at, std::bit_cast<uint32_t>(v));
}
constexpr void PutDouble(uint8_t* at, double v) {
  Put64(at, std::bit_cast<uint64_t>(v));
}

}  // namespace vel::le
