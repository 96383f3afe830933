// Picture images: the bordered bitmap, the loaders and their limits, key
// colours, transforms, PNG encoding, drawing through the placement and the
// two-tap sampling of transformed pictures.
#include "render/picture_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <memory>
#include <vector>

#include "render/device_context.h"
#include "render/render_context.h"
#include "render_test_support.h"

namespace vel {
namespace {

// Lets unique_ptr release a picture through FreePictureImage. unique_ptr skips the deleter for a
// null pointer, so a refused load can be held the same way.
struct ImageFreer {
  void operator()(PictureImage* image) const { FreePictureImage(image); }
};
using ImageOwned = std::unique_ptr<PictureImage, ImageFreer>;

// Takes bitmap coordinates, which include the one-pixel border: pixel (x, y) of the picture itself
// sits at (x + 1, y + 1).
uint32_t ImageAt(const PictureImage* image, int x, int y) {
  return image->bitmap.pixel(x, y);
}

// A failed write is reported but does not stop the test; the caller then gets whatever bytes
// reached the buffer.
std::vector<uint8_t> Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(image));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The CRC-32 that PNG chunks carry: the register starts as all ones, bits go in lowest first, and
// the result is inverted.
uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is mixed in only when a one bit is shifted out.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// PNG stores its integers with the most significant byte first: 13 becomes 0, 0, 0, 13.
void PutBe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));
}

// A PNG signature and a valid header chunk that claims the size; no data.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBe32(&chunk, width);
  PutBe32(&chunk, height);
  // Eight bits per channel, RGBA, then the standard compression and filter methods and no
  // interlacing.
  for (uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);
  // The length counts only the data, 4 + 4 + 5 = 13 bytes, without the type. The checksum covers
  // type and data, which is why the chunk is built with its type in front.
  PutBe32(&out, 13);
  out.insert(out.end(), chunk.begin(), chunk.end());
  PutBe32(&out, Crc(chunk.data(), chunk.size()));
  return out;
}

TEST(PictureImage, OnePixelPictureRepeatsItsPixelAllRound) {
  const uint32_t pixel = 0x80402010;
  ImageOwned p(PictureFromOpaquePixels(1, 1, &pixel, 1));
  ASSERT_NE(p, nullptr);
  // One pixel of border on each side: 1 + 2 = 3.
  EXPECT_EQ(p->bitmap.size(), QSize(3, 3));
  for (int y = 0; y < 3; ++y) {
    // The alpha of 0x80 passed in is replaced by 0xFF, while the colour bytes stay as they were.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ImageAt(p.get(), x, y), 0xFF402010u) << x << "," << y;
  }
}

