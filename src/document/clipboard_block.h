#pragma once
// The program's private clipboard data: six named formats (each a private
// MIME type here), the sketch block that carries copied objects between
// documents and program instances, and the genus tag of a copied picture.
//
// Sketch block, little-endian: u32 length of the rectangle (always 8); the
// copied objects' rectangle in view pixels (four i16: left, top, right,
// bottom); then the sketch bytes, the objects as a tool-shaped sketch in the
// document record format.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/document_format.h"
#include "engine/base/geometry_types.h"
#include "engine/base/status.h"

namespace vel {

struct Sketch;
class Modules;

enum ClipboardFormatIndex : int32_t {
  kClipScriptOld = 0,     // sketch block of the previous major version; read only
  kClipScript = 1,        // sketch block
  kClipMfsOld = 2,        // named only; nothing goes under it
  kClipPng = 3,           // PNG bytes of a copied picture object
  kClipPictureGenus = 4,  // genus tag {78, 0, 0}
  kClipDrawingGenus = 5,  // genus tag {98, 0, 0}
};
inline constexpr int32_t kClipboardFormatCount = 6;

struct ClipboardFormatName {
  const char* name;  // the format's registered name
  const char* mime;  // its MIME type on this platform
};
const std::array<ClipboardFormatName, kClipboardFormatCount>& ClipboardFormats();
const char* ClipboardMimeType(int32_t index);

inline constexpr uint32_t kClipboardRectLength = 8;
inline constexpr size_t kClipboardBlockHeader = 12;
inline constexpr int32_t kPictureGenusCode = 78;  // 'N'
inline constexpr int32_t kDrawingGenusCode = 98;  // 'b'

// The block of the rectangle and the sketch bytes.
std::vector<uint8_t> EncodeClipboardBlock(const ShortRect& rect, const uint8_t* sketchBytes,
                                          size_t sketchSize);
// The sketch bytes and the rectangle of a block; false (outputs cleared)
// when it is shorter than 12 bytes or its rectangle length is not 8.
bool DecodeClipboardBlock(const uint8_t* block, size_t size, ShortRect* rect,
                          std::vector<uint8_t>* sketchBytes);

// The genus tag bytes {code as u16, 0}.
std::array<uint8_t, 3> GenusTagBytes(int32_t code);

// The record context a sketch block is written and read with: tool kind,
// record version 4, the text encoding of the current format or, for the
// older format's block, of format 1.
FormatContext ClipboardFormatContext(bool olderFormat);
// The objects of the sketch bytes as a new tool-shaped sketch (the caller destroys
// it); codes of 20 and up leave *out null. Every byte is foreign input and
// goes through the document reader's checks.
Status ReadClipboardSketch(Modules& modules, const uint8_t* sketchBytes, size_t size,
                           bool olderFormat, Sketch** out);
// The sketch bytes of a tool-shaped sketch.
Status WriteClipboardSketch(Sketch* tool, std::vector<uint8_t>* sketchBytes);

}  // namespace vel
