/*
 * Packs copied objects for the clipboard and unpacks them again, and names the formats they travel
 * under. On a copy, WriteClipboardSketch turns a sketch into bytes and EncodeClipboardBlock puts
 * the rectangle header before them; on a paste, DecodeClipboardBlock splits the block and
 * ReadClipboardSketch builds the sketch. Both directions take their record settings from
 * ClipboardFormatContext, which keeps writer and reader in agreement.
 */
#include "document/clipboard_block.h"

#include "document/sketch_records.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {

namespace {

// The rows follow the order of ClipboardFormatIndex, since its values index this table directly.
constexpr std::array<ClipboardFormatName, kClipboardFormatCount> kFormats{{
    {"Vel400ScriptFormat", "application/x-velora-vel400-script"},
    {"Vel500ScriptFormat", "application/x-velora-vel500-script"},
    {"Vel400MfsFormat", "application/x-velora-vel400-mfs"},
    {"Vel500PNGImageFormat", "application/x-velora-vel500-png-image"},
    {"Vel500PictureGenusFormat", "application/x-velora-vel500-picture-genus"},
    {"Vel500DrawingGenusFormat", "application/x-velora-vel500-drawing-genus"},
}};

}  // namespace

const std::array<ClipboardFormatName, kClipboardFormatCount>& ClipboardFormats() {
  return kFormats;
}

const char* ClipboardMimeType(int32_t index) {
  if (index < 0 || index >= kClipboardFormatCount) return nullptr;
  return kFormats[static_cast<size_t>(index)].mime;
}

std::vector<uint8_t> EncodeClipboardBlock(const ShortRect& rect, const uint8_t* sketchBytes,
                                          size_t sketchSize) {
  // A null pointer counts as no sketch whatever size says, which leaves a block of the 12 header
  // bytes.
  std::vector<uint8_t> block(kClipboardBlockHeader + (sketchBytes != nullptr ? sketchSize : 0));
  uint8_t* at = block.data();
  le::Put32(at, kClipboardRectLength);
  // The casts keep the bit pattern of negative coordinates: -2 is stored as FE FF and GetI16 reads
  // it back as -2.
  le::Put16(at + 4, static_cast<uint16_t>(rect.left));
  le::Put16(at + 6, static_cast<uint16_t>(rect.top));
  le::Put16(at + 8, static_cast<uint16_t>(rect.right));
  le::Put16(at + 10, static_cast<uint16_t>(rect.bottom));
  if (sketchBytes != nullptr && sketchSize > 0) {
    std::copy(sketchBytes, sketchBytes + sketchSize, block.begin() + kClipboardBlockHeader);
  }
  return block;
}

bool DecodeClipboardBlock(const uint8_t* block, size_t size, ShortRect* rect,
                          std::vector<uint8_t>* sketchBytes) {
  *rect = ShortRect{};
  sketchBytes->clear();
  if (block == nullptr || size < kClipboardBlockHeader) return false;
  if (le::Get32(block) != kClipboardRectLength) return false;
  rect->left = le::GetI16(block + 4);
  rect->top = le::GetI16(block + 6);
  rect->right = le::GetI16(block + 8);
  rect->bottom = le::GetI16(block + 10);
  // A block of exactly 12 bytes succeeds with no sketch bytes; ReadClipboardSketch then refuses
  // the empty input as malformed.
  sketchBytes->assign(block + kClipboardBlockHeader, block + size);
  return true;
}

std::array<uint8_t, 3> GenusTagBytes(int32_t code) {
  // Low byte first: 78 gives {78, 0, 0}, and 300 would give {44, 1, 0}.
  return {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>((code >> 8) & 0xFF), 0};
}

FormatContext ClipboardFormatContext(bool olderFormat) {
  // The older block differs in the format information alone; kind, record version and the
  // clipboard flag are set alike for both.
  FormatContext context = GetSaveFormatInfo(olderFormat ? 1 : kCurrentSaveFormat);
  context.kind = kSectionTool;
  context.recordVersion = 4;
  context.clipboard = true;
  return context;
}

Status ReadClipboardSketch(Modules& modules, const uint8_t* sketchBytes, size_t size,
                           bool olderFormat, Sketch** out) {
  *out = nullptr;
  if (sketchBytes == nullptr || size == 0) return kStatusMalformed;
  // The streams count in 32 bits.
  if (size > UINT32_MAX - 16) return kStatusOutOfMemory;
  return ReadSketchFromMemory(modules, sketchBytes, static_cast<uint32_t>(size),
                              ClipboardFormatContext(olderFormat), false, out, nullptr);
}

Status WriteClipboardSketch(Sketch* tool, std::vector<uint8_t>* sketchBytes) {
  sketchBytes->clear();
  void* block = nullptr;
  uint32_t size = 0;
  const Status status =
      WriteSketchToMemory(tool, false, ClipboardFormatContext(false), &block, &size);
  if (IsFailure(status)) return status;
  if (block != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    sketchBytes->assign(bytes, bytes + size);
    // The bytes are copied by now, so the caller owns only the vector and has nothing to free.
    FreeMemory(block);
  }
  // Passed on unchanged, so a status that is not kStatusOk but no failure either still reaches the
  // caller.
  return status;
}

}  // namespace vel
