/*
 * Stores the pictures of a document and loads them again, with images either shared through a
 * table or carried by the picture itself. g_list links the two forms: WritePictureOnce enters an
 * image when it writes its table record, and WritePictureImage then stores just the index. On
 * loading, ReadPictureTableRecord rebuilds the list and ReadPictureImage looks the index up. The
 * table therefore has to be handled before the pictures that refer to it, and the list must start
 * empty, because an index counts from its front. Decoded images are charged to one pixel budget,
 * which PictureDecodeBudget::Reset refills.
 */
#include "document/picture_records.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "constructions/picture.h"
#include "constructions/picture_image_services.h"
#include "document/dib_chunk.h"
#include "document/dib_record.h"
#include "document/document_format.h"
#include "document/document_limits.h"
#include "document/engine_document.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// The position in this list is the number a reference record stores, so entries must not be
// reordered or dropped from the middle. Each nonzero id stands for one PictureStore reference held
// by the list; a 0 keeps the place of an image that could not be read.
std::vector<int32_t> g_list;
int64_t g_pixelsLeft = kDocumentPicturePixels;
// Stays set after the first refusal, even when later images fit, until Reset.
bool g_exceeded = false;

constexpr uint32_t kTableSizeBytes = 8;
constexpr uint32_t kEmfHeaderType = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr int32_t kEmfMinimumHeader = 88;
constexpr double kEmfResolution = 96;

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The 64-bit parameters keep the product of two int32_t sides from overflowing before it is
// compared.
bool PlausibleSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxDibDimension && height <= kMaxDibDimension &&
         width * height <= kMaxDibPixels;
}

// A packed DIB checked against its own bytes, decoded to pixels.
PictureImage* ImageFromDib(const uint8_t* data, size_t size, Status* status) {
  DibLayout layout;
  if (DescribeDib(data, size, &layout) != kStatusOk) {
    *status = kStatusMalformed;
    return nullptr;
  }
  // The pixels are charged before the buffer is allocated, so a header that declares a huge size
  // costs no memory.
  if (!PictureDecodeBudget::Take(int64_t{layout.width} * layout.height)) {
    *status = kStatusSectionsSkipped;
    return nullptr;
  }
  std::vector<uint32_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
  } catch (const std::bad_alloc&) {
    *status = kStatusOutOfMemory;
    return nullptr;
  }
  for (int32_t y = 0; y < layout.height; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(layout.width);
    for (int32_t x = 0; x < layout.width; ++x) row[x] = DibPixel(data, layout, x, y);
  }
  const PictureImageServices& services = ImageServices();
  // Here *status keeps the value the caller gave it, which is kStatusLongRecord when the call
  // comes from ReadPictureImagePayload.
  if (services.fromPixels == nullptr) return nullptr;
  return services.fromPixels(layout.width, layout.height, pixels.data());
}

// Record 8002's chunk: " DIB", version, byte count, all big-endian.
PictureImage* ImageFromDibChunk(const uint8_t* body, uint32_t length, Status* status) {
  // The three header fields are read from bytes 0 to 11, so the length has to be checked before
  // them.
  if (length < static_cast<uint32_t>(kDibChunkHeaderSize)) {
    *status = kStatusMalformed;
    return nullptr;
  }
  const uint32_t bytes = Be32(body + 8);
  // A different tag, a newer version or an empty image leaves *status alone and so ends in the
  // caller's default, while a byte count that runs past the record is reported as malformed.
  if (Be32(body) != kDibChunkTag || Be32(body + 4) > kDibChunkVersion || bytes == 0) return nullptr;
  // The header size is subtracted from length, which is known to be large enough, and not added to
  // bytes, where a count near the top of uint32_t would wrap and pass the test.
  if (bytes > length - static_cast<uint32_t>(kDibChunkHeaderSize)) {
    *status = kStatusMalformed;
    return nullptr;
  }
  return ImageFromDib(body + kDibChunkHeaderSize, bytes, status);
}

