/*
 * Creates, loads, edits, samples and draws pictures held as 32-bit ARGB bitmaps. A one-pixel frame
 * surrounds the picture's own pixels, so own pixel (x, y) lies at bitmap position (x + 1, y + 1).
 * Builders allocate through NewPictureImage, fill the inner pixels and finish with
 * ReplicateBorder, which lets smooth scaling at an edge blend with the edge colour instead of with
 * transparency. A returned PictureImage belongs to the caller, who releases it with
 * FreePictureImage. The stored member caches encoded bytes; the editing functions clear it and
 * EnsureStoredBytes fills it again.
 */
#include "render/picture_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "render/graphics.h"
#include "render/layer_buffer.h"
#include "render/render_context.h"

namespace vel {
namespace {

uint32_t* ImageRow(QImage& image, int32_t y) {
  return reinterpret_cast<uint32_t*>(image.scanLine(y));
}
// Reading goes through constScanLine because scanLine detaches a shared QImage, which would copy
// the entire bitmap.
const uint32_t* ImageRow(const QImage& image, int32_t y) {
  return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

// The picture's own pixels, as an image sharing nothing with the bitmap.
QImage InnerCopy(const PictureImage* image) {
  return image->bitmap.copy(1, 1, image->width, image->height);
}

// A new picture with the image drawn into its own pixel rectangle.
PictureImage* PictureDrawnFrom(const QImage& source, int32_t width, int32_t height) {
  PictureImage* picture = NewPictureImage(width, height);
  if (picture == nullptr) return nullptr;
  // At equal size the rows are copied directly, so no resampling can alter a pixel. The conversion
  // comes first because the copy relies on four bytes per pixel in ARGB order.
  if (source.width() == width && source.height() == height) {
    const QImage converted = source.convertToFormat(QImage::Format_ARGB32);
    if (converted.isNull()) {
      FreePictureImage(picture);
      return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(ImageRow(picture->bitmap, y + 1) + 1, ImageRow(converted, y),
                  static_cast<size_t>(width) * 4);
    }
  } else {
    QPainter painter(&picture->bitmap);
    // Source mode writes the scaled pixels with their alpha as they are instead of blending them
    // over the blank bitmap.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(1, 1, width, height), source);
  }
  ReplicateBorder(picture);
  return picture;
}

// Converts a side from the image's own dpi to the wanted resolution, rounding to the nearest
// pixel: 300 pixels at 72 dpi become 400 at a resolution of 96. An unknown dpi or resolution
// leaves the side alone. A result that is too large comes back as kMaxPictureSide + 1, so that the
// later size check refuses the picture instead of silently shrinking it.
int32_t ScaledSide(int32_t pixels, int32_t resolution, double dpi) {
  if (!(dpi > 0) || resolution <= 0) return pixels;
  const double side = std::floor(pixels * static_cast<double>(resolution) / dpi + 0.5);
  if (!(side >= 1)) return 1;
  if (side > kMaxPictureSide) return kMaxPictureSide + 1;
  return static_cast<int32_t>(side);
}

int32_t Channel(uint32_t argb, int shift) {
  return static_cast<int32_t>((argb >> shift) & 0xFFu);
}

}  // namespace

// The sides are limited before they are multiplied, and the 64-bit parameters let callers pass
// differences of two int32 coordinates without overflow.
bool IsAllowedPictureSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// Returns null for a forbidden size or when memory runs out. The frame is still blank, so whoever
// writes the pixels must call ReplicateBorder afterwards.
PictureImage* NewPictureImage(int32_t width, int32_t height) {
  if (!IsAllowedPictureSize(width, height)) return nullptr;
  auto* image = new (std::nothrow) PictureImage;
  if (image == nullptr) return nullptr;
  image->width = width;
  image->height = height;
  image->bitmap = QImage(width + 2, height + 2, QImage::Format_ARGB32);
  if (image->bitmap.isNull()) {
    delete image;
    return nullptr;
  }
  // QImage leaves new pixels uninitialised; zero makes them fully transparent.
  image->bitmap.fill(0);
  return image;
}

void FreePictureImage(PictureImage* image) {
  delete image;
}

void ReplicateBorder(PictureImage* image) {
  if (image == nullptr || image->bitmap.isNull()) return;
  const int32_t w = image->width;
  const int32_t h = image->height;
  QImage& b = image->bitmap;
  // The top and bottom frame rows are filled first, between the corners. The loop below then
  // covers all h + 2 rows, so the four frame corners receive the picture's corner pixels. With w =
  // 3, column 0 copies column 1 and column 4 copies column 3.
  std::memcpy(ImageRow(b, 0) + 1, ImageRow(b, 1) + 1, static_cast<size_t>(w) * 4);
  std::memcpy(ImageRow(b, h + 1) + 1, ImageRow(b, h) + 1, static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h + 2; ++y) {
    uint32_t* row = ImageRow(b, y);
    row[0] = row[1];
    row[w + 1] = row[w];
  }
}

// The row length rowPixels is counted in pixels and may exceed the width; the surplus is skipped.
// The top byte of the input is ignored and the result is fully opaque.
PictureImage* PictureFromOpaquePixels(int32_t width, int32_t height, const uint32_t* pixels,
                                      int32_t rowPixels) {
  if (pixels == nullptr || rowPixels < width) return nullptr;
  PictureImage* picture = NewPictureImage(width, height);
  if (picture == nullptr) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowPixels);
    uint32_t* to = ImageRow(picture->bitmap, y + 1) + 1;
    for (int32_t x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
  }
  ReplicateBorder(picture);
  return picture;
}

PictureImage* PictureFromImage(const QImage& image, bool keepSize, int32_t resolution) {
  if (image.isNull()) return nullptr;
  int32_t width = image.width();
  int32_t height = image.height();
  if (!keepSize) {
    // Dots per metre times 0.0254 gives dots per inch: 3780 becomes 96.012, so 300 pixels at a
    // resolution of 96 still round to 300.
    width = ScaledSide(width, resolution, image.dotsPerMeterX() * 0.0254);
    height = ScaledSide(height, resolution, image.dotsPerMeterY() * 0.0254);
  }
  if (!IsAllowedPictureSize(width, height)) return nullptr;
  return PictureDrawnFrom(image, width, height);
}

PictureImage* LoadPictureFromMemory(const uint8_t* data, size_t size, bool keepSize,
                                    int32_t resolution) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kPictureReaderAllocationLimitMb);
  const QSize declared = reader.size();
  // The size in the header is tested before decoding, so an oversized image is refused before its
  // pixels are allocated. Formats that declare no size go on and are checked in PictureFromImage.
  if (declared.isValid() && !IsAllowedPictureSize(declared.width(), declared.height())) {
    return nullptr;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return nullptr;
  PictureImage* picture = PictureFromImage(image, keepSize, resolution);
  // A PNG read at its own size is stored as it came.
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // A rescaled picture is left out because the original bytes would no longer match its pixels.
  // With stored filled, EnsureStoredBytes has nothing to encode.
  if (picture != nullptr && keepSize && size > sizeof kPngSignature &&
      std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
    picture->stored.assign(data, data + size);
  }
  return picture;
}

