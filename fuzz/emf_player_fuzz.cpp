// Enhanced metafiles come inside documents: any bytes must be read within
// their records and played into a bounded picture, never crash, hang or
// allocate past the caps. Runs without a GUI application, so text records
// are read but not drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "metafile/emf_reader.h"
#include "render/emf_player.h"
#include "render/picture_image.h"

namespace {

using namespace vel;

// Every typed reader over every record, whatever the type says.
void ReadAll(const uint8_t* data, size_t size) {
  EmfRecordCursor cursor(data, size);
  EmfRecord record;
  std::vector<EmfPoint> points;
  std::vector<uint32_t> counts;
  uint32_t seen = 0;
  while (cursor.Next(&record)) {
    if (record.size < 8 || record.size > size) std::abort();
    ReadEmfPoly(record, (record.type & 1) != 0, &points);
    ReadEmfPolyPoly(record, (record.type & 1) != 0, &points, &counts);
    EmfText text;
    ReadEmfTextOutW(record, &text);
    EmfFont font;
    ReadEmfFont(record, &font);
    EmfBitmap bitmap;
    if (ReadEmfStretchDib(record, &bitmap) &&
        static_cast<int64_t>(bitmap.pixels.size()) > kMaxEmfBitmapPixels) {
      std::abort();
    }
    if (++seen > kMaxEmfRecords) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  ReadAll(bytes.data(), bytes.size());
  EmfHeader header;
  if (!ReadEmfHeader(bytes.data(), bytes.size(), &header)) return 0;
  int32_t width = 0;
  int32_t height = 0;
  if (!MetafilePixelSize(header, 96, 32767, &width, &height)) return 0;
  // Played small: the records, not the pixel count, are what is tried.
  PictureImage* image =
      PictureFromEmf(bytes.data(), bytes.size(), std::min(width, 64), std::min(height, 64));
  if (image != nullptr) {
    if (image->width > 64 || image->height > 64) std::abort();
    FreePictureImage(image);
  }
  return 0;
}