// A metafile is played at its frame's size (or the stored size); one whose
// records do not play shows a placeholder of that size (*played false).
PictureImage* ImageFromMetafile(const uint8_t* body, uint32_t length, int32_t width, int32_t height,
                                Status* status, bool* played) {
  *played = false;
  if (length < static_cast<uint32_t>(kEmfMinimumHeader) || le::Get32(body) != kEmfHeaderType ||
      le::Get32(body + 40) != kEmfSignature) {
    *status = kStatusMissingBlock;
    return nullptr;
  }
  // A stored size is used only when both sides are nonzero; otherwise the frame replaces both.
  if (width == 0 || height == 0) {
    // The frame is in hundredths of a millimetre.
    const auto left = static_cast<int32_t>(le::Get32(body + 24));
    const auto top = static_cast<int32_t>(le::Get32(body + 28));
    const auto right = static_cast<int32_t>(le::Get32(body + 32));
    const auto bottom = static_cast<int32_t>(le::Get32(body + 36));
    // An inch has 2540 hundredths of a millimetre, so a frame 5080 wide is 2 inches and becomes
    // 192 pixels. Converting to double before subtracting keeps extreme edges from overflowing
    // int32_t.
    const double w = (static_cast<double>(right) - left) / 2540.0 * kEmfResolution;
    const double h = (static_cast<double>(bottom) - top) / 2540.0 * kEmfResolution;
    // 0.5 is the least value that the rounding below turns into 1 pixel. The upper bounds keep the
    // casts to int32_t in range.
    if (!(w >= 0.5 && h >= 0.5 && w < kMaxDibDimension && h < kMaxDibDimension)) {
      *status = kStatusMalformed;
      return nullptr;
    }
    width = static_cast<int32_t>(w + 0.5);
    height = static_cast<int32_t>(h + 0.5);
  }
  // A stored size has not been checked until here; a negative or oversized one stops at this test.
  if (!PlausibleSize(width, height)) {
    *status = kStatusMalformed;
    return nullptr;
  }
  // A few bytes of frame can ask for the largest picture: the stand-in
  // counts against the document's pixels like any image.
  if (!PictureDecodeBudget::Take(int64_t{width} * height)) {
    *status = kStatusSectionsSkipped;
    return nullptr;
  }
  const PictureImageServices& services = ImageServices();
  if (services.fromMetafile != nullptr) {
    if (PictureImage* image = services.fromMetafile(body, length, width, height)) {
      *played = true;
      return image;
    }
  }
  return services.placeholder != nullptr ? services.placeholder(width, height) : nullptr;
}

// Stored bytes whose declared size is past the document's bound are not
// decoded; bytes that declare no size are decoded and counted afterwards.
PictureImage* ImageFromEncoded(const uint8_t* body, uint32_t length, Status* status) {
  const PictureImageServices& services = ImageServices();
  if (services.fromEncoded == nullptr || length == 0) return nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // A missing service, a failed query or a side of 0 or less all count as undeclared, which moves
  // the charge to after the decoding.
  const bool declared = services.encodedSize != nullptr &&
                        services.encodedSize(body, length, &width, &height) && width > 0 &&
                        height > 0;
  if (declared && !PictureDecodeBudget::Take(int64_t{width} * height)) {
    *status = kStatusSectionsSkipped;
    return nullptr;
  }
  PictureImage* image = services.fromEncoded(body, length);
  if (image == nullptr || declared) return image;
  const int64_t w = services.width != nullptr ? services.width(image) : 0;
  const int64_t h = services.height != nullptr ? services.height(image) : 0;
  if (!PictureDecodeBudget::Take(w * h)) {
    // The image already exists when its size turns out to be too much, and nobody else holds it
    // yet, so it is freed here.
    if (services.free != nullptr) services.free(image);
    *status = kStatusSectionsSkipped;
    return nullptr;
  }
  return image;
}

Status ReadPictureBody(StreamHandle stream, uint32_t* tag, uint32_t* length, const uint8_t** body) {
  return ReadRecord(stream, tag, length, body);
}

}  // namespace

void PictureDecodeBudget::Reset() {
  // The limit is asked for at this moment only; a limit changed later takes effect at the next
  // Reset.
  g_pixelsLeft = Limit();
  g_exceeded = false;
}

bool PictureDecodeBudget::Take(int64_t pixels) {
  // A refused request takes nothing, so a smaller image may still fit: with 100 left, 150 is
  // refused and 80 then leaves 20. Negative counts are refused because subtracting one would
  // enlarge the budget.
  if (pixels < 0 || pixels > g_pixelsLeft) {
    g_exceeded = true;
    return false;
  }
  g_pixelsLeft -= pixels;
  return true;
}

bool PictureDecodeBudget::Exceeded() {
  return g_exceeded;
}

int64_t PictureDecodeBudget::Limit() {
  return ProgramModules().Service<DocumentLimits>().Get().PicturePixels();
}

