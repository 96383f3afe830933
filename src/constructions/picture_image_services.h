#pragma once
// What the portable picture code needs of the images, which are the drawing
// layer's (Qt bitmaps). The drawing layer installs the services at start-up;
// tests install fakes. Every service copes with a null image.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

struct PictureImage;

struct PictureImageServices {
  bool (*equal)(const PictureImage* a, const PictureImage* b) = nullptr;
  void (*free)(PictureImage* image) = nullptr;
  // The alpha (0..255) of the picture's own pixel (x, y); -1 when the pixels
  // cannot be read or (x, y) lies outside.
  int32_t (*alphaAt)(const PictureImage* image, int32_t x, int32_t y) = nullptr;
  // Decodes stored bytes (PNG and whatever Qt reads) at the image's own
  // pixel size; null when unreadable or too large.
  PictureImage* (*fromEncoded)(const uint8_t* data, size_t size) = nullptr;
  // An opaque picture of 0xAARRGGBB pixels, top row first.
  PictureImage* (*fromPixels)(int32_t width, int32_t height, const uint32_t* pixels) = nullptr;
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
};

const PictureImageServices& ImageServices();
void SetPictureImageServices(const PictureImageServices& services);

}  // namespace vel
