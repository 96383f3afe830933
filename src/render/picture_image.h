#pragma once
// The in-memory image of a picture: a 32-bit ARGB bitmap (not premultiplied)
// with a one-pixel border that repeats the nearest edge pixel, so that
// interpolating draws never blend the picture's edge with transparent black,
// and the bytes the image is stored as in documents (the PNG made on first
// need, or the PNG bytes it was loaded from).
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/picture_draw.h"

namespace vel {

struct PictureImage {
  int32_t width = 0;
  int32_t height = 0;
  // (width + 2) × (height + 2); the picture's own pixels start at (1, 1).
  QImage bitmap;
  // The stored form; empty until made or kept from a loaded PNG.
  std::vector<uint8_t> stored;
};

// Pictures larger than this are refused by every producer: a few bytes of a
// compressed file must not turn into gigabytes of pixels.
inline constexpr int32_t kMaxPictureSide = 32767;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
// The widest and tallest target of TransformPictureImage.
inline constexpr int32_t kMaxTransformedPictureSide = 2056;
// The decoder's allocation limit, in megabytes.
inline constexpr int kPictureReaderAllocationLimitMb = 288;

bool IsAllowedPictureSize(int64_t width, int64_t height);

// A blank (transparent black) picture; null for a size out of bounds or when
// memory runs out.
PictureImage* NewPictureImage(int32_t width, int32_t height);
void FreePictureImage(PictureImage* image);
void ReplicateBorder(PictureImage* image);

// From 0xAARRGGBB pixels, top row first, `rowPixels` apart; made opaque, as
// device-independent bitmaps carry no alpha.
PictureImage* PictureFromOpaquePixels(int32_t width, int32_t height, const uint32_t* pixels,
                                      int32_t rowPixels);
// With keepSize the image's pixel size; without it each side is scaled from
// the image's own resolution to the working one (floor(n × res / dpi + 0.5)).
PictureImage* PictureFromImage(const QImage& image, bool keepSize, int32_t resolution);
// Decodes PNG, JPEG, BMP, GIF... through Qt's image readers, under the
// allocation limit and the pixel cap. Null for anything unreadable.
PictureImage* LoadPictureFromMemory(const uint8_t* data, size_t size, bool keepSize,
                                    int32_t resolution);
PictureImage* LoadPictureFromFile(const QString& path, bool keepSize, int32_t resolution);
// What stands in for a picture that cannot be rendered here (metafiles): a
// light frame crossed in grey, of that size.
PictureImage* PicturePlaceholder(int32_t width, int32_t height);

PictureImage* CopyPictureImage(const PictureImage* source);
// A (r − l) × (b − t) picture of the source drawn through the map, whose
// pixel (x, y) lands on map(x, y) − (l, t). Null when a side exceeds 2056.
PictureImage* TransformPictureImage(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const PictureImage* source, const PicturePlacement& map);

// A copy whose non-zero pixels take the colour (0x00RRGGBB), keeping alpha.
PictureImage* CopyRecoloured(const PictureImage* source, uint32_t rgb);
// The source pixels inside the polygon (source pixel coordinates): the box
// of the points, floor of the least and ceiling of the greatest, clipped to
// the source; *destination is kept when it has the box's size, else
// replaced by a blank one. The box's offset; false when it is empty.
bool CropToPolygon(const PictureImage* source, PictureImage** destination, const PointD* points,
                   int32_t count, int32_t offset[2]);

struct LayerBuffer;
// The overlay's drawing inside the rectangle (logical coordinates) as a
// picture of the rectangle's size: how marker strokes become a picture.
PictureImage* PictureFromLayerBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     const LayerBuffer& buffer);

bool HasTranslucency(const PictureImage* image);
void MakeOpaque(PictureImage* image);
// 0 without a key; 1 when the picture already has translucent pixels (left
// alone); else every pixel, border included, whose top five bits of red,
// green and blue equal the key's gets alpha 0. The key is 0x00BBGGRR.
int32_t ApplyTransparentColor(const uint32_t* key, PictureImage* image);
// Same size and identical own pixels.
bool PicturesEqual(const PictureImage* a, const PictureImage* b);

// The PNG encoding of the picture's own pixels; false when none can be made.
bool EncodePictureToPng(const PictureImage* image, std::vector<uint8_t>* out);
// Makes the stored bytes when the picture has none; false when it cannot.
bool EnsureStoredBytes(PictureImage* image);
// The picture's own pixels as 0xAARRGGBB, top row first.
bool ReadPicturePixels(const PictureImage* image, std::vector<uint32_t>* out);

// Draws the picture so that its pixel (x, y) lands on placement(x, y), at
// the opacity (0..1), clipped to its own pixel rectangle.
void DrawPictureImage(RenderContext* context, const PicturePlacement& placement, float opacity,
                      const PictureImage* image);

// Read access to the whole bordered bitmap for the sampling of transformed
// pictures; worker threads only read through it.
struct LockedPicturePixels {
  const uint8_t* scan0 = nullptr;
  int32_t width = 0;  // bitmap pixels, border included
  int32_t height = 0;
  int32_t stride = 0;  // bytes; negative for bottom-up rows
};
bool LockPicturePixels(const PictureImage* image, LockedPicturePixels* out);
void UnlockPicturePixels(LockedPicturePixels* locked);
const uint32_t* LockedPixelAddress(const LockedPicturePixels& locked, int32_t x, int32_t y);

struct RowSampler {
  const LockedPicturePixels* locked = nullptr;
  int32_t w1 = 0;  // weight of the second row, 0..256
  int32_t w0 = 0;  // weight of the first row
  const uint32_t* row0 = nullptr;
  const uint32_t* row1 = nullptr;
  // The colour of a sample between transparent pixels (0x00RRGGBB).
  uint32_t background = 0xFFFFFF;
};
// 0 <= y <= rows; y beyond (or not a number) is clamped to the rows. A
// sampler without pixels gets no rows.
void SampleRowPair(double y, RowSampler* sampler);
// 0xAARRGGBB of the two-tap blend at x (clamped to the row); 1. Without
// rows the background at alpha 0.
int32_t SamplePixelPair(const RowSampler& sampler, uint32_t* colour, double x);

}  // namespace vel