int64_t DocumentPicturePixels(const SketchDocument& document) {
  std::unordered_set<int32_t> seen;
  int64_t pixels = 0;
  for (const PageRecord* page : document.pages) {
    const Sketch* sketch = page != nullptr ? page->sketch : nullptr;
    if (sketch == nullptr) continue;
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      if (!IsPicture(obj)) continue;
      const int32_t id = AsPicture(obj)->imageId;
      // An image shared by several pictures, even on different pages, is counted once.
      if (id == 0 || !seen.insert(id).second) continue;
      if (const PictureEntry* entry = PictureStore::Get(id)) {
        pixels += int64_t{entry->width} * entry->height;
      }
    }
  }
  return pixels;
}

int64_t DocumentLimits::PicturePixels() {
  return kDocumentPicturePixels;
}

void PictureWriteList::Clear() {
  // Gives back the references that the list took in Append or from Intern.
  for (const int32_t id : g_list) PictureStore::Release(id);
  g_list.clear();
}

int32_t PictureWriteList::Count() {
  return static_cast<int32_t>(g_list.size());
}

int32_t PictureWriteList::IndexOf(int32_t id) {
  if (id == 0) return -1;
  const auto it = std::find(g_list.begin(), g_list.end(), id);
  return it == g_list.end() ? -1 : static_cast<int32_t>(it - g_list.begin());
}

// 0 means either an index outside the list or a place kept for an unreadable image.
// ReadPictureImage compares with Count first to tell the two apart.
int32_t PictureWriteList::IdAt(int32_t index) {
  return index >= 0 && index < Count() ? g_list[static_cast<size_t>(index)] : 0;
}