TEST(PictureImage, BorderRepeatsEdgesAndCorners) {
  const uint32_t px[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  ImageOwned p(PictureFromOpaquePixels(3, 2, px, 3));
  ASSERT_NE(p, nullptr);
  // A 3 × 2 picture has a 5 × 4 bitmap. Corners take the nearest corner pixel, so (4, 3) is px[5];
  // border pixels between them take the neighbour straight inside, so (2, 0) repeats px[1] from
  // (2, 1).
  EXPECT_EQ(ImageAt(p.get(), 0, 0), px[0]);
  EXPECT_EQ(ImageAt(p.get(), 2, 0), px[1]);
  EXPECT_EQ(ImageAt(p.get(), 4, 0), px[2]);
  EXPECT_EQ(ImageAt(p.get(), 0, 2), px[3]);
  EXPECT_EQ(ImageAt(p.get(), 4, 3), px[5]);
  EXPECT_EQ(ImageAt(p.get(), 2, 3), px[4]);
}

TEST(PictureImage, DibPixelsComeOutOpaque) {
  const uint32_t px[2] = {0x00FF0000, 0x0000FF00};  // as a DIB leaves alpha
  ImageOwned p(PictureFromOpaquePixels(2, 1, px, 2));
  ASSERT_NE(p, nullptr);
  // Alpha 0 in the input must not be read as transparency, or every picture made from a DIB would
  // vanish.
  EXPECT_FALSE(HasTranslucency(p.get()));
  EXPECT_EQ(ImageAt(p.get(), 1, 1), 0xFFFF0000u);
}

TEST(PictureImage, ImageResolutionScalesToTheWorkingOne) {
  QImage image(300, 150, QImage::Format_ARGB32);
  image.fill(Qt::red);
  // 11811 dots per metre is 299.9994 dpi, so 300 pixels scale to a hair over 96 and must still
  // come out as exactly 96.
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(11811);
  ImageOwned scaled(PictureFromImage(image, false, 96));
  ASSERT_NE(scaled, nullptr);
  // 300 pixels at 300 dpi are one inch, hence 96 pixels at the working 96 dpi; the height goes
  // from 150 to 48 likewise.
  EXPECT_EQ(scaled->width, 96);
  EXPECT_EQ(scaled->height, 48);
  // With true as the second argument the resolution is ignored and the pixel size kept.
  ImageOwned kept(PictureFromImage(image, true, 96));
  EXPECT_EQ(kept->width, 300);
}

TEST(PictureImage, LoadsPngAndKeepsItsBytes) {
  QImage image(5, 4, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30, 128));
  const std::vector<uint8_t> png = Encode(image, "png");
  ImageOwned p(LoadPictureFromMemory(png.data(), png.size(), true, 96));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 5);
  EXPECT_EQ(p->height, 4);
  EXPECT_EQ(p->stored, png);
  // Bitmap (3, 2) is the picture's own pixel (2, 1); the half alpha must survive loading.
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 3, 2)), 128);
  // JPEG has no alpha channel, so the image is made opaque before it is encoded.
  const std::vector<uint8_t> jpeg = Encode(image.convertToFormat(QImage::Format_RGB32), "jpg");
  ImageOwned j(LoadPictureFromMemory(jpeg.data(), jpeg.size(), true, 96));
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(j->stored.empty());  // made as PNG when a document needs it
}

TEST(PictureImage, UnreadableOrOversizedDataGivesNoPicture) {
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(LoadPictureFromMemory(garbage, sizeof garbage, true, 96), nullptr);
  EXPECT_EQ(LoadPictureFromMemory(nullptr, 0, true, 96), nullptr);
  // A header claiming 100000 × 100000 pixels is refused before decoding.
  std::vector<uint8_t> huge = PngClaiming(100000, 100000);
  EXPECT_EQ(LoadPictureFromMemory(huge.data(), huge.size(), true, 96), nullptr);
  // 30000 × 30000 is 900 million pixels, so the limit on a side alone would let it through.
  huge = PngClaiming(30000, 30000);  // each side allowed, too many pixels
  EXPECT_EQ(LoadPictureFromMemory(huge.data(), huge.size(), true, 96), nullptr);
  // A truncated but plausible PNG fails cleanly too.
  const std::vector<uint8_t> small = PngClaiming(10, 10);
  EXPECT_EQ(LoadPictureFromMemory(small.data(), small.size(), true, 96), nullptr);
  // An empty side and a side one past the limit are both refused with null, not clamped.
  EXPECT_EQ(NewPictureImage(0, 5), nullptr);
  EXPECT_EQ(NewPictureImage(kMaxPictureSide + 1, 1), nullptr);
}

