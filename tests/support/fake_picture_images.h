/*
 * Fills a services record with lambdas that work on plain FakeImage objects, and installs it when
 * a FakePictureImages is constructed. Callers hold opaque PictureImage handles, which the Fake
 * casts turn back into pixel arrays. The lambdas capture nothing, so what they count or are told
 * to do lives in function-local statics, which outlast the object and are reset by the
 * constructor. Solid, Pixels and Encode make input for a test.
 */
#pragma once
// Picture images without Qt: an image is a pixel array, its stored form the
// bytes "FAKE", u32 width, u32 height, then the pixels (little-endian
// 0xAARRGGBB). Installs itself as the picture image services of the test's
// modules and counts the images it frees.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "constructions/picture_image_services.h"
#include "constructions/picture_store.h"
#include "engine/base/geometry_types.h"
#include "engine/base/little_endian.h"
#include "engine/services/modules.h"

namespace vel::testing {

// Pixels lie row by row, (x, y) at y * width + x. The stored bytes stay empty until the image is
// decoded from some or asked for them.
struct FakeImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> stored;
};

// A null handle stays null through the cast, so the services can test the result.
inline FakeImage* Fake(PictureImage* image) {
  return reinterpret_cast<FakeImage*>(image);
}
inline const FakeImage* Fake(const PictureImage* image) {
  return reinterpret_cast<const FakeImage*>(image);
}