bool PictureWriteList::Append(int32_t id) {
  try {
    g_list.push_back(id);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The reference is taken after the push has succeeded, so a failed Append leaves nothing to
  // release.
  PictureStore::AddRef(id);
  return true;
}

// On entry the width and height in entry are the stored size, which only a metafile uses; on
// success they are the image's own. The handle is set only when an image was made, and the caller
// must then intern the entry or free it.
Status ReadPictureImagePayload(uint32_t tag, const uint8_t* body, uint32_t length,
                               PictureEntry* entry, const uint32_t* transparentKey) {
  const PictureImageServices& services = ImageServices();
  // This is the result for an image that could not be made when the decoder gave no more exact
  // status.
  Status status = kStatusLongRecord;
  PictureImage* image = nullptr;
  bool keyed = false;
  bool played = false;
  switch (tag) {
    case kTagPicturePng:
      image = ImageFromEncoded(body, length, &status);
      break;
    case kTagPictureDib:
      image = ImageFromDibChunk(body, length, &status);
      keyed = true;
      break;
    case kTagPictureMetafile:
      image = ImageFromMetafile(body, length, entry->width, entry->height, &status, &played);
      keyed = true;
      break;
    default:
      return kStatusLongRecord;
  }
  if (image == nullptr) return status;
  // The transparent key is applied to DIB and metafile images only; encoded images are left as
  // they were decoded.
  if (keyed && services.applyKey != nullptr) services.applyKey(transparentKey, image);
  entry->handle = image;
  // The entry always tells the image's own size, whatever size was stored.
  entry->width = services.width != nullptr ? services.width(image) : 0;
  entry->height = services.height != nullptr ? services.height(image) : 0;
  // A metafile that did not play stands in as a placeholder: a warning, not
  // a failure.
  return tag == kTagPictureMetafile && !played ? kStatusLongRecord : kStatusOk;
}

Status WritePictureImageRecord(StreamHandle stream, const PictureEntry& image, uint32_t tag,
                               bool withSizes) {
  const PictureImageServices& services = ImageServices();
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (image.handle == nullptr || services.storedBytes == nullptr ||
      !services.storedBytes(image.handle, &data, &size) || size == 0) {
    return kStatusMissingBlock;
  }
  const size_t extra = withSizes ? kTableSizeBytes : 0;
  // Keeps the image bytes plus the optional 8 bytes of size within the uint32_t length of a
  // record.
  if (size > UINT32_MAX - extra - 1) return kStatusMissingBlock;
  std::vector<uint8_t> payload;
  try {
    payload.resize(size + extra);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  // The size goes in front of the image as two little-endian 32-bit values, so 100 image bytes
  // make a payload of 108. ReadPictureTableRecord skips these 8 bytes.
  if (withSizes) {
    le::Put32(payload.data(), static_cast<uint32_t>(image.width));
    le::Put32(payload.data() + 4, static_cast<uint32_t>(image.height));
  }
  std::copy(data, data + size, payload.begin() + static_cast<std::ptrdiff_t>(extra));
  return WriteTaggedRecord(stream, tag, static_cast<uint32_t>(payload.size()), payload.data());
}

Status WritePictureOnce(GObj* obj, StreamHandle stream) {
  if (!IsSourcePicture(obj)) return kStatusOk;
  const Picture* p = AsPicture(obj);
  // An image already in the list has its table record, so further pictures that share it write
  // nothing here.
  if (p->imageId == 0 || PictureWriteList::IndexOf(p->imageId) >= 0) return kStatusOk;
  const PictureEntry* entry = PictureStore::Get(p->imageId);
  if (entry == nullptr) return kStatusOk;
  // Without room in the list the picture carries its image itself (8003).
  if (!PictureWriteList::Append(p->imageId)) return kStatusOk;
  // The record follows directly on the Append, which keeps the list index equal to the record's
  // place in the table.
  const Status status = WritePictureImageRecord(stream, *entry, kTagPictureImage, true);
  if (IsFailure(status)) {
    // No record, no index: later references must not name an image the
    // table lacks.
    g_list.pop_back();
    // Undoes the reference that Append took.
    PictureStore::Release(p->imageId);
  }
  return status;
}

Status ReadPictureTableRecord(StreamHandle stream) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  Status status = ReadPictureBody(stream, &tag, &length, &body);
  if (IsFailure(status)) return status;
  // A record that holds only the two sizes, or less, has no image bytes.
  if (length <= kTableSizeBytes) return kStatusMalformed;
  try {
    // Room is made before decoding, so the push_back calls below cannot throw and lose an image
    // that is already decoded or interned.
    g_list.reserve(g_list.size() + 1);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  // The stored width and height only describe the image: its own size
  // counts, so that no stored size can disagree with the pixels.
  PictureEntry entry;
  status = ReadPictureImagePayload(kTagPicturePng, body + kTableSizeBytes, length - kTableSizeBytes,
                                   &entry, nullptr);
  if (IsFailure(status)) return status;
  // Only an image past the document's bound is more than a lost image.
  if (status != kStatusSectionsSkipped) status = kStatusOk;
  if (entry.handle == nullptr) {
    // An unreadable image keeps its place, so that later references to the
    // images after it still find theirs.
    g_list.push_back(0);
    return WorstStatus(status, kStatusLongRecord);
  }
  const int32_t id = PictureStore::Intern(entry, false);
  if (id == 0) {
    // When interning fails the decoded image still belongs to this function.
    FreePictureEntry(&entry);
    return kStatusOutOfMemory;
  }
  // The list takes over the intern's reference.
  g_list.push_back(id);
  return status;
}

DibBlock MakeDibOverBackground(const uint32_t* pixels, int32_t width, int32_t height,
                               uint32_t background) {
  DibBlock block;
  if (pixels == nullptr || !PlausibleSize(width, height)) return block;
  try {
    // Four bytes per pixel need no row padding: a picture of 3 by 2 takes 24 bytes after the
    // header.
    block.assign(kDibHeaderSize + static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  } catch (const std::bad_alloc&) {
    block.clear();
    return block;
  }
  BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 32;
  WriteDibHeader(header, block.data());
  // Background channels in B, G, R order.
  const int32_t bg[3] = {static_cast<int32_t>((background >> 16) & 0xFF),
                         static_cast<int32_t>((background >> 8) & 0xFF),
                         static_cast<int32_t>(background & 0xFF)};
  uint8_t* out = block.data() + kDibHeaderSize;
  // A positive biHeight means that a DIB's rows run from the bottom up, so the last source row is
  // written first.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const int32_t a = static_cast<int32_t>(p >> 24);
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t channel = static_cast<int32_t>((p >> (8 * c)) & 0xFF);
        // Blends the pixel over the background by its alpha; together with the next step this
        // divides by 255 with rounding, without a division by 255. Channel 200 with alpha 128 over
        // 255 gives 25600 + 32385 + 128 = 58113, and (58113 + 227) / 256 is 227. With alpha 255
        // the channel comes out unchanged.
        const int32_t v = channel * a + bg[c] * (255 - a) + 128;
        *out++ = static_cast<uint8_t>((v + v / 256) / 256);
      }
      *out++ = 255;
    }
  }
  return block;
}