TEST(PictureImage, KeyColourClearsMatchingPixelsInTheirTopFiveBits) {
  // Compared by their top five bits, 0xFF and 0xFA both give 31 and match white, while 0xF5 gives
  // 30. The third pixel differs in red alone, and that is enough to keep it.
  const uint32_t px[3] = {0xFFFFFFFF, 0xFFFAFAFA, 0xFFF5FAFA};
  ImageOwned p(PictureFromOpaquePixels(3, 1, px, 3));
  const uint32_t white = 0xFFFFFF;
  // The result is 0 when the key has been applied, and also when there is no key; it is 1 when the
  // picture is already translucent and is left alone.
  EXPECT_EQ(ApplyTransparentColor(&white, p.get()), 0);
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 1, 1)), 0);
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 2, 1)), 0);
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 3, 1)), 255);
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 0, 0)), 0);  // the border too
  // A picture that already has translucent pixels keeps all of them.
  const uint32_t black = 0;
  EXPECT_EQ(ApplyTransparentColor(&black, p.get()), 1);
  EXPECT_EQ(qAlpha(ImageAt(p.get(), 3, 1)), 255);
  EXPECT_EQ(ApplyTransparentColor(nullptr, p.get()), 0);
  // The key is red in its low byte.
  const uint32_t red[1] = {0xFFFF0000};
  ImageOwned q(PictureFromOpaquePixels(1, 1, red, 1));
  // A bitmap pixel holds red in bits 16 to 23, so key and pixel have opposite channel orders.
  // White reads the same both ways and could not show a missing swap.
  const uint32_t keyRed = 0x0000FF;
  ApplyTransparentColor(&keyRed, q.get());
  EXPECT_EQ(qAlpha(ImageAt(q.get(), 1, 1)), 0);
}

TEST(PictureImage, TransformRefusesTargetsBeyond2056) {
  const uint32_t px[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  ImageOwned source(PictureFromOpaquePixels(2, 2, px, 2));
  PicturePlacement scale;
  // Two source pixels times 1028 fill exactly 2056 columns, the widest target accepted, and two
  // rows times 2 fill four. The same map then fails at 2057 in either direction, so the target
  // size alone decides.
  scale.a = 1028;
  scale.d = 2;
  ImageOwned wide(TransformPictureImage(0, 0, 2056, 4, source.get(), scale));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width, 2056);
  EXPECT_EQ(ImageAt(wide.get(), 1000, 2), 0xFF0000FFu);
  EXPECT_EQ(TransformPictureImage(0, 0, 2057, 4, source.get(), scale), nullptr);
  EXPECT_EQ(TransformPictureImage(0, 0, 4, 2057, source.get(), scale), nullptr);
}

TEST(PictureImage, TransformPutsSourcePixelsWhereTheMapSays) {
  // Left pixel red, right pixel blue, moved by (10, 20) into a target at
  // (10, 20): the picture is reproduced.
  const uint32_t px[2] = {0xFFFF0000, 0xFF0000FF};
  ImageOwned source(PictureFromOpaquePixels(2, 1, px, 2));
  PicturePlacement move;
  move.tx = 10;
  move.ty = 20;
  // The target is given by its edges: 12 - 10 = 2 pixels wide and 21 - 20 = 1 high. The move and
  // the target's corner cancel out, so each source pixel keeps its place.
  ImageOwned moved(TransformPictureImage(10, 20, 12, 21, source.get(), move));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(ImageAt(moved.get(), 1, 1), 0xFFFF0000u);
  EXPECT_EQ(ImageAt(moved.get(), 2, 1), 0xFF0000FFu);
}

TEST(PictureImage, PngRoundTripAndEquality) {
  QImage image(7, 3, QImage::Format_ARGB32);
  image.fill(QColor(1, 2, 3, 200));
  // One pixel with another colour and a low alpha, so that the round trip is tested on more than a
  // uniform fill.
  image.setPixel(4, 1, qRgba(250, 0, 0, 10));
  ImageOwned p(PictureFromImage(image, true, 96));
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePictureToPng(p.get(), &png));
  ImageOwned back(LoadPictureFromMemory(png.data(), png.size(), true, 96));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(PicturesEqual(p.get(), back.get()));
  // Bitmap (5, 2) is the picture's pixel (4, 1), the odd one set above; a single changed pixel
  // must break equality.
  back->bitmap.setPixel(5, 2, 0);
  EXPECT_FALSE(PicturesEqual(p.get(), back.get()));
  ImageOwned copy(CopyPictureImage(p.get()));
  EXPECT_TRUE(PicturesEqual(p.get(), copy.get()));
  // A copy takes the pixels but starts without stored bytes; EnsureStoredBytes creates them on
  // demand.
  EXPECT_TRUE(copy->stored.empty());
  ASSERT_TRUE(EnsureStoredBytes(copy.get()));
  EXPECT_FALSE(copy->stored.empty());
}

