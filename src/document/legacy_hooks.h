#pragma once
// What the reader of the older single-sketch format needs of the libraries
// above it: the number tables of the formatted-text library and the
// creation record of action buttons. The application installs them in the
// program's modules; a reader without them drops tables and buttons with
// warning 12.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/status.h"

namespace vel {

struct Sketch;

struct LegacyTableCells {
  int32_t columns = 0;
  int32_t rows = 0;
  bool cellsRead = false;
  std::vector<std::u16string> cells;  // rows x columns number texts
};

struct LegacyReaderHooks {
  // Reads an old number table block (its u32 length first): 0, 12 for
  // counts out of range, 39 for a block that does not hold what it claims.
  Status (*readTable)(const uint8_t* data, int32_t size, bool bigEndian,
                      LegacyTableCells* out) = nullptr;
  // A creation record for the action button class's Init (type, top-left
  // corner); null when none can be made. The record is freed through
  // freeButtonRecord whether or not an object took it.
  void* (*newButtonRecord)(int32_t type, int32_t left, int32_t top) = nullptr;
  void (*freeButtonRecord)(void* record) = nullptr;
};

// The installed record (empty until one is).
const LegacyReaderHooks& LegacyHooks(const Sketch& sketch);

}  // namespace vel