Status WritePictureImage(GObj* obj, StreamHandle stream, int32_t formatVersion,
                         uint32_t background) {
  if (!IsPicture(obj)) return kStatusOk;
  const Picture* p = AsPicture(obj);
  const PictureEntry* entry = PictureStore::Get(p->imageId);
  if (entry == nullptr) return kStatusOk;
  Status status = kStatusOk;
  // Up to version 4 the picture is stored as an opaque DIB, so its transparency is blended into
  // the background colour. Later versions keep the stored image bytes.
  if (formatVersion <= 4) {
    std::vector<uint32_t> pixels;
    const PictureImageServices& services = ImageServices();
    if (services.readPixels == nullptr || services.width == nullptr || services.height == nullptr ||
        !services.readPixels(entry->handle, &pixels)) {
      return kStatusOutOfMemory;
    }
    const DibBlock dib = MakeDibOverBackground(pixels.data(), services.width(entry->handle),
                                               services.height(entry->handle), background);
    if (dib.empty()) return kStatusOutOfMemory;
    status = WriteDibToStream(stream, dib);
  } else {
    const int32_t index = PictureWriteList::IndexOf(p->imageId);
    // The reference record has 16 bits for the index. A picture whose image is not in the list, or
    // lies beyond that range, carries the image itself.
    if (index >= 0 && index <= 0xFFFF) {
      uint8_t payload[2];
      le::Put16(payload, static_cast<uint16_t>(index));
      status = WriteTaggedRecord(stream, kTagPictureReference, sizeof payload, payload);
    } else {
      status = WritePictureImageRecord(stream, *entry, kTagPicturePng, false);
    }
  }
  return status > 0 ? status : kStatusOk;
}

Status ReadPictureImage(GObj* obj, StreamHandle stream, const uint32_t* transparentKey) {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
  // The record is read before the object is examined, so it is consumed even when the object is no
  // picture or already shows an image.
  Status status = ReadPictureBody(stream, &tag, &length, &body);
  if (IsFailure(status)) return status;
  if (!IsPicture(obj)) return kStatusLongRecord;
  Picture* p = AsPicture(obj);
  if (tag == kTagPictureReference) {
    if (length < 2) return kStatusMalformed;
    const int32_t index = le::Get16(body);
    // An index past the table means a damaged record, while an id of 0 is an image that was lost
    // when the table was read and gives only a warning.
    if (index >= PictureWriteList::Count()) return kStatusMalformed;
    const int32_t id = PictureWriteList::IdAt(index);
    if (id == 0) return kStatusLongRecord;
    // The list keeps its own reference until Clear, so the picture needs a separate one. In the
    // other branch the reference from Intern serves.
    PictureStore::AddRef(id);
    Picture::SetImage(p, id);
  } else {
    // A picture that already shows an image passes further images over.
    if (p->imageId != 0) return kStatusOk;
    // The stored pixel size goes in so that a metafile is played at it; where a side is 0 its
    // frame decides.
    PictureEntry entry{nullptr, p->pixelWidth, p->pixelHeight};
    status = ReadPictureImagePayload(tag, body, length, &entry, transparentKey);
    if (IsFailure(status) || entry.handle == nullptr) return status;
    const int32_t id = PictureStore::Intern(entry, false);
    if (id == 0) {
      FreePictureEntry(&entry);
      return kStatusOutOfMemory;
    }
    Picture::SetImage(p, id);
    p->readerWords[0] = static_cast<int32_t>(tag);
  }
  const PictureEntry* stored = PictureStore::Get(p->imageId);
  if (stored == nullptr) return status;
  // This must come before the pixel size is corrected below, since afterwards a missing stored
  // size could no longer be recognised. A picture that did store a size keeps its display size.
  if (p->pixelWidth == 0 || p->pixelHeight == 0) {
    p->displayWidth = static_cast<int16_t>(stored->width);
    p->displayHeight = static_cast<int16_t>(stored->height);
  }
  // The placement maps the pixel rectangle: it must be the image's.
  if (p->pixelWidth != stored->width || p->pixelHeight != stored->height) {
    p->pixelWidth = static_cast<int16_t>(stored->width);
    p->pixelHeight = static_cast<int16_t>(stored->height);
    Picture::RecomputeCorners(p);
  }
  return status;
}

}  // namespace vel
