#pragma once
// The document string encoder the web address of a link button is filed
// with: the document library's file strings, installed into the program's
// modules by the application (the buttons sit beside the document library,
// not above it).
#include <cstdint>

namespace vel {

struct ButtonStringCodec {
  // As EncodeFileString: the record size, 0 on failure; null out measures.
  uint32_t (*encode)(int32_t textLength, int32_t* lossy, int32_t codePageIndex,
                     const char16_t* text, uint8_t* out) = nullptr;
  // As DecodeFileString: characters with the terminator, 0 on failure.
  int32_t (*decode)(const uint8_t* record, uint32_t available, int32_t codePageIndex, char16_t* out,
                    int32_t capacity, int32_t* lossy) = nullptr;
};

// The codec of the program's modules.
const ButtonStringCodec& GetButtonStringCodec();

}  // namespace vel
