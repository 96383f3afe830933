#pragma once
// The selection as the private clipboard block carries it, and the block
// read back into a sketch. Portable: the Qt clipboard side is
// clipboard_exchange.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"

namespace vel {

struct Sketch;

// The sketch's selection, dependents included, as the sketch bytes of the clipboard
// block, and the copied objects' rectangle; 0, a warning below 20 or a
// failure (nothing written).
Status SerializeSelection(Sketch* sketch, std::vector<uint8_t>* sketchBytes, ShortRect* rect);

// Reads the sketch bytes with the document reader's checks and places its objects
// in the sketch; 0 or the failure (nothing placed).
Status PasteSketchData(Sketch& sketch, const uint8_t* sketchBytes, size_t size,
                       const ShortRect& copied, bool olderFormat);
// The whole block (the format's bytes); a block that is not one fails
// with 39 and places nothing.
Status PasteClipboardBlock(Sketch& sketch, const uint8_t* block, size_t size, bool olderFormat);

}  // namespace vel