class FakePictureImages {
 public:
  FakePictureImages() {
    PictureImageServices s;
    s.equal = [](const PictureImage* a, const PictureImage* b) {
      // Null equals nothing, not even another null. The stored bytes are not compared.
      return a != nullptr && b != nullptr && Fake(a)->width == Fake(b)->width &&
             Fake(a)->height == Fake(b)->height && Fake(a)->pixels == Fake(b)->pixels;
    };
    s.free = [](PictureImage* image) {
      // Only images released through this service are counted; the one cropToPolygon replaces is
      // not.
      if (image != nullptr) ++Freed();
      delete Fake(image);
    };
    s.alphaAt = [](const PictureImage* image, int32_t x, int32_t y) -> int32_t {
      const FakeImage* f = Fake(image);
      // -1 marks a null image or a point outside it, apart from the real alphas 0 to 255.
      if (f == nullptr || x < 0 || y < 0 || x >= f->width || y >= f->height) return -1;
      return static_cast<int32_t>(f->pixels[static_cast<size_t>(y * f->width + x)] >> 24);
    };
    s.fromEncoded = [](const uint8_t* data, size_t size) -> PictureImage* {
      if (size < 12 || std::memcmp(data, "FAKE", 4) != 0) return nullptr;
      const uint32_t w = le::Get32(data + 4);
      const uint32_t h = le::Get32(data + 8);
      // The length must match exactly: a 2 × 1 image takes 12 + 8 = 20 bytes. 4ull keeps the
      // product in 64 bits.
      if (w == 0 || h == 0 || w > 4096 || h > 4096 || size != 12 + 4ull * w * h) return nullptr;
      auto* f = new FakeImage{static_cast<int32_t>(w), static_cast<int32_t>(h), {}, {}};
      for (size_t i = 0; i < size_t{w} * h; ++i) f->pixels.push_back(le::Get32(data + 12 + 4 * i));
      // The input is kept, so storedBytes hands back the very bytes that were decoded.
      f->stored.assign(data, data + size);
      return reinterpret_cast<PictureImage*>(f);
    };
    s.encodedSize = [](const uint8_t* data, size_t size, int32_t* w, int32_t* h) {
      // Only the header is checked here, so a size can be reported for data that fromEncoded
      // refuses.
      if (size < 12 || std::memcmp(data, "FAKE", 4) != 0) return false;
      *w = static_cast<int32_t>(le::Get32(data + 4));
      *h = static_cast<int32_t>(le::Get32(data + 8));
      return true;
    };
    s.fromPixels = [](int32_t w, int32_t h, const uint32_t* pixels) -> PictureImage* {
      auto* f = new FakeImage{w, h, {}, {}};
      // The source's alpha is overridden: 0x00123456 becomes the opaque 0xFF123456.
      for (int32_t i = 0; i < w * h; ++i) f->pixels.push_back(pixels[i] | 0xFF000000u);
      return reinterpret_cast<PictureImage*>(f);
    };
    s.placeholder = [](int32_t w, int32_t h) -> PictureImage* {
      return reinterpret_cast<PictureImage*>(new FakeImage{
          w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), 0), {}});
    };
    s.applyKey = [](const uint32_t*, PictureImage*) { return 0; };
    s.storedBytes = [](PictureImage* image, const uint8_t** data, size_t* size) {
      FakeImage* f = Fake(image);
      if (f == nullptr) return false;
      // Encoded on the first request and kept in the image, which owns the bytes that the caller
      // gets a pointer to.
      if (f->stored.empty()) f->stored = Encode(f->width, f->height, f->pixels);
      *data = f->stored.data();
      *size = f->stored.size();
      return true;
    };
    s.readPixels = [](const PictureImage* image, std::vector<uint32_t>* out) {
      if (image == nullptr) return false;
      *out = Fake(image)->pixels;
      return true;
    };
    s.width = [](const PictureImage* image) { return image ? Fake(image)->width : 0; };
    s.height = [](const PictureImage* image) { return image ? Fake(image)->height : 0; };
    s.lockPixels = [](PictureImage* image, PixelBlock* out) {
      FakeImage* f = Fake(image);
      // A refused lock leaves the block and the count untouched, so it must not be paired with an
      // unlock.
      if (f == nullptr || f->pixels.empty() || LockFails()) return false;
      // The block points straight into the image's own pixels, so writes through it change the
      // image; the stride is in bytes.
      out->base = reinterpret_cast<uint8_t*>(f->pixels.data());
      out->width = f->width;
      out->height = f->height;
      out->stride = f->width * 4;
      ++Locks();
      return true;
    };
    s.unlockPixels = [](PictureImage* image, PixelBlock*) {
      if (image != nullptr) --Locks();
    };
    s.blank = [](int32_t w, int32_t h) -> PictureImage* {
      return reinterpret_cast<PictureImage*>(new FakeImage{
          w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), 0), {}});
    };
    s.recoloured = [](const PictureImage* image, uint32_t rgb) -> PictureImage* {
      if (image == nullptr) return nullptr;
      auto* f = new FakeImage(*Fake(image));
      // The copy brought along the source's stored bytes, which show the old colours; clearing
      // them makes storedBytes encode anew.
      f->stored.clear();
      for (uint32_t& p : f->pixels) {
        // Alpha is kept and wholly zero pixels stay zero: with rgb 0xFF0000, 0x80112233 becomes
        // 0x80FF0000.
        if (p != 0) p = (p & 0xFF000000u) | (rgb & 0xFFFFFFu);
      }
      return reinterpret_cast<PictureImage*>(f);
    };
    // The box of the points clipped to the source; the pixels whose centres
    // lie inside the polygon.
    s.cropToPolygon = [](const PictureImage* source, PictureEntry* destination,
                         const PointD* points, int32_t count, int32_t offset[2]) {
      const FakeImage* from = Fake(source);
      if (from == nullptr || destination == nullptr || count < 3) return false;
      double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
      for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
      }
      // The box grows outwards to whole pixels: x from 1.2 to 3.5 gives l = 1 and r = 4, three
      // columns. An empty box returns false with the destination unchanged.
      const auto l = static_cast<int32_t>(std::max(0.0, std::floor(minX)));
      const auto t = static_cast<int32_t>(std::max(0.0, std::floor(minY)));
      const auto r = static_cast<int32_t>(std::min(std::ceil(maxX), double(from->width)));
      const auto b = static_cast<int32_t>(std::min(std::ceil(maxY), double(from->height)));
      if (r - l <= 0 || b - t <= 0) return false;
      FakeImage* to = Fake(destination->handle);
      // An image of the right size is reused, so its handle stays the same. The source must be
      // another image, since the destination is replaced or zeroed before the copy.
      if (to == nullptr || to->width != r - l || to->height != b - t) {
        delete to;
        to = new FakeImage{r - l, b - t, {}, {}};
        destination->handle = reinterpret_cast<PictureImage*>(to);
      }
      to->pixels.assign(static_cast<size_t>((r - l) * (b - t)), 0);
      for (int32_t y = t; y < b; ++y) {
        for (int32_t x = l; x < r; ++x) {
          const double px = x + 0.5, py = y + 0.5;
          bool inside = false;
          // Even-odd rule: each edge crossed to the right of the centre flips inside. j trails i
          // and starts at the last point, which closes the polygon. The first test passes only
          // edges whose ends differ in y, so the division is never by zero.
          for (int32_t i = 0, j = count - 1; i < count; j = i++) {
            if ((points[i].y > py) != (points[j].y > py) &&
                px <
                    (points[j].x - points[i].x) * (py - points[i].y) / (points[j].y - points[i].y) +
                        points[i].x) {
              inside = !inside;
            }
          }
          if (inside) {
            to->pixels[static_cast<size_t>((y - t) * (r - l) + (x - l))] =
                from->pixels[static_cast<size_t>(y * from->width + x)];
          }
        }
      }
      destination->width = r - l;
      destination->height = b - t;
      // Tells the caller where the cropped image's top left pixel lay in the source.
      offset[0] = l;
      offset[1] = t;
      return true;
    };
    ProgramModules().Hooks<PictureImageServices>().Install(s);
    Freed() = 0;
    Locks() = 0;
    LockFails() = false;
  }
  FakePictureImages(const FakePictureImages&) = delete;
  FakePictureImages& operator=(const FakePictureImages&) = delete;

  static std::vector<uint8_t> Encode(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    // The length follows the pixel count, so w * h must equal it for fromEncoded to accept the
    // result.
    std::vector<uint8_t> out(12 + 4 * pixels.size());
    std::memcpy(out.data(), "FAKE", 4);
    le::Put32(out.data() + 4, static_cast<uint32_t>(w));
    le::Put32(out.data() + 8, static_cast<uint32_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i) le::Put32(out.data() + 12 + 4 * i, pixels[i]);
    return out;
  }
  // An entry of a w × h image of one colour.
  static PictureEntry Solid(int32_t w, int32_t h, uint32_t argb) {
    // The entry holds a raw new image; it is released through the free service.
    auto* f = new FakeImage{w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), argb), {}};
    return PictureEntry{reinterpret_cast<PictureImage*>(f), w, h};
  }
  // Locks held now; a test may make every lock fail.
  static int& Locks() {
    // A lock adds one and an unlock takes one off, so balanced use ends at 0.
    static int locks = 0;
    return locks;
  }
  static bool& LockFails() {
    static bool fails = false;
    return fails;
  }
  // A w × h image of the pixels, top row first.
  static PictureEntry Pixels(int32_t w, int32_t h, std::vector<uint32_t> pixels) {
    // The services index by w and h, so the vector must hold w * h pixels.
    auto* f = new FakeImage{w, h, std::move(pixels), {}};
    return PictureEntry{reinterpret_cast<PictureImage*>(f), w, h};
  }
  static int& Freed() {
    static int freed = 0;
    return freed;
  }
};

}  // namespace vel::testing
