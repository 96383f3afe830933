#pragma once
// What the portable picture code needs of the images, which are the drawing
// layer's (Qt bitmaps). The drawing layer installs the services at start-up;
// tests install fakes. Every service copes with a null image.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

struct PictureImage;
struct PictureEntry;
struct PointD;

// A picture's own pixels, locked: 0xAARRGGBB values, `base` the
// lowest-addressed row, rows |stride| bytes apart; a negative stride stores
// the rows bottom-up (image row y at memory row height − y − 1).
struct PixelBlock {
  uint8_t* base = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

struct PictureImageServices {
  bool (*equal)(const PictureImage* a, const PictureImage* b) = nullptr;
  void (*free)(PictureImage* image) = nullptr;
  // The alpha (0..255) of the picture's own pixel (x, y); -1 when the pixels
  // cannot be read or (x, y) lies outside.
  int32_t (*alphaAt)(const PictureImage* image, int32_t x, int32_t y) = nullptr;
  // Decodes stored bytes (PNG and whatever Qt reads) at the image's own
  // pixel size; null when unreadable or too large.
  PictureImage* (*fromEncoded)(const uint8_t* data, size_t size) = nullptr;
  // The pixel size that stored bytes declare, read without decoding them;
  // false when the bytes declare none that can be read.
  bool (*encodedSize)(const uint8_t* data, size_t size, int32_t* width, int32_t* height) = nullptr;
  // An opaque picture of 0xAARRGGBB pixels, top row first.
  PictureImage* (*fromPixels)(int32_t width, int32_t height, const uint32_t* pixels) = nullptr;
  // An enhanced metafile played into a picture of that size; null when its
  // records do not play (the caller then shows the placeholder).
  PictureImage* (*fromMetafile)(const uint8_t* data, size_t size, int32_t width,
                                int32_t height) = nullptr;
  // A stand-in of that size for images this program cannot render.
  PictureImage* (*placeholder)(int32_t width, int32_t height) = nullptr;
  // Key-colour transparency (0x00BBGGRR), as the image layer defines it.
  int32_t (*applyKey)(const uint32_t* key, PictureImage* image) = nullptr;
  // The stored bytes, made (PNG) on first need; false when none can be.
  bool (*storedBytes)(PictureImage* image, const uint8_t** data, size_t* size) = nullptr;
  // The own pixels as 0xAARRGGBB, top row first.
  bool (*readPixels)(const PictureImage* image, std::vector<uint32_t>* out) = nullptr;
  int32_t (*width)(const PictureImage* image) = nullptr;
  int32_t (*height)(const PictureImage* image) = nullptr;
  // Locks the own pixels for reading and writing; every lock is unlocked.
  bool (*lockPixels)(PictureImage* image, PixelBlock* out) = nullptr;
  void (*unlockPixels)(PictureImage* image, PixelBlock* block) = nullptr;
  // A transparent picture of that size.
  PictureImage* (*blank)(int32_t width, int32_t height) = nullptr;
  // A copy whose non-zero pixels take the colour (0x00RRGGBB), keeping alpha.
  PictureImage* (*recoloured)(const PictureImage* image, uint32_t rgb) = nullptr;
  // The source pixels inside the polygon (source pixel coordinates) into
  // the destination, which is resized to the polygon's box clipped to the
  // source; the box's offset. False when the box is empty.
  bool (*cropToPolygon)(const PictureImage* source, PictureEntry* destination, const PointD* points,
                        int32_t count, int32_t offset[2]) = nullptr;
};

// Installed as Modules::Hooks<PictureImageServices>().
const PictureImageServices& ImageServices();

}  // namespace vel