TEST(PictureImage, DrawsThroughThePlacementAtItsOpacity) {
  QImage target = testing::MakeImage(40, 40, Qt::white);
  DeviceContext dc(&target);
  RenderContext context;
  InitDrawContext(&context, &dc);
  const uint32_t px[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  ImageOwned p(PictureFromOpaquePixels(2, 2, px, 2));
  PicturePlacement placement;
  // A 2 × 2 picture scaled by 5 covers 10 × 10 pixels: x from 10 to 20 and y from 20 to 30. The
  // second one starts at x = 25, so the two do not overlap.
  placement.a = 5;
  placement.d = 5;
  placement.tx = 10;
  placement.ty = 20;
  DrawPictureImage(&context, placement, 1.0f, p.get());
  placement.tx = 25;
  DrawPictureImage(&context, placement, 0.5f, p.get());
  FreeDrawContextSurface(&context);
  EXPECT_EQ(testing::Pixel(target, 15, 25), QColor(Qt::black));
  EXPECT_EQ(testing::Pixel(target, 9, 25), QColor(Qt::white));   // left of it
  EXPECT_EQ(testing::Pixel(target, 15, 31), QColor(Qt::white));  // below it
  // Black at half opacity over white leaves 255 × 0.5, about 128; the tolerance allows for
  // rounding.
  EXPECT_NEAR(testing::Pixel(target, 30, 25).red(), 128, 2);
}

// The positions are bitmap coordinates: rows 0 and 3 are border, 1 and 2 the picture.
// SampleRowPair stores the row choice in the sampler, so it has to run before SamplePixelPair,
// which adds the column.
TEST(PictureImage, SamplingBlendsAlongTheDiagonalAndFallsBackToTheBackground) {
  const uint32_t px[4] = {0x00000000, 0x00000000, 0xFF0000FF, 0xFFFF0000};
  ImageOwned p(PictureFromOpaquePixels(2, 2, px, 2));
  // Two transparent rows on top.
  p->bitmap.setPixel(1, 1, 0);
  p->bitmap.setPixel(2, 1, 0);
  // The border was filled while the top row was still opaque. Without copying it again, row 0
  // would stay black and the first sample would not be transparent.
  ReplicateBorder(p.get());
  LockedPicturePixels locked;
  ASSERT_TRUE(LockPicturePixels(p.get(), &locked));
  RowSampler sampler;
  // The sampler only points at the locked pixels, so they must stay locked while it is in use.
  sampler.locked = &locked;
  sampler.background = 0x00ABCDEF;
  SampleRowPair(0.0, &sampler);
  // Starts at a value that is not expected, so the check shows that the background was really
  // written.
  uint32_t colour = 1;
  EXPECT_EQ(SamplePixelPair(sampler, &colour, 1.0), 1);
  EXPECT_EQ(colour, 0x00ABCDEFu);
  // Exactly on an opaque row: that row's pixel.
  SampleRowPair(2.0, &sampler);
  SamplePixelPair(sampler, &colour, 1.0);
  EXPECT_EQ(colour, 0xFF0000FFu);
  // Half way between a transparent and an opaque pixel: only the opaque one
  // colours the sample, at half alpha.
  SampleRowPair(1.5, &sampler);
  SamplePixelPair(sampler, &colour, 0.5);
  EXPECT_EQ(colour >> 24, 127u);
  EXPECT_EQ(colour & 0xFFFFFFu, 0x0000FFu);
  // Beyond the last row and column: clamped, never read outside.
  SampleRowPair(9.0, &sampler);
  SamplePixelPair(sampler, &colour, 99.0);
  // The clamped position is the corner (3, 3), whose border pixel repeats the red of (2, 2).
  EXPECT_EQ(colour, 0xFFFF0000u);
  UnlockPicturePixels(&locked);
  EXPECT_EQ(locked.scan0, nullptr);
}

}  // namespace
}  // namespace vel