// Applies the same size checks as the memory loader but keeps no file bytes, so a PNG is encoded
// only once EnsureStoredBytes asks for it.
PictureImage* LoadPictureFromFile(const QString& path, bool keepSize, int32_t resolution) {
  QImageReader reader(path);
  reader.setAllocationLimit(kPictureReaderAllocationLimitMb);
  const QSize declared = reader.size();
  if (declared.isValid() && !IsAllowedPictureSize(declared.width(), declared.height())) {
    return nullptr;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return nullptr;
  return PictureFromImage(image, keepSize, resolution);
}

PictureImage* PicturePlaceholder(int32_t width, int32_t height) {
  PictureImage* picture = NewPictureImage(width, height);
  if (picture == nullptr) return nullptr;
  // A plain fill: a painter's fill of an unpremultiplied bitmap converts
  // every span, which for the largest placeholder takes seconds.
  picture->bitmap.fill(QColor(240, 240, 240));
  {
    QPainter painter(&picture->bitmap);
    painter.setPen(QColor(160, 160, 160));
    // The half-pixel offsets put the line on pixel centres: at width 10 it runs from 1.5 to 10.5,
    // the middles of the first and last own columns.
    painter.drawRect(QRectF(1.5, 1.5, width - 1, height - 1));
    painter.drawLine(QPointF(1, 1), QPointF(width + 1, height + 1));
    painter.drawLine(QPointF(width + 1, 1), QPointF(1, height + 1));
  }
  ReplicateBorder(picture);
  return picture;
}

PictureImage* CopyPictureImage(const PictureImage* source) {
  if (source == nullptr) return nullptr;
  PictureImage* copy = NewPictureImage(source->width, source->height);
  if (copy == nullptr) return nullptr;
  // A deep copy, frame included, replaces the blank bitmap. The encoded bytes are not carried
  // over, so the copy starts without any.
  copy->bitmap = source->bitmap.copy();
  if (copy->bitmap.isNull()) {
    FreePictureImage(copy);
    return nullptr;
  }
  ReplicateBorder(copy);
  return copy;
}

// Renders the part of the mapped source that falls into the given rectangle, whose right and
// bottom edges are exclusive. Target pixels the source does not reach stay transparent.
PictureImage* TransformPictureImage(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const PictureImage* source, const PicturePlacement& map) {
  if (source == nullptr) return nullptr;
  const int64_t width = int64_t{right} - left;
  const int64_t height = int64_t{bottom} - top;
  if (width > kMaxTransformedPictureSide || height > kMaxTransformedPictureSide) return nullptr;
  PictureImage* picture =
      NewPictureImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (picture == nullptr) return nullptr;
  {
    QPainter painter(&picture->bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // QTransform takes its coefficients column by column, hence a, c, b, d. The translation is
    // applied after the placement: with left = 10, a point mapped to x = 10 lands in bitmap column
    // 1, the first own column.
    const QTransform placement(map.a, map.c, map.b, map.d, map.tx, map.ty);
    painter.setTransform(placement * QTransform::fromTranslate(1.0 - left, 1.0 - top));
    // The clip is in source pixels and hides the source's frame, while the image is drawn with it
    // so that smoothing at the edges still finds neighbours.
    painter.setClipRect(QRectF(0, 0, source->width, source->height));
    painter.drawImage(QRectF(-1, -1, source->width + 2, source->height + 2), source->bitmap);
  }
  ReplicateBorder(picture);
  return picture;
}

bool HasTranslucency(const PictureImage* image) {
  if (image == nullptr) return false;
  for (int32_t y = 1; y <= image->height; ++y) {
    const uint32_t* row = ImageRow(image->bitmap, y);
    for (int32_t x = 1; x <= image->width; ++x) {
      if ((row[x] >> 24) < 255) return true;
    }
  }
  return false;
}

void MakeOpaque(PictureImage* image) {
  if (image == nullptr) return;
  for (int32_t y = 1; y <= image->height; ++y) {
    uint32_t* row = ImageRow(image->bitmap, y);
    for (int32_t x = 1; x <= image->width; ++x) row[x] |= 0xFF000000u;
  }
  // The cached encoding still shows the old alpha and must go.
  image->stored.clear();
}

// Returns 0 when there is no key or the colour has been applied, and 1, with nothing changed, when
// the picture already has translucent pixels.
int32_t ApplyTransparentColor(const uint32_t* key, PictureImage* image) {
  if (key == nullptr) return 0;
  if (image == nullptr || image->bitmap.isNull()) return kGpInvalidParameter;
  if (HasTranslucency(image)) return 1;
  // The key is red in the low byte; pixels are 0xAARRGGBB.
  const uint32_t k = *key;
  // Red and blue are swapped to the pixel order and only the upper five bits of each channel
  // count. The key 0x0000FF gives 0xF80000, so pixel 0xFFFA0305 matches and becomes 0x00FA0305.
  // The loop covers the frame as well, which keeps it in step without ReplicateBorder.
  const uint32_t wanted = ((k & 0xF8u) << 16) | (k & 0xF800u) | ((k >> 16) & 0xF8u);
  for (int32_t y = 0; y < image->height + 2; ++y) {
    uint32_t* row = ImageRow(image->bitmap, y);
    for (int32_t x = 0; x < image->width + 2; ++x) {
      if ((row[x] & 0xF8F8F8u) == wanted) row[x] &= 0x00FFFFFFu;
    }
  }
  image->stored.clear();
  return 0;
}

// Compares the own pixels bit for bit, so two fully transparent pixels with different hidden
// colours count as different. Null equals nothing, not even another null.
bool PicturesEqual(const PictureImage* a, const PictureImage* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->width != b->width || a->height != b->height) return false;
  for (int32_t y = 1; y <= a->height; ++y) {
    if (std::memcmp(ImageRow(a->bitmap, y) + 1, ImageRow(b->bitmap, y) + 1,
                    static_cast<size_t>(a->width) * 4) != 0) {
      return false;
    }
  }
  return true;
}

bool EncodePictureToPng(const PictureImage* image, std::vector<uint8_t>* out) {
  if (image == nullptr || out == nullptr) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&buffer, "png");
  if (!writer.write(InnerCopy(image))) return false;
  try {
    out->assign(bytes.cbegin(), bytes.cend());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Existing bytes are taken as current without a look at the pixels, so code that changes pixels
// has to clear stored.
bool EnsureStoredBytes(PictureImage* image) {
  if (image == nullptr) return false;
  if (!image->stored.empty()) return true;
  return EncodePictureToPng(image, &image->stored);
}

// Delivers the rows tightly packed and without the frame: own pixel (x, y) ends up at index y *
// width + x.
bool ReadPicturePixels(const PictureImage* image, std::vector<uint32_t>* out) {
  if (image == nullptr || out == nullptr) return false;
  try {
    out->resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(out->data() + static_cast<size_t>(y) * static_cast<size_t>(image->width),
                ImageRow(image->bitmap, y + 1) + 1, static_cast<size_t>(image->width) * 4);
  }
  return true;
}

void DrawPictureImage(RenderContext* context, const PicturePlacement& placement, float opacity,
                      const PictureImage* image) {
  if (context == nullptr || image == nullptr || image->bitmap.isNull()) return;
  const int32_t previous = context->SetDrawingMode(kModeVector);
  Graphics* g = context->CurrentGraphics();
  if (context->mode == kModeVector && g != nullptr) {
    const uint32_t token = g->Save();
    const QTransform map(placement.a, placement.c, placement.b, placement.d, placement.tx,
                         placement.ty);
    // The placement acts first and the transform already set on the graphics second. Save and
    // Restore keep both this and the clip from affecting later drawing.
    g->SetTransform(map * g->Transform());
    g->SetClipRect(QRectF(0, 0, image->width, image->height));
    g->DrawImage(image->bitmap, QRectF(-1, -1, image->width + 2, image->height + 2),
                 QRectF(0, 0, image->width + 2, image->height + 2), opacity);
    g->Restore(token);
  }
  context->SetDrawingMode(previous);
}

// Exposes the bitmap's own memory without copying, so the picture must neither change nor be freed
// while the result is in use. Width and height include the frame.
bool LockPicturePixels(const PictureImage* image, LockedPicturePixels* out) {
  if (image == nullptr || out == nullptr || image->bitmap.isNull()) return false;
  out->scan0 = image->bitmap.constBits();
  out->width = image->bitmap.width();
  out->height = image->bitmap.height();
  out->stride = static_cast<int32_t>(image->bitmap.bytesPerLine());
  return true;
}

void UnlockPicturePixels(LockedPicturePixels* locked) {
  if (locked != nullptr) *locked = LockedPicturePixels{};
}

// With a negative stride the rows lie in reverse order from scan0: for height 4 and stride -16,
// row 0 starts at byte 48. The coordinates are not checked here.
const uint32_t* LockedPixelAddress(const LockedPicturePixels& locked, int32_t x, int32_t y) {
  const int64_t row = locked.stride >= 0 ? y : int64_t{locked.height} - y - 1;
  const int64_t stride = locked.stride >= 0 ? locked.stride : -int64_t{locked.stride};
  return reinterpret_cast<const uint32_t*>(locked.scan0 + row * stride + int64_t{x} * 4);
}

void SampleRowPair(double y, RowSampler* sampler) {
  if (sampler == nullptr) return;
  const LockedPicturePixels* locked = sampler->locked;
  // Workers trust nothing they are handed: a sampler without pixels, or a
  // y that is not a number, must not become a wild address.
  if (locked == nullptr || locked->scan0 == nullptr || locked->width <= 0 || locked->height <= 0) {
    sampler->row0 = nullptr;
    sampler->row1 = nullptr;
    sampler->w0 = 256;
    sampler->w1 = 0;
    return;
  }
  const int32_t rows = locked->height;
  // The negated test also turns a NaN into 0.
  if (!(y >= 0)) y = 0;
  if (y > rows) y = rows;
  int32_t r0 = static_cast<int32_t>(y);
  if (r0 >= rows) r0 = rows - 1;
  const int32_t r1 = r0 + 1 < rows ? r0 + 1 : r0;
  sampler->row0 = LockedPixelAddress(*locked, 0, r0);
  sampler->row1 = LockedPixelAddress(*locked, 0, r1);
  // The fraction of y sets the weights out of 256: y = 2.25 takes rows 2 and 3 with 192 and 64. In
  // the last row both pointers name the same row, so nothing past the end is read.
  sampler->w0 = static_cast<int32_t>((1.0 - (y - std::floor(y))) * 256);
  sampler->w1 = 256 - sampler->w0;
}

// Blends two diagonal neighbours, one from row0 and the next column's from row1, after
// SampleRowPair has set the rows. The result is 1 in all cases.
int32_t SamplePixelPair(const RowSampler& sampler, uint32_t* colour, double x) {
  if (colour == nullptr) return 1;
  if (sampler.locked == nullptr || sampler.row0 == nullptr || sampler.row1 == nullptr ||
      sampler.locked->width <= 0) {
    *colour = sampler.background & 0xFFFFFFu;
    return 1;
  }
  const int32_t last = sampler.locked->width - 1;
  if (!(x >= 0)) x = 0;
  const int32_t c0 = x >= last ? last : static_cast<int32_t>(x);
  const int32_t c1 = std::min(c0 + 1, last);
  const uint32_t p = sampler.row0[c0];
  const uint32_t q = sampler.row1[c1];
  const int64_t h = static_cast<int64_t>((1.0 - (x - std::floor(x))) * 256);
  // The weights of both pixels add up to 512 and are multiplied by alpha, so a transparent pixel
  // lends no colour. With x and y both at fraction 0.25 they are 384 and 128: opaque channels of
  // 200 and 100 give 175.
  const int64_t a = (h + sampler.w0) * Channel(p, 24);
  const int64_t b = (256 - h + sampler.w1) * Channel(q, 24);
  // Without any alpha the background colour is returned with alpha 0, which also avoids dividing
  // by zero below.
  if (a + b == 0) {
    *colour = sampler.background & 0xFFFFFFu;
    return 1;
  }
  uint32_t result = static_cast<uint32_t>((a + b) / 512) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int64_t c = (a * Channel(p, shift) + b * Channel(q, shift)) / (a + b);
    result |= static_cast<uint32_t>(c) << shift;
  }
  *colour = result;
  return 1;
}

PictureImage* CopyRecoloured(const PictureImage* source, uint32_t rgb) {
  PictureImage* copy = CopyPictureImage(source);
  if (copy == nullptr) return nullptr;
  const uint32_t colour = rgb & 0xFFFFFFu;
  for (int32_t y = 1; y <= copy->height; ++y) {
    uint32_t* row = ImageRow(copy->bitmap, y);
    for (int32_t x = 1; x <= copy->width; ++x) {
      // Alpha is kept, so soft edges survive the recolouring; pixels that are entirely zero stay
      // zero.
      if (row[x] != 0) row[x] = (row[x] & 0xFF000000u) | colour;
    }
  }
  ReplicateBorder(copy);
  copy->stored.clear();
  return copy;
}

// Cuts the polygon, given in source pixels, out of the source and reports the upper-left corner of
// the cut in offset. The source must not be the picture in destination, since that one is cleared
// or freed before the source is read.
bool CropToPolygon(const PictureImage* source, PictureImage** destination, const PointD* points,
                   int32_t count, int32_t offset[2]) {
  if (source == nullptr || destination == nullptr || points == nullptr || count < 1) return false;
  double minX = points[0].x;
  double maxX = minX;
  double minY = points[0].y;
  double maxY = minY;
  for (int32_t i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  if (!(minX == minX && maxX == maxX && minY == minY && maxY == maxY)) return false;
  // The bounds are rounded outward and limited to the source: x from 2.3 to 7.1 gives columns 2 up
  // to 8, a width of 6.
  const double left = std::max(0.0, std::floor(minX));
  const double top = std::max(0.0, std::floor(minY));
  const double right = std::min(std::ceil(maxX), static_cast<double>(source->width));
  const double bottom = std::min(std::ceil(maxY), static_cast<double>(source->height));
  if (!(right - left >= 1) || !(bottom - top >= 1)) return false;
  const auto l = static_cast<int32_t>(left);
  const auto t = static_cast<int32_t>(top);
  const auto w = static_cast<int32_t>(right - left);
  const auto h = static_cast<int32_t>(bottom - top);
  PictureImage* target = *destination;
  if (target == nullptr || target->width != w || target->height != h) {
    // The new picture is allocated before the old one is freed, so on failure the caller keeps a
    // valid picture.
    PictureImage* fresh = NewPictureImage(w, h);
    if (fresh == nullptr) return false;
    FreePictureImage(target);
    target = fresh;
    *destination = fresh;
  }
  // A reused picture still holds its earlier pixels, which would show outside the polygon.
  target->bitmap.fill(0);
  {
    QPainter painter(&target->bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(QTransform::fromTranslate(1.0 - l, 1.0 - t));
    QPolygonF polygon;
    for (int32_t i = 0; i < count; ++i) polygon << QPointF(points[i].x, points[i].y);
    QPainterPath clip;
    clip.addPolygon(polygon);
    clip.closeSubpath();
    painter.setClipPath(clip);
    painter.drawImage(QRectF(-1, -1, source->width + 2, source->height + 2), source->bitmap);
  }
  ReplicateBorder(target);
  target->stored.clear();
  offset[0] = l;
  offset[1] = t;
  return true;
}

PictureImage* PictureFromLayerBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     const LayerBuffer& buffer) {
  const int64_t width = int64_t{right} - left;
  const int64_t height = int64_t{bottom} - top;
  // Checked in 64 bits before the sides are narrowed to int32.
  if (!IsAllowedPictureSize(width, height)) return nullptr;
  PictureImage* picture =
      NewPictureImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (picture == nullptr) return nullptr;
  const QRect wanted(left, top, static_cast<int>(width), static_cast<int>(height));
  // Only the dirty part of the buffer inside the wanted rectangle is copied; the rest of the
  // picture stays transparent.
  const QRect part = buffer.area.intersected(wanted).intersected(buffer.dirty);
  if (buffer.bitmap && !part.isEmpty()) {
    QPainter painter(&picture->bitmap);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.translate(1 - left, 1 - top);
    // The buffer's bitmap begins at the corner of its area, so the source rectangle is shifted by
    // it. With area x = 100, left = 110 and part x = 120, buffer column 20 goes to own column 10.
    painter.drawImage(QRectF(part), buffer.bitmap->Image(),
                      QRectF(part.translated(-buffer.area.x(), -buffer.area.y())));
  }
  ReplicateBorder(picture);
  return picture;
}

}  // namespace vel
