// Picture images come from documents and dropped files: the image loaders
// (PNG, JPEG, BMP, GIF... under the reader's allocation limit), the DIB and
// metafile payloads of the picture records, and the image table of a
// document. Any bytes must give no picture or a bounded one, never a crash
// or an allocation beyond the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "constructions/picture_store.h"
#include "document/picture_records.h"
#include "document/stream.h"
#include "engine/services/modules.h"
#include "render/picture_image.h"
#include "render/picture_services.h"

namespace {

using namespace vel;

struct Setup {
  Setup() {
    InstallPictureImages(ProgramModules());
    PictureStore::Create();
  }
};

void Check(PictureImage* image) {
  if (image == nullptr) return;
  if (!IsAllowedPictureSize(image->width, image->height)) std::abort();
  FreePictureImage(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0] % 5;
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (mode) {
    case 0:
      Check(LoadPictureFromMemory(bytes.data(), bytes.size(), true, 96));
      break;
    case 1:
      Check(LoadPictureFromMemory(bytes.data(), bytes.size(), false, 96));
      break;
    case 2:
    case 3: {
      PictureEntry entry;
      const uint32_t key = 0xFFFFFF;
      const uint32_t tag = mode == 2 ? kTagPictureDib : kTagPictureMetafile;
      ReadPictureImagePayload(tag, bytes.data(), static_cast<uint32_t>(bytes.size()), &entry, &key);
      if (entry.handle != nullptr) {
        if (!IsAllowedPictureSize(entry.width, entry.height)) std::abort();
        FreePictureEntry(&entry);
      }
      break;
    }
    default: {
      // Records 1300 one after another, as the extras section holds them.
      StreamHandle stream = kNoStream;
      if (OpenMemoryStream(0, true, &stream) != kStatusOk) break;
      if (StreamWrite(stream, static_cast<uint32_t>(bytes.size()), bytes.data()) != kStatusOk ||
          StreamSeek(stream, 0, 0) != kStatusOk) {
        CloseMemoryStream(stream);
        break;
      }
      for (int i = 0; i < 64; ++i) {
        if (IsFailure(ReadPictureTableRecord(stream))) break;
      }
      CloseMemoryStream(stream);
      PictureWriteList::Clear();
      break;
    }
  }
  return 0;
}
