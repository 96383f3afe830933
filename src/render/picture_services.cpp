/*
 * Connects the portable picture code to the QImage-backed pictures. InstallPictureImages fills a
 * table of function pointers, partly with the adapters here, and installs a painter whose methods
 * forward to the same free functions. The adapters translate between the picture's own pixel
 * coordinates, the bordered bitmap and the store's entries. State passes between calls in two
 * places: StoredBytes hands out a pointer into the image, and LockPixels must be followed by
 * UnlockPixels, which brings the border and stored bytes back in line with the written pixels.
 */
#include "render/picture_services.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>

#include "constructions/picture.h"
#include "constructions/picture_image_services.h"
#include "constructions/picture_store.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "render/emf_player.h"
#include "render/icon_pictures.h"
#include "render/picture_draw.h"
#include "render/picture_image.h"

namespace vel {
namespace {

bool Equal(const PictureImage* a, const PictureImage* b) {
  return PicturesEqual(a, b);
}

// Takes the picture's own coordinates; adding 1 steps over the border. The result is 0 to 255, and
// -1 outside the picture, so a miss differs from a fully transparent pixel.
int32_t AlphaAt(const PictureImage* image, int32_t x, int32_t y) {
  if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height) return -1;
  return static_cast<int32_t>(image->bitmap.pixel(x + 1, y + 1) >> 24);
}

// keepSize is true, so the resolution of 0 takes no part in any scaling.
PictureImage* FromEncoded(const uint8_t* data, size_t size) {
  return LoadPictureFromMemory(data, size, true, 0);
}

bool EncodedSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
  // fromRawData wraps the caller's bytes without copying them, so data must stay valid while the
  // buffer and reader use it.
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  // Only the header is read.
  const QSize declared = QImageReader(&buffer).size();
  // An invalid size means the reader could not tell it; the outputs then keep their old values.
  if (!declared.isValid()) return false;
  *width = declared.width();
  *height = declared.height();
  return true;
}

// The rows are taken as tightly packed: the row distance equals the width.
PictureImage* FromPixels(int32_t width, int32_t height, const uint32_t* pixels) {
  return PictureFromOpaquePixels(width, height, pixels, width);
}

// The pointer leads into image->stored and stays usable only until that vector changes, for
// example when UnlockPixels clears it.
bool StoredBytes(PictureImage* image, const uint8_t** data, size_t* size) {
  if (!EnsureStoredBytes(image)) return false;
  *data = image->stored.data();
  *size = image->stored.size();
  return true;
}

int32_t Width(const PictureImage* image) {
  return image != nullptr ? image->width : 0;
}

int32_t Height(const PictureImage* image) {
  return image != nullptr ? image->height : 0;
}

bool ReadPicture(const GObj* obj, PictureView* out) {
  if (!IsPicture(obj)) return false;
  const Picture* p = AsPicture(obj);
  out->imageId = p->imageId;
  // The values are filled in by position, row by row: tx follows b and ty follows d.
  out->placement = PicturePlacement{p->placement.a, p->placement.b, p->placement.tx,
                                    p->placement.c, p->placement.d, p->placement.ty};
  for (int32_t i = 0; i < 4; ++i) out->corners[i] = p->corners[i];
  out->hoverHandle = p->activeHandle;
  return true;
}

// The own pixels start one row and one pixel into the bordered bitmap.
bool LockPixels(PictureImage* image, PixelBlock* out) {
  if (image == nullptr || out == nullptr || image->bitmap.isNull()) return false;
  // The non-const bits() detaches a shared QImage, so writes through the block do not reach other
  // copies of the bitmap.
  uint8_t* bits = image->bitmap.bits();
  if (bits == nullptr) return false;
  const qsizetype stride = image->bitmap.bytesPerLine();
  // For a picture 10 wide the bitmap is 12 wide with a stride of 48, so the base is 52 bytes in.
  // Rows must be stepped by the stride, not by width × 4, which would drift into the border.
  out->base = bits + stride + 4;
  out->width = image->width;
  out->height = image->height;
  out->stride = static_cast<int32_t>(stride);
  return true;
}

// Pixels written through the lock leave the border and the stored bytes
// stale.
void UnlockPixels(PictureImage* image, PixelBlock* block) {
  if (image != nullptr) {
    ReplicateBorder(image);
    // With no stored bytes left, the next EnsureStoredBytes has to encode the changed pixels.
    image->stored.clear();
  }
  if (block != nullptr) *block = PixelBlock{};
}

PictureImage* Recoloured(const PictureImage* image, uint32_t rgb) {
  return CopyRecoloured(image, rgb);
}

bool Crop(const PictureImage* source, PictureEntry* destination, const PointD* points,
          int32_t count, int32_t offset[2]) {
  if (destination == nullptr) return false;
  PictureImage* image = destination->handle;
  if (!CropToPolygon(source, &image, points, count, offset)) {
    // CropToPolygon works on the local pointer and can change it, so the handle is written back on
    // failure as well.
    destination->handle = image;
    return false;
  }
  destination->handle = image;
  destination->width = image->width;
  destination->height = image->height;
  return true;
}

// Null both for an id without an entry and for an entry without an image.
const PictureImage* StoreImage(int32_t id) {
  const PictureEntry* entry = PictureStore::Get(id);
  return entry != nullptr ? entry->handle : nullptr;
}

// The picture class and store as the picture drawing reads them.
class StorePicturePainter final : public PicturePainter {
 public:
  bool ReadPicture(const GObj* obj, PictureView* out) override {
    // The vel:: is needed: the bare name would find this method and call itself without end.
    return vel::ReadPicture(obj, out);
  }
  const PictureImage* StoreImage(int32_t id) override { return vel::StoreImage(id); }
  bool DrawImage(RenderContext* context, const PicturePlacement& placement, float opacity,
                 const PictureImage* image) override {
    DrawPictureImage(context, placement, opacity, image);
    return true;
  }
};

// The icons hold store references: they go before the store does.
void DestroyStoreWithIcons() {
  ReleaseIconPictures();
  PictureStore::Destroy();
}

}  // namespace

void InstallPictureImages(Modules& modules) {
  // In place of the picture class's own (which this one runs too).
  modules.Hooks<EngineHooks>().Replace(&EngineHooks::destroyPictureStore, &DestroyStoreWithIcons);

  PictureImageServices services;
  services.equal = &Equal;
  services.free = &FreePictureImage;
  services.alphaAt = &AlphaAt;
  services.fromEncoded = &FromEncoded;
  services.encodedSize = &EncodedSize;
  services.fromPixels = &FromPixels;
  services.fromMetafile = &PictureFromEmf;
  services.placeholder = &PicturePlaceholder;
  services.applyKey = &ApplyTransparentColor;
  services.storedBytes = &StoredBytes;
  services.readPixels = &ReadPicturePixels;
  services.width = &Width;
  services.height = &Height;
  services.lockPixels = &LockPixels;
  services.unlockPixels = &UnlockPixels;
  services.blank = &NewPictureImage;
  services.recoloured = &Recoloured;
  services.cropToPolygon = &Crop;
  modules.Hooks<PictureImageServices>().Install(services);

  // Install gets only the address, so the painter must outlive this call; static storage sees to
  // that.
  static StorePicturePainter painter;
  modules.Service<PicturePainter>().Install(&painter);
}

}  // namespace vel
