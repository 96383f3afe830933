/*
 * Stores and loads integers and doubles in byte buffers, lowest byte first. Working byte by byte
 * makes the result independent of the machine's byte order and the buffer's alignment. Nothing
 * checks bounds, so the caller must provide the full width.
 */
#pragma once
// Little-endian fields in byte buffers, for records built field by field.
#include <cstdint>
#include <cstring>

namespace vel::le {

inline void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutDouble(uint8_t* at, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  Put64(at, bits);
}
inline uint16_t Get16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}
inline uint32_t Get32(const uint8_t* at) {
  // Each byte is widened to unsigned first, since 0x80 shifted by 24 does not fit a signed int.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
inline uint64_t Get64(const uint8_t* at) {
  return static_cast<uint64_t>(Get32(at)) | static_cast<uint64_t>(Get32(at + 4)) << 32;
}
inline double GetDouble(const uint8_t* at) {
  const uint64_t bits = Get64(at);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace vel::le
