#include "app/clipboard/clipboard_sketch.h"

#include "commands/edit/clipboard_selection.h"
#include "custom_tools/tool_build.h"
#include "custom_tools/tool_paste.h"
#include "document/clipboard_block.h"
#include "engine/sketch/sketch.h"

namespace vel {

Status SerializeSelection(Sketch* sketch, std::vector<uint8_t>* sketchBytes, ShortRect* rect) {
  sketchBytes->clear();
  *rect = ShortRect{};
  if (sketch == nullptr || sketch->selectionHead <= 0) return kStatusMissingBlock;
  Sketch* tool = nullptr;
  ShortRect extent;
  // What was selected, and of its dependents only those not defined now
  // (they cannot stand without it): a measurement or caption built on the
  // selection is not taken along unasked, and the selection stays as it was.
  const int32_t built = BuildSelectionScript(*sketch, false, &tool, &extent);
  if (IsFailure(built) || tool == nullptr) {
    if (tool != nullptr) DestroySketch(tool);
    // A failure is reported as what it is; only a missing copy is memory.
    return IsFailure(built) ? built : kStatusOutOfMemory;
  }
  const Status status = WriteClipboardSketch(tool, sketchBytes);
  DestroySketch(tool);
  if (IsFailure(status)) {
    sketchBytes->clear();
    return status;
  }
  *rect = extent;
  return status;
}

Status PasteSketchData(Sketch& sketch, const uint8_t* sketchBytes, size_t size,
                       const ShortRect& copied, bool olderFormat) {
  Sketch* pasted = nullptr;
  const Status status =
      ReadClipboardSketch(sketch.modules, sketchBytes, size, olderFormat, &pasted);
  if (IsFailure(status) || pasted == nullptr) {
    if (pasted != nullptr) DestroySketch(pasted);
    return IsFailure(status) ? status : kStatusMalformed;
  }
  const int32_t placed = PlacePastedObjects(sketch, pasted, copied);
  DestroySketch(pasted);
  return placed != 0 ? placed : status;
}

Status PasteClipboardBlock(Sketch& sketch, const uint8_t* block, size_t size, bool olderFormat) {
  ShortRect copied;
  std::vector<uint8_t> sketchBytes;
  if (!DecodeClipboardBlock(block, size, &copied, &sketchBytes)) return kStatusMalformed;
  return PasteSketchData(sketch, sketchBytes.data(), sketchBytes.size(), copied, olderFormat);
}

}  // namespace vel
